// The console link against the real shim and demo console (run natively, without proot, so the
// faults are quick to make): pipes closed under a running shim, and a console killed while it
// writes its packets. No key or character record may be lost or reordered on the way.
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/ui_queue.h"
#include "runtime/shim_link.h"
#include "runtime/video_link.h"
#include "support/temp_home.h"
#include "test_shim_end.h"

#include <gtest/gtest.h>

#include <functional>

using namespace runtime;
namespace proc = platform::process;

namespace {

struct LinkFaults : ::testing::Test {
  std::string pkg = testsupport::make_temp_dir("pkg");
  std::unique_ptr<VideoLink> link;
  VideoLink::Picture picture{};
  std::vector<int> consoles;

  void SetUp() override {
    testsupport::ShimEnd::make_pipes(pkg);
    link = std::make_unique<VideoLink>(pkg);
    link->start();
    link->allow_connection();
  }
  void TearDown() override {
    for (int pid : consoles) {
      proc::signal_group(pid, proc::sig_kill());
      proc::wait_for(pid, 2000);
    }
  }
  int start_console() {
    proc::BackgroundOptions opt;
    opt.new_session = true;
    opt.err_file = pkg + "/console_err.txt";
    auto pid = proc::start_background(
        "LD_PRELOAD=" + proc::shell_quote(TINDRAL_SHIM) + " TINDRAL_PIPE_DIR=" + proc::shell_quote(pkg + "/tmp") +
            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TINDRAL_DEMO_ARGS_LOG=" + proc::shell_quote(pkg + "/args.txt") +
            " exec " + proc::shell_quote(TINDRAL_DEMO_CONSOLE),
        opt);
    EXPECT_TRUE(pid);
    if (pid) consoles.push_back(*pid);
    return pid.value_or(-1);
  }
  // A frame of the UI thread: present the newest picture, hand over the frame's records.
  void frame() {
    platform::drain_ui_queue();
    link->present([&](const VideoLink::Picture& p) { picture = p; });
    link->flush_frame_records();
  }
  bool until(const std::function<bool()>& cond, int ms = 10000) {
    const auto deadline = platform::now_ms() + ms;
    while (platform::now_ms() < deadline) {
      frame();
      if (cond()) return true;
      platform::sleep_ms(4);
    }
    return cond();
  }
  // The demo console's probe row: key-down count, typed count and the last typed character.
  int keydowns() const { return picture[(127 * 128 + 0) * 4 + 2]; }
  int typed() const { return picture[(127 * 128 + 1) * 4 + 1]; }
  int last_char() const { return picture[(127 * 128 + 1) * 4 + 0]; }
  bool shows_console() const { return picture[(64 * 128 + 64) * 4] == 29 && picture[(64 * 128 + 64) * 4 + 2] == 83; }

  // Types `text` as key presses with their characters (one frame's batch per character).
  void type(const std::string& text) {
    for (char c : text) {
      link->send_key(4 + (c - 'a'), true, false, 0);
      link->send_input(c);
      link->send_key(4 + (c - 'a'), false, false, 0);
      frame();
    }
  }
};

}  // namespace

TEST_F(LinkFaults, PipesClosedUnderARunningShimOpenAgain) {
  start_console();
  ASSERT_TRUE(until([&] { return shows_console(); })) << "the demo console's picture arrives";
  type("abc");
  ASSERT_TRUE(until([&] { return typed() == 3 && last_char() == 'c'; }));
  EXPECT_EQ(keydowns(), 3);
  EXPECT_TRUE(until([&] { return link->pending_ack_count() == 0; }));

  link->hold_connection();
  ASSERT_TRUE(until([&] { return link->is_pipe_reset_complete(); }));
  EXPECT_FALSE(link->connected());
  link->allow_connection();
  ASSERT_TRUE(until([&] { return link->connected(); })) << "the shim opens the pipes again";
  type("de");
  ASSERT_TRUE(until([&] { return typed() == 5 && last_char() == 'e'; }));
  EXPECT_EQ(keydowns(), 5) << "each key exactly once";
  EXPECT_TRUE(until([&] { return link->pending_ack_count() == 0; }));
}

TEST_F(LinkFaults, AConsoleKilledMidPacketLosesNoRecordForTheNextOne) {
  const int first = start_console();
  ASSERT_TRUE(until([&] { return shows_console(); }));
  type("ab");
  ASSERT_TRUE(until([&] { return typed() == 2; }));

  // Killed while it streams (a 64 KiB packet is nearly always in flight).
  proc::signal_group(first, proc::sig_kill());
  ASSERT_TRUE(proc::wait_for(first, 5000));
  // Typed while no console runs: kept for the next connection.
  type("xyz");
  for (int i = 0; i < 50; ++i) frame(), platform::sleep_ms(4);

  start_console();
  ASSERT_TRUE(until([&] { return shows_console() && typed() == 3; }, 15000))
      << "the three keys typed in between reach the new console, typed=" << typed();
  EXPECT_EQ(last_char(), 'z') << "in their order";
  EXPECT_EQ(keydowns(), 3);
  type("q");
  EXPECT_TRUE(until([&] { return typed() == 4 && last_char() == 'q'; }));
}
