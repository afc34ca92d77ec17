// The arranger on the main screen, headless: the picture's place on the hub, and layout
// customization by touch (drag, pinch, three fingers), by the zoom buttons with their repeat, and
// the reset of one orientation.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sys/ui_queue.h"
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

struct ArrangerFixture : testsupport::HeadlessHub {
  // Belongs to the hub and is filled in by on_hub_added(), so it is null until a test has called
  // open().
  display::Arranger* arranger = nullptr;

  void SetUp() override {
    HeadlessHub::SetUp();
    DisplayState::controls_mode = display::ControlsMode::DISABLED;  // nothing on screen but the picture
  }
  void on_hub_added() override { arranger = hub->arranger(); }
  bool down(int finger, Vec2 at) { return tree->push_event(pi::make_touch(finger, at, true)); }
  bool up(int finger, Vec2 at) { return tree->push_event(pi::make_touch(finger, at, false)); }
  // The movement is passed apart from the new position, so a caller has to supply both. Dragging
  // reads as a sum of movements, pinching as a distance between positions.
  bool move(int finger, Vec2 to, Vec2 rel) { return tree->push_event(pi::make_touch_drag(finger, to, rel)); }
  void customize(bool on) {
    // The mode is a static setting of the streamer, and a frame has to pass before the arranger's
    // state is checked.
    PicoVideoStreamer::set_display_drag_enabled(on);
    frames(1);
  }
};

TEST_F(ArrangerFixture, DraggingThePictureMovesItAndStopsAtTheEdges) {
  open(1280, 720);
  // The 640-pixel square is centred: (1280 - 640) / 2 = 320 across and (720 - 640) / 2 = 40 down.
  ASSERT_EQ(hub->get_display_rect(), (Rect{320, 40, 640, 640}));
  // Outside customization a touch on the picture is the console's.
  down(0, {640, 360});
  EXPECT_EQ(arranger->selected_control(), nullptr);
  up(0, {640, 360});

  customize(true);
  EXPECT_TRUE(down(0, {640, 360}));
  EXPECT_EQ(arranger->selected_control(), arranger->display_container());
  move(0, {700, 380}, {60, 20});
  // The two moves add up to an offset of (60 + 100, 20 + 0) = (160, 20), which shifts the picture
  // from (320, 40) to (480, 60).
  move(0, {800, 380}, {100, 0});
  up(0, {800, 380});
  frames(2);
  EXPECT_EQ(PicoVideoStreamer::get_display_drag_offset(true), (Vec2{160, 20}));
  EXPECT_EQ(hub->get_display_rect(), (Rect{480, 60, 640, 640}));
  // The flag is true for landscape and false for portrait; each keeps an offset of its own.
  EXPECT_EQ(PicoVideoStreamer::get_display_drag_offset(false), (Vec2{0, 0})) << "the other orientation's own";

  // Past the right edge: the stored offset is the clamped one.
  down(0, {800, 400});
  // The sum would be 160 + 700 = 860, but the picture touches the edge at 1280 - 640 - 320 = 320.
  // Storing 860 would make a drag back cover 540 pixels before the picture moved.
  move(0, {1500, 400}, {700, 0});
  up(0, {1500, 400});
  frames(2);
  EXPECT_EQ(PicoVideoStreamer::get_display_drag_offset(true), (Vec2{320, 20}));
  EXPECT_EQ(hub->get_display_rect().x + 640, 1280);
}

TEST_F(ArrangerFixture, TwoFingersPinchTheZoomThreeFingersDoNothing) {
  open(1280, 720);
  customize(true);
  down(0, {600, 360});
  ASSERT_EQ(arranger->selected_control(), arranger->display_container());
  down(1, {700, 360});           // 100 pixels apart
  // The scale is the present distance divided by the distance when the second finger came down,
  // here 150 / 100.
  move(1, {750, 360}, {50, 0});  // 150: factor 1.5
  EXPECT_FLOAT_EQ(PicoVideoStreamer::get_display_scale_modifier(true), 1.5f);
  move(1, {703.3f, 360}, {-46.7f, 0});  // 103.3 -> 1.033, rounded to 1.03
  EXPECT_NEAR(PicoVideoStreamer::get_display_scale_modifier(true), 1.03f, 1e-6);
  // The distance is now 1300 against 100 at the start, a factor of 13, which is cut to the upper
  // limit.
  move(1, {1900, 360}, {1000, 0});  // far apart: at most 4
  EXPECT_FLOAT_EQ(PicoVideoStreamer::get_display_scale_modifier(true), 4.0f);
  up(1, {1900, 360});
  up(0, {600, 360});
  // The scale is set back to 1 and the offset read, not assumed, so the three-finger part compares
  // against a known state.
  PicoVideoStreamer::set_display_scale_modifier(1.0f, true);
  frames(2);
  const Vec2 offset = PicoVideoStreamer::get_display_drag_offset(true);

  // A third finger: neither a pinch nor a drag while three are down.
  down(0, {600, 360});
  down(1, {700, 360});
  down(2, {650, 500});
  move(1, {800, 360}, {100, 0});
  move(0, {500, 360}, {-100, 0});
  EXPECT_FLOAT_EQ(PicoVideoStreamer::get_display_scale_modifier(true), 1.0f);
  EXPECT_EQ(PicoVideoStreamer::get_display_drag_offset(true), offset);
}

TEST_F(ArrangerFixture, ZoomButtonsRepeatFasterAndFaster) {
  open(1280, 720);
  customize(true);
  // A tap selects the picture, and the selection is what brings up the zoom tools.
  down(0, {640, 360});
  up(0, {640, 360});
  frames(1);
  ASSERT_TRUE(arranger->zoom_inner()->is_visible());
  EXPECT_EQ(arranger->zoom_label_text(), "1.00x");
  // Hold the plus button and count the steps, frame by frame at 100 frames a second.
  const Rect plus = arranger->zoom_plus()->global_rect();
  const Vec2 at = ui::centre_of(plus);
  down(0, at);
  std::vector<double> step_times;
  // Read after the press, so the step made at once is not counted among the repeats.
  float last = PicoVideoStreamer::get_display_scale_modifier(true);
  EXPECT_NEAR(last, 1.01f, 1e-6) << "one step at once";
  // Each wait is 0.8 times the one before, so the waits shrink from 0.4 s to the 0.02 s floor in
  // about 1.9 s. Three seconds of frames leave room to measure the floor as well.
  for (int i = 1; i <= 300; ++i) {
    frames(1, 0.01);
    const float now = PicoVideoStreamer::get_display_scale_modifier(true);
    // The small margin keeps float noise from being counted as a step.
    if (now > last + 1e-6f) step_times.push_back(i * 0.01);
    last = now;
  }
  up(0, at);
  ASSERT_GE(step_times.size(), 5u);
  // 0.4 s, then 0.32, 0.256, 0.2048, ... down to 0.02 s between steps.
  EXPECT_NEAR(step_times[0], 0.40, 0.011);
  // A step is noticed only at the end of a 0.01 s frame, so a gap can be off by one frame; the
  // tolerance is just above that.
  EXPECT_NEAR(step_times[1] - step_times[0], 0.32, 0.011);
  EXPECT_NEAR(step_times[2] - step_times[1], 0.256, 0.011);
  EXPECT_NEAR(step_times[3] - step_times[2], 0.2048, 0.011);
  EXPECT_NEAR(step_times.back() - step_times[step_times.size() - 2], 0.02, 0.011);
  const std::size_t count = step_times.size();
  frames(20, 0.01);
  EXPECT_EQ(count, step_times.size());
  EXPECT_EQ(arranger->zoom_label_text().substr(0, 2), "1.") << arranger->zoom_label_text();

  // Leaving the mode clears the selection and hides the tools.
  customize(false);
  frames(1);
  EXPECT_EQ(arranger->selected_control(), nullptr);
  EXPECT_FALSE(arranger->zoom_panel()->is_visible());
  EXPECT_FALSE(arranger->reset_button()->is_visible());
  EXPECT_FALSE(arranger->selection_outline()->is_visible());
}

TEST_F(ArrangerFixture, ResetTouchesOnlyTheCurrentOrientation) {
  // Both orientations get different values before the hub opens, so a reset that touched the wrong
  // one, or mixed the two, would show.
  PicoVideoStreamer::set_display_drag_offset({10, 20}, true);
  PicoVideoStreamer::set_display_scale_modifier(1.5f, true);
  PicoVideoStreamer::set_display_drag_offset({-5, 7}, false);
  PicoVideoStreamer::set_display_scale_modifier(0.75f, false);
  DisplayState::set_control_layout_data("X", {1, 2}, 1.25f, true);
  DisplayState::set_control_layout_data("X", {3, 4}, 0.5f, false);
  // The window is taller than wide, so the reset has to act on the entries stored with false.
  open(540, 960);  // portrait
  customize(true);
  std::vector<bool> resets;
  // The signal carries the orientation that was reset. Collecting it in a list also shows that it
  // was sent once.
  hub->layout_reset.subscribe(hub, [&](bool landscape) { resets.push_back(landscape); });
  ASSERT_TRUE(arranger->reset_button()->is_visible());
  tree->push_event(pi::make_touch(0, ui::centre_of(arranger->reset_button()->global_rect()), true));
  tree->push_event(pi::make_touch(0, ui::centre_of(arranger->reset_button()->global_rect()), false));
  EXPECT_EQ(resets, std::vector<bool>{false});
  EXPECT_EQ(PicoVideoStreamer::get_display_drag_offset(false), (Vec2{0, 0}));
  EXPECT_EQ(PicoVideoStreamer::get_display_scale_modifier(false), 1.0f);
  // The stored position is removed altogether, not set to zero.
  EXPECT_FALSE(DisplayState::get_control_pos("X", false));
  EXPECT_EQ(PicoVideoStreamer::get_display_drag_offset(true), (Vec2{10, 20}));
  EXPECT_EQ(PicoVideoStreamer::get_display_scale_modifier(true), 1.5f);
  EXPECT_EQ(DisplayState::get_control_pos("X", true), (Vec2{1, 2}));
}

}  // namespace
