/*
 * Measures the speed of a drag from timed positions and plays such a speed out as a slowing
 * motion. The tracker keeps its latest samples in a ring, overwriting the oldest. A fling's whole
 * state is its velocity, and zero means it is not running.
 */
#include "platform/ui/kinetic.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
}  // namespace

void VelocityTracker::reset(double t, Vec2 pos) {
  count_ = 0;
  head_ = 0;
  add(t, pos);
}

void VelocityTracker::add(double t, Vec2 pos) {
  // A sample no later than the newest only moves it, so times in the ring strictly increase.
  if (count_ > 0 && back(0).t >= t) {
    samples_[(head_ + N - 1) % N].pos = pos;
    return;
  }
  samples_[head_] = Sample{t, pos};
  head_ = (head_ + 1) % N;
  count_ = std::min(count_ + 1, N);
}

Vec2 VelocityTracker::velocity() const {
  if (count_ < 2) return {0, 0};
  const Sample& newest = back(0);
  // The oldest sample still inside the window; the window counts back from the newest sample,
  // which for a release is the moment of letting go.
  const Sample* oldest = nullptr;
  for (std::size_t i = 1; i < count_; ++i) {
    const Sample& s = back(i);
    // The tiny margin keeps a sample exactly WINDOW old despite rounding.
    if (newest.t - s.t > WINDOW + 1e-9) break;
    oldest = &s;
  }
  if (!oldest) return {0, 0};
  const double span = newest.t - oldest->t;
  if (span <= 0) return {0, 0};
  return (newest.pos - oldest->pos) / float(span);
}

void Fling::start(Vec2 v) {
  const float speed = length(v);
  // The second test catches NaN, which fails the first comparison.
  if (speed <= STOP_SPEED || !std::isfinite(speed)) {
    stop();
    return;
  }
  velocity_ = speed > MAX_SPEED ? v * (MAX_SPEED / speed) : v;
}

Vec2 Fling::advance(double dt) {
  if (!running() || dt <= 0) return {0, 0};
  const float decay = float(std::exp(-double(FRICTION) * dt));
  // At 300 units per second and dt = 0.1 the decay is about 0.741: this step moves 25.9 and leaves
  // a speed of 222.
  const Vec2 moved = velocity_ * ((1.0f - decay) / FRICTION);
  velocity_ = velocity_ * decay;
  if (length(velocity_) < STOP_SPEED) stop();
  return moved;
}

void Fling::stop_axis(bool x, bool y) {
  if (x) velocity_.x = 0;
  if (y) velocity_.y = 0;
}

}  // namespace platform::ui
