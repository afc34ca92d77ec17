/*
 * Records the first termination signal in a lock-free atomic that the rest of the program polls.
 */
#include "platform/sys/termination.h"

#include <atomic>
#include <csignal>

namespace platform {

namespace {
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written inside a signal handler");

void on_signal(int number) {
  int none = 0;
  // The exchange succeeds only while the value is 0, so a SIGINT after a SIGTERM leaves SIGTERM
  // recorded.
  g_signal.compare_exchange_strong(none, number);
}
}  // namespace

void catch_termination_signals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

bool termination_requested() { return g_signal.load() != 0; }
int termination_signal() { return g_signal.load(); }

}  // namespace platform
