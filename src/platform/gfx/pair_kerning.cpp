/*
 * Gets the kerning of two code points by shaping them together with HarfBuzz and comparing the
 * first glyph's advance with its unkerned one. Results are cached in font units, which do not
 * depend on the pixel size, and scaled to 26.6 pixels on each request. The shaping buffer is
 * shared by all calls and cleared before each use.
 */
#include "platform/gfx/pair_kerning.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

namespace platform::gfx {

namespace {
// Pairs seen in a long session stay few; the bound only stops a flood of random text.
constexpr std::size_t kMaxCachedPairs = 1 << 16;
}  // namespace

PairKerning::PairKerning(std::span<const std::uint8_t> font_data) {
  // Read-only mode makes no copy and no destroy callback is given, so HarfBuzz reads the caller's
  // bytes directly.
  blob_ = hb_blob_create(reinterpret_cast<const char*>(font_data.data()), unsigned(font_data.size()),
                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  face_ = hb_face_create(blob_, 0);
  // At least 1, because adjustment_26_6 divides by it.
  upem_ = std::max(1u, hb_face_get_upem(face_));
  font_ = hb_font_create(face_);  // scale is the em: positions come out in font units
  buffer_ = hb_buffer_create();
}

PairKerning::~PairKerning() {
  hb_buffer_destroy(buffer_);
  hb_font_destroy(font_);
  hb_face_destroy(face_);
  hb_blob_destroy(blob_);
}

int PairKerning::units(char32_t left, char32_t right) {
  const std::uint64_t key = (std::uint64_t(left) << 32) | std::uint64_t(right);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  hb_buffer_clear_contents(buffer_);
  const std::uint32_t pair[2] = {std::uint32_t(left), std::uint32_t(right)};
  hb_buffer_add_utf32(buffer_, pair, 2, 0, 2);
  hb_buffer_guess_segment_properties(buffer_);
  // Glyphs are drawn one per code point: no ligatures.
  static const hb_feature_t kFeatures[] = {
      {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
      {HB_TAG('r', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
  };
  hb_shape(font_, buffer_, kFeatures, 3);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &n);
  int k = 0;
  // Any other glyph count, or a right-to-left run, counts as no kerning. A shaped advance of 560
  // against a plain 600 gives -40.
  if (n == 2 && hb_buffer_get_direction(buffer_) == HB_DIRECTION_LTR)
    k = pos[0].x_advance - hb_font_get_glyph_h_advance(font_, info[0].codepoint);
  // Keeps the narrowing to int16 lossless, so cached and fresh results agree.
  k = std::clamp(k, -32768, 32767);
  if (cache_.size() >= kMaxCachedPairs) cache_.clear();
  cache_.emplace(key, std::int16_t(k));
  return k;
}

int PairKerning::adjustment_26_6(char32_t left, char32_t right, int size_px) {
  int u = units(left, right);
  if (u == 0) return 0;
  // For -40 units at 16 px and 1000 units per em: -40 * 16 * 64 / 1000 = -40.96, rounded to -41,
  // about -0.64 px.
  return int(std::lround(double(u) * double(size_px) * 64.0 / double(upem_)));
}

}  // namespace platform::gfx
