#pragma once
// The choice of the nearest focusable control on one side of another, as pure geometry.
#include <span>

#include "platform/ui/geometry.h"

namespace platform::ui {

// Index into `candidates` of the rectangle nearest to `from` on `side`, or -1 when none lies
// there. A candidate lies on a side when its near edge is past the middle of `from` in that
// direction. The nearest is the one with the smallest gap along the direction plus twice the gap
// across it (zero where the two overlap across); ties go to the smaller offset between centres
// across the direction, then along it, then to the lower index. All rectangles are in the same
// coordinates; the caller leaves `from` itself out of the candidates.
int nearest_on_side(const Rect& from, Side side, std::span<const Rect> candidates);

}  // namespace platform::ui
