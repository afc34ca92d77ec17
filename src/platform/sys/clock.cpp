/*
 * Implements the real clock on std::chrono and keeps the process-wide clock pointer, which is
 * loaded anew on each clock() call.
 */
#include "platform/sys/clock.h"

#include <chrono>
#include <thread>

namespace platform {

// Counts from an arbitrary start, so only differences between two readings mean anything.
std::int64_t SystemClock::monotonic_us() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::unix_seconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
const SystemClock g_system_clock;
std::atomic<const Clock*> g_clock{&g_system_clock};
}  // namespace

const Clock& clock() { return *g_clock.load(std::memory_order_acquire); }

// Only the pointer is stored, so `c` must outlive its use.
void set_clock(const Clock* c) { g_clock.store(c ? c : &g_system_clock, std::memory_order_release); }

void sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
