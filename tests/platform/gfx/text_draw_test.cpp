// Text drawn glyph by glyph from the atlas through a real GL ES context, read back: where the
// glyphs land, their colours, and the atlas growing and refilling while texts are on screen.
#include <gtest/gtest.h>

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <string>

#include "gl_test_support.h"
#include "platform/gfx/font.h"

using namespace platform;
using namespace platform::gfx;
using gltest::Px;

namespace {

struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // inclusive; x1 < 0: nothing lit
  bool empty() const { return x1 < 0; }
};

class TextDrawTest : public gltest::GlFixture {
 protected:
  TextDrawTest() : GlFixture(320, 128) {}

  // Pixels of the frame whose brightest channel is above `level`, inside a band of rows.
  Box lit_box(int y_from = 0, int y_to = -1, int level = 100) const {
    Box b;
    if (y_to < 0) y_to = H;
    for (int y = y_from; y < y_to; ++y) {
      for (int x = 0; x < W; ++x) {
        Px p = px(x, y);
        if (std::max({p.r, p.g, p.b}) <= level) continue;
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
    }
    return b;
  }

  static TextStyle style(int size, Color c = Color::white()) {
    TextStyle s;
    s.size_px = size;
    s.color = c;
    return s;
  }
};

// Glyph by glyph, with the font's own advances, bearings and kerning, the line comes out as
// SDL_ttf draws it as a whole: same width, same pixels.
TEST_F(TextDrawTest, LinesMatchSdlTtfsOwnRendering) {
  struct Case {
    const char* text;
    int size;
  };
  // Kerning pairs (AV, To, Ty, Wo, yo), a glyph left of its pen (j), a tall accented capital.
  const Case cases[] = {{"AVAVA To Ty", 14}, {"jagged \u01FA quick", 20}, {"Wolf yoyo 123", 32}};
  const FontChain& ui = FontChain::ui();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size));
    TTF_Font* font = TTF_OpenFont(ui.font_path(0).c_str(), c.size);
    ASSERT_NE(font, nullptr);
    SDL_Surface* raw = TTF_RenderUTF8_Blended(font, c.text, SDL_Color{255, 255, 255, 255});
    ASSERT_NE(raw, nullptr);
    SDL_Surface* ref = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    TTF_CloseFont(font);
    ASSERT_NE(ref, nullptr);

    CachedText text(&ui);
    text.set(c.text, style(c.size));
    EXPECT_EQ(text.size().x, float(ref->w));
    EXPECT_EQ(text.size().y, float(ui.line_height(c.size)));
    const int ox = 3, oy = 2;
    frame([&](Renderer& r) { r.draw_text(text, Vec2(float(ox), float(oy))); });
    int worst = 0, off = 0, lit = 0;
    for (int y = 0; y < ref->h && oy + y < H; ++y) {
      for (int x = 0; x < ref->w && ox + x < W; ++x) {
        int a = int(*reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(ref->pixels) +
                                                             std::size_t(y) * ref->pitch + std::size_t(x) * 4) >>
                    24);
        int d = std::abs(px(ox + x, oy + y).r - a);
        worst = std::max(worst, d);
        off += d > 2;
        lit += a > 128;
      }
    }
    SDL_FreeSurface(ref);
    EXPECT_GT(lit, 40);
    // Where glyphs overlap the two blend a little differently; nothing else differs.
    EXPECT_LE(worst, 16);
    EXPECT_LE(off, 4);
  }
}

TEST_F(TextDrawTest, MonochromeGlyphsTakeTheColourColourGlyphsOnlyItsAlpha) {
  CachedText emoji, mono;
  emoji.set("\u25B6\uFE0F", style(32));
  mono.set("H", style(32, Color(1, 0, 0)));
  ASSERT_EQ(emoji.glyphs().size(), 1u);
  ASSERT_TRUE(emoji.glyphs()[0].colour);
  ASSERT_FALSE(mono.glyphs()[0].colour);

  auto emoji_pixels = [&](Color c) {
    emoji.set_style(style(32, c));
    frame([&](Renderer& r) { r.draw_text(emoji, Vec2(10, 10)); });
    std::vector<Px> out;
    for (int y = 10; y < 10 + int(emoji.size().y); ++y)
      for (int x = 10; x < 10 + int(emoji.size().x); ++x) out.push_back(px(x, y));
    return out;
  };
  const std::vector<Px> white = emoji_pixels(Color::white());
  const std::vector<Px> red = emoji_pixels(Color(1, 0, 0));
  const std::vector<Px> half = emoji_pixels(Color(0, 0, 1, 0.5f));
  int coloured = 0;
  for (std::size_t i = 0; i < white.size(); ++i) {
    coloured += std::max({white[i].r, white[i].g, white[i].b}) - std::min({white[i].r, white[i].g, white[i].b}) > 60;
    EXPECT_EQ(red[i], white[i]) << "pixel " << i;
    EXPECT_NEAR(half[i].r, white[i].r / 2, 2) << "pixel " << i;
    EXPECT_NEAR(half[i].g, white[i].g / 2, 2) << "pixel " << i;
    EXPECT_NEAR(half[i].b, white[i].b / 2, 2) << "pixel " << i;
  }
  EXPECT_GT(coloured, 50) << "the emoji is drawn in its colours";
  // The draw's modulation tints colour glyphs too: with a cyan text, red halved only there.
  EXPECT_EQ(emoji_pixels(Color(0, 1, 1)), white);
  frame([&](Renderer& r) { r.draw_text(emoji, Vec2(10, 10), Color(0.5f, 1, 1)); });
  for (std::size_t i = 0, y = 10; y < 10 + std::size_t(emoji.size().y); ++y)
    for (std::size_t x = 10; x < 10 + std::size_t(emoji.size().x); ++x, ++i)
      EXPECT_NEAR(px(int(x), int(y)).r, white[i].r / 2, 2) << "pixel " << i;

  // A monochrome glyph drawn green, then red where it was.
  mono.set_style(style(32, Color(0, 1, 0)));
  frame([&](Renderer& r) { r.draw_text(mono, Vec2(10, 10)); });
  const Box green = lit_box();
  ASSERT_FALSE(green.empty());
  mono.set_style(style(32, Color(1, 0, 0)));
  // Then the red one, and a copy of its text restyled in blue beside it.
  CachedText blue = mono;
  blue.set_style(style(32, Color(0, 0, 1)));
  frame([&](Renderer& r) {
    r.draw_text(mono, Vec2(10, 10));
    r.draw_text(blue, Vec2(60, 10));
  });
  int red_px = 0, blue_px = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      Px p = px(x, y);
      if (std::max({p.r, p.g, p.b}) < 40) continue;
      if (x < 60) {
        EXPECT_EQ(p.g + p.b, 0) << x << "," << y;
        red_px += p.r > 200;
      } else {
        EXPECT_EQ(p.r + p.g, 0) << x << "," << y;
        blue_px += p.b > 200;
      }
    }
  }
  EXPECT_GT(red_px, 30);
  EXPECT_EQ(blue_px, red_px);
  EXPECT_EQ(lit_box(0, H, 40).x0, green.x0);
}

// A text keeps the quads of its last drawing only while it is drawn the same way: moved, scaled,
// dimmed, or drawn twice in a frame, it lands where and as it is drawn.
TEST_F(TextDrawTest, RedrawnTextFollowsWhereAndHowItIsDrawn) {
  CachedText t;
  t.set("Hi", style(20));
  frame([&](Renderer& r) { r.draw_text(t, Vec2(5, 5)); });
  const Box first = lit_box();
  ASSERT_FALSE(first.empty());
  const int bright = px(first.x0 + 1, first.y0 + 3).r;
  struct Case {
    const char* name;
    Vec2 pos;
    Transform2D transform;
    Color modulate;
    int dx, dy;  // expected move of the ink's top-left corner
    float scale;
  };
  const Case cases[] = {
      {"moved", {40, 20}, {}, Color::white(), 35, 15, 1.0f},
      {"transformed", {5, 5}, {{100, 0}, {1, 1}}, Color::white(), 100, 0, 1.0f},
      {"scaled", {5, 5}, {{0, 0}, {2, 2}}, Color::white(), first.x0, first.y0, 2.0f},
      {"back", {5, 5}, {}, Color::white(), 0, 0, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    frame([&](Renderer& r) {
      r.push_transform(c.transform);
      r.draw_text(t, c.pos, c.modulate);
      r.pop_transform();
    });
    const Box b = lit_box();
    EXPECT_NEAR(b.x0, first.x0 + c.dx, 1);
    EXPECT_NEAR(b.y0, first.y0 + c.dy, 1);
    EXPECT_NEAR(b.x1 - b.x0, (first.x1 - first.x0) * c.scale, 2 * c.scale);
  }
  frame([&](Renderer& r) { r.draw_text(t, Vec2(5, 5), Color(1, 1, 1, 0.5f)); });
  EXPECT_NEAR(px(first.x0 + 1, first.y0 + 3).r, bright / 2, 2);
  frame([&](Renderer& r) {
    r.draw_text(t, Vec2(5, 5));
    r.draw_text(t, Vec2(5, 50));
  });
  EXPECT_EQ(lit_box(0, 45).x0, first.x0);
  EXPECT_EQ(lit_box(45).y0, first.y0 + 45);
  EXPECT_EQ(px(first.x0 + 1, first.y0 + 3).r, bright);
}

// The second line sits where alignment and line spacing put it, within the text's size.
TEST_F(TextDrawTest, AlignmentAndLineSpacingPlaceTheLines) {
  const FontChain& ui = FontChain::ui();
  const int size = 16, lh = ui.line_height(size);
  struct Case {
    TextAlign align;
    int spacing;
  };
  const Case cases[] = {{TextAlign::Left, 0}, {TextAlign::Center, 0}, {TextAlign::Right, 0}, {TextAlign::Left, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.align) * 100 + c.spacing);
    CachedText t;
    TextStyle s = style(size);
    s.align = c.align;
    s.extra_line_spacing = c.spacing;
    // Wrapped at the width of its first words: "wide wide" on a line, "mm" below.
    s.wrap_width = ui.measure_line("wide wide", size).width;
    t.set("wide wide mm", s);
    ASSERT_EQ(t.lines(), (std::vector<std::string>{"wide wide", "mm"}));
    EXPECT_EQ(t.size().y, float(2 * lh + c.spacing));
    const int ox = 20, oy = 5;
    frame([&](Renderer& r) { r.draw_text(t, Vec2(float(ox), float(oy))); });
    Box first = lit_box(oy, oy + lh);
    Box second = lit_box(oy + lh, H);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const float w = t.size().x, mm = ui.measure_line("mm", size).width;
    EXPECT_NEAR(first.x0, ox, 2);
    EXPECT_NEAR(first.x1 + 1, ox + w, 2);
    const float want_x0 = c.align == TextAlign::Left ? 0 : c.align == TextAlign::Center ? (w - mm) / 2 : w - mm;
    EXPECT_NEAR(second.x0, ox + want_x0, 2);
    EXPECT_NEAR(second.x1 + 1, ox + want_x0 + mm, 2);
    // Both lines share the baseline offset within their line; the spacing moves the second.
    EXPECT_EQ(second.y1 - oy, first.y1 - oy + lh + c.spacing);
    EXPECT_LE(second.y1, oy + int(t.size().y));
  }
}

// An atlas of two 64-texel pages at most: a text grows its first page, fills it and opens the
// second; a text that does not fit with it empties the atlas. Whatever the atlas does, the texts
// look exactly as they do from an atlas with room to spare, in the same frame and later ones.
TEST_F(TextDrawTest, AtlasGrowsAndRefillsWithoutChangingTheText) {
  const std::string path = FontChain::fonts_folder() + "/NotoSans-Regular.ttf";
  const FontChain small({{path, false}}, AtlasLimits{32, 64, 2});
  const FontChain roomy({{path, false}});
  CachedText lower(&small), upper(&small), lower_ref(&roomy), upper_ref(&roomy);
  lower.set("abcdefghijklmnopqrstuvwxyz", style(20));
  upper.set("ABCDEFGHIJKLMN", style(20));
  lower_ref.set(lower.text(), lower.style());
  upper_ref.set(upper.text(), upper.style());
  // Drawn in every frame: its quads of one frame must follow the page's growth in the next.
  CachedText tail(&small), tail_ref(&roomy);
  tail.set("ab", style(20));
  tail_ref.set("ab", style(20));
  auto draw_tail = [&](Renderer& r) {
    r.draw_text(tail, Vec2(290, 0));
    r.draw_text(tail_ref, Vec2(290, 64));
  };

  // Rows 0-31 show the small atlas's text, rows 64-95 the reference's.
  auto same_bands = [&] {
    int differ = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < W; ++x) differ += !(px(x, y) == px(x, y + 64));
    return differ;
  };
  const std::uint64_t g0 = small.atlas().generation();
  frame(draw_tail);
  EXPECT_EQ(same_bands(), 0);
  EXPECT_EQ(small.atlas().page(0).width(), 32);
  frame([&](Renderer& r) {
    draw_tail(r);
    r.draw_text(lower, Vec2(0, 0));
    r.draw_text(lower_ref, Vec2(0, 64));
  });
  EXPECT_EQ(same_bands(), 0);
  EXPECT_EQ(small.atlas().page(0).width(), 64) << "the first page grew";
  EXPECT_EQ(small.atlas().page_count(), 2) << "26 glyphs of 20 px fill a 64-texel page";
  EXPECT_EQ(small.atlas().generation(), g0);
  EXPECT_GT(lit_box(0, 32).x1, 150);

  frame([&](Renderer& r) {
    draw_tail(r);
    r.draw_text(upper, Vec2(0, 0));
    r.draw_text(upper_ref, Vec2(0, 64));
  });
  EXPECT_EQ(same_bands(), 0);
  EXPECT_GT(small.atlas().generation(), g0) << "the atlas was emptied to make room";

  // Drawn again, the first text is laid out anew on the refilled atlas.
  const int laid_out = lower.raster_count();
  frame([&](Renderer& r) {
    draw_tail(r);
    r.draw_text(lower, Vec2(0, 0));
    r.draw_text(lower_ref, Vec2(0, 64));
  });
  EXPECT_EQ(same_bands(), 0);
  EXPECT_EQ(lower.raster_count(), laid_out + 1);

  // Both in one frame: the second empties the atlas under the first, whose quads are already
  // queued with the old texels; they must still draw what was there.
  frame([&](Renderer& r) {
    r.draw_text(lower, Vec2(0, 0));
    r.draw_text(upper, Vec2(0, 32));
    r.draw_text(lower_ref, Vec2(0, 64));
    r.draw_text(upper_ref, Vec2(0, 96));
  });
  EXPECT_EQ(same_bands(), 0);
  int differ = 0;
  for (int y = 32; y < 64; ++y)
    for (int x = 0; x < W; ++x) differ += !(px(x, y) == px(x, y + 64));
  EXPECT_EQ(differ, 0);
}

}  // namespace
