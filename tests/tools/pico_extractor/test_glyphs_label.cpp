// The character set as UTF-8 and the label's colour matching.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cart_fixtures.h"
#include "pico_extractor/glyph_table.h"
#include "pico_extractor/label.h"
#include "pico_extractor/png_cart.h"

namespace {

using pico_extractor::PICO8_GLYPHS;

// Code points of one UTF-8 string; empty when it is not well-formed.
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) return {};
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size()) return {};
    char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) return {};
      cp = (cp << 6) | (cc & 0x3f);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

TEST(Glyphs, EveryCodeHasItsOwnWellFormedText) {
  std::set<std::string_view> seen;
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::string_view glyph = PICO8_GLYPHS[code];
    const auto cps = decode_utf8(glyph);
    ASSERT_FALSE(cps.empty());
    EXPECT_TRUE(seen.insert(glyph).second) << "same text as another code";
    // Only a variation selector may follow the single visible character.
    EXPECT_TRUE(cps.size() == 1 || (cps.size() == 2 && cps[1] == 0xFE0F));
    if (code >= 32 && code <= 126) {
      EXPECT_EQ(glyph, std::string(1, static_cast<char>(code)));
    }
  }
  EXPECT_TRUE(PICO8_GLYPHS[0].empty());
}

struct GlyphCase {
  int code;
  std::vector<char32_t> cps;
};

// The entries whose shape is easy to get wrong: controls kept as text, the emoji forms and the
// ends of each range.
const GlyphCase GLYPH_CASES[] = {
    {1, {0x00B9}},           {8, {0x2078}},           {9, {'\t'}},     {10, {'\n'}},           {11, {0x1D47}},
    {13, {'\r'}},            {15, {0x1DA0}},          {16, {0x25AE}},  {31, {0x309C}},         {127, {0x25CB}},
    {128, {0x2588}},         {130, {0x1F431}},        {131, {0x2B07, 0xFE0F}}, {137, {0xC6C3}}, {139, {0x2B05, 0xFE0F}},
    {142, {0x1F17E, 0xFE0F}}, {145, {0x27A1, 0xFE0F}}, {148, {0x2B06, 0xFE0F}}, {154, {0x3042}}, {200, {0x3063}},
    {204, {0x30A2}},         {250, {0x30C3}},         {254, {0x25DC}}, {255, {0x25DD}},
};

TEST(Glyphs, SpotEntries) {
  for (const GlyphCase& c : GLYPH_CASES) EXPECT_EQ(decode_utf8(PICO8_GLYPHS[c.code]), c.cps) << c.code;
}

TEST(Glyphs, ZeroBytesVanish) {
  const std::vector<std::uint8_t> code = {0, 'a', 0, 0, 0x8e, '\n', 0};
  EXPECT_EQ(pico_extractor::pico8_to_utf8(code), "a\U0001F17E\uFE0F\n");
}

struct ColourCase {
  pico_extractor::Rgb rgb;
  int index;
};

const ColourCase COLOUR_CASES[] = {
    {{255, 110, 38}, 25},   // clears to 252,108,36: nearest, no exact entry
    {{0, 0, 0}, 0},         {{3, 3, 3}, 0},          // data bits ignored
    {{3, 3, 35}, 0},        // clears to 0,0,32; uncleared it would lie nearer 17
    {{31, 43, 83}, 1},      {{254, 243, 235}, 7},    {{255, 159, 131}, 31},
    {{255, 111, 91}, 30},   {{0, 0, 36}, 0},         // equally far from 0 and 17: the lower wins
    {{0, 72, 44}, 17},      // equally far from 17 and 19
    {{136, 136, 136}, 22},  // PICO-8's grey placeholder label
    {{255, 255, 255}, 7},
};

TEST(Label, ClosestColour) {
  for (const ColourCase& c : COLOUR_CASES) {
    EXPECT_EQ(pico_extractor::find_closest_pico8_color(c.rgb.r, c.rgb.g, c.rgb.b), c.index)
        << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
  }
  for (int i = 0; i < 32; ++i) {
    const auto& p = pico_extractor::PALETTE_6BPP[i];
    EXPECT_EQ(pico_extractor::find_closest_pico8_color(p.r | 2, p.g | 1, p.b | 3), i);
  }
}

TEST(Label, ReadsTheAreaAtSixteenTwentyFour) {
  // Colour index (x + y) % 32 inside the label area, white around it.
  auto base = [](int x, int y) {
    const int lx = x - 16, ly = y - 24;
    if (lx < 0 || ly < 0 || lx >= 128 || ly >= 128) return cartfix::Rgba{255, 255, 255, 255};
    const auto& p = pico_extractor::PALETTE_6BPP[(lx + ly) % 32];
    return cartfix::Rgba{p.r, p.g, p.b, 255};
  };
  const auto png = cartfix::make_cart_png(std::vector<std::uint8_t>(160 * 205, 0xff), 160, 205, base);
  pico_extractor::Picture picture;
  ASSERT_TRUE(pico_extractor::decode_png(png, picture));
  const auto label = pico_extractor::extract_label_from_png(picture);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) ASSERT_EQ(label[y * 128 + x], (x + y) % 32) << x << "," << y;
  }
}

TEST(Label, PixelsOutsideASmallPictureReadAsZero) {
  // 300 x 110 pixels: enough for a cart, but the label area is cut at the bottom.
  auto base = [](int, int) { return cartfix::Rgba{252, 240, 232, 255}; };
  const auto png = cartfix::make_cart_png({}, 300, 110, base);
  pico_extractor::Picture picture;
  ASSERT_TRUE(pico_extractor::decode_png(png, picture));
  const auto label = pico_extractor::extract_label_from_png(picture);
  EXPECT_EQ(label[85 * 128 + 127], 7);
  EXPECT_EQ(label[86 * 128], 0);
  EXPECT_EQ(label[127 * 128 + 127], 0);
}

}  // namespace
