#pragma once
// The key-name vocabulary: the names the platform gives logical key codes ("A", "F6", "Left",
// "Escape", "Shift", "Ctrl", "Alt", "BracketLeft", "QuoteLeft", "Apostrophe", "Kp 5", ...).
// Key codes and scancodes are SDL's numbers.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::input {

// Name of a logical key code. Left and right variants of a modifier share one name ("Shift").
// Letters are upper case. A key code outside the vocabulary that stands for a character gives
// that character upper-cased (UTF-8, e.g. "Ö" for a German layout's ö key); anything else gives
// "Unknown".
std::string key_name(int keycode);

// Key code of a key name on a US layout, 0 when unknown.
int keycode_for_name(std::string_view name);
// Scancode of a key name on a US layout (the physical position), 0 when unknown.
int scancode_for_name(std::string_view name);

// The character a press of a printable key types when no text from the system accompanies it:
// letters follow Shift xor Caps Lock; other printable ASCII keys count only without Shift (the
// shifted symbol depends on the layout); nothing while Ctrl, Alt or Meta is held. 0 for none.
char32_t character_from_keycode(int keycode, std::uint16_t modifiers);

// --- Stable key codes (stored in settings: keep this numbering) ---
// The code of a key's position, the same on every layout: the SDL scancode, which is the USB HID
// usage id (A 4 ... Z 29, 1 30 ... 0 39, F1 58, Right 79, Left Ctrl 224, Left Shift 225,
// Left Alt 226, Left Meta 227, the right ones 228 to 231). A key the platform reports without a
// scancode falls back to its logical key code: a special key's code by its scancode part, a
// character key's code point with LOGICAL_KEY_BIT set. Always below 2^24; 0 for no key.
inline constexpr int LOGICAL_KEY_BIT = 1 << 23;
int stable_key_code(int scancode, int keycode);
// The key's name for a stable code: the US layout's name of the position ("A", "F6",
// "BracketLeft", "Ctrl"), or the logical key's name; empty when it has none.
std::string stable_key_name(int code);

// The system's back button (on the desktop F12 and the Menu key stand for it).
bool is_system_back_key(int keycode);

}  // namespace platform::input
