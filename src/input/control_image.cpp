#include "input/control_image.h"

#include <cmath>

namespace input {

void draw_control_image(platform::gfx::Renderer& r, const platform::gfx::Texture& tex, const platform::Rect& box,
                        platform::Color modulate) {
  const float tw = float(tex.width()), th = float(tex.height());
  if (box.w <= 0 || box.h <= 0 || tw <= 0 || th <= 0) return;
  const float k = box.h / th;  // local units per texel
  if (std::abs(box.w / k - tw) < 0.5f) {
    r.draw_texture(tex, {0, 0, tw, th}, box, modulate);
    return;
  }
  // In texel units the box is as tall as the picture; the nine-patch's side columns keep their
  // width there (and shrink together when the box is narrower than them).
  const float side = std::floor(tw / 3);
  r.push_transform({{box.x, box.y}, {k, k}});
  r.draw_nine_patch(tex, {0, 0, tw, th}, {0, 0, box.w / k, th}, {side, 0, side, 0}, modulate, true);
  r.pop_transform();
}

std::optional<platform::Vec2> aspect_fit_scale(platform::Vec2 own_size, platform::Vec2 setup_scale,
                                               float image_aspect, float tolerance) {
  if (own_size.x <= 0 || own_size.y <= 0 || image_aspect <= 0) return std::nullopt;
  if (std::abs(image_aspect - own_size.x / own_size.y) <= tolerance) return std::nullopt;
  const float area = own_size.x * own_size.y;
  const float w = std::sqrt(area * image_aspect);
  const float h = w / image_aspect;
  return platform::Vec2{w / own_size.x * setup_scale.x, h / own_size.y * setup_scale.y};
}

}  // namespace input
