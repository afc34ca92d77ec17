#include "pico_extractor/label.h"

#include <vector>

namespace pico_extractor {

int find_closest_pico8_color(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int cr = r & ~3, cg = g & ~3, cb = b & ~3;
  // An exact match has distance 0, and the strict comparison keeps the lowest index on ties, so
  // one pass gives both the exact and the nearest rule.
  int best = 0;
  int best_distance = -1;
  for (int i = 0; i < static_cast<int>(PALETTE_6BPP.size()); ++i) {
    const Rgb& p = PALETTE_6BPP[i];
    const int dr = cr - p.r, dg = cg - p.g, db = cb - p.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

Label extract_label_from_png(const Picture& picture) {
  Label label{};
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < picture.pixel_count() * 4) return label;
  // The match depends on the cleared colour alone and a label holds few distinct colours, so each
  // thread keeps the answers it has found (filled once, reused by every later label).
  constexpr std::uint8_t UNKNOWN = 0xff;
  thread_local std::vector<std::uint8_t> memo(64 * 64 * 64, UNKNOWN);
  const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
  for (int y = 0; y < LABEL_SIZE; ++y) {
    const int py = LABEL_Y + y;
    if (py >= picture.height) break;
    for (int x = 0; x < LABEL_SIZE; ++x) {
      const int px = LABEL_X + x;
      if (px >= picture.width) break;
      const std::uint8_t* p = picture.rgba.data() + static_cast<std::size_t>(py) * stride + static_cast<std::size_t>(px) * 4;
      const std::size_t key = (static_cast<std::size_t>(p[0] >> 2) << 12) | ((p[1] >> 2) << 6) | (p[2] >> 2);
      if (memo[key] == UNKNOWN) memo[key] = static_cast<std::uint8_t>(find_closest_pico8_color(p[0], p[1], p[2]));
      label[static_cast<std::size_t>(y) * LABEL_SIZE + x] = memo[key];
    }
  }
  return label;
}

}  // namespace pico_extractor
