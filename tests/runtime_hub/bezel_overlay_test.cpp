// The bezel overlay on the main screen, headless: fitted over the picture after every layout pass,
// blocky at once and sharp half a second later (made on the worker pool), sharp at once for a
// size seen before, per orientation, reloaded when its file changes, and dimmed while the user
// drags in customization mode.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "headless_hub.h"
#include "widgets/app_theme.h"

namespace {

using namespace runtime;
namespace ui = platform::ui;
namespace pi = platform::input;
using display::DisplayState;
using platform::Rect;
using platform::Vec2;

// A 400 × 300 frame of one colour with a 128 × 128 window at (100, 50).
void write_bezel(const std::string& path, platform::media::Rgba frame) {
  platform::media::Image img(400, 300);
  img.fill(frame);
  for (int y = 50; y < 178; ++y)
    for (int x = 100; x < 228; ++x) img.set_pixel(x, y, {0, 0, 0, 0});
  ASSERT_TRUE(platform::media::save_png(img, path));
}

struct BezelFixture : testsupport::HeadlessHub {
  std::string pub;

  void SetUp() override {
    HeadlessHub::SetUp();
    DisplayState::controls_mode = display::ControlsMode::DISABLED;
    pub = PicoBootManager::PUBLIC_FOLDER();
    platform::fs::make_dirs(pub);
  }
  // Past the half second, and until the worker's sharp picture has arrived.
  bool until_sharp() {
    frames(35);
    for (int i = 0; i < 400 && !hub->bezel_overlay()->showing_sharp(); ++i) {
      platform::sleep_ms(5);
      frames(1);
    }
    return hub->bezel_overlay()->showing_sharp();
  }
  display::BezelOverlay* overlay() const { return hub->bezel_overlay(); }
};

TEST_F(BezelFixture, FitsOverThePictureBlockyFirstThenSharp) {
  write_bezel(pub + "/bezel.png", {200, 30, 30, 255});
  PicoVideoStreamer::set_bezel_enabled(true);
  std::vector<Rect> updates;
  open(1280, 720);
  hub->bezel_layout_updated.subscribe(hub, [&](Rect r, Vec2) { updates.push_back(r); });
  ASSERT_TRUE(overlay()->is_bezel_loaded());
  EXPECT_EQ(overlay()->name(), "BezelOverlay");
  EXPECT_TRUE(overlay()->is_visible());
  // The picture 640 × 640 at (320, 40): scale 5, the bezel 2000 × 1500 at (−180, −210).
  EXPECT_EQ(hub->get_display_rect(), (Rect{320, 40, 640, 640}));
  EXPECT_EQ(overlay()->global_rect(), (Rect{-180, -210, 2000, 1500}));
  EXPECT_EQ(hub->get_current_bezel_rect(), (Rect{-180, -210, 2000, 1500}));
  EXPECT_EQ(overlay()->shown_texture(), overlay()->current_entry()->nearest_texture);
  EXPECT_EQ(overlay()->shown_texture()->filter(), platform::gfx::Filter::Nearest);
  ASSERT_TRUE(until_sharp());
  EXPECT_EQ(overlay()->shown_texture()->width(), 2000);

  // A new size: blocky again; back to the first: sharp at once, without the blocky step.
  tree->set_viewport_size({1000, 600});
  frames(2);
  EXPECT_FALSE(overlay()->showing_sharp());
  ASSERT_TRUE(until_sharp());
  tree->set_viewport_size({1280, 720});
  frames(1);
  EXPECT_TRUE(overlay()->showing_sharp());
  EXPECT_EQ(overlay()->shown_texture()->width(), 2000);
  EXPECT_FALSE(updates.empty());
  EXPECT_EQ(updates.back(), (Rect{-180, -210, 2000, 1500}));
}

TEST_F(BezelFixture, FollowsThePictureWhileHiddenAndPerOrientation) {
  write_bezel(pub + "/bezel.png", {200, 30, 30, 255});
  write_bezel(pub + "/bezel_portrait.png", {30, 200, 30, 255});
  std::vector<Rect> updates;
  open(1280, 720);
  hub->bezel_layout_updated.subscribe(hub, [&](Rect r, Vec2) { updates.push_back(r); });
  EXPECT_FALSE(overlay()->is_visible()) << "switched off by default";
  // The user drags the picture: the hidden bezel follows, so themed controls do too.
  PicoVideoStreamer::set_display_drag_offset({100, 0}, true);
  frames(2);
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.back().x, -80);

  // Portrait takes its own file.
  tree->set_viewport_size({540, 960});
  frames(3);
  ASSERT_TRUE(overlay()->is_bezel_loaded());
  const auto& cache = overlay()->cache();
  EXPECT_EQ(cache.size(), 2u) << "both loaded ahead";
  EXPECT_EQ(overlay()->current_entry(), &cache.at(pub + "/bezel_portrait.png"));
  const Rect d = hub->get_display_rect();
  EXPECT_EQ(overlay()->global_rect().x, d.x - 100 * d.w / 128);
}

TEST_F(BezelFixture, ReloadsAChangedFileAndDimsWhileCustomizing) {
  write_bezel(pub + "/bezel.png", {200, 30, 30, 255});
  PicoVideoStreamer::set_bezel_enabled(true);
  open(1280, 720);
  ASSERT_TRUE(overlay()->is_bezel_loaded());
  EXPECT_EQ(overlay()->current_entry()->original_image->pixel(0, 0).r, 200);
  platform::sleep_ms(1100);  // a modification time of its own
  write_bezel(pub + "/bezel.png", {10, 10, 200, 255});
  platform::LogCapture log;
  overlay()->_initial_load();
  EXPECT_TRUE(log.contains("BezelOverlay: Forcing reload..."));
  EXPECT_TRUE(log.contains("BezelOverlay: File changed, reloading: " + pub + "/bezel.png"));
  EXPECT_EQ(overlay()->current_entry()->original_image->pixel(0, 0).b, 200);

  // A finger down in customization mode dims it to 40 %.
  PicoVideoStreamer::set_display_drag_enabled(true);
  frames(1);
  tree->push_event(pi::make_touch(0, {640, 360}, true));
  EXPECT_FLOAT_EQ(overlay()->opacity(), 0.4f);
  tree->push_event(pi::make_touch(0, {640, 360}, false));
  EXPECT_FLOAT_EQ(overlay()->opacity(), 1.0f);

  // Without a file there is no bezel and no rectangle.
  platform::fs::remove(pub + "/bezel.png");
  overlay()->_initial_load();
  EXPECT_FALSE(overlay()->is_bezel_loaded());
  EXPECT_EQ(hub->get_current_bezel_rect(), Rect{});
}

}  // namespace
