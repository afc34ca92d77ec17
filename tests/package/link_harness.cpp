/*
 * Plays the app's end of two named pipes, writing 8-byte input records into one and cutting the
 * byte stream of the other into fixed-size packets, and supplies the process, file and package
 * helpers the tests build on. AppLink keeps unread video bytes in buffer_ between calls, so next,
 * wait_for and count_packets draw on one stream, and a packet consumed by one is gone for the
 * others. A child started by spawn leads its own process group, so the pid spawn returns also
 * serves as the group id for live_group_members, find_in_group and kill_group.
 */
#include "link_harness.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace linktest {

namespace {

const char SYNC[] = "PICO8SYNC__";
// Leaves out the terminating NUL, which is not part of the stream; the header byte read by
// navstate(), at offset 11, follows the sync bytes directly.
constexpr size_t SYNC_LEN = 11;

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait without end". Less than a whole
// millisecond counts as expired.
int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

Rgba Packet::pixel(int x, int y) const {
  // Pixels follow a 16-byte header, row by row, four bytes each: pixel(4, 4) starts at 16 + (4 *
  // 128 + 4) * 4 = 2080. The last pixel ends at 65552, which is PACKET_BYTES. Nothing checks the
  // range, so x and y must be 0 to 127.
  const size_t at = 16 + (size_t(y) * SCREEN + size_t(x)) * 4;
  return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

std::array<uint8_t, 3> Packet::probe(int i) const {
  const Rgba p = pixel(i, SCREEN - 1);
  return {p[0], p[1], p[2]};
}

std::array<uint8_t, 8> key_record(uint8_t scancode, bool pressed, bool repeat, uint16_t mods, uint16_t seq) {
  // Both 16-bit values go low byte first: mods 256 becomes 0, 1 and seq 30000 becomes 48, 117.
  return {2, scancode, uint8_t(pressed), uint8_t(repeat), uint8_t(mods & 0xff), uint8_t(mods >> 8),
          uint8_t(seq & 0xff), uint8_t(seq >> 8)};
}

std::array<uint8_t, 8> char_record(uint8_t code, uint16_t seq) {
  return {3, code, 0, 0, 0, 0, uint8_t(seq & 0xff), uint8_t(seq >> 8)};
}

// Has no sequence number, so a test cannot wait for its echo and must look for its effect in the
// picture.
std::array<uint8_t, 8> mouse_record(uint8_t x, uint8_t y, uint8_t buttons) { return {1, x, y, buttons, 0, 0, 0, 0}; }

AppLink::~AppLink() { close(); }

bool AppLink::open_input(int timeout_ms) {
  const std::string path = dir_ + "/pico8.in";
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // Non-blocking attempts stand in for the app's blocking open, so that a test cannot hang.
  for (;;) {
    in_fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (in_fd_ >= 0) break;
    // ENXIO means the FIFO exists but nobody reads it yet; another error, such as a missing path,
    // ends the wait at once.
    if (errno != ENXIO || ms_left(deadline) == 0) return false;
    sleep_ms(5);
  }
  const int flags = fcntl(in_fd_, F_GETFL);
  // Back in blocking mode, a full pipe makes send wait instead of failing with EAGAIN.
  fcntl(in_fd_, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

bool AppLink::open_video() {
  // A non-blocking read-only open of a FIFO succeeds without a writer, so true here does not mean
  // that the console is connected.
  vid_fd_ = ::open((dir_ + "/pico8.vid").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  buffer_.clear();
  return vid_fd_ >= 0;
}

bool AppLink::open(int timeout_ms) { return open_input(timeout_ms) && open_video(); }

void AppLink::close() {
  if (in_fd_ >= 0) ::close(in_fd_);
  if (vid_fd_ >= 0) ::close(vid_fd_);
  // The -1 lets close run again, as the destructor does after an explicit close, and makes send
  // and next fail at once.
  in_fd_ = vid_fd_ = -1;
  buffer_.clear();
}

bool AppLink::send(const std::array<uint8_t, 8>& record) {
  return in_fd_ >= 0 && ::write(in_fd_, record.data(), record.size()) == ssize_t(record.size());
}

bool AppLink::send_together(const std::vector<std::array<uint8_t, 8>>& records) {
  std::vector<uint8_t> bytes;
  for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  return in_fd_ >= 0 && ::write(in_fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
}

std::optional<Packet> AppLink::next(int timeout_ms) {
  if (vid_fd_ < 0) return std::nullopt;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  uint8_t chunk[PACKET_BYTES];
  for (;;) {
    // Drop bytes before the sync sequence.
    if (buffer_.size() >= SYNC_LEN && std::memcmp(buffer_.data(), SYNC, SYNC_LEN) != 0) {
      // Offset 0 has just failed to match. Without a match, `at` stops 10 bytes before the end, so
      // a sync sequence cut off by the end of the data survives: of 20 bytes, 10 go and 10 stay.
      size_t at = 1;
      while (at + SYNC_LEN <= buffer_.size() && std::memcmp(buffer_.data() + at, SYNC, SYNC_LEN) != 0) ++at;
      buffer_.erase(buffer_.begin(), buffer_.begin() + long(at));
      continue;
    }
    if (buffer_.size() >= PACKET_BYTES) {
      Packet p;
      p.bytes.assign(buffer_.begin(), buffer_.begin() + long(PACKET_BYTES));
      buffer_.erase(buffer_.begin(), buffer_.begin() + long(PACKET_BYTES));
      return p;
    }
    // Checked only when more data is needed, so a packet already buffered is returned even with a
    // timeout of 0. A partial packet stays in buffer_ for the next call.
    const int left = ms_left(deadline);
    if (left == 0) return std::nullopt;
    pollfd pfd{vid_fd_, POLLIN, 0};
    const int rc = poll(&pfd, 1, left);
    if (rc <= 0) continue;
    // A FIFO whose writer has closed reports POLLHUP immediately, without POLLIN; the loop would
    // spin but for the sleep below.
    if (pfd.revents & POLLIN) {
      const ssize_t n = ::read(vid_fd_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.insert(buffer_.end(), chunk, chunk + n);
        continue;
      }
    }
    // The writer is gone for now (it reopens after a reset): wait a little.
    sleep_ms(5);
  }
}

std::optional<Packet> AppLink::wait_for(const std::function<bool(const Packet&)>& ok, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (ms_left(deadline) > 0) {
    auto p = next(ms_left(deadline));
    // Packets that do not satisfy `ok` are discarded.
    if (p && ok(*p)) return p;
  }
  return std::nullopt;
}

int AppLink::count_packets(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  int n = 0;
  while (ms_left(deadline) > 0)
    if (next(ms_left(deadline))) ++n;
  return n;
}

bool make_fifo(const std::string& path) {
  ::unlink(path.c_str());
  // The umask can take bits from mkfifo's mode; chmod sets it exactly.
  return mkfifo(path.c_str(), 0600) == 0 && chmod(path.c_str(), 0600) == 0;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& out_file, const std::string& err_file) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  for (const auto& change : env) {
    const bool remove = change[0] == '-';
    const std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
    // Comparing up to and including '=' keeps longer names: removing "LD" leaves "LD_PRELOAD=..."
    // alone. A variable being set loses its old entry first, so it does not appear twice.
    std::erase_if(envs, [&](const std::string& s) { return s.compare(0, name.size() + 1, name + "=") == 0; });
    if (!remove) envs.push_back(change);
  }
  // These pointers borrow the strings' storage, so argv and envs must stay unchanged until exec.
  std::vector<char*> argp, envp;
  for (const auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
  argp.push_back(nullptr);
  for (const auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = fork();
  // The parent leaves here, also with -1 when fork failed.
  if (pid != 0) return pid;
  setsid();
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // _exit skips the exit handlers and stdio buffers inherited from the test process. Status 126
  // means the setup failed, 127 below that exec did.
  if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // An ignored signal stays ignored across exec, so the default is restored for the child.
  signal(SIGPIPE, SIG_DFL);
  execvpe(argp[0], argp.data(), envp.data());
  _exit(127);
}

std::optional<int> wait_exit(pid_t pid, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // This reaps the child, so a second wait for the same pid finds nothing. A child killed by
    // SIGKILL gives 128 + 9 = 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // On a timeout the process keeps running; ending it is the caller's job.
    if (r < 0 || ms_left(deadline) == 0) return std::nullopt;
    sleep_ms(10);
  }
}

std::vector<pid_t> live_group_members(pid_t pgid) {
  std::vector<pid_t> pids;
  DIR* d = opendir("/proc");
  if (!d) return pids;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string stat = read_file(std::string("/proc/") + e->d_name + "/stat");
    // The command name stands in parentheses and may itself hold spaces or ')', so fields are
    // counted from the last one: "7 (a) b) S 1 7" gives state S, parent 1, group 7. A process that
    // vanished meanwhile reads as empty and is skipped.
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream rest(stat.substr(paren + 1));
    char state = 0;
    long ppid = 0, group = 0;
    rest >> state >> ppid >> group;
    if (group == pgid && state != 'Z' && state != 'X') pids.push_back(pid_t(std::atol(e->d_name)));
  }
  closedir(d);
  return pids;
}

void kill_group(pid_t pgid) {
  // Negated, 0 would signal the test's own group, and the -1 of a failed spawn would become pid 1.
  if (pgid <= 0) return;
  ::kill(-pgid, SIGKILL);
  // Reap the leader if it is still ours.
  int status = 0;
  waitpid(pgid, &status, WNOHANG);
}

pid_t find_in_group(pid_t pgid, const std::string& prefix) {
  for (pid_t pid : live_group_members(pgid)) {
    std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
    // The kernel separates the arguments with NUL bytes.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.rfind(prefix, 0) == 0) return pid;
  }
  return -1;
}

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  // Streams to the end instead of asking for a size, which /proc files report as 0. An unreadable
  // file gives an empty string, just like an empty one.
  ss << in.rdbuf();
  return ss.str();
}

bool is_executable_file(const std::string& path) {
  struct stat st{};
  // lstat does not follow links, so a symlink to a program is not accepted.
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool is_symlink(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

UnpackedPackage unpack_package(const std::string& data_dir) {
  UnpackedPackage p;
  p.data_dir = data_dir;
  p.package_dir = data_dir + "/package";
  std::filesystem::create_directories(data_dir);
  // As the app does it: the asset copied to package.tar.gz, then the system tar.
  const std::string tarball = data_dir + "/package.tar.gz";
  std::error_code ec;
  std::filesystem::copy_file(TINDRAL_PACKAGE_DAT, tarball, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return p;
  const std::string out = data_dir + "/tar_out.txt";
  const pid_t pid = spawn({"tar", "--no-same-owner", "-xzf", tarball, "-C", data_dir}, {}, data_dir, out, out);
  const auto status = wait_exit(pid, 20000);
  p.tar_output = read_file(out);
  // A tar still running after 20 seconds counts as a failure too.
  p.ok = status && *status == 0;
  return p;
}

int install_demo_console(const UnpackedPackage& package, const std::string& zip) {
  std::error_code ec;
  std::filesystem::copy_file(zip, package.data_dir + "/pico8.zip",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return -1;
  const std::string log = package.data_dir + "/zip_log.txt";
  const pid_t pid = spawn({"sh", "unzip-pico.sh"}, {}, package.package_dir, log, log);
  const auto status = wait_exit(pid, 20000);
  // -1 stands for a failed copy or a timeout, so it cannot be mistaken for an exit status of the
  // script.
  return status ? *status : -1;
}

bool make_link_pipes(const std::string& package_dir) {
  std::filesystem::create_directories(package_dir + "/tmp");
  chmod((package_dir + "/tmp").c_str(), 0700);
  return make_fifo(package_dir + "/tmp/pico8.vid") && make_fifo(package_dir + "/tmp/pico8.in") &&
         make_fifo(package_dir + "/tmp/xdgopen");
}

}  // namespace linktest
