#pragma once
// Buttons: text and/or icon, a look per state, a toggle mode, and the switch built on it.
// A button is pressed by a pointer released inside it, by Enter or Space while it has the focus,
// and by press() (what the caller's gamepad confirm does).
#include <string>

#include "platform/gfx/font.h"
#include "platform/gfx/texture.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace platform::ui {

struct ButtonStyle {
  StyleBox normal;
  StyleBox hover;
  StyleBox pressed;
  StyleBox disabled;
  StyleBox focus;  // drawn over the state's box while the button has the focus
  Color text = Color::white();
  Color text_hover = Color::white();
  Color text_pressed = Color::white();
  Color text_disabled = Color(0.55f, 0.55f, 0.55f, 1);
  Color text_focus = Color::white();
  int font_size = 16;
  float icon_gap = 6;

  static ButtonStyle defaults();
};

class Button : public Control {
 public:
  explicit Button(std::string name = {}, std::string text = {});

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  void set_icon(gfx::TexturePtr icon);
  const gfx::TexturePtr& icon() const { return icon_; }
  // Drawn size of the icon; (0, 0): the text's line height (the texture's size without text).
  void set_icon_size(Vec2 s);
  void set_font(const gfx::FontChain* chain);
  void set_font_size(int px);
  int font_size() const { return style_.font_size; }
  void set_content_align(HAlign a) { content_align_ = a; }

  ButtonStyle& style() { return style_; }
  const ButtonStyle& style() const { return style_; }
  void set_style(ButtonStyle s);

  bool is_disabled() const { return disabled_; }
  void set_disabled(bool d);

  bool is_toggle_mode() const { return toggle_mode_; }
  void set_toggle_mode(bool on) { toggle_mode_ = on; }
  // The toggle state.
  bool is_pressed() const { return pressed_state_; }
  // Changes the toggle state; emits toggled when it changed.
  void set_pressed(bool on);
  void set_pressed_no_signal(bool on) { pressed_state_ = on; }
  // A pointer or key holds the button down right now.
  bool is_held_down() const { return held_ || key_held_; }

  // A full press: flips a toggle button (toggled), then pressed. Nothing while disabled.
  void press();
  bool activate() override;

  Signal<> pressed;
  Signal<bool> toggled;
  Signal<> button_down;
  Signal<> button_up;

 protected:
  // Runs inside press(), before the pressed signal.
  virtual void on_pressed() {}
  // Lets go of a pointer or key hold without a press (a popup took over the input).
  void release_hold();
  void on_focus_changed(bool gained) override;
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;
  bool on_pointer(const PointerEvent& p) override;
  bool on_input(const InputEvent& e) override;

  const StyleBox& state_box() const;
  Color state_text_color() const;
  // Draws the state box, the focus box and the text/icon within `content` (local units).
  void draw_box(DrawContext& ctx) const;
  void draw_text_and_icon(DrawContext& ctx, const Rect& content);
  Vec2 text_and_icon_size() const;
  gfx::CachedText& text_cache() const { return text_cache_; }
  float raster_scale() const { return raster_scale_; }

 private:
  gfx::TextStyle text_style(Color c) const;
  Vec2 icon_draw_size() const;

  std::string text_;
  gfx::TexturePtr icon_;
  Vec2 icon_size_{0, 0};
  HAlign content_align_ = HAlign::CENTER;
  ButtonStyle style_;
  bool disabled_ = false;
  bool toggle_mode_ = false;
  bool pressed_state_ = false;
  bool held_ = false;
  int held_pointer_ = -1;
  bool inside_ = false;
  bool key_held_ = false;
  float raster_scale_ = 1.0f;
  mutable gfx::CachedText text_cache_;
};

// An on/off switch: a toggle button drawn as a track with a knob, its text to the left.
class Switch : public Button {
 public:
  explicit Switch(std::string name = {}, std::string text = {});
  bool is_on() const { return is_pressed(); }
  void set_on(bool on) { set_pressed(on); }
  Color on_color = Color(0.30f, 0.62f, 1.0f, 1);
  Color off_color = Color(0.35f, 0.35f, 0.40f, 1);
  Color knob_color = Color(0.95f, 0.95f, 0.95f, 1);

 protected:
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;

 private:
  Vec2 track_size() const;
};

}  // namespace platform::ui
