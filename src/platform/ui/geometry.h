#pragma once
// Geometry helpers of the scene tree over the shared value types (platform/gfx/geometry.h).
#include <algorithm>

#include "platform/gfx/geometry.h"

namespace platform::ui {

// The four sides, for focus neighbours, anchors and margins.
enum class Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

constexpr Vec2 centre_of(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
constexpr float right_of(const Rect& r) { return r.x + r.w; }
constexpr float bottom_of(const Rect& r) { return r.y + r.h; }
constexpr Vec2 max_of(Vec2 a, Vec2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }
constexpr Vec2 min_of(Vec2 a, Vec2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }

}  // namespace platform::ui
