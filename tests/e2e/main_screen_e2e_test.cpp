// The main screen of the real app under Xvfb, in a landscape and a phone-shaped portrait window:
// the console's picture stands exactly where the layout pass puts it, the on-screen controls are
// drawn around it, a click on the on-screen X button reaches the demo console as its X key, and
// a click on the picture moves the console's mouse to the PICO-8 pixel under it.
#include "display/arranger.h"
#include "display/layout_pass.h"
#include "e2e_home.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "xvfb_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace proc = platform::process;

namespace {

const std::string kApp = TINDRAL_BUILD_DIR "/bin/tindral";
constexpr std::uint32_t kDemoBackground = 0x1d2b53;
constexpr std::uint32_t kDemoMarker = 0xff004d;  // the demo's corner square
constexpr std::uint32_t kButtonXBlue = 0x29adff;

bool wait_for(const std::function<bool()>& cond, int ms) {
  const auto deadline = platform::now_ms() + ms;
  while (platform::now_ms() < deadline) {
    if (cond()) return true;
    platform::sleep_ms(100);
  }
  return cond();
}

struct Window {
  const char* name;
  int width, height;
};

struct MainScreenE2E : ::testing::TestWithParam<Window> {
  e2e::Home home;
  e2e::XvfbSession x{GetParam().width, GetParam().height};
  std::optional<int> app;
  std::string log = testsupport::make_temp_dir("app-log") + "/app.txt";
  platform::Rect rect;  // where the picture must stand
  float zoom = 1;       // screen pixels per PICO-8 pixel

  void SetUp() override {
    // The layout pass for this window, as the app's arranger runs it on a fresh home.
    display::LayoutInput in;
    in.window = {float(GetParam().width), float(GetParam().height)};
    in.active_area = display::Arranger::ACTIVE_AREA;
    const display::LayoutResult r = display::compute_layout(in);
    zoom = r.picture_scale;
    // A centred holder stands at the picture's centre.
    const float half = r.holder_centered ? 64 * r.holder_scale : 0;
    rect = {r.arranger_position.x + (r.holder_position.x - half) * r.base_scale,
            r.arranger_position.y + (r.holder_position.y - half) * r.base_scale, 128 * zoom, 128 * zoom};
  }
  void TearDown() override {
    if (app && proc::is_running(*app)) {
      proc::signal_group(*app, proc::sig_term());
      proc::wait_for(*app, 5000);
      proc::signal_group(*app, proc::sig_kill());
    }
    home.kill_leftovers();
  }
  void start_app() {
    proc::BackgroundOptions opt;
    opt.new_session = true;
    opt.err_file = log;
    app = proc::start_background(home.env() + "DISPLAY=" + proc::shell_quote(x.display()) +
                                     " ASAN_OPTIONS=detect_leaks=0 exec " + proc::shell_quote(kApp),
                                 opt);
    ASSERT_TRUE(app);
  }
  std::string app_log() const { return platform::fs::read_text(log).value_or(""); }
  // Window pixels of the PICO-8 pixel (px, py)'s centre.
  int sx(int px) const { return int(rect.x + (float(px) + 0.5f) * zoom); }
  int sy(int py) const { return int(rect.y + (float(py) + 0.5f) * zoom); }
  std::uint32_t probe(const e2e::Screenshot& s, int i) const { return s.at(sx(i), sy(127)); }
  bool picture_in_place(const e2e::Screenshot& s) const {
    return s.at(sx(64), sy(100)) == kDemoBackground && s.at(sx(2), sy(2)) == kDemoMarker &&
           s.at(sx(127), sy(100)) == kDemoBackground &&
           // Just outside the picture: the window's own background, not the console's.
           s.at(int(rect.x) - 2, sy(100)) != kDemoBackground && s.at(int(rect.x + rect.w) + 1, sy(100)) != kDemoBackground;
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Windows, MainScreenE2E,
                         ::testing::Values(Window{"landscape", 1280, 720}, Window{"portrait", 540, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MainScreenE2E, ThePictureStandsWhereTheLayoutSaysAndTheControlsWork) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  start_app();
  // The window takes the whole screen of the X server, as on a phone.
  ASSERT_EQ(x.xdotool("search --sync --name Tindral windowmove %@ 0 0 windowsize %@ " + std::to_string(GetParam().width) +
                      " " + std::to_string(GetParam().height)),
            0);
  std::optional<e2e::Screenshot> s;
  ASSERT_TRUE(wait_for(
      [&] {
        s = x.screenshot();
        return s && picture_in_place(*s);
      },
      60000))
      << "picture expected at " << rect.x << "," << rect.y << " size " << rect.w << "\n" << app_log();

  // The on-screen X button: the blue of its picture, outside the console's picture.
  double sum_x = 0, sum_y = 0;
  int blue = 0;
  for (int py = 0; py < s->height; ++py)
    for (int px = 0; px < s->width; ++px) {
      if (rect.contains({float(px), float(py)})) continue;
      if (s->at(px, py) != kButtonXBlue) continue;
      sum_x += px;
      sum_y += py;
      ++blue;
    }
  ASSERT_GT(blue, 200) << "the X button is drawn";
  const int bx = int(sum_x / blue), by = int(sum_y / blue);
  EXPECT_FALSE(rect.contains({float(bx), float(by)}));
  // The d-pad and the other buttons make a busy picture beside or under the console's.
  const bool landscape = GetParam().width > GetParam().height;
  const int busy = landscape ? s->distinct_colours(0, int(rect.y), int(rect.x), int(rect.h))
                             : s->distinct_colours(0, int(rect.y + rect.h), s->width, s->height - int(rect.y + rect.h));
  EXPECT_GE(busy, 8) << "the controls are drawn";

  const std::uint32_t before = probe(*s, 0);
  ASSERT_EQ(x.xdotool("mousemove " + std::to_string(bx) + " " + std::to_string(by) + " click 1"), 0);
  EXPECT_TRUE(wait_for(
      [&] {
        auto now = x.screenshot();
        return now && probe(*now, 0) != before && (probe(*now, 0) >> 16) == 27;
      },
      10000))
      << "the demo console saw its X key";

  // A press on the picture's pixel (40, 60) is the console's mouse there.
  ASSERT_EQ(x.xdotool("mousemove " + std::to_string(sx(40)) + " " + std::to_string(sy(60)) + " mousedown 1"), 0);
  EXPECT_TRUE(wait_for(
      [&] {
        auto now = x.screenshot();
        return now && probe(*now, 5) == 0x283c01u;
      },
      10000));
  ASSERT_EQ(x.xdotool("mouseup 1"), 0);
}
