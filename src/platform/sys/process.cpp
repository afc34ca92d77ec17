/*
 * Starts shell commands with posix_spawn, waits for them, and inspects or signals processes
 * through the kernel and /proc. run, run_to_files and start_background each fill a Spawn with
 * redirections and pass it to spawn_shell, which adds the signal settings and launches the shell.
 * The first two reap their child themselves. For background children, is_running reaps and stores
 * the exit status in a mutex-guarded map, from which wait_for reads it. The group and environment
 * queries read /proc afresh on each call, so their answers are snapshots.
 */
#include "platform/sys/process.h"

#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

extern char** environ;

namespace platform::process {

namespace {
// Waits inside the platform layer run on real time, whatever clock the app's timers use.
std::int64_t real_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Inside single quotes the shell treats every character literally except the quote itself, so that
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty
// value becomes '', which still counts as one argument.
std::string shell_quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out.push_back('\'');
  for (char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

namespace {

std::string shell() { return paths::bin_path() + "/sh"; }

// An exit with 3 gives 3, and death by SIGKILL (9) gives 137. A shell command that itself exits
// with 137 looks the same.
int status_to_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Exit statuses of reaped children, for is_running/wait_for asked after a reap.
std::mutex g_reaped_mutex;
// The kernel hands out an exit status only once, so is_running keeps it here for later questions.
// Hold g_reaped_mutex while using the map.
std::unordered_map<int, int>& reaped() {
  static std::unordered_map<int, int> m;
  return m;
}

// Ties the two spawn objects to a scope, so every early return destroys them. Callers add their
// redirections and flags before spawn_shell uses it.
struct Spawn {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  Spawn() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~Spawn() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// The parent's environment with `extra` entries added, replacing those of the same name.
std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    // The name keeps its "=", so "PATH=/x" replaces the entry starting "PATH=" but leaves
    // "PATHEXT=" alone.
    const auto name_of = [](std::string_view x) { return x.substr(0, x.find('=') + 1); };
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || name_of(x) == name_of(entry);
    if (!replaced) env.emplace_back(entry);
  }
  // Extra entries are appended as given; two with the same name in `extra` both reach the child.
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::optional<int> spawn_shell(const std::string& command, Spawn& s,
                               const std::vector<std::string>& extra_environment = {}) {
  // Children start with default signal handling, SIGPIPE included.
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&s.attr, &def);
  sigset_t none;
  sigemptyset(&none);
  // An empty mask keeps signals blocked in the calling thread from staying blocked in the child.
  posix_spawnattr_setsigmask(&s.attr, &none);
  short flags = 0;
  // Flags are read and extended, not overwritten, so the POSIX_SPAWN_SETSID that start_background
  // may have set survives.
  posix_spawnattr_getflags(&s.attr, &flags);
  posix_spawnattr_setflags(&s.attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  std::string sh = shell();
  char arg0[] = "sh";
  char arg1[] = "-c";
  std::string cmd = command;
  char* argv[] = {arg0, arg1, cmd.data(), nullptr};
  // Both vectors live outside the if because envp points into them until posix_spawn returns.
  std::vector<std::string> env_strings;
  std::vector<char*> env_pointers;
  char** envp = environ;
  if (!extra_environment.empty()) {
    env_strings = environment_with(extra_environment);
    // Pointers are taken only once env_strings is complete; growing it afterwards could move the
    // strings and leave these pointers dangling.
    for (auto& e : env_strings) env_pointers.push_back(e.data());
    env_pointers.push_back(nullptr);
    envp = env_pointers.data();
  }
  pid_t pid = 0;
  int rc = posix_spawn(&pid, sh.c_str(), &s.actions, &s.attr, argv, envp);
  if (rc != 0) {
    log("Process: cannot start " + sh + ": " + std::strerror(rc));
    return std::nullopt;
  }
  return pid;
}

// An empty name selects /dev/null, so discarded output needs no separate path in the callers. Mode
// 0644, reduced by the umask, applies only when the file is created.
void open_into(Spawn& s, int target_fd, const std::string& file, int flags) {
  posix_spawn_file_actions_addopen(&s.actions, target_fd, file.empty() ? "/dev/null" : file.c_str(), flags, 0644);
}

// Returns -1 when the status cannot be had, for instance because the child was already reaped
// elsewhere.
int wait_blocking(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) return status_to_code(status);
    if (r < 0 && errno == EINTR) continue;
    return -1;
  }
}

}  // namespace

// Both pipes are close-on-exec, so the shell keeps only the copies made on descriptors 1 and 2.
// The parent closes its write ends right after the spawn; otherwise end of file would never
// arrive. A background process that the command leaves holding an output also keeps this call
// waiting.
Result run(const std::string& command) {
  Result res;
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return res;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return res;
  }
  Spawn s;
  posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&s.actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&s.actions, err_pipe[1], 2);
  auto pid = spawn_shell(command, s);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (!pid) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return res;
  }
  res.started = true;
  // Read both outputs together so that neither pipe fills up and stalls the child.
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&res.out, &res.err};
  int open_count = 2;
  char buf[8192];
  while (open_count > 0) {
    int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A finished stream has fd -1, which poll skips. POLLHUP counts as readable because data may
      // remain after the writer has gone; the read that returns 0 ends the stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  // Closes something only when poll failed and left the loop early.
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  // Reaping comes after draining, since a child blocked on a full pipe would never exit.
  res.exit_code = wait_blocking(*pid);
  return res;
}

Result run_to_files(const std::string& command, const std::string& out_file, const std::string& err_file) {
  Result res;
  Spawn s;
  posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  open_into(s, 1, out_file, O_WRONLY | O_CREAT | O_TRUNC);
  open_into(s, 2, err_file, O_WRONLY | O_CREAT | O_TRUNC);
  auto pid = spawn_shell(command, s);
  if (!pid) return res;
  res.started = true;
  res.exit_code = wait_blocking(*pid);
  return res;
}

std::optional<int> start_background(const std::string& command, const BackgroundOptions& options) {
  Spawn s;
  posix_spawn_file_actions_addopen(&s.actions, 0, "/dev/null", O_RDONLY, 0);
  open_into(s, 1, options.out_file, O_WRONLY | O_CREAT | O_TRUNC);
  open_into(s, 2, options.err_file, O_WRONLY | O_CREAT | O_TRUNC);
  // setsid makes the shell leader of a new group with its own pid as the id, so the returned pid
  // can be passed to signal_group and group_members.
  if (options.new_session) {
    short flags = 0;
    posix_spawnattr_getflags(&s.attr, &flags);
    posix_spawnattr_setflags(&s.attr, static_cast<short>(flags | POSIX_SPAWN_SETSID));
  }
  auto pid = spawn_shell(command, s, options.environment);
  if (pid && options.reap_when_done) {
    const pid_t child = *pid;
    // The thread gets a copy of the pid and touches no other state, so it can outlive this call.
    std::thread([child] {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return pid;
}

// Asks the stored statuses first, then waitpid without blocking, then the kernel. The order
// matters: a child that was already reaped is no longer a child to waitpid, and its exit status
// exists only in the map.
bool is_running(int pid) {
  if (pid <= 0) return false;
  {
    std::lock_guard lock(g_reaped_mutex);
    if (reaped().count(pid)) return false;
  }
  int status = 0;
  pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) {
    std::lock_guard lock(g_reaped_mutex);
    reaped()[pid] = status_to_code(status);
    return false;
  }
  if (r == 0) return true;  // our child, still running
  // Not our child (ECHILD): ask the kernel whether it exists and is not a zombie.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  return true;
}

std::optional<int> wait_for(int pid, int timeout_ms) {
  const std::int64_t deadline = real_now_ms() + timeout_ms;
  for (;;) {
    if (!is_running(pid)) {
      std::lock_guard lock(g_reaped_mutex);
      auto it = reaped().find(pid);
      // -1 stands for a process that ended without a stored status, such as one this process did
      // not start. A child killed by SIGTERM (15) gives 143.
      return it == reaped().end() ? -1 : it->second;
    }
    // Checked after is_running, so a timeout of 0 still asks once.
    if (real_now_ms() >= deadline) return std::nullopt;
    sleep_ms(5);
  }
}

bool signal_group(int pgid, int signal_number) {
  if (pgid <= 1) return false;  // never the caller's or every process's group
  return ::kill(-pgid, signal_number) == 0;
}

bool signal_pid(int pid, int signal_number) {
  // Excludes 0 and negative values, which kill would take as process groups, and pid 1, the init
  // process.
  if (pid <= 1) return false;
  return ::kill(pid, signal_number) == 0;
}

int sig_kill() { return SIGKILL; }
int sig_stop() { return SIGSTOP; }
int sig_cont() { return SIGCONT; }
int sig_term() { return SIGTERM; }

int process_group_of(int pid) {
  if (pid <= 0) return -1;
  pid_t g = ::getpgid(pid);
  return g < 0 ? -1 : static_cast<int>(g);
}

namespace {
// Reads a small /proc file whole; empty when it is gone or unreadable.
std::string read_proc_file(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// Calls `fn` with the pid of every process in /proc but this one.
template <class F>
void for_each_process(F fn) {
  DIR* d = ::opendir("/proc");
  if (!d) return;
  const int self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Only names that are numbers throughout are processes; entries such as "self" or "meminfo"
    // leave unparsed characters behind.
    if (!end || *end != '\0' || pid <= 0 || pid == self) continue;
    fn(static_cast<int>(pid));
  }
  ::closedir(d);
}
}  // namespace

std::vector<int> group_members(int pgid) {
  std::vector<int> out;
  if (pgid <= 1) return out;
  for_each_process([&](int pid) {
    // Fields after the command name, which may hold anything but ends at the last ')':
    // state, parent, process group.
    const std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
    // Searching from the right copes with names that contain brackets: in "42 (a) b) S 7 40" the
    // last ')' is followed by state S, parent 7 and group 40. Adding 2 skips the bracket and the
    // space.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return;
    char state = 0;
    long parent = 0, group = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%c %ld %ld", &state, &parent, &group) != 3) return;
    // Z is a zombie and X a dead process; neither still runs code, so a group holding only those
    // comes back empty.
    if (group == pgid && state != 'Z' && state != 'X') out.push_back(pid);
  });
  return out;
}

bool environment_has(int pid, std::string_view entry) {
  if (pid <= 0 || entry.empty()) return false;
  const std::string env = read_proc_file("/proc/" + std::to_string(pid) + "/environ");
  size_t pos = 0;
  // Entries are separated by NUL bytes and compared whole, so "A=1" does not match "A=12". A last
  // entry without a terminator runs to the end of the text.
  while (pos < env.size()) {
    size_t end = env.find('\0', pos);
    if (end == std::string::npos) end = env.size();
    if (std::string_view(env).substr(pos, end - pos) == entry) return true;
    pos = end + 1;
  }
  return false;
}

std::string unique_marker() {
  unsigned char bytes[16] = {};
  size_t have = 0;
  // getrandom may deliver fewer bytes than asked for, so each round requests only the remainder.
  while (have < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + have, sizeof bytes - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  if (have < sizeof bytes) {
    // No kernel randomness: the pid and the clock still tell this start from any other.
    std::uint64_t words[2] = {static_cast<std::uint64_t>(::getpid()),
                              static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    // Two 64-bit words fill the 16 bytes exactly, replacing whatever part had been received.
    std::memcpy(bytes, words, sizeof bytes);
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first, so byte 0xAF becomes "af" and the marker always has 32 characters.
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

// Arguments in cmdline are separated by NUL bytes. Turning these into spaces lets a fragment span
// arguments, so "sh -c" finds a shell started with that option. An empty fragment matches every
// process listed.
std::vector<int> find_by_command_line(std::string_view fragment) {
  std::vector<int> out;
  for_each_process([&](int pid) {
    std::string cmd = read_proc_file("/proc/" + std::to_string(pid) + "/cmdline");
    for (auto& c : cmd)
      if (c == '\0') c = ' ';
    if (cmd.find(fragment) != std::string::npos) out.push_back(pid);
  });
  return out;
}

}  // namespace platform::process
