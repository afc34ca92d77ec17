/*
 * Filters the candidates down to those past the middle of `from`, scores each by a three-part key
 * and keeps the index of the lowest in a single pass.
 */
#include "platform/ui/focus_geometry.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace platform::ui {

namespace {

// Gap between [a0, a1] and [b0, b1]; zero when they overlap.
float interval_gap(float a0, float a1, float b0, float b1) {
  if (b0 > a1) return b0 - a1;
  if (a0 > b1) return a0 - b1;
  return 0;
}

}  // namespace

int nearest_on_side(const Rect& from, Side side, std::span<const Rect> candidates) {
  const Vec2 fc = centre_of(from);
  const bool vertical = side == Side::TOP || side == Side::BOTTOM;
  int best = -1;
  std::tuple<float, float, float> best_key{};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Rect& c = candidates[i];
    // Negative sizes are skipped, while a zero size still takes part as a point or a line.
    if (c.w < 0 || c.h < 0) continue;
    const Vec2 cc = centre_of(c);
    float along = 0;
    bool beyond = false;
    switch (side) {
      case Side::BOTTOM:
        // The centre test is not redundant: a candidate of zero height lying exactly at fc.y would
        // pass the edge test both here and for TOP.
        beyond = c.y >= fc.y && cc.y > fc.y;
        along = c.y - bottom_of(from);
        break;
      case Side::TOP:
        beyond = bottom_of(c) <= fc.y && cc.y < fc.y;
        along = from.y - bottom_of(c);
        break;
      case Side::RIGHT:
        beyond = c.x >= fc.x && cc.x > fc.x;
        along = c.x - right_of(from);
        break;
      case Side::LEFT:
        beyond = right_of(c) <= fc.x && cc.x < fc.x;
        along = from.x - right_of(c);
        break;
    }
    if (!beyond) continue;
    // A candidate that begins between the middle and the edge of `from` has a negative gap, which
    // counts as touching.
    along = std::max(0.0f, along);
    float across = vertical ? interval_gap(from.x, right_of(from), c.x, right_of(c))
                            : interval_gap(from.y, bottom_of(from), c.y, bottom_of(c));
    float centre_across = vertical ? std::fabs(cc.x - fc.x) : std::fabs(cc.y - fc.y);
    float centre_along = vertical ? std::fabs(cc.y - fc.y) : std::fabs(cc.x - fc.x);
    // One 10 ahead and 8 off to the side scores 10 + 2 * 8 = 26 and loses to one 20 straight
    // ahead.
    std::tuple<float, float, float> key{along + 2 * across, centre_across, centre_along};
    if (best < 0 || key < best_key) {
      best = static_cast<int>(i);
      best_key = key;
    }
  }
  return best;
}

}  // namespace platform::ui
