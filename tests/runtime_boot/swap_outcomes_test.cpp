// The A/B swap is applied once, where events arrive: the same physical button means the same
// thing on every screen. First the table of what each input means with the swap off and on, then
// a virtual game controller (SDL's, with a mapping, through the window's translator) answering
// the confirm dialog, the message dialog, the zip chooser and the first screen.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "boot_fixture.h"
#include "input/key_events.h"
#include "platform/input/gamepads.h"
#include "platform/sys/files.h"
#include "platform/window/window.h"
#include "runtime/boot/zip_chooser.h"
#include "runtime/boot/zip_picker.h"
#include "support/temp_home.h"
#include "widgets/app_theme.h"
#include "widgets/ui_utils.h"

namespace {

namespace pin = platform::input;
namespace ui = platform::ui;

// Each event goes through push_event and is read back by a listener inside the tree, so the table
// covers the route a real event takes. Only the a and b rows differ between the two columns; the
// d-pad and keyboard rows must stay the same when the swap changes.
TEST(SwapTable, WhatEachInputMeansWithTheSwapOffAndOn) {
  ui::SceneTree tree;
  widgets::setup_app_tree(tree);
  // Written by the listener and read by the loop. "-" means the event arrived but stands for no
  // action, while an empty string means it never reached the listener, so the two failures look
  // different.
  std::string meaning;
  tree.add_unhandled_listener(ui::forever(), [&](const pin::InputEvent& e) {
    auto a = tree.action_of(e);
    meaning = a ? ui::ui_action_name(a->action) : "-";
    return true;
  });
  struct Case {
    pin::InputEvent event;
    const char* swap_off;
    const char* swap_on;
  } cases[] = {
      {pin::make_gamepad_button(0, "a", true), "accept", "cancel"},
      {pin::make_gamepad_button(0, "b", true), "cancel", "accept"},
      {pin::make_gamepad_button(0, "x", true), "-", "-"},
      {pin::make_gamepad_button(0, "y", true), "-", "-"},
      {pin::make_gamepad_button(0, "start", true), "-", "-"},
      {pin::make_gamepad_button(0, "dpup", true), "up", "up"},
      {pin::make_gamepad_button(0, "dpdown", true), "down", "down"},
      {pin::make_gamepad_button(0, "dpleft", true), "left", "left"},
      {pin::make_gamepad_button(0, "dpright", true), "right", "right"},
      {pin::make_key("Enter", true), "accept", "accept"},
      {pin::make_key("Escape", true), "cancel", "cancel"},
      {pin::make_key("Up", true), "up", "up"},
      {pin::make_key("Down", true), "down", "down"},
      {pin::make_key("Left", true), "left", "left"},
      {pin::make_key("Right", true), "right", "right"},
  };
  for (bool swap : {false, true}) {
    // The swap is a process-wide setting, not part of the tree, so one tree serves both passes.
    input::set_swap_zx_enabled(swap);
    for (const auto& c : cases) {
      meaning.clear();
      tree.push_event(c.event);
      EXPECT_EQ(meaning, swap ? c.swap_on : c.swap_off) << (swap ? "swap on: " : "swap off: ") << pin::describe(c.event);
    }
    // The named confirm button is the physical one that accepts.
    meaning.clear();
    // With the swap on, get_confirm_button() returns "b", and pushing "b" must then read as
    // "accept". This ties the name lookup to the translation of events, which could otherwise
    // drift apart.
    tree.push_event(pin::make_gamepad_button(0, input::get_confirm_button(), true));
    EXPECT_EQ(meaning, "accept");
    tree.push_event(pin::make_gamepad_button(0, input::get_cancel_button(), true));
    EXPECT_EQ(meaning, "cancel");
  }
  // Puts the process-wide setting back so that tests running later in this program start with the
  // swap off.
  input::set_swap_zx_enabled(false);
}

// A first screen fed by an offscreen window with a virtual controller attached.
struct PadOnEveryScreen : boottest::BootScreenFixture {
  // Stays null when no window could be made, which is why TearDown checks it before touching SDL.
  std::unique_ptr<platform::window::AppWindow> window;
  // Borrowed from SDL through the open gamepad. It is not closed here and must not be used once
  // close_all() has run.
  SDL_Joystick* joy = nullptr;

  void SetUp() override {
    BootScreenFixture::SetUp();
    // Both variables have to be set before the window is created, because SDL reads them while
    // starting up. The second lets joystick events through although the offscreen window has no
    // input focus.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    window = platform::window::AppWindow::create({"pad", 800, 600, false, true, false});
    // A skip in SetUp leaves out the test body, but TearDown still runs, with window null.
    if (!window) GTEST_SKIP() << "no window could be made";
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    // SDL refuses a description whose version does not match, so the zeroed struct is not enough
    // by itself.
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 2;
    d.nbuttons = 16;
    d.name = "Tindral Swap Pad";
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    // A GUID is written as 32 hex digits, and the last byte holds the terminator.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // A mapping is looked up by GUID, so the device must be attached before the text can be built.
    // b0 to b3 are raw button indexes: raw button 0 arrives as "a" and raw button 1 as "b".
    pin::Gamepads::add_mapping(std::string(guid) + ",Tindral Swap Pad,a:b0,b:b1,x:b2,y:b3,platform:Linux,");
    // The controller is noticed while frames are stepped. The limit of 60 turns a controller that
    // never shows up into a failed assertion instead of an endless loop.
    for (int i = 0; i < 60 && pin::Gamepads::connected().empty(); ++i) window->step_frame();
    ASSERT_FALSE(pin::Gamepads::connected().empty());
    // The device number is used as an SDL instance id, not a device index. SDL finds only
    // joysticks that are already open this way, so a null result means the gamepad was not opened.
    joy = SDL_JoystickFromInstanceID(pin::Gamepads::connected()[0].device);
    ASSERT_NE(joy, nullptr);
  }
  void TearDown() override {
    if (window) {
      // Open gamepads are closed before their devices are detached, and the window goes last.
      pin::Gamepads::close_all();
      // Detaching a device moves the higher indexes down by one, so the loop runs from the end to
      // avoid stepping over one.
      for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
      window.reset();
    }
    BootScreenFixture::TearDown();
  }
  // The window feeds the tree of the test of the moment.
  void attach(ui::SceneTree& t) {
    // Both lambdas hold a reference to the tree. Once that tree is destroyed no frame may be
    // stepped until detach() or another attach() has replaced them.
    window->set_event_sink([&t](pin::InputEvent& e) { return t.push_event(e); });
    window->set_frame_callback([&t](double dt) { t.step(dt); });
    for (int i = 0; i < 3; ++i) window->step_frame();
  }
  void detach() {
    // Swaps in handlers that refer to no tree, because the screen functions destroy theirs before
    // they return.
    window->set_event_sink([](pin::InputEvent&) { return false; });
    window->set_frame_callback([](double) {});
  }
  // A physical press and release: button 0 is A, button 1 is B.
  void press(int button) {
    // Setting a virtual button only stores its state, and SDL reports the change at its next
    // update. Frames must therefore pass between press and release, or the release would overwrite
    // the press before it was seen.
    SDL_JoystickSetVirtualButton(joy, button, SDL_PRESSED);
    window->step_frame();
    window->step_frame();
    SDL_JoystickSetVirtualButton(joy, button, SDL_RELEASED);
    window->step_frame();
    window->step_frame();
  }
};

// Raw button indexes, which must agree with b0 and b1 in the mapping given to SDL in SetUp.
constexpr int kA = 0, kB = 1;

// For each screen: what pressing a physical button did ("confirm", "cancel" or "").
TEST_F(PadOnEveryScreen, TheSamePhysicalButtonGivesTheSameOutcomeEverywhere) {
  using Screen = std::function<std::string(int button)>;
  // The folder holds a single zip, so the chooser has one row for the confirm button to act on.
  const std::string folder = testsupport::make_temp_dir("chooser");
  testsupport::write_file(folder + "/game.zip", "z");

  const std::pair<const char*, Screen> screens[] = {
      {"confirm dialog",
       [&](int button) {
         // The tree is built anew for each call, so a dialog answered in one call cannot affect
         // the next. If neither callback runs, out stays empty and the comparison fails.
         ui::SceneTree t;
         widgets::setup_app_tree(t);
         t.set_viewport_size({800, 600});
         std::string out;
         widgets::UIUtils::create_confirm_dialog(t.root(), "", "Sure?", "YES", "NO", true, [&] { out = "confirm"; },
                                                 [&] { out = "cancel"; });
         attach(t);
         press(button);
         return out;
       }},
      {"message dialog",
       [&](int button) {
         ui::SceneTree t;
         widgets::setup_app_tree(t);
         t.set_viewport_size({800, 600});
         int actions = 0;
         widgets::UIUtils::create_message_dialog(t.root(), "", "Saved.", "OK", [&] { ++actions; });
         attach(t);
         press(button);
         // Both ways of answering run the same callback, so the outcome is worked out from what
         // remains. With one action counted, a dialog still open means "cancel" and a closed one
         // means "confirm". A closed dialog may still be found in the tree, hence the check for
         // is_going_away().
         const bool open = t.root()->find(widgets::MESSAGE_DIALOG_NAME) &&
                           !t.root()->find(widgets::MESSAGE_DIALOG_NAME)->is_going_away();
         // The button runs the action and closes; cancel runs the action and leaves it to decide.
         return actions == 1 ? (open ? "cancel" : "confirm") : "";
       }},
      {"zip chooser",
       [&](int button) {
         ui::SceneTree t;
         widgets::setup_app_tree(t);
         t.set_viewport_size({800, 600});
         std::string out;
         // The tree takes ownership of the chooser, and c is only borrowed for the subscriptions
         // and the row lookup.
         auto* c = t.add_window(std::make_unique<runtime::ZipChooser>(folder, std::vector<std::string>{".zip"}, "Pick"));
         c->picked.subscribe(t.root(), [&](const std::string&) { out = "confirm"; });
         // Picking a file also closes the chooser, so closing counts as a cancel only when nothing
         // was picked before it.
         c->closed.subscribe(t.root(), [&] {
           if (out.empty()) out = "cancel";
         });
         attach(t);
         // The confirm button acts on whatever has the focus, so the outcome means a pick only if
         // the zip's row holds it.
         EXPECT_EQ(t.focus_owner(), c->row("game.zip"));
         press(button);
         return out;
       }},
      {"first screen",
       [&](int button) {
         use_assets(testsupport::make_assets());
         // Forces the in-app chooser, so the result does not depend on which dialog programs the
         // machine has.
         runtime::set_picker_override(runtime::PickerKind::IN_APP);
         open_screen();
         attach(*tree);
         EXPECT_EQ(shown(), "SelectPicoZip");
         press(button);
         // Its one button opens the chooser; there is nothing to cancel on it.
         const bool opened = screen->picker().chooser() != nullptr;
         screen->picker().close();
         tree.reset();
         return opened ? "confirm" : "";
       }},
  };
  for (bool swap : {false, true}) {
    input::set_swap_zx_enabled(swap);
    // With the swap on, raw button 1 arrives as "b" and must confirm, while raw button 0 must
    // cancel. With it off the two trade places.
    const int confirming = swap ? kB : kA, cancelling = swap ? kA : kB;
    EXPECT_EQ(input::get_confirm_button(), swap ? "b" : "a");
    for (const auto& [name, screen_fn] : screens) {
      SCOPED_TRACE(std::string(name) + (swap ? ", swap on" : ", swap off"));
      EXPECT_EQ(screen_fn(confirming), "confirm");
      detach();
      // The result is kept in a variable so that detach() runs before it is compared.
      const std::string cancelled = screen_fn(cancelling);
      detach();
      EXPECT_EQ(cancelled, std::string(name) == "first screen" ? "" : "cancel");
    }
  }
  input::set_swap_zx_enabled(false);
}

}  // namespace
