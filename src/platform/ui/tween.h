#pragma once
// Tweened animation and one-shot timers, advanced by the scene tree's frame step.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {

enum class Ease { LINEAR, CUBIC_IN, CUBIC_OUT, CUBIC_IN_OUT, BACK_IN, BACK_OUT, BACK_IN_OUT };

// Overshoot of the back curves.
inline constexpr double BACK_OVERSHOOT = 1.70158;

// The curve's value at t in [0, 1] (t is clamped). 0 maps to 0 and 1 to 1; back curves leave
// [0, 1] in between.
double ease(Ease curve, double t);

// A chain of steps run one after another; a step made with parallel() runs together with the
// step before it. A tween is created by the scene tree (SceneTree::create_tween), bound to an
// owner: it stops silently when the owner is gone. It starts moving at the next frame step.
class Tween {
 public:
  using Setter = std::function<void(float)>;
  using Getter = std::function<float()>;

  // Moves a value from `from` to `to` over `seconds`.
  Tween& to(Setter set, float from, float to, double seconds, Ease curve = Ease::LINEAR);
  // As above, the start value read through `get` when the step begins.
  Tween& to(Getter get, Setter set, float to, double seconds, Ease curve = Ease::LINEAR);
  // A pause.
  Tween& interval(double seconds);
  // A call when the chain reaches this point.
  Tween& call(std::function<void()> fn);
  // The next step runs at the same time as the previous one.
  Tween& parallel();
  // Called once when every step has finished (not when killed).
  Tween& on_finished(std::function<void()> fn);

  // Stops at once; no further setter calls and no finished call.
  void kill();
  bool is_running() const { return !done_; }
  bool is_finished() const { return finished_; }
  double elapsed() const { return elapsed_; }

  // Advances by dt seconds (called by the tree). Returns false once the tween is over.
  bool advance(double dt);

  // For the tree: the owner the tween is bound to.
  explicit Tween(std::weak_ptr<const void> owner) : owner_(std::move(owner)) {}
  bool owner_alive() const { return !owner_.expired(); }

 private:
  struct Tweener {
    Getter get;
    Setter set;
    float from = 0, to = 0;
    double seconds = 0;
    Ease curve = Ease::LINEAR;
    std::function<void()> fn;  // a call step
    double t = 0;
    bool started = false;
    bool done = false;
  };
  struct Step {
    std::vector<Tweener> tweeners;
  };
  Tweener& add(Tweener tw);
  // Advances one step; returns the unused part of dt, or a negative number while still running.
  double advance_step(Step& step, double dt);

  std::weak_ptr<const void> owner_;
  std::vector<Step> steps_;
  std::size_t current_ = 0;
  bool next_parallel_ = false;
  bool done_ = false;
  bool finished_ = false;
  double elapsed_ = 0;
  std::function<void()> finished_fn_;
};

// A one-shot timer made by SceneTree::create_timer.
class Timer {
 public:
  Timer(std::weak_ptr<const void> owner, double seconds, std::function<void()> fn)
      : owner_(std::move(owner)), left_(seconds), fn_(std::move(fn)) {}
  void cancel() { cancelled_ = true; }
  bool is_pending() const { return !cancelled_ && !fired_; }
  double time_left() const { return left_ > 0 ? left_ : 0; }

  // Counts down; fires once when the time is up. Returns false once the timer is over.
  bool advance(double dt);

 private:
  std::weak_ptr<const void> owner_;
  double left_;
  std::function<void()> fn_;
  bool cancelled_ = false;
  bool fired_ = false;
};

}  // namespace platform::ui
