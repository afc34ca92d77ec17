// The glyph atlas on its own: packing, growing in place, further pages, starting again when
// full, and what it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/glyph_atlas.h"
#include "platform/sys/log.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// An 8 × 8 bitmap of one opaque grey level.
std::vector<std::uint8_t> tile(std::uint8_t level) {
  std::vector<std::uint8_t> px(8 * 8 * 4, level);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

// Every texel of the slot has the level.
::testing::AssertionResult holds(const AtlasSlot& s, std::uint8_t level) {
  const Texture& t = *s.page;
  for (int y = s.y; y < s.y + s.h; ++y) {
    for (int x = s.x; x < s.x + s.w; ++x) {
      const std::uint8_t* p = &t.pixels()[(std::size_t(y) * t.width() + x) * 4];
      if (p[0] != level || p[3] != 255)
        return ::testing::AssertionFailure() << "texel " << x << "," << y << " lost level " << int(level);
    }
  }
  return ::testing::AssertionSuccess();
}

// Texels outside the slots are transparent white.
::testing::AssertionResult rest_is_clear(const GlyphAtlas& atlas, const std::vector<AtlasSlot>& slots) {
  for (int i = 0; i < atlas.page_count(); ++i) {
    const Texture& t = atlas.page(i);
    for (int y = 0; y < t.height(); ++y) {
      for (int x = 0; x < t.width(); ++x) {
        bool used = false;
        for (const auto& s : slots)
          used |= s.page == &t && x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h;
        const std::uint8_t* p = &t.pixels()[(std::size_t(y) * t.width() + x) * 4];
        if (!used && (p[0] != 255 || p[3] != 0))
          return ::testing::AssertionFailure() << "page " << i << " texel " << x << "," << y << " is not clear";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(GlyphAtlas, GrowsKeepingItsBitmapsThenOpensAPageThenStartsAgain) {
  GlyphAtlas atlas(AtlasLimits{16, 32, 2});
  struct Step {
    int adds;        // 8 × 8 bitmaps added in this step
    int pages;       // then: page count
    int last_side;   // side of the last page
    int generation;  // times emptied, plus one
  };
  const Step steps[] = {
      {4, 1, 16, 1},   // four fill the first 16-texel page
      {1, 1, 32, 1},   // the fifth doubles it
      {11, 1, 32, 1},  // sixteen fill it at its largest
      {1, 2, 16, 1},   // a second page
      {15, 2, 32, 1},  // grown and full too
      {1, 2, 32, 2},   // no third page: everything is emptied and packing starts again
  };
  struct Held {
    AtlasSlot slot;
    std::uint8_t level;
  };
  std::vector<Held> live;  // the bitmaps of the current generation
  int level = 1;
  for (const auto& s : steps) {
    SCOPED_TRACE(level);
    for (int i = 0; i < s.adds; ++i, ++level) {
      auto px = tile(std::uint8_t(level));
      const std::uint64_t before = atlas.generation();
      AtlasSlot slot = atlas.add(8, 8, px.data(), 8 * 4);
      ASSERT_NE(slot.page, nullptr);
      if (atlas.generation() != before) live.clear();
      live.push_back({slot, std::uint8_t(level)});
    }
    EXPECT_EQ(atlas.page_count(), s.pages);
    EXPECT_EQ(atlas.page(atlas.page_count() - 1).width(), s.last_side);
    EXPECT_EQ(atlas.generation(), std::uint64_t(s.generation));
    // What the atlas holds is intact, however often its pages grew, and nothing else is there.
    std::vector<AtlasSlot> slots;
    for (const auto& h : live) {
      EXPECT_TRUE(holds(h.slot, h.level));
      slots.push_back(h.slot);
    }
    EXPECT_TRUE(rest_is_clear(atlas, slots));
  }
  // After starting again the first page is packed from its corner.
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].slot.page, &atlas.page(0));
  EXPECT_EQ(live[0].slot.x, 0);
  EXPECT_EQ(live[0].slot.y, 0);
}

TEST(GlyphAtlas, RefusesWhatCannotBePlaced) {
  GlyphAtlas atlas(AtlasLimits{16, 32, 2});
  LogCapture log;
  std::vector<std::uint8_t> big(33 * 8 * 4, 255);
  EXPECT_EQ(atlas.add(33, 8, big.data(), 33 * 4).page, nullptr);
  EXPECT_TRUE(log.contains("larger than a glyph atlas page"));
  EXPECT_EQ(atlas.add(0, 8, big.data(), 0).page, nullptr);
  EXPECT_EQ(atlas.add(8, 8, nullptr, 32).page, nullptr);
  // A bitmap as large as a page fits a fresh one, grown to its largest side.
  std::vector<std::uint8_t> whole(32 * 32 * 4, 200);
  AtlasSlot s = atlas.add(32, 32, whole.data(), 32 * 4);
  ASSERT_NE(s.page, nullptr);
  EXPECT_EQ(s.page->width(), 32);
  EXPECT_EQ(atlas.generation(), 1u);
}

}  // namespace
