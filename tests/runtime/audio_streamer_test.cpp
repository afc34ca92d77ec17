// The stream backend's client against a real TCP server on loopback, playing through the real
// audio output; SDL's disk driver writes what the output plays into a file, which is read back.
#include "runtime/audio_streamer.h"

#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "support/temp_home.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using runtime::AudioStreamer;
using Status = platform::TcpClient::Status;

namespace {

// The SDL audio driver of the outputs made while it lives.
class AudioDriver {
 public:
  explicit AudioDriver(const std::string& driver, const std::string& file = "") {
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (!file.empty()) setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  ~AudioDriver() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

// A listening socket on 127.0.0.1 (an ephemeral port unless one is given) and its one peer.
class Server {
 public:
  explicit Server(int port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    EXPECT_EQ(::listen(fd_, 4), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Server() {
    drop_peer();
    ::close(fd_);
  }
  int port() const { return port_; }
  // The next connection, once one is waiting.
  bool accept() {
    drop_peer();
    peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return peer_ >= 0;
  }
  bool has_pending_connection() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  void send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  void drop_peer() {
    if (peer_ >= 0) ::close(peer_);
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

// A port on which nothing listens.
int unused_port() {
  Server s;
  return s.port();
}

// Frames the client until `done` holds; whether it did within the time.
template <class F>
bool run_until(AudioStreamer& a, F done, int timeout_ms = 3000) {
  const auto deadline = platform::now_ms() + timeout_ms;
  while (platform::now_ms() < deadline) {
    a.process();
    if (done()) return true;
    platform::sleep_ms(2);
  }
  return done();
}

// The client connected to the server, its connection accepted.
void connect_pair(AudioStreamer& a, Server& s) {
  ASSERT_TRUE(run_until(a, [&] { return s.has_pending_connection(); }));
  ASSERT_TRUE(s.accept());
  ASSERT_TRUE(run_until(a, [&] { return a.status() == Status::CONNECTED; }));
}

// Waits until every byte sent has reached the client's socket, so that one frame sees them all.
void let_arrive() { platform::sleep_ms(100); }

struct Frame {
  float left, right;
};

// What the output played, silence (both channels exactly 0) left out, up to a trailing marker.
constexpr Frame MARKER = {0.75f, -0.75f};
std::vector<Frame> played(const std::string& file) {
  const std::string bytes = testsupport::read_file(file);
  std::vector<Frame> out;
  for (std::size_t i = 0; i + sizeof(Frame) <= bytes.size(); i += sizeof(Frame)) {
    Frame f;
    std::memcpy(&f, bytes.data() + i, sizeof f);
    if (f.left == MARKER.left && f.right == MARKER.right) break;
    if (f.left != 0.0f || f.right != 0.0f) out.push_back(f);
  }
  return out;
}

// Everything pushed so far reaches the device's file: once a later marker has been taken from
// the ring, every chunk before it has been written.
void flush(AudioStreamer& a) {
  auto& out = a.output();
  auto drained = [&] {
    const auto deadline = platform::now_ms() + 3000;
    while (out.frames_available() != out.buffer_frames() && platform::now_ms() < deadline) platform::sleep_ms(2);
    return out.frames_available() == out.buffer_frames();
  };
  ASSERT_TRUE(drained());
  ASSERT_TRUE(out.push_frame(MARKER.left, MARKER.right));
  ASSERT_TRUE(drained());
}

// Little-endian s16 samples whose value is their index plus one: never silent, never alike.
std::vector<std::uint8_t> numbered_samples(std::size_t bytes) {
  std::vector<std::uint8_t> v(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    const std::uint16_t sample = static_cast<std::uint16_t>(i / 2 + 1);
    v[i] = (i % 2 == 0) ? sample & 0xff : sample >> 8;
  }
  return v;
}
float numbered(std::size_t index) { return static_cast<float>(index + 1) / 32768.0f; }

// A client connected to its own server, its output playing into a file.
struct Rig {
  std::string file = testsupport::make_temp_dir("audio") + "/played.raw";
  Server server;
  AudioDriver driver{"disk", file};
  AudioStreamer streamer{"127.0.0.1", server.port()};
  Rig() {
    EXPECT_TRUE(streamer.output().has_device());
    connect_pair(streamer, server);
  }
};

}  // namespace

TEST(AudioStreamer, SamplesBecomeStereoFloatsAndAnOddByteWaitsForItsPartner) {
  Rig rig;
  struct Case {
    std::uint8_t low, high;
    float value;
  };
  const std::vector<Case> cases = {
      {0x00, 0x80, -1.0f},           {0xFF, 0x7F, 32767.0f / 32768.0f}, {0x01, 0x00, 1.0f / 32768.0f},
      {0xFF, 0xFF, -1.0f / 32768.0f}, {0x34, 0x12, 4660.0f / 32768.0f},   {0xCC, 0xED, -4660.0f / 32768.0f},
  };
  std::vector<std::uint8_t> bytes;
  for (const Case& c : cases) bytes.insert(bytes.end(), {c.low, c.high});
  // Sent in pieces that split samples: 3 bytes, then 6, then the rest.
  std::size_t at = 0;
  for (std::size_t piece : {std::size_t{3}, std::size_t{6}, bytes.size() - 9}) {
    rig.server.send({bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + piece)});
    at += piece;
    let_arrive();
    rig.streamer.process();
    EXPECT_EQ(rig.streamer.buffered_bytes(), at % 2) << "after " << at << " bytes only the odd byte waits";
    EXPECT_EQ(rig.streamer.frames_pushed(), at / 2);
  }
  flush(rig.streamer);
  const std::vector<Frame> out = played(rig.file);
  ASSERT_EQ(out.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(out[i].left, cases[i].value) << "case " << i;
    EXPECT_EQ(out[i].right, cases[i].value) << "case " << i;
  }
}

// More than 0.15 s arriving at once keeps only the newest 0.1 s; the output then takes its whole
// buffer (2205 frames) and the rest waits.
TEST(AudioStreamer, LatencyCapKeepsTheNewestTenthOfASecond) {
  struct Case {
    std::size_t sent;
    std::size_t dropped;  // from the front
    std::size_t waiting;  // after the output took its fill
  };
  const std::vector<Case> cases = {
      {6615, 0, 6615 - 4410},  // at the cap: untouched
      {6616, 2206, 0},         // one byte over: cut to 4410
      {10000, 5590, 0},        // cut to 4410
      {6617, 2206, 1},         // an odd total keeps sample boundaries: 4411 remain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sent " + std::to_string(c.sent));
    Rig rig;
    rig.server.send(numbered_samples(c.sent));
    let_arrive();
    rig.streamer.process();
    EXPECT_EQ(rig.streamer.bytes_dropped(), c.dropped);
    EXPECT_EQ(rig.streamer.frames_pushed(), 2205u);
    EXPECT_EQ(rig.streamer.buffered_bytes(), c.waiting);

    flush(rig.streamer);
    const std::vector<Frame> out = played(rig.file);
    ASSERT_EQ(out.size(), 2205u);
    // The first sample kept plays first, and the rest follow in order.
    const std::size_t first = c.dropped / 2;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i].left, numbered(first + i)) << "frame " << i;
      ASSERT_EQ(out[i].right, numbered(first + i)) << "frame " << i;
    }
  }
}

TEST(AudioStreamer, ReconnectsEveryFiftyMillisecondsAndLogsEachStatusChangeOnce) {
  AudioDriver driver("dummy");
  platform::LogCapture log;
  const int port = unused_port();
  AudioStreamer a("127.0.0.1", port);
  EXPECT_EQ(log.count("AudioStreamer: Attempting connection to 127.0.0.1:" + std::to_string(port)), 1);

  // Nothing listens: refused about every 50 ms, logged once.
  const auto start = platform::now_ms();
  run_until(a, [] { return false; }, 1000);
  const auto elapsed = platform::now_ms() - start;
  const int attempts = a.connection_attempts();
  EXPECT_LE(attempts, 1 + elapsed / AudioStreamer::RECONNECT_DELAY_MS + 1);
  EXPECT_GE(attempts, 1 + elapsed / (AudioStreamer::RECONNECT_DELAY_MS + 30));  // a busy machine's frames
  EXPECT_EQ(a.status(), Status::ERROR);
  EXPECT_EQ(log.count("AudioStreamer: Connection Error!"), 1);
  EXPECT_EQ(log.count("AudioStreamer: Connected!"), 0);
  EXPECT_EQ(log.count("Attempting connection"), 1) << "reconnects are quiet";

  // The server starts late and is picked up on its own, within one reconnect delay or so.
  Server server(port);
  const auto listening = platform::now_ms();
  ASSERT_TRUE(run_until(a, [&] { return server.has_pending_connection(); }));
  EXPECT_LE(platform::now_ms() - listening, 3 * AudioStreamer::RECONNECT_DELAY_MS);
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(run_until(a, [&] { return a.status() == Status::CONNECTED; }));
  run_until(a, [] { return false; }, 200);
  EXPECT_EQ(log.count("AudioStreamer: Connected!"), 1);

  // A drop is logged once and followed by a new connection.
  server.drop_peer();
  ASSERT_TRUE(run_until(a, [&] { return server.has_pending_connection(); }));
  EXPECT_EQ(log.count("AudioStreamer: Disconnected."), 1);
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(run_until(a, [&] { return a.status() == Status::CONNECTED; }));
  run_until(a, [] { return false; }, 200);
  EXPECT_EQ(log.count("AudioStreamer: Connected!"), 2);
  EXPECT_EQ(log.count("AudioStreamer: Disconnected."), 1);
  EXPECT_EQ(log.count("AudioStreamer: Connection Error!"), 1);
}

TEST(AudioStreamer, AConnectThatCannotStartIsLoggedWithItsCode) {
  AudioDriver driver("dummy");
  platform::LogCapture log;
  AudioStreamer a("not-an-address", 18081);
  EXPECT_EQ(log.count("AudioStreamer: Failed to connect to host. Error Code: " + std::to_string(EINVAL)), 1);
  EXPECT_EQ(a.status(), Status::ERROR);
}
