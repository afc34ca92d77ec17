// Finding a bezel's transparent window and fitting the bezel over the picture: made-up bezels that
// show each search rule, and the real bezels of the test data, whose windows are checked against
// their own alpha.
#include <gtest/gtest.h>

#include "display/bezel_hole.h"
#include "platform/media/png.h"
#include "platform/media/resize.h"
#include "platform/sys/log.h"
#include "platform/sys/worker_pool.h"
#include "support/temp_home.h"

namespace {

using display::detect_hole;
using display::fit_bezel;
using platform::Rect;
using platform::media::Image;
using platform::media::Rgba;

// An opaque picture with clear rectangles.
Image bezel(int w, int h, std::initializer_list<Rect> clear) {
  Image img(w, h);
  img.fill({40, 40, 60, 255});
  for (const Rect& r : clear)
    for (int y = int(r.y); y < int(r.y + r.h); ++y)
      for (int x = int(r.x); x < int(r.x + r.w); ++x) img.set_pixel(x, y, {0, 0, 0, 0});
  return img;
}

TEST(BezelHole, SearchRulesAndTheirFallbacks) {
  struct Case {
    const char* what;
    Image image;
    Rect hole;
    const char* log;
  } cases[] = {
      {"a 128 x 128 window off the centre but over it", bezel(400, 300, {{100, 50, 128, 128}}), {100, 50, 128, 128},
       "BezelOverlay: Detected hole found: (100, 50, 128, 128)"},
      // The centre (200, 150) is opaque; the window sits in the centre column, at the top.
      {"found by the column search", bezel(400, 300, {{180, 8, 40, 40}}), {180, 8, 40, 40}, nullptr},
      // Neither the column nor the row: only the 16-pixel grid finds it.
      {"found by the grid", bezel(400, 300, {{16, 16, 30, 30}}), {16, 16, 30, 30}, nullptr},
      {"fully opaque: the whole picture", bezel(400, 300, {}), {0, 0, 400, 300},
       "BezelOverlay: No transparent hole found! Fallback to full image."},
      {"9 pixels wide: the whole picture", bezel(400, 300, {{196, 100, 9, 100}}), {0, 0, 400, 300},
       "BezelOverlay: Detected hole too small (9x100), ignoring."},
  };
  for (auto& c : cases) {
    platform::LogCapture log;
    EXPECT_EQ(detect_hole(c.image), c.hole) << c.what;
    if (c.log) {
      EXPECT_TRUE(log.contains(c.log)) << c.what;
    }
  }
  // Alpha up to 0.4 of full counts as clear, above it as frame.
  Image soft = bezel(100, 100, {{30, 30, 40, 40}});
  for (int x = 30; x < 70; ++x) soft.set_pixel(x, 30, {0, 0, 0, 102});
  for (int x = 30; x < 70; ++x) soft.set_pixel(x, 69, {0, 0, 0, 103});
  EXPECT_EQ(detect_hole(soft), (Rect{30, 30, 40, 39}));
}

TEST(BezelFit, TheHoleLandsExactlyOnThePicture) {
  const auto fit = fit_bezel(400, 300, {100, 50, 128, 128}, {200, 100, 512, 512});
  EXPECT_EQ(fit.width, 1600);
  EXPECT_EQ(fit.height, 1200);
  EXPECT_EQ(fit.position, (platform::Vec2{-200, -100}));
  // Per axis: a wide hole is squeezed onto the square picture.
  const auto wide = fit_bezel(300, 200, {50, 50, 200, 100}, {0, 0, 400, 400});
  EXPECT_EQ(wide.width, 600);
  EXPECT_EQ(wide.height, 800);
  EXPECT_EQ(wide.position, (platform::Vec2{-100, -200}));
  EXPECT_EQ(fit_bezel(300, 200, {0, 0, 0, 0}, {0, 0, 400, 400}).width, 0);
}

// The real bezels: the window found is the transparent window of the picture, and a picture
// placed by the fit lies inside it.
TEST(BezelHole, RealBezelsFromTheTestData) {
  for (const char* file : {"ov_gb.png", "ov_gba-4k.png", "ov_tv-integer.png"}) {
    SCOPED_TRACE(file);
    auto img = platform::media::load_png(testsupport::shared_testdata(std::string("bezels/") + file));
    ASSERT_TRUE(img);
    const Rect hole = detect_hole(*img);
    ASSERT_GT(hole.w, 100);
    ASSERT_LT(hole.w, float(img->width));
    // The window as the picture's own alpha gives it: the box of its fully transparent pixels.
    int x0 = img->width, y0 = img->height, x1 = -1, y1 = -1;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x)
        if (img->pixel(x, y).a == 0) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    // Rounded or soft corners may move an edge by a pixel or two, no more.
    EXPECT_NEAR(hole.x, x0, 2);
    EXPECT_NEAR(hole.y, y0, 2);
    EXPECT_NEAR(hole.x + hole.w, x1 + 1, 2);
    EXPECT_NEAR(hole.y + hole.h, y1 + 1, 2);
    // Its centre lines are clear from edge to edge.
    auto clear = [&](int x, int y) { return img->pixel(x, y).a <= 102; };
    const int cx = int(hole.x + hole.w / 2), cy = int(hole.y + hole.h / 2);
    for (int x = int(hole.x); x < int(hole.x + hole.w); ++x) ASSERT_TRUE(clear(x, cy)) << x;
    for (int y = int(hole.y); y < int(hole.y + hole.h); ++y) ASSERT_TRUE(clear(cx, y)) << y;
    // A 640 x 640 picture at (320, 40): the scaled hole covers exactly that rectangle.
    const Rect d{320, 40, 640, 640};
    const auto fit = fit_bezel(img->width, img->height, hole, d);
    const float sx = float(fit.width) / float(img->width), sy = float(fit.height) / float(img->height);
    EXPECT_NEAR(fit.position.x + hole.x * sx, d.x, 1.0);
    EXPECT_NEAR(fit.position.y + hole.y * sy, d.y, 1.0);
    EXPECT_NEAR(fit.position.x + (hole.x + hole.w) * sx, d.x + d.w, 1.5);
    EXPECT_NEAR(fit.position.y + (hole.y + hole.h) * sy, d.y + d.h, 1.5);
  }
}

// Bands on the worker pool give the same picture as one pass.
TEST(BezelResize, BandsOnThePoolMatchOnePass) {
  auto img = platform::media::load_png(testsupport::shared_testdata("bezels/ov_gb.png"));
  ASSERT_TRUE(img);
  platform::WorkerPool pool(2);
  auto run = [&pool](std::function<void()> task) { pool.submit(std::move(task)); };
  const Image one = platform::media::resize_lanczos(*img, 901, 507);
  const Image banded = platform::media::resize_lanczos(*img, 901, 507, run, 5);
  ASSERT_EQ(banded.width, 901);
  EXPECT_EQ(banded.pixels, one.pixels);
  // A caller that is itself one of the pool's threads does not wait for the pool forever.
  Image nested;
  pool.submit([&] { nested = platform::media::resize_lanczos(*img, 300, 200, run, 4); });
  pool.submit([&] { platform::media::resize_lanczos(*img, 300, 200, run, 4); });
  pool.wait_idle();
  EXPECT_EQ(nested.pixels, platform::media::resize_lanczos(*img, 300, 200).pixels);
}

}  // namespace
