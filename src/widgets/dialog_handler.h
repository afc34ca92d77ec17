#pragma once
// The controller behaviour of the app's modal dialogs. Attached to a dialog overlay, it sees every
// input event before the rest of the UI while the overlay is visible:
//   - a pressed gamepad button goes through the A/B swap first; the confirm button then presses
//     the focused control when that is a button inside the overlay, the cancel button runs the
//     cancel action (none: the overlay is removed). Both presses are consumed.
//   - Escape on a keyboard cancels the same way.
//   - everything else passes on, so touch, mouse, Enter/Space and arrows/Tab reach the buttons.
// The d-pad moves the focus between the overlay's controls when it reaches them (it comes to the
// overlay from its focused descendant, after the input phase).
#include <functional>

#include "platform/input/events.h"
#include "platform/ui/control.h"

namespace widgets {

using DialogAction = std::function<void()>;

class DialogHandler {
 public:
  // Installs the handler on `overlay`. An empty `cancel_action` removes the overlay on cancel.
  static void attach(platform::ui::Control* overlay, DialogAction cancel_action);

  // What the handler does with one event while `overlay` is visible; true consumes it.
  static bool handle(platform::ui::Control& overlay, const DialogAction& cancel_action,
                     const platform::input::InputEvent& event);

  // Cancel: the action when set, else the overlay goes away (a window closes, other nodes are
  // freed at the end of the frame).
  static void cancel(platform::ui::Control& overlay, const DialogAction& cancel_action);
  static void remove_overlay(platform::ui::Control& overlay);
};

}  // namespace widgets
