// Game controllers playing PICO-8 through the whole road: SDL's virtual joysticks with a mapping,
// the window's translator, the tree (which applies the A/B swap), the hub's gamepad roads, and
// the key records that reach the shim's end of the link. Also the main screen's commands.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "input/controller_utils.h"
#include "input/key_events.h"
#include "platform/android/test_bridge.h"
#include "platform/input/gamepads.h"
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/button.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/window.h"
#include "platform/window/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"
#include "widgets/packaged_icon.h"

namespace {

using namespace runtime;
using namespace runtime::link;
namespace ui = platform::ui;
namespace pi = platform::input;
using input::ControllerUtils;

// Button numbers of the mapping below.
enum Pad { A = 0, B, X, Y, BACK, GUIDE, START, L1 = 9, R1, UP, DOWN, LEFT, RIGHT };
constexpr const char* kMapping =
    ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftshoulder:b9,rightshoulder:b10,"
    "dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,platform:Linux,";

std::string key_name(int scancode) {
  for (const auto& [name, sc] : input::SDL_KEYMAP())
    if (sc == scancode) return name;
  return "?" + std::to_string(scancode);
}

struct GamepadRoads : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  platform::android::TestBridge bridge;
  std::unique_ptr<platform::window::AppWindow> window;
  std::unique_ptr<ui::SceneTree> tree;
  std::unique_ptr<testsupport::ShimEnd> shim;
  PicoVideoStreamer* hub = nullptr;
  std::vector<SDL_Joystick*> pads;
  int keyboard_shows = 0;
  std::uint16_t last_seq = 0;
  std::uint8_t nav = NAV_GAME;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    PicoBootManager::reset_for_tests();
    display::DisplayState::reset_for_tests();
    ControllerUtils::controller_assignments.clear();
    PicoVideoStreamer::input_mode = PicoVideoStreamer::InputMode::MOUSE;
    platform::android::set_bridge(&bridge);
    window = platform::window::AppWindow::create({"pads", 1280, 720, false, true, false});
    if (!window) GTEST_SKIP() << "no window could be made";
    const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
    testsupport::ShimEnd::make_pipes(pkg);
    shim = std::make_unique<testsupport::ShimEnd>(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({1280, 720});
    tree->set_text_input_hook([this](bool show, const std::string&) { keyboard_shows += show; });
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    window->set_event_sink([this](pi::InputEvent& e) { return tree->push_event(e); });
    window->set_frame_callback([this](double) {
      platform::drain_ui_queue();
      tree->step(1.0 / 60);
    });
    hub->allow_connection();
    ASSERT_TRUE(shim->open());
    for (int i = 0; i < 200 && !hub->link().connected(); ++i) frame();
    ASSERT_TRUE(hub->link().connected());
    frames(12);
    drain();
  }
  void TearDown() override {
    input::set_swap_zx_enabled(false);
    ControllerUtils::controller_assignments.clear();
    pi::Gamepads::close_all();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    shim.reset();
    tree.reset();
    window.reset();
    platform::android::set_bridge(nullptr);
    display::DisplayState::reset_for_tests();
    PicoVideoStreamer::input_mode = PicoVideoStreamer::InputMode::MOUSE;
    PicoBootManager::reset_for_tests();
  }
  void frame() {
    window->step_frame();
    platform::sleep_ms(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A virtual pad with the mapping; returns its index among ours.
  int attach(const std::string& name) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 2;
    d.nbuttons = 16;
    d.name = name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(index, 0) << SDL_GetError();
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    pi::Gamepads::add_mapping(std::string(guid) + "," + name + kMapping);
    const std::size_t want = pads.size() + 1;
    for (int i = 0; i < 60 && pi::Gamepads::connected().size() < want; ++i) frame();
    EXPECT_EQ(pi::Gamepads::connected().size(), want);
    pads.push_back(SDL_JoystickFromInstanceID(pi::Gamepads::connected().back().device));
    frames(2);
    drain();
    return int(pads.size()) - 1;
  }
  void button(int pad, int b, bool down) {
    SDL_JoystickSetVirtualButton(pads[std::size_t(pad)], b, down ? SDL_PRESSED : SDL_RELEASED);
    frames(2);
  }
  void tap(int pad, int b) {
    button(pad, b, true);
    button(pad, b, false);
  }
  void axis(int pad, int a, float v) {
    SDL_JoystickSetVirtualAxis(pads[std::size_t(pad)], a, Sint16(std::clamp(v * 32767.0f, -32768.0f, 32767.0f)));
    frames(2);
  }
  // The navigation state PICO-8 reports (with the echo of what it has taken).
  void report(std::uint8_t navstate) {
    nav = navstate;
    ASSERT_TRUE(shim->write_packet(nav, last_seq, 0x112233ff));
    for (int i = 0; i < 100 && hub->link().navstate() != nav; ++i) frame();
    frame();
  }
  // The key records since the last call, as "Name down"/"Name up".
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    for (const auto& r : shim->drain_records(30)) {
      if (r[0] != DAVRO_EVENT_KEYEV) continue;
      last_seq = record_seq(r);
      out.push_back(key_name(r[1]) + (r[2] ? " down" : " up"));
    }
    // Acknowledged, so nothing is written again.
    shim->write_packet(nav, last_seq, 0x112233ff);
    return out;
  }
  using Keys = std::vector<std::string>;
};

TEST_F(GamepadRoads, SelectAndStartShowTheSystemKeyboard) {
  attach("Tindral Pad One");
  button(0, BACK, true);
  EXPECT_EQ(drain(), (Keys{"Escape down"}));
  button(0, START, true);
  EXPECT_EQ(drain(), (Keys{"Escape up"})) << "the combination sends no P";
  EXPECT_EQ(keyboard_shows, 1);
  // Both released within the window: shown again, and the releases send nothing.
  button(0, BACK, false);
  button(0, START, false);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(keyboard_shows, 2);

  // The other order releases P.
  button(0, START, true);
  EXPECT_EQ(drain(), (Keys{"P down"}));
  button(0, BACK, true);
  EXPECT_EQ(drain(), (Keys{"P up"}));
  EXPECT_EQ(keyboard_shows, 3);
  // Releases further apart than 150 ms: the second one opens a new window, no second show.
  button(0, BACK, false);
  platform::sleep_ms(200);
  button(0, START, false);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(keyboard_shows, 3);
}

TEST_F(GamepadRoads, ButtonsOfBothPlayersTheSwapAndIntentSessions) {
  attach("Tindral Pad One");
  attach("Tindral Pad Two");  // the second AUTO pad is player 2
  tap(0, A);
  tap(0, B);
  tap(0, UP);
  tap(1, A);
  tap(1, X);
  tap(1, UP);
  tap(1, START);
  EXPECT_EQ(drain(), (Keys{"X down", "X up", "Z down", "Z up", "Up down", "Up up", "Tab down", "Tab up", "Q down",
                           "Q up", "E down", "E up", "P down", "P up"}));
  // Roles: pad two as player 1 and pad one as player 2 swap their keys.
  ControllerUtils::controller_assignments["tindral pad two"] = ControllerUtils::ROLE_P1;
  tap(0, A);
  tap(1, A);
  EXPECT_EQ(drain(), (Keys{"Tab down", "Tab up", "X down", "X up"}));
  ControllerUtils::controller_assignments.clear();

  // With the swap on, a physical B is handled as A.
  input::set_swap_zx_enabled(true);
  tap(0, B);
  EXPECT_EQ(drain(), (Keys{"X down", "X up"}));
  input::set_swap_zx_enabled(false);

  // In an intent session, back asks whether to quit instead of sending Escape.
  hub->is_intent_session = true;
  button(0, BACK, true);
  EXPECT_TRUE(hub->quit_overlay_visible());
  button(0, BACK, false);
  EXPECT_TRUE(drain().empty());
}

TEST_F(GamepadRoads, StickKeysAndTheirHoldRules) {
  attach("Tindral Pad One");
  axis(0, 0, -0.6f);
  axis(0, 0, -0.8f);
  axis(0, 0, -0.7f);
  EXPECT_EQ(drain(), (Keys{"Left down"})) << "once, however many events follow";
  axis(0, 0, 0);
  EXPECT_EQ(drain(), (Keys{"Left up"}));
  // Held by the d-pad too: the stick's return does not release it.
  axis(0, 0, -0.9f);
  button(0, LEFT, true);
  axis(0, 0, 0);
  // The d-pad presses the held key again (a second key-down), and the stick's return keeps it.
  EXPECT_EQ(drain(), (Keys{"Left down", "Left down"}));
  button(0, LEFT, false);
  EXPECT_EQ(drain(), (Keys{"Left up"}));
  axis(0, 1, 0.9f);
  axis(0, 1, 0.1f);
  EXPECT_EQ(drain(), (Keys{"Down down", "Down up"}));
}

TEST_F(GamepadRoads, EditorAndDevkitDriveThePointer) {
  attach("Tindral Pad One");
  report(NAV_DEVKIT);
  // R1 alone is a quick pause: P down, and 50 ms later up.
  button(0, R1, true);
  button(0, R1, false);
  frames(6);
  EXPECT_EQ(drain(), (Keys{"P down", "P up"}));
  // R1 with the d-pad switches the d-pad to the pointer, silently; R1's release then pauses
  // nothing, and the d-pad sends no arrows.
  button(0, R1, true);
  tap(0, LEFT);
  button(0, R1, false);
  tap(0, RIGHT);
  frames(6);
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(hub->_dpad_mouse_mode_active);
  // X and Y click in the devkit.
  button(0, X, true);
  EXPECT_EQ(hub->_virtual_mouse_mask, 1);
  button(0, X, false);
  button(0, Y, true);
  EXPECT_EQ(hub->_virtual_mouse_mask, 4);
  button(0, Y, false);

  // The editor in trackpad mode: the stick moves the cursor 200 × sensitivity pixels a second,
  // nothing inside the dead zone.
  report(NAV_EDITOR);
  ASSERT_EQ(PicoVideoStreamer::get_input_mode(), PicoVideoStreamer::InputMode::TRACKPAD);
  PicoVideoStreamer::set_trackpad_sensitivity(0.25f);
  hub->virtual_cursor_pos = {100, 64};
  axis(0, 0, -0.05f);
  frames(30);
  EXPECT_EQ(hub->virtual_cursor_pos, (platform::Vec2{100, 64}));
  axis(0, 0, -1.0f);
  const platform::Vec2 before = hub->virtual_cursor_pos;
  frames(60);  // one second at 1/60 s a frame
  EXPECT_NEAR(before.x - hub->virtual_cursor_pos.x, 50, 1.0);
  frames(200);
  EXPECT_EQ(hub->virtual_cursor_pos.x, 0.0f) << "the controller's cursor reaches the edge";
  EXPECT_TRUE(drain().empty()) << "the stick sends no arrows then";
}

TEST_F(GamepadRoads, ADisabledPadSendsNothingButItsStickStillMovesThePointer) {
  attach("Tindral Old Pad");
  ControllerUtils::controller_assignments["tindral old pad"] = ControllerUtils::ROLE_DISABLED;
  tap(0, A);
  axis(0, 0, -0.9f);
  EXPECT_TRUE(drain().empty());
  report(NAV_EDITOR);
  PicoVideoStreamer::set_trackpad_sensitivity(0.5f);
  hub->virtual_cursor_pos = {64, 64};
  frames(30);
  EXPECT_LT(hub->virtual_cursor_pos.x, 60.0f) << "the first connected pad moves it, whatever its role";
}

TEST_F(GamepadRoads, MuteBackRuleAndTheSettingsButtonWithAnEditorOpen) {
  // The mute button: four key records in one batch, Ctrl first with modifier 64.
  hub->_send_mute();
  frame();
  std::vector<Record> records = shim->drain_records(30);
  ASSERT_EQ(records.size(), 4u);
  const int expected[4][3] = {{224, 1, 64}, {16, 1, 64}, {16, 0, 64}, {224, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[std::size_t(i)][1], expected[i][0]);
    EXPECT_EQ(records[std::size_t(i)][2], expected[i][1]);
    EXPECT_EQ(records[std::size_t(i)][4], expected[i][2]);
  }
  last_seq = record_seq(records.back());
  shim->write_packet(nav, last_seq, 0x112233ff);

  // The back rule: with gesture navigation, the menu closed and a settings button in view, the
  // back gesture does nothing; with the edge swipe on, it toggles the menu.
  int toggles = 0;
  bool menu_open = false, swipe = false;
  hub->toggle_menu = [&] { ++toggles; };
  hub->menu_is_open = [&] { return menu_open; };
  hub->menu_swipe_enabled = [&] { return swipe; };
  bridge.gesture_navigation = true;
  tree->push_event(pi::BackRequestEvent{});
  EXPECT_EQ(toggles, 0);
  swipe = true;
  tree->push_event(pi::BackRequestEvent{});
  EXPECT_EQ(toggles, 1);
  swipe = false;
  bridge.gesture_navigation = false;
  tree->push_event(pi::BackRequestEvent{});
  EXPECT_EQ(toggles, 2);

  // With a list editor open, the settings button asks it to close and leaves the menu alone.
  struct Editor : ui::Window {
    int* asked;
    explicit Editor(int* a) : ui::Window("FavouritesEditor"), asked(a) {}
    void request_close() override { ++*asked; }
  };
  int asked = 0;
  tree->push_window(std::make_unique<Editor>(&asked));
  frame();
  auto* settings = hub->find_as<ui::Button>("LandscapeUI/CornerButtons/Left/SettingsBtn");
  ASSERT_NE(settings, nullptr);
  settings->press();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(toggles, 2);
}

}  // namespace

// The corner audio buttons: Ctrl+M in one batch, and the icon follows what PICO-8 reports.
TEST_F(GamepadRoads, TheAudioButtonMutesAndItsIconFollowsTheReport) {
  std::vector<ui::Button*> buttons;
  for (const auto& path : PicoVideoStreamer::AUDIO_BTN_PATHS) buttons.push_back(hub->find_as<ui::Button>(path));
  ASSERT_EQ(buttons.size(), 2u);
  const auto up = widgets::packaged_icon(PicoVideoStreamer::VOLUME_UP_ICON);
  const auto off = widgets::packaged_icon(PicoVideoStreamer::VOLUME_OFF_ICON);
  ASSERT_TRUE(up && off && up != off);
  for (auto* b : buttons) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->icon(), up);
  }
  buttons[1]->activate();
  frames(2);
  EXPECT_EQ(drain().size(), 4u) << "the button sends the mute batch";

  report(NAV_GAME | NAV_MUTED);
  for (auto* b : buttons) EXPECT_EQ(b->icon(), off);
  report(NAV_GAME);
  for (auto* b : buttons) EXPECT_EQ(b->icon(), up);
}
