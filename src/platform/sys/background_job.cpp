/*
 * Gives two kinds of slow work one handle: a child process known by pid_, or a function on a
 * detached thread known by task_. Either way poll() notices the end, stores outcome_ and clears
 * active_, so the owner has to keep polling to learn of it. The thread holds only the shared
 * TaskState, never the job, which may therefore be moved or destroyed while the function runs.
 */
#include "platform/sys/background_job.h"

#include "platform/sys/process.h"
#include "platform/sys/thread.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace platform {

struct BackgroundJob::TaskState {
  std::mutex mutex;
  std::atomic<bool> done{false};
  std::string error;  // under the mutex, set once before `done`
};

BackgroundJob::~BackgroundJob() { cancel(); }

BackgroundJob::BackgroundJob(BackgroundJob&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      task_(std::move(other.task_)),
      outcome_(std::move(other.outcome_)),
      active_(std::exchange(other.active_, false)) {}

BackgroundJob& BackgroundJob::operator=(BackgroundJob&& other) noexcept {
  if (this != &other) {
    // The job held so far is ended first; otherwise its process would run on with no handle to it.
    cancel();
    pid_ = std::exchange(other.pid_, -1);
    task_ = std::move(other.task_);
    outcome_ = std::move(other.outcome_);
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

BackgroundJob BackgroundJob::command(const std::string& command, const std::string& out_file,
                                     const std::string& err_file) {
  BackgroundJob job;
  job.active_ = true;
  process::BackgroundOptions options;
  options.out_file = out_file;
  options.err_file = err_file;
  options.new_session = true;  // cancel ends whatever the command started
  if (auto pid = process::start_background(command, options)) {
    job.pid_ = *pid;
  } else {
    // A failed start is not reported here: the job stays active with its outcome already set, and
    // the first poll() delivers it.
    job.outcome_ = Outcome{false, -1, "the shell could not be started"};
  }
  return job;
}

BackgroundJob BackgroundJob::task(std::function<std::string()> work) {
  BackgroundJob job;
  job.active_ = true;
  job.task_ = std::make_shared<TaskState>();
  auto state = job.task_;
  start_detached_thread("background-job", [state, work = std::move(work)] {
    std::string error = work();
    std::lock_guard lock(state->mutex);
    state->error = std::move(error);
    // Set after the text is stored, so whoever sees `done` finds the error complete.
    state->done = true;
  });
  return job;
}

bool BackgroundJob::active() const { return active_; }

std::optional<BackgroundJob::Outcome> BackgroundJob::poll() {
  if (!active_) return outcome_;
  if (!outcome_ && pid_ > 0 && !process::is_running(pid_)) {
    // The process has already ended, so this only fetches its status. Exit code 3 gives ok = false
    // and exit_code = 3; a missing status becomes -1, also a failure.
    const int code = process::wait_for(pid_, 0).value_or(-1);
    outcome_ = Outcome{code == 0, code, ""};
    pid_ = -1;
  }
  if (!outcome_ && task_ && task_->done.load()) {
    std::lock_guard lock(task_->mutex);
    outcome_ = Outcome{task_->error.empty(), -1, task_->error};
    task_.reset();
  }
  if (outcome_) active_ = false;
  return outcome_;
}

// The group signal relies on the new session that command() asked for. An outcome already stored
// is kept, so a later poll() still returns it.
void BackgroundJob::cancel() {
  if (pid_ > 0) {
    process::signal_group(pid_, process::sig_kill());
    process::wait_for(pid_, 2000);
    pid_ = -1;
  }
  task_.reset();
  active_ = false;
}

}  // namespace platform
