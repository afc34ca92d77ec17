#pragma once
// Buttons: text and/or icon, a look per state from the theme (type "Button": boxes "normal",
// "hover", "pressed", "disabled", "focus"; colours "font_color", "font_hover_color",
// "font_pressed_color", "font_disabled_color", "font_focus_color"; "font_size"; "font";
// "icon_gap"), a toggle mode, and the switch built on it. A button is pressed by a pointer
// released inside it, by the accept action while it has the focus, and by press().
#include <string>

#include "platform/gfx/font.h"
#include "platform/gfx/texture.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace platform::ui {

// A button's look as resolved from the theme for its current font size.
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
  const gfx::FontChain* font = nullptr;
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
  // Overrides of the theme's "font" and "font_size".
  void set_font(const gfx::FontChain* chain) { add_theme_font_override("font", chain); }
  void set_font_size(int px) { add_theme_font_size_override("font_size", px < 1 ? 1 : px); }
  int font_size() const { return style().font_size; }
  void set_content_align(HAlign a) {
    content_align_ = a;
    mark_changed();
  }

  // The look in force.
  const ButtonStyle& style() const {
    ensure_theme();
    return style_;
  }

  bool is_disabled() const { return disabled_; }
  void set_disabled(bool d);

  bool is_toggle_mode() const { return toggle_mode_; }
  void set_toggle_mode(bool on) { toggle_mode_ = on; }
  // The toggle state.
  bool is_pressed() const { return pressed_state_; }
  // Changes the toggle state; emits toggled when it changed.
  void set_pressed(bool on);
  void set_pressed_no_signal(bool on) {
    pressed_state_ = on;
    mark_changed();
  }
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
  std::string_view default_theme_type() const override { return "Button"; }
  void on_theme_changed() override;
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

// An on/off switch: a toggle button drawn as a track with a knob, its text to the left (theme
// type "Switch" over "Button": colours "track_on", "track_off", "knob").
class Switch : public Button {
 public:
  explicit Switch(std::string name = {}, std::string text = {});
  bool is_on() const { return is_pressed(); }
  void set_on(bool on) { set_pressed(on); }

 protected:
  std::string_view default_theme_type() const override { return "Switch"; }
  void on_theme_changed() override;
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;

 private:
  Vec2 track_size() const;
  Color on_color_, off_color_, knob_color_;
};

}  // namespace platform::ui
