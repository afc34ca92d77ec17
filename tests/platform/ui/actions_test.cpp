// The UI's input vocabulary: what each key, button, stick and system event means, the held
// state the tree keeps, the app's button swap applied once per event, and which actions a game
// controller may use for the focus (inside windows only).
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;
namespace pin = platform::input;

std::string action_text(SceneTree& t, const InputEvent& e) {
  auto a = t.action_of(e);
  if (!a) return "-";
  return std::string(ui_action_name(a->action)) + (a->pressed ? "" : " up") + (a->echo ? " echo" : "");
}

TEST(UIActions, DefaultTable) {
  auto tree = make_tree();
  struct Case {
    InputEvent event;
    const char* expected;
  } cases[] = {
      {pin::make_key("Enter", true), "accept"},
      {pin::make_key("Kp Enter", true), "accept"},
      {pin::make_key("Space", true), "accept"},
      {pin::make_key("Enter", false), "accept up"},
      {pin::make_key("Enter", true, 0, 0, true), "accept echo"},
      {pin::make_key("Escape", true), "cancel"},
      {pin::make_key("Up", true), "up"},
      {pin::make_key("Down", true), "down"},
      {pin::make_key("Left", true), "left"},
      {pin::make_key("Right", true), "right"},
      {pin::make_key("Tab", true), "next"},
      {pin::make_key("Tab", true, pin::MOD_SHIFT), "previous"},
      {pin::make_key("Enter", true, pin::MOD_SHIFT), "accept"},
      {pin::make_key("PageUp", true), "page up"},
      {pin::make_key("PageDown", true), "page down"},
      {pin::make_key("A", true), "-"},
      {pin::make_key("Backspace", true), "-"},
      {pin::make_gamepad_button(0, "a", true), "accept"},
      {pin::make_gamepad_button(0, "b", true), "cancel"},
      {pin::make_gamepad_button(0, "b", false), "cancel up"},
      {pin::make_gamepad_button(0, "dpup", true), "up"},
      {pin::make_gamepad_button(0, "dpdown", true), "down"},
      {pin::make_gamepad_button(0, "dpleft", true), "left"},
      {pin::make_gamepad_button(0, "dpright", true), "right"},
      {pin::make_gamepad_button(0, "leftshoulder", true), "menu"},
      {pin::make_gamepad_button(0, "x", true), "-"},
      {pin::make_gamepad_button(0, "start", true), "-"},
      {pin::BackRequestEvent{}, "menu"},
      {pin::make_gamepad_axis(0, "lefty", -0.6f), "up"},
      {pin::make_gamepad_axis(0, "lefty", 0.6f), "down"},
      {pin::make_gamepad_axis(0, "leftx", -0.9f), "left"},
      {pin::make_gamepad_axis(0, "lefty", 0.5f), "-"},  // the threshold itself is not past it
      {pin::make_gamepad_axis(0, "righty", -1.0f), "-"},
      {pin::TextInputEvent{"x"}, "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(action_text(*tree, c.event), c.expected) << pin::describe(c.event);
}

// The stick's actions need the tree's memory of where it was: past the threshold it presses,
// further motion there repeats, back inside it releases, and a jump to the other side presses
// the other direction.
TEST(UIActions, StickPressesRepeatsAndReleasesWithHeldState) {
  auto tree = make_tree();
  std::vector<std::string> seen;
  tree->add_unhandled_listener(forever(), [&](const InputEvent& e) {
    seen.push_back(action_text(*tree, e));
    return false;
  });
  const float moves[] = {-0.2f, -0.6f, -0.8f, -0.3f, 0.1f, 0.7f, -0.7f, 0.0f};
  std::vector<bool> up_held;
  for (float v : moves) {
    tree->push_event(pin::make_gamepad_axis(1, "lefty", v));
    up_held.push_back(tree->is_action_held(UIAction::UP));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "up", "up echo", "up up", "-", "down", "up", "up up"}));
  EXPECT_EQ(up_held, (std::vector<bool>{false, true, true, false, false, false, true, false}));
  EXPECT_FALSE(tree->is_action_held(UIAction::DOWN));
}

TEST(UIActions, HeldStateFollowsPressesAndEndsWhenTheAppLosesFocus) {
  auto tree = make_tree();
  tree->push_event(pin::make_key("Down", true));
  tree->push_event(pin::make_gamepad_button(0, "a", true));
  EXPECT_TRUE(tree->is_action_held(UIAction::DOWN));
  EXPECT_TRUE(tree->is_action_held(UIAction::ACCEPT));
  tree->push_event(pin::make_key("Down", false));
  EXPECT_FALSE(tree->is_action_held(UIAction::DOWN));
  EXPECT_TRUE(tree->is_action_held(UIAction::ACCEPT));
  tree->push_event(pin::FocusEvent{false});
  EXPECT_FALSE(tree->is_action_held(UIAction::ACCEPT)) << "the release happens elsewhere";
}

// The app's swap is applied once, as the event arrives: every handler sees the same swapped,
// marked button, and the action follows it.
TEST(UIActions, ButtonSwapAppliedOnceAsTheEventArrives) {
  auto tree = make_tree();
  int swaps = 0;
  tree->set_button_swap([&](pin::GamepadButtonEvent& e) {
    ++swaps;
    if (e.swapped) return;
    if (e.button == "a") e.button = "b", e.swapped = true;
    else if (e.button == "b") e.button = "a", e.swapped = true;
  });
  auto w = std::make_unique<Window>("Seen", /*modal=*/false);
  std::vector<std::string> window_saw, listener_saw;
  w->set_input_handler([&](const InputEvent& e) {
    if (auto* g = pin::as<pin::GamepadButtonEvent>(e)) window_saw.push_back(g->button + (g->swapped ? "*" : ""));
    return false;
  });
  tree->add_window(std::move(w));
  tree->add_unhandled_listener(forever(), [&](const InputEvent& e) {
    if (auto* g = pin::as<pin::GamepadButtonEvent>(e))
      listener_saw.push_back(g->button + (g->swapped ? "*" : "") + "=" + action_text(*tree, e));
    return false;
  });
  tree->push_event(pin::make_gamepad_button(0, "a", true));
  tree->push_event(pin::make_gamepad_button(0, "x", true));
  pin::GamepadButtonEvent marked = pin::make_gamepad_button(0, "b", true);
  marked.swapped = true;  // already swapped by whoever made it: left alone
  tree->push_event(marked);
  EXPECT_EQ(swaps, 2);
  EXPECT_EQ(window_saw, (std::vector<std::string>{"b*", "x", "b*"}));
  EXPECT_EQ(listener_saw, (std::vector<std::string>{"b*=cancel", "x=-", "b*=cancel"}));
}

// On the main screen the controller belongs to the console: a focused button there neither
// takes the d-pad nor the accept button. Inside a window they move the focus and press.
TEST(UIActions, ControllerNavigatesOnlyInsideWindows) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* main_button = screen->make_child<Button>("OnScreen", "on screen");
  main_button->set_rect({0, 0, 100, 40});
  int main_presses = 0;
  main_button->pressed.subscribe(main_button, [&] { ++main_presses; });
  std::vector<std::string> console;
  tree->add_unhandled_listener(forever(), [&](const InputEvent& e) {
    if (auto* g = pin::as<pin::GamepadButtonEvent>(e); g && g->pressed) console.push_back(g->button);
    return true;
  });
  main_button->grab_focus();
  for (const char* b : {"dpdown", "a"}) {
    tree->push_event(pin::make_gamepad_button(0, b, true));
    tree->push_event(pin::make_gamepad_button(0, b, false));
  }
  EXPECT_EQ(console, (std::vector<std::string>{"dpdown", "a"}));
  EXPECT_EQ(main_presses, 0);
  EXPECT_EQ(tree->focus_owner(), main_button);

  auto w = std::make_unique<Window>("Menu");
  auto* first = w->make_child<Button>("First", "first");
  first->set_rect({0, 100, 100, 40});
  auto* second = w->make_child<Button>("Second", "second");
  second->set_rect({0, 160, 100, 40});
  int second_presses = 0;
  second->pressed.subscribe(second, [&] { ++second_presses; });
  w->set_default_focus(first);
  tree->add_window(std::move(w));
  tree->step(0);
  ASSERT_EQ(tree->focus_owner(), first);
  tree->push_event(pin::make_gamepad_button(0, "dpdown", true));
  EXPECT_EQ(tree->focus_owner(), second);
  tree->push_event(pin::make_gamepad_button(0, "a", true));
  EXPECT_EQ(second_presses, 1);
  tree->push_event(pin::make_gamepad_axis(0, "lefty", -0.9f));
  EXPECT_EQ(tree->focus_owner(), first) << "the stick moves the focus too";
  EXPECT_EQ(console.size(), 2u) << "nothing of it reached the console";
}

}  // namespace
