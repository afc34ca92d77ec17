/*
 * Checks how a second start passes its launch data to the instance already running, over a Unix
 * socket. The sender makes the data absolute, sends a 4-byte length and the bytes, and reads a
 * short reply; the listener passes accepted data to its handler, and the desktop bridge puts it in
 * the UI queue for its subscribers. Some tests run the helper as a separate process, others call
 * the sender directly or write raw bytes to reach broken messages. Most use a socket in a fresh
 * temporary directory, so they do not meet each other.
 */
#include "platform/android/desktop_bridge.h"
#include "platform/android/instance_socket.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "platform/sys/ui_queue.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pa = platform::android;
using platform::process::shell_quote;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the helper program as a second instance would start: in `cwd`, with `data` as its argument.
int run_second_instance(const std::string& cwd, const std::string& data, const std::string& socket = "") {
  // Each part is quoted on its own, so spaces, quotes and $(x) in the data reach the helper
  // unchanged.
  std::string cmd = "cd " + shell_quote(cwd) + " && " + shell_quote(INSTANCE_HELPER) + " " + shell_quote(data);
  // Without a socket the argument is left out altogether, and the helper then uses the default
  // path.
  if (!socket.empty()) cmd += " " + shell_quote(socket);
  return platform::process::run(cmd).exit_code;
}

// Messages taken by a listener, safe to read from the test thread.
class Collector {
 public:
  // The handler keeps a pointer to this object, so the collector must outlive the listener. The
  // tests declare it first, which means it is destroyed last.
  pa::InstanceListener::Handler handler() {
    return [this](const std::string& s) {
      std::lock_guard lock(mutex_);
      got_.push_back(s);
    };
  }
  // Returns a copy made under the lock, so the caller can go through it while the handler adds
  // more.
  std::vector<std::string> got() const {
    std::lock_guard lock(mutex_);
    return got_;
  }

 private:
  // Mutable so that the const reader can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> got_;
};

std::string socket_in(const std::string& hint) { return testsupport::make_temp_dir(hint) + "/instance.sock"; }

// Connects without sending anything, which lets a test stall or break off in the middle of a
// message. The caller owns the descriptor and closes it; -1 means that no connection was made.
int connect_raw(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Cuts a path that is too long but always ends it with a null byte, so connect never reads past
  // the field.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends a header claiming `declared` bytes followed by `body`; returns the listener's reply.
std::string send_raw(const std::string& path, std::uint32_t declared, const std::string& body) {
  int fd = connect_raw(path);
  if (fd < 0) return "no connection";
  // The length goes out lowest byte first, so 5 becomes 05 00 00 00. It is independent of the
  // body's real size, which lets a case lie about it. After the body only the sending direction is
  // shut down: the listener sees the end of the data while the reply can still come back.
  unsigned char header[4] = {static_cast<unsigned char>(declared), static_cast<unsigned char>(declared >> 8),
                             static_cast<unsigned char>(declared >> 16), static_cast<unsigned char>(declared >> 24)};
  ::send(fd, header, 4, MSG_NOSIGNAL);
  ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  // Limits each wait for the reply to 5 seconds, so a silent listener fails the comparison and
  // does not hang the test.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string reply;
  char buf[16];
  ssize_t r;
  while ((r = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(r));
  ::close(fd);
  // Empty when the listener closed the connection without answering.
  return reply;
}

// Leaves a socket file with nobody listening behind it, as a crashed instance does.
void make_stale_socket(const std::string& path) {
  platform::fs::make_dirs(platform::fs::parent_dir(path));
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  // Binding creates the socket file and closing the descriptor does not remove it. As listen is
  // never called, a later connect is refused although the path exists.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_TRUE(platform::fs::exists(path));
}

// Drains the UI queue until `done` or the timeout.
template <typename Pred>
bool drain_until(Pred done, int timeout_ms = 3000) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    // Queued notices run on the calling thread, inside this call, so the condition can read what
    // they changed without a lock.
    platform::drain_ui_queue();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(AbsoluteLaunchData, RelativePathsJoinTheWorkingDirectory) {
  struct Case {
    const char* data;
    const char* cwd;
    const char* want;
  };
  const Case cases[] = {
      {"", "/home/u", ""},
      {"/abs/cart.p8", "/home/u", "/abs/cart.p8"},
      {"cart.p8", "/home/u", "/home/u/cart.p8"},
      {"carts/my cart.p8.png", "/home/u/", "/home/u/carts/my cart.p8.png"},
      {"./a.p8", "/home/u", "/home/u/a.p8"},
      {"././/a.p8", "/home/u", "/home/u/a.p8"},
      {"../a.p8", "/home/u", "/home/u/../a.p8"},
      {"a.p8", "/", "/a.p8"},
      {".", "/home/u", "/home/u"},
      {"file:///sdcard/x.p8", "/home/u", "file:///sdcard/x.p8"},
      {"https://www.lexaloffle.com/bbs/cposts/1/12345.p8.png", "/home/u",
       "https://www.lexaloffle.com/bbs/cposts/1/12345.p8.png"},
      {"content://media/external/1", "/home/u", "content://media/external/1"},
      {"svn+ssh://host/x", "/home/u", "svn+ssh://host/x"},
      // Not a scheme: the part before :// holds a character a scheme cannot have.
      {"my cart://x.p8", "/home/u", "/home/u/my cart://x.p8"},
      {"://x.p8", "/home/u", "/home/u/://x.p8"},
      {"1http://x", "/home/u", "/home/u/1http://x"},
  };
  for (const Case& c : cases) EXPECT_EQ(pa::absolute_launch_data(c.data, c.cwd), c.want) << c.data;
}

TEST(InstanceSocket, SecondProcessHandsItsArgumentToTheRunningInstance) {
  // The space in the directory hint also tests the joined path, not just the argument.
  const std::string cwd = testsupport::make_temp_dir("second start");
  pa::DesktopBridge bridge;
  std::vector<std::string> notices;
  bridge.subscribe_launch_data([&](const std::string& s) { notices.push_back(s); });
  // Started without a path, so the listener and the helper must each arrive at the same default
  // socket.
  ASSERT_TRUE(bridge.start_instance_listener());
  EXPECT_EQ(pa::instance_socket_path(), platform::paths::appdata_folder() + "/instance.sock");
  EXPECT_TRUE(platform::fs::exists(pa::instance_socket_path()));

  struct Case {
    std::string arg;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"carts/my cart.p8", cwd + "/carts/my cart.p8"},
      {"/abs/it's; $(x) `y`.p8", "/abs/it's; $(x) `y`.p8"},
      {"file:///tmp/a%20b.p8", "file:///tmp/a%20b.p8"},
      {"https://example.org/c.p8.png?x=1&y=2", "https://example.org/c.p8.png?x=1&y=2"},
      {"", ""},  // a start without a cart still gives a notice
  };
  for (const Case& c : cases) {
    notices.clear();
    ASSERT_EQ(run_second_instance(cwd, c.arg), 0) << c.arg;
    // Exit code 0 says that the message was taken, but the subscriber runs only when this thread
    // drains the queue.
    ASSERT_TRUE(drain_until([&] { return !notices.empty(); })) << c.arg;
    EXPECT_EQ(notices, std::vector<std::string>{c.want});
    EXPECT_EQ(bridge.get_launch_data(), c.want);
  }
}

TEST(InstanceSocket, NoticesArriveOnlyThroughTheUiQueue) {
  const std::string sock = socket_in("uiq");
  pa::DesktopBridge bridge;
  int calls = 0;
  std::thread::id where;
  bridge.subscribe_launch_data([&](const std::string&) {
    ++calls;
    where = std::this_thread::get_id();
  });
  ASSERT_TRUE(bridge.start_instance_listener(sock));
  // This call blocks the thread that would drain the queue, so the reply must not wait for the
  // notice to be handled; otherwise neither side could go on.
  ASSERT_EQ(pa::hand_to_running_instance("/x.p8", sock), pa::HandOver::TAKEN);
  EXPECT_EQ(calls, 0);  // nothing before the UI thread drains
  ASSERT_TRUE(drain_until([&] { return calls == 1; }));
  // The subscriber must have run on the test thread, not on the one that serves the socket.
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(InstanceSocket, WithoutARunningInstanceNothingIsTaken) {
  const std::string sock = socket_in("none");
  // The clock covers both attempts below, the missing socket and the stale one. Neither may hold
  // up a normal start by waiting for an answer that cannot come.
  auto start = Clock::now();
  EXPECT_EQ(pa::hand_to_running_instance("/x.p8", sock), pa::HandOver::NO_INSTANCE);
  // A stale socket is no running instance either.
  make_stale_socket(sock);
  EXPECT_EQ(pa::hand_to_running_instance("/x.p8", sock), pa::HandOver::NO_INSTANCE);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // A path that cannot be a socket address.
  EXPECT_EQ(pa::hand_to_running_instance("/x.p8", "/tmp/" + std::string(200, 'a')), pa::HandOver::NO_INSTANCE);
  // Too long for a hand-over, but there is nobody to hand it to: this process may start on it.
  EXPECT_EQ(pa::hand_to_running_instance("/" + std::string(pa::MAX_LAUNCH_DATA_BYTES, 'x'), sock),
            pa::HandOver::NO_INSTANCE);
}

TEST(InstanceSocket, StaleSocketIsReplaced) {
  const std::string sock = socket_in("stale");
  make_stale_socket(sock);
  Collector got;
  pa::InstanceListener listener;
  platform::LogCapture log;
  ASSERT_TRUE(listener.start(got.handler(), sock));
  EXPECT_TRUE(log.contains("stale socket"));
  EXPECT_EQ(run_second_instance("/", "/a.p8", sock), 0);
  // Read without waiting: the handler has to finish before the sender gets its reply, so exit code
  // 0 already means that the message is stored.
  EXPECT_EQ(got.got(), std::vector<std::string>{"/a.p8"});
  listener.stop();
  // Stopping removes the socket file, so the next start does not find a stale one.
  EXPECT_FALSE(platform::fs::exists(sock));
}

TEST(InstanceSocket, SomethingElseInTheWayIsLeftAlone) {
  const std::string sock = socket_in("inway");
  // An ordinary file at the path is not a leftover socket. The start must fail without deleting or
  // overwriting it.
  testsupport::write_file(sock, "user data");
  Collector got;
  pa::InstanceListener listener;
  EXPECT_FALSE(listener.start(got.handler(), sock));
  EXPECT_FALSE(listener.running());
  EXPECT_EQ(testsupport::read_file(sock), "user data");
}

TEST(InstanceSocket, ALiveListenerIsNeitherReplacedNorDisturbedByTheCheck) {
  const std::string sock = socket_in("live");
  Collector first_got, second_got;
  pa::InstanceListener first;
  ASSERT_TRUE(first.start(first_got.handler(), sock));
  {
    pa::InstanceListener second;
    // The second listener finds that the first one answers, so it must refuse to start and leave
    // the socket alone.
    EXPECT_FALSE(second.start(second_got.handler(), sock));
  }  // the refused one removes nothing as it goes
  ASSERT_TRUE(platform::fs::exists(sock));
  EXPECT_EQ(run_second_instance("/", "/b.p8", sock), 0);
  // The liveness probe of the second listener is no message.
  EXPECT_EQ(first_got.got(), std::vector<std::string>{"/b.p8"});
  EXPECT_TRUE(second_got.got().empty());

  first.stop();
  EXPECT_FALSE(platform::fs::exists(sock));
  pa::InstanceListener third;
  // Once the first listener has stopped and removed its file, the same path can be used again.
  EXPECT_TRUE(third.start(second_got.handler(), sock));
}

TEST(InstanceSocket, MessageSizeIsBounded) {
  const std::string sock = socket_in("size");
  Collector got;
  pa::InstanceListener listener;
  ASSERT_TRUE(listener.start(got.handler(), sock));
  const std::string at_limit(pa::MAX_LAUNCH_DATA_BYTES, 'x');
  const std::string over_limit(pa::MAX_LAUNCH_DATA_BYTES + 1, 'y');

  struct Case {
    std::uint32_t declared;
    std::string body;
    std::string reply;
    bool taken;
  };
  // The limit itself is accepted and one byte more is refused. The length 0xFFFFFFFF must be
  // turned down from the header, as just one byte follows. The body with a null byte is built with
  // an explicit size of 5, because the literal would otherwise end after the a. A body shorter
  // than declared gets no reply and is not passed on.
  const std::vector<Case> cases = {
      {static_cast<std::uint32_t>(at_limit.size()), at_limit, "OK\n", true},
      {static_cast<std::uint32_t>(over_limit.size()), over_limit, "ERR\n", false},
      {0xFFFFFFFFu, "z", "ERR\n", false},
      {5, std::string("a\0b.p", 5), "ERR\n", false},
      {10, "short", "", false},  // the sender hung up early
  };
  for (const Case& c : cases) {
    // Counts are compared with the state before each case, so a message that should have been
    // refused shows up at once.
    size_t before = got.got().size();
    EXPECT_EQ(send_raw(sock, c.declared, c.body), c.reply) << c.declared;
    auto now = got.got();
    ASSERT_EQ(now.size(), before + (c.taken ? 1 : 0)) << c.declared;
    if (c.taken) {
      EXPECT_EQ(now.back(), c.body);
    }
  }
  // The sending side does not even try with too much, and says so.
  EXPECT_EQ(pa::hand_to_running_instance("/" + over_limit, sock), pa::HandOver::TOO_LONG);
  // The slash and MAX_LAUNCH_DATA_BYTES - 1 letters add up to exactly the limit, which must still
  // pass.
  EXPECT_EQ(pa::hand_to_running_instance("/" + std::string(pa::MAX_LAUNCH_DATA_BYTES - 1, 'w'), sock),
            pa::HandOver::TAKEN);
  // One message comes from the table and one from the call just above; the refused ones left
  // nothing.
  EXPECT_EQ(got.got().size(), 2u);
}

TEST(InstanceSocket, ConnectionsFromAnotherUserAreRefused) {
  const std::string sock = socket_in("uid");
  Collector got;
  pa::InstanceListener listener;
  platform::LogCapture log;
  // Serve only some other user: this process's own connection then stands for a foreign one.
  ASSERT_TRUE(listener.start(got.handler(), sock, static_cast<long>(::getuid()) + 1));
  // The connection itself succeeds, so the result has to be REFUSED and not NO_INSTANCE: an
  // instance is there but does not serve this user.
  EXPECT_EQ(pa::hand_to_running_instance("/x.p8", sock), pa::HandOver::REFUSED);
  EXPECT_TRUE(got.got().empty());
  EXPECT_TRUE(log.contains("refused a connection from user " + std::to_string(::getuid())));
}

TEST(InstanceSocket, StalledSenderDoesNotBlockTheNextOne) {
  const std::string sock = socket_in("stall");
  Collector got;
  pa::InstanceListener listener;
  ASSERT_TRUE(listener.start(got.handler(), sock));
  int stalled = connect_raw(sock);
  ASSERT_GE(stalled, 0);
  // Two of the four header bytes leave the listener waiting for the rest of the length.
  ASSERT_EQ(::send(stalled, "\x05\x00", 2, MSG_NOSIGNAL), 2);  // half a header, then nothing
  // The stalled connection is still open here, so the listener must give up on it or serve others
  // beside it before the helper can succeed.
  EXPECT_EQ(run_second_instance("/", "/after.p8", sock), 0);
  EXPECT_EQ(got.got(), std::vector<std::string>{"/after.p8"});
  ::close(stalled);
}

TEST(InstanceSocket, StopEndsPromptlyWhileASenderStalls) {
  const std::string sock = socket_in("stop");
  Collector got;
  auto listener = std::make_unique<pa::InstanceListener>();
  ASSERT_TRUE(listener->start(got.handler(), sock));
  int stalled = connect_raw(sock);
  ASSERT_GE(stalled, 0);
  // Without the pause the stop could come before the connection is accepted, and the stalled read
  // would not be tested.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the listener is now inside that connection
  auto start = Clock::now();
  // Destroying the listener has to stop it as well, breaking off the read in progress.
  listener.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  // The socket file must be removed on this path too, even though the stalled sender still holds
  // its end open.
  EXPECT_FALSE(platform::fs::exists(sock));
  ::close(stalled);
}

}  // namespace
