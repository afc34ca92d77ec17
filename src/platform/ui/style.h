#pragma once
// How a box is drawn: background colour, border, an optional nine-patch picture, margins for the
// content and how far the drawing reaches beyond the box.
#include "platform/gfx/renderer.h"
#include "platform/gfx/texture.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

struct StyleBox {
  Color background = Color::transparent();
  Color border = Color::transparent();
  gfx::Sides border_width;
  // The drawing extends this far beyond the box on each side (the box's own size is unchanged).
  gfx::Sides expand;
  // Space between the box edge and its content.
  gfx::Sides content_margin;
  // Optional nine-patch picture drawn over the background.
  gfx::TexturePtr texture;
  Rect texture_region;  // empty: the whole texture
  gfx::Sides patch_margins;
  bool draw_center = true;
  Color texture_modulate = Color::white();
  // Content margins in units of the text's font size, in whole pixels rounded down (for boxes
  // whose padding follows their text); a side of 0 keeps content_margin there.
  gfx::Sides margin_em;

  static StyleBox flat(Color bg, float margin = 0) {
    StyleBox s;
    s.background = bg;
    s.content_margin = gfx::Sides::all(margin);
    return s;
  }
  StyleBox& with_border(Color c, float width) {
    border = c;
    border_width = gfx::Sides::all(width);
    return *this;
  }
  StyleBox& with_margins(float left, float top, float right, float bottom) {
    content_margin = {left, top, right, bottom};
    return *this;
  }

  StyleBox& with_em_margins(float horizontal, float vertical) {
    margin_em = {horizontal, vertical, horizontal, vertical};
    return *this;
  }
  // This box with its font-relative margins worked out for `font_px`.
  StyleBox for_font_size(int font_px) const;

  // Left + right and top + bottom content margins.
  Vec2 margin_size() const {
    return {content_margin.left + content_margin.right, content_margin.top + content_margin.bottom};
  }
  Rect content_rect(const Rect& box) const {
    return {box.x + content_margin.left, box.y + content_margin.top, box.w - margin_size().x,
            box.h - margin_size().y};
  }
  bool draws_anything() const;
  void draw(gfx::Renderer& r, const Rect& box, Color modulate) const;
};

}  // namespace platform::ui
