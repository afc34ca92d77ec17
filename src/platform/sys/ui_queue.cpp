#include "platform/sys/ui_queue.h"

#include <deque>
#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::deque<std::function<void()>>& queue() {
  static std::deque<std::function<void()>> q;
  return q;
}
}  // namespace

void post_to_ui(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(g_mutex);
  queue().push_back(std::move(fn));
}

int drain_ui_queue() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(g_mutex);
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
