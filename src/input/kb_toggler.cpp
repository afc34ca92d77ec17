/*
 * Holds the app's one keyboard choice as a flag and passes each set on to the subscribed observers
 * through a signal.
 */
#include "input/kb_toggler.h"

#include <algorithm>

namespace input {

namespace {
bool g_full_keyboard_enabled = false;

// Built on first use, so a subscriber may come at any point of start-up.
platform::ui::Signal<bool>& observers() {
  static platform::ui::Signal<bool> signal;
  return signal;
}
}  // namespace

bool KBMan::is_managed(std::string_view piece_name) {
  return std::find(managed_names.begin(), managed_names.end(), piece_name) != managed_names.end();
}

void KBMan::subscribe(std::weak_ptr<const void> owner, std::function<void(bool)> callback) {
  if (observers().has_owner(owner)) return;
  observers().subscribe(std::move(owner), std::move(callback));
}

void KBMan::set_full_keyboard_enabled(bool enabled) {
  g_full_keyboard_enabled = enabled;
  // Emitted after the flag is stored, so a callback that asks KBMan gets the new value.
  observers().emit(enabled);
}

bool KBMan::full_keyboard_enabled() { return g_full_keyboard_enabled; }

KBType KBMan::get_current_keyboard_type() { return g_full_keyboard_enabled ? KBType::FULL : KBType::GAMING; }

}  // namespace input
