// A confirm dialog drawn by the GL ES renderer into a hidden window on SDL's offscreen driver, read
// back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ui/containers.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "widgets/ui_utils.h"
#include "widgets/app_theme.h"

namespace {

using namespace platform;
using namespace platform::ui;

struct Px {
  int r, g, b;
};

std::ostream& operator<<(std::ostream& os, const Px& p) { return os << "(" << p.r << "," << p.g << "," << p.b << ")"; }

// Within 2 of 0..255 per channel (blending rounds).
::testing::AssertionResult near(const Px& got, const Px& want) {
  if (std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 && std::abs(got.b - want.b) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

class DialogGlTest : public ::testing::Test {
 protected:
  static constexpr int W = 480;
  static constexpr int H = 320;

  void SetUp() override {
    // The driver is read when SDL starts its video, so it has to be set before the window is
    // created; the last argument replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window::WindowConfig c;
    c.width = W;
    c.height = H;
    c.hidden = true;
    c.vsync = false;
    c.resizable = false;
    win = window::AppWindow::create(c);
    // Skipping in SetUp also skips the test body, so a test that runs can use win without checking
    // it.
    if (!win) GTEST_SKIP() << "no GL ES context can be made on this machine (offscreen driver)";
  }

  void draw(SceneTree& tree) {
    gfx::Renderer& r = win->renderer();
    r.begin_frame(W, H);
    tree.draw(r);
    r.end_frame();
    int w = 0, h = 0;
    ASSERT_TRUE(r.read_pixels(pixels, w, h));
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
  }

  // Fractions are cut off, and the offset is row times W plus column, four bytes a pixel: px(3, 3)
  // reads from byte 5772. There is no range check, so callers keep the point inside the window.
  Px px(float x, float y) const {
    const std::uint8_t* p = pixels.data() + (std::size_t(int(y)) * W + std::size_t(int(x))) * 4;
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<window::AppWindow> win;
  std::vector<std::uint8_t> pixels;
};

TEST_F(DialogGlTest, BackdropDarkensAndTheBorderSitsOutsideThePanel) {
  SceneTree tree;
  widgets::setup_app_tree(tree);
  tree.set_viewport_size({float(W), float(H)});
  auto* screen = tree.root()->make_child<Panel>("Main", StyleBox::flat(Color(1, 0, 0, 1)));
  screen->set_anchors_preset(AnchorPreset::FULL_RECT);
  widgets::DialogOverlay* d =
      widgets::UIUtils::create_confirm_dialog(screen, "", "Sure?", "YES", "NO", true, {}, {});
  // The focus reaches YES only when a frame is stepped, so drawing before this would show the
  // button without its focus look.
  tree.step(1.0 / 60);
  draw(tree);

  const Px dark_red{51, 0, 0};  // red under black at 0.8
  const Px white{255, 255, 255};
  // The panel's grey is 0.1, and 0.1 * 255 = 25.5 rounds to 26.
  const Px panel_bg{26, 26, 26};
  Rect p = d->panel()->global_rect();
  // The border is drawn outside global_rect(), so the probes go up to 12 px beyond it and must
  // still hit the window.
  ASSERT_GE(p.x, 20) << "the test needs room left of the panel";
  ASSERT_GE(p.y, 20);
  const float cx = p.x + p.w / 2, cy = p.y + p.h / 2;
  const float right = p.x + p.w, bottom = p.y + p.h;

  EXPECT_TRUE(near(px(3, 3), dark_red));
  EXPECT_TRUE(near(px(W - 3, H - 3), dark_red));
  // Each side: backdrop 12 px out, the border's 4 px from 10 to 6 px out, the panel's colour inside.
  struct Probe {
    float x, y;
    Px want;
  } probes[] = {
      {p.x - 12, cy, dark_red}, {p.x - 9.5f, cy, white}, {p.x - 6.5f, cy, white}, {p.x - 5, cy, panel_bg},
      {p.x + 3, cy, panel_bg},  {right + 11, cy, dark_red}, {right + 8, cy, white}, {right + 4, cy, panel_bg},
      {cx, p.y - 12, dark_red}, {cx, p.y - 8, white},     {cx, p.y - 4, panel_bg}, {cx, bottom + 8, white},
      {cx, bottom + 12, dark_red},
  };
  for (const Probe& pr : probes) EXPECT_TRUE(near(px(pr.x, pr.y), pr.want)) << "at " << pr.x << "," << pr.y;

  // The focused YES button: its white 2 px focus border and the focus colour inside.
  Rect yes = d->confirm_button()->global_rect();
  // Half a pixel in falls on the border; 3 px in is past it, where 0.4 and 0.5 give 102 and 128.
  EXPECT_TRUE(near(px(yes.x + 0.5f, yes.y + yes.h / 2), white));
  EXPECT_TRUE(near(px(yes.x + 3, yes.y + 3), Px{102, 102, 128}));
  Rect no = d->cancel_button()->global_rect();
  // The normal style has no border, so 2 px in is already background: 0.2 gives 51 and 0.3 gives
  // 77.
  EXPECT_TRUE(near(px(no.x + 2, no.y + 2), Px{51, 51, 77})) << "the other button in its normal colour";
}

}  // namespace
