#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the tests: one thread per connection, canned answers
// chosen by path (see the .cpp for the routes).
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// The body of "/big": 1 MiB of a pattern that shows any lost, doubled or shifted block.
const std::string& big_body();

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const;
  // Answers GETs of `path` (the request target without its query) with `body`, before the fixed
  // routes below; a later call for the same path replaces the answer.
  void serve_path(const std::string& path, std::string body, int status = 200);
  // The request targets (path and query) received so far, in order.
  std::vector<std::string> requests() const;
  // Connections to "/stall" that the client closed before the server gave up on them.
  int stalls_abandoned_by_client() const { return abandoned_.load(); }
  int stalls_started() const { return stalls_.load(); }
  // A route of the test's own: `path` answers with `status` and `body` (a canned route of the
  // same path gives way to it).
  void set_route(const std::string& path, int status, const std::string& body);
  // Requests that reached `path` so far.
  int hits(const std::string& path) const;

 private:
  void accept_loop();
  void serve(int fd);
  void stall(int fd);
  void trickle(int fd);
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> abandoned_{0};
  std::atomic<int> stalls_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  mutable std::mutex routes_mutex_;  // apart: the destructor joins connections holding mutex_
  struct Route {
    int status;
    std::string body;
  };
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
};

// A loopback port with nothing listening on it (bound once, then released).
int closed_port();

}  // namespace nettest
