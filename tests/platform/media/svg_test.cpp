#include "platform/media/svg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "support/temp_home.h"

namespace {

using platform::media::Image;
using platform::media::load_svg;
using platform::media::render_svg;
using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string asset(const std::string& name) { return std::string(TINDRAL_SOURCE_DIR) + "/assets/" + name; }

// A point of the icon's 32-unit drawing grid, and whether the icon covers it.
struct Probe {
  double x, y;
  bool opaque;
};

struct IconCase {
  const char* file;
  std::vector<Probe> probes;
};

// Points well inside a shape or well inside a gap, so that they hold at any size.
const std::vector<IconCase>& icons() {
  static const std::vector<IconCase> list = {
      {"keyboard.svg",
       {{2, 16, true},      // the frame's left side
        {16, 7, true},      // its top
        {7, 11.5, true},    // first key of the top row
        {25, 16.5, true},   // last key of the second row
        {16, 21, true},     // the space bar
        {10, 11.5, false},  // between two keys
        {7, 14, false},     // between the rows
        {16, 3, false},     // above the keyboard
        {0.5, 0.5, false},
        {31.5, 31.5, false}}},
      {"dpad+ab.svg",
       {{10, 16, true},     // the cross's middle
        {10, 10, true},     // its up arm
        {4, 16, true},      // its left arm
        {16, 16, true},     // its right arm
        {27, 13, true},     // one button
        {22, 20, true},     // the other
        {4, 10, false},     // the cross's corner
        {16, 22, false},
        {27, 20, false},    // beside the lower button
        {24.5, 16.5, false}}},  // between the buttons
      {"volume_up.svg",
       {{7, 16, true},  // the speaker's box
        {15, 16, true},  // its cone
        {22.66, 16, true},  // inner wave
        {26.9, 16, true},   // outer wave
        {24.8, 16, false},  // between the waves
        {19, 16, false},    // between the cone and the first wave
        {15, 4, false},     // above the cone
        {7, 9, false}}},
      {"volume_off.svg",
       {{7, 16, true},
        {15, 16, true},
        {25, 16, true},   // the cross's middle
        {22, 13, true},   // one of its arms
        {28, 19, true},   // another
        {25, 12, false},  // between two arms
        {19, 16, false},
        {15, 4, false}}},
      {"settings.svg",
       {{16, 9, true},      // the ring above the hole
        {23, 16, true},     // right of it
        {16, 4.5, true},    // the top tooth
        {27, 16, true},     // the right tooth
        {24.5, 24.5, true}, // a diagonal tooth
        {16, 16, false},    // the hole
        {16, 1, false},     // above the top tooth
        {8.5, 3.5, false},  // between two teeth
        {0.5, 0.5, false}}},
  };
  return list;
}

TEST(Svg, EachIconDrawsItsShapeAtAnySize) {
  for (const auto& icon : icons()) {
    for (const int size : {32, 144}) {
      SCOPED_TRACE(std::string(icon.file) + " at " + std::to_string(size));
      std::string error;
      const auto img = load_svg(asset(icon.file), size, size, &error);
      ASSERT_TRUE(img) << error;
      ASSERT_EQ(img->width, size);
      ASSERT_EQ(img->height, size);
      for (const auto& p : icon.probes) {
        const int px = static_cast<int>(p.x * size / 32), py = static_cast<int>(p.y * size / 32);
        const auto c = img->pixel(px, py);
        if (p.opaque) {
          EXPECT_GE(c.a, 200) << "(" << p.x << ", " << p.y << ")";
          // The icons are drawn in PICO-8's white.
          EXPECT_NEAR(c.r, 0xff, 2);
          EXPECT_NEAR(c.g, 0xf1, 2);
          EXPECT_NEAR(c.b, 0xe8, 2);
        } else {
          EXPECT_LE(c.a, 40) << "(" << p.x << ", " << p.y << ")";
        }
      }
    }
  }
}

// The colour comes back unpremultiplied, as from a PNG, and a request of another shape keeps the
// picture's own proportions, centred.
TEST(Svg, StraightAlphaAndProportionsKept) {
  const Bytes half_red = text(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#ff004d" fill-opacity="0.5"/></svg>)");
  auto img = render_svg(half_red, 40, 20);
  ASSERT_TRUE(img);
  const auto inside = img->pixel(20, 10);
  EXPECT_NEAR(inside.a, 128, 1);
  EXPECT_NEAR(inside.r, 255, 2);
  EXPECT_NEAR(inside.g, 0, 2);
  EXPECT_NEAR(inside.b, 77, 2);
  // 20 x 20 in the middle of 40 x 20: the side strips stay empty.
  EXPECT_EQ(img->pixel(5, 10).a, 0);
  EXPECT_EQ(img->pixel(35, 10).a, 0);
  EXPECT_GT(img->pixel(11, 10).a, 100);
  EXPECT_GT(img->pixel(28, 10).a, 100);
}

TEST(Svg, BrokenPicturesGiveNoImageAndALogLine) {
  const std::string dir = testsupport::make_temp_dir("svg");
  const std::string good = testsupport::read_file(asset("keyboard.svg"));
  ASSERT_GT(good.size(), 200u);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"not xml", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
      {"other xml", "<?xml version=\"1.0\"?><html><body/></html>"},
      {"unclosed", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><rect width=\"8\" height=\"8\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".svg";
    testsupport::write_file(path, c.content);
    platform::LogCapture log;
    std::string error;
    EXPECT_FALSE(load_svg(path, 32, 32, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(log.contains("Svg: cannot draw " + path));
    EXPECT_FALSE(render_svg(text(c.content), 32, 32));
  }
  platform::LogCapture log;
  std::string error;
  EXPECT_FALSE(load_svg(dir + "/missing.svg", 32, 32, &error));
  EXPECT_EQ(error, "no such file or directory");
  for (const auto& [w, h] : {std::pair{0, 32}, {32, -1}, {20000, 20000}}) {
    EXPECT_FALSE(load_svg(asset("keyboard.svg"), w, h, &error)) << w << "x" << h;
  }
  EXPECT_EQ(log.count("Svg: cannot draw"), 4);
}

}  // namespace
