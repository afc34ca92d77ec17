/*
 * Serves canned HTTP answers on a loopback port chosen by the system. The constructor binds and
 * starts the acceptor thread, which gives each connection a thread that runs serve() and then
 * closes the socket. serve() reads the request head, records its target, and answers from the
 * routes set by a test or, failing that, from the fixed ones. mutex_ guards the list of threads
 * and routes_mutex_ guards routes and recorded requests, while the atomic stopping_ ends the loops
 * that wait.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace nettest {

// Each line is padded to 64 bytes, so 16384 lines fill 1 MiB exactly and block N starts at byte 64
// * N. Block 27, for example, is "block 27 " and 55 times 'b'. Initialisation of the static is
// thread-safe, so connection threads and tests may both call this.
const std::string& big_body() {
  static const std::string body = [] {
    std::string s;
    s.reserve(1 << 20);
    for (int block = 0; s.size() < (1u << 20); ++block) {
      std::string line = "block " + std::to_string(block) + " ";
      while (line.size() < 64) line += static_cast<char>('a' + block % 26);
      s += line;
    }
    s.resize(1 << 20);
    return s;
  }();
  return body;
}

namespace {

// send may take just part of the data, hence the loop. Without MSG_NOSIGNAL, writing to a client
// that has gone would raise SIGPIPE and could end the whole test process.
bool send_all(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// Each line in extra_headers must bring its own "\r\n", because the blank line that ends the head
// follows directly.
std::string response(int status, const std::string& reason, const std::string& body,
                     const std::string& extra_headers = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

// Reads up to the end of the request head; the path of its request line, or "" on failure.
std::string read_request_path(int fd) {
  std::string head;
  char buf[1024];
  // The head may arrive in pieces. Each wait is limited to 5 seconds and the head to about 64 KiB,
  // so a silent or endless client cannot hold the thread for good.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return "";
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return "";
    head.append(buf, static_cast<std::size_t>(n));
  }
  // In "GET /files/a?x=1 HTTP/1.1" the spaces are at 3 and 16, so the 12 characters from 4 on are
  // the target, query included.
  std::size_t a = head.find(' ');
  std::size_t b = a == std::string::npos ? a : head.find(' ', a + 1);
  if (b == std::string::npos) return "";
  return head.substr(a + 1, b - a - 1);
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one, for url().
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error(std::string("test server: ") + std::strerror(errno));
  }
  port_ = ntohs(addr.sin_port);
  // Started last, when the socket listens and all members exist: accept_loop uses mutex_ and
  // connections_, which are declared after acceptor_.
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The acceptor is joined first, so that no connection can be added while the list is being joined.
// Waiting handlers see stopping_ within about 20 ms, but a connection still waiting for its
// request can delay this by up to 5 seconds.
LoopbackHttpServer::~LoopbackHttpServer() {
  stopping_ = true;
  acceptor_.join();
  ::close(listen_fd_);
  std::lock_guard lock(mutex_);
  for (auto& t : connections_) t.join();
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::serve_path(const std::string& path, std::string body, int status) {
  set_route(path, status, std::move(body));
}

std::vector<std::string> LoopbackHttpServer::requests() const {
  std::lock_guard lock(routes_mutex_);
  return requests_;
}

void LoopbackHttpServer::accept_loop() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The short timeout brings the loop back to check stopping_; a blocking accept would keep the
    // destructor waiting.
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Finished threads stay in the list until the destructor joins them.
    connections_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void LoopbackHttpServer::set_route(const std::string& path, int status, const std::string& body) {
  std::lock_guard lock(routes_mutex_);
  routes_[path] = {status, body};
}

int LoopbackHttpServer::hits(const std::string& path) const {
  std::lock_guard lock(routes_mutex_);
  // A request for "/files/a?x=1" counts both for that full target and for "/files/a".
  return int(std::count_if(requests_.begin(), requests_.end(), [&](const std::string& r) {
    return r == path || r.substr(0, r.find('?')) == path;
  }));
}

// Routes:
//   /hello    200 "hello, world"        /missing  404 "no such page"
//   /moved    302 to /hello             /loop     302 to itself, forever
//   /big      200 with big_body()       /cut      200 promising 5000 bytes, 100 sent, closed
//   /hangup   closed before any answer  /stall    200 promising 1000 bytes, then silence
//   /files/…  200 with the body "file:" and the path (query included)
//   /slow/…   the same after 800 ms
//   /trickle… 200 promising 100000 bytes, then 2 bytes every 250 ms: fast enough for any
//             low-speed limit, never done
// and first the routes a test sets (serve_path, set_route), matched with or without the query.
void LoopbackHttpServer::serve(int fd) {
  std::string path = read_request_path(fd);
  {
    std::unique_lock lock(routes_mutex_);
    // Recorded before any answer goes out, so a test that has its response also finds the request
    // in requests() and hits(). A failed read is recorded as "".
    requests_.push_back(path);
    auto it = routes_.find(path);
    if (it == routes_.end()) it = routes_.find(path.substr(0, path.find('?')));
    if (it != routes_.end()) {
      // Copied so that the lock can go before sending: a slow client must not block other
      // connections, and set_route may replace the entry meanwhile.
      const Route r = it->second;
      lock.unlock();
      send_all(fd, response(r.status, r.status == 200 ? "OK" : "Test Route", r.body));
      return;
    }
  }
  // The fixed routes without a prefix match compare the whole target, so "/hello?x=1" ends in the
  // 500 answer.
  if (path == "/hello") {
    send_all(fd, response(200, "OK", "hello, world"));
  } else if (path == "/missing") {
    send_all(fd, response(404, "Not Found", "no such page"));
  } else if (path == "/moved") {
    send_all(fd, response(302, "Found", "", "Location: /hello\r\n"));
  } else if (path == "/loop") {
    send_all(fd, response(302, "Found", "", "Location: /loop\r\n"));
  } else if (path == "/big") {
    send_all(fd, response(200, "OK", big_body()));
  } else if (path == "/cut") {
    send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(100, 'x'));
  } else if (path == "/hangup") {
    // nothing: the connection just closes
  } else if (path == "/stall") {
    stall(fd);
  } else if (path.rfind("/files/", 0) == 0) {
    send_all(fd, response(200, "OK", "file:" + path));
  } else if (path.rfind("/slow/", 0) == 0) {
    for (int i = 0; i < 40 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    send_all(fd, response(200, "OK", "file:" + path));
  } else if (path.rfind("/trickle", 0) == 0) {
    trickle(fd);
  } else {
    send_all(fd, response(500, "Unknown Route", path));
  }
}

void LoopbackHttpServer::stall(int fd) {
  // Counted before the head is sent, so a client that has received the head can rely on
  // stalls_started() including it.
  ++stalls_;
  if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
  // Hold the connection until the client gives up or the server stops.
  while (!stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char c;
      // Readable with nothing to receive means the client closed. Extra bytes from the client are
      // dropped one at a time, and a server stop is not counted as abandoned.
      if (::recv(fd, &c, 1, 0) <= 0) {
        ++abandoned_;
        return;
      }
    }
  }
}

void LoopbackHttpServer::trickle(int fd) {
  if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
  while (!stopping_) {
    // 25 naps of 10 ms make the 250 ms pause while still noticing stopping_ quickly.
    for (int i = 0; i < 25 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!send_all(fd, "..")) return;  // the client went away
  }
}

int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // Nothing reserves the port after the close, so use it soon, before another socket is given the
  // same number.
  return ntohs(addr.sin_port);
}

}  // namespace nettest
