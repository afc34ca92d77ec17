#pragma once
// Keys by name to the console: the one entry point `vkb_setstate` for on-screen keys, d-pad,
// gamepad translation and quick pause; the default road of physical keys; SDL modifier bits;
// and the A/B, X/Y swap with the confirm and cancel buttons every window uses.
#include "platform/input/events.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace input {

// Key name -> SDL2 scancode, loaded once from the packaged sdl_keymap.json.
const std::map<std::string, int, std::less<>>& SDL_KEYMAP();
// Loads the map from a file instead (tests); false when the file is missing or not a keymap.
bool load_sdl_keymap(const std::string& path);

// OR of 1 per "Shift", 64 per "Ctrl", 256 per "Alt" in the list.
int keys2sdlmod(const std::vector<std::string>& keys);
// SDL modifier bits of a physical key event: its modifier flags, plus the key itself when it is
// Shift, Ctrl or Alt (a press reports the flag only after the key went down).
int keymod2sdl(std::uint16_t mod, std::string_view key_name);

// App-wide switches, loaded from settings by the options menu.
void set_haptic_enabled(bool on);
bool get_haptic_enabled();
void set_swap_zx_enabled(bool on);
bool get_swap_zx_enabled();

std::string get_confirm_button();
std::string get_cancel_button();
// Swaps a with b and x with y once per event while the swap is on, and marks the event.
platform::input::GamepadButtonEvent& swap_event_button_AB(platform::input::GamepadButtonEvent& event);

// The hub's key state: what it needs from the rest of the app comes in as hooks.
class KeyEvents {
 public:
  struct Hooks {
    std::function<void(int scancode, bool pressed, bool repeat, int modifiers)> send_key;
    std::function<void(int code)> send_input;
    std::function<bool()> quit_overlay_visible;
    std::function<void()> show_quit_overlay;  // with its YES choice focused
    std::function<void(int ms, float amplitude)> vibrate;
    std::function<void()> toggle_metrics;      // development builds only
    std::function<bool()> back_gesture_ignored;
    std::function<bool()> intent_session;      // the session was started by another app's cart
  };
  explicit KeyEvents(Hooks hooks) : hooks_(std::move(hooks)) {}

  // The hub's key state while the main screen exists, else null: the on-screen keys and the
  // d-pad press through it. The hub sets it when it is made and clears it when it goes.
  static KeyEvents* active();
  static void set_active(KeyEvents* keys);
  // The escape keys then ask to quit instead of sending Escape.
  bool is_intent_session() const { return hooks_.intent_session && hooks_.intent_session(); }

  void vkb_setstate(std::string_view id, bool down, int unicode = 0, bool echo = false);
  // The default road of a physical key event that nothing else took. Returns true when the event
  // was used (sent or deliberately dropped).
  bool physical_key(const platform::input::KeyEvent& event);

  const std::vector<std::string>& held_keys() const { return held_keys_; }
  bool is_held(std::string_view name) const;
  void set_input_blocked(bool blocked) { input_blocked_ = blocked; }
  bool input_blocked() const { return input_blocked_; }
  void set_development_build(bool on) { development_ = on; }

 private:
  Hooks hooks_;
  std::vector<std::string> held_keys_;
  bool input_blocked_ = false;
  bool development_ = false;
};

}  // namespace input
