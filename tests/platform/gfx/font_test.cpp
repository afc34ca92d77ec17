// Fonts: fallback chain, measuring without a window, wrapping, the cached layout, the glyph
// cache and chains without a usable font.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#include "gl_test_support.h"
#include "platform/gfx/font.h"
#include "platform/gfx/renderer.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "support/temp_home.h"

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

// The texels of the text's glyphs in their atlas pages.
Raster inspect(CachedText& t) {
  Raster out;
  for (const auto& g : t.glyphs()) {
    const auto& p = g.page->pixels();
    for (int y = int(g.src.y); y < int(g.src.y + g.src.h); ++y) {
      for (int x = int(g.src.x); x < int(g.src.x + g.src.w); ++x) {
        const std::uint8_t* px = &p[(std::size_t(y) * g.page->width() + x) * 4];
        if (px[3] <= 64) continue;
        ++out.lit;
        int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
        if (hi - lo > 40) ++out.coloured;
      }
    }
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

TEST(CachedText, LaysOutOnceUntilTextOrLayoutChanges) {
  CachedText t;
  TextStyle style;
  style.size_px = 16;
  style.color = Color(1, 0, 0);
  t.set("Ready", style);
  ASSERT_EQ(t.glyphs().size(), 5u);
  const GlyphQuad first = t.glyphs()[0];
  for (int i = 0; i < 5; ++i) {
    t.set("Ready", style);
    t.glyphs();
  }
  EXPECT_EQ(t.raster_count(), 1);
  // The colour is applied when drawing: nothing is laid out again.
  style.color = Color(0, 1, 0);
  t.set_style(style);
  t.glyphs();
  EXPECT_EQ(t.raster_count(), 1);
  // Alignment moves the glyphs, the size changes them, the text replaces them.
  style.align = TextAlign::Right;
  t.set_style(style);
  t.glyphs();
  EXPECT_EQ(t.raster_count(), 2);
  style.size_px = 20;
  t.set_style(style);
  ASSERT_EQ(t.glyphs().size(), 5u);
  EXPECT_EQ(t.raster_count(), 3);
  EXPECT_GT(t.glyphs()[0].src.h, first.src.h);
  t.set_text("Ready!");
  EXPECT_EQ(t.glyphs().size(), 6u);
  EXPECT_EQ(t.raster_count(), 4);
  t.set_text("");
  EXPECT_TRUE(t.glyphs().empty());
  EXPECT_EQ(t.size(), Vec2(0, 0));
}

// Every text of a chain shares its glyphs: one bitmap per font, code point and pixel size.
TEST(CachedText, EachGlyphIsRasterisedOncePerFontCodePointAndSize) {
  const std::string folder = FontChain::fonts_folder();
  const FontChain chain({{folder + "/NotoSans-Regular.ttf", false}, {folder + "/NotoColorEmoji.ttf", true}});
  auto draw = [&](const std::string& text, int size, float scale = 1.0f) {
    CachedText t(&chain);
    TextStyle style;
    style.size_px = size;
    style.raster_scale = scale;
    t.set(text, style);
    return t.glyphs().size();
  };
  struct Step {
    std::string text;
    int size;
    float scale;
    int new_bitmaps;
  };
  const Step steps[] = {
      {"abcabc", 16, 1.0f, 3},
      {"cab", 16, 1.0f, 0},      // another text, the same glyphs
      {"a b", 16, 1.0f, 0},      // a space has no bitmap
      {"abc", 20, 1.0f, 3},      // another size
      {"abc", 10, 2.0f, 0},      // 10 px at twice the scale is drawn at 20 px
      {"abc", 10, 1.0f, 3},
      {"▶️", 16, 1.0f, 1},  // the colour strike, scaled to 16 px
      {"▶️▶️", 16, 1.0f, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.text + " at " + std::to_string(s.size));
    int before = chain.glyphs_rasterised();
    EXPECT_GT(draw(s.text, s.size, s.scale), 0u);
    EXPECT_EQ(chain.glyphs_rasterised() - before, s.new_bitmaps);
  }
  EXPECT_EQ(chain.atlas().page_count(), 1);
}

TEST(CachedText, CopiesKeepTheirOwnStyle) {
  CachedText a;
  TextStyle style;
  style.size_px = 16;
  a.set("Same", style);
  std::vector<CachedText> list(2, a);
  style.size_px = 24;
  list[0].set_style(style);
  EXPECT_GT(list[0].size().y, a.size().y);
  EXPECT_EQ(list[1].size(), a.size());
  ASSERT_EQ(list[1].glyphs().size(), a.glyphs().size());
  EXPECT_EQ(list[1].glyphs()[0].page, a.glyphs()[0].page);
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
  // Twice the raster scale: the same laid-out size, glyphs of twice the texels (hinting at the
  // larger size moves widths by a few per cent).
  TextStyle scaled = style;
  scaled.raster_scale = 2.0f;
  CachedText s(&ui);
  s.set("word word word word", scaled);
  EXPECT_NEAR(s.size().x, t.size().x, 0.05f * t.size().x);
  EXPECT_NEAR(s.size().y, t.size().y, 0.05f * t.size().y);
  ASSERT_EQ(s.glyphs().size(), t.glyphs().size());
  for (std::size_t i = 0; i < s.glyphs().size(); ++i) {
    EXPECT_NEAR(s.glyphs()[i].src.h, 2.0f * t.glyphs()[i].src.h, 2.0f);
    EXPECT_NEAR(s.glyphs()[i].dst.h, t.glyphs()[i].dst.h, 1.0f);
  }
}

// Quads drawn through the base renderer, counted and dropped.
class QuadCounter : public Renderer {
 public:
  int quads = 0;

 protected:
  void add_quad(const Texture*, const Quad&) override { ++quads; }
};

// No usable font (the app started without its fonts folder, or with broken files): measuring
// and drawing go on, with nothing drawn, and the log says it once.
TEST(FontChain, WithoutAUsableFontMeasuresDrawsNothingAndSaysSoOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // in a folder of their own; "" for none at all
    std::string content;             // written to each file, none when empty
  };
  const Case cases[] = {
      {"no files given", {}, ""},
      {"missing files", {"NotoSans-Regular.ttf", "NotoColorEmoji.ttf"}, ""},
      {"files that are not fonts", {"NotoSans-Regular.ttf", "Symbola.ttf"}, "not a font"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = testsupport::make_temp_dir("fonts") + "/fonts";
    std::vector<FontFile> files;
    for (const auto& f : c.files) {
      files.push_back({folder + "/" + f, f.find("Color") != std::string::npos});
      if (!c.content.empty()) testsupport::write_file(folder + "/" + f, c.content);
    }
    LogCapture log;
    const FontChain chain(files);
    EXPECT_EQ(chain.measure_line("Hello ▶️", 20).width, 0.0f);
    EXPECT_EQ(chain.line_height(20), 20);
    EXPECT_EQ(chain.measure("one\ntwo", 20).height, 40.0f);
    EXPECT_EQ(chain.wrap("one two", 20, 10.0f), (std::vector<std::string>{"one two"}));
    CachedText text(&chain);
    TextStyle style;
    style.size_px = 20;
    style.wrap_width = 50;
    text.set("Hello there\nsecond line ⌨", style);
    EXPECT_EQ(text.size(), Vec2(0, 40));
    EXPECT_TRUE(text.glyphs().empty());
    QuadCounter r;
    r.begin_frame(100, 100);
    r.draw_text(text, Vec2(10, 10));
    r.end_frame();
    EXPECT_EQ(r.quads, 0);
    // A second chain on the same folder (the app has two) adds nothing to the log.
    const FontChain again(files);
    again.measure_line("x", 12);
    EXPECT_EQ(log.count("Fonts:"), 1) << testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("text is not drawn"), 1) << testing::PrintToString(log.lines());
  }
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
