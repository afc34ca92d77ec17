// The screen stack: modal windows end the road of the input they leave unused (the back request
// excepted), windows take their default focus and give the focus back when they close or hide,
// and the stack's order is the draw order.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;
namespace pin = platform::input;

// A main screen with a focusable button, a listener standing for the console's input roads, and
// windows with one or two buttons.
struct Stack {
  std::unique_ptr<SceneTree> tree = make_tree();
  Control* screen = add_screen(*tree);
  Button* main_button = screen->make_child<Button>("MainButton", "main");
  std::vector<std::string> console;

  Stack() {
    main_button->set_rect({10, 10, 100, 40});
    tree->add_unhandled_listener(forever(), [this](const InputEvent& e) {
      console.push_back(pin::describe(e));
      return true;
    });
  }
  Window* open(const std::string& name, bool modal = true, int buttons = 2) {
    auto w = std::make_unique<Window>(name, modal);
    for (int i = 0; i < buttons; ++i) {
      auto* b = w->make_child<Button>(name + "B" + std::to_string(i), "b");
      b->set_rect({200, 100 + 60 * float(i), 100, 40});
    }
    if (buttons > 0) w->set_default_focus(w->child(std::size_t(buttons - 1))->as_control());
    Window* added = tree->push_window(std::move(w));
    tree->step(1.0 / 60);
    return added;
  }
  Button* button(Window* w, int i) const { return static_cast<Button*>(w->child(std::size_t(i))); }
};

TEST(ScreenStack, AModalWindowSwallowsWhatItLeavesUnusedExceptTheBackRequest) {
  Stack s;
  Window* w = s.open("Dialog");
  ASSERT_EQ(s.tree->top_modal_window(), w);
  const InputEvent unused[] = {
      pin::make_key("A", true, 0, 'a'),         pin::make_key("A", false),
      pin::make_gamepad_button(0, "x", true),   pin::make_gamepad_button(0, "start", true),
      pin::make_gamepad_axis(0, "righty", 1),   pin::TextInputEvent{"q"},
      pin::make_touch(0, {15, 15}, true),        pin::make_touch(0, {15, 15}, false),
      pin::make_mouse_motion({20, 20}, {1, 1}),  pin::WheelEvent{{0, 1}, {20, 20}, 0},
  };
  for (const auto& e : unused) EXPECT_TRUE(s.tree->push_event(e)) << pin::describe(e);
  EXPECT_TRUE(s.console.empty()) << s.console.front();
  EXPECT_NE(s.tree->focus_owner(), s.main_button) << "the touch on the main button did not reach it";

  // The back request and the controller's back button go on: the app's back rule decides.
  s.tree->push_event(pin::BackRequestEvent{});
  s.tree->push_event(pin::make_gamepad_button(0, "leftshoulder", true));
  EXPECT_EQ(s.console.size(), 2u);
  // What the system reports goes on too.
  s.tree->push_event(pin::FocusEvent{false});
  s.tree->push_event(pin::GamepadDeviceEvent{3, true, "pad", "", 0, 0});
  EXPECT_EQ(s.console.size(), 4u);

  // A non-modal window lets the same input through.
  w->close();
  s.tree->step(0);
  s.open("Panel", /*modal=*/false, 0);
  s.console.clear();
  s.tree->push_event(pin::make_key("A", true));
  s.tree->push_event(pin::make_gamepad_button(0, "x", true));
  EXPECT_EQ(s.console.size(), 2u);
}

TEST(ScreenStack, WindowsBelowTheTopModalOneSeeNothing) {
  Stack s;
  std::vector<std::string> seen;
  for (const char* name : {"Lower", "Upper"}) {
    Window* w = s.open(name);
    std::string n = name;
    w->set_input_handler([&seen, n](const InputEvent&) {
      seen.push_back(n);
      return false;
    });
  }
  s.tree->push_event(pin::make_key("A", true));
  EXPECT_EQ(seen, (std::vector<std::string>{"Upper"}));
  EXPECT_TRUE(s.console.empty());
}

TEST(ScreenStack, FocusGoesToTheDefaultAndBackDownTheStack) {
  Stack s;
  s.main_button->grab_focus();
  Window* a = s.open("A");
  EXPECT_EQ(s.tree->focus_owner(), s.button(a, 1)) << "the default focus, on the next frame";
  s.button(a, 0)->grab_focus();  // the user moved on inside A
  Window* b = s.open("B");
  EXPECT_EQ(s.tree->focus_owner(), s.button(b, 1));
  EXPECT_EQ(s.tree->window_stack(), (std::vector<Window*>{a, b}));

  int result = -1;
  b->finished.subscribe(forever(), [&](int r) { result = r; });
  b->close(7);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(s.tree->focus_owner(), s.button(a, 0)) << "back where it was in A";
  s.tree->step(0);
  EXPECT_EQ(s.tree->window_stack(), (std::vector<Window*>{a}));

  // Hiding gives the focus back as closing does; showing again takes the default at once.
  a->hide();
  EXPECT_EQ(s.tree->focus_owner(), s.main_button);
  EXPECT_EQ(s.tree->top_modal_window(), nullptr);
  a->show();
  EXPECT_EQ(s.tree->focus_owner(), s.button(a, 1));
  a->close();
  EXPECT_EQ(s.tree->focus_owner(), s.main_button);
}

TEST(ScreenStack, ClosingAWindowBelowAnotherLeavesTheFocusAbove) {
  Stack s;
  Window* a = s.open("A");
  Window* b = s.open("B");
  a->close();
  EXPECT_EQ(s.tree->focus_owner(), s.button(b, 1));
  s.tree->step(0);
  // The focus B saved when it opened (inside A) is gone: closing B falls back to nothing.
  b->close();
  EXPECT_EQ(s.tree->focus_owner(), nullptr);
}

TEST(ScreenStack, AFocusLeftOutsideIsBroughtInByTheFirstPress) {
  Stack s;
  Window* w = s.open("W");
  s.main_button->grab_focus();  // code moved it out
  s.tree->push_event(pin::make_key("Enter", true));
  EXPECT_EQ(s.tree->focus_owner(), s.button(w, 1));
  EXPECT_TRUE(s.console.empty());
  s.main_button->grab_focus();
  s.tree->push_event(pin::make_gamepad_button(0, "dpdown", true));
  EXPECT_EQ(s.tree->focus_owner(), s.button(w, 1));
  int presses = 0;
  s.main_button->pressed.subscribe(s.main_button, [&] { ++presses; });
  s.main_button->grab_focus();
  s.tree->push_event(pin::make_key("Enter", true));
  EXPECT_EQ(presses, 0) << "the button under the window is never pressed";
}

TEST(ScreenStack, ShowingAWindowAgainPutsItOnTop) {
  Stack s;
  Window* a = s.open("A");
  Window* b = s.open("B");
  a->hide();
  a->show();
  EXPECT_EQ(s.tree->top_window(), a);
  EXPECT_EQ(s.tree->top_modal_window(), a);
  b->set_z(10);  // a higher draw order wins over the order of opening
  EXPECT_EQ(s.tree->top_window(), b);
}

TEST(ScreenStack, CloseTopWindowClosesPopupsFirstThenBackWindowsFromTheTop) {
  Stack s;
  Window* plain = s.open("Plain");
  Window* back = s.open("Back");
  back->set_closes_on_back(true);
  s.open("NotBack");
  EXPECT_TRUE(s.tree->close_top_window());
  EXPECT_TRUE(back->is_closing());
  EXPECT_FALSE(plain->is_closing());
  s.tree->step(0);
  EXPECT_FALSE(s.tree->close_top_window());
}

}  // namespace
