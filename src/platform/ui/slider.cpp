/*
 * Keeps a number inside a range and lets drags, actions and calls move it. Drags, nudges and
 * changes of range or step all end in set_value, which snaps the number and emits value_changed
 * only when the result differs. value_at turns a pointer position into a value and draw does the
 * reverse through ratio; both use the same grabber margins, so they must change together. A drag
 * belongs to the pointer that began it until that pointer releases or cancels.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

Slider::Slider(std::string name) : Control(std::move(name)) { set_focus_mode(FocusMode::ALL); }

double Slider::ratio() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

void Slider::set_range(double min, double max) {
  mark_changed();
  if (max < min) std::swap(min, max);
  min_ = min;
  max_ = max;
  // The old value may lie outside the new range, so it is fitted again, which can emit
  // value_changed.
  set_value(value_);
}

void Slider::set_step(double step) {
  mark_changed();
  step_ = std::max(0.0, step);
  set_value(value_);
}

double Slider::snapped(double v) const {
  // NaN and infinities fall back to the minimum.
  if (!std::isfinite(v)) v = min_;
  if (step_ > 0) v = min_ + std::round((v - min_) / step_) * step_;
  // Rounding can overshoot: with 0..10 and step 4, 10 rounds to 12 and is clamped to 10.
  return std::clamp(v, min_, max_);
}

void Slider::set_value(double v) {
  mark_changed();
  v = snapped(v);
  if (v == value_) return;
  value_ = v;
  value_changed.emit(value_);
}

void Slider::set_value_no_signal(double v) {
  value_ = snapped(v);
  mark_changed();
}

void Slider::nudge(int steps) {
  double s = step_ > 0 ? step_ : (max_ - min_) / 20.0;
  set_value(value_ + s * steps);
}

double Slider::value_at(float x) const {
  // The grabber's centre travels the width less one grabber: at width 220 and grabber 20, x 110
  // gives 100 / 200, the middle. The floor of 1 avoids dividing by zero.
  float usable = std::max(1.0f, size().x - grabber_size_);
  double r = std::clamp((x - grabber_size_ / 2) / usable, 0.0f, 1.0f);
  return min_ + r * (max_ - min_);
}

Vec2 Slider::content_minimum_size() const { return {grabber_size_ * 3, grabber_size_}; }

void Slider::draw(DrawContext& ctx) {
  float cy = size().y / 2;
  float x0 = grabber_size_ / 2, x1 = size().x - grabber_size_ / 2;
  Rect track{x0, std::round(cy - track_height_ / 2), std::max(0.0f, x1 - x0), track_height_};
  Color dim = editable_ ? Color::white() : Color(1, 1, 1, 0.5f);
  ctx.renderer.fill_rect(track, track_color_ * dim * ctx.modulate);
  float gx = x0 + float(ratio()) * (x1 - x0);
  ctx.renderer.fill_rect({x0, track.y, gx - x0, track.h}, fill_color_ * dim * ctx.modulate);
  Rect grab{std::round(gx - grabber_size_ / 2), std::round(cy - grabber_size_ / 2), grabber_size_, grabber_size_};
  ctx.renderer.fill_rect(grab, grabber_color_ * dim * ctx.modulate);
  if (has_focus()) ctx.renderer.draw_rect_outline(grab, gfx::Sides::all(2), focus_color_ * ctx.modulate);
}

bool Slider::on_pointer(const PointerEvent& p) {
  if (p.emulated) return true;
  switch (p.kind) {
    case PointerEvent::Kind::PRESS:
      if (p.button != input::MouseButton::Left || !editable_ || dragging_) return true;
      dragging_ = true;
      drag_pointer_ = p.pointer;
      // Taken before the press jumps the value, so drag_ended reports a plain click that moved it
      // as a change.
      drag_start_value_ = value_;
      drag_started.emit();
      set_value(value_at(p.local.x));
      return true;
    case PointerEvent::Kind::MOTION:
      if (dragging_ && p.pointer == drag_pointer_) set_value(value_at(p.local.x));
      return dragging_;
    case PointerEvent::Kind::RELEASE:
    case PointerEvent::Kind::CANCEL:
      if (dragging_ && p.pointer == drag_pointer_) {
        dragging_ = false;
        drag_pointer_ = -1;
        drag_ended.emit(value_ != drag_start_value_);
      }
      return true;
    case PointerEvent::Kind::WHEEL:
      return false;
  }
  return false;
}

bool Slider::on_input(const InputEvent& e) {
  if (!editable_) return false;
  auto a = ui_action(e);
  if (!a || (a->action != UIAction::LEFT && a->action != UIAction::RIGHT)) return false;
  if (a->pressed) nudge(a->action == UIAction::LEFT ? -1 : 1);
  return true;
}

void Slider::on_theme_changed() {
  track_color_ = get_theme_color("track");
  fill_color_ = get_theme_color("fill");
  grabber_color_ = get_theme_color("grabber");
  focus_color_ = get_theme_color("focus");
  track_height_ = get_theme_constant("track_height");
  grabber_size_ = get_theme_constant("grabber_size");
  queue_layout();
}

}  // namespace platform::ui
