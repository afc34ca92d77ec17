/*
 * Passes launch data between two starts of the program over a Unix socket. The sending side makes
 * the data absolute, connects, writes a length and the bytes, and waits for the reply. The
 * receiving side binds the socket in start() and runs one thread that serves connections one after
 * another: check the peer's user, read the message under a deadline, call the handler, answer.
 * stop() wakes that thread through a pipe, joins it and only then releases what the two share.
 */
#include "platform/android/instance_socket.h"

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform::android {

namespace {

// Applies to each blocking send or receive of the sender. It is longer than MESSAGE_TIMEOUT_MS, so
// a sender queued behind one stalled connection still has time left when that one is dropped.
constexpr int CLIENT_TIMEOUT_MS = 3000;
// How long one sender may take to deliver its message; a stalled one is dropped so the next
// instance still gets through.
constexpr int MESSAGE_TIMEOUT_MS = 1000;

std::string errno_text(int e) { return std::strerror(e); }

bool make_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path must leave room for its NUL. An empty one is refused too: on Linux, an address whose
  // path begins with a NUL byte names an abstract socket, not a file.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool send_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // MSG_NOSIGNAL turns a peer that has hung up into an EPIPE error; without it SIGPIPE could end
    // the process. One send may take only part of the data, so the loop carries on from where it
    // stopped.
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

long remaining_ms(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  // Never negative, because poll() would take a negative timeout as "wait forever".
  return left > 0 ? left : 0;
}

}  // namespace

std::string instance_socket_path() { return platform::paths::appdata_folder() + "/instance.sock"; }

std::string absolute_launch_data(const std::string& data, const std::string& cwd) {
  if (data.empty() || data[0] == '/') return data;
  // A URI keeps its form: scheme letters, digits, + - . then "://".
  size_t colon = data.find("://");
  if (colon != std::string::npos && colon > 0) {
    bool scheme = (data[0] >= 'A' && data[0] <= 'Z') || (data[0] >= 'a' && data[0] <= 'z');
    for (size_t i = 1; scheme && i < colon; ++i) {
      char c = data[i];
      scheme = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
               c == '.';
    }
    if (scheme) return data;
  }
  // With cwd "/home/u", "./carts/a.p8" gives "/home/u/carts/a.p8" and ".//./x" gives "/home/u/x".
  // Parts such as ".." are kept: "../x" gives "/home/u/../x".
  std::string rel = data;
  while (rel.rfind("./", 0) == 0) {
    rel.erase(0, 2);
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
  }
  if (rel.empty() || rel == ".") return cwd;
  std::string base = cwd;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A cwd of "/" is handled apart so that the result does not begin with two slashes.
  return base == "/" ? "/" + rel : base + "/" + rel;
}

HandOver hand_to_running_instance(const std::string& data) {
  return hand_to_running_instance(data, instance_socket_path());
}

HandOver hand_to_running_instance(const std::string& data, const std::string& socket_path) {
  // The receiver has its own working directory, so a relative path has to be resolved on this
  // side.
  const std::string message = absolute_launch_data(data, platform::fs::current_dir());
  sockaddr_un addr;
  if (!make_address(socket_path, addr)) {
    platform::log("Instance: socket path too long: " + socket_path);
    return HandOver::NO_INSTANCE;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOver::NO_INSTANCE;
  timeval tv{CLIENT_TIMEOUT_MS / 1000, (CLIENT_TIMEOUT_MS % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // Saved at once, since the calls that follow may change errno.
    int e = errno;
    // No socket, or one nobody listens on: there is no running instance.
    if (e != ENOENT && e != ECONNREFUSED) platform::log("Instance: cannot reach " + socket_path + ": " + errno_text(e));
    ::close(fd);
    return HandOver::NO_INSTANCE;
  }
  // Asked only now: too long matters only when there is an instance to hand it to. Hanging up
  // without a header is no message for the listener.
  if (message.size() > MAX_LAUNCH_DATA_BYTES) {
    ::close(fd);
    platform::log("Instance: launch data longer than " + std::to_string(MAX_LAUNCH_DATA_BYTES) + " bytes not sent");
    return HandOver::TOO_LONG;
  }
  std::uint32_t n = static_cast<std::uint32_t>(message.size());
  // Written byte by byte, so the order does not depend on the machine: a length of 300 is sent as
  // 2c 01 00 00.
  unsigned char header[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                             static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
  bool sent = send_all(fd, header, sizeof header) && send_all(fd, message.data(), message.size());
  std::string reply;
  // Only the sending half is closed below, so the reply can still arrive. The loop ends when the
  // listener closes the connection, on a timeout, or once 8 bytes are in.
  if (sent) {
    ::shutdown(fd, SHUT_WR);
    char buf[8];
    while (reply.size() < 8) {
      ssize_t r = ::recv(fd, buf, sizeof buf, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      reply.append(buf, static_cast<size_t>(r));
    }
  }
  ::close(fd);
  // A timeout or a hang-up leaves the reply empty or cut short, so it counts as REFUSED, just as
  // "ERR\n" does.
  if (reply == "OK\n") return HandOver::TAKEN;
  platform::log("Instance: the running instance did not take the launch data");
  return HandOver::REFUSED;
}

// Everything the listener thread touches. It lives on the heap and is released only after the join
// in stop(), so the thread's plain pointer to it stays valid.
struct InstanceListener::State {
  int listen_fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  uid_t allowed_uid = 0;
  std::string path;
  // Device and inode of the socket file bound here; stop() compares them before it removes the
  // file.
  dev_t dev = 0;
  ino_t ino = 0;
  Handler handler;
  std::thread thread;

  // Waits until `fd` is readable: 1 readable, 0 timeout, -1 woken for stop or error.
  int wait_readable(int fd, int timeout_ms) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
    for (;;) {
      int r = ::poll(fds, 2, timeout_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      // The wake pipe is looked at first, so a stop wins over data that is ready at the same time.
      if (fds[1].revents) return -1;
      if (r == 0) return 0;
      // A hang-up or error on `fd` also ends up here as readable; the recv() or accept that
      // follows then reports it.
      return 1;
    }
  }

  // Reads exactly n bytes before the deadline; false on timeout, end, stop or error.
  bool read_exact(int fd, char* out, size_t n, std::chrono::steady_clock::time_point deadline) {
    // With n = 0 this succeeds at once, so an empty message is valid and reaches the handler as an
    // empty string.
    while (n > 0) {
      // The wait is worked out anew for each piece, so a sender that trickles bytes does not get a
      // fresh timeout with each one.
      if (wait_readable(fd, static_cast<int>(remaining_ms(deadline))) != 1) return false;
      ssize_t r = ::recv(fd, out, n, 0);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (r <= 0) return false;
      out += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }

  void serve(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // The user id comes from the kernel, not from anything the sender wrote.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != allowed_uid) {
      platform::log("Instance: refused a connection from user " + std::to_string(cred.uid));
      return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(MESSAGE_TIMEOUT_MS);
    unsigned char header[4];
    // A sender that hangs up without a header (a liveness probe) is no message.
    if (!read_exact(fd, reinterpret_cast<char*>(header), sizeof header, deadline)) return;
    // Each byte is widened before its shift; left as an int, a high byte of 0x80 or more would not
    // fit at << 24.
    std::uint32_t n = static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
                      static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
    // Checked before the buffer is allocated, because the length is whatever the sender claims, up
    // to 4 GiB.
    if (n > MAX_LAUNCH_DATA_BYTES) {
      platform::log("Instance: refused launch data of " + std::to_string(n) + " bytes (limit " +
                    std::to_string(MAX_LAUNCH_DATA_BYTES) + ")");
      send_all(fd, "ERR\n", 4);
      return;
    }
    std::string data(n, '\0');
    if (!read_exact(fd, data.data(), n, deadline)) {
      platform::log("Instance: incomplete launch data dropped");
      return;
    }
    if (data.find('\0') != std::string::npos) {
      platform::log("Instance: refused launch data with a NUL byte");
      send_all(fd, "ERR\n", 4);
      return;
    }
    // The handler runs before the answer goes out, so a sender that sees TAKEN knows the handler
    // has returned. A slow handler holds up this sender and those queued behind it.
    handler(data);
    send_all(fd, "OK\n", 3);
  }

  void run() {
    for (;;) {
      // No timeout: the thread sleeps until a connection arrives or stop() writes to the wake
      // pipe.
      int w = wait_readable(listen_fd, -1);
      if (w < 0) return;
      // SOCK_CLOEXEC keeps the connection from being inherited by programs this process starts.
      int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        platform::log("Instance: accept failed: " + errno_text(errno));
        // Errors such as EMFILE last a while; do not spin on them.
        if (wait_readable(wake_read, 100) < 0) return;
        // The wait above watched only the wake pipe, so it either lasted its 100 ms or ended the
        // thread for a stop.
        continue;
      }
      serve(fd);
      ::close(fd);
    }
  }

  // Each descriptor is set to -1 once closed, so a second call cannot close a number that has
  // since been reused. The failure paths in start() call this with some of them still at -1.
  void close_all() {
    for (int* fd : {&listen_fd, &wake_read, &wake_write}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
};

InstanceListener::InstanceListener() = default;

InstanceListener::~InstanceListener() { stop(); }

bool InstanceListener::running() const { return state_ != nullptr; }

bool InstanceListener::start(Handler on_data, const std::string& socket_path, long allowed_uid) {
  // An empty handler is turned away here, since calling an empty std::function on the listener
  // thread would throw.
  if (state_ || !on_data) return false;
  sockaddr_un addr;
  if (!make_address(socket_path, addr)) {
    platform::log("Instance: socket path too long: " + socket_path);
    return false;
  }
  std::string error;
  if (!platform::fs::make_dirs(platform::fs::parent_dir(socket_path), &error)) {
    platform::log("Instance: cannot create the folder of " + socket_path + ": " + error);
    return false;
  }
  auto st = std::make_shared<State>();
  st->path = socket_path;
  st->allowed_uid = allowed_uid < 0 ? ::getuid() : static_cast<uid_t>(allowed_uid);
  st->handler = std::move(on_data);
  st->listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (st->listen_fd < 0) {
    platform::log("Instance: socket failed: " + errno_text(errno));
    return false;
  }
  auto* sa = reinterpret_cast<sockaddr*>(&addr);
  if (::bind(st->listen_fd, sa, sizeof addr) != 0) {
    int e = errno;
    // EADDRINUSE says only that the path exists. The steps below find out whether it is a socket
    // and whether a listener stands behind it.
    if (e != EADDRINUSE) {
      platform::log("Instance: cannot bind " + socket_path + ": " + errno_text(e));
      st->close_all();
      return false;
    }
    struct stat info;
    // lstat does not follow links, so a symbolic link at this path counts as "in the way", even
    // one that leads to a socket.
    if (::lstat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
      platform::log("Instance: " + socket_path + " is in the way and not a socket");
      st->close_all();
      return false;
    }
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A successful connect proves a live listener. The probe then closes without sending a header,
    // which serve() takes as no message.
    bool alive = probe >= 0 && ::connect(probe, sa, sizeof addr) == 0;
    int probe_errno = errno;
    if (probe >= 0) ::close(probe);
    if (alive) {
      platform::log("Instance: another instance listens on " + socket_path);
      st->close_all();
      return false;
    }
    // Only ECONNREFUSED shows that nobody listens. After any other error, such as a missing
    // permission, the file is left alone.
    if (probe_errno != ECONNREFUSED) {
      platform::log("Instance: cannot tell whether " + socket_path + " is in use: " + errno_text(probe_errno));
      st->close_all();
      return false;
    }
    // Left behind by an instance that ended without cleaning up.
    platform::log("Instance: replacing the stale socket " + socket_path);
    ::unlink(socket_path.c_str());
    if (::bind(st->listen_fd, sa, sizeof addr) != 0) {
      platform::log("Instance: cannot bind " + socket_path + ": " + errno_text(errno));
      st->close_all();
      return false;
    }
  }
  ::chmod(socket_path.c_str(), 0600);
  struct stat info;
  if (::stat(socket_path.c_str(), &info) == 0) {
    st->dev = info.st_dev;
    st->ino = info.st_ino;
  }
  int wake[2];
  // Clients are refused until listen(), so none gets in before the file mode has been narrowed
  // above.
  if (::listen(st->listen_fd, 8) != 0 || ::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    platform::log("Instance: cannot listen on " + socket_path + ": " + errno_text(errno));
    ::unlink(socket_path.c_str());
    st->close_all();
    return false;
  }
  st->wake_read = wake[0];
  st->wake_write = wake[1];
  State* raw = st.get();
  st->thread = std::thread([raw] { raw->run(); });
  // Set last: a start() that fails leaves state_ null, so running() stays false and a later
  // attempt is possible.
  state_ = std::move(st);
  return true;
}

// Must not be called from the handler, because the listener thread would then try to join itself.
// Calling it again when stopped does nothing.
void InstanceListener::stop() {
  if (!state_) return;
  char b = 1;
  // The byte is never read, so the pipe stays readable and every later wait_readable() returns -1
  // too. A message being read is given up, and run() then returns.
  ssize_t ignored = ::write(state_->wake_write, &b, 1);
  (void)ignored;
  if (state_->thread.joinable()) state_->thread.join();
  // Only our own socket file goes: another instance may have replaced it meanwhile.
  struct stat info;
  if (::stat(state_->path.c_str(), &info) == 0 && info.st_dev == state_->dev && info.st_ino == state_->ino)
    ::unlink(state_->path.c_str());
  // Closed only after the join, so the thread never polls a descriptor that is closed or reused.
  state_->close_all();
  state_.reset();
}

}  // namespace platform::android
