#pragma once
// A horizontal slider over a range with an optional step (theme type "Slider": colours "track",
// "fill", "grabber", "focus"; numbers "track_height", "grabber_size"). The left and right actions
// move it one step while it has the focus; a pointer drags the grabber or jumps to where it
// pressed.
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

  Signal<double> value_changed;
  Signal<> drag_started;
  Signal<bool> drag_ended;  // whether the value changed during the drag

 protected:
  std::string_view default_theme_type() const override { return "Slider"; }
  void on_theme_changed() override;
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;
  bool on_pointer(const PointerEvent& p) override;
  bool on_input(const InputEvent& e) override;

 private:
  double snapped(double v) const;
  double value_at(float local_x) const;

  Color track_color_, fill_color_, grabber_color_, focus_color_;
  float track_height_ = 6;
  float grabber_size_ = 20;
  double min_ = 0, max_ = 1, step_ = 0.01, value_ = 0;
  bool editable_ = true;
  bool dragging_ = false;
  int drag_pointer_ = -1;
  double drag_start_value_ = 0;
};

}  // namespace platform::ui
