// The d-pad: directions from the touch's offset off the centre in the d-pad's own units, the order
// in which it lets go and presses, letting go on lift, leave and hide, and its lit slices.
#include "input/dpad.h"
#include "input/gaming_keyboard.h"
#include "onscreen_fixture.h"

namespace onscreen_test {
namespace {

using input::Dpad;
using input::DpadDir;

// SDL scancodes of the arrow keys, as they appear in the key records.
constexpr int LEFT = 80, RIGHT = 79, UP = 82, DOWN = 81;

// Drives the d-pad through the scene tree with offsets from its centre in its own units.
// off_centre() turns them into window positions: at scale 4 the offset {20, 6} lands 80 pixels
// right of the centre and 24 below it. Touch, drag and lift all use finger 0, so they form one
// gesture.
struct DpadTest : OnScreenFixture {
  Dpad* dpad = nullptr;
  // The d-pad at scale 4, so that a window pixel is a quarter of its own unit.
  void build() { dpad = add(input::make_left_pad(), {100, 100}, 4)->find_as<Dpad>("dpad"); }
  platform::Vec2 off_centre(platform::Vec2 v) const { return dpad->to_global(dpad->center_offset() + v); }
  void touch(platform::Vec2 v) { tree->push_event(pi::make_touch(0, off_centre(v), true)); }
  // The relative motion is a constant, so the expected keys follow from the position alone.
  void drag(platform::Vec2 v) { tree->push_event(pi::make_touch_drag(0, off_centre(v), {1, 1})); }
  void lift(platform::Vec2 v) { tree->push_event(pi::make_touch(0, off_centre(v), false)); }
};

// A DpadDir holds the horizontal part first, then the vertical: 0 is left or up, 1 is neither, 2
// is right or down. In the case notes r is the smaller offset divided by the larger, both without
// sign; {20, 6} gives 6 / 20 = 0.3. The last two cases close in on the ratio, between 0.59 and
// 0.61, at which a diagonal begins.
TEST(DpadDirection, DeadZoneAxesAndDiagonals) {
  struct Case {
    platform::Vec2 v;
    DpadDir want;
  } cases[] = {
      {{20, 6}, {2, 1}},    // both axes past 5.4, but r = 0.3: the larger axis only
      {{10, 8}, {2, 2}},    // r = 0.8: a diagonal
      {{4, 4}, {1, 1}},     // 5.66 long, but neither axis past 5.4
      {{5.3f, 0}, {1, 1}},  // inside the dead zone
      {{0, -6}, {1, 0}},
      {{-6, 20}, {1, 2}},
      {{-10, -8}, {0, 0}},
      {{-10, -6.1f}, {0, 0}},  // r = 0.61
      {{-10, -5.9f}, {0, 1}},  // r = 0.59
  };
  for (const Case& c : cases)
    EXPECT_EQ(Dpad::direction_for(c.v), c.want) << c.v.x << "," << c.v.y;
  EXPECT_FLOAT_EQ(Dpad::DEAD_ZONE, 5.4f);
}

TEST_F(DpadTest, TouchesPressTheKeysOfTheirDirection) {
  build();
  touch({20, 6});
  EXPECT_EQ(take(), (Recs{key_rec(RIGHT, true)})) << "right only, in the d-pad's own units";
  drag({10, 8});
  EXPECT_EQ(take(), (Recs{key_rec(DOWN, true)})) << "right is kept, down added";
  // Back inside the dead zone both keys go up, the horizontal one first, while the finger is still
  // down.
  drag({4, 4});
  EXPECT_EQ(take(), (Recs{key_rec(RIGHT, false), key_rec(DOWN, false)}));
  drag({4, 4});
  EXPECT_TRUE(take().empty()) << "an unchanged direction sends nothing";
  lift({4, 4});
  EXPECT_TRUE(take().empty());
}

TEST_F(DpadTest, SlidingAcrossLetsGoBeforePressing) {
  build();
  touch({-20, 0});
  drag({20, 0});
  lift({20, 0});
  // Left goes up before Right goes down, so the game never sees both opposite directions held.
  EXPECT_EQ(take(), (Recs{key_rec(LEFT, true), key_rec(LEFT, false), key_rec(RIGHT, true), key_rec(RIGHT, false)}));
  // Equal offsets give r = 1, a diagonal, so this one touch presses two keys, Left before Up.
  touch({-15, -15});
  drag({0, -20});
  EXPECT_EQ(take(), (Recs{key_rec(LEFT, true), key_rec(UP, true), key_rec(LEFT, false)}))
      << "up-left to up lets go of Left only";
  EXPECT_EQ(dpad->current_dir(), (DpadDir{1, 0}));
  EXPECT_EQ(keys.held_keys(), std::vector<std::string>{"Up"});
}

TEST_F(DpadTest, LetsGoWhenThePointerLeavesAndWhenHidden) {
  build();
  auto mouse = [&](pi::InputEvent e) { tree->push_event(e); };
  mouse(pi::make_mouse_button(pi::MouseButton::Left, true, off_centre({0, 20}), pi::MASK_LEFT));
  mouse(pi::make_mouse_motion(off_centre({-20, 0}), {1, 1}, pi::MASK_LEFT));
  // Leaving lets go of Left although the mouse button is still held, so the button release further
  // down has nothing left to send.
  mouse(pi::make_mouse_motion(off_centre({-40, 0}), {1, 1}, pi::MASK_LEFT));  // off the d-pad
  EXPECT_EQ(take(), (Recs{key_rec(DOWN, true), key_rec(DOWN, false), key_rec(LEFT, true), key_rec(LEFT, false)}));
  mouse(pi::make_mouse_button(pi::MouseButton::Left, false, off_centre({-40, 0}), 0));
  mouse(pi::make_mouse_motion(off_centre({20, 0}), {1, 1}, 0));
  EXPECT_TRUE(take().empty()) << "a hovering mouse steers nothing";

  touch({0, 20});
  // Hiding the d-pad itself lets go at once, with no frame in between; hiding an ancestor, as
  // below, is noticed only when a frame runs.
  dpad->hide();
  EXPECT_EQ(take(), (Recs{key_rec(DOWN, true), key_rec(DOWN, false)}));
  dpad->show();
  touch({0, 20});
  screen->hide();
  frame();
  EXPECT_EQ(take(), (Recs{key_rec(DOWN, true), key_rec(DOWN, false)})) << "an ancestor hidden: on the next frame";
}

// The last argument of packaged() is the red value that red_of() reads back, so a number tells
// which picture is in use: 1 for the base, 2 for the lit one.
TEST_F(DpadTest, LitSlicesAreCellsOfTheLitPicture) {
  packaged("dpad.png", 60, 60, 1);
  packaged("dpad_lit.png", 60, 60, 2);
  build();
  EXPECT_EQ(red_of(dpad->base_texture()), 1);
  touch({-15, -15});
  struct Case {
    const char* slice;
    bool lit;
    platform::Rect cell;
  } cases[] = {
      {"Up", true, {20, 0, 20, 20}},
      {"Down", false, {20, 40, 20, 20}},
      {"Left", true, {0, 20, 20, 20}},
      {"Right", false, {40, 20, 20, 20}},
  };
  const float third = Dpad::DESIGN_SIZE.x / 3;
  for (const Case& c : cases) {
    const auto* s = dpad->slice(c.slice);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->is_visible(), c.lit) << c.slice;
    EXPECT_EQ(red_of(s->texture()), 2);
    // The 60 by 60 picture has cells of 20, so cell / 20 is a column or row number. Right, at {40,
    // 20}, is column 2 and row 1 and belongs at {2 * third, third}.
    EXPECT_EQ(s->rect(), (platform::Rect{c.cell.x / 20 * third, c.cell.y / 20 * third, third, third})) << c.slice;
    EXPECT_EQ(s->pointer_filter(), ui::PointerFilter::IGNORE) << "slices take no touches";
  }
  lift({-15, -15});
  for (const Case& c : cases) EXPECT_FALSE(dpad->slice(c.slice)->is_visible());
}

// The theme picture is twice as wide as high, so the d-pad is stretched to that shape with its
// area kept at 54 * 54 = 2916, about 76.4 by 38.2. original_scale() stays at 1, so a reset does
// not take over the theme's shape.
TEST_F(DpadTest, ThemePictureChangesTheShapeButNotTheResetScale) {
  public_picture("dpad.png", 80, 40, 5);
  public_picture("dpad_pressed.png", 80, 40, 6);
  build();
  EXPECT_EQ(red_of(dpad->base_texture()), 5);
  EXPECT_EQ(red_of(dpad->lit_texture()), 6) << "the pressed picture is the lit one";
  EXPECT_EQ(dpad->z(), 150);
  const platform::Vec2 shown = dpad->size() * dpad->scale();
  EXPECT_FLOAT_EQ(shown.x / shown.y, 2.0f);
  EXPECT_NEAR(shown.x * shown.y, 54.0f * 54.0f, 1e-2);
  EXPECT_EQ(dpad->original_scale(), (platform::Vec2{1, 1}));

  ASSERT_TRUE(platform::fs::remove(runtime::PicoBootManager::PUBLIC_FOLDER() + "/dpad_pressed.png"));
  // 56 / 54 is about 1.037, close enough to square that the scale returns to exactly 1.
  public_picture("dpad.png", 56, 54, 7);  // within 0.05 of square
  dpad->reload_textures();
  EXPECT_EQ(red_of(dpad->base_texture()), 7);
  EXPECT_EQ(dpad->scale(), (platform::Vec2{1, 1}));
  EXPECT_FALSE(dpad->has_press_effect());
  touch({-15, 0});
  EXPECT_FALSE(dpad->slice("Left")->is_visible()) << "no lit picture: nothing lights";
  EXPECT_EQ(take(), (Recs{key_rec(LEFT, true)})) << "but the key goes down";
}

}  // namespace
}  // namespace onscreen_test
