/*
 * Checks the basic picture type: which sizes it accepts, how pixels are laid out and reached, and
 * how a region is cut out. Known contents come from a formula of the coordinates, so the crop test
 * can work out each expected pixel without a stored picture. Refused sizes give an empty picture,
 * and reads outside a picture give a transparent pixel.
 */
#include "platform/media/image.h"

#include <gtest/gtest.h>

#include "platform/sys/log.h"

namespace {

using platform::media::Image;
using platform::media::Rgba;

// Stays below 256 for the sizes used here (15 * 10 = 150), so no two pixels of a test picture are
// equal.
Rgba pattern(int x, int y) {
  return {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), static_cast<std::uint8_t>(x + y), 255};
}

Image pattern_image(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.set_pixel(x, y, pattern(x, y));
  return img;
}

TEST(Image, SizesOutsideTheBoundsGiveAnEmptyPicture) {
  platform::LogCapture log;
  // There are two limits: 16385x1 fails on its side alone, while 12000x12000 fails on its area
  // although 10000x10000 passes.
  const struct {
    int w, h;
    bool ok;
  } cases[] = {{1, 1, true},       {16384, 1, true},  {10000, 10000, true}, {0, 0, false},  {-1, 5, false},
               {5, 0, false},      {16385, 1, false}, {1, 16385, false},    {12000, 12000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(platform::media::image_size_allowed(c.w, c.h), c.ok);
    // The product is taken in 64 bits. The size rule itself has already been checked above for the
    // skipped rows.
    if (static_cast<std::int64_t>(c.w) * c.h > 1'000'000) continue;  // do not allocate the large ones
    Image img(c.w, c.h);
    EXPECT_EQ(img.empty(), !c.ok);
    if (c.ok) {
      EXPECT_EQ(img.pixels.size(), static_cast<std::size_t>(c.w) * c.h * 4);
      // A new picture starts out fully transparent, right up to its last pixel.
      EXPECT_EQ(img.pixel(c.w - 1, c.h - 1), Rgba{});
    }
  }
  const Image huge(20000, 10);
  EXPECT_TRUE(huge.empty());
  EXPECT_TRUE(huge.pixels.empty());
  EXPECT_TRUE(log.contains("Image: refusing size 20000x10"));
}

TEST(Image, PixelAccessOutsideIsHarmless) {
  Image img = pattern_image(4, 3);
  const auto before = img.pixels;
  // With 1 << 30 a byte offset would overflow an int, so the bounds have to be tested before any
  // offset is computed.
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {1 << 30, 1 << 30}}) {
    img.set_pixel(x, y, {1, 2, 3, 4});
    EXPECT_EQ(img.pixel(x, y), Rgba{});
  }
  EXPECT_EQ(img.pixels, before);
  img.set_pixel(3, 2, {1, 2, 3, 4});
  EXPECT_EQ(img.pixel(3, 2), (Rgba{1, 2, 3, 4}));
  // Row 2, column 3 of a picture 4 wide: (2 * 4 + 3) * 4 + 2 = 46, the blue byte.
  EXPECT_EQ(img.pixels[(2 * 4 + 3) * 4 + 2], 3);  // row-major, RGBA order
}

TEST(Image, CropCopiesTheRegionAndLeavesOutsideTransparent) {
  const Image src = pattern_image(16, 12);
  const struct {
    const char* name;
    int x, y, w, h;
  } cases[] = {
      {"inside", 2, 3, 5, 4},          {"whole", 0, 0, 16, 12},        {"over top-left", -3, -2, 6, 5},
      {"over bottom-right", 13, 10, 6, 5}, {"larger than source", -1, -1, 18, 14}, {"fully outside", 20, 0, 4, 4},
      {"one pixel", 15, 11, 1, 1},     {"far away", 2147483000, -2147483000, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image out = platform::media::crop(src, c.x, c.y, c.w, c.h);
    ASSERT_EQ(out.width, c.w);
    ASSERT_EQ(out.height, c.h);
    for (int j = 0; j < c.h; ++j)
      for (int i = 0; i < c.w; ++i) {
        // Even the "far away" case fits an int here, as 2147483000 + 2 is below 2147483647.
        const int sx = c.x + i, sy = c.y + j;
        const Rgba want = src.contains(sx, sy) ? pattern(sx, sy) : Rgba{};
        ASSERT_EQ(out.pixel(i, j), want) << i << "," << j;
      }
  }
  // A width or height of zero or less gives an empty picture.
  EXPECT_TRUE(platform::media::crop(src, 0, 0, 0, 5).empty());
  EXPECT_TRUE(platform::media::crop(src, 0, 0, 5, -1).empty());
  // An empty source still gives the requested size: 2 * 2 pixels of 4 zero bytes.
  EXPECT_TRUE(platform::media::crop(Image(), 0, 0, 2, 2).pixels == std::vector<std::uint8_t>(16, 0));
}

}  // namespace
