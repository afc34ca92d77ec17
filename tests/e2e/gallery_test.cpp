// The widget gallery, run as a person would see it: its scripted tour ends with a full-screen
// window open, and its screenshot shows the widgets and that window's frame.
#include "platform/media/png.h"
#include "platform/sys/process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <set>

namespace proc = platform::process;

TEST(Gallery, ScriptedTourScreenshot) {
  const std::string shot = testsupport::make_temp_dir("gallery") + "/gallery.png";
  auto r = proc::run("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 TINDRAL_ASSETS=" +
                     proc::shell_quote(TINDRAL_BUILD_DIR "/assets") + " " +
                     proc::shell_quote(TINDRAL_BUILD_DIR "/bin/tindral-gallery") + " --script --frames 260 --screenshot " +
                     proc::shell_quote(shot));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto img = platform::media::load_png(shot);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 1280);
  ASSERT_EQ(img->height, 720);
  auto at = [&](int x, int y) {
    const auto* p = &img->pixels[(static_cast<std::size_t>(y) * img->width + x) * 4];
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  };
  std::set<std::uint32_t> colours;
  int white_on_row = 0;
  for (int x = 0; x < img->width; ++x) {
    colours.insert(at(x, 200));
    colours.insert(at(x, 500));
    white_on_row += at(x, 360) == 0xffffff;
  }
  EXPECT_GT(colours.size(), 8u) << "widgets and text, not an empty screen";
  EXPECT_GE(white_on_row, 4) << "the open window's white border crosses the middle row";
}
