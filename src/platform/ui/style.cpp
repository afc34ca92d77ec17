/*
 * Draws a box in layers and resolves margins given in font units. draw grows the box by expand,
 * then paints background, picture and border in that order, so the border ends on top.
 */
#include "platform/ui/style.h"

namespace platform::ui {

bool StyleBox::draws_anything() const {
  bool border_drawn = border.a > 0 && (border_width.left > 0 || border_width.top > 0 ||
                                       border_width.right > 0 || border_width.bottom > 0);
  return background.a > 0 || border_drawn || texture != nullptr;
}

StyleBox StyleBox::for_font_size(int font_px) const {
  // Works on a copy, so the em margins stay available for another font size.
  StyleBox b = *this;
  auto apply = [font_px](float em, float& margin) {
    // 0.25 em at 15 px is 3.75 and becomes 3; a side of 0 or less keeps its pixel margin.
    if (em > 0) margin = float(int(double(em) * font_px));
  };
  apply(margin_em.left, b.content_margin.left);
  apply(margin_em.top, b.content_margin.top);
  apply(margin_em.right, b.content_margin.right);
  apply(margin_em.bottom, b.content_margin.bottom);
  return b;
}

void StyleBox::draw(gfx::Renderer& r, const Rect& box, Color modulate) const {
  Rect outer{box.x - expand.left, box.y - expand.top, box.w + expand.left + expand.right,
             box.h + expand.top + expand.bottom};
  if (outer.empty()) return;
  if (background.a > 0) r.fill_rect(outer, background * modulate);
  if (texture) {
    Rect src = texture_region.empty() ? Rect(0, 0, float(texture->width()), float(texture->height()))
                                      : texture_region;
    r.draw_nine_patch(*texture, src, outer, patch_margins, texture_modulate * modulate, draw_center);
  }
  if (border.a > 0 && (border_width.left > 0 || border_width.top > 0 || border_width.right > 0 ||
                       border_width.bottom > 0))
    r.draw_rect_outline(outer, border_width, border * modulate);
}

}  // namespace platform::ui
