/*
 * Collects calls from any thread in a mutex-guarded queue, wakes the frame loop through an
 * optional hook, and runs the calls when the loop drains them.
 */
#include "platform/sys/ui_queue.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::atomic<void (*)()> g_wake_hook{nullptr};
std::atomic<long> g_wakes{0};
std::deque<std::function<void()>>& queue() {
  // Built on first use, so posting works even during static initialisation.
  static std::deque<std::function<void()>> q;
  return q;
}
}  // namespace

void post_to_ui(std::function<void()> fn) {
  if (!fn) return;
  {
    std::lock_guard lock(g_mutex);
    queue().push_back(std::move(fn));
  }
  wake_ui();
}

void wake_ui() {
  g_wakes.fetch_add(1, std::memory_order_relaxed);
  if (auto hook = g_wake_hook.load()) hook();
}

void set_ui_wake_hook(void (*hook)()) { g_wake_hook = hook; }

long ui_wake_count() { return g_wakes.load(); }

int drain_ui_queue() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(g_mutex);
    // Taking the whole batch lets the calls run unlocked; one that posts again would otherwise
    // deadlock.
    batch.swap(queue());
  }
  int n = 0;
  for (auto& fn : batch) {
    fn();
    ++n;
  }
  return n;
}

int ui_queue_size() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(queue().size());
}

}  // namespace platform
