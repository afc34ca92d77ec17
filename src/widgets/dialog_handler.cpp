/*
 * Turns input events into UI actions for one modal overlay and decides which of them stop there.
 * The installed handler calls handle(), which presses the focused button or goes through cancel()
 * to the given action or, without one, to remove_overlay().
 */
#include "widgets/dialog_handler.h"

#include "platform/ui/button.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/window.h"

namespace widgets {

namespace pi = platform::input;
namespace ui = platform::ui;

void DialogHandler::attach(ui::Control* overlay, DialogAction cancel_action) {
  if (!overlay) return;
  overlay->set_input_handler([overlay, cancel_action = std::move(cancel_action)](const pi::InputEvent& e) {
    return handle(*overlay, cancel_action, e);
  });
}

bool DialogHandler::handle(ui::Control& overlay, const DialogAction& cancel_action, const pi::InputEvent& event) {
  if (!overlay.is_inside_tree() || !overlay.is_visible_in_tree() || overlay.is_going_away()) return false;
  const auto a = overlay.ui_action(event);
  if (!a) return false;
  if (a->action == ui::UIAction::ACCEPT && a->from_gamepad()) {
    // Echoes and releases are swallowed without acting, so holding the button presses once.
    if (a->pressed && !a->echo) {
      ui::Control* focused = overlay.tree()->focus_owner();
      // Focus may sit outside the overlay or on a control that is no button; then nothing is
      // pressed, yet the event is still consumed.
      if (auto* b = dynamic_cast<ui::Button*>(focused); b && overlay.is_ancestor_of(b)) b->press();
    }
    return true;
  }
  if (a->action == ui::UIAction::CANCEL) {
    if (a->pressed && !a->echo) cancel(overlay, cancel_action);
    return true;
  }
  return false;
}

void DialogHandler::cancel(ui::Control& overlay, const DialogAction& cancel_action) {
  if (cancel_action)
    cancel_action();
  else
    remove_overlay(overlay);
}

void DialogHandler::remove_overlay(ui::Control& overlay) {
  if (auto* w = dynamic_cast<ui::Window*>(&overlay))
    w->close();
  else
    overlay.queue_free();
}

}  // namespace widgets
