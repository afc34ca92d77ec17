#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

TEST(Paths, FollowHomeAndXdgVariables) {
  setenv("HOME", "/tmp/h", 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(platform::paths::appdata_folder(), "/tmp/h/.local/share/tindral");
  EXPECT_EQ(platform::paths::public_folder(), "/tmp/h/Documents/pico8");
  setenv("XDG_DATA_HOME", "/x/data/", 1);
  setenv("XDG_DOCUMENTS_DIR", "/y/docs", 1);
  EXPECT_EQ(platform::paths::appdata_folder(), "/x/data/tindral") << "no trailing slash";
  EXPECT_EQ(platform::paths::public_folder(), "/y/docs/pico8");
  setenv("XDG_DATA_HOME", "relative/path", 1);
  EXPECT_EQ(platform::paths::appdata_folder(), "/tmp/h/.local/share/tindral") << "relative XDG values are ignored";
  EXPECT_EQ(platform::paths::bin_path(), "/bin");
}

TEST(Clock, ManualClockDrivesProcessTime) {
  platform::ManualClock manual(5000, 1700000000);
  platform::set_clock(&manual);
  EXPECT_EQ(platform::now_ms(), 5000);
  manual.advance_ms(250);
  EXPECT_EQ(platform::now_ms(), 5250);
  EXPECT_EQ(platform::now_us(), 5250000);
  EXPECT_EQ(platform::unix_now(), 1700000000);
  platform::set_clock(nullptr);
  const auto a = platform::now_us();
  platform::sleep_ms(2);
  EXPECT_GT(platform::now_us(), a) << "system clock moves";
}

TEST(Log, CaptureSeesLinesFromAnyThread) {
  platform::LogCapture capture;
  platform::log("Pipe: Lost Sync! Rescanning...");
  std::thread([] { platform::log("URL Handler: from a thread"); }).join();
  EXPECT_TRUE(capture.contains("Lost Sync"));
  EXPECT_EQ(capture.count("URL Handler:"), 1);
  EXPECT_EQ(capture.lines().size(), 2u);
  capture.clear();
  EXPECT_FALSE(capture.contains("Lost Sync"));
}
