/*
 * Finds the see-through hole in a bezel image, in image pixels, and works out the size and place
 * at which the scaled bezel's hole lies exactly over a given rectangle.
 */
#include "display/bezel_hole.h"

#include <cmath>
#include <string>

#include "platform/sys/log.h"

namespace display {

using platform::Rect;
using platform::media::Image;

namespace {

std::string rect_text(const Rect& r) {
  auto n = [](float v) { return std::to_string(int(v)); };
  return "(" + n(r.x) + ", " + n(r.y) + ", " + n(r.w) + ", " + n(r.h) + ")";
}

}  // namespace

Rect detect_hole(const Image& img) {
  const int w = img.width, h = img.height;
  const Rect whole{0, 0, float(w), float(h)};
  if (w <= 0 || h <= 0) return whole;
  const int threshold = int(HOLE_ALPHA_THRESHOLD * 255.0f);  // alpha ≤ 102 of 255
  auto clear = [&](int x, int y) { return img.pixel(x, y).a <= threshold; };

  int sx = w / 2, sy = h / 2;
  if (!clear(sx, sy)) {
    bool found = false;
    // An opaque centre leads to a search down the middle column, then along the middle row, then
    // over a 16-pixel grid; a hole that falls between these points is not found.
    for (int y = 0; y < h && !found; y += 8)
      if (clear(sx, y)) sy = y, found = true;
    for (int x = 0; x < w && !found; x += 8)
      if (clear(x, sy)) sx = x, found = true;
    for (int y = 0; y < h && !found; y += 16)
      for (int x = 0; x < w && !found; x += 16)
        if (clear(x, y)) sx = x, sy = y, found = true;
    if (!found) {
      platform::log("BezelOverlay: No transparent hole found! Fallback to full image.");
      return whole;
    }
  }
  auto span_row = [&](int y, int from, int& left, int& right) {
    right = from;
    while (right < w && clear(right, y)) ++right;
    // Both ends stop on the first pixel outside the hole, so left can be −1 and right can be w.
    left = from;
    while (left >= 0 && clear(left, y)) --left;
  };
  int left, right, top, bottom;
  span_row(sy, sx, left, right);
  // Moving to the middle of each span before measuring the other way makes the result depend less
  // on where the search began.
  sx = (left + right) / 2;
  bottom = sy;
  while (bottom < h && clear(sx, bottom)) ++bottom;
  top = sy;
  while (top >= 0 && clear(sx, top)) --top;
  sy = (top + bottom) / 2;
  span_row(sy, sx, left, right);
  // The ends lie outside the hole: left 9 and right 110 give x 10 and width 100.
  const Rect hole{float(left + 1), float(top + 1), float(right - left - 1), float(bottom - top - 1)};
  if (hole.w < 10 || hole.h < 10) {
    platform::log("BezelOverlay: Detected hole too small (" + std::to_string(int(hole.w)) + "x" +
                  std::to_string(int(hole.h)) + "), ignoring.");
    return whole;
  }
  platform::log("BezelOverlay: Detected hole found: " + rect_text(hole));
  return hole;
}

BezelFit fit_bezel(int image_width, int image_height, const Rect& hole, const Rect& d) {
  BezelFit fit;
  if (hole.w <= 0 || hole.h <= 0) return fit;
  const float sx = d.w / hole.w, sy = d.h / hole.h;
  fit.width = int(std::lround(image_width * sx));
  fit.height = int(std::lround(image_height * sy));
  // With a hole at x 10, 100 wide, and a target at x 50, 300 wide, the scale is 3 and the bezel
  // starts at 50 − 30 = 20.
  fit.position = {d.x - hole.x * sx, d.y - hole.y * sy};
  return fit;
}

}  // namespace display
