/*
 * Runs chains of timed steps and one-shot timers from the frame time passed to advance(). Builder
 * calls append tweeners to steps; advance() feeds dt to the current step and carries what is left
 * into the next, so one long frame can finish several. Both classes hold their owner weakly and
 * stop without their final callback once it is gone.
 */
#include "platform/ui/tween.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

double ease(Ease curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  constexpr double c1 = BACK_OVERSHOOT;
  // The in-out curve runs each half at double speed with this larger overshoot; both halves meet
  // at 0.5 when t is 0.5.
  constexpr double c2 = c1 * 1.525;
  constexpr double c3 = c1 + 1.0;
  switch (curve) {
    case Ease::LINEAR:
      return t;
    case Ease::CUBIC_IN:
      return t * t * t;
    case Ease::CUBIC_OUT: {
      double u = 1.0 - t;
      return 1.0 - u * u * u;
    }
    case Ease::CUBIC_IN_OUT:
      if (t < 0.5) return 4.0 * t * t * t;
      return 1.0 - std::pow(-2.0 * t + 2.0, 3) / 2.0;
    case Ease::BACK_IN:
      return c3 * t * t * t - c1 * t * t;
    case Ease::BACK_OUT: {
      // u runs from -1 to 0, so the curve passes 1 before settling: t = 0.5 gives about 1.088.
      double u = t - 1.0;
      return 1.0 + c3 * u * u * u + c1 * u * u;
    }
    case Ease::BACK_IN_OUT:
      if (t < 0.5) {
        double u = 2.0 * t;
        return u * u * ((c2 + 1.0) * u - c2) / 2.0;
      } else {
        double u = 2.0 * t - 2.0;
        return (u * u * ((c2 + 1.0) * u + c2) + 2.0) / 2.0;
      }
  }
  return t;
}

Tween::Tweener& Tween::add(Tweener tw) {
  // parallel() affects just the next tweener added, and has no effect when no step exists yet.
  if (steps_.empty() || !next_parallel_) steps_.emplace_back();
  next_parallel_ = false;
  steps_.back().tweeners.push_back(std::move(tw));
  return steps_.back().tweeners.back();
}

Tween& Tween::to(Setter set, float from, float to, double seconds, Ease curve) {
  Tweener tw;
  tw.set = std::move(set);
  tw.from = from;
  tw.to = to;
  tw.seconds = std::max(0.0, seconds);
  tw.curve = curve;
  add(std::move(tw));
  return *this;
}

Tween& Tween::to(Getter get, Setter set, float to, double seconds, Ease curve) {
  Tweener tw;
  tw.get = std::move(get);
  tw.set = std::move(set);
  tw.to = to;
  tw.seconds = std::max(0.0, seconds);
  tw.curve = curve;
  add(std::move(tw));
  return *this;
}

Tween& Tween::interval(double seconds) {
  Tweener tw;
  tw.seconds = std::max(0.0, seconds);
  add(std::move(tw));
  return *this;
}

// Has zero length, so it runs as soon as its step begins, even beside a longer parallel tweener.
Tween& Tween::call(std::function<void()> fn) {
  Tweener tw;
  tw.fn = std::move(fn);
  add(std::move(tw));
  return *this;
}

Tween& Tween::parallel() {
  next_parallel_ = true;
  return *this;
}

Tween& Tween::on_finished(std::function<void()> fn) {
  finished_fn_ = std::move(fn);
  return *this;
}

void Tween::kill() { done_ = true; }

double Tween::advance_step(Step& step, double dt) {
  double longest_left = 0;
  for (auto& tw : step.tweeners) {
    if (tw.done) continue;
    if (!tw.started) {
      tw.started = true;
      // Read here, not when the chain is built, so that it sees what earlier steps did to the
      // value.
      if (tw.get) tw.from = tw.get();
    }
    double left = tw.seconds - tw.t;
    longest_left = std::max(longest_left, left);
    tw.t = std::min(tw.seconds, tw.t + dt);
    if (tw.t >= tw.seconds) tw.done = true;
    if (tw.set) {
      double k = tw.seconds > 0 ? ease(tw.curve, tw.t / tw.seconds) : 1.0;
      // The last call passes the exact target, free of rounding.
      float v = tw.done ? tw.to : static_cast<float>(tw.from + (tw.to - tw.from) * k);
      tw.set(v);
    } else if (tw.fn && tw.done) {
      tw.fn();
    }
    // A callback may have killed the tween or released the owner, so this is checked before the
    // next tweener runs.
    if (done_ || !owner_alive()) return -1;
  }
  return dt >= longest_left ? dt - longest_left : -1;
}

bool Tween::advance(double dt) {
  if (done_) return false;
  if (!owner_alive()) {
    done_ = true;
    return false;
  }
  elapsed_ += dt;
  double left = dt;
  while (current_ < steps_.size()) {
    double rest = advance_step(steps_[current_], left);
    if (done_) return false;
    if (!owner_alive()) {
      done_ = true;
      return false;
    }
    if (rest < 0) return true;
    // With steps of 0.25 s and 0.5 s and dt = 1, 0.75 and then 0.25 are left, and the tween
    // finishes in this same call.
    left = rest;
    ++current_;
  }
  done_ = true;
  finished_ = true;
  if (finished_fn_) {
    // Moved out first, so the running function stays alive even if it sets a new one.
    auto fn = std::move(finished_fn_);
    fn();
  }
  return false;
}

bool Timer::advance(double dt) {
  if (cancelled_ || fired_) return false;
  if (owner_.expired()) {
    cancelled_ = true;
    return false;
  }
  left_ -= dt;
  // The tolerance absorbs rounding: 1.0 less ten times 0.1 leaves about 1e-16, which must not cost
  // another frame.
  if (left_ > 1e-9) return true;
  fired_ = true;
  if (fn_) {
    auto fn = std::move(fn_);
    fn();
  }
  return false;
}

}  // namespace platform::ui
