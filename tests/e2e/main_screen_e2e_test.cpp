// The main screen of the real app under Xvfb, in a landscape and a phone-shaped portrait window:
// the console's picture stands exactly where the layout pass puts it, the on-screen controls are
// drawn around it, a click on the on-screen X button reaches the demo console as its X key, and
// a click on the picture moves the console's mouse to the PICO-8 pixel under it.
#include "display/arranger.h"
#include "display/layout_pass.h"
#include "e2e_home.h"
#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "xvfb_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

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
  void stop_app() {
    ASSERT_TRUE(app);
    proc::signal_group(*app, proc::sig_term());
    EXPECT_TRUE(proc::wait_for(*app, 10000));
    home.kill_leftovers();
    app.reset();
  }
  // The window takes the whole screen of the X server, as on a phone; the picture then stands
  // where it must.
  void start_and_place(std::optional<e2e::Screenshot>* s) {
    start_app();
    ASSERT_EQ(x.xdotool("search --sync --name Tindral windowmove %@ 0 0 windowsize %@ " + std::to_string(GetParam().width) +
                        " " + std::to_string(GetParam().height)),
              0);
    ASSERT_TRUE(wait_for(
        [&] {
          *s = x.screenshot();
          return *s && picture_in_place(**s);
        },
        60000))
        << "picture expected at " << rect.x << "," << rect.y << " size " << rect.w << "\n" << app_log();
  }
  // The centre of the on-screen X button: the blue of its picture, outside the console's picture.
  std::optional<platform::Vec2> x_button(const e2e::Screenshot& s) const {
    double sum_x = 0, sum_y = 0;
    int blue = 0;
    for (int py = 0; py < s.height; ++py)
      for (int px = 0; px < s.width; ++px) {
        if (rect.contains({float(px), float(py)}) || s.at(px, py) != kButtonXBlue) continue;
        sum_x += px;
        sum_y += py;
        ++blue;
      }
    if (blue < 200) return std::nullopt;
    return platform::Vec2{float(sum_x / blue), float(sum_y / blue)};
  }
  void key(const std::string& keys) { ASSERT_EQ(x.xdotool("key --delay 120 " + keys), 0); }
  // A press, a slide in small steps and a release, as a finger would.
  void drag(platform::Vec2 from, platform::Vec2 by) {
    std::string cmd = "mousemove " + std::to_string(int(from.x)) + " " + std::to_string(int(from.y)) + " mousedown 1";
    for (int i = 1; i <= 8; ++i)
      cmd += " sleep 0.05 mousemove " + std::to_string(int(from.x + by.x * float(i) / 8)) + " " +
             std::to_string(int(from.y + by.y * float(i) / 8));
    cmd += " sleep 0.1 mouseup 1";
    ASSERT_EQ(x.xdotool(cmd), 0);
  }
  // Window pixels of the PICO-8 pixel (px, py)'s centre.
  int sx(int px) const { return int(rect.x + (float(px) + 0.5f) * zoom); }
  int sy(int py) const { return int(rect.y + (float(py) + 0.5f) * zoom); }
  std::uint32_t probe(const e2e::Screenshot& s, int i) const { return s.at(sx(i), sy(127)); }
  // A bezel's soft inner edge may tint the picture's outermost pixels by a step or two.
  static bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 3) return false;
    return true;
  }
  bool picture_in_place(const e2e::Screenshot& s) const {
    return near(s.at(sx(64), sy(100)), kDemoBackground) && near(s.at(sx(2), sy(2)), kDemoMarker) &&
           near(s.at(sx(127), sy(100)), kDemoBackground) &&
           // Just outside the picture: the window's own background, not the console's.
           !near(s.at(int(rect.x) - 2, sy(100)), kDemoBackground) &&
           !near(s.at(int(rect.x + rect.w) + 1, sy(100)), kDemoBackground) &&
           (rect.y < 2 || !near(s.at(sx(64), int(rect.y) - 2), kDemoBackground)) &&
           (rect.y + rect.h + 1 >= float(s.height) || !near(s.at(sx(64), int(rect.y + rect.h) + 1), kDemoBackground));
  }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Windows, MainScreenE2E,
                         ::testing::Values(Window{"landscape", 1280, 720}, Window{"portrait", 540, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(MainScreenE2E, ThePictureStandsWhereTheLayoutSaysAndTheControlsWork) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  std::optional<e2e::Screenshot> s;
  ASSERT_NO_FATAL_FAILURE(start_and_place(&s));

  const auto button = x_button(*s);
  ASSERT_TRUE(button) << "the X button is drawn";
  const int bx = int(button->x), by = int(button->y);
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

TEST_P(MainScreenE2E, ABezelFramesThePictureWithItsHoleOverIt) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  // Someone else's bezel (a handheld's frame with its screen window), switched on in settings.
  const std::string bezel = testsupport::shared_testdata("bezels/ov_gb.png");
  ASSERT_TRUE(platform::fs::copy_file(bezel, home.pub + "/bezel.png"));
  const std::string cfg = home.data + "/tindral/settings.cfg";
  ASSERT_TRUE(platform::fs::write_text(cfg, platform::fs::read_text(cfg).value_or("") + "[settings]\nbezel_enabled = true\n"));
  const auto image = platform::media::load_png(bezel);
  ASSERT_TRUE(image);
  // The window from the image's own alpha: the transparent run through its centre.
  const int cx = image->width / 2, cy = image->height / 2;
  ASSERT_LT(image->pixel(cx, cy).a, 16) << "the bezel's centre is its window";
  auto clear = [&](int px, int py) { return image->pixel(px, py).a < 16; };
  int left = cx, right = cx, top = cy, bottom = cy;
  while (left > 0 && clear(left - 1, cy)) --left;
  while (right + 1 < image->width && clear(right + 1, cy)) ++right;
  while (top > 0 && clear(cx, top - 1)) --top;
  while (bottom + 1 < image->height && clear(cx, bottom + 1)) ++bottom;
  const float hole_w = float(right - left + 1), hole_h = float(bottom - top + 1);
  const float kx = rect.w / hole_w, ky = rect.h / hole_h;  // the fit's scale per axis

  std::optional<e2e::Screenshot> s;
  ASSERT_NO_FATAL_FAILURE(start_and_place(&s));
  // Let the sharp (Lanczos) pass land.
  platform::sleep_ms(1500);
  s = x.screenshot();
  ASSERT_TRUE(s && picture_in_place(*s));
  // Around the picture stands the bezel's own frame, the colour of the image just outside its
  // window: not the window's background.
  int checked = 0, matching = 0;
  for (int i = 1; i < 8; ++i) {
    const float f = float(i) / 8;
    const struct {
      int sx, sy, ix, iy;
    } points[] = {
        {int(rect.x - 6), int(rect.y + rect.h * f), left - int(std::ceil(6 / kx)), top + int(hole_h * f)},
        {int(rect.x + rect.w + 5), int(rect.y + rect.h * f), right + int(std::ceil(6 / kx)), top + int(hole_h * f)},
        {int(rect.x + rect.w * f), int(rect.y - 6), left + int(hole_w * f), top - int(std::ceil(6 / ky))},
        {int(rect.x + rect.w * f), int(rect.y + rect.h + 5), left + int(hole_w * f), bottom + int(std::ceil(6 / ky))},
    };
    for (const auto& p : points) {
      if (p.sx < 0 || p.sy < 0 || p.sx >= s->width || p.sy >= s->height) continue;
      const auto want = image->pixel(p.ix, p.iy);
      if (want.a < 250) continue;  // the frame's soft inner edge
      ++checked;
      const std::uint32_t got = s->at(p.sx, p.sy);
      const int dr = std::abs(int(got >> 16) - want.r), dg = std::abs(int((got >> 8) & 0xff) - want.g),
                db = std::abs(int(got & 0xff) - want.b);
      if (std::max({dr, dg, db}) <= 40) ++matching;
    }
  }
  ASSERT_GE(checked, 12) << "enough of the frame lies on screen";
  EXPECT_GE(matching, checked * 9 / 10) << matching << " of " << checked << " frame points match\n" << app_log();
}

TEST_P(MainScreenE2E, ADraggedButtonAndPictureStayWhereTheyWereLeftAfterARestart) {
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  std::optional<e2e::Screenshot> s;
  ASSERT_NO_FATAL_FAILURE(start_and_place(&s));
  const auto before = x_button(*s);
  ASSERT_TRUE(before);

  // Customization from the options menu by keyboard alone: the back key opens it, the customize
  // row is the sixth below the Display header, Enter flips it, Escape closes the menu.
  key("F12");
  platform::sleep_ms(500);
  key("Down Down Down Down Down Down Return");
  platform::sleep_ms(200);
  key("Escape");
  platform::sleep_ms(600);

  // The X button goes toward the middle, clear of the picture; the picture down.
  const platform::Vec2 by_button = GetParam().width > GetParam().height ? platform::Vec2{-80, -50} : platform::Vec2{-90, 30};
  const platform::Vec2 by_picture{0, 24};
  drag(*before, by_button);
  drag({rect.x + rect.w / 2, rect.y + rect.h / 2}, by_picture);
  platform::sleep_ms(300);
  // Customization off again the same way; closing the menu writes every setting.
  key("F12");
  platform::sleep_ms(500);
  key("Down Down Down Down Down Down Return");
  platform::sleep_ms(200);
  key("Escape");
  platform::sleep_ms(600);

  const platform::Rect moved_rect{rect.x + by_picture.x, rect.y + by_picture.y, rect.w, rect.h};
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    rect = moved_rect;
    std::optional<platform::Vec2> now;
    EXPECT_TRUE(wait_for(
        [&] {
          s = x.screenshot();
          if (!s || !picture_in_place(*s)) return false;
          now = x_button(*s);
          return now && std::fabs(now->x - (before->x + by_button.x)) <= 3 &&
                 std::fabs(now->y - (before->y + by_button.y)) <= 3;
        },
        60000))
        << "X expected near " << before->x + by_button.x << "," << before->y + by_button.y << ", found "
        << (now ? std::to_string(now->x) + "," + std::to_string(now->y) : "none") << "; picture at " << rect.x << ","
        << rect.y << "\n" << app_log();
  };
  check("after the drags");
  stop_app();
  rect = {moved_rect.x - by_picture.x, moved_rect.y - by_picture.y, rect.w, rect.h};
  start_app();
  ASSERT_EQ(x.xdotool("search --sync --name Tindral windowmove %@ 0 0 windowsize %@ " + std::to_string(GetParam().width) +
                      " " + std::to_string(GetParam().height)),
            0);
  check("after a restart");
}
