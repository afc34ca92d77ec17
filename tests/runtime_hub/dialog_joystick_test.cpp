// A game controller answering the quit confirmation through the whole road: SDL's virtual
// joystick with a mapping, the window's translator, the scene tree, the dialog's handler.
#include "input/key_events.h"
#include "platform/input/gamepads.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "support/temp_home.h"
#include "widgets/app_theme.h"
#include "widgets/ui_utils.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct JoystickDialog : ::testing::Test {
  std::unique_ptr<platform::window::AppWindow> window;
  platform::ui::SceneTree tree;
  SDL_Joystick* joy = nullptr;
  int confirms = 0, cancels = 0;
  widgets::DialogOverlay* dialog = nullptr;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The offscreen window never has the focus; SDL drops pad events of unfocused apps otherwise.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    window = platform::window::AppWindow::create({"pad", 800, 600, false, true, false});
    if (!window) GTEST_SKIP() << "no window could be made";
    tree.set_viewport_size(window->size());
    widgets::setup_app_tree(tree);
    window->set_event_sink([&](platform::input::InputEvent& e) { return tree.push_event(e); });
    window->set_frame_callback([&](double dt) { tree.step(dt); });
    dialog = widgets::UIUtils::create_confirm_dialog(tree.root(), "", "RETURN TO LAUNCHER?", "YES", "NO", true,
                                                     [&] { ++confirms; }, [&] { ++cancels; });
    ASSERT_NE(dialog, nullptr);

    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 2;
    d.nbuttons = 16;
    d.name = "Tindral Dialog Pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    platform::input::Gamepads::add_mapping(std::string(guid) +
                                           ",Tindral Dialog Pad,a:b0,b:b1,x:b2,y:b3,dpleft:b13,dpright:b14,platform:Linux,");
    for (int i = 0; i < 60 && platform::input::Gamepads::connected().empty(); ++i) window->step_frame();
    ASSERT_FALSE(platform::input::Gamepads::connected().empty());
    joy = SDL_JoystickFromInstanceID(platform::input::Gamepads::connected()[0].device);
    ASSERT_NE(joy, nullptr);
    for (int i = 0; i < 3; ++i) window->step_frame();  // the focus arrives on the next frame
  }
  void TearDown() override {
    input::set_swap_zx_enabled(false);
    platform::input::Gamepads::close_all();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
  }
  void press(int button) {
    SDL_JoystickSetVirtualButton(joy, button, SDL_PRESSED);
    window->step_frame();
    window->step_frame();
    SDL_JoystickSetVirtualButton(joy, button, SDL_RELEASED);
    window->step_frame();
    window->step_frame();
  }
};

}  // namespace

TEST_F(JoystickDialog, ConfirmAndCancelFollowTheSwap) {
  press(0);  // a: presses the focused YES
  EXPECT_EQ(confirms, 1);
  press(1);  // b: cancel
  EXPECT_EQ(cancels, 1);

  input::set_swap_zx_enabled(true);
  press(1);  // b now confirms
  EXPECT_EQ(confirms, 2);
  press(0);  // and a cancels
  EXPECT_EQ(cancels, 2);

  input::set_swap_zx_enabled(false);
  press(13);  // d-pad left: to NO
  press(0);
  EXPECT_EQ(cancels, 3) << "a pressed the NO button the d-pad moved to";
  EXPECT_EQ(confirms, 2);
}
