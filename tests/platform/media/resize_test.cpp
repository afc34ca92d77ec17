/*
 * Tests nearest and Lanczos resizing on pictures whose correct result can be worked out without
 * the resizer. Nearest must match hand-written index tables exactly. Lanczos is held to properties
 * instead: constants stay constant, a sine wave is followed, fine stripes average out, a step
 * rings within bounds, and transparent pixels add no colour. Sizes and positions are given in
 * source pixels with centres at half steps, a convention the expected values depend on.
 */
#include "platform/media/resize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/sys/log.h"

namespace {

using platform::media::Image;
using platform::media::Rgba;

// Encodes the coordinates in the colour, so a wrong pixel reveals where it came from: (3, 2) gives
// 50, 35, 1, 252. Unique as long as both coordinates are below 16.
Rgba unique_colour(int x, int y) {
  return {static_cast<std::uint8_t>(x * 16 + y), static_cast<std::uint8_t>(y * 16 + x), static_cast<std::uint8_t>(x ^ y),
          static_cast<std::uint8_t>(255 - x)};
}

Image unique_image(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.set_pixel(x, y, unique_colour(x, y));
  return img;
}

Image filled(int w, int h, Rgba c) {
  Image img(w, h);
  img.fill(c);
  return img;
}

// Output index -> source index, written out by hand: the source pixel under each output centre.
TEST(ResizeNearest, TakesTheSourcePixelUnderEachCentre) {
  // An entry is (i + 0.5) * src / dst rounded down. For 4 to 2 that is 1 and 3, where mapping
  // pixel corners would give 0 and 2; for 3 to 5 the middle output lands on 1.5 and takes pixel 1.
  const struct {
    int src, dst;
    std::vector<int> map;
  } axes[] = {
      {3, 5, {0, 0, 1, 2, 2}}, {4, 2, {1, 3}}, {2, 4, {0, 0, 1, 1}}, {5, 5, {0, 1, 2, 3, 4}}, {3, 1, {1}}, {1, 3, {0, 0, 0}},
  };
  for (const auto& ax : axes) {
    // Pairs each horizontal mapping with each vertical one, 36 in total, so mixed up axes or sizes
    // cannot cancel out.
    for (const auto& ay : axes) {
      SCOPED_TRACE(std::to_string(ax.src) + "x" + std::to_string(ay.src) + " -> " + std::to_string(ax.dst) + "x" +
                   std::to_string(ay.dst));
      const Image out = platform::media::resize_nearest(unique_image(ax.src, ay.src), ax.dst, ay.dst);
      ASSERT_EQ(out.width, ax.dst);
      ASSERT_EQ(out.height, ay.dst);
      for (int y = 0; y < ay.dst; ++y)
        for (int x = 0; x < ax.dst; ++x)
          ASSERT_EQ(out.pixel(x, y), unique_colour(ax.map[static_cast<std::size_t>(x)], ay.map[static_cast<std::size_t>(y)]))
              << x << "," << y;
    }
  }
}

TEST(ResizeNearest, IntoReusesAPictureOfAnotherSize) {
  const Image src = unique_image(7, 5);
  // Starts larger than the result and filled with another colour, so leftover size or pixels would
  // show in the comparison.
  Image out = filled(40, 30, {9, 9, 9, 9});
  ASSERT_TRUE(platform::media::resize_nearest_into(src, 11, 3, out));
  const Image fresh = platform::media::resize_nearest(src, 11, 3);
  EXPECT_EQ(out.width, 11);
  EXPECT_EQ(out.height, 3);
  EXPECT_EQ(out.pixels, fresh.pixels);
}

TEST(Resize, RefusesEmptySourcesAndBadTargets) {
  platform::LogCapture log;
  const Image src = unique_image(4, 4);
  // Zero and negative sides, one side over the limit, and a square whose total is 144 million
  // pixels.
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-2, 4}, {16385, 4}, {12000, 12000}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EXPECT_TRUE(platform::media::resize_nearest(src, w, h).empty());
    EXPECT_TRUE(platform::media::resize_lanczos(src, w, h).empty());
  }
  EXPECT_TRUE(platform::media::resize_nearest(Image(), 4, 4).empty());
  EXPECT_TRUE(platform::media::resize_lanczos(Image(), 4, 4).empty());
  Image out = src;
  EXPECT_FALSE(platform::media::resize_nearest_into(src, 0, 0, out));
  EXPECT_TRUE(log.contains("Image: Lanczos resize to a size that is not allowed: 16385x4"));
  EXPECT_TRUE(log.contains("Image: nearest resize of an empty or invalid image"));
  // Claims 4x4, which needs 64 bytes, but holds 7. The resizers must notice instead of reading
  // past the buffer, and crop answers with a zeroed 2x2 picture, 16 bytes.
  Image inconsistent = src;
  inconsistent.pixels.resize(7);
  EXPECT_TRUE(platform::media::resize_nearest(inconsistent, 4, 4).empty());
  EXPECT_TRUE(platform::media::resize_lanczos(inconsistent, 4, 4).empty());
  EXPECT_EQ(platform::media::crop(inconsistent, 0, 0, 2, 2).pixels, std::vector<std::uint8_t>(16, 0));
}

TEST(ResizeLanczos, ConstantPictureStaysExactlyConstant) {
  // Also at the borders, where only part of the filter falls inside the picture.
  const struct {
    int sw, sh, dw, dh;
  } sizes[] = {{16, 16, 32, 32}, {30, 30, 10, 10}, {37, 23, 100, 7}, {1, 1, 5, 5}, {9, 9, 1, 1}, {200, 3, 7, 40}};
  // Exact equality needs filter weights that add up to one for each output pixel, also where the
  // border cuts some off. The alphas 77 and 1 check that weighting by alpha and dividing it out
  // again loses nothing.
  for (const Rgba c : {Rgba{200, 30, 90, 255}, Rgba{255, 255, 255, 255}, Rgba{10, 250, 128, 77}, Rgba{0, 0, 0, 1}}) {
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " + std::to_string(s.dw) + "x" +
                   std::to_string(s.dh) + " alpha " + std::to_string(c.a));
      const Image out = platform::media::resize_lanczos(filled(s.sw, s.sh, c), s.dw, s.dh);
      ASSERT_EQ(out.width, s.dw);
      ASSERT_EQ(out.height, s.dh);
      for (int y = 0; y < s.dh; ++y)
        for (int x = 0; x < s.dw; ++x) ASSERT_EQ(out.pixel(x, y), c) << x << "," << y;
    }
  }
}

// Swings between 28 and 228, leaving room on both sides so that clamping to a byte cannot hide an
// error. The phases give the three channels different curves.
double wave(double u, double phase) { return 128.0 + 100.0 * std::sin(2.0 * std::numbers::pi * u / 16.0 + phase); }

// A smooth wave (period 16 source pixels) enlarged 2x must follow the same wave at the output
// pixel centres; a half-pixel misplacement of the filter would be off by about 10 levels.
TEST(ResizeLanczos, TwiceAsLargeFollowsASmoothWave) {
  for (const bool along_x : {true, false}) {
    SCOPED_TRACE(along_x ? "horizontal" : "vertical");
    // The picture varies along one axis and is constant over 3 pixels on the other; swapping the
    // axes tests both filter directions.
    const int n = 64, across = 3;
    Image src(along_x ? n : across, along_x ? across : n);
    for (int y = 0; y < src.height; ++y)
      for (int x = 0; x < src.width; ++x) {
        const double u = (along_x ? x : y) + 0.5;
        src.set_pixel(x, y, {static_cast<std::uint8_t>(std::lround(wave(u, 0))), static_cast<std::uint8_t>(std::lround(wave(u, 2))),
                             static_cast<std::uint8_t>(std::lround(wave(u, 4))), 255});
      }
    const Image out = platform::media::resize_lanczos(src, src.width * 2, src.height * 2);
    ASSERT_FALSE(out.empty());
    double worst_inside = 0, worst_border = 0;
    for (int j = 0; j < 2 * n; ++j) {
      // Output pixels 0 and 1 sit at 0.25 and 0.75 in source units, both inside source pixel 0.
      const double u = (j + 0.5) / 2.0;  // output centre in source units
      for (int k = 0; k < 2 * across; ++k) {
        const Rgba p = along_x ? out.pixel(j, k) : out.pixel(k, j);
        const double err = std::max({std::fabs(p.r - wave(u, 0)), std::fabs(p.g - wave(u, 2)), std::fabs(p.b - wave(u, 4))});
        // Lanczos-3 reaches three source pixels when enlarging, so points more than 4 away from
        // the ends never see the border and get the tighter limit.
        double& worst = u > 4 && u < n - 4 ? worst_inside : worst_border;
        worst = std::max(worst, err);
        ASSERT_EQ(p.a, 255);
      }
    }
    EXPECT_LT(worst_inside, 2.0);
    EXPECT_LT(worst_border, 8.0);
  }
}

// One-pixel stripes are finer than the smaller picture can show: shrunk 3x they must average
// to grey. A filter that does not widen when shrinking would sample single stripes instead.
TEST(ResizeLanczos, ShrinkingAveragesDetailInsteadOfAliasing) {
  Image src(96, 96);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      // The stripes shift by one column every three rows, so each output pixel covers three
      // columns of alternating black and white.
      const std::uint8_t v = (x + (y / 3)) % 2 ? 255 : 0;
      src.set_pixel(x, y, {v, v, v, 255});
    }
  const Image out = platform::media::resize_lanczos(src, 32, 32);
  ASSERT_FALSE(out.empty());
  // The two outermost output pixels are left out, since there the border cuts off the most of the
  // widened filter.
  for (int y = 2; y < 30; ++y)
    for (int x = 2; x < 30; ++x) {
      const Rgba p = out.pixel(x, y);
      ASSERT_NEAR(p.r, 127.5, 4.0) << x << "," << y;
    }
}

// A hard step rings with Lanczos-3 (the ideal filter overshoots by about 12% of the step); the
// ripple must stay within that and die out within the filter's reach, leaving the flat parts exact.
TEST(ResizeLanczos, StepEdgeRingingStaysBounded) {
  const int lo = 64, hi = 192;
  Image src(64, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) {
      const auto v = static_cast<std::uint8_t>(x < 32 ? lo : hi);
      src.set_pixel(x, y, {v, v, v, 255});
    }
  for (const int factor : {4, 3}) {
    // An even and an odd factor place the output centres differently around the edge.
    SCOPED_TRACE(factor);
    const int w = 64 * factor;
    const Image out = platform::media::resize_lanczos(src, w, 4 * factor);
    ASSERT_FALSE(out.empty());
    // The step is 128 high, so values may run from 47.36 to 208.64. The peak check after the loop
    // asks for more than 204.8, which leaves a narrow band for the overshoot.
    const double limit = 0.13 * (hi - lo);
    int peak = 0;
    for (int x = 0; x < w; ++x) {
      const int v = out.pixel(x, 1).r;
      peak = std::max(peak, v);
      EXPECT_GE(v, lo - limit) << x;
      EXPECT_LE(v, hi + limit) << x;
      const double u = (x + 0.5) / factor;  // source position
      // The filter reaches three source pixels; with half a pixel to spare, anything farther from
      // the edge at 32 must be exact.
      if (u < 32 - 3.5 || u > 32 + 3.5) {
        EXPECT_EQ(v, u < 32 ? lo : hi) << x;
      }
    }
    EXPECT_GT(peak, hi + 0.1 * (hi - lo)) << "a three-lobe filter, not a softer one";
    // The picture is antisymmetric about the step, so the result must be too.
    for (int d = 0; d < w / 2; ++d) EXPECT_NEAR(out.pixel(w / 2 - 1 - d, 2).g + out.pixel(w / 2 + d, 2).g, lo + hi, 1) << d;
  }
}

// Transparent pixels weigh nothing, whatever colour they store: no dark (or hidden-colour)
// fringe along the border of an opaque area.
TEST(ResizeLanczos, TransparentPixelsDoNotBleed) {
  const struct {
    const char* name;
    Rgba clear, solid;
  } cases[] = {
      {"black behind white", {0, 0, 0, 0}, {255, 255, 255, 255}},
      {"hidden red behind blue", {255, 0, 0, 0}, {0, 0, 255, 255}},
      {"white behind half-transparent green", {255, 255, 255, 0}, {0, 200, 0, 128}},
  };
  for (const auto& c : cases) {
    // 90x30 enlarges the width alone, 10x10 shrinks both sides, and 45x15 enlarges one while
    // shrinking the other.
    for (auto [w, h] : {std::pair{90, 30}, {10, 10}, {45, 15}}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      Image src(30, 30);
      // Draws a solid disc of radius 8 on the clear colour, so the edge is met at many angles and
      // the corners stay clear.
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) src.set_pixel(x, y, (x - 15) * (x - 15) + (y - 15) * (y - 15) < 64 ? c.solid : c.clear);
      const Image out = platform::media::resize_lanczos(src, w, h);
      ASSERT_FALSE(out.empty());
      int partly = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const Rgba p = out.pixel(x, y);
          if (p.a == 0) {
            // A fully transparent result must equal the default Rgba, so the hidden colour of the
            // source may not survive in it.
            ASSERT_EQ(p, Rgba{}) << x << "," << y;
            continue;
          }
          if (p.a < c.solid.a) ++partly;
          // Takes effect for the half-transparent case, where the cap is 154; for opaque colours
          // 281 is beyond a byte anyway.
          ASSERT_LE(p.a, c.solid.a + 26) << x << "," << y;  // bounded overshoot
          // Must hold at low alpha too, so weighted colours cannot be rounded to bytes before
          // alpha is divided out: green 200 at alpha 3 is 2.35, and a rounded 2 would come back as
          // 170.
          ASSERT_NEAR(p.r, c.solid.r, 1) << x << "," << y << " alpha " << int(p.a);
          ASSERT_NEAR(p.g, c.solid.g, 1) << x << "," << y << " alpha " << int(p.a);
          ASSERT_NEAR(p.b, c.solid.b, 1) << x << "," << y << " alpha " << int(p.a);
        }
      EXPECT_GT(partly, 0) << "the border should be smooth";
      EXPECT_EQ(out.pixel(0, 0), Rgba{});
    }
  }
}

}  // namespace
