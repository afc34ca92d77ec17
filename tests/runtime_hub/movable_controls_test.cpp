// Movable controls on the main screen, headless over the hub: their own orientation's record,
// dragging and scaling in layout customization, the theme's place relative to the bezel, the
// user's place winning over the theme's, and the reset.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/layout_helper.h"
#include "display/repositionable_control.h"
#include "display/theme_manager.h"
#include "platform/media/png.h"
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
using display::LayoutHelper;
using display::RepositionableControl;
using platform::Rect;
using platform::Vec2;

// A 400 × 300 bezel with its 128 × 128 window at (100, 50).
void write_bezel(const std::string& path) {
  platform::media::Image img(400, 300);
  img.fill({200, 30, 30, 255});
  // Both ranges are half-open: rows 50 to 177 and columns 100 to 227 become fully transparent, 128
  // pixels each way.
  for (int y = 50; y < 178; ++y)
    for (int x = 100; x < 228; ++x) img.set_pixel(x, y, {0, 0, 0, 0});
  // A failed assertion returns from this helper only; the caller carries on and the test is merely
  // marked as failed.
  ASSERT_TRUE(platform::media::save_png(img, path));
}

// The parent takes ownership, so the returned pointer is good only as long as the tree keeps the
// control. Position and size are set before the control joins the tree; this first position is the
// one a layout reset is expected to bring back.
RepositionableControl* add_movable(ui::Node* parent, const std::string& name, Vec2 pos, Vec2 size = {20, 10}) {
  auto c = std::make_unique<RepositionableControl>(name);
  c->set_position(pos);
  c->set_size(size);
  return parent->add_child(std::move(c));
}

struct MovableFixture : testsupport::HeadlessHub {
  void SetUp() override {
    HeadlessHub::SetUp();
    // Set after the base SetUp, so that nothing done there can overwrite it, and before open(),
    // which each test calls for itself.
    DisplayState::controls_mode = display::ControlsMode::FORCE;
  }
  // Controls added here count as landscape ones, those under kbanchor() as portrait ones. Where a
  // control sits in the tree decides which orientation's record it uses.
  ui::Node* landscape_pads() const { return hub->find("LandscapeUI/Control"); }
  ui::Node* kbanchor() const { return hub->arranger()->kbanchor(); }
  // Sends a press, a single move over the whole distance and a release, with no frame in between.
  // Callers check positions straight afterwards, so the layout has to react to the events
  // themselves.
  void drag(int finger, Vec2 from, Vec2 to) {
    tree->push_event(pi::make_touch(finger, from, true));
    tree->push_event(pi::make_touch_drag(finger, to, to - from));
    tree->push_event(pi::make_touch(finger, to, false));
  }
  // A theme "T" with a landscape layout on the bezel above.
  void theme_with_layout(const std::string& layout_json) {
    // The bezel and the layout are written before the theme is selected, so both are on disk when
    // it is. The tests call this before open(), so the hub starts with the theme already chosen.
    const std::string dir = display::ThemeManager::get_themes_dir() + "/T";
    ASSERT_TRUE(platform::fs::make_dirs(dir));
    write_bezel(dir + "/bezel_landscape.png");
    testsupport::write_file(dir + "/layout_landscape.json", layout_json);
    display::ThemeManager::set_theme("T");
    PicoVideoStreamer::set_bezel_enabled(true);
  }
};

TEST(ThemePoints, MapOntoTheBezelRectangle) {
  // Each axis is scaled by actual size over bezel size and then shifted by the rectangle's corner.
  // In the first row 2000 / 400 = 5, so x = 50 × 5 - 180 = 70 and y = 60 × 5 - 210 = 90. In the
  // third row x keeps its scale and y doubles: 150 × 2 = 300. If either bezel dimension is zero
  // the result is (0, 0), not the rectangle's own corner (10, 20).
  struct Case {
    Vec2 theme_pos, bezel_size;
    Rect actual;
    Vec2 expected;
  } cases[] = {
      {{50, 60}, {400, 300}, {-180, -210, 2000, 1500}, {70, 90}},
      {{0, 0}, {400, 300}, {10, 20, 800, 600}, {10, 20}},
      {{200, 150}, {400, 300}, {0, 0, 400, 600}, {200, 300}},  // per axis
      {{50, 60}, {0, 0}, {10, 20, 800, 600}, {0, 0}},           // no size: top-left of the screen
      {{50, 60}, {400, 0}, {10, 20, 800, 600}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(PicoVideoStreamer::transform_theme_pos(c.theme_pos, c.bezel_size, c.actual), c.expected);
  // Pause is the one of these three whose key is a different word; Escape is only lowercased and
  // dpad stays as it is. A theme's JSON has to use these keys, not the node names.
  EXPECT_EQ(LayoutHelper::get_layout_key_for_node("Pause"), "menu");
  EXPECT_EQ(LayoutHelper::get_layout_key_for_node("Escape"), "escape");
  EXPECT_EQ(LayoutHelper::get_layout_key_for_node("dpad"), "dpad");
}

TEST_F(MovableFixture, EachOrientationKeepsItsOwnRecordAndTheGrabPointStaysUnderTheFinger) {
  open(1280, 720);
  // Both controls are named X on purpose: records are looked up by name and orientation, so a
  // lookup by name alone would mix the two up.
  auto* lx = add_movable(landscape_pads(), "X", {10, 60});
  auto* px = add_movable(kbanchor(), "X", {10, -60});
  frames(2);
  EXPECT_TRUE(LayoutHelper::is_in_landscape_ui(lx));
  EXPECT_FALSE(LayoutHelper::is_in_landscape_ui(px));

  // Outside customization a touch is not the layout's.
  const Rect r = lx->global_rect();
  const Vec2 grab = r.position() + Vec2{5, 5};
  drag(0, grab, grab + Vec2{30, 12});
  EXPECT_EQ(lx->position(), (Vec2{10, 60}));

  PicoVideoStreamer::set_display_drag_enabled(true);
  frames(1);
  tree->push_event(pi::make_touch(0, grab, true));
  EXPECT_EQ(hub->arranger()->selected_control(), lx);
  tree->push_event(pi::make_touch_drag(0, grab + Vec2{30, 12}, {30, 12}));
  // The second move continues the first, so the total is (60, 24). Two steps show that the offset
  // from the grab point does not drift from one move to the next.
  tree->push_event(pi::make_touch_drag(0, grab + Vec2{60, 24}, {30, 12}));
  // The point grabbed is still under the finger, whatever the surface's scale.
  EXPECT_NEAR(lx->global_rect().x, r.x + 60, 0.01);
  EXPECT_NEAR(lx->global_rect().y, r.y + 24, 0.01);
  // Moving changes only the control on screen; the record is written when the finger lifts.
  EXPECT_FALSE(DisplayState::get_control_pos("X", true)) << "saved on release";
  tree->push_event(pi::make_touch(0, grab + Vec2{60, 24}, false));
  ASSERT_TRUE(DisplayState::get_control_pos("X", true));
  // The record holds the position within the parent, not the global one that the finger's
  // coordinates are in.
  EXPECT_EQ(*DisplayState::get_control_pos("X", true), lx->position());
  EXPECT_FLOAT_EQ(DisplayState::get_control_scale("X", true), 1.0f);
  EXPECT_FALSE(DisplayState::get_control_pos("X", false)) << "the portrait X has no record";
  EXPECT_EQ(px->position(), (Vec2{10, -60}));

  // A zoom step scales the selected control and stores the factor.
  hub->arranger()->zoom_step(0.25f);
  // The control stays selected after the finger lifts, so the step applies to it: 1.0 + 0.25 =
  // 1.25.
  EXPECT_FLOAT_EQ(lx->scale().x, 1.25f);
  EXPECT_FLOAT_EQ(DisplayState::get_control_scale("X", true), 1.25f);
  EXPECT_EQ(hub->arranger()->zoom_label_text(), "1.25x");
  // Scaled, it still moves with the finger.
  const Rect z = lx->global_rect();
  drag(0, z.position() + Vec2{5, 5}, z.position() + Vec2{30, 30});
  EXPECT_NEAR(lx->global_rect().x, z.x + 25, 0.01);
  EXPECT_NEAR(lx->global_rect().y, z.y + 25, 0.01);

  // Three fingers on it move nothing.
  const Vec2 before = lx->position();
  const Vec2 c = lx->global_rect().position() + Vec2{4, 4};
  // All three fingers are down before any of them moves, so no move is seen while only one or two
  // are touching.
  for (int f = 0; f < 3; ++f) tree->push_event(pi::make_touch(f, c + Vec2{float(f), 0}, true));
  for (int f = 0; f < 3; ++f) tree->push_event(pi::make_touch_drag(f, c + Vec2{float(f) + 40, 30}, {40, 30}));
  for (int f = 0; f < 3; ++f) tree->push_event(pi::make_touch(f, c + Vec2{float(f) + 40, 30}, false));
  EXPECT_EQ(lx->position(), before);
}

TEST_F(MovableFixture, APinchOfASelectedControlScalesItInSteps) {
  open(1280, 720);
  auto* lx = add_movable(landscape_pads(), "O", {10, 60}, {40, 40});
  frames(2);
  PicoVideoStreamer::set_display_drag_enabled(true);
  frames(1);
  const Rect r = lx->global_rect();
  const Vec2 a = r.position() + Vec2{10, 10}, b = r.position() + Vec2{60, 10};
  tree->push_event(pi::make_touch(0, a, true));
  tree->push_event(pi::make_touch(1, b, true));
  // 50 px apart, then 75.3: × 1.506, kept to 1.51.
  tree->push_event(pi::make_touch_drag(1, b + Vec2{25.3f, 0}, {25.3f, 0}));
  EXPECT_NEAR(lx->scale().x, 1.51f, 1e-4);
  // The scale is already stored while both fingers are still down, unlike a dragged position,
  // which waits for the release.
  EXPECT_NEAR(DisplayState::get_control_scale("O", true), 1.51f, 1e-4);
  EXPECT_EQ(lx->position(), (Vec2{10, 60})) << "two fingers scale, they do not move";
}

TEST_F(MovableFixture, TheThemePlacesControlsOnTheBezelUnlessTheUserDid) {
  theme_with_layout(R"({"bezel_size": [400, 300],
      "controls": {"X": {"x": 50, "y": 60}, "menu": {"x": 0, "y": 0}, "O": {"x": 10}}})");
  // Stands for a place the user saved earlier: it is recorded before the hub opens and before the
  // dpad control exists, which then takes it up when it is added.
  DisplayState::set_control_layout_data("dpad", {3, 4}, 1.5f, true);
  open(1280, 720);
  // The bezel is scaled by 5 so that its window frames the picture: the window's corner (100, 50)
  // lands at (-180 + 500, -210 + 250) = (320, 40), and its 128 pixels become 640, centred in 1280
  // × 720.
  ASSERT_EQ(hub->get_current_bezel_rect(), (Rect{-180, -210, 2000, 1500}));
  auto* x = add_movable(landscape_pads(), "X", {10, 10});
  auto* pause = add_movable(landscape_pads(), "Pause", {20, 20});
  auto* o = add_movable(landscape_pads(), "O", {30, 30});
  auto* dpad = add_movable(landscape_pads(), "dpad", {40, 40});
  frames(2);
  EXPECT_EQ(x->global_rect().position(), (Vec2{70, 90})) << "(50, 60) on the five-times bezel at (-180, -210)";
  // A themed place may lie off the screen; it is not pulled back into view.
  EXPECT_EQ(pause->global_rect().position(), (Vec2{-180, -210})) << "its layout key is \"menu\"";
  EXPECT_EQ(o->position(), (Vec2{30, 30})) << "an entry without y leaves it";
  EXPECT_EQ(dpad->position(), (Vec2{3, 4})) << "the user's place";
  EXPECT_FLOAT_EQ(dpad->scale().x, 1.5f);

  // The bezel follows the picture, and the themed controls follow the bezel; the user's stays.
  platform::LogCapture log;
  PicoVideoStreamer::set_display_drag_offset({100, 0}, true);
  frames(2);
  EXPECT_EQ(x->global_rect().position(), (Vec2{170, 90}));
  EXPECT_EQ(dpad->position(), (Vec2{3, 4}));
  // The theme has no dpad entry at all, yet the skip is logged, so a saved place is noticed
  // whether or not the theme has one to offer.
  EXPECT_TRUE(log.contains("dpad: Skipping theme layout due to user override."));
  EXPECT_TRUE(log.contains("X: Theme applied. (50, 60) -> Global (170, 90)"));

  // A hidden control is not placed; shown again, the next fit places it.
  x->hide();
  PicoVideoStreamer::set_display_drag_offset({0, 0}, true);
  frames(2);
  // The picture is back at offset 0, where X would belong at (70, 90), but the hidden control
  // still has the place from the offset of 100.
  EXPECT_EQ(x->global_rect().position(), (Vec2{170, 90}));
  x->show();
  PicoVideoStreamer::set_display_drag_offset({-20, 0}, true);
  frames(2);
  // Worked out afresh from the current bezel: 70 - 20 = 50. Shifting the stale 170 by the latest
  // change would have given 150.
  EXPECT_EQ(x->global_rect().position(), (Vec2{50, 90}));

  // After a theme change a saved place still wins.
  dpad->movable_layout().reload_layout();
  EXPECT_EQ(dpad->position(), (Vec2{3, 4}));
}

TEST_F(MovableFixture, AZeroBezelSizePutsControlsAtTheScreensCorner) {
  theme_with_layout(R"({"bezel_size": [0, 0], "controls": {"X": {"x": 50, "y": 60}}})");
  open(1280, 720);
  auto* x = add_movable(landscape_pads(), "X", {10, 10});
  frames(2);
  // The bezel itself starts at (-180, -210) at this window size, so the screen's corner here is
  // the zero-size rule and not a scaled position.
  EXPECT_EQ(x->global_rect().position(), (Vec2{0, 0}));
}

TEST_F(MovableFixture, AResetReturnsShownControlsOfItsOrientationOnly) {
  open(1280, 720);
  auto* shown = add_movable(landscape_pads(), "X", {10, 60});
  auto* hidden = add_movable(landscape_pads(), "O", {10, 90});
  auto* portrait = add_movable(kbanchor(), "X", {5, -50});
  frames(2);
  PicoVideoStreamer::set_display_drag_enabled(true);
  frames(1);
  for (auto* c : {shown, hidden}) {
    const Vec2 g = c->global_rect().position() + Vec2{2, 2};
    drag(0, g, g + Vec2{40, 20});
    // The drag has just selected this control, so the zoom step scales it and not the other one.
    hub->arranger()->zoom_step(0.5f);
  }
  const Vec2 hidden_at = hidden->position();
  ASSERT_NE(shown->position(), (Vec2{10, 60}));
  // Writes the record only; the portrait control on screen stays at (5, -50). The values differ
  // from that position, so the checks below can tell the record from the control.
  DisplayState::set_control_layout_data("X", {99, -99}, 2.0f, false);
  // Hidden only after it was moved and scaled, so it has a record for the reset to remove.
  hidden->hide();

  // True selects the landscape orientation, as in the record calls.
  hub->reset_display_layout(true);
  EXPECT_EQ(shown->position(), (Vec2{10, 60}));
  EXPECT_FLOAT_EQ(shown->scale().x, 1.0f);
  EXPECT_EQ(hidden->position(), hidden_at) << "hidden: it stays until the next start";
  EXPECT_FALSE(DisplayState::get_control_pos("O", true)) << "but its record is gone";
  EXPECT_EQ(portrait->position(), (Vec2{5, -50}));
  ASSERT_TRUE(DisplayState::get_control_pos("X", false)) << "the portrait record is kept";
  EXPECT_EQ(*DisplayState::get_control_pos("X", false), (Vec2{99, -99}));
}

}  // namespace
