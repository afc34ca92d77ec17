#pragma once
// The controller behaviour of the app's modal dialogs. Attached to a dialog overlay, it sees every
// input event before the rest of the UI while the overlay is visible, as UI actions (the tree has
// applied the A/B swap by then, once):
//   - a game controller's accept presses the focused control when that is a button inside the
//     overlay; cancel (the controller's, or Escape) runs the cancel action (none: the overlay is
//     removed). Both are consumed, releases too.
//   - everything else passes on to the overlay's buttons: touch, mouse, Enter/Space, and the
//     direction actions, which the tree turns into focus moves among the overlay's buttons.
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
