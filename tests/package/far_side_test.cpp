// The far side of the console link end to end: the unpacked package, start_pico_proot.sh run the
// way the launcher runs it, proot, the shim and the demo console, seen through the app's pipes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "link_harness.h"
#include "support/session_sound_server.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace linktest;

namespace {

constexpr Rgba MARKER = {255, 0, 77, 255};
constexpr int START_MS = 8000;  // proot and, with a sound template, the sound server
constexpr int STEP_MS = 3000;

using Clock = std::chrono::steady_clock;
using Probe = std::array<uint8_t, 3>;

// What a recording of mono s16le holds of the demo console's beep, a square wave of amplitude
// 6000 that changes sign every 16 samples at 22050 Hz: how long it sounds, the mean distance in
// samples between its sign changes, and its peak.
struct Tone {
  double seconds = 0;
  double half_period = 0;
  int peak = 0;
};
Tone find_tone(const std::string& pcm, int rate) {
  constexpr int LOUD = 2000;  // far above what resampling leaves on silence
  Tone t;
  long loud = 0, last_flip = -1, flip_sum = 0, flips = 0;
  int last_sign = 0;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    const int v = int16_t(uint16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8));
    t.peak = std::max(t.peak, std::abs(v));
    if (std::abs(v) < LOUD) continue;
    ++loud;
    const long at = long(i / 2);
    const int sign = v > 0 ? 1 : -1;
    if (last_sign != 0 && sign != last_sign) {
      // Sign changes across a gap between beeps are not the tone's.
      if (last_flip >= 0 && at - last_flip < 64) {
        flip_sum += at - last_flip;
        ++flips;
      }
      last_flip = at;
    }
    last_sign = sign;
  }
  t.seconds = double(loud) / rate;
  if (flips > 0) t.half_period = double(flip_sum) / double(flips);
  return t;
}

class FarSide : public ::testing::Test {
 protected:
  void TearDown() override { kill_group(script_); }

  // Unpacks the package and a demo console zip into `data_dir` (a fresh folder when empty).
  void install(std::string data_dir = {}, const std::string& zip = TINDRAL_DEMO_ZIP) {
    if (data_dir.empty()) data_dir = testsupport::make_temp_dir("data");
    pkg_ = unpack_package(data_dir);
    ASSERT_TRUE(pkg_.ok) << pkg_.tar_output;
    ASSERT_EQ(install_demo_console(pkg_, zip), 0) << read_file(pkg_.data_dir + "/zip_log.txt");
    public_ = testsupport::make_temp_dir("public");
  }

  // Runs the script as the launcher does: through sh -c, every argument quoted.
  // The public folder is named through TINDRAL_PUBLIC_FOLDER unless `name_public` is false.
  void start(const std::vector<std::string>& args, std::vector<std::string> env = {}, bool name_public = true) {
    ASSERT_TRUE(make_link_pipes(pkg_.package_dir));
    std::string command = "cd " + shell_quote(pkg_.package_dir) + "; LD_LIBRARY_PATH=. ./busybox ash start_pico_proot.sh";
    for (const auto& a : args) command += " " + shell_quote(a);
    env.insert(env.begin(), {"HOME=" + pkg_.package_dir,
                             name_public ? "TINDRAL_PUBLIC_FOLDER=" + public_ : "-TINDRAL_PUBLIC_FOLDER"});
    script_ = spawn({"sh", "-c", command}, env, pkg_.package_dir, out_file(), err_file());
    ASSERT_GT(script_, 0);
  }

  std::string out_file() const { return pkg_.data_dir + "/pico_out.txt"; }
  std::string err_file() const { return pkg_.data_dir + "/pico_err.txt"; }
  std::string logs() const { return "\n--- out:\n" + read_file(out_file()) + "\n--- err:\n" + read_file(err_file()); }
  std::string pipes() const { return pkg_.package_dir + "/tmp"; }

  void use_sound_template(const std::string& backend) {
    fs::copy_file(pkg_.package_dir + "/pulse.pa." + backend, pkg_.package_dir + "/pulse.pa");
  }

  uint16_t send_keys(AppLink& app, std::initializer_list<std::array<uint8_t, 3>> keys) {
    for (const auto& k : keys) EXPECT_TRUE(app.send(key_record(k[0], k[1] != 0, false, k[2] == 1 ? 64 : 0, ++seq_)));
    return seq_;
  }
  // Ctrl+Q the way the launcher sends it.
  void quit(AppLink& app) { send_keys(app, {{224, 1, 0}, {20, 1, 1}, {20, 0, 1}, {224, 0, 0}}); }

  void expect_script_ends_with_nothing_left(int timeout_ms) {
    const auto status = wait_exit(script_, timeout_ms);
    EXPECT_EQ(status, std::optional<int>(0)) << logs();
    // Whatever the script started ends with it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
    std::vector<pid_t> left = live_group_members(script_);
    while (!left.empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      left = live_group_members(script_);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, first " << left[0];
  }

  // Starts the console against a sound server of the session, named by PULSE_SERVER or found as
  // $XDG_RUNTIME_DIR/pulse/native, and checks that the beeps of a few key presses reach it.
  void play_into_session_server(bool by_pulse_server) {
    testsupport::SessionSoundServer session(testsupport::make_temp_dir("session"));
    ASSERT_TRUE(session.running()) << session.log();
    const std::string modules = session.pactl("list short modules");
    const std::string default_sink = session.pactl("get-default-sink");
    ASSERT_NE(modules, "");
    const std::string recording = session.runtime_dir() + "/monitor.raw";
    constexpr int RATE = 22050;
    ASSERT_TRUE(session.start_recording(recording, RATE));

    std::vector<std::string> env;
    if (by_pulse_server) {
      // Another socket path than the runtime folder's, which is empty here.
      const std::string elsewhere = testsupport::make_temp_dir("elsewhere");
      ASSERT_EQ(symlink((session.runtime_dir() + "/pulse").c_str(), (elsewhere + "/pulse").c_str()), 0);
      env = {"PULSE_SERVER=unix:" + elsewhere + "/pulse/native", "XDG_RUNTIME_DIR=" + testsupport::make_temp_dir("run")};
    } else {
      env = {"XDG_RUNTIME_DIR=" + session.runtime_dir(), "-PULSE_SERVER"};
    }
    start({}, env);
    AppLink app(pipes());
    ASSERT_TRUE(app.open(START_MS)) << logs();
    auto p = app.next(STEP_MS);
    ASSERT_TRUE(p) << logs();
    EXPECT_EQ(p->probe(7)[1], 255) << "no audio device" << logs();
    EXPECT_NE(read_file(out_file()).find("audio on pulseaudio"), std::string::npos) << logs();
    EXPECT_NE(read_file(err_file()).find("start_pico_proot.sh: the console plays into the session's sound server"),
              std::string::npos) << logs();
    EXPECT_FALSE(fs::exists(pkg_.package_dir + "/ptmp/pulse/native")) << "no private server runs";

    // Beeps of 150 ms, a few keys apart, until the recording holds enough of them.
    Tone tone;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (tone.seconds < 0.2 && Clock::now() < deadline) {
      send_keys(app, {{4, 1, 0}, {4, 0, 0}});
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      tone = find_tone(read_file(recording), RATE);
    }
    EXPECT_GE(tone.seconds, 0.2) << logs() << session.log();
    EXPECT_NEAR(tone.half_period, 16.0, 1.0) << "the console's square wave";
    EXPECT_GT(tone.peak, 5000);
    EXPECT_LT(tone.peak, 8000);
    EXPECT_EQ(session.pactl("list short modules"), modules) << "the session's server is left as it was";
    EXPECT_EQ(session.pactl("get-default-sink"), default_sink);

    quit(app);
    expect_script_ends_with_nothing_left(8000);
    EXPECT_TRUE(session.running()) << "the session's server outlives the console";
  }

  // The qemu of the emulated road, when it runs in the script's process group; else -1.
  pid_t qemu() const { return find_in_group(script_, pkg_.package_dir + "/qemu-aarch64-static"); }

  UnpackedPackage pkg_;
  std::string public_;
  pid_t script_ = -1;
  uint16_t seq_ = 0;
};

// The demo console built for this machine, and for aarch64 as in the Raspberry Pi zip, which runs
// here through qemu when the package carries it.
struct Console {
  const char* name;
  const char* zip;
  bool emulated;
};

std::vector<Console> consoles() {
  std::vector<Console> c = {{"native", TINDRAL_DEMO_ZIP, false}};
#ifdef TINDRAL_DEMO_ARM64_ZIP
  c.push_back({"aarch64", TINDRAL_DEMO_ARM64_ZIP, true});
#endif
  return c;
}

class FarSideEach : public FarSide, public ::testing::WithParamInterface<Console> {
 protected:
  void install() { FarSide::install({}, GetParam().zip); }
};

INSTANTIATE_TEST_SUITE_P(Consoles, FarSideEach, ::testing::ValuesIn(consoles()),
                         [](const ::testing::TestParamInfo<Console>& info) { return std::string(info.param.name); });

// A read end of the URL pipe that never blocks the test.
std::string read_url(int fd, int timeout_ms) {
  std::string text;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 50) <= 0) continue;
    char buf[1024];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) text.append(buf, size_t(n));
    else if (!text.empty()) break;  // the writer has closed
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return text;
}

int free_tcp_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

int connect_audio(int port, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

struct Pcm {
  size_t bytes = 0;
  bool nonzero = false;
};

// Reads the stream for `ms` milliseconds, or until a non-zero sample when `stop_at_sound`.
Pcm read_pcm(int fd, int ms, bool stop_at_sound) {
  Pcm pcm;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  uint8_t buf[4096];
  while (Clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 20) <= 0) continue;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    pcm.bytes += size_t(n);
    for (ssize_t i = 0; i < n; ++i) pcm.nonzero = pcm.nonzero || buf[i] != 0;
    if (stop_at_sound && pcm.nonzero) break;
  }
  return pcm;
}

}  // namespace

TEST_P(FarSideEach, RunsTheConsoleThroughProotAndTalksOverThePipes) {
  install();
  testsupport::write_file(public_ + "/a b;c.p8", "cart");
  // A refusal left from an earlier start is not taken for one of this start.
  testsupport::write_file(pkg_.package_dir + "/unsupported_console", "32-bit ARM\n");
  const std::string url = "https://example.org/bbs/?tid=1&name=a b";
  start({"-run", "/home/public/a b;c.p8"}, {"TINDRAL_DEMO_URL=" + url});

  AppLink app(pipes());
  ASSERT_TRUE(app.open(START_MS)) << logs();
  auto p = app.next(STEP_MS);
  ASSERT_TRUE(p) << logs();
  EXPECT_FALSE(fs::exists(pkg_.package_dir + "/unsupported_console"));
  EXPECT_EQ(qemu() > 0, GetParam().emulated) << "the console runs through qemu exactly when built for aarch64";
  EXPECT_EQ(p->pixel(4, 4), MARKER);
  EXPECT_EQ(p->navstate(), 2);       // a game runs
  EXPECT_EQ(p->probe(6)[0], 255);    // the cart is readable through /home/public
  EXPECT_EQ(p->probe(6)[1], 2);      // two arguments
  EXPECT_EQ(read_file(public_ + "/logs/demo_console_args.txt"), "-run\n/home/public/a b;c.p8\n");

  ASSERT_TRUE(app.send(key_record(4, true, false, 0, ++seq_)));
  ASSERT_TRUE(app.send(char_record('A', ++seq_)));
  p = app.wait_for([](const Packet& p) { return p.echo() == 2 && p.probe(1)[0] == 'A'; }, STEP_MS);
  ASSERT_TRUE(p) << logs();
  EXPECT_EQ(p->probe(0)[0], 4);
  ASSERT_TRUE(app.send(key_record(4, false, false, 0, ++seq_)));

  ASSERT_TRUE(app.send(mouse_record(64, 32, 4)));
  ASSERT_TRUE(app.wait_for([](const Packet& p) { return p.probe(2) == Probe{64, 32, 4}; }, STEP_MS));

  send_keys(app, {{19, 1, 0}, {19, 0, 0}});  // P
  p = app.wait_for([](const Packet& p) { return p.navstate() & 64; }, STEP_MS);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->navstate(), 2 | 64);

  // Ctrl+U makes the console run xdg-open, which must find the URL pipe.
  const std::string xdg = pipes() + "/xdgopen";
  const int url_fd = open(xdg.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(url_fd, 0);
  send_keys(app, {{224, 1, 0}, {24, 1, 1}, {24, 0, 1}, {224, 0, 0}});
  EXPECT_EQ(read_url(url_fd, 5000), url) << logs();
  close(url_fd);

  const int pps = app.count_packets(1000);
  std::cout << GetParam().name << " console, packets per second through proot at its 60 fps: " << pps << "\n";
  RecordProperty("packets_per_second", pps);
  EXPECT_GE(pps, 30);  // one packet per frame, with room for a busy machine

  // The app closes and reopens its ends: packets and echoes resume.
  app.close();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(app.open(STEP_MS)) << logs();
  ASSERT_TRUE(app.wait_for([](const Packet& p) { return p.pixel(4, 4) == MARKER; }, STEP_MS)) << logs();
  const uint16_t last = send_keys(app, {{5, 1, 0}, {5, 0, 0}});
  ASSERT_TRUE(app.wait_for([&](const Packet& p) { return p.echo() == last; }, STEP_MS));
  EXPECT_NE(read_file(out_file()).find("audio on dummy"), std::string::npos) << logs();

  quit(app);
  expect_script_ends_with_nothing_left(5000);
}

TEST_P(FarSideEach, ArgumentsAndBindsReachTheConsoleUnchanged) {
  install();
  const std::string carts = testsupport::make_temp_dir("my carts");
  testsupport::write_file(carts + "/my cart's;1.p8", "cart");
  const std::string marker = testsupport::make_temp_dir("marker") + "/ran";
  const std::vector<std::string> args = {
      "-run", "/home/custom_mount/my cart's;1.p8", "-root_path", "/home/custom_mount",
      "it's", "a \"quoted\" word", "$(touch " + marker + ")", "`touch " + marker + "`",
      "semi;colon && touch " + marker, "*", "", "  spaces  ", "tab\there", "back\\slash", "ünïcödé"};
  start(args, {"PROOT_EXTRA_BIND=--bind=" + carts + ":/home/custom_mount", "PROOT_ROOT_BIND=", "-PROOT_BBS_BIND"});

  AppLink app(pipes());
  ASSERT_TRUE(app.open(START_MS)) << logs();
  auto p = app.next(STEP_MS);
  ASSERT_TRUE(p) << logs();
  EXPECT_EQ(p->probe(6)[0], 255) << "the cart is not readable through PROOT_EXTRA_BIND";
  EXPECT_EQ(p->probe(6)[1], args.size());
  std::string expected;
  for (const auto& a : args) expected += a + "\n";
  EXPECT_EQ(read_file(public_ + "/logs/demo_console_args.txt"), expected);
  EXPECT_FALSE(fs::exists(marker)) << "an argument was run as a command";
  quit(app);
  expect_script_ends_with_nothing_left(5000);
}

// proot cuts its binds at the first ':': folders whose paths hold one still reach the console.
TEST_P(FarSideEach, FoldersWhosePathsHoldAColonReachTheConsole) {
  const struct {
    const char* name;
    bool colon_in_data_dir, colon_in_public, colon_in_cart_folder;
  } cases[] = {
      {"public folder", false, true, false},
      {"cart folder outside the public folder", false, false, true},
      {"data directory", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FarSide::install(c.colon_in_data_dir ? testsupport::make_temp_dir("my:data") + "/tindral" : "", GetParam().zip);
    if (c.colon_in_public) public_ = testsupport::make_temp_dir("Documents:pico8");
    const std::string carts = testsupport::make_temp_dir(c.colon_in_cart_folder ? "carts: the best" : "carts");
    testsupport::write_file(carts + "/c.p8", "cart");
    testsupport::write_file(public_ + "/p.p8", "cart");
    std::vector<std::string> env;
    std::vector<std::string> args = {"-run", "/home/public/p.p8"};
    if (c.colon_in_cart_folder) {
      env.push_back("PROOT_EXTRA_BIND=--bind=" + carts + ":/home/custom_mount");
      args = {"-run", "/home/custom_mount/c.p8"};
    }
    start(args, env);
    AppLink app(pipes());
    ASSERT_TRUE(app.open(START_MS)) << logs();
    auto p = app.next(STEP_MS);
    ASSERT_TRUE(p) << logs();
    EXPECT_EQ(p->probe(6)[0], 255) << "the cart is not readable" << logs();
    EXPECT_TRUE(fs::is_regular_file(public_ + "/logs/demo_console_args.txt")) << "the public folder is not bound";
    quit(app);
    expect_script_ends_with_nothing_left(5000);
  }
}

TEST_F(FarSide, FindsThePublicFolderWhenNotToldExplicitly) {
  const struct {
    const char* name;
    bool explicit_folder, documents_dir;
  } cases[] = {{"explicit", true, true}, {"documents dir", false, true}, {"home of the data dir", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = testsupport::make_temp_dir("home");
    install(home + "/.local/share/tindral");
    std::vector<std::string> env = {c.documents_dir ? "XDG_DOCUMENTS_DIR=" + home + "/docs" : "-XDG_DOCUMENTS_DIR"};
    const std::string expected = c.explicit_folder ? public_ : c.documents_dir ? home + "/docs/pico8" : home + "/Documents/pico8";
    start({}, env, c.explicit_folder);
    AppLink app(pipes());
    ASSERT_TRUE(app.open(START_MS)) << logs();
    ASSERT_TRUE(app.next(STEP_MS)) << logs();
    EXPECT_TRUE(fs::is_regular_file(expected + "/logs/demo_console_args.txt")) << expected;
    EXPECT_TRUE(fs::is_directory(expected + "/data"));
    quit(app);
    expect_script_ends_with_nothing_left(5000);
  }
}

TEST_P(FarSideEach, PacketRateOfAnUnthrottledConsoleThroughProot) {
  install();
  start({}, {"TINDRAL_DEMO_FPS=0"});
  AppLink app(pipes());
  ASSERT_TRUE(app.open(START_MS)) << logs();
  ASSERT_TRUE(app.next(STEP_MS)) << logs();
  const int pps = app.count_packets(1000);
  std::cout << GetParam().name << " console, packets per second through proot, unthrottled: " << pps << "\n";
  RecordProperty("packets_per_second_unthrottled", pps);
  EXPECT_GE(pps, 100);
  quit(app);
  expect_script_ends_with_nothing_left(5000);
}

TEST_P(FarSideEach, SlesTemplateWithoutASessionServerRunsAPrivateOneTheConsolePlaysInto) {
  install();
  use_sound_template("sles");
  // A session without a sound server: an empty runtime folder, no PULSE_SERVER.
  start({}, {"XDG_RUNTIME_DIR=" + testsupport::make_temp_dir("run"), "-PULSE_SERVER"});
  AppLink app(pipes());
  ASSERT_TRUE(app.open(START_MS)) << logs();
  auto p = app.next(STEP_MS);
  ASSERT_TRUE(p) << logs();
  EXPECT_EQ(p->probe(7)[1], 255) << "no audio device" << logs();
  struct stat st{};
  EXPECT_EQ(lstat((pkg_.package_dir + "/ptmp/pulse/native").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_NE(read_file(out_file()).find("audio on pulseaudio"), std::string::npos) << logs();
  const std::string said = "start_pico_proot.sh: no sound server runs in this session";
  const std::string err = read_file(err_file());
  EXPECT_NE(err.find(said), std::string::npos) << logs();
  EXPECT_EQ(err.find(said), err.rfind(said)) << "said once" << logs();
  quit(app);
  // The sound server ends with the console.
  expect_script_ends_with_nothing_left(8000);
}

// The default backend on the desktop: the console plays into the user's own sound server of the
// session, found as a PulseAudio client finds it, and leaves that server as it was.
TEST_P(FarSideEach, SlesTemplatePlaysIntoTheSessionsSoundServer) {
  install();
  use_sound_template("sles");
  play_into_session_server(false);
}

TEST_F(FarSide, SlesTemplateFindsTheSessionsSoundServerThroughPulseServer) {
  install();
  use_sound_template("sles");
  play_into_session_server(true);
}


TEST_F(FarSide, StreamTemplateServesTheConsolesToneOnTcp) {
  install();
  // The app's end is fixed: 127.0.0.1:18081, mono s16le at 22050 Hz from the sink's monitor.
  const std::string tcp_line =
      "load-module module-simple-protocol-tcp listen=127.0.0.1 port=18081 record=true playback=false "
      "source=tindral_stream.monitor rate=22050 channels=1 format=s16le";
  std::string config = read_file(pkg_.package_dir + "/pulse.pa.stream");
  const size_t at = config.find(tcp_line);
  ASSERT_NE(at, std::string::npos) << config;
  // Served on a free port here, so that nothing else on this machine that uses 18081 interferes.
  const int port = free_tcp_port();
  ASSERT_GT(port, 0);
  config.replace(config.find("port=18081", at), 10, "port=" + std::to_string(port));
  testsupport::write_file(pkg_.package_dir + "/pulse.pa", config);

  start({});
  AppLink app(pipes());
  ASSERT_TRUE(app.open(START_MS)) << logs();
  auto p = app.next(STEP_MS);
  ASSERT_TRUE(p) << logs();
  EXPECT_NE(read_file(out_file()).find("audio on pulseaudio"), std::string::npos) << logs();
  const int audio = connect_audio(port, 5000);
  ASSERT_GE(audio, 0) << "nothing listens on 127.0.0.1:" << port << logs();

  const Pcm before = read_pcm(audio, 1500, false);
  EXPECT_FALSE(before.nonzero) << "sound before any key";

  const auto pressed = Clock::now();
  send_keys(app, {{4, 1, 0}, {4, 0, 0}});
  const Pcm tone = read_pcm(audio, 4000, true);
  EXPECT_TRUE(tone.nonzero) << logs();
  std::cout << "key to first sound on the stream: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed).count() << " ms\n";

  // Mono s16le at 22050 Hz: about 44100 bytes a second.
  const Pcm second = read_pcm(audio, 1000, false);
  EXPECT_GT(second.bytes, 30000u);
  EXPECT_LT(second.bytes, 60000u);
  close(audio);
  quit(app);
  expect_script_ends_with_nothing_left(8000);
}

TEST_P(FarSideEach, SigtermStopsTheConsoleAndEverythingWithIt) {
  install();
  use_sound_template("sles");
  start({});
  AppLink app(pipes());
  ASSERT_TRUE(app.open(START_MS)) << logs();
  ASSERT_TRUE(app.next(STEP_MS)) << logs();
  if (GetParam().emulated) {
    ASSERT_GT(qemu(), 0) << "qemu is in the group, so it is among what must end";
  }
  // The launcher's pid is the shell that runs the script; the script is its child.
  const pid_t script = find_in_group(script_, "./busybox ash start_pico_proot.sh");
  ASSERT_GT(script, 0);
  ASSERT_EQ(kill(script, SIGTERM), 0);
  const auto status = wait_exit(script_, 8000);
  ASSERT_TRUE(status) << logs();
  EXPECT_NE(read_file(out_file()).find("demo console: quit"), std::string::npos) << logs();
  const std::vector<pid_t> left = live_group_members(script_);
  EXPECT_TRUE(left.empty()) << logs();
}

// A console this package cannot run is refused at once, with its processor named for the app.
TEST_F(FarSide, RefusesAConsoleItCannotRunAndNamesItsProcessor) {
  const struct {
    const char* name;
    int machine;
    bool remove_qemu;
    const char* processor;
  } cases[] = {{"32-bit ARM", 40, false, "32-bit ARM"},
               {"RISC-V", 243, false, "RISC-V"},
               {"unknown machine", 9999, false, "ELF machine 9999"},
               {"aarch64 in a package without qemu", 183, true, "64-bit ARM (aarch64)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install();
    // The start of an executable for that machine.
    std::string elf(64, '\0');
    const unsigned char head[] = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0};
    std::copy(std::begin(head), std::end(head), elf.begin());
    elf[16] = 2;  // ET_EXEC
    elf[18] = char(c.machine & 0xff);
    elf[19] = char(c.machine >> 8);
    const std::string console = pkg_.package_dir + "/rootfs/home/pico/pico-8/pico8_64";
    testsupport::write_file(console, elf);
    ASSERT_EQ(chmod(console.c_str(), 0755), 0);
    if (c.remove_qemu) fs::remove(pkg_.package_dir + "/qemu-aarch64-static");
    start({});
    EXPECT_EQ(wait_exit(script_, 5000), std::optional<int>(1));
    EXPECT_NE(read_file(err_file()).find("cannot run it"), std::string::npos) << logs();
    EXPECT_EQ(read_file(pkg_.package_dir + "/unsupported_console"), std::string(c.processor) + "\n");
  }
}
