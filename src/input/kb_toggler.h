#pragma once
// KBMan: which on-screen keyboard shows, the gaming keyboard (d-pad and buttons) or the full
// PocketCHIP-style keyboard, with the observers told of each switch. Shared by the whole app and
// never stored: every start shows the gaming keyboard.
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/ui/signal.h"

namespace input {

enum class KBType { GAMING, FULL };

class KBMan {
 public:
  // The keyboard pieces that layout editing drags as a whole.
  static constexpr std::array<std::string_view, 3> managed_names = {"kb_pocketchip_left", "kb_pocketchip_right",
                                                                    "kb_pocketchip"};
  static bool is_managed(std::string_view piece_name);

  // Adds an observer unless its owner already has one; it is called with full_keyboard_enabled
  // on every switch, in subscription order, while its owner lives.
  static void subscribe(std::weak_ptr<const void> owner, std::function<void(bool)> callback);
  template <platform::ui::HasLifetime Owner>
  static void subscribe(const Owner* owner, std::function<void(bool)> callback) {
    subscribe(owner->lifetime(), std::move(callback));
  }
  static void set_full_keyboard_enabled(bool enabled);
  static bool full_keyboard_enabled();
  static KBType get_current_keyboard_type();
};

}  // namespace input
