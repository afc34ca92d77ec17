#pragma once
// A text label (theme type "Label": "font_color", "font_size", "font"). The text's layout is
// cached and only redone when the text, its size or the drawing scale changes; its glyphs come
// from the font chain's shared atlas.
#include <string>

#include "platform/gfx/font.h"
#include "platform/ui/control.h"

namespace platform::ui {

enum class HAlign { LEFT, CENTER, RIGHT };
enum class VAlign { TOP, CENTER, BOTTOM };

class Label : public Control {
 public:
  explicit Label(std::string name = {}, std::string text = {});

  const std::string& text() const { return text_; }
  void set_text(std::string text);
  // Overrides of the theme's "font_size", "font_color" and "font" (null: the ui font chain).
  int font_size() const;
  void set_font_size(int px);
  Color color() const;
  void set_color(Color c);
  void set_font(const gfx::FontChain* chain);

  HAlign align() const { return align_; }
  void set_align(HAlign a);
  VAlign valign() const { return valign_; }
  void set_valign(VAlign a) {
    valign_ = a;
    mark_changed();
  }
  // Wrap words to the label's width (the minimum width is then the custom one only).
  bool wraps() const { return wrap_; }
  void set_wrap(bool on);
  // The minimum size follows the text (on by default); off: the text may overflow or be clipped.
  bool autosize() const { return autosize_; }
  void set_autosize(bool on);
  void set_clip_text(bool on) {
    clip_text_ = on;
    mark_changed();
  }
  void set_line_spacing(int px);

  // Size of the laid-out text.
  Vec2 text_size() const;
  // How many times the text was laid out (for tests of the cache).
  int raster_count() const { return text_cache_.raster_count(); }

 protected:
  std::string_view default_theme_type() const override { return "Label"; }
  void on_theme_changed() override;
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;
  void on_resized() override;

 private:
  gfx::TextStyle style_for(float wrap_width, float scale) const;

  std::string text_;
  int font_size_ = 16;
  Color color_ = Color::white();
  HAlign align_ = HAlign::LEFT;
  VAlign valign_ = VAlign::CENTER;
  bool wrap_ = false;
  bool autosize_ = true;
  bool clip_text_ = false;
  int line_spacing_ = 0;
  const gfx::FontChain* font_ = nullptr;
  mutable gfx::CachedText text_cache_;
};

}  // namespace platform::ui
