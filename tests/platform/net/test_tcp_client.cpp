/*
 * Drives the TCP client against a real loopback listener, with both ends on one thread. That works
 * because the kernel completes the handshake for a listening socket, so connect() can be started
 * before accept() is called. The usual order is connect, accept, then poll_until the client
 * reports CONNECTED; after that the tests exchange data or close the peer. A drop or a refused
 * connection is likewise observed by polling.
 */
#include "platform/net/tcp_client.h"

#include "loopback_http_server.h"
#include "net_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using platform::TcpClient;
using Status = platform::TcpClient::Status;

namespace {

// A listening socket on 127.0.0.1 and the one connection it accepts.
class Listener {
 public:
  // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
  // back. Tests therefore do not compete for a fixed port.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  int port() const { return port_; }
  // Blocks until a connection is pending, so call it after a connect() that returned true. An
  // earlier peer is closed first, as one is held at a time.
  int accept() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_;
  }
  // Needs an accepted peer and expects the kernel to take all the data in one call. MSG_NOSIGNAL
  // turns a write to a closed connection into an error instead of a SIGPIPE that would end the
  // test program.
  void send(const std::string& data) {
    ASSERT_EQ(::send(peer_, data.data(), data.size(), MSG_NOSIGNAL), static_cast<ssize_t>(data.size()));
  }
  void close_peer(bool reset) {
    if (reset) {
      linger l{1, 0};  // a close with linger 0 sends a reset instead of an orderly end
      ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(peer_);
    // Keeps the destructor and the next accept() from closing this descriptor number a second
    // time.
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

// Polls the client before each look at its status and gives false if the wanted status has not
// come up within the timeout.
bool poll_until(TcpClient& client, Status wanted, int timeout_ms = 5000) {
  return nettest::wait_until([&] {
    client.poll();
    return client.status() == wanted;
  }, timeout_ms);
}

// Bytes that reveal lost, repeated or shifted data. i * 7 alone would repeat every 256 bytes; the
// i / 251 term breaks that, so index 0 gives 0 while index 256 gives 1793 & 0xff = 1.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return s;
}

TEST(TcpClient, ConnectsAndReadsExactlyWhatTheServerSent) {
  Listener server;
  TcpClient client;
  EXPECT_EQ(client.status(), Status::NONE);
  ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
  // A loopback connect may complete at once or still be pending, so both states are right here.
  EXPECT_TRUE(client.status() == Status::CONNECTING || client.status() == Status::CONNECTED);
  ASSERT_GE(server.accept(), 0);
  ASSERT_TRUE(poll_until(client, Status::CONNECTED));
  EXPECT_EQ(client.error_code(), 0);

  // Nothing sent yet: a read takes nothing and does not wait.
  char buf[1500];
  EXPECT_EQ(client.available_bytes(), 0);
  EXPECT_EQ(client.read(buf, sizeof buf), 0);
  EXPECT_EQ(client.status(), Status::CONNECTED);

  const std::string sent = pattern(3001);
  server.send(sent);
  // Data may arrive in pieces, so wait for all 3001 bytes first. The 1500-byte buffer then needs
  // at least three reads to empty the socket.
  ASSERT_TRUE(nettest::wait_until([&] {
    client.poll();
    return client.available_bytes() == 3001;
  }));
  std::string got;
  int n;
  while ((n = client.read(buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  // 0 means that nothing is waiting on an open connection; after a drop or a failed connect,
  // read() gives -1 instead.
  EXPECT_EQ(n, 0);
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  EXPECT_EQ(client.available_bytes(), 0);
  client.poll();
  EXPECT_EQ(client.status(), Status::CONNECTED);
}

TEST(TcpClient, PeerClosingShowsAsADropAndTheClientCanConnectAgain) {
  // How the peer ends the connection and the status that must follow: an orderly end returns the
  // client to NONE, a reset is an ERROR.
  struct Case {
    const char* what;
    bool reset;
    std::string last_words;  // sent just before the close
    Status after;
  };
  const std::vector<Case> cases = {
      {"orderly close", false, "", Status::NONE},
      {"orderly close after data", false, "bye, see you", Status::NONE},
      {"reset", true, "", Status::ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Listener server;
    TcpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
    ASSERT_GE(server.accept(), 0);
    ASSERT_TRUE(poll_until(client, Status::CONNECTED));
    if (!c.last_words.empty()) server.send(c.last_words);
    server.close_peer(c.reset);

    if (!c.last_words.empty()) {
      // What arrived before the close stays readable; the drop shows once it has been read.
      ASSERT_TRUE(nettest::wait_until([&] { return client.available_bytes() == int(c.last_words.size()); }));
      // Polling must not report the drop while the 12 bytes of "bye, see you" are unread, or a
      // caller that stops at a status change would lose them.
      for (int i = 0; i < 3; ++i) {
        client.poll();
        EXPECT_EQ(client.status(), Status::CONNECTED);
      }
      char buf[64];
      ASSERT_EQ(client.read(buf, sizeof buf), int(c.last_words.size()));
      EXPECT_EQ(std::string(buf, c.last_words.size()), c.last_words);
    }
    ASSERT_TRUE(poll_until(client, c.after));
    if (c.after == Status::ERROR) {
      EXPECT_EQ(client.error_code(), ECONNRESET);
    }
    EXPECT_EQ(client.available_bytes(), 0);
    char b;
    EXPECT_EQ(client.read(&b, 1), -1);

    // The same client connects again to the listener, which stayed open when its peer was closed.
    // An ECONNRESET from before must be gone from error_code().
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
    ASSERT_GE(server.accept(), 0);
    EXPECT_TRUE(poll_until(client, Status::CONNECTED));
    EXPECT_EQ(client.error_code(), 0);
  }
}

TEST(TcpClient, NoListenerGivesAnErrorStatus) {
  TcpClient client;
  const int port = nettest::closed_port();
  // Starting succeeds even though nobody listens; the refusal comes to light through polling.
  ASSERT_TRUE(client.connect("127.0.0.1", port));
  ASSERT_TRUE(poll_until(client, Status::ERROR));
  EXPECT_EQ(client.error_code(), ECONNREFUSED);
  EXPECT_FALSE(client.error_text().empty());
  char b;
  EXPECT_EQ(client.read(&b, 1), -1);
  EXPECT_EQ(client.available_bytes(), 0);
}

TEST(TcpClient, ConnectThatCannotStartReturnsFalse) {
  // Hosts must be plain IPv4 text without a port, and ports lie in 1 to 65535, so 65536 is the
  // first one too high.
  const std::vector<std::pair<std::string, int>> cases = {
      {"not an address", 18081}, {"", 18081},     {"localhost", 18081},  // names are not looked up
      {"127.0.0.1", 0},          {"127.0.0.1", -1}, {"127.0.0.1", 65536},
      {"127.0.0.1:18081", 18081},
  };
  for (const auto& [host, port] : cases) {
    SCOPED_TRACE(host + " port " + std::to_string(port));
    TcpClient client;
    EXPECT_FALSE(client.connect(host, port));
    EXPECT_EQ(client.status(), Status::ERROR);
    EXPECT_NE(client.error_code(), 0);
    // Polling a client that has no socket must leave the error in place.
    client.poll();
    EXPECT_EQ(client.status(), Status::ERROR);
  }
}

TEST(TcpClient, NoDelayIsAppliedToTheSocketAndKeptForTheNextConnection) {
  Listener server;
  TcpClient client;
  // The call returns false because there is no socket to set, but the wish is remembered and takes
  // effect on the connection made next.
  EXPECT_FALSE(client.set_no_delay(true)) << "no socket yet";
  ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
  ASSERT_GE(server.accept(), 0);
  ASSERT_TRUE(poll_until(client, Status::CONNECTED));
  EXPECT_TRUE(client.no_delay()) << "the wish made before the connect applies";
  EXPECT_TRUE(client.set_no_delay(false));
  EXPECT_FALSE(client.no_delay());
  EXPECT_TRUE(client.set_no_delay(true));
  EXPECT_TRUE(client.no_delay());
  client.disconnect();
  EXPECT_EQ(client.status(), Status::NONE);
  // Without a socket the answer is false, even though the last wish was true.
  EXPECT_FALSE(client.no_delay());
}

TEST(TcpClient, MovedClientKeepsTheConnection) {
  Listener server;
  TcpClient first;
  ASSERT_TRUE(first.connect("127.0.0.1", server.port()));
  ASSERT_GE(server.accept(), 0);
  ASSERT_TRUE(poll_until(first, Status::CONNECTED));
  // The socket passes to `second`, and `first` goes back to the state of a client that never
  // connected.
  TcpClient second = std::move(first);
  EXPECT_EQ(first.status(), Status::NONE);
  server.send("abc");
  // No poll() here: available_bytes() has to see newly arrived data by itself.
  ASSERT_TRUE(nettest::wait_until([&] { return second.available_bytes() == 3; }));
  char buf[3];
  EXPECT_EQ(second.read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

}  // namespace
