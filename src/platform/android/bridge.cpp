#include "platform/android/bridge.h"

#include "platform/sys/pipes.h"
#include "platform/sys/ui_queue.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace platform::android {

// Held by shared_ptr so that a notice queued by another thread finds out whether the bridge still
// exists when the UI thread runs it.
struct Bridge::Notices {
  mutable std::mutex mutex;  // the two strings; listeners are UI-thread only
  std::string launch_data;
  std::string last_delivered;
  struct Entry {
    int id;
    LaunchDataListener fn;
  };
  std::vector<Entry> listeners;
  int next_id = 1;
};

Bridge::Bridge() : notices_(std::make_shared<Notices>()) {}

Bridge::~Bridge() = default;

std::string Bridge::get_launch_data() const {
  std::lock_guard lock(notices_->mutex);
  return notices_->launch_data;
}

void Bridge::set_launch_data(const std::string& data) {
  std::lock_guard lock(notices_->mutex);
  notices_->launch_data = data;
}

std::string Bridge::last_delivered_data() const {
  std::lock_guard lock(notices_->mutex);
  return notices_->last_delivered;
}

void Bridge::set_last_delivered_data(const std::string& data) {
  std::lock_guard lock(notices_->mutex);
  notices_->last_delivered = data;
}

int Bridge::subscribe_launch_data(LaunchDataListener listener) {
  if (!listener) return 0;
  int id = notices_->next_id++;
  notices_->listeners.push_back({id, std::move(listener)});
  return id;
}

void Bridge::unsubscribe_launch_data(int id) {
  auto& l = notices_->listeners;
  l.erase(std::remove_if(l.begin(), l.end(), [id](const Notices::Entry& e) { return e.id == id; }), l.end());
}

void Bridge::post_launch_data(const std::string& data) {
  std::weak_ptr<Notices> weak = notices_;
  Bridge* self = this;
  platform::post_to_ui([weak, self, data] {
    // The bridge and its notices die together; a live Notices means a live bridge.
    if (auto alive = weak.lock()) self->deliver_launch_data(data);
  });
}

void Bridge::deliver_launch_data(const std::string& data) {
  set_launch_data(data);
  // A listener may subscribe or unsubscribe while being told: walk a copy, skip the removed.
  std::vector<Notices::Entry> snapshot = notices_->listeners;
  for (const auto& entry : snapshot) {
    const auto& now = notices_->listeners;
    bool still = std::any_of(now.begin(), now.end(), [&](const Notices::Entry& e) { return e.id == entry.id; });
    if (still) entry.fn(data);
  }
}

int Bridge::open_pipe_read(const std::string& path) { return platform::pipes::open_read(path); }

int Bridge::open_pipe_write(const std::string& path) { return platform::pipes::open_write(path); }

long Bridge::read_pipe(int handle, std::uint8_t* buffer, std::size_t n) {
  return platform::pipes::read(handle, buffer, n);
}

bool Bridge::write_pipe(int handle, const std::uint8_t* data, std::size_t n) {
  return platform::pipes::write(handle, data, n);
}

void Bridge::close_pipe(int handle) { platform::pipes::close(handle); }

namespace {
std::atomic<Bridge*> g_bridge{nullptr};
}

Bridge* bridge() { return g_bridge.load(); }

void set_bridge(Bridge* b) { g_bridge.store(b); }

}  // namespace platform::android
