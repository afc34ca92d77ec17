#pragma once
// Pictures of the on-screen controls: how one fills a control of another shape, and the rule by
// which a control takes a theme picture's shape.
#include <optional>

#include "platform/gfx/renderer.h"
#include "platform/gfx/texture.h"

namespace input {

// Draws `tex` over `box` scaled to the box's height; when the box is wider or narrower than the
// picture, the picture's middle third of columns stretches or shrinks, so a keycap keeps its
// corners and edges on a wide key.
void draw_control_image(platform::gfx::Renderer& r, const platform::gfx::Texture& tex, const platform::Rect& box,
                        platform::Color modulate);

// A theme picture of aspect `image_aspect` (width ÷ height) on a control of `own_size` set up at
// `setup_scale`: when the aspects differ by more than `tolerance`, the scale that keeps the
// control's area and gives it the picture's aspect; else none (the control stays as it is).
std::optional<platform::Vec2> aspect_fit_scale(platform::Vec2 own_size, platform::Vec2 setup_scale,
                                               float image_aspect, float tolerance);

}  // namespace input
