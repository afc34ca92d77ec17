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

}  // namespace platform::input
