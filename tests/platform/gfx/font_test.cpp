// Fonts: fallback chain, measuring without a window, wrapping, cached rasterising.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "gl_test_support.h"
#include "platform/gfx/font.h"
#include "platform/sys/files.h"

using namespace platform;
using namespace platform::gfx;

namespace {

const bool kAssets = [] {
  gltest::use_build_assets();
  return true;
}();

struct Raster {
  int lit = 0;       // pixels with alpha > 64
  int coloured = 0;  // lit pixels whose channels differ clearly (colour emoji)
};

Raster inspect(CachedText& t) {
  Raster out;
  const TexturePtr& tex = t.texture();
  if (!tex) return out;
  const auto& p = tex->pixels();
  for (std::size_t i = 0; i < p.size(); i += 4) {
    if (p[i + 3] <= 64) continue;
    ++out.lit;
    int hi = std::max({p[i], p[i + 1], p[i + 2]}), lo = std::min({p[i], p[i + 1], p[i + 2]});
    if (hi - lo > 40) ++out.coloured;
  }
  return out;
}

int colour_font_index(const FontChain& chain) {
  for (int i = 0; i < chain.font_count(); ++i) {
    if (chain.font_path(i).find("ColorEmoji") != std::string::npos) return i;
  }
  return -1;
}

TEST(FontChain, PackagedFontsAreInTheBuild) {
  const FontChain& ui = FontChain::ui();
  const FontChain& pixel = FontChain::pixel();
  EXPECT_EQ(ui.font_count(), 4);
  EXPECT_EQ(pixel.font_count(), 5);
  EXPECT_NE(pixel.font_path(0).find("DotGothic16"), std::string::npos);
  for (int i = 0; i < ui.font_count(); ++i) EXPECT_TRUE(fs::is_file(ui.font_path(i))) << ui.font_path(i);
}

TEST(FontChain, MeasuringNeedsNoWindow) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  const FontChain& ui = FontChain::ui();
  TextSize one = ui.measure_line("Hello", 20);
  TextSize two = ui.measure_line("Hello Hello", 20);
  EXPECT_GT(one.width, 20.0f);
  EXPECT_GT(two.width, 2 * one.width);
  EXPECT_EQ(one.height, float(ui.line_height(20)));
  EXPECT_GT(ui.measure_line("Hello", 40).width, 1.8f * one.width);
  TextSize lines = ui.measure("a\nb\nc", 20);
  EXPECT_EQ(lines.height, 3.0f * float(ui.line_height(20)));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// The symbols the captions use. `colour` tells whether the glyph comes from the colour emoji
// font (emoji presentation selector U+FE0F) or from a monochrome fallback.
struct SymbolCase {
  const char* caption;
  bool colour;
};

const SymbolCase kSymbols[] = {
    {"🔽", false}, {"▶️", true}, {"☑︎", false}, {"⬜", false}, {"⏳", false}, {"🔍", false},
    {"✖", false},  {"↺", false}, {"⚠", false},  {"⬇️", true}, {"⬆️", true}, {"🎮", false},
    {"⌨", false},  {"🔣", false}, {"🛠", false}, {"📱", false},
};

TEST(FontChain, EveryCaptionSymbolHasAFontAndDrawsGlyphs) {
  const FontChain& ui = FontChain::ui();
  int colour = colour_font_index(ui);
  ASSERT_GE(colour, 0);
  for (const auto& c : kSymbols) {
    SCOPED_TRACE(c.caption);
    EXPECT_TRUE(ui.missing_code_points(c.caption).empty());
    std::u32string cps = utf8_to_u32(c.caption);
    ASSERT_FALSE(cps.empty());
    bool emoji_presentation = cps.size() > 1 && cps[1] == 0xFE0F;
    int font = ui.font_for(cps[0], emoji_presentation);
    ASSERT_GE(font, 0) << "no font for U+" << std::hex << std::uint32_t(cps[0]);
    EXPECT_EQ(font == colour, c.colour) << ui.font_path(font);

    CachedText label(&ui);
    TextStyle style;
    style.size_px = 24;
    style.color = Color::white();
    label.set(c.caption, style);
    Raster r = inspect(label);
    EXPECT_GT(r.lit, 15);
    if (c.colour) {
      EXPECT_GT(r.coloured, 5);
    } else {
      EXPECT_EQ(r.coloured, 0);
    }
    // The scaled colour glyph fits the line like the others.
    EXPECT_LE(label.size().y, float(ui.line_height(24)) + 1.0f);
  }
}

TEST(FontChain, SelectorsAreNotDrawnAndTheirAbsenceIsNotMissing) {
  const FontChain& ui = FontChain::ui();
  EXPECT_EQ(ui.measure_line("\u2611\uFE0E", 20).width, ui.measure_line("\u2611", 20).width);
  // A code point no font has is reported.
  auto missing = ui.missing_code_points("a\U000E0001b");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0], U'\U000E0001');
}

TEST(FontChain, PixelChainDrawsLatinWithItsPixelFont) {
  const FontChain& pixel = FontChain::pixel();
  EXPECT_EQ(pixel.font_for(U'A'), 0);
  EXPECT_GE(pixel.font_for(U'⌨'), 1);
}

TEST(FontChain, WrapSplitsAtSpacesWithinTheWidth) {
  const FontChain& ui = FontChain::ui();
  const int size = 18;
  struct Case {
    std::string text;
    std::string fits;  // the width is this text's width
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"alpha beta gamma", "alpha beta", {"alpha beta", "gamma"}},
      {"alpha beta gamma", "gamma", {"alpha", "beta", "gamma"}},
      {"alpha beta gamma", "alpha beta gamma", {"alpha beta gamma"}},
      {"one\ntwo three", "one two three", {"one", "two three"}},
      {"abcdefgh", "abcd", {"abcd", "efgh"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.fits);
    float width = ui.measure_line(c.fits, size).width;
    auto lines = ui.wrap(c.text, size, width);
    EXPECT_EQ(lines, c.want);
    for (const auto& l : lines) EXPECT_LE(ui.measure_line(l, size).width, width);
  }
  EXPECT_EQ(ui.wrap("no wrapping at all here", size, 0.0f), std::vector<std::string>{"no wrapping at all here"});
}

TEST(CachedText, RasterisesOnceUntilTextOrStyleChanges) {
  CachedText t;
  TextStyle style;
  style.size_px = 16;
  style.color = Color(1, 0, 0);
  t.set("Ready", style);
  const Texture* first = t.texture().get();
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 5; ++i) {
    t.set("Ready", style);
    t.texture();
  }
  EXPECT_EQ(t.raster_count(), 1);
  // A colour change keeps the size: the same texture is updated in place.
  style.color = Color(0, 1, 0);
  t.set_style(style);
  EXPECT_EQ(t.texture().get(), first);
  EXPECT_EQ(t.raster_count(), 2);
  const auto& p = t.texture()->pixels();
  bool green = false;
  for (std::size_t i = 0; i < p.size(); i += 4) green |= p[i + 3] > 128 && p[i + 1] > 200 && p[i] < 50;
  EXPECT_TRUE(green);
  t.set_text("Ready!");
  t.texture();
  EXPECT_EQ(t.raster_count(), 3);
  t.set_text("");
  EXPECT_EQ(t.texture(), nullptr);
  EXPECT_EQ(t.size(), Vec2(0, 0));
}

TEST(CachedText, CopiesDoNotShareTheirTexture) {
  CachedText a;
  TextStyle style;
  style.color = Color(1, 0, 0);
  a.set("Same", style);
  ASSERT_NE(a.texture(), nullptr);
  std::vector<CachedText> list(2, a);
  style.color = Color(0, 0, 1);
  list[0].set_style(style);
  ASSERT_NE(list[0].texture(), nullptr);
  EXPECT_NE(list[0].texture().get(), a.texture().get());
  // The original still holds red pixels.
  const auto& p = a.texture()->pixels();
  bool red = false, blue = false;
  for (std::size_t i = 0; i < p.size(); i += 4) {
    red |= p[i + 3] > 128 && p[i] > 200;
    blue |= p[i + 3] > 128 && p[i + 2] > 200;
  }
  EXPECT_TRUE(red);
  EXPECT_FALSE(blue);
}

TEST(CachedText, WrappedSizeAndRasterScale) {
  const FontChain& ui = FontChain::ui();
  CachedText t(&ui);
  TextStyle style;
  style.size_px = 16;
  style.wrap_width = ui.measure_line("word word", 16).width;
  t.set("word word word word", style);
  ASSERT_EQ(t.lines().size(), 2u);
  EXPECT_EQ(t.size().y, 2.0f * float(ui.line_height(16)));
  EXPECT_LE(t.size().x, style.wrap_width + 1.0f);
  // Twice the raster scale: the same laid-out size, twice the texels (hinting at the larger
  // size moves widths by a few per cent).
  TextStyle scaled = style;
  scaled.raster_scale = 2.0f;
  CachedText s(&ui);
  s.set("word word word word", scaled);
  EXPECT_NEAR(s.size().x, t.size().x, 0.05f * t.size().x);
  EXPECT_NEAR(s.size().y, t.size().y, 0.05f * t.size().y);
  EXPECT_NEAR(float(s.texture()->width()), 2.0f * s.size().x, 1.0f);
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(utf8_to_u32("a\xC3\xA9"), U"aé");
  EXPECT_EQ(utf8_to_u32("a\xC3"), U"a\uFFFD");
  EXPECT_EQ(utf8_to_u32("\xFF" "b"), U"\uFFFDb");
  std::string s;
  append_utf8(s, U'🎮');
  EXPECT_EQ(s, "🎮");
}

}  // namespace
