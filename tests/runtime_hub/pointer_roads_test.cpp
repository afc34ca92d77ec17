// The pointer roads through the real platform layer: SDL finger and mouse events pushed into an
// offscreen window, translated and routed by the tree to the hub, and the mouse records that
// reach the shim's end of the link.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/android/test_bridge.h"
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

namespace {

using namespace runtime;
using namespace runtime::link;
namespace ui = platform::ui;
using platform::Vec2;
using Mode = PicoVideoStreamer::InputMode;

struct PointerRoads : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  platform::android::TestBridge bridge;
  std::unique_ptr<platform::window::AppWindow> window;
  std::unique_ptr<ui::SceneTree> tree;
  std::unique_ptr<testsupport::ShimEnd> shim;
  PicoVideoStreamer* hub = nullptr;
  int keyboard_shows = 0, keyboard_hides = 0;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    PicoBootManager::reset_for_tests();
    display::DisplayState::reset_for_tests();
    PicoVideoStreamer::input_mode = Mode::MOUSE;
    PicoVideoStreamer::trackpad_sensitivity = 0.5f;
    platform::android::set_bridge(&bridge);
    window = platform::window::AppWindow::create({"pointer", 800, 600, false, true, false});
    if (!window) GTEST_SKIP() << "no window could be made";
  }
  void TearDown() override {
    shim.reset();
    tree.reset();
    window.reset();
    platform::android::set_bridge(nullptr);
    display::DisplayState::reset_for_tests();
    PicoVideoStreamer::input_mode = Mode::MOUSE;
    PicoBootManager::reset_for_tests();
  }
  // The main screen in a window of w × h, connected to a shim end, after its first layout passes.
  void open(int w, int h) {
    // No on-screen controls: the whole window is the hub's.
    display::DisplayState::controls_mode = display::ControlsMode::DISABLED;
    window->set_size(w, h);
    const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
    ShimEnd_make(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({float(w), float(h)});
    tree->set_text_input_hook([this](bool show, const std::string&) { (show ? keyboard_shows : keyboard_hides)++; });
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    window->set_event_sink([this](platform::input::InputEvent& e) { return tree->push_event(e); });
    window->set_frame_callback([this](double) {
      platform::drain_ui_queue();
      tree->step(1.0 / 60);
    });
    hub->allow_connection();
    ASSERT_TRUE(shim->open());
    for (int i = 0; i < 200 && !hub->link().connected(); ++i) {
      window->step_frame();
      platform::sleep_ms(5);
    }
    ASSERT_TRUE(hub->link().connected());
    for (int i = 0; i < 12; ++i) window->step_frame();
    shim->drain_records(20);
  }
  void ShimEnd_make(const std::string& pkg) {
    testsupport::ShimEnd::make_pipes(pkg);
    shim = std::make_unique<testsupport::ShimEnd>(pkg);
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // A finger in window pixels (SDL carries them as fractions of the window).
  void finger(Uint32 type, SDL_FingerID id, Vec2 at, Vec2 rel = {0, 0}) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = at.x / float(window->width());
    e.tfinger.y = at.y / float(window->height());
    e.tfinger.dx = rel.x / float(window->width());
    e.tfinger.dy = rel.y / float(window->height());
    e.tfinger.pressure = 1;
    push(e);
  }
  void mouse_button(bool down, Vec2 at, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(at.x);
    e.button.y = int(at.y);
    push(e);
  }
  void mouse_move(Vec2 at, Vec2 rel = {1, 1}, Uint32 state = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(at.x);
    e.motion.y = int(at.y);
    e.motion.xrel = int(rel.x);
    e.motion.yrel = int(rel.y);
    e.motion.state = state;
    push(e);
  }
  // Runs a frame and returns the mouse records the shim received, as (x, y, mask).
  std::vector<std::array<int, 3>> frame() {
    window->step_frame();
    std::vector<std::array<int, 3>> out;
    for (const auto& r : shim->drain_records(50))
      if (r[0] == DAVRO_EVENT_MOUSEEV) out.push_back({r[1], r[2], r[3]});
    return out;
  }
};

// The picture at scale 4 with its top-left corner at (100, 50): a 712 × 1000 portrait window puts
// it at (100, 48), and a stored offset of 2 pixels down moves it to 50.
TEST_F(PointerRoads, ScreenPositionsBecomePicturePixels) {
  display::DisplayState::set_display_drag_offset({0, 2}, false);
  open(712, 1000);
  ASSERT_EQ(hub->get_display_rect(), (platform::Rect{100, 50, 512, 512}));
  struct Case {
    Vec2 at;
    int x, y;
    bool inside;
    std::array<int, 3> sent;
  } cases[] = {
      {{300, 250}, 50, 50, true, {50, 50, 0}},
      {{100, 50}, 0, 0, true, {0, 0, 0}},
      {{611, 561}, 127, 127, true, {127, 127, 0}},
      {{98, 54}, 0, 1, false, {0, 1, 0}},       // half a pixel left of it still reads 0
      {{612, 50}, 128, 0, false, {127, 0, 0}},  // outside: clamped to the right edge
      {{104, 54}, 1, 1, true, {0, 1, 0}},       // x = 1 is sent as 0; y = 1 stays 1
  };
  for (const auto& c : cases) {
    finger(SDL_FINGERDOWN, 1, c.at);
    auto sent = frame();
    EXPECT_EQ(hub->current_screen_pos, (PicoVideoStreamer::IntPair{c.x, c.y})) << c.at.x << "," << c.at.y;
    EXPECT_EQ(hub->is_mouse_inside_display, c.inside) << c.at.x << "," << c.at.y;
    EXPECT_EQ(sent, (std::vector<std::array<int, 3>>{c.sent})) << c.at.x << "," << c.at.y;
    finger(SDL_FINGERUP, 1, c.at);
    EXPECT_TRUE(frame().empty()) << "lifting the finger changes nothing";
  }
  // A frame with nothing changed sends nothing.
  finger(SDL_FINGERDOWN, 1, {104, 54});
  frame();
  EXPECT_TRUE(frame().empty());
  // The left button of a real mouse gives the mask.
  mouse_button(true, {300, 250});
  EXPECT_EQ(frame(), (std::vector<std::array<int, 3>>{{50, 50, 1}}));
  mouse_button(true, {300, 250}, SDL_BUTTON_RIGHT);
  EXPECT_EQ(frame(), (std::vector<std::array<int, 3>>{{50, 50, 5}}));
  mouse_button(false, {300, 250});
  mouse_button(false, {300, 250}, SDL_BUTTON_RIGHT);
  EXPECT_EQ(frame(), (std::vector<std::array<int, 3>>{{50, 50, 0}}));
}

TEST_F(PointerRoads, TrackpadCursorSecondFingerClicksAndTheClamp) {
  open(1000, 2000);
  hub->set_input_mode(true);
  // The first finger on the background moves the cursor by its motion × 0.5.
  finger(SDL_FINGERDOWN, 1, {500, 1000});
  frame();
  finger(SDL_FINGERMOTION, 1, {520, 1010}, {20, 10});
  frame();
  EXPECT_EQ(hub->virtual_cursor_pos, (Vec2{74, 69}));
  // A long way past the edge stops at 126 (the gamepad's cursor may go further; a finger's not).
  finger(SDL_FINGERMOTION, 1, {900, 1010}, {400, 0});
  finger(SDL_FINGERMOTION, 1, {0, 1010}, {-900, -400});
  frame();
  EXPECT_EQ(hub->virtual_cursor_pos, (Vec2{1, 1}));
  finger(SDL_FINGERMOTION, 1, {900, 1000}, {1000, 1000});
  EXPECT_EQ((frame().back()), (std::array<int, 3>{126, 126, 0}));

  // A second finger more than 0.1 × 2000 above the first is a right click, else a left click;
  // lifting it clears only its own bit.
  finger(SDL_FINGERDOWN, 2, {600, 790});
  EXPECT_EQ(frame().back()[2], 4);
  finger(SDL_FINGERUP, 2, {600, 790});
  EXPECT_EQ(frame().back()[2], 0);
  finger(SDL_FINGERDOWN, 2, {600, 810});
  EXPECT_EQ(frame().back()[2], 1);
  finger(SDL_FINGERDOWN, 3, {600, 300});  // a third finger is ignored
  EXPECT_TRUE(frame().empty());
  finger(SDL_FINGERUP, 2, {600, 810});
  EXPECT_EQ(frame().back()[2], 0);
  finger(SDL_FINGERUP, 3, {600, 300});
  finger(SDL_FINGERUP, 1, {900, 1000});
  frame();

  // A finger that lands on the picture moves the cursor to the touched pixel, and the mouse's
  // left button there sets the left bit directly.
  const platform::Rect r = hub->get_display_rect();
  const Vec2 pixel_30_40{r.x + 30.5f * r.w / 128, r.y + 40.5f * r.h / 128};
  finger(SDL_FINGERDOWN, 4, pixel_30_40);
  mouse_button(true, pixel_30_40);
  EXPECT_EQ(frame(), (std::vector<std::array<int, 3>>{{30, 40, 1}}));
  EXPECT_EQ(hub->virtual_cursor_pos, (Vec2{30, 40}));
}

TEST_F(PointerRoads, SwipeUpShowsTheKeyboardAndATouchAboveItHidesIt) {
  open(1000, 2000);
  struct Swipe {
    Vec2 from, to;
    bool shows;
  } swipes[] = {
      {{500, 1800}, {600, 1600}, true},   // 0.9 H to 0.8 H with 0.05 H sideways
      {{500, 1680}, {600, 1480}, false},  // started at 0.84 H: not the bottom edge
      {{500, 1800}, {700, 1600}, false},  // as far sideways as up
  };
  for (const auto& s : swipes) {
    keyboard_shows = 0;
    finger(SDL_FINGERDOWN, 1, s.from);
    finger(SDL_FINGERMOTION, 1, s.to, s.to - s.from);
    finger(SDL_FINGERUP, 1, s.to);
    frame();
    EXPECT_EQ(keyboard_shows, s.shows ? 1 : 0) << s.from.y << " to " << s.to.y;
  }
  // The system keyboard covers the bottom 800 pixels: a touch above it puts it away.
  bridge.system_keyboard_height = 800;
  keyboard_hides = 0;
  finger(SDL_FINGERDOWN, 1, {500, 1300});
  finger(SDL_FINGERUP, 1, {500, 1300});
  frame();
  EXPECT_EQ(bridge.keyboard_hides, 0);
  finger(SDL_FINGERDOWN, 1, {500, 1100});
  finger(SDL_FINGERUP, 1, {500, 1100});
  frame();
  // Put away through the bridge and the window (and once more by the arranger, which sees the
  // keyboard gone and releases the input locks).
  EXPECT_GE(bridge.keyboard_hides, 1);
  EXPECT_GE(keyboard_hides, 1);
  EXPECT_EQ(bridge.system_keyboard_height, 0);
}

TEST_F(PointerRoads, InputModeFollowsTheEditorAndTheDevkit) {
  open(1280, 720);
  hub->set_advanced_features_enabled(true);
  std::vector<bool> changes;
  hub->input_mode_changed.subscribe(hub, [&](bool t) { changes.push_back(t); });
  struct Step {
    std::uint8_t nav;
    Mode mode;
  } steps[] = {
      {NAV_GAME, Mode::MOUSE},
      {NAV_EDITOR, Mode::TRACKPAD},
      {NAV_EDITOR | NAV_PAUSED, Mode::MOUSE},
      {NAV_DEVKIT | NAV_GAME, Mode::TRACKPAD},
      {NAV_GAME, Mode::MOUSE},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(shim->write_packet(s.nav, 0, 0x112233ff));
    for (int i = 0; i < 100 && hub->link().navstate() != s.nav; ++i) {
      window->step_frame();
      platform::sleep_ms(5);
    }
    window->step_frame();
    EXPECT_EQ(hub->get_input_mode(), s.mode) << int(s.nav);
  }
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
