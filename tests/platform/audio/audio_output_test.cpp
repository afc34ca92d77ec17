#include "platform/audio/audio_output.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::audio::AudioOutput;

namespace {

using Clock = std::chrono::steady_clock;

// Selects the SDL audio driver for the outputs made by one test, then restores the environment.
class DriverEnv {
 public:
  explicit DriverEnv(const std::string& driver, const std::string& disk_file = "") {
    if (driver.empty())
      unsetenv("SDL_AUDIODRIVER");  // whatever this machine has
    else
      setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (!disk_file.empty()) setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
  }
  ~DriverEnv() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

struct Frame {
  float left;
  float right;
};

// Frames of a raw float stereo file, with the silent frames (both channels exactly 0) left out:
// the device plays silence before the first push and whenever the ring runs dry.
std::vector<Frame> audible_frames(const std::string& path) {
  std::string bytes = testsupport::read_file(path);
  std::vector<Frame> out;
  const size_t n = bytes.size() / sizeof(Frame);
  for (size_t i = 0; i < n; ++i) {
    Frame f;
    std::memcpy(&f, bytes.data() + i * sizeof(Frame), sizeof(Frame));
    if (f.left != 0.0f || f.right != 0.0f) out.push_back(f);
  }
  return out;
}

// Waits until the output has consumed everything pushed; the time it took, or -1 on timeout.
int wait_until_drained_ms(const AudioOutput& out, Clock::time_point since, int timeout_ms = 3000) {
  for (;;) {
    int avail = out.frames_available();
    EXPECT_GE(avail, 0);
    EXPECT_LE(avail, out.buffer_frames());
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    if (avail == out.buffer_frames()) return static_cast<int>(elapsed);
    if (elapsed > timeout_ms) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits until everything pushed so far has reached the device's file: the device thread plays
// each chunk right after taking it, so once a later marker frame has been taken, every chunk before
// it has been written. The marker itself may or may not reach the file.
constexpr Frame MARKER = {0.75f, -0.75f};
void flush_to_device(AudioOutput& out) {
  ASSERT_GE(wait_until_drained_ms(out, Clock::now()), 0);
  ASSERT_TRUE(out.push_frame(MARKER.left, MARKER.right));
  ASSERT_GE(wait_until_drained_ms(out, Clock::now()), 0);
}

// The frames played, without a trailing marker.
std::vector<Frame> played_frames(const std::string& path) {
  std::vector<Frame> f = audible_frames(path);
  if (!f.empty() && f.back().left == MARKER.left && f.back().right == MARKER.right) f.pop_back();
  return f;
}

// A waveform with no silent frame and different left and right channels.
std::vector<float> test_wave(int frames) {
  std::vector<float> wave(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    wave[static_cast<size_t>(i) * 2] = static_cast<float>(1 + i % 997) / 1000.0f;
    wave[static_cast<size_t>(i) * 2 + 1] = -static_cast<float>(1 + i % 331) / 400.0f;
  }
  return wave;
}

TEST(AudioOutput, DiskDevicePlaysEveryPushedFrameInOrder) {
  const std::string file = testsupport::make_temp_dir("audio") + "/out.raw";
  const int frames = 6000;  // almost three times the buffer: the ring wraps
  const std::vector<float> wave = test_wave(frames);
  {
    DriverEnv env("disk", file);
    AudioOutput out;
    ASSERT_TRUE(out.has_device());
    EXPECT_EQ(out.driver(), "disk");
    EXPECT_EQ(out.mix_rate(), 22050);
    EXPECT_EQ(out.buffer_frames(), 2205);

    int pushed = 0;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (pushed < frames && Clock::now() < deadline) {
      int avail = out.frames_available();
      ASSERT_LE(avail, out.buffer_frames());
      // Pieces of odd sizes, larger than what fits, so pushes get capped.
      int want = std::min(frames - pushed, 1777);
      int took = out.push_frames(wave.data() + static_cast<size_t>(pushed) * 2, want);
      ASSERT_GE(took, std::min(avail, want));  // room only grows between the two calls
      ASSERT_LE(took, out.buffer_frames());
      pushed += took;
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    ASSERT_EQ(pushed, frames);
    flush_to_device(out);
  }
  std::vector<Frame> played = played_frames(file);
  ASSERT_EQ(played.size(), static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    ASSERT_EQ(played[static_cast<size_t>(i)].left, wave[static_cast<size_t>(i) * 2]) << "frame " << i;
    ASSERT_EQ(played[static_cast<size_t>(i)].right, wave[static_cast<size_t>(i) * 2 + 1]) << "frame " << i;
  }
}

TEST(AudioOutput, SamplesOutsideTheRangeAreClampedOnTheWay) {
  const std::string file = testsupport::make_temp_dir("audio") + "/clamp.raw";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in_left, in_right, out_left, out_right;
  };
  const std::vector<Case> cases = {
      {0.5f, -0.5f, 0.5f, -0.5f},  {1.5f, -2.0f, 1.0f, -1.0f},   {nan, 0.25f, 0.0f, 0.25f},
      {inf, -inf, 1.0f, -1.0f},    {1.0f, -1.0f, 1.0f, -1.0f},   {-0.125f, nan, -0.125f, 0.0f},
  };
  {
    DriverEnv env("disk", file);
    AudioOutput out;
    ASSERT_TRUE(out.has_device());
    for (const Case& c : cases) ASSERT_TRUE(out.push_frame(c.in_left, c.in_right));
    flush_to_device(out);
  }
  std::vector<Frame> played = played_frames(file);
  ASSERT_EQ(played.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(played[i].left, cases[i].out_left) << "case " << i;
    EXPECT_EQ(played[i].right, cases[i].out_right) << "case " << i;
  }
}

TEST(AudioOutput, FullBufferTakesNothingMoreAndDrainsInRealTime) {
  const std::string file = testsupport::make_temp_dir("audio") + "/cap.raw";
  DriverEnv env("disk", file);
  AudioOutput out;
  ASSERT_TRUE(out.has_device());
  const int cap = out.buffer_frames();
  EXPECT_EQ(out.frames_available(), cap);

  const std::vector<float> wave = test_wave(cap * 3);
  EXPECT_EQ(out.push_frames(nullptr, 10), 0);
  EXPECT_EQ(out.push_frames(wave.data(), 0), 0);
  EXPECT_EQ(out.push_frames(wave.data(), -5), 0);

  auto before = Clock::now();
  int avail = out.frames_available();
  int took = out.push_frames(wave.data(), cap * 3);
  EXPECT_GE(took, avail);
  EXPECT_LE(took, cap);
  EXPECT_LE(out.frames_available(), cap);

  // 0.1 s of audio cannot be gone much sooner than 0.1 s later: the device takes one chunk
  // at once and the rest at the playing rate.
  int ms = wait_until_drained_ms(out, before);
  ASSERT_GE(ms, 0) << "the device never consumed the buffer";
  EXPECT_GE(ms, 60);

  // Room came back: a second full push is taken again.
  EXPECT_GE(out.push_frames(wave.data(), cap), cap - 600);
}

// An underrun is a device callback that finds the buffer short; silence before the first push
// is not one.
TEST(AudioOutput, CountsUnderrunsOnlyOnceSomethingWasPushed) {
  struct Case {
    const char* what;
    int fed_ms;         // the buffer is kept full this long
    bool then_starved;  // then nothing more is pushed for 300 ms
    long long min_underruns, max_underruns;
  };
  const std::vector<Case> cases = {
      {"never pushed", 0, false, 0, 0},
      {"kept full", 500, false, 0, 0},
      {"starved after pushes", 200, true, 3, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = testsupport::make_temp_dir("audio") + "/underruns.raw";
    DriverEnv env("disk", file);
    AudioOutput out;
    ASSERT_TRUE(out.has_device());
    const std::vector<float> wave = test_wave(out.buffer_frames());
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(c.fed_ms)) {
      out.push_frames(wave.data(), out.frames_available());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (c.fed_ms == 0 || c.then_starved) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(out.underruns(), c.min_underruns);
    EXPECT_LE(out.underruns(), c.max_underruns);
  }
}

// Without any usable driver the output still runs and consumes in real time.
class NoDevice : public testing::TestWithParam<const char*> {};

TEST_P(NoDevice, StreamKeepsRunningAtThePlayingRate) {
  const std::string file = testsupport::make_temp_dir("audio") + "/none.raw";
  DriverEnv env(GetParam(), file);
  auto out = std::make_unique<AudioOutput>();
  const int cap = out->buffer_frames();
  const std::vector<float> wave(static_cast<size_t>(cap) * 2, 0.0f);  // silence: "" may be a real speaker
  for (int round = 0; round < 3; ++round) {
    auto before = Clock::now();
    ASSERT_EQ(out->push_frames(wave.data(), cap), cap) << "round " << round;
    int ms = wait_until_drained_ms(*out, before);
    ASSERT_GE(ms, 0) << "round " << round;
    EXPECT_GE(ms, 60) << "round " << round;
  }
  out.reset();  // teardown while running must not hang or crash
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoDevice, testing::Values("nosuchdriver", "dummy", ""));

TEST(AudioOutput, UnknownDriverFallsBackToTheSilentConsumer) {
  DriverEnv env("nosuchdriver");
  AudioOutput out;
  EXPECT_FALSE(out.has_device());
  EXPECT_EQ(out.driver(), "");
}

}  // namespace
