// Kinetic scrolling in the scroll area, driven by pushed touch and mouse events and fixed frames.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/kinetic.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// A 200 × 100 area over 100 rows of 50: the scroll runs from 0 to 4900.
struct LongList {
  std::unique_ptr<SceneTree> tree = make_tree();
  ScrollContainer* scroll = tree->root()->make_child<ScrollContainer>("Scroll");
  std::vector<Button*> rows;
  LongList() {
    scroll->set_rect({0, 0, 200, 100});
    auto* list = scroll->make_child<VBox>("List");
    list->set_separation(0);
    for (int i = 0; i < 100; ++i) {
      auto* b = list->make_child<Button>("Row" + std::to_string(i));
      make_bare(b);
      b->set_custom_minimum_size({0, 50});
      rows.push_back(b);
    }
    tree->update_layout();
  }
  float y() const { return scroll->scroll().y; }
  // Steps until the fling ends (at most 10 s); returns the frames it took.
  int settle(double dt = 1.0 / 60) {
    int frames = 0;
    while (scroll->is_flinging() && frames < int(10 / dt)) {
      scroll->tree()->step(dt);
      ++frames;
    }
    return frames;
  }
};

enum class Device { TOUCH, MOUSE };

// A drag that moves by steps[i] in frame i (one motion a frame, as the platform reports), let
// go in the frame of the last motion unless `rest` frames pass without motion first.
void drag(SceneTree& t, Device d, Vec2 from, const std::vector<float>& steps, int rest = 0, double dt = 1.0 / 60) {
  Vec2 p = from;
  if (d == Device::TOUCH) touch_down(t, p);
  else t.push_event(input::make_mouse_button(input::MouseButton::Left, true, p, input::MASK_LEFT));
  for (float dy : steps) {
    t.step(dt);
    Vec2 next{p.x, p.y + dy};
    if (d == Device::TOUCH) touch_move(t, p, next);
    else t.push_event(input::make_mouse_motion(next, next - p, input::MASK_LEFT));
    p = next;
  }
  for (int i = 0; i < rest; ++i) t.step(dt);
  if (d == Device::TOUCH) touch_up(t, p);
  else t.push_event(input::make_mouse_button(input::MouseButton::Left, false, p, 0));
}

// `frames` equal steps of `dy`.
std::vector<float> steady(float dy, int frames) { return std::vector<float>(std::size_t(frames), dy); }

TEST(KineticScroll, ReleasedWhileMovingFlingsOnAndSlowsToAStop) {
  for (Device d : {Device::TOUCH, Device::MOUSE}) {
    SCOPED_TRACE(d == Device::TOUCH ? "touch" : "mouse");
    LongList s;
    // 20 pixels a frame upwards at 60 frames a second: the content follows at 1200 px/s.
    drag(*s.tree, d, {100, 90}, steady(-20, 5));
    EXPECT_FLOAT_EQ(s.y(), 100);
    ASSERT_TRUE(s.scroll->is_flinging());
    EXPECT_NEAR(s.scroll->fling_velocity().y, 1200, 1);
    float last_step = 1e9f, before = s.y();
    for (int i = 0; i < 30; ++i) {
      const float at = s.y();
      s.tree->step(1.0 / 60);
      const float moved = s.y() - at;
      EXPECT_GT(moved, 0);
      EXPECT_LT(moved, last_step) << "it slows down, frame " << i;
      last_step = moved;
    }
    EXPECT_GT(s.y(), before + 200);
    s.settle();
    EXPECT_FALSE(s.scroll->is_flinging());
    // The whole glide of an exponential slow-down from 1200 to the stop speed.
    EXPECT_NEAR(s.y() - 100, (1200 - Fling::STOP_SPEED) / Fling::FRICTION, 2);
    const float stopped = s.y();
    s.tree->step(1.0 / 60);
    EXPECT_EQ(s.y(), stopped);
  }
}

TEST(KineticScroll, VelocityComesFromTheRecentMotionAndEndsWithARest) {
  LongList s;
  // One jumpy last step (60 px in a frame) does not decide the fling: 140 px over 5 frames do.
  drag(*s.tree, Device::TOUCH, {100, 90}, {-20, -20, -20, -20, -60});
  ASSERT_TRUE(s.scroll->is_flinging());
  EXPECT_NEAR(s.scroll->fling_velocity().y, 140 * 60 / 5.0f, 1);
  s.settle();
  // Only the last tenth of a second counts: a slow start does not drag a quick flick down.
  const float at = s.y();
  drag(*s.tree, Device::TOUCH, {100, 90}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -12, -12, -12});
  EXPECT_FLOAT_EQ(s.y(), at + 48);
  EXPECT_NEAR(s.scroll->fling_velocity().y, (12 * 3 + 1 * 3) * 60 / 6.0f, 1);
  s.settle();
  // Held still for 10 frames before letting go: the finger had stopped.
  const float rested = s.y();
  drag(*s.tree, Device::TOUCH, {100, 90}, steady(-20, 5), 10);
  EXPECT_FALSE(s.scroll->is_flinging());
  EXPECT_FLOAT_EQ(s.y(), rested + 100);
  // Inside the dead zone the press stays a tap on the row.
  int pressed = 0;
  for (Button* b : s.rows) b->pressed.subscribe(b, [&] { ++pressed; });
  drag(*s.tree, Device::TOUCH, {100, 60}, steady(-3, 2));
  EXPECT_FALSE(s.scroll->is_flinging());
  EXPECT_EQ(pressed, 1);
}

TEST(KineticScroll, FasterFlingsGoFurtherAtAnyFrameRate) {
  struct Case {
    float px_per_frame;
    double dt;
  };
  // The same finger speed (px/s) stepped at 30, 60 and 144 frames a second, and faster ones.
  const Case cases[] = {{-10, 1.0 / 60}, {-20, 1.0 / 30}, {-10.0f * 60 / 144, 1.0 / 144}, {-20, 1.0 / 60}, {-40, 1.0 / 60}};
  float travel[5];
  for (int i = 0; i < 5; ++i) {
    LongList s;
    drag(*s.tree, Device::TOUCH, {100, 95}, steady(cases[i].px_per_frame, int(0.08 / cases[i].dt)), 0, cases[i].dt);
    const float released = s.y();
    ASSERT_TRUE(s.scroll->is_flinging()) << i;
    s.settle(cases[i].dt);
    travel[i] = s.y() - released;
  }
  EXPECT_NEAR(travel[1], travel[0], 1.5f) << "30 fps glides as far as 60 fps";
  EXPECT_NEAR(travel[2], travel[0], 1.5f) << "144 fps glides as far as 60 fps";
  EXPECT_GT(travel[3], travel[0] * 1.8f);
  EXPECT_GT(travel[4], travel[3] * 1.8f);
}

TEST(KineticScroll, StopsAtEitherEndAndNeverPassesIt) {
  LongList s;
  const float end = s.scroll->max_scroll().y;
  s.scroll->set_scroll({0, end - 300});
  drag(*s.tree, Device::TOUCH, {100, 95}, steady(-40, 3));  // 2400 px/s: would glide ~800 past
  ASSERT_TRUE(s.scroll->is_flinging());
  int frames = 0;
  while (s.scroll->is_flinging() && frames++ < 600) {
    s.tree->step(1.0 / 60);
    ASSERT_LE(s.y(), end);
  }
  EXPECT_FLOAT_EQ(s.y(), end);
  EXPECT_LT(frames, 40) << "the fling ends where it meets the end, it does not idle there";

  // And downwards, back to the start.
  s.scroll->set_scroll({0, 250});
  drag(*s.tree, Device::TOUCH, {100, 5}, steady(40, 3));
  ASSERT_TRUE(s.scroll->is_flinging());
  while (s.scroll->is_flinging() && frames++ < 1200) {
    s.tree->step(1.0 / 60);
    ASSERT_GE(s.y(), 0);
  }
  EXPECT_EQ(s.y(), 0);
}

TEST(KineticScroll, APressStopsTheFlingAndPressesNothing) {
  LongList s;
  drag(*s.tree, Device::TOUCH, {100, 90}, steady(-30, 4));
  s.tree->step(1.0 / 60);
  ASSERT_TRUE(s.scroll->is_flinging());
  int pressed = 0;
  for (Button* b : s.rows) b->pressed.subscribe(b, [&] { ++pressed; });

  touch_down(*s.tree, {100, 50});
  EXPECT_FALSE(s.scroll->is_flinging());
  const float held = s.y();
  for (int i = 0; i < 10; ++i) s.tree->step(1.0 / 60);
  EXPECT_EQ(s.y(), held);
  touch_up(*s.tree, {100, 50});
  EXPECT_EQ(pressed, 0) << "the press that stops a fling is not a tap on the row";
  tap(*s.tree, {100, 50});
  EXPECT_EQ(pressed, 1) << "the next one is";

  // Code and the wheel take over from a fling too.
  drag(*s.tree, Device::TOUCH, {100, 90}, steady(-30, 4));
  ASSERT_TRUE(s.scroll->is_flinging());
  s.scroll->scroll_to({0, 10}, 0.1);
  EXPECT_FALSE(s.scroll->is_flinging());
  for (int i = 0; i < 10; ++i) s.tree->step(1.0 / 60);
  EXPECT_FLOAT_EQ(s.y(), 10);
}

}  // namespace
