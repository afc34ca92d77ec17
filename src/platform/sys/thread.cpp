/*
 * Runs a callable on a named, detached thread that owns it.
 */
#include "platform/sys/thread.h"

#include <pthread.h>
#include <thread>

namespace platform {

void start_detached_thread(const std::string& name, std::function<void()> body) {
  std::thread t([name, body = std::move(body)] {
    // Linux refuses names longer than 15 characters plus the terminating null.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    body();
  });
  t.detach();
}

}  // namespace platform
