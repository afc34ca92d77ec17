#pragma once
// Allocations counted while g_counting is set: the test programs that link the
// tindral_test_alloc object library get an operator new that counts.
#include <atomic>

namespace testsupport {

extern std::atomic<bool> g_counting;
extern std::atomic<long> g_allocations;

}  // namespace testsupport
