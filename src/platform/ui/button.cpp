/*
 * Turns pointer, key and program input into button presses and draws the result, with a switch
 * built on the same logic. on_pointer and on_input track holds and lead to press(), which flips a
 * toggle button, runs on_pressed and emits pressed. Disabled, hold, toggle, focus and hover state
 * choose the box and text colour at draw time. A signal handler may destroy the button, so after
 * an emit the members are used only behind a lifetime check.
 */
#include "platform/ui/button.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

Button::Button(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {
  set_focus_mode(FocusMode::ALL);
}

void Button::on_theme_changed() {
  ButtonStyle s;
  // Settled first, because every box below is made for this size. At least 1, whatever the theme
  // says.
  s.font_size = std::max(1, get_theme_font_size("font_size"));
  s.font = get_theme_font("font");
  s.normal = get_theme_stylebox("normal").for_font_size(s.font_size);
  s.hover = get_theme_stylebox("hover").for_font_size(s.font_size);
  s.pressed = get_theme_stylebox("pressed").for_font_size(s.font_size);
  s.disabled = get_theme_stylebox("disabled").for_font_size(s.font_size);
  s.focus = get_theme_stylebox("focus").for_font_size(s.font_size);
  s.text = get_theme_color("font_color");
  s.text_hover = get_theme_color("font_hover_color");
  s.text_pressed = get_theme_color("font_pressed_color");
  s.text_disabled = get_theme_color("font_disabled_color");
  s.text_focus = get_theme_color("font_focus_color");
  s.icon_gap = get_theme_constant("icon_gap");
  style_ = std::move(s);
  text_cache_.set_chain(style_.font);
  queue_layout();
}

void Button::set_text(std::string text) {
  mark_changed();
  // The same text needs no new layout.
  if (text == text_) return;
  text_ = std::move(text);
  queue_layout();
}

void Button::set_icon(gfx::TexturePtr icon) {
  mark_changed();
  icon_ = std::move(icon);
  queue_layout();
}

void Button::set_icon_size(Vec2 s) {
  mark_changed();
  icon_size_ = s;
  queue_layout();
}

// Disabling drops a hold without emitting button_up. A later release of that pointer then finds no
// hold and presses nothing.
void Button::set_disabled(bool d) {
  mark_changed();
  if (disabled_ == d) return;
  disabled_ = d;
  if (d) {
    held_ = key_held_ = false;
    held_pointer_ = -1;
  }
}

void Button::set_pressed(bool on) {
  mark_changed();
  // An unchanged state emits nothing, so two buttons that set each other from their toggled
  // handlers settle instead of looping.
  if (pressed_state_ == on) return;
  pressed_state_ = on;
  toggled.emit(on);
}

// The toggle flips before on_pressed and pressed, so their handlers already see the new state.
void Button::press() {
  mark_changed();
  if (disabled_) return;
  // Expires with the button, which tells whether a handler destroyed it; `this` must not be
  // touched after that.
  std::weak_ptr<const void> life = lifetime();
  if (toggle_mode_) {
    pressed_state_ = !pressed_state_;
    toggled.emit(pressed_state_);
    if (life.expired()) return;
  }
  on_pressed();
  if (life.expired()) return;
  pressed.emit();
}

// The state is cleared before the signal, so a handler that asks is_held_down() gets false.
// Nothing is emitted when nothing was held.
void Button::release_hold() {
  bool was = held_ || key_held_;
  held_ = key_held_ = inside_ = false;
  held_pointer_ = -1;
  if (was) button_up.emit();
}

void Button::on_focus_changed(bool gained) {
  // Losing the focus ends a key hold only; a pointer hold goes on.
  if (!gained && key_held_) {
    key_held_ = false;
    button_up.emit();
  }
}

bool Button::activate() {
  if (disabled_) return false;
  press();
  return true;
}

gfx::TextStyle Button::text_style(Color c) const {
  gfx::TextStyle s;
  s.size_px = style_.font_size;
  s.color = c;
  s.raster_scale = raster_scale_;
  return s;
}

// An explicit size counts only when both sides are positive. Beside text the icon is 1.2 font
// sizes high and keeps its proportions: at font size 16 a 64x32 texture draws at 38.4x19.2. A
// texture of height 0 gives a square, which avoids dividing by zero.
Vec2 Button::icon_draw_size() const {
  if (!icon_) return {0, 0};
  if (icon_size_.x > 0 && icon_size_.y > 0) return icon_size_;
  if (text_.empty()) return {float(icon_->width()), float(icon_->height())};
  float h = float(style_.font_size) * 1.2f;
  float w = icon_->height() > 0 ? h * float(icon_->width()) / float(icon_->height()) : h;
  return {w, h};
}

Vec2 Button::text_and_icon_size() const {
  Vec2 t{0, 0};
  if (!text_.empty()) {
    text_cache_.set(text_, text_style(state_text_color()));
    t = text_cache_.size();
  }
  Vec2 i = icon_draw_size();
  // The gap counts only when there is both a text and an icon to separate.
  float gap = (!text_.empty() && icon_) ? style_.icon_gap : 0.0f;
  return {t.x + gap + i.x, std::max(t.y, i.y)};
}

// Margins come from the normal box in every state, so hovering or pressing does not change the
// minimum size.
Vec2 Button::content_minimum_size() const {
  Vec2 c = text_and_icon_size();
  const StyleBox& b = style_.normal;
  return {std::ceil(c.x + b.margin_size().x), std::ceil(c.y + b.margin_size().y)};
}

// The order of the checks is the priority. A pointer dragged off a held button clears inside_, so
// the look falls back to toggled, hover or normal until it returns.
const StyleBox& Button::state_box() const {
  if (disabled_) return style_.disabled;
  if (is_held_down() && (inside_ || key_held_)) return style_.pressed;
  if (toggle_mode_ && pressed_state_) return style_.pressed;
  if (is_hovered()) return style_.hover;
  return style_.normal;
}

Color Button::state_text_color() const {
  if (disabled_) return style_.text_disabled;
  if ((is_held_down() && (inside_ || key_held_)) || (toggle_mode_ && pressed_state_)) return style_.text_pressed;
  // Focus wins over hover for the text colour, while the box shows hover and gets the focus box on
  // top.
  if (has_focus()) return style_.text_focus;
  if (is_hovered()) return style_.text_hover;
  return style_.text;
}

void Button::draw_box(DrawContext& ctx) const {
  state_box().draw(ctx.renderer, local_rect(), ctx.modulate);
  if (has_focus() && !disabled_) style_.focus.draw(ctx.renderer, local_rect(), ctx.modulate);
}

void Button::draw_text_and_icon(DrawContext& ctx, const Rect& content) {
  // Rounds to quarter steps, at least 0.25: 1.1 gives 1.0 and 1.2 gives 1.25. Small scale changes
  // thus keep raster_scale_ and ask for no new layout.
  float scale = std::max(0.25f, std::round(ctx.scale * 4.0f) / 4.0f);
  if (scale != raster_scale_) {
    raster_scale_ = scale;
    queue_layout();
  }
  Vec2 t{0, 0};
  if (!text_.empty()) {
    text_cache_.set(text_, text_style(state_text_color()));
    t = text_cache_.size();
  }
  Vec2 isz = icon_draw_size();
  float gap = (!text_.empty() && icon_) ? style_.icon_gap : 0.0f;
  float total = t.x + gap + isz.x;
  float x = content.x;
  // Rounded down to a whole offset: 61 units of content in 100 start at 19, not 19.5.
  if (content_align_ == HAlign::CENTER) x = content.x + std::floor((content.w - total) / 2);
  else if (content_align_ == HAlign::RIGHT) x = content.x + content.w - total;
  if (icon_) {
    Rect dst{x, content.y + std::floor((content.h - isz.y) / 2), isz.x, isz.y};
    Color c = disabled_ ? Color(1, 1, 1, 0.5f) : Color::white();
    ctx.renderer.draw_texture(*icon_, dst, c * ctx.modulate);
    x += isz.x + gap;
  }
  if (!text_.empty()) ctx.renderer.draw_text(text_cache_, {x, content.y + std::floor((content.h - t.y) / 2)}, ctx.modulate);
}

void Button::draw(DrawContext& ctx) {
  draw_box(ctx);
  draw_text_and_icon(ctx, state_box().content_rect(local_rect()));
}

bool Button::on_pointer(const PointerEvent& p) {
  if (p.emulated) return true;  // the finger's own touch events drive the button
  switch (p.kind) {
    case PointerEvent::Kind::PRESS:
      if (p.button != input::MouseButton::Left) return false;
      // A second pointer is consumed but cannot take over the hold; a disabled button also
      // swallows the press.
      if (disabled_ || held_) return true;
      held_ = true;
      held_pointer_ = p.pointer;
      inside_ = true;
      button_down.emit();
      return true;
    case PointerEvent::Kind::MOTION:
      // Only the pointer that began the hold moves inside_; leaving the button changes the look
      // but keeps the hold.
      if (held_ && p.pointer == held_pointer_) inside_ = hit_test(p.local);
      return held_;
    case PointerEvent::Kind::RELEASE: {
      if (!held_ || p.pointer != held_pointer_) return false;
      held_ = false;
      held_pointer_ = -1;
      // Tested at the release position, so letting go outside emits button_up without a press.
      bool inside = hit_test(p.local);
      inside_ = false;
      std::weak_ptr<const void> life = lifetime();
      button_up.emit();
      if (life.expired()) return true;
      if (inside) press();
      return true;
    }
    case PointerEvent::Kind::CANCEL:
      if (held_ && p.pointer == held_pointer_) {
        held_ = false;
        held_pointer_ = -1;
        inside_ = false;
        button_up.emit();
      }
      return true;
    case PointerEvent::Kind::WHEEL:
      return false;
  }
  return false;
}

bool Button::on_input(const InputEvent& e) {
  // Keys only: a game controller's accept reaches activate() through the tree.
  if (!input::is<input::KeyEvent>(e) || disabled_) return false;
  auto a = ui_action(e);
  if (!a || a->action != UIAction::ACCEPT) return false;
  if (a->pressed) {
    // Key repeats are consumed, so holding the key gives a single press.
    if (a->echo) return true;
    key_held_ = true;
    std::weak_ptr<const void> life = lifetime();
    button_down.emit();
    if (life.expired()) return true;
    // A key presses on the way down, unlike a pointer, which presses on release.
    press();
  } else if (key_held_) {
    key_held_ = false;
    button_up.emit();
  }
  return true;
}

// --- Switch ---

Switch::Switch(std::string name, std::string text) : Button(std::move(name), std::move(text)) {
  set_toggle_mode(true);
  set_content_align(HAlign::LEFT);
}

// The base call comes first to fill the shared style; the track and knob colours are added to it.
void Switch::on_theme_changed() {
  Button::on_theme_changed();
  on_color_ = get_theme_color("track_on");
  off_color_ = get_theme_color("track_off");
  knob_color_ = get_theme_color("knob");
}

// Follows the font: size 16 gives a height of 20 and a width of 38.
Vec2 Switch::track_size() const {
  float h = std::round(float(font_size()) * 1.25f);
  return {std::round(h * 1.9f), h};
}

Vec2 Switch::content_minimum_size() const {
  Vec2 t = text_and_icon_size();
  Vec2 tr = track_size();
  float gap = text().empty() ? 0.0f : 10.0f;
  const StyleBox& b = style().normal;
  return {std::ceil(t.x + gap + tr.x + b.margin_size().x), std::ceil(std::max(t.y, tr.y) + b.margin_size().y)};
}

void Switch::draw(DrawContext& ctx) {
  draw_box(ctx);
  Rect content = state_box().content_rect(local_rect());
  Vec2 tr = track_size();
  Rect track{content.x + content.w - tr.x, content.y + std::floor((content.h - tr.y) / 2), tr.x, tr.y};
  // Leaves out the track and the 10 units that content_minimum_size reserves beside text; keep the
  // two numbers equal. The width stops at 0 in a narrow control.
  Rect text_area{content.x, content.y, std::max(0.0f, content.w - tr.x - 10), content.h};
  draw_text_and_icon(ctx, text_area);
  Color c = is_on() ? on_color_ : off_color_;
  if (is_disabled()) c = c.with_alpha(c.a * 0.45f);
  ctx.renderer.fill_rect(track, c * ctx.modulate);
  // For a 38x20 track the padding is 2 and the knob 16 wide, so it sits 2 from the track's left
  // edge when off and 20 when on.
  float pad = std::max(2.0f, std::round(tr.y * 0.12f));
  float k = tr.y - 2 * pad;
  float kx = is_on() ? track.x + track.w - pad - k : track.x + pad;
  Color kc = is_disabled() ? knob_color_.with_alpha(knob_color_.a * 0.6f) : knob_color_;
  ctx.renderer.fill_rect({kx, track.y + pad, k, k}, kc * ctx.modulate);
}

}  // namespace platform::ui
