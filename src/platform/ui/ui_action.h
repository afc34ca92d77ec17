#pragma once
// The UI's one input vocabulary. Widgets and screens ask what an event means (accept, cancel,
// up, ...) instead of testing key or button names, so that every screen reads the keyboard and
// the game controller alike and the A/B swap is applied in one place: the scene tree swaps a
// gamepad button event once, as it arrives, and looks the (swapped) button up in the table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/events.h"

namespace platform::ui {

enum class UIAction : std::uint8_t {
  UP,
  DOWN,
  LEFT,
  RIGHT,
  ACCEPT,
  CANCEL,
  NEXT,
  PREVIOUS,
  PAGE_UP,
  PAGE_DOWN,
  // The back request: the system's back button or gesture, and what the app maps onto it.
  MENU,
};
inline constexpr int UI_ACTION_COUNT = int(UIAction::MENU) + 1;

const char* ui_action_name(UIAction a);

// Where an action came from: direction actions of a game controller move the focus only inside
// windows, so that the main screen's d-pad keeps driving the console.
enum class ActionSource : std::uint8_t { KEY, GAMEPAD_BUTTON, GAMEPAD_AXIS, SYSTEM };

struct ActionEvent {
  UIAction action = UIAction::ACCEPT;
  bool pressed = false;
  bool echo = false;  // key auto-repeat, or a stick motion that stays past the threshold
  ActionSource source = ActionSource::KEY;
  bool from_gamepad() const { return source == ActionSource::GAMEPAD_BUTTON || source == ActionSource::GAMEPAD_AXIS; }
};

// The table that turns events into actions. The app configures one for its tree.
struct UIActionMap {
  struct KeyRule {
    std::string key;             // key name of the logical key
    UIAction action;
    bool shift = false;  // only with Shift held; the first rule that fits wins, so a Shift rule
                         // goes before the plain rule of the same key
  };
  struct ButtonRule {
    std::string button;  // gamepad button name, as it reads after the A/B swap
    UIAction action;
  };
  struct AxisRule {
    std::string axis;  // leftx, lefty, ...
    UIAction negative;
    UIAction positive;
  };
  std::vector<KeyRule> keys;
  std::vector<ButtonRule> buttons;
  std::vector<AxisRule> axes;
  float axis_threshold = 0.5f;
  bool back_request_is_menu = true;

  // Enter, keypad Enter and Space accept; Escape cancels; the arrows, Tab and Shift+Tab, Page Up
  // and Page Down. Gamepad a accepts, b cancels, the d-pad moves, the shoulders' left one is the
  // back request; the left stick past 0.5 moves. The system back request is MENU.
  static const UIActionMap& defaults();

  // The action of a key or button event (no state: axes are handled by the tree, which knows
  // whether the stick was already past the threshold).
  std::optional<UIAction> key_action(const input::KeyEvent& k) const;
  std::optional<UIAction> button_action(std::string_view button) const;
  // The action an axis value points at, if it is past the threshold.
  std::optional<UIAction> axis_action(std::string_view axis, float value) const;
  bool has_axis(std::string_view axis) const;
};

}  // namespace platform::ui
