/*
 * Drives one non-blocking socket through a small state machine that moves on when the caller
 * polls. connect() opens the descriptor and leaves the status at CONNECTING or CONNECTED; poll()
 * settles a pending attempt and later notices a closed or broken connection. Both ways out close
 * the descriptor: fail() records the error and sets ERROR, disconnect() sets NONE. No lock guards
 * the members, so calls on one object must not overlap between threads.
 */
#include "platform/net/tcp_client.h"

#include "platform/sys/log.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace platform {

TcpClient::~TcpClient() { close_socket(); }

// Leaves -1 in the source so that its destructor does not close the descriptor that now belongs
// here. The no-delay wish is copied, not taken.
TcpClient::TcpClient(TcpClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      status_(std::exchange(other.status_, Status::NONE)),
      error_(std::exchange(other.error_, 0)),
      no_delay_(other.no_delay_) {}

TcpClient& TcpClient::operator=(TcpClient&& other) noexcept {
  if (this != &other) {
    close_socket();
    fd_ = std::exchange(other.fd_, -1);
    status_ = std::exchange(other.status_, Status::NONE);
    error_ = std::exchange(other.error_, 0);
    no_delay_ = other.no_delay_;
  }
  return *this;
}

void TcpClient::close_socket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// The error comes by value, so a close() that changes errno cannot alter what is recorded.
void TcpClient::fail(int error) {
  close_socket();
  error_ = error;
  status_ = Status::ERROR;
}

std::string TcpClient::error_text() const { return error_ ? std::strerror(error_) : std::string(); }

bool TcpClient::connect(const std::string& host, int port) {
  close_socket();
  status_ = Status::NONE;
  error_ = 0;
  if (port <= 0 || port > 65535) {
    fail(EINVAL);
    platform::log("TcpClient: bad port " + std::to_string(port));
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With both flags getaddrinfo only parses the text; a name fails at once instead of waiting for
  // a lookup.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0 || !found) {
    fail(EINVAL);
    platform::log("TcpClient: not a numeric address: " + host);
    return false;
  }
  fd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    // Saved first, because the cleanup calls that follow may overwrite errno.
    int err = errno;
    ::freeaddrinfo(found);
    fail(err);
    platform::log("TcpClient: socket: " + error_text());
    return false;
  }
  // Applies a wish made before this socket existed; a refusal here does not stop the connection.
  if (no_delay_) set_no_delay(true);
  rc = ::connect(fd_, found->ai_addr, found->ai_addrlen);
  int err = errno;
  ::freeaddrinfo(found);
  if (rc == 0) {
    status_ = Status::CONNECTED;
  } else if (err == EINPROGRESS || err == EINTR) {
    // An interrupted connect goes on in the background just like EINPROGRESS, so poll() can settle
    // both.
    status_ = Status::CONNECTING;
  } else if (err == EBADF || err == ENOTSOCK || err == EAFNOSUPPORT || err == EINVAL) {
    fail(err);
    platform::log("TcpClient: connect: " + error_text());
    return false;
  } else {
    // Loopback may refuse at once; that is an answer, not a failure to start.
    fail(err);
  }
  return true;
}

void TcpClient::disconnect() {
  close_socket();
  status_ = Status::NONE;
}

void TcpClient::poll() {
  if (fd_ < 0) return;
  if (status_ == Status::CONNECTING) {
    // Timeout 0 makes this a mere look. The socket turns writable, or reports an error, once the
    // attempt has ended either way; SO_ERROR then tells which.
    pollfd p{fd_, POLLOUT, 0};
    int rc = ::poll(&p, 1, 0);
    if (rc < 0) {
      if (errno != EINTR) fail(errno);
      return;
    }
    if (rc == 0) return;
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) so_error = errno;
    if (so_error != 0) {
      fail(so_error);
    } else {
      status_ = Status::CONNECTED;
    }
    return;
  }
  if (status_ == Status::CONNECTED) {
    // Peek one byte: data waiting keeps the connection open for reading, end of stream closes it.
    char probe;
    ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) {
      disconnect();
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      fail(errno);
    }
  }
}

int TcpClient::available_bytes() const {
  if (fd_ < 0 || status_ != Status::CONNECTED) return 0;
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
  return n;
}

int TcpClient::read(void* buffer, std::size_t size) {
  if (fd_ < 0 || status_ != Status::CONNECTED) return -1;
  // recv with size 0 could also return 0, which below means end of stream and would drop the
  // connection.
  if (size == 0) return 0;
  // The count is returned as int, so one call never takes more than INT_MAX bytes.
  if (size > static_cast<std::size_t>(INT_MAX)) size = INT_MAX;
  ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) {
    disconnect();
    return 0;
  }
  // Nothing has arrived yet: 0 with the status still CONNECTED, whereas end of stream gives 0 with
  // the status NONE.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  fail(errno);
  return -1;
}

bool TcpClient::set_no_delay(bool enabled) {
  no_delay_ = enabled;
  if (fd_ < 0) return false;
  int value = enabled ? 1 : 0;
  return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

bool TcpClient::no_delay() const {
  if (fd_ < 0) return false;
  int value = 0;
  socklen_t len = sizeof value;
  return ::getsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, &len) == 0 && value != 0;
}

}  // namespace platform
