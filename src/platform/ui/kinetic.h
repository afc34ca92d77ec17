#pragma once
// Kinetic scrolling: how fast a drag was moving when it let go, and the fling that carries the
// motion on and slows it down to a stop.
#include <array>
#include <cstddef>

#include "platform/ui/geometry.h"

namespace platform::ui {

// A pointer's velocity over its recent motion. Samples carry the tree's clock, which advances
// once per frame: motion reported within one frame merges into one sample. Averaging over a
// short window rather than the last step keeps one jittery event from deciding the fling.
class VelocityTracker {
 public:
  // How far back the velocity looks (seconds).
  static constexpr double WINDOW = 0.1;

  void reset(double t, Vec2 pos);
  void add(double t, Vec2 pos);
  // Pixels per second over the samples of the last WINDOW before the newest one; zero when the
  // pointer rested for longer than that (a drag that stopped before letting go).
  Vec2 velocity() const;

 private:
  struct Sample {
    double t = 0;
    Vec2 pos;
  };
  static constexpr std::size_t N = 16;
  const Sample& back(std::size_t i) const { return samples_[(head_ + N - 1 - i) % N]; }

  std::array<Sample, N> samples_{};
  std::size_t head_ = 0;  // where the next sample goes
  std::size_t count_ = 0;
};

// Motion that decays exponentially: v(t) = v0 · e^(−friction·t). Each step moves by the exact
// integral over its dt, so the path does not depend on the frame rate; it stops once the speed
// falls below STOP_SPEED.
class Fling {
 public:
  static constexpr float FRICTION = 3.0f;     // per second: a fling travels v0 / 3 in all
  static constexpr float STOP_SPEED = 20.0f;  // units per second
  static constexpr float MAX_SPEED = 10000.0f;

  // Starts when the speed is above STOP_SPEED; faster than MAX_SPEED is capped.
  void start(Vec2 velocity);
  void stop() { velocity_ = {0, 0}; }
  bool running() const { return velocity_.x != 0 || velocity_.y != 0; }
  Vec2 velocity() const { return velocity_; }
  // The displacement over the next dt seconds; the speed decays accordingly.
  Vec2 advance(double dt);
  // An end was reached along an axis: the motion along it ends there.
  void stop_axis(bool x, bool y);

 private:
  Vec2 velocity_{0, 0};
};

}  // namespace platform::ui
