/*
 * Sends named key presses to the console as SDL scancodes, modifier bits and character codes.
 * On-screen presses enter at vkb_setstate, which keeps the list of held names; physical ones enter
 * at physical_key, which adds the modifiers of that list to its own. Both look names up in one
 * shared key map, read on first use, and reach the rest of the app through hooks that may be
 * unset. The haptic and button swap switches are shared by the whole process.
 */
#include "input/key_events.h"

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace input {

namespace pi = platform::input;

namespace {
using Keymap = std::map<std::string, int, std::less<>>;

// A function-local static is built on first call, so the map is ready even if another static
// initializer asks for it.
Keymap& keymap_storage() {
  static Keymap map;
  return map;
}
bool g_keymap_loaded = false;

KeyEvents* g_active = nullptr;

bool g_haptic_enabled = false;
bool g_swap_zx_enabled = false;

// Parsing runs without exceptions: broken JSON gives a discarded value, which is not an object and
// so ends as nullopt. Entries whose value is not an integer are dropped one by one.
std::optional<Keymap> read_keymap(const std::string& path) {
  auto text = platform::fs::read_text(path);
  if (!text) return std::nullopt;
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  Keymap m;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.value().is_number_integer()) m[it.key()] = it.value().get<int>();
  return m;
}
}  // namespace

bool load_sdl_keymap(const std::string& path) {
  auto m = read_keymap(path);
  // Set even when reading failed, so SDL_KEYMAP does not try the file again at every key. A failed
  // load leaves the earlier map in place.
  g_keymap_loaded = true;
  if (!m) {
    platform::log("KeyEvents: cannot read key map " + path);
    return false;
  }
  keymap_storage() = std::move(*m);
  return true;
}

const Keymap& SDL_KEYMAP() {
  if (!g_keymap_loaded) load_sdl_keymap(platform::paths::assets_folder() + "/sdl_keymap.json");
  return keymap_storage();
}

// Bits are OR-ed, so a repeated name changes nothing: Shift and Ctrl give 65.
int keys2sdlmod(const std::vector<std::string>& keys) {
  int mod = 0;
  for (const auto& k : keys) {
    if (k == "Shift") mod |= 1;
    else if (k == "Ctrl") mod |= 64;
    else if (k == "Alt") mod |= 256;
  }
  return mod;
}

int keymod2sdl(std::uint16_t mod, std::string_view key_name) {
  int out = 0;
  if ((mod & pi::MOD_SHIFT) || key_name == "Shift") out |= 1;
  if ((mod & pi::MOD_CTRL) || key_name == "Ctrl") out |= 64;
  if ((mod & pi::MOD_ALT) || key_name == "Alt") out |= 256;
  return out;
}

void set_haptic_enabled(bool on) { g_haptic_enabled = on; }
bool get_haptic_enabled() { return g_haptic_enabled; }
void set_swap_zx_enabled(bool on) { g_swap_zx_enabled = on; }
bool get_swap_zx_enabled() { return g_swap_zx_enabled; }

std::string get_confirm_button() { return g_swap_zx_enabled ? "b" : "a"; }
std::string get_cancel_button() { return g_swap_zx_enabled ? "a" : "b"; }

pi::GamepadButtonEvent& swap_event_button_AB(pi::GamepadButtonEvent& event) {
  if (!g_swap_zx_enabled || event.swapped) return event;
  static const std::pair<const char*, const char*> kSwaps[] = {{"a", "b"}, {"b", "a"}, {"x", "y"}, {"y", "x"}};
  for (const auto& [from, to] : kSwaps) {
    if (event.button == from) {
      event.button = to;
      // The mark keeps a second call on the same event from swapping it back, and the break keeps
      // a new "b" from meeting the next pair.
      event.swapped = true;
      break;
    }
  }
  return event;
}

KeyEvents* KeyEvents::active() { return g_active; }
void KeyEvents::set_active(KeyEvents* keys) { g_active = keys; }

bool KeyEvents::is_held(std::string_view name) const {
  return std::find(held_keys_.begin(), held_keys_.end(), name) != held_keys_.end();
}

void KeyEvents::vkb_setstate(std::string_view id, bool down, int unicode, bool echo) {
  // Handled before the blocked check, so asking to quit still works while input is blocked.
  if (id == "IntentExit") {
    if (down && hooks_.show_quit_overlay) hooks_.show_quit_overlay();
    return;
  }
  if (input_blocked_) return;
  const auto& map = SDL_KEYMAP();
  auto it = map.find(id);
  if (it == map.end()) return;
  const int scancode = it->second;
  // A release counts only after a press that was accepted; otherwise the console would get a
  // key-up without its key-down.
  if (!down && !is_held(id)) return;

  if (down) {
    // Only presses stop here. Releases still go through, so a key held when the overlay appeared
    // does not stay down.
    if (hooks_.quit_overlay_visible && hooks_.quit_overlay_visible()) return;
    if (!echo && g_haptic_enabled && hooks_.vibrate) hooks_.vibrate(35, 1.0f);
    if (!is_held(id)) held_keys_.emplace_back(id);
    // The list is updated before the bits are taken: pressing Shift carries 1, and releasing it as
    // the last modifier carries 0.
    if (hooks_.send_key) hooks_.send_key(scancode, true, echo, keys2sdlmod(held_keys_));
    if (unicode > 0 && unicode < 256 && hooks_.send_input) hooks_.send_input(unicode);
    if (development_ && id == "M" && hooks_.toggle_metrics) hooks_.toggle_metrics();
    return;
  }
  held_keys_.erase(std::find(held_keys_.begin(), held_keys_.end(), id));
  if (hooks_.send_key) hooks_.send_key(scancode, false, false, keys2sdlmod(held_keys_));
}

bool KeyEvents::physical_key(const pi::KeyEvent& event) {
  if (input_blocked_) return true;
  if (event.name == "Alt") return true;
  // The back key (F12 and Menu stand for it on the desktop).
  const bool back_key = event.name == "Back" || event.name == "F12" || event.name == "Menu";
  if (back_key && hooks_.back_gesture_ignored && hooks_.back_gesture_ignored()) return true;
  const auto& map = SDL_KEYMAP();
  if (auto it = map.find(event.name); it != map.end() && hooks_.send_key) {
    // The key's own name counts only on a press, so letting go of Shift does not add its bit by
    // name. On-screen modifiers join in: on-screen Shift with a physical key gives 1.
    int mod = keymod2sdl(event.modifiers, event.pressed ? std::string_view(event.name) : std::string_view()) |
              keys2sdlmod(held_keys_);
    hooks_.send_key(it->second, event.pressed, event.echo, mod);
  }
  if (event.pressed && event.unicode > 0 && event.unicode < 256 && hooks_.send_input)
    hooks_.send_input(static_cast<int>(event.unicode));
  return true;
}

}  // namespace input
