// The bezel pictures of the test data: real RGBA overlays with a transparent window.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

#include "platform/media/png.h"
#include "platform/media/resize.h"
#include "support/temp_home.h"

namespace {

using platform::media::Image;
using platform::media::Rgba;

// The expected values for one picture; the hole is the bounding box of its fully transparent
// pixels.
struct BezelFacts {
  std::string file;
  int width = 0, height = 0;
  int hole_w = 0, hole_h = 0, hole_x = 0, hole_y = 0;
};

// Sizes and windows as SOURCES.tsv describes them ("RGBA PNG 1920x1080 ... bbox 1224x1080+362+0").
std::vector<BezelFacts> bezels_from_sources() {
  // If the list cannot be opened, the loop ends at once and the empty result fails the count check
  // in the test.
  std::ifstream in(testsupport::shared_testdata("SOURCES.tsv"));
  // The box reads width x height + x + y: 1224x1080+362+0 is a hole 1224 wide that starts at
  // column 362.
  const std::regex size_re(R"(RGBA PNG (\d+)x(\d+))"), bbox_re(R"(bbox (\d+)x(\d+)\+(\d+)\+(\d+))");
  std::vector<BezelFacts> out;
  std::string line;
  while (std::getline(in, line)) {
    // The file name is the first column; a line without a tab is taken whole.
    const std::string file = line.substr(0, line.find('\t'));
    std::smatch size, bbox;
    if (file.rfind("ov_", 0) != 0 || !std::regex_search(line, size, size_re) || !std::regex_search(line, bbox, bbox_re))
      continue;
    // The matches point into line, so they are turned into numbers before the next getline
    // overwrites it.
    out.push_back({file, std::stoi(size[1]), std::stoi(size[2]), std::stoi(bbox[1]), std::stoi(bbox[2]),
                   std::stoi(bbox[3]), std::stoi(bbox[4])});
  }
  return out;
}

// A picture that does not load becomes an empty Image, which the callers' assertions on size or
// empty() catch.
Image load_bezel(const std::string& file) {
  auto img = platform::media::load_png(testsupport::shared_testdata("bezels/" + file));
  return img ? std::move(*img) : Image();
}

TEST(Bezels, DecodeWithTheirListedSizeAndWindow) {
  const auto bezels = bezels_from_sources();
  ASSERT_EQ(bezels.size(), 3u);
  for (const auto& b : bezels) {
    SCOPED_TRACE(b.file);
    const Image img = load_bezel(b.file);
    ASSERT_EQ(img.width, b.width);
    ASSERT_EQ(img.height, b.height);
    // Starts inside out, so the first transparent pixel sets all four edges. With none at all the
    // width would come out negative and fail below.
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y) {
      const std::uint8_t* row = img.row(y);
      for (int x = 0; x < img.width; ++x)
        if (row[x * 4 + 3] == 0) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    EXPECT_EQ(x0, b.hole_x);
    EXPECT_EQ(y0, b.hole_y);
    // Both edges are inclusive: columns 362 to 1585 make 1585 - 362 + 1 = 1224.
    EXPECT_EQ(x1 - x0 + 1, b.hole_w);
    EXPECT_EQ(y1 - y0 + 1, b.hole_h);
    // The box alone would also fit a few scattered clear pixels, so the middle of the window is
    // checked too.
    EXPECT_EQ(img.pixel(b.hole_x + b.hole_w / 2, b.hole_y + b.hole_h / 2).a, 0);
    EXPECT_EQ(img.pixel(0, img.height / 2).a, 255);  // the frame
  }
}

// Counts of pixels with a property, summed over every rectangle in O(1).
struct AreaCount {
  // w and h must stay declared before sum, whose size is computed from them during initialisation.
  int w, h;
  // The extra row and column stay zero, so sums at the top and left edge need no special case.
  std::vector<std::int32_t> sum;  // (w + 1) * (h + 1)
  template <typename Pred>
  AreaCount(const Image& img, Pred pred) : w(img.width), h(img.height), sum(static_cast<std::size_t>(w + 1) * (h + 1)) {
    // Each entry counts the matches above and to the left of it. The two neighbouring sums overlap
    // in at(x, y), which is therefore taken off once.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (pred(img.pixel(x, y)) ? 1 : 0);
  }
  std::int32_t& at(int x, int y) { return sum[static_cast<std::size_t>(y) * (w + 1) + x]; }
  // The rectangle must touch the picture, or clamping turns it inside out. at(x0, y0) is added
  // back because both subtracted strips contain it.
  std::int32_t count(int x0, int y0, int x1, int y1) {  // inclusive, clamped
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w - 1), y1 = std::min(y1, h - 1);
    return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
  }
};

// Where everything the filter can reach is opaque, the result is opaque; where it is all
// transparent, the result is transparent. Everything else blends, and stays close to the blocky
// nearest-neighbour version of the same size.
TEST(Bezels, LanczosResizeKeepsFrameAndWindow) {
  const struct {
    const char* file;
    double scale;
  } cases[] = {{"ov_gb.png", 0.5}, {"ov_tv-integer.png", 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Image src = load_bezel(c.file);
    ASSERT_FALSE(src.empty());
    const int w = static_cast<int>(std::lround(src.width * c.scale)), h = static_cast<int>(std::lround(src.height * c.scale));
    const Image out = platform::media::resize_lanczos(src, w, h);
    ASSERT_EQ(out.width, w);
    ASSERT_EQ(out.height, h);
    AreaCount opaque(src, [](Rgba p) { return p.a == 255; });
    AreaCount clear(src, [](Rgba p) { return p.a == 0; });
    // The filter reaches three pixels, widened when shrinking, plus one for rounding: 3 * 2 + 1 =
    // 7 at scale 0.5 and 3 + 1 = 4 at scale 1.5.
    const double reach = 3.0 * std::max(1.0, 1.0 / c.scale) + 1.0;  // in source pixels
    long checked_opaque = 0, checked_clear = 0;
    double diff = 0;
    const Image blocky = platform::media::resize_nearest(src, w, h);
    for (int y = 0; y < h; ++y) {
      // Maps the centre of an output row back to the source. Row 0 at scale 0.5 gives v = 1, so
      // rows -6 to 8 can matter.
      const double v = (y + 0.5) / c.scale;
      const int y0 = static_cast<int>(std::floor(v - reach)), y1 = static_cast<int>(std::ceil(v + reach));
      for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5) / c.scale;
        const int x0 = static_cast<int>(std::floor(u - reach)), x1 = static_cast<int>(std::ceil(u + reach));
        // Clamped the same way as in count(), so the two agree at the borders: columns -6 to 8
        // count as 9, not 15.
        const int area = (std::min(x1, src.width - 1) - std::max(x0, 0) + 1) * (std::min(y1, src.height - 1) - std::max(y0, 0) + 1);
        const Rgba p = out.pixel(x, y);
        if (opaque.count(x0, y0, x1, y1) == area) {
          ++checked_opaque;
          ASSERT_EQ(p.a, 255) << x << "," << y;
        } else if (clear.count(x0, y0, x1, y1) == area) {
          ++checked_clear;
          // All four channels must be zero here, not only alpha.
          ASSERT_EQ(p, Rgba{}) << x << "," << y;
        }
        const Rgba q = blocky.pixel(x, y);
        // Colours weighed by alpha: what a transparent pixel stores is never seen.
        auto seen = [](int c, int a) { return c * a / 255.0; };
        diff += std::fabs(seen(p.r, p.a) - seen(q.r, q.a)) + std::fabs(seen(p.g, p.a) - seen(q.g, q.a)) +
                std::fabs(seen(p.b, p.a) - seen(q.b, q.a)) + std::abs(p.a - q.a);
      }
    }
    // Both checks must cover more than a quarter of the output, or the loop could pass without
    // having tested anything.
    EXPECT_GT(checked_opaque, static_cast<long>(w) * h / 4);
    EXPECT_GT(checked_clear, static_cast<long>(w) * h / 4);
    // The mean difference per channel, on the scale of 0 to 255.
    EXPECT_LT(diff / (4.0 * w * h), 2.0);
  }
}

}  // namespace
