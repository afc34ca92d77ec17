// Easing curves and tween chains.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/scene_tree.h"
#include "platform/ui/tween.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

TEST(Ease, ValuesAtChosenTimes) {
  // Reference values from the standard curve formulas (back overshoot 1.70158), computed apart.
  struct Case {
    Ease curve;
    double t;
    double expected;
  } cases[] = {
      {Ease::LINEAR, 0.25, 0.25},
      {Ease::CUBIC_IN, 0.5, 0.125},
      {Ease::CUBIC_IN, 0.2, 0.008},
      {Ease::CUBIC_OUT, 0.5, 0.875},
      {Ease::CUBIC_OUT, 0.2, 0.488},
      {Ease::CUBIC_IN_OUT, 0.25, 0.0625},
      {Ease::CUBIC_IN_OUT, 0.5, 0.5},
      {Ease::CUBIC_IN_OUT, 0.75, 0.9375},
      {Ease::BACK_IN, 0.5, -0.0876975},      // dips below 0 first
      {Ease::BACK_IN, 0.2, -0.0464506},
      {Ease::BACK_OUT, 0.5, 1.0876975},      // overshoots past 1
      {Ease::BACK_OUT, 0.8, 1.0464506},
      {Ease::BACK_IN_OUT, 0.25, -0.0996818},
      {Ease::BACK_IN_OUT, 0.5, 0.5},
      {Ease::BACK_IN_OUT, 0.75, 1.0996818},
      {Ease::BACK_OUT, 1.5, 1.0},  // clamped time
      {Ease::BACK_IN, -1.0, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ease(c.curve, c.t), c.expected, 1e-6) << "curve " << int(c.curve) << " t=" << c.t;
  for (Ease e : {Ease::LINEAR, Ease::CUBIC_IN, Ease::CUBIC_OUT, Ease::CUBIC_IN_OUT, Ease::BACK_IN, Ease::BACK_OUT,
                 Ease::BACK_IN_OUT}) {
    // Even the curves that leave the range in between must start at 0 and end at 1, or a tween
    // would miss its start or target.
    EXPECT_NEAR(ease(e, 0.0), 0.0, 1e-12);
    EXPECT_NEAR(ease(e, 1.0), 1.0, 1e-12);
  }
}

TEST(Ease, BackOutPeaksAboveOne) {
  double peak = 0;
  for (int i = 0; i <= 1000; ++i) peak = std::max(peak, ease(Ease::BACK_OUT, i / 1000.0));
  EXPECT_NEAR(peak, 1.1, 0.001);  // the classic 10 % overshoot of s = 1.70158
}

TEST(Tween, SequentialParallelAndFinished) {
  auto tree = make_tree();
  auto* owner = tree->root()->make_child<Node>("Owner");
  float x = -1, y = -1, z = -1;
  std::vector<std::string> log;
  auto tw = tree->create_tween(owner);
  // parallel() joins the next step to the one before it, so x and y start together. The call waits
  // for the longer of the two, and z waits for the call.
  tw->to([&](float v) { x = v; }, 0, 100, 1.0, Ease::LINEAR)
      .parallel()
      .to([&](float v) { y = v; }, 10, 20, 0.5, Ease::CUBIC_OUT)
      .call([&] { log.push_back("between"); })
      .to([&] { return x; }, [&](float v) { z = v; }, 0, 1.0, Ease::LINEAR)  // starts from x's value then
      .on_finished([&] { log.push_back("done"); });
  EXPECT_EQ(x, -1) << "nothing moves before the next step";
  tree->step(0.25);
  EXPECT_FLOAT_EQ(x, 25);
  // y is halfway through its 0.5 s, where the curve gives 0.875, so it stands at 18.75.
  EXPECT_NEAR(y, 10 + 10 * ease(Ease::CUBIC_OUT, 0.5), 1e-4);
  EXPECT_EQ(z, -1);
  tree->step(0.5);
  EXPECT_FLOAT_EQ(x, 75);
  EXPECT_FLOAT_EQ(y, 20) << "the shorter parallel step ends exactly on its target";
  EXPECT_TRUE(log.empty());
  tree->step(0.5);  // 0.25 s ends the first step, the rest goes to the next ones
  EXPECT_FLOAT_EQ(x, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"between"}));
  // The step began at 0.75 s, so 0.25 s of it finish x and 0.25 s are left for z. z reads its
  // start only now, when x is 100, and has come down to 75.
  EXPECT_NEAR(z, 100 - 100 * 0.25, 1e-3);
  tree->step(1.0);
  EXPECT_FLOAT_EQ(z, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"between", "done"}));
  EXPECT_FALSE(tw->is_running());
  EXPECT_EQ(tree->running_tweens(), 0u);
}

TEST(Tween, BackCurveOvershootsThroughTheSetter) {
  auto tree = make_tree();
  float v = 0, peak = 0;
  tree->create_tween()->to([&](float f) { v = f; peak = std::max(peak, f); }, 0, 1, 1.0, Ease::BACK_OUT);
  // Among these samples the highest is near 0.6 s, at about 1.099, comfortably over the bound
  // below.
  for (int i = 0; i < 10; ++i) tree->step(0.1);
  EXPECT_GT(peak, 1.05f);
  EXPECT_FLOAT_EQ(v, 1);
}

TEST(Tween, KilledOrOrphanedTweensStop) {
  auto tree = make_tree();
  float a = 0, b = 0;
  bool finished = false;
  auto* owner = tree->root()->make_child<Node>("Owner");
  auto killed = tree->create_tween();
  killed->to([&](float v) { a = v; }, 0, 1, 1.0).on_finished([&] { finished = true; });
  tree->create_tween(owner)->to([&](float v) { b = v; }, 0, 1, 1.0);
  tree->step(0.5);
  killed->kill();
  owner->queue_free();
  // Zero time lets the owner go without moving either value past 0.5.
  tree->step(0.0);  // frees the owner
  // A tween still running would reach 0.9 here, so values of 0.5 prove that both stopped. The
  // killed one also doesn't report that it finished.
  tree->step(0.4);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  EXPECT_FALSE(finished);
  EXPECT_EQ(tree->running_tweens(), 0u);
}

}  // namespace
