/*
 * Draws the current picture, if there is one, into a square whose position around the local origin
 * depends on the centred flag.
 */
#include "display/picture_holder.h"

namespace display {

namespace ui = platform::ui;

PictureHolder::PictureHolder() : Control("displayContainer") {
  set_size({SIDE, SIDE});
  set_pointer_filter(ui::PointerFilter::IGNORE);
  auto* frame = make_child<ui::Control>("DisplayFrame");
  frame->hide();
}

platform::Rect PictureHolder::picture_rect() const {
  // Centred, the square spans -64 to 64 on both axes.
  return centered_ ? platform::Rect{-SIDE / 2, -SIDE / 2, SIDE, SIDE} : platform::Rect{0, 0, SIDE, SIDE};
}

void PictureHolder::draw(ui::DrawContext& ctx) {
  if (picture_) ctx.renderer.draw_texture(*picture_, picture_rect(), ctx.modulate);
}

}  // namespace display
