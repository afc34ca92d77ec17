#pragma once
// Waiting helpers for the net tests: the UI queue is drained the way the frame loop would.
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"

#include <chrono>
#include <functional>
#include <thread>

namespace nettest {

// Drains the UI queue until `done` holds or `timeout_ms` passes; whether it held.
inline bool drain_until(const std::function<bool()>& done, int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    platform::drain_ui_queue();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits without draining, e.g. for a state reached on another thread.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace nettest
