#pragma once
// The physical keyboard's actions: what a key combination can do (send a PICO-8 key, type a
// character, run an app command), the fixed table of every action with its group, label and
// default, the character table that says how each character is typed, and key combinations.
//
// A combination ("combo") is one integer: (engine modifier bits << 24) | key code. The key code
// is the platform's stable key code (platform/input/keys.h: the SDL scancode of the key's
// position, the USB HID usage id, so A is 4, F2 59, Left 80, BracketLeft 47). Combos are
// stored in settings.cfg, which makes this numbering and the modifier bits below part of that
// file's format: never renumber them. 0 is no key (unbound).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace input::physkb {

// Engine modifier bits.
inline constexpr int M_SHIFT = 1;
inline constexpr int M_CTRL = 2;
inline constexpr int M_ALT = 4;
inline constexpr int M_META = 8;

// SDL modifier bits of the records sent to PICO-8.
inline constexpr int SDL_SHIFT = 1;
inline constexpr int SDL_CTRL = 64;
inline constexpr int SDL_ALT = 256;

// Key codes (scancodes) of the modifier keys.
inline constexpr int SC_LCTRL = 224;
inline constexpr int SC_LSHIFT = 225;
inline constexpr int SC_LALT = 226;
inline constexpr int SC_LMETA = 227;
inline constexpr int SC_RCTRL = 228;
inline constexpr int SC_RSHIFT = 229;
inline constexpr int SC_RALT = 230;
inline constexpr int SC_RMETA = 231;

constexpr int combo(int mods, int key) { return ((mods & 15) << 24) | (key & 0xFFFFFF); }
constexpr int combo_mods(int c) { return (c >> 24) & 15; }
constexpr int combo_key(int c) { return c & 0xFFFFFF; }
// Engine bits as SDL bits: Shift 1, Ctrl 64, Alt 256; Meta has none and is dropped.
constexpr int sdl_mods(int mods) {
  return ((mods & M_SHIFT) ? SDL_SHIFT : 0) | ((mods & M_CTRL) ? SDL_CTRL : 0) | ((mods & M_ALT) ? SDL_ALT : 0);
}

constexpr bool is_shift_key(int key) { return key == SC_LSHIFT || key == SC_RSHIFT; }
constexpr bool is_ctrl_key(int key) { return key == SC_LCTRL || key == SC_RCTRL; }
constexpr bool is_alt_key(int key) { return key == SC_LALT || key == SC_RALT; }
constexpr bool is_meta_key(int key) { return key == SC_LMETA || key == SC_RMETA; }
constexpr bool is_modifier_key(int key) {
  return is_shift_key(key) || is_ctrl_key(key) || is_alt_key(key) || is_meta_key(key);
}

// "-" for 0; else "Ctrl", "Alt", "Shift", "Meta" (those set, in that order) and the key's name
// (or "Key" and its code) joined by "+": "Ctrl+Q", "Ctrl+Shift+Tab", "F6".
std::string combo_text(int c);

enum class Kind { KEY, CHAR, HOST };

struct Action {
  std::string id;     // also the key of its stored binding
  std::string group;  // "game", "keys", "chars", "shortcuts", "app"
  std::string label;
  Kind kind = Kind::KEY;
  std::string key;  // KEY: the key name sent (SDL_KEYMAP)
  int mods = 0;     // KEY: engine modifier bits sent with it
  char ch = 0;      // CHAR: the character typed
  int def = 0;      // default combo, 0 unbound
  int native = 0;   // shortcuts: the combo PICO-8 itself knows (also the default); else 0
};

struct Group {
  std::string id;
  std::string title;
  std::string hint;  // empty: none
};

// The 96 actions in table order, and the five groups in display order.
const std::vector<Action>& actions();
const std::vector<Group>& groups();
// Null for an unknown id.
const Action* find_action(std::string_view id);

// How a character is typed: the key name of its base key, with or without Shift.
struct CharKey {
  char ch;
  const char* base;
  bool shift;
};
const std::vector<CharKey>& CHAR_KEYS();
// Null when the character has no row.
const CharKey* char_key(char ch);

}  // namespace input::physkb
