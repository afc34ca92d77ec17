#pragma once
// A horizontal slider over a range with an optional step. Left/Right keys move it one step while
// it has the focus; a pointer drags the grabber or jumps to where it pressed.
#include <string>

#include "platform/ui/control.h"

namespace platform::ui {

class Slider : public Control {
 public:
  explicit Slider(std::string name = {});

  double min_value() const { return min_; }
  double max_value() const { return max_; }
  double step() const { return step_; }
  double value() const { return value_; }
  // The value's place in the range, 0..1.
  double ratio() const;
  void set_range(double min, double max);
  // 0: any value.
  void set_step(double step);
  // Clamped to the range and snapped to the step; emits value_changed when it changed.
  void set_value(double v);
  void set_value_no_signal(double v);
  // Moves by `steps` steps (a 20th of the range when there is no step).
  void nudge(int steps);
  bool is_editable() const { return editable_; }
  void set_editable(bool on) { editable_ = on; }
  bool is_dragging() const { return dragging_; }

  Color track_color = Color(0.25f, 0.25f, 0.30f, 1);
  Color fill_color = Color(0.30f, 0.62f, 1.0f, 1);
  Color grabber_color = Color(0.95f, 0.95f, 0.95f, 1);
  Color focus_color = Color(0.85f, 0.85f, 1.0f, 1);
  float track_height = 6;
  float grabber_size = 20;

  Signal<double> value_changed;
  Signal<> drag_started;
  Signal<bool> drag_ended;  // whether the value changed during the drag

 protected:
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;
  bool on_pointer(const PointerEvent& p) override;
  bool on_input(const InputEvent& e) override;

 private:
  double snapped(double v) const;
  double value_at(float local_x) const;

  double min_ = 0, max_ = 1, step_ = 0.01, value_ = 0;
  bool editable_ = true;
  bool dragging_ = false;
  int drag_pointer_ = -1;
  double drag_start_value_ = 0;
};

}  // namespace platform::ui
