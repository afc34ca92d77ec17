#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace testsupport {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace testsupport

using testsupport::g_allocations;
using testsupport::g_counting;

// The pair is malloc/free on both sides, which is what the compiler's mismatch warning cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The no-throw form too (std::stable_sort's buffer): left to the sanitizer's own, it would be
// freed here by a delete that does not know it.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
