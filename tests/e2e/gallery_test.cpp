// The widget gallery, run as a person would see it: its screenshot shows the title and the
// widgets.
#include "platform/media/png.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <set>

namespace proc = platform::process;

TEST(Gallery, Screenshot) {
  const std::string shot = testsupport::make_temp_dir("gallery") + "/gallery.png";
  // The offscreen driver lets SDL draw without a display. Leak detection is off because a leak
  // report would change the exit code checked below.
  auto r = proc::run("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 TINDRAL_ASSETS=" +
                     proc::shell_quote(TINDRAL_BUILD_DIR "/assets") + " " +
                     proc::shell_quote(TINDRAL_BUILD_DIR "/bin/tindral-gallery") + " --frames 30 --screenshot " +
                     proc::shell_quote(shot));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto img = platform::media::load_png(shot);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 1280);
  ASSERT_EQ(img->height, 720);
  auto at = [&](int x, int y) {
    // Pixels lie row by row with four bytes each; the fourth is left out, and the rest are packed
    // as 0xRRGGBB.
    const auto* p = &img->pixels[(static_cast<std::size_t>(y) * img->width + x) * 4];
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  };
  std::set<std::uint32_t> colours;
  int bright_title = 0;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; x += 2) colours.insert(at(x, y));
  // The box covers 320 by 45 pixels, 14400 in all. A pixel counts only when all three channels
  // exceed 160, so a strong single colour does not pass for the light title text.
  for (int y = 25; y < 70; ++y)
    for (int x = 20; x < 340; ++x) {
      const std::uint32_t c = at(x, y);
      bright_title += ((c >> 16) & 255) > 160 && ((c >> 8) & 255) > 160 && (c & 255) > 160;
    }
  EXPECT_GT(colours.size(), 16u) << "widgets and text, not an empty screen";
  EXPECT_GT(bright_title, 200) << "the title's glyphs are drawn";
}
