#include "display/layout_pass.h"

#include <algorithm>
#include <cmath>

namespace display {

using platform::Vec2;

LayoutResult compute_layout(const LayoutInput& in) {
  LayoutResult out;
  const float W = in.window.x, H = in.window.y;
  const bool L = is_system_landscape(in.window);
  const bool C = in.controller_connected;
  out.landscape = L;

  // Target size and place: the portrait content, or the picture alone.
  Vec2 T{128, 128}, P{0, 0};
  if (in.active_area) {
    T = in.active_area->size();
    P = in.active_area->position();
  }
  float R;
  if (L || C) {
    T = {128, 128};
    P = {0, 0};
    // In landscape without a controller the pads take 60 units on each side of the picture.
    const Vec2 F = (L && !C) ? Vec2{248, 128} : Vec2{128, 128};
    R = std::min(W / F.x, H / F.y);
  } else {
    R = std::min(W / T.x, H / T.y);
  }
  out.raw_scale = R;
  const float B = in.integer_scaling ? std::max(1.0f, std::floor(R)) : std::max(1.0f, R);
  const float Z = in.integer_scaling ? std::max(1.0f, std::floor(R * in.zoom)) : std::max(1.0f, R * in.zoom);
  out.base_scale = B;
  out.picture_scale = Z;

  // The system keyboard: move the picture up when its bottom (plus a margin) would fall below it.
  int S = 0;
  const float K = float(in.keyboard_height);
  if (K > 0) {
    const float d = in.drag_offset.y, pad = 32 * B;
    float bottom;
    if (L) {
      bottom = std::floor(H / 2) + 64 * Z + d + pad;
    } else {
      const float y0 = in.center_y ? (H - T.y * B) / 2 : 0;
      bottom = y0 + 12 * B + 128 * Z + d + pad;
    }
    if (bottom > H - K) S = 64;
  }
  out.shift = S;

  Vec2 E{W - T.x * B, H - T.y * B};
  if (S > 0) {
    E.y -= 64;
    E.y = in.full_keyboard ? std::max(-92 * B, E.y) : std::max(0.0f, E.y);
  }

  // The portrait controls.
  if (L) {
    out.portrait_controls_visible = false;
  } else if (in.full_keyboard) {
    out.portrait_controls_visible = true;
    if (in.pocketchip_saved_pos) {
      out.pocketchip_position = *in.pocketchip_saved_pos;
      out.pocketchip_scale = in.pocketchip_design_scale * in.pocketchip_saved_factor;
    } else if (in.pocketchip_size.x > 0) {
      // 98 % of the window's width, centred on the picture's middle, its centre 81.5 units above
      // the anchor.
      const float s = 0.98f * W / (in.pocketchip_size.x * B);
      out.pocketchip_scale = {s, s};
      out.pocketchip_position = {64 - in.pocketchip_size.x / 2 * s, -81.5f - in.pocketchip_size.y / 2 * s};
    }
  } else if (in.controls_mode == ControlsMode::DISABLED) {
    out.portrait_controls_visible = false;
  } else if (in.controls_mode == ControlsMode::FORCE) {
    out.portrait_controls_visible = true;
  } else {
    out.portrait_controls_visible = !C;
  }

  if (L) {
    out.arranger_position = {std::floor(W / 2), std::floor(H / 2)};
  } else {
    if (!in.center_y) E.y = 0;
    out.arranger_position = {std::trunc(E.x / 2 - P.x * B), std::trunc(E.y / 2 - P.y * B)};
  }
  out.free_space = E;

  // The picture holder and the clamped offset.
  out.holder_centered = L;
  out.holder_scale = Z / B;
  Vec2 G;
  if (L) {
    G = {W / 2 - std::floor(128 * Z / 2), H / 2 - std::floor(128 * Z / 2)};
  } else {
    const float y1 = in.center_y ? (H - T.y * B) / 2 : 0;
    G = {out.arranger_position.x, y1 - P.y * B + 12 * B};
  }
  const Vec2 low{-G.x, -G.y};
  const Vec2 high{W - 128 * Z - G.x, H - 128 * Z - G.y};
  // Raised to the low bound first, then lowered to the high one: a picture larger than the
  // window ends with its far edge on the window's far edge.
  Vec2 O = in.drag_offset;
  O.x = std::min(std::max(O.x, low.x), high.x);
  O.y = std::min(std::max(O.y, low.y), high.y);
  out.drag_offset = O;
  const float Y = L ? 0.0f : 12.0f;
  out.holder_position = {O.x / B, Y + O.y / B - (S > 0 ? 64.0f : 0.0f)};
  return out;
}

}  // namespace display
