/*
 * Spawns a program with its standard output on a pipe and collects that output until the pipe
 * closes. start builds the child and hands out a shared pointer; one thread then calls wait while
 * others may call terminate. The mutex in Shared orders reaping against signalling, so that a
 * signal goes out only while the pid still belongs to this child. Destroying an object that was
 * never waited for kills and reaps its child.
 */
#include "platform/sys/picker_process.h"

#include "platform/sys/log.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::process {

struct CapturedChild::Shared {
  std::mutex mutex;
  bool reaped = false;  // once set, the pid may belong to someone else: never signal it again
  bool waited = false;
  Result result;
};

namespace {
int status_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
}  // namespace

std::shared_ptr<CapturedChild> CapturedChild::start(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return nullptr;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    log("Process: cannot make a pipe for " + argv[0] + ": " + std::strerror(errno));
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy on descriptor 1 does not inherit close-on-exec, so it survives the exec while both
  // original pipe ends close in the child.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  sigset_t def;
  sigemptyset(&def);
  // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default for the
  // child.
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &def);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Zero makes the child leader of a new group whose id equals its pid, which is what lets
  // kill(-pid_) reach the child and the helpers it starts in that group.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0].c_str(), &actions, &attr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    log("Process: cannot start " + argv[0] + ": " + std::strerror(rc));
    return nullptr;
  }
  std::shared_ptr<CapturedChild> child(new CapturedChild());
  child->pid_ = pid;
  child->out_fd_ = fds[0];
  child->shared_ = std::make_shared<Shared>();
  return child;
}

Result CapturedChild::wait() {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->waited) return shared_->result;
  }
  Result r;
  r.started = true;
  char buf[4096];
  for (;;) {
    // End of file comes only when every write end is closed. That is why start closes the parent's
    // copy, and why a descendant still holding the output keeps this loop waiting.
    ssize_t n = ::read(out_fd_, buf, sizeof buf);
    if (n > 0) {
      r.out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(out_fd_);
  out_fd_ = -1;
  // Wait for the end without reaping, so terminate() never signals a pid that was handed on.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  // The child is now a zombie that still holds its pid, so waitpid returns promptly under the
  // lock. Reaping and setting reaped form one step as seen by terminate.
  std::lock_guard lock(shared_->mutex);
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  r.exit_code = got == pid_ ? status_code(status) : -1;
  shared_->reaped = true;
  shared_->waited = true;
  shared_->result = r;
  return r;
}

void CapturedChild::terminate() {
  std::lock_guard lock(shared_->mutex);
  // The pid bound matters because kill(-1) would signal every process the user may signal.
  if (shared_->reaped || pid_ <= 1) return;
  ::kill(-pid_, SIGTERM);
}

CapturedChild::~CapturedChild() {
  if (out_fd_ >= 0) ::close(out_fd_);
  // shared_ is assigned last in start, so without it there is no state to lock.
  if (!shared_) return;
  std::lock_guard lock(shared_->mutex);
  if (shared_->reaped || pid_ <= 1) return;
  // Never waited for: end it so no zombie stays behind.
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace platform::process
