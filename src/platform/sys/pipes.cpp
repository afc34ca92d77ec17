/*
 * Wraps FIFOs and eventfds in calls that retry when a signal interrupts them. Read handles are
 * switched to non-blocking after the open, while write handles stay blocking, so readers wait in
 * poll and writers wait in the kernel. An eventfd polled beside the data handle lets another
 * thread cut a wait short. Time limits on opening apply only to FIFOs, since other paths go
 * straight to the plain opens.
 */
#include "platform/sys/pipes.h"

#include "platform/sys/clock.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::pipes {

namespace {
// Waits inside the platform layer run on real time, whatever clock the app's timers use.
std::int64_t real_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool make_fifo(const std::string& path, unsigned mode) {
  if (::mkfifo(path.c_str(), static_cast<mode_t>(mode)) != 0) return false;
  // mkfifo applies the umask; the far side runs as another user on the device, so set it exactly.
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

namespace {
void make_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}
void make_blocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
bool is_fifo_path(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
}  // namespace

int open_read(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // Non-blocking mode is set only after the open, because a non-blocking open for reading would
  // return at once instead of waiting for a writer.
  if (fd >= 0) make_nonblocking(fd);
  return fd;
}

int open_write(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int open_read_timeout(const std::string& path, int timeout_ms) {
  if (!is_fifo_path(path)) return open_read(path);
  // Linux cannot tell a non-blocking reader that a writer arrived until data flows, so the
  // blocking open runs on a helper thread; on timeout we wake it with our own brief writer open.
  struct State {
    std::mutex m;
    std::condition_variable cv;
    int fd = -1;
    bool done = false;
    bool abandoned = false;
  };
  // Shared ownership keeps the state alive for the detached helper, which may finish after this
  // function has returned.
  auto st = std::make_shared<State>();
  std::thread([st, path] {
    int fd = open_read(path);
    std::lock_guard g(st->m);
    // The caller has already returned -1, so nobody else will receive this descriptor and the
    // helper must close it.
    if (st->abandoned) {
      if (fd >= 0) ::close(fd);
      return;
    }
    st->fd = fd;
    st->done = true;
    st->cv.notify_all();
  }).detach();
  std::unique_lock lock(st->m);
  // done and abandoned are both changed under the mutex, so exactly one side ends up owning the
  // descriptor even when the open completes right at the timeout.
  if (st->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return st->done; })) return st->fd;
  st->abandoned = true;
  lock.unlock();
  // O_NONBLOCK makes this open fail with ENXIO when no reader is there, rather than block the
  // caller past its limit.
  int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (w >= 0) ::close(w);
  return -1;
}

int open_write_timeout(const std::string& path, int timeout_ms) {
  if (!is_fifo_path(path)) return open_write(path);
  const std::int64_t deadline = real_now_ms() + timeout_ms;
  for (;;) {
    // A non-blocking open for writing fails with ENXIO until a reader has the FIFO open, so it can
    // be retried every 5 ms without a helper thread. The deadline is checked after the attempt, so
    // a timeout of 0 still tries once.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      // Later writes should wait for room in the pipe, as they do on a handle from open_write.
      make_blocking(fd);
      return fd;
    }
    if (errno != ENXIO && errno != EINTR) return -1;
    if (real_now_ms() >= deadline) return -1;
    sleep_ms(5);
  }
}

long read(int handle, std::uint8_t* buffer, std::size_t n) {
  for (;;) {
    ssize_t r = ::read(handle, buffer, n);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    // An empty pipe gives 0 just as end of file does; callers who must tell them apart use the
    // read_wait that reports hung_up.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

long read_wait(int handle, std::uint8_t* buffer, std::size_t n, int timeout_ms) {
  struct pollfd p {handle, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  // Also reached when poll times out; the read then returns 0 because the handle is non-blocking.
  // A blocking handle would stall here.
  return read(handle, buffer, n);
}

int make_waker() { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void wake(int waker) {
  if (waker < 0) return;
  const std::uint64_t one = 1;
  ssize_t r;
  do {
    // The write adds one to the eventfd's counter. It can fail only with a full counter on a valid
    // waker, and then a wake-up is pending anyway.
    r = ::write(waker, &one, sizeof one);
  } while (r < 0 && errno == EINTR);
}

void close_waker(int waker) {
  if (waker >= 0) ::close(waker);
}

namespace {
// One read returns the counter and resets it to zero, so three wakes before a wait end that wait
// once, not three times.
void take_wakes(int waker) {
  std::uint64_t count;
  while (::read(waker, &count, sizeof count) < 0 && errno == EINTR) {
  }
}
}  // namespace

long read_wait(int handle, int waker, std::uint8_t* buffer, std::size_t n, int timeout_ms, bool& hung_up) {
  hung_up = false;
  struct pollfd p[2] = {{handle, POLLIN, 0}, {waker, POLLIN, 0}};
  int r;
  do {
    // A negative waker is left out of the poll, which then waits on the data handle alone.
    r = ::poll(p, waker >= 0 ? 2 : 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  if (waker >= 0 && (p[1].revents & POLLIN)) take_wakes(waker);
  // A timeout or a lone wake-up returns 0 without touching the handle.
  if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return 0;
  const long got = read(handle, buffer, n);
  // A hang-up can be reported while bytes are still buffered. With 10 bytes left and n = 4, the
  // calls return 4, 4 and 2 with hung_up false, then 0 with hung_up true.
  hung_up = got == 0 && (p[0].revents & POLLHUP);
  return got;
}

bool wait_for_wake(int waker, int timeout_ms) {
  if (waker < 0) return false;
  struct pollfd p {waker, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  take_wakes(waker);
  return true;
}

bool write(int handle, const std::uint8_t* data, std::size_t n) {
  // The kernel may accept only part of the data, so the loop moves on by the amount taken until
  // nothing is left.
  while (n > 0) {
    ssize_t w = ::write(handle, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // On a non-blocking handle a full pipe is waited on in slices of 100 ms, with no overall
        // limit: the call lasts until the reader makes room or goes away.
        struct pollfd p {handle, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

int set_buffer_size(int handle, int bytes) {
#ifdef F_SETPIPE_SZ
  return ::fcntl(handle, F_SETPIPE_SZ, bytes);
#else
  (void)handle;
  (void)bytes;
  return -1;
#endif
}

void close(int handle) {
  if (handle >= 0) ::close(handle);
}

// With the signal ignored, writing to a pipe without a reader fails with EPIPE, which write turns
// into false.
void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform::pipes
