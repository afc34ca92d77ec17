// The hub without a window, against the real bootstrap package: the demo console runs under proot
// with the shim, started by the real launcher through start_pico_proot.sh.
#include "support/launcher_doubles.h"
#include "e2e_home.h"
#include "platform/android/desktop_bridge.h"
#include "platform/net/tcp_client.h"
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "runtime/audio_streamer.h"
#include "runtime/boot_flow.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "widgets/app_theme.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace runtime;
namespace pi = platform::input;

namespace {

struct HubE2E : ::testing::Test {
  explicit HubE2E(const std::string& zip = e2e::demo_zips()[0].path) : home(zip) {}
  e2e::Home home;
  std::unique_ptr<platform::ui::SceneTree> tree;
  // The tree owns the hub, so this pointer is valid only until the tree is reset.
  PicoVideoStreamer* hub = nullptr;
  int quits = 0;

  platform::android::DesktopBridge bridge;
  void SetUp() override {
    // The home is a member and was built before SetUp, so its environment variables are already
    // set when the manager's static state is cleared.
    PicoBootManager::reset_for_tests();
    platform::android::set_bridge(&bridge);
  }
  void TearDown() override {
    // The hub's launcher has to end its processes while the tree still holds the hub. The home
    // then kills whatever is left, and the bridge is withdrawn only afterwards, so it is there for
    // the whole teardown. The hub is null when the start failed early.
    if (hub && hub->launcher()) hub->launcher()->kill_all_pico_processes();
    tree.reset();
    home.kill_leftovers();
    platform::android::set_bridge(nullptr);
    PicoBootManager::reset_for_tests();
  }

  void setup_and_start() {
    testsupport::QuietBootView view;
    // The first start has to finish before the hub is made, because the hub is given the package
    // folder that it fills.
    ASSERT_TRUE(testsupport::run_first_start(view)) << view.progress;
    tree = std::make_unique<platform::ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    // The mouse positions in the tests rest on this size. The picture's 128 pixels at scale 5 take
    // 640, which leaves (1280 - 640) / 2 = 320 to the left and (720 - 640) / 2 = 40 above.
    tree->set_viewport_size({1280, 720});
    PicoVideoStreamer::Options o;
    o.package_dir = PicoBootManager::PACKAGE_FOLDER();
    // A request to quit is only counted, so the test process goes on and can check for it.
    o.quit_app = [this] { ++quits; };
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
  }
  void frame() {
    // Queued work runs before the step, so the tree sees its effects in the same frame.
    platform::drain_ui_queue();
    tree->step(1.0 / 60);
  }
  bool until(const std::function<bool()>& cond, int ms = 20000) {
    // The limit is real time, while each frame tells the tree that 1/60 s has passed. With a
    // condition that is always false this serves as a pause during which frames keep running.
    const auto deadline = platform::now_ms() + ms;
    while (platform::now_ms() < deadline) {
      frame();
      if (cond()) return true;
      platform::sleep_ms(5);
    }
    return cond();
  }
  std::array<int, 3> probe(int i) {
    const auto& px = hub->picture()->pixels();
    // The demo reports its state in the bottom row, 127. Pixel 5, for example, starts at byte (127
    // * 128 + 5) * 4 = 65044.
    const std::size_t o = (static_cast<std::size_t>(127) * 128 + i) * 4;
    return {px[o], px[o + 1], px[o + 2]};
  }
  std::uint32_t pixel(int x, int y) {
    const auto& px = hub->picture()->pixels();
    const std::size_t o = (static_cast<std::size_t>(y) * 128 + x) * 4;
    return (std::uint32_t(px[o]) << 16) | (px[o + 1] << 8) | px[o + 2];
  }
};

// The same with each demo console.
struct HubE2EEach : HubE2E, ::testing::WithParamInterface<e2e::DemoZip> {
  HubE2EEach() : HubE2E(GetParam().path) {}
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(DemoConsoles, HubE2EEach, ::testing::ValuesIn(e2e::demo_zips()), e2e::demo_zip_name);

TEST_P(HubE2EEach, DemoConsoleThroughProotShowsItsPictureAndTakesKeysAndMouse) {
  setup_and_start();
  ASSERT_TRUE(until([&] { return pixel(64, 100) == 0x1d2b53u; })) << "the demo console's background arrives";
  EXPECT_EQ(pixel(2, 2), 0xff004du) << "its corner marker";
  EXPECT_FALSE(hub->loading_visible());

  // The blue channel of probe 0 counts key presses. It is read beforehand so that the wait can ask
  // for exactly one more.
  const int downs_before = probe(0)[2];
  hub->vkb_setstate("A", true, 'a');
  hub->vkb_setstate("A", false);
  ASSERT_TRUE(until([&] { return probe(0)[2] == downs_before + 1; })) << "the key reached the console";
  EXPECT_EQ(probe(0)[0], 4) << "scancode of A";
  EXPECT_EQ(probe(1)[0], 'a') << "the typed character";
  EXPECT_TRUE(until([&] { return hub->link().pending_ack_count() == 0; })) << "every record acknowledged";

  // The pointer over the picture's pixel (40, 60): scale 5 from (320, 40).
  tree->push_event(pi::make_mouse_motion({320 + 40 * 5 + 2, 40 + 60 * 5 + 2}, {3, 3}));
  ASSERT_TRUE(until([&] { return probe(5)[0] == 40 && probe(5)[1] == 60; })) << "mouse motion arrives";

  EXPECT_FALSE(hub->link().navstate() & link::NAV_PAUSED);
  hub->vkb_setstate("P", true);
  hub->vkb_setstate("P", false);
  EXPECT_TRUE(until([&] { return (hub->link().navstate() & link::NAV_PAUSED) != 0; })) << "pause shows in navstate";

  // In the background the console stops (qemu too, when it runs it), and goes on when back.
  EXPECT_EQ(home.qemu_runs(), GetParam().emulated);
  // The frame number is split over two channels, green holding the low byte and blue the high one:
  // green 5 and blue 1 give 5 + 256 = 261.
  auto frame_count = [&] { return probe(4)[1] | probe(4)[2] << 8; };
  hub->launcher()->on_focus_changed(false);
  ASSERT_TRUE(hub->launcher()->is_process_suspended);
  until([] { return false; }, 300);  // a packet on its way may still land
  const int stopped_at = frame_count();
  until([] { return false; }, 500);
  EXPECT_EQ(frame_count(), stopped_at) << "no frame while suspended";
  hub->launcher()->on_focus_changed(true);
  EXPECT_FALSE(hub->launcher()->is_process_suspended);
  // Asking for more than ten new frames keeps a single late packet from passing as a resumed
  // console.
  EXPECT_TRUE(until([&] { return frame_count() > stopped_at + 10; }, 5000)) << "frames again after resuming";

  // Ctrl+Q ends the console; it had connected, so the app quits.
  hub->vkb_setstate("Ctrl", true);
  // Ctrl stays down until Q has been pressed and released, so the two arrive as a combination.
  hub->vkb_setstate("Q", true);
  hub->vkb_setstate("Q", false);
  hub->vkb_setstate("Ctrl", false);
  EXPECT_TRUE(until([&] { return quits == 1; }));
  EXPECT_TRUE(until([&] { return home.leftovers().empty(); }, 5000)) << "no process of the environment is left";
}

// The "stream" backend end to end: the package's sound server serves the demo console's beep on
// 127.0.0.1:18081, the hub's AudioStreamer plays it, and SDL's disk driver writes what the
// output plays into a file.
TEST_F(HubE2E, StreamBackendPlaysTheConsolesToneThroughTheOutput) {
  const std::string played = home.root + "/played.raw";
  // SDL reads these variables when audio is opened, so they must be set before the hub starts.
  // They are removed right after, so that later tests in this process do not inherit them; the
  // driver check below confirms that they took effect.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
  PicoBootManager::set_setting("settings", "audio_backend", "stream");
  setup_and_start();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  AudioStreamer* audio = hub->audio_streamer();
  ASSERT_NE(audio, nullptr);
  ASSERT_EQ(audio->output().driver(), "disk");
  ASSERT_TRUE(until([&] { return pixel(64, 100) == 0x1d2b53u; }));
  ASSERT_TRUE(until([&] { return audio->status() == platform::TcpClient::Status::CONNECTED; }))
      << "the client connects to the sound server on its own";

  // The beep: a square wave of amplitude 6000 whose sign changes every 16 samples, the same
  // value on both channels.
  const float high = 6000.0f / 32768.0f;
  struct Played {
    std::size_t high = 0, low = 0, other = 0, runs_of_16 = 0;
  };
  auto read_played = [&] {
    Played p;
    const std::string bytes = testsupport::read_file(played);
    float last = 0;
    std::size_t run = 0;
    // A frame is two 32-bit floats, 8 bytes. The file is still being written, so an incomplete
    // frame at its end is left for the next reading.
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      float f[2];
      std::memcpy(f, bytes.data() + i, sizeof f);
      // Exact comparison works because 6000 / 32768 has a power of two below the line and so fits
      // a float without rounding. A resampled or rescaled sound would end up in other.
      if (f[0] == high && f[1] == high) ++p.high;
      else if (f[0] == -high && f[1] == -high) ++p.low;
      else if (f[0] != 0 || f[1] != 0) ++p.other;
      // A run is counted when the value changes, so one that reaches the end of the file is not
      // counted yet. Silence sets the run back to 1 at every frame and can never reach 16.
      if (f[0] == last && f[0] != 0) {
        ++run;
      } else {
        if (run == 16) ++p.runs_of_16;
        run = 1;
        last = f[0];
      }
    }
    return p;
  };
  Played p;
  const auto deadline = platform::now_ms() + 20000;
  // Starting one second in the past makes the loop press B at once.
  auto last_key = platform::now_ms() - 1000;
  // The loop waits for 3 * 3307 = 9921 frames that are not silent; 3307 frames in 150 ms
  // correspond to about 22050 a second.
  while (platform::now_ms() < deadline && p.high + p.low < 3 * 3307) {  // three beeps of 150 ms
    // Presses come more than 300 ms apart, twice the length of a beep, and are repeated until
    // enough sound has arrived.
    if (platform::now_ms() - last_key > 300) {
      hub->vkb_setstate("B", true);
      hub->vkb_setstate("B", false);
      last_key = platform::now_ms();
    }
    until([] { return false; }, 100);
    // The whole file is read anew each time, so the counts replace the earlier ones and are not
    // added to them.
    p = read_played();
  }
  EXPECT_GE(p.high + p.low, 3u * 3307) << "the beeps reach the output";
  EXPECT_NEAR(double(p.high), double(p.low), 0.1 * double(p.high + p.low));
  EXPECT_EQ(p.other, 0u) << "nothing but the beep's two values and silence";
  // With 9921 frames there are 9921 / 16 = 620 half periods, and at least 310 must be whole. The
  // rest may be cut short where a beep starts, ends or is interrupted.
  EXPECT_GE(p.runs_of_16, (p.high + p.low) / 16 / 2) << "most half periods are whole";
  EXPECT_GT(audio->frames_pushed(), 0u);
}
