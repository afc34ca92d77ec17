#pragma once
// Kerning of code point pairs from a font's own tables (GPOS and kern), read with HarfBuzz from
// the font file's bytes. SDL_ttf applies these when it shapes a whole string, but it has no call
// that gives them for one pair, which is what drawing glyph by glyph needs. Not thread-safe.
#include <cstdint>
#include <span>
#include <unordered_map>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct hb_buffer_t;

namespace platform::gfx {

class PairKerning {
 public:
  // `font_data` must outlive this object.
  explicit PairKerning(std::span<const std::uint8_t> font_data);
  ~PairKerning();
  PairKerning(const PairKerning&) = delete;
  PairKerning& operator=(const PairKerning&) = delete;

  // The pen adjustment between `left` and `right` in 26.6 pixels at `size_px` (negative: closer).
  int adjustment_26_6(char32_t left, char32_t right, int size_px);

 private:
  int units(char32_t left, char32_t right);
  hb_blob_t* blob_ = nullptr;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  hb_buffer_t* buffer_ = nullptr;
  int upem_ = 1000;
  std::unordered_map<std::uint64_t, std::int16_t> cache_;  // font units per pair
};

}  // namespace platform::gfx
