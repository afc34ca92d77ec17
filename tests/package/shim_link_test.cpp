// The shim preloaded into the demo console, run directly (no proot): pictures out, input in,
// navstate, echo, reconnects, and a console that never waits for the app.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "link_harness.h"
#include "support/temp_home.h"

using namespace linktest;

namespace {

// Colours the tests expect in the picture: MARKER at (4, 4), BACKGROUND at (120, 100), and the
// pointer colours at the pointer's own position, depending on whether a button is down.
constexpr Rgba MARKER = {255, 0, 77, 255};
constexpr Rgba BACKGROUND = {29, 43, 83, 255};
constexpr Rgba POINTER = {255, 241, 232, 255};
constexpr Rgba POINTER_PRESSED = {255, 236, 39, 255};
// An upper limit for one wait, not a delay: a wait returns as soon as its condition holds.
constexpr int STEP_MS = 3000;

// Runs the demo console with the shim preloaded in a fresh temporary directory, and kills its
// whole process group at the end. The tests declare it before their AppLink, so the link is
// destroyed first and the console after it.
class DemoConsole {
 public:
  explicit DemoConsole(std::vector<std::string> env = {}, std::vector<std::string> args = {}) {
    dir_ = testsupport::make_temp_dir("console");
    pipes_ = dir_ + "/tmp";
    std::filesystem::create_directories(pipes_);
    // The pipes are made before the console is spawned, so they are already there when the shim
    // looks for them.
    ok_ = make_fifo(pipes_ + "/pico8.in") && make_fifo(pipes_ + "/pico8.vid");
    // spawn applies changes in order and a later one replaces an earlier one of the same name, so
    // these settings win over the caller's.
    env.insert(env.end(), {"LD_PRELOAD=" TINDRAL_SHIM, "TINDRAL_PIPE_DIR=" + pipes_, "SDL_VIDEODRIVER=dummy",
                           "SDL_AUDIODRIVER=dummy", "TINDRAL_DEMO_ARGS_LOG=" + dir_ + "/args.txt"});
    std::vector<std::string> argv = {TINDRAL_DEMO_CONSOLE};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn(argv, env, dir_, dir_ + "/out.txt", dir_ + "/err.txt");
  }
  ~DemoConsole() { kill_group(pid_); }

  // A positive pid shows only that fork worked. A console that could not be executed shows up
  // later, as a failed open or wait, which is why many assertions print log().
  bool ok() const { return ok_ && pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& pipes() const { return pipes_; }
  std::string log() const { return read_file(dir_ + "/out.txt") + read_file(dir_ + "/err.txt"); }

 private:
  std::string dir_, pipes_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

using Probe = std::array<uint8_t, 3>;

}  // namespace

class ShimPresentation : public ::testing::TestWithParam<const char*> {};

// Every presentation path the shim captures gives the same picture and the same input.
TEST_P(ShimPresentation, PictureOutAndInputInThroughEveryPresentationPath) {
  DemoConsole console({std::string("TINDRAL_DEMO_PRESENT=") + GetParam()});
  ASSERT_TRUE(console.ok());
  AppLink app(console.pipes());
  // Success means that a reader already holds the input pipe, so records sent from here on have a
  // receiver.
  ASSERT_TRUE(app.open(STEP_MS)) << console.log();

  auto first = app.next(STEP_MS);
  ASSERT_TRUE(first) << console.log();
  EXPECT_EQ(first->pixel(4, 4), MARKER);
  EXPECT_EQ(first->pixel(120, 100), BACKGROUND);
  EXPECT_EQ(first->navstate(), 16);  // the console screen
  EXPECT_EQ(first->master_state(), 0);
  EXPECT_EQ(first->volume_half(), 128);
  // No record has been taken yet, so there is no sequence number to echo.
  EXPECT_EQ(first->echo(), 0u);

  // 'A' pressed, then its character.
  ASSERT_TRUE(app.send(key_record(4, true, false, 0, 1)));
  ASSERT_TRUE(app.send(char_record('A', 2)));
  // Both conditions must hold in one packet: the echo alone can arrive before the console has
  // drawn the effect of the record.
  auto typed = app.wait_for([](const Packet& p) { return p.echo() == 2 && p.probe(1)[0] == 'A'; }, STEP_MS);
  ASSERT_TRUE(typed) << console.log();
  EXPECT_EQ(typed->probe(0), (Probe{4, 'a', 1}));  // scancode, key code, one key-down
  EXPECT_EQ(typed->probe(1), (Probe{'A', 1, 0}));
  EXPECT_EQ(typed->probe(3)[0], 255);  // SDL_GetKeyboardState holds it

  ASSERT_TRUE(app.send(key_record(4, false, false, 0, 3)));
  // probe(6)[2] counts key-ups, so this waits for the release to reach the console and not just
  // the shim.
  auto released = app.wait_for([](const Packet& p) { return p.echo() == 3 && p.probe(6)[2] == 1; }, STEP_MS);
  ASSERT_TRUE(released);
  EXPECT_EQ(released->probe(3)[0], 0);

  // The pointer, as events and as SDL_GetMouseState, in screen pixels.
  ASSERT_TRUE(app.send(mouse_record(100, 90, 1)));
  // Mouse records carry no sequence number, so the wait is for the position and button in the
  // probe strip.
  auto pressed = app.wait_for([](const Packet& p) { return p.probe(2) == Probe{100, 90, 1}; }, STEP_MS);
  ASSERT_TRUE(pressed);
  // probe(2) and probe(5) report the pointer by two different routes, and both must agree.
  EXPECT_EQ(pressed->probe(5), (Probe{100, 90, 1}));
  EXPECT_EQ(pressed->pixel(100, 90), POINTER_PRESSED);
  EXPECT_EQ(pressed->echo(), 3u);  // mouse records are never echoed

  ASSERT_TRUE(app.send(mouse_record(20, 30, 0)));
  auto moved = app.wait_for([](const Packet& p) { return p.probe(2) == Probe{20, 30, 0}; }, STEP_MS);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->probe(5), (Probe{20, 30, 0}));
  EXPECT_EQ(moved->pixel(20, 30), POINTER);
}

// The value goes into TINDRAL_DEMO_PRESENT, so the whole test runs once for each way of presenting
// a frame.
INSTANTIATE_TEST_SUITE_P(Paths, ShimPresentation, ::testing::Values("texture", "lock", "surface"));

TEST(ShimLink, ModifiersAndAutoRepeatReachTheConsole) {
  DemoConsole console;
  ASSERT_TRUE(console.ok());
  AppLink app(console.pipes());
  ASSERT_TRUE(app.open(STEP_MS)) << console.log();
  struct Step {
    const char* what;
    std::array<uint8_t, 8> record;
    unsigned keydowns;  // non-repeat key-downs the console has seen
    unsigned mod_low;   // SDL_GetModState, low byte
    unsigned mod_high;
  };
  // The expected values build up from row to row, since one console takes all seven records. The
  // repeat leaves the key-down count at 2. In the alt row no Alt key is sent: mods 256 puts a 1 in
  // the record's high modifier byte, and the same 1 must come back in mod_high.
  const Step steps[] = {
      {"left shift held", key_record(225, true, false, 1, 1), 1, 1, 0},
      {"B with shift", key_record(5, true, false, 1, 2), 2, 1, 0},
      {"B repeats", key_record(5, true, true, 1, 3), 2, 1, 0},
      {"B released", key_record(5, false, false, 1, 4), 2, 1, 0},
      {"left shift released", key_record(225, false, false, 0, 5), 2, 0, 0},
      {"C with alt given only as a modifier bit", key_record(6, true, false, 256, 6), 3, 0, 1},
      {"C released", key_record(6, false, false, 0, 7), 3, 0, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(app.send(s.record));
    // The low byte is the whole number here, as the steps use 1 to 7.
    const unsigned seq = s.record[6];
    auto p = app.wait_for([&](const Packet& p) { return p.echo() == seq; }, STEP_MS);
    ASSERT_TRUE(p);
    // The console draws from its events and state queries after the echo, so look one frame on.
    p = app.wait_for([&](const Packet& q) { return q.frame() > p->frame() + 1; }, STEP_MS);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->probe(0)[2], s.keydowns);
    EXPECT_EQ(p->probe(3)[1], s.mod_low);
    EXPECT_EQ(p->probe(3)[2], s.mod_high);
    // Byte 2 is the pressed flag. Releases are left out because the released key need not be the
    // last one pressed: when left shift (225) goes up, the last press was B (5).
    if (s.record[2]) {
      EXPECT_EQ(p->probe(0)[0], s.record[1]);  // the last key pressed
    }
  }
}

// The app writes its unacknowledged records again after a pipe reset; a record already taken is
// not delivered twice, and the counter's wrap from 65535 to 1 is not mistaken for a repeat.
TEST(ShimLink, RecordsSentAgainAfterAResetAreTakenOnce) {
  // In the first case the second 7 and 8 are repeats, so one key-down and one key-up remain. In
  // the second, 65534, 65535, 1 and 2 are four new records, as the count skips 0, giving two of
  // each. Neither case begins at 1: a fresh console has to accept the first number it is given,
  // even 65534.
  const struct {
    const char* name;
    std::vector<std::array<uint8_t, 8>> records;
    unsigned last_seq;
    unsigned keydowns, keyups;
  } cases[] = {
      {"sent again",
       {key_record(7, true, false, 0, 7), key_record(7, false, false, 0, 8), key_record(7, true, false, 0, 7),
        key_record(7, false, false, 0, 8)},
       8, 1, 1},
      {"wrap",
       {key_record(7, true, false, 0, 65534), key_record(7, false, false, 0, 65535), key_record(7, true, false, 0, 1),
        key_record(7, false, false, 0, 2)},
       2, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoConsole console;
    ASSERT_TRUE(console.ok());
    AppLink app(console.pipes());
    ASSERT_TRUE(app.open(STEP_MS)) << console.log();
    for (const auto& r : c.records) ASSERT_TRUE(app.send(r));
    // In the first case the echo is already 8 after the second record, before the repeats are
    // handled.
    auto p = app.wait_for([&](const Packet& p) { return p.echo() == c.last_seq; }, STEP_MS);
    ASSERT_TRUE(p);
    // The lambda still sees the acknowledging packet, because p is assigned only after wait_for
    // returns. If that packet was frame 50, the first one accepted is frame 52. A repeat taken by
    // mistake would raise the counts checked below.
    p = app.wait_for([&](const Packet& q) { return q.frame() > p->frame() + 1; }, STEP_MS);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->probe(0)[2], c.keydowns);
    EXPECT_EQ(p->probe(6)[2], c.keyups);
  }
}

// Records the app never made (far ahead of the count, sequence 0) or made long ago (a replay) are
// dropped without moving the count, so the user's next key still arrives.
TEST(ShimLink, ForeignAndReplayedRecordsNeverLockOutTheUsersNextKey) {
  const uint8_t F = 9;  // the key the noise presses
  // The count stands at 2 when the noise is written. So 30000 is far ahead, 19 and 20 lie just
  // past the furthest number accepted, and 40000, counted back through the wrap, is some 25500
  // behind.
  const struct {
    const char* name;
    std::vector<std::array<uint8_t, 8>> noise;
  } cases[] = {
      {"far ahead, one 40-byte write",
       {key_record(224, true, false, 0, 30000), key_record(F, true, false, 64, 30001), key_record(F, false, false, 64, 30002),
        key_record(224, false, false, 0, 30003), char_record('f', 30004)}},
      {"just beyond the window", {key_record(F, true, false, 0, 2 + 17), key_record(F, false, false, 0, 2 + 18)}},
      {"replay of records taken", {key_record(F, true, false, 0, 1), key_record(F, false, false, 0, 2)}},
      {"far behind", {key_record(F, true, false, 0, 40000), char_record('f', 50000)}},
      {"sequence 0", {key_record(F, true, false, 0, 0), char_record('f', 0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoConsole console;
    ASSERT_TRUE(console.ok());
    AppLink app(console.pipes());
    ASSERT_TRUE(app.open(STEP_MS)) << console.log();
    // These two genuine records bring the count to 2, and the wait makes sure of it before the
    // noise goes out.
    ASSERT_TRUE(app.send(key_record(7, true, false, 0, 1)));
    ASSERT_TRUE(app.send(key_record(7, false, false, 0, 2)));
    ASSERT_TRUE(app.wait_for([](const Packet& p) { return p.echo() == 2; }, STEP_MS));

    // One write puts the noise into the pipe as a block, so the shim may find several records in a
    // single read.
    ASSERT_TRUE(app.send_together(c.noise));
    ASSERT_TRUE(app.send(key_record(8, true, false, 0, 3)));
    ASSERT_TRUE(app.send(char_record('e', 4)));
    ASSERT_TRUE(app.send(key_record(8, false, false, 0, 5)));
    // Had the noise moved the count to 30004, say, then 3, 4 and 5 would look old, the echo would
    // never become 5 and this wait would run out.
    auto p = app.wait_for([](const Packet& p) { return p.echo() == 5; }, STEP_MS);
    ASSERT_TRUE(p) << "the user's next key was not taken";
    p = app.wait_for([&](const Packet& q) { return q.frame() > p->frame() + 1; }, STEP_MS);
    ASSERT_TRUE(p);
    // The two key-downs are keys 7 and 8. A single press of F taken from the noise would make it
    // three.
    EXPECT_EQ(p->probe(0), (Probe{8, 'e', 2})) << "the last key is the user's, two key-downs in all";
    EXPECT_EQ(p->probe(1), (Probe{'e', 1, 0})) << "only the user's character was typed";
    EXPECT_EQ(p->probe(6)[2], 2) << "key-ups";
  }
}

TEST(ShimLink, NavstateIsWhatTheConsoleReportsAndZeroWhenItReportsNothing) {
  const struct {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    // Expected navstate, built from bits: 16 or 2 for the screen, 64 more when paused and 128 more
    // when muted as well. That gives 80 and 208 on the console screen, 66 and 194 in a game.
    unsigned start, paused, paused_muted;
  } cases[] = {
      {"console screen", {}, {}, 16, 16 | 64, 16 | 64 | 128},
      {"game screen", {}, {"-run", "/nowhere/x.p8"}, 2, 2 | 64, 2 | 64 | 128},
      {"silent console", {"TINDRAL_DEMO_NO_NAVSTATE=1"}, {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoConsole console(c.env, c.args);
    ASSERT_TRUE(console.ok());
    AppLink app(console.pipes());
    ASSERT_TRUE(app.open(STEP_MS)) << console.log();
    auto p = app.next(STEP_MS);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->navstate(), c.start);
    ASSERT_TRUE(app.send(key_record(19, true, false, 0, 1)));  // P
    ASSERT_TRUE(app.send(key_record(19, false, false, 0, 2)));
    // The console's own record of its state is in the probe strip.
    p = app.wait_for([](const Packet& p) { return p.probe(4)[0] & 64; }, STEP_MS);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->navstate(), c.paused);
    // Ctrl is sent in both forms, as key 224 held down and as modifier bit 64 on the records of M.
    ASSERT_TRUE(app.send(key_record(224, true, false, 0, 3)));
    ASSERT_TRUE(app.send(key_record(16, true, false, 64, 4)));  // Ctrl+M
    ASSERT_TRUE(app.send(key_record(16, false, false, 64, 5)));
    ASSERT_TRUE(app.send(key_record(224, false, false, 0, 6)));
    // The wait looks at the probe strip and not at navstate, because the silent console's navstate
    // stays 0 and would never show the bit.
    p = app.wait_for([](const Packet& p) { return p.probe(4)[0] & 128; }, STEP_MS);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->navstate(), c.paused_muted);
  }
}

TEST(ShimLink, ReconnectsAfterTheAppClosedBothPipes) {
  DemoConsole console;
  ASSERT_TRUE(console.ok());
  AppLink app(console.pipes());
  ASSERT_TRUE(app.open(STEP_MS)) << console.log();
  ASSERT_TRUE(app.send(key_record(4, true, false, 0, 1)));
  ASSERT_TRUE(app.wait_for([](const Packet& p) { return p.echo() == 1; }, STEP_MS));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    app.close();
    // Gives the console time to notice that both pipes were closed. Reopened at once, they might
    // look as if they had never gone, and no reconnect would be tested.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(app.open(STEP_MS)) << console.log();
    auto p = app.next(STEP_MS);
    ASSERT_TRUE(p) << console.log();
    EXPECT_EQ(p->pixel(4, 4), MARKER);
    // The numbers run on across the resets: 2, 3, 4. The shim keeps its count, so starting again
    // at 1 would look like a record already taken.
    const uint16_t seq = uint16_t(2 + round);
    ASSERT_TRUE(app.send(key_record(uint8_t(5 + round), true, false, 0, seq)));
    ASSERT_TRUE(app.wait_for([&](const Packet& p) { return p.echo() == seq; }, STEP_MS));
  }
}

// The console's frame loop goes on while the app has not opened the video pipe, and while it has
// opened it but stopped reading; frames are dropped instead.
TEST(ShimLink, TheConsoleNeverWaitsForTheApp) {
  DemoConsole console;
  ASSERT_TRUE(console.ok());
  AppLink app(console.pipes());
  // Opens the input pipe alone, so for the next second the video pipe has no reader.
  ASSERT_TRUE(app.open_input(STEP_MS)) << console.log();
  ASSERT_TRUE(app.send(key_record(4, true, false, 0, 1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(app.open_video());
  auto p = app.next(STEP_MS);
  ASSERT_TRUE(p) << console.log();
  // frame() is the console's own counter and includes frames that were never delivered, so it
  // shows whether the loop kept running while nothing could be sent.
  EXPECT_GT(p->frame(), 30u) << "the console stalled before the video pipe was open";
  const unsigned before = p->frame();

  ASSERT_TRUE(app.send(key_record(4, false, false, 0, 2)));
  // A packet of 65552 bytes is larger than the 65536 bytes a Linux pipe holds by default, so not
  // even one fits while nobody reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // not reading
  p = app.wait_for([](const Packet& p) { return p.echo() == 2; }, STEP_MS);
  ASSERT_TRUE(p);
  // The packet that echoed 2 may have been waiting in the pipe since early in the pause, so the
  // frame number is taken from the one after it.
  p = app.next(STEP_MS);
  ASSERT_TRUE(p);
  EXPECT_GT(p->frame(), before + 30) << "the console stalled while the app was not reading";
}

// Shells and tools started by the console inherit LD_PRELOAD; the shim must stay idle in them.
TEST(ShimLink, AProgramThatDoesNotUseSdlLeavesThePipesAlone) {
  const std::string dir = testsupport::make_temp_dir("idle");
  ASSERT_TRUE(make_fifo(dir + "/pico8.in"));
  ASSERT_TRUE(make_fifo(dir + "/pico8.vid"));
  const pid_t pid = spawn({"sh", "-c", "sleep 1"}, {"LD_PRELOAD=" TINDRAL_SHIM, "TINDRAL_PIPE_DIR=" + dir}, dir,
                          dir + "/out.txt", dir + "/err.txt");
  ASSERT_GT(pid, 0);
  // Long enough for the preloaded shim to have started, and short enough that the one-second sleep
  // is still running when the pipe is tested.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // A non-blocking open for writing fails with ENXIO exactly when no process has the FIFO open for
  // reading, so it reveals a reader without disturbing the program.
  const int fd = open((dir + "/pico8.in").c_str(), O_WRONLY | O_NONBLOCK);
  // Saved at once, because later calls may overwrite errno.
  const int open_errno = errno;
  if (fd >= 0) close(fd);
  EXPECT_LT(fd, 0) << "a reader holds the input pipe";
  EXPECT_EQ(open_errno, ENXIO);
  // The program must also end normally with the shim loaded, not just leave the pipes alone.
  EXPECT_EQ(wait_exit(pid, 3000), 0) << read_file(dir + "/err.txt");
  kill_group(pid);
}
