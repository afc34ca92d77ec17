#pragma once
// A child program started without a shell whose standard output is captured, for programs that
// answer with a line of text and may stay open for minutes (the desktop's file choosers). The
// waiting blocks in the kernel, never polls, and the child runs in its own process group so it can
// be ended when the app no longer wants its answer.
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/process.h"

namespace platform::process {

class CapturedChild {
 public:
  // argv[0] is the program's path (no PATH lookup, no shell). Standard input and error are
  // /dev/null. Null when the program cannot be started (logged).
  static std::shared_ptr<CapturedChild> start(const std::vector<std::string>& argv);
  ~CapturedChild();
  CapturedChild(const CapturedChild&) = delete;
  CapturedChild& operator=(const CapturedChild&) = delete;

  int pid() const { return pid_; }
  // Blocks until the child has ended: its standard output and exit status (128 + signal when
  // killed). Call once, from one thread; later calls return the first result.
  Result wait();
  // Asks the child's process group to end (SIGTERM). Any thread; nothing once it was reaped.
  void terminate();

  struct Shared;

 private:
  CapturedChild() = default;
  int pid_ = -1;
  int out_fd_ = -1;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform::process
