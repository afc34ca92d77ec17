#pragma once
// Where a bezel picture's transparent window ("the hole") is, and how the picture is fitted so
// that the hole lies exactly over the console's picture. Pure functions, for the overlay and for
// tests and benchmarks.
#include "platform/gfx/geometry.h"
#include "platform/media/image.h"

namespace display {

// A pixel whose alpha is at most this fraction of full opacity belongs to the hole.
inline constexpr float HOLE_ALPHA_THRESHOLD = 0.4f;

// The hole, found from the picture's centre (or, when that is opaque, from the first clear
// pixel down its centre column, along its centre row, then on a 16-pixel grid), measured along
// a row, a column and the row again. The whole picture when there is no clear pixel or the
// hole is under 10 pixels on a side (both logged).
platform::Rect detect_hole(const platform::media::Image& image);

struct BezelFit {
  platform::Vec2 position;  // of the scaled picture, in the picture's coordinates
  int width = 0, height = 0;
};
// Stretches the hole onto `display` on each axis. Nothing (zero size) for an empty hole.
BezelFit fit_bezel(int image_width, int image_height, const platform::Rect& hole, const platform::Rect& display);

}  // namespace display
