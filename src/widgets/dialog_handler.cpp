#include "widgets/dialog_handler.h"

#include "input/key_events.h"
#include "platform/ui/button.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/window.h"

namespace widgets {

namespace pi = platform::input;
namespace ui = platform::ui;

namespace {

// The confirm and cancel buttons as an event names them once it went through the swap. While the
// swap is on, the physical confirm button (get_confirm_button(), "b") arrives here as "a";
// comparing the swapped event with get_confirm_button() would swap a second time.
constexpr const char* kSwappedConfirm = "a";
constexpr const char* kSwappedCancel = "b";

bool dpad_side(const std::string& button, ui::Side& side) {
  if (button == "dpup") side = ui::Side::TOP;
  else if (button == "dpdown") side = ui::Side::BOTTOM;
  else if (button == "dpleft") side = ui::Side::LEFT;
  else if (button == "dpright") side = ui::Side::RIGHT;
  else return false;
  return true;
}

}  // namespace

void DialogHandler::attach(ui::Control* overlay, DialogAction cancel_action) {
  if (!overlay) return;
  overlay->set_input_handler([overlay, cancel_action = std::move(cancel_action)](const pi::InputEvent& e) {
    return handle(*overlay, cancel_action, e);
  });
  // The d-pad reaches the overlay through its focused descendant: moving the focus there keeps it
  // among the dialog's buttons (the overlay's focus scope) and away from the console.
  overlay->set_gui_handler([overlay](const pi::InputEvent& e, const ui::PointerEvent* p) {
    if (p) return false;
    const auto* g = pi::as<pi::GamepadButtonEvent>(e);
    ui::Side side{};
    if (!g || !dpad_side(g->button, side)) return false;
    if (g->pressed && overlay->tree()) overlay->tree()->move_focus(side);
    return true;
  });
}

bool DialogHandler::handle(ui::Control& overlay, const DialogAction& cancel_action, const pi::InputEvent& event) {
  if (!overlay.is_inside_tree() || !overlay.is_visible_in_tree() || overlay.is_going_away()) return false;

  if (const auto* g = pi::as<pi::GamepadButtonEvent>(event)) {
    if (!g->pressed) return false;
    pi::GamepadButtonEvent seen = *g;
    input::swap_event_button_AB(seen);
    if (seen.button == kSwappedConfirm) {
      ui::Control* focused = overlay.tree()->focus_owner();
      if (auto* b = dynamic_cast<ui::Button*>(focused); b && overlay.is_ancestor_of(b)) b->press();
      return true;
    }
    if (seen.button == kSwappedCancel) {
      cancel(overlay, cancel_action);
      return true;
    }
    return false;
  }

  if (const auto* k = pi::as<pi::KeyEvent>(event); k && k->name == "Escape") {
    if (k->pressed && !k->echo) cancel(overlay, cancel_action);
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
