// The arranger's layout pass as a pure function: scales, the fit in landscape, the clamping of
// the user's offset, the move for the system keyboard and the rules of the portrait controls.
#include <gtest/gtest.h>

#include "display/layout_pass.h"

namespace {

using namespace display;
using platform::Rect;
using platform::Vec2;

// The layout takes the orientation from the window's size, so this and landscape() fill in the
// same fields and differ only in what callers pass. The controls test sends 1280 x 720 through
// this one and still gets a landscape layout.
LayoutInput portrait(float w, float h) {
  LayoutInput in;
  in.window = {w, h};
  in.active_area = Rect{0, 0, 128, 240};
  return in;
}

LayoutInput landscape(float w, float h) {
  LayoutInput in;
  in.window = {w, h};
  in.active_area = Rect{0, 0, 128, 240};
  return in;
}

TEST(LayoutPass, Scales) {
  struct Case {
    const char* what;
    LayoutInput in;
    bool integer;
    float zoom;
    bool controller;
    bool landscape;
    // The base is the smaller ratio of window to content, rounded down for integer scaling and at
    // least 1. For 540 x 960 that is min(540 / 128, 960 / 240) = min(4.2, 4) = 4; for 1240 x 1000
    // with a controller it is min(1240 / 128, 1000 / 128) = min(9.7, 7.8), so 7.
    float base, picture;
  } cases[] = {
      {"a square window is landscape: 248 units wide", landscape(1000, 1000), true, 1, false, true, 4, 4},
      {"tiny landscape still scales 1", landscape(100, 80), true, 1, false, true, 1, 1},
      {"tiny portrait still scales 1", portrait(60, 100), true, 1, false, false, 1, 1},
      {"portrait phone: the 128 x 240 area", portrait(540, 960), true, 1, false, false, 4, 4},
      {"integer: zoom 0.5 on raw 3.4", portrait(435.2f, 900), true, 0.5f, false, false, 3, 1},
      {"not integer: zoom 0.5 on raw 3.4", portrait(435.2f, 900), false, 0.5f, false, false, 3.4f, 1.7f},
      {"landscape: fit 248 units without a controller", landscape(1240, 1000), true, 1, false, true, 5, 5},
      {"landscape: 128 units with one, the picture grows", landscape(1240, 1000), true, 1, true, true, 7, 7},
      {"portrait with a controller: the picture alone", portrait(540, 960), true, 1, true, false, 4, 4},
      {"zoom 2 doubles the picture, not the base", landscape(1280, 720), true, 2, false, true, 5, 10},
  };
  // Taken by value because the loop writes the case's settings into its own copy of the input.
  for (auto c : cases) {
    c.in.integer_scaling = c.integer;
    c.in.zoom = c.zoom;
    c.in.controller_connected = c.controller;
    const LayoutResult r = compute_layout(c.in);
    EXPECT_EQ(r.landscape, c.landscape) << c.what;
    EXPECT_NEAR(r.base_scale, c.base, 1e-4) << c.what;
    EXPECT_NEAR(r.picture_scale, c.picture, 1e-4) << c.what;
    // The holder carries only the zoom on top of the base scale: with zoom 2 the picture is at 10
    // over a base of 5, so the holder is at 2.
    EXPECT_NEAR(r.holder_scale, c.picture / c.base, 1e-4) << c.what;
  }
}

TEST(LayoutPass, PlacesThePictureAndClampsTheOffset) {
  struct Case {
    const char* what;
    LayoutInput in;
    float zoom;
    Vec2 offset;
    // In window pixels, like the offset. At 1280 x 720 the picture is 128 x 5 = 640 wide, which
    // leaves (1280 - 640) / 2 = 320 each way and 40 vertically. At zoom 4 the same sum gives -640,
    // which puts the picture from -1280 to 1280, its right edge on the window's.
    Vec2 clamped;
    Vec2 holder;  // arranger units
    // Landscape counts from the window's middle; portrait starts at the left edge of the centred
    // area, (540 - 128 x 4) / 2 = 14.
    Vec2 arranger;
  } cases[] = {
      {"landscape: centred", landscape(1280, 720), 1, {0, 0}, {0, 0}, {0, 0}, {640, 360}},
      {"landscape: dragged past the edges stops at them", landscape(1280, 720), 1, {500, -100}, {320, -40}, {64, -8},
       {640, 360}},
      // 20 × 128 = 2560 pixels: wider and higher than the window, the far edges meet.
      {"landscape: zoomed beyond the window", landscape(1280, 720), 4, {0, 0}, {-640, -920}, {-128, -184}, {640, 360}},
      {"portrait: the picture 12 units down", portrait(540, 960), 1, {0, 0}, {0, 0}, {0, 12}, {14, 0}},
      {"portrait: dragged left beyond the edge", portrait(540, 960), 1, {-100, 20}, {-14, 20}, {-3.5f, 17}, {14, 0}},
  };
  for (auto c : cases) {
    c.in.zoom = c.zoom;
    c.in.drag_offset = c.offset;
    const LayoutResult r = compute_layout(c.in);
    EXPECT_EQ(r.drag_offset, c.clamped) << c.what;
    EXPECT_EQ(r.holder_position, c.holder) << c.what;
    EXPECT_EQ(r.arranger_position, c.arranger) << c.what;
    EXPECT_EQ(r.holder_centered, r.landscape) << c.what;
  }
}

TEST(LayoutPass, SystemKeyboardMovesThePictureOnlyWhenItWouldCoverIt) {
  // Portrait 540 x 960, base and picture scale 4: the picture's bottom plus 32 x 4 is at 688.
  struct Case {
    const char* what;
    LayoutInput in;
    int keyboard;
    bool full_keyboard;
    // In arranger units, taken off the holder's height: a shift of 64 moves a portrait picture
    // from 12 to -52. The test is strict: a keyboard of 273 has its top at 960 - 273 = 687, above
    // the limit of 688, while 272 meets it exactly and moves nothing.
    int shift;
    float free_y;
  } cases[] = {
      {"no keyboard", portrait(540, 960), 0, false, 0, 0},
      {"its top at 760: clear of the picture", portrait(540, 960), 200, false, 0, 0},
      {"its top at 687: covers the margin", portrait(540, 960), 273, false, 64, 0},
      {"its top at 688: just clear", portrait(540, 960), 272, false, 0, 0},
      {"landscape 1280 x 720: bottom 360 + 320 + 160 = 840 > 720 - 10", landscape(1280, 720), 10, false, 64, 0},
  };
  for (auto c : cases) {
    c.in.keyboard_height = c.keyboard;
    c.in.full_keyboard = c.full_keyboard;
    const LayoutResult r = compute_layout(c.in);
    EXPECT_EQ(r.shift, c.shift) << c.what;
    if (!r.landscape) {
      EXPECT_EQ(r.holder_position.y, 12.0f - float(c.shift)) << c.what;
    }
  }
  // With the full keyboard the free space may go negative, down to -92 units.
  LayoutInput in = portrait(540, 960);
  // The keyboard's top at 560 lies above 688, so the shift of 64 applies. The area fills the
  // height, 240 x 4 = 960, and the expected value is max(-368, -64) = -64 pixels.
  in.keyboard_height = 400;
  in.full_keyboard = true;
  in.center_y = true;
  EXPECT_EQ(compute_layout(in).free_space.y, std::max(-92.0f * 4, 960.0f - 240 * 4 - 64));
  in.full_keyboard = false;
  // Without the full keyboard the free space stops at zero.
  EXPECT_EQ(compute_layout(in).free_space.y, 0.0f);
}

TEST(LayoutPass, PortraitControlsAndTheFullKeyboard) {
  struct Case {
    // The rows fix the order of precedence: landscape beats the full keyboard, that beats the
    // mode, and the controller counts only in AUTO. The first two rows set the weaker rules to the
    // opposite answer, so swapping the checks would show.
    const char* what;
    Vec2 window;
    bool full;
    ControlsMode mode;
    bool controller;
    bool visible;
  } cases[] = {
      {"landscape: never", {1280, 720}, true, ControlsMode::FORCE, false, false},
      {"full keyboard: always", {540, 960}, true, ControlsMode::DISABLED, true, true},
      {"disabled", {540, 960}, false, ControlsMode::DISABLED, false, false},
      {"forced, even with a controller", {540, 960}, false, ControlsMode::FORCE, true, true},
      {"auto with a controller", {540, 960}, false, ControlsMode::AUTO, true, false},
      {"auto without", {540, 960}, false, ControlsMode::AUTO, false, true},
  };
  for (const auto& c : cases) {
    LayoutInput in = portrait(c.window.x, c.window.y);
    in.full_keyboard = c.full;
    in.controls_mode = c.mode;
    in.controller_connected = c.controller;
    EXPECT_EQ(compute_layout(in).portrait_controls_visible, c.visible) << c.what;
  }

  // The PocketCHIP keyboard spans 98 % of the window, centred 81.5 units above the anchor.
  LayoutInput in = portrait(540, 960);
  in.full_keyboard = true;
  in.pocketchip_size = {360, 100};
  LayoutResult r = compute_layout(in);
  // The arranger's scale of 4 is divided out: 529.2 / 1440 = 0.3675, so the keyboard is 132.3
  // units wide, a little more than the 128 of the area.
  const float s = 0.98f * 540 / (360 * 4);
  EXPECT_NEAR(r.pocketchip_scale.x, s, 1e-5);
  // Half the scaled width is taken from the area's middle at 64, giving -2.15: the keyboard sticks
  // out equally on both sides.
  EXPECT_NEAR(r.pocketchip_position.x, 64 - 180 * s, 1e-4);
  EXPECT_NEAR(r.pocketchip_position.y, -81.5f - 50 * s, 1e-4);
}

}  // namespace
