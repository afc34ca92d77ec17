#pragma once
// Slow work kept off the UI thread and asked about once per frame: a shell command in a process
// group of its own (tar, unzip), or a function on a helper thread (a large copy). The frame loop
// keeps drawing while it runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class BackgroundJob {
 public:
  struct Outcome {
    bool ok = false;     // a command that exited 0, a function that returned no error
    int exit_code = -1;  // a command's exit status (128 + signal when killed); -1 for a function
    std::string error;   // a function's error text, or why a command could not start
  };

  BackgroundJob() = default;
  ~BackgroundJob();  // cancels
  BackgroundJob(BackgroundJob&& other) noexcept;
  BackgroundJob& operator=(BackgroundJob&& other) noexcept;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // `sh -c command`, standard output and error replaced into the files (empty: discarded).
  static BackgroundJob command(const std::string& command, const std::string& out_file, const std::string& err_file);
  // `work` on a helper thread; it returns "" on success, else the error text.
  static BackgroundJob task(std::function<std::string()> work);

  // True from the start until the outcome has been seen or the job was cancelled.
  bool active() const;
  // Never waits: the outcome once the job has ended, nullopt while it runs.
  std::optional<Outcome> poll();
  // Ends a command at once with its whole process group; a function runs to its end on its own
  // thread and its outcome is dropped.
  void cancel();

  struct TaskState;

 private:
  int pid_ = -1;
  std::shared_ptr<TaskState> task_;
  std::optional<Outcome> outcome_;
  bool active_ = false;
};

}  // namespace platform
