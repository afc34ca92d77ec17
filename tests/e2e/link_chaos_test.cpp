// The console link under chaos, loopback only and bounded: the real launcher restarts the demo
// console (native, with the real shim, from a package whose start script runs it directly) with
// new launch data at the end of every cycle; within the cycles the console is killed while it
// streams, the pipes are closed and opened again, garbage is written between the packets, and
// the echoes stall while the console is stopped. Every key and character record typed must
// reach a console once, in order (replays of records that were not yet acknowledged may arrive
// twice); no console may outlive the test and the app side may not keep file descriptors.
// A new connection (after a hold, and at each launch) drops by design what was queued or not
// acknowledged before it: records typed while the link is held or no console runs must never
// arrive, and before such a step the test lets the running console take what it was sent.
#include "support/launcher_doubles.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/pipes.h"
#include "platform/sys/process.h"
#include "platform/sys/ui_queue.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/run_pico_cmd.h"
#include "runtime/shim_link.h"
#include "runtime/video_link.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

using namespace runtime;
namespace proc = platform::process;
namespace fs = platform::fs;

namespace {

// The app's open descriptors, except the URL pipe's (its thread opens and closes it on its own
// schedule, and the pokes wake it).
int open_descriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target.find("xdgopen") == std::string::npos) ++n;
  }
  return n;
}

// Letters without q (Ctrl+Q is the launcher's quit key): 25 different characters in a row.
constexpr char LETTERS[] = "abcdefghijklmnoprstuvwxyz";

struct Checked {
  int lost = 0, reordered = 0, replayed = 0;
};

// `got` against `sent`: each sent record must come in order; a record again within the last
// window of sent ones counts as a replay; anything else is out of order.
Checked check(const std::vector<std::string>& sent, const std::vector<std::string>& got, std::size_t window) {
  Checked c;
  std::size_t i = 0;
  for (const auto& r : got) {
    if (i < sent.size() && r == sent[i]) {
      ++i;
      continue;
    }
    bool replay = false;
    for (std::size_t j = i > window ? i - window : 0; j < i && !replay; ++j) replay = sent[j] == r;
    ++(replay ? c.replayed : c.reordered);
  }
  c.lost = static_cast<int>(sent.size() - i);
  return c;
}

struct LinkChaos : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  std::string pkg, input_log;
  std::unique_ptr<testsupport::LinkHub> hub;
  std::unique_ptr<RunPicoCmd> launcher;
  int quits = 0;
  std::vector<int> console_pids;
  std::vector<std::string> sent;  // "d <scancode>", "c <code>", "u <scancode>", as the console logs them
  std::size_t typed = 0;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    PicoBootManager::reset_for_tests();
    pkg = PicoBootManager::PACKAGE_FOLDER();
    input_log = pkg + "/input_log.txt";
    fs::make_dirs(pkg + "/tmp");
    fs::make_dirs(pkg + "/ptmp");
    ASSERT_EQ(proc::run("ln -sf /bin/busybox " + proc::shell_quote(pkg + "/busybox")).exit_code, 0);
    // The console itself, natively: its pid noted (exec keeps it), its input logged.
    testsupport::write_file(
        pkg + "/start_pico_proot.sh",
        "echo $$ >> " + proc::shell_quote(pkg + "/console_pids.txt") + "\nexec env LD_PRELOAD=" +
            proc::shell_quote(TINDRAL_SHIM) + " TINDRAL_PIPE_DIR=" + proc::shell_quote(pkg + "/tmp") +
            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TINDRAL_DEMO_ARGS_LOG=" +
            proc::shell_quote(pkg + "/args.txt") + " TINDRAL_DEMO_INPUT_LOG=" + proc::shell_quote(input_log) + " " +
            proc::shell_quote(TINDRAL_DEMO_CONSOLE) + " \"$@\"\n");
    testsupport::write_file(pkg + "/package_version", "26\n");
    hub = std::make_unique<testsupport::LinkHub>(pkg);
    hub->link.start();
    RunPicoCmd::Hooks hooks{[](const std::string&, const std::string&, std::function<void()>) {},
                            [this] { ++quits; }, [](const std::string&) {}};
    launcher = std::make_unique<RunPicoCmd>(hub.get(), hooks);
  }
  void TearDown() override {
    if (launcher) launcher->kill_all_pico_processes();
    launcher.reset();
    hub.reset();
    PicoBootManager::reset_for_tests();
  }

  void frame() {
    platform::drain_ui_queue();
    hub->link.present(nullptr);
    launcher->frame_step();
    hub->link.flush_frame_records();
  }
  bool until(const std::function<bool()>& cond, int ms = 15000) {
    const auto deadline = platform::now_ms() + ms;
    while (platform::now_ms() < deadline) {
      frame();
      if (cond()) return true;
      platform::sleep_ms(4);
    }
    return cond();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame(), platform::sleep_ms(4);
  }
  // A key press with its character and the release, one frame's batch each. Records typed while
  // no console runs are dropped by the next connection: they go to `discarded`, not `sent`.
  std::size_t discarded = 0;
  void type(int n, bool kept = true) {
    for (int k = 0; k < n; ++k, ++typed) {
      const char c = LETTERS[typed % (sizeof LETTERS - 1)];
      const int sc = 4 + (c - 'a');
      hub->link.send_key(sc, true, false, 0);
      hub->link.send_input(c);
      hub->link.send_key(sc, false, false, 0);
      for (const char* fmt : {"d %d", "c %d", "u %d"}) {
        char line[16];
        std::snprintf(line, sizeof line, fmt, fmt[0] == 'c' ? int(c) : sc);
        if (kept) sent.push_back(line);
        else ++discarded;
      }
      frame();
    }
  }
  // What the consoles logged, without the launcher's own Ctrl+Q keys.
  std::vector<std::string> received() const {
    std::vector<std::string> out;
    std::ifstream in(input_log);
    for (std::string l; std::getline(in, l);) {
      char what = 0;
      int value = 0;
      if (std::sscanf(l.c_str(), "%c %d", &what, &value) != 2) continue;
      if (what != 'c' && (value == 224 || value == 20)) continue;
      out.push_back(l);
    }
    return out;
  }
  int console_pid() const {
    std::ifstream in(pkg + "/console_pids.txt");
    int pid = -1;
    for (int p; in >> p;) pid = p;
    return pid;
  }
  bool streaming() { return hub->link.connected() && hub->link.packets_framed() > 0; }
  // The console has taken everything typed so far (its log holds it all).
  bool delivered() {
    return hub->link.pending_ack_count() == 0 && hub->link.input_queue_size() == 0 && received().size() >= sent.size();
  }
  static bool gone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
  }
  // A restart starts a new connection, which by design drops what the old console never
  // acknowledged: what was typed is first seen through to the running console.
  void launch(const std::string& data) {
    if (launcher->pico_pid) {
      ASSERT_TRUE(until([&] { return delivered(); })) << "typed records reach the running console before the restart";
    }
    const int framed = hub->link.packets_framed();
    if (!launcher->pico_pid && launcher->restart_state == RestartState::IDLE && typed == 0)
      launcher->start(data);
    else
      launcher->on_launch_data(data);
    ASSERT_TRUE(until([&] {
      return launcher->restart_state == RestartState::IDLE && hub->link.connected() &&
             hub->link.packets_framed() > framed + 5;
    })) << "the console for " << data << " streams";
    console_pids.push_back(console_pid());
  }
  // Writes bytes into the video pipe beside the shim.
  void write_video(const std::vector<std::uint8_t>& bytes) {
    const int fd = platform::pipes::open_write_timeout(pkg + "/tmp/pico8.vid", 2000);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(platform::pipes::write(fd, bytes.data(), bytes.size()));
    platform::pipes::close(fd);
  }
};

}  // namespace

TEST_F(LinkChaos, NoRecordLostOrReorderedNoProcessOrDescriptorLeft) {
  constexpr int CYCLES = 8;
  std::mt19937 rng(2026);
  platform::LogCapture log;
  launch("/carts/cycle0.p8");
  const int descriptors = open_descriptors();
  for (int cycle = 0; cycle < CYCLES; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    type(4);
    switch (cycle % 4) {
      case 0: {  // killed while it streams (a 64 KiB packet is nearly always in flight)
        const int pid = console_pid();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(until([&] { return delivered(); }));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(until([&] { return !launcher->pico_pid; })) << "the launcher notices";
        type(3, false);  // while no console runs: the new connection must not deliver these
        break;
      }
      case 1:  // the pipes closed and opened again under a running shim
        ASSERT_TRUE(until([&] { return delivered(); }));
        hub->link.hold_connection();
        ASSERT_TRUE(until([&] { return hub->link.is_pipe_reset_complete(); }));
        type(2, false);  // while held: a new connection starts without them
        hub->link.allow_connection();
        ASSERT_TRUE(until([&] { return streaming(); }));
        type(3);
        break;
      case 2: {  // garbage between (and through) the packets
        for (int burst = 0; burst < 6; ++burst) {
          std::vector<std::uint8_t> junk(1000 + rng() % 70000);
          for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
          if (burst % 2) std::memcpy(junk.data() + junk.size() / 2, link::SYNC_SEQ.data(), link::SYNC_LEN);
          write_video(junk);
          type(1);
          frames(5);
        }
        break;
      }
      case 3: {  // echoes stall: the console stopped, packets with an old echo keep coming
        const int pid = console_pid();
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        type(4);  // more than three records wait for an echo
        std::vector<std::uint8_t> stale(link::TOTAL_PACKET_SIZE * 12, 0);
        for (int p = 0; p < 12; ++p) std::memcpy(stale.data() + p * link::TOTAL_PACKET_SIZE, link::SYNC_SEQ.data(), link::SYNC_LEN);
        write_video(stale);
        frames(40);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        ASSERT_TRUE(until([&] { return streaming(); }));
        type(2);
        break;
      }
    }
    // Every cycle ends with a restart on new launch data.
    launch("/carts/cycle" + std::to_string(cycle + 1) + ".p8");
    std::ifstream args(pkg + "/args.txt");
    std::stringstream ss;
    ss << args.rdbuf();
    EXPECT_NE(ss.str().find("cycle" + std::to_string(cycle + 1) + ".p8"), std::string::npos) << ss.str();
  }
  type(3);
  EXPECT_TRUE(until([&] { return delivered(); })) << "pending " << hub->link.pending_ack_count();
  frames(20);

  const Checked c = check(sent, received(), 24 * 3);
  // The faults did what they are for: resynchronisation, and a stall replayed.
  EXPECT_TRUE(log.contains("Pipe: Lost Sync! Rescanning..."));
  EXPECT_TRUE(log.contains("Pipe Watchdog: input ack stalled"));
  EXPECT_EQ(c.lost, 0);
  if (c.lost) {
    const auto got = received();
    std::string text;
    for (const auto& g : got) text += g + ",";
    std::string want;
    for (const auto& g : sent) want += g + ",";
    std::printf("sent: %s\nreceived: %s\n", want.c_str(), text.c_str());
  }
  EXPECT_EQ(c.reordered, 0);
  std::printf("chaos: %d cycles, %zu records sent, %zu received, %d replayed, %zu dropped by design\n", CYCLES,
              sent.size(), received().size(), c.replayed, discarded);

  // The last console is still there until the app ends it; then none is left.
  launcher->kill_all_pico_processes();
  hub->link.hold_connection();
  ASSERT_TRUE(until([&] { return hub->link.is_pipe_reset_complete(); }));
  for (int pid : console_pids) EXPECT_TRUE(until([&] { return gone(pid); }, 3000)) << "console " << pid << " still runs";
  ASSERT_EQ(console_pids.size(), std::size_t(CYCLES + 1));
  // Back to the set of descriptors of the first connection, less its two pipe ends.
  EXPECT_EQ(open_descriptors(), descriptors - 2);
}
