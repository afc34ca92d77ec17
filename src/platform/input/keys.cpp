/*
 * Converts between SDL key codes, scancodes, key names, stable codes and typed characters. Letters
 * and digits are handled by arithmetic; the other named keys come from one constant table that is
 * searched from the top in both directions, so the order of its entries decides which one wins
 * when a name or a scancode occurs twice. stable_key_code and stable_key_name form a pair: the
 * first packs a position or a logical key into one number, the second turns that number back into
 * a name. Nothing here keeps state, so the functions can be called in any order.
 */
#include "platform/input/keys.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>


#include "platform/input/events.h"
#include "platform/sys/utf8.h"

namespace platform::input {

namespace {

// One row links a name to a key code and a position. Neither names nor scancodes are unique across
// rows: "Shift" has two rows, and SDL_SCANCODE_COMMA serves both "Comma" and "Less".
struct KeyEntry {
  const char* name;
  int keycode;
  int scancode;  // US layout position
};

// Named keys. Characters reached only with Shift on a US layout carry the unshifted key's
// scancode. Where two key codes share a name the first entry gives the name's key code.
constexpr KeyEntry kNamedKeys[] = {
    {"Escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN},
    {"Enter", SDLK_RETURN2, SDL_SCANCODE_RETURN2},
    {"Kp Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE},
    {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE},
    {"Print", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN},
    {"SysReq", SDLK_SYSREQ, SDL_SCANCODE_SYSREQ},
    {"Clear", SDLK_CLEAR, SDL_SCANCODE_CLEAR},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME},
    {"End", SDLK_END, SDL_SCANCODE_END},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT},
    {"Up", SDLK_UP, SDL_SCANCODE_UP},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN},
    {"PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP},
    {"PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
    {"Shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT},
    {"Shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {"Ctrl", SDLK_LCTRL, SDL_SCANCODE_LCTRL},
    {"Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL},
    {"Alt", SDLK_LALT, SDL_SCANCODE_LALT},
    {"Alt", SDLK_RALT, SDL_SCANCODE_RALT},
    {"Meta", SDLK_LGUI, SDL_SCANCODE_LGUI},
    {"Meta", SDLK_RGUI, SDL_SCANCODE_RGUI},
    {"CapsLock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK},
    {"NumLock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR},
    {"ScrollLock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK},
    {"F1", SDLK_F1, SDL_SCANCODE_F1},
    {"F2", SDLK_F2, SDL_SCANCODE_F2},
    {"F3", SDLK_F3, SDL_SCANCODE_F3},
    {"F4", SDLK_F4, SDL_SCANCODE_F4},
    {"F5", SDLK_F5, SDL_SCANCODE_F5},
    {"F6", SDLK_F6, SDL_SCANCODE_F6},
    {"F7", SDLK_F7, SDL_SCANCODE_F7},
    {"F8", SDLK_F8, SDL_SCANCODE_F8},
    {"F9", SDLK_F9, SDL_SCANCODE_F9},
    {"F10", SDLK_F10, SDL_SCANCODE_F10},
    {"F11", SDLK_F11, SDL_SCANCODE_F11},
    {"F12", SDLK_F12, SDL_SCANCODE_F12},
    {"F13", SDLK_F13, SDL_SCANCODE_F13},
    {"F14", SDLK_F14, SDL_SCANCODE_F14},
    {"F15", SDLK_F15, SDL_SCANCODE_F15},
    {"F16", SDLK_F16, SDL_SCANCODE_F16},
    {"F17", SDLK_F17, SDL_SCANCODE_F17},
    {"F18", SDLK_F18, SDL_SCANCODE_F18},
    {"F19", SDLK_F19, SDL_SCANCODE_F19},
    {"F20", SDLK_F20, SDL_SCANCODE_F20},
    {"F21", SDLK_F21, SDL_SCANCODE_F21},
    {"F22", SDLK_F22, SDL_SCANCODE_F22},
    {"F23", SDLK_F23, SDL_SCANCODE_F23},
    {"F24", SDLK_F24, SDL_SCANCODE_F24},
    {"Kp Multiply", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {"Kp Divide", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {"Kp Subtract", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS},
    {"Kp Period", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD},
    {"Kp Add", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS},
    {"Kp 0", SDLK_KP_0, SDL_SCANCODE_KP_0},
    {"Kp 1", SDLK_KP_1, SDL_SCANCODE_KP_1},
    {"Kp 2", SDLK_KP_2, SDL_SCANCODE_KP_2},
    {"Kp 3", SDLK_KP_3, SDL_SCANCODE_KP_3},
    {"Kp 4", SDLK_KP_4, SDL_SCANCODE_KP_4},
    {"Kp 5", SDLK_KP_5, SDL_SCANCODE_KP_5},
    {"Kp 6", SDLK_KP_6, SDL_SCANCODE_KP_6},
    {"Kp 7", SDLK_KP_7, SDL_SCANCODE_KP_7},
    {"Kp 8", SDLK_KP_8, SDL_SCANCODE_KP_8},
    {"Kp 9", SDLK_KP_9, SDL_SCANCODE_KP_9},
    {"Menu", SDLK_APPLICATION, SDL_SCANCODE_APPLICATION},
    {"Menu", SDLK_MENU, SDL_SCANCODE_MENU},
    {"Help", SDLK_HELP, SDL_SCANCODE_HELP},
    {"Back", SDLK_AC_BACK, SDL_SCANCODE_AC_BACK},
    {"Forward", SDLK_AC_FORWARD, SDL_SCANCODE_AC_FORWARD},
    {"Stop", SDLK_AC_STOP, SDL_SCANCODE_AC_STOP},
    {"Refresh", SDLK_AC_REFRESH, SDL_SCANCODE_AC_REFRESH},
    {"Search", SDLK_AC_SEARCH, SDL_SCANCODE_AC_SEARCH},
    {"HomePage", SDLK_AC_HOME, SDL_SCANCODE_AC_HOME},
    {"VolumeDown", SDLK_VOLUMEDOWN, SDL_SCANCODE_VOLUMEDOWN},
    {"VolumeMute", SDLK_MUTE, SDL_SCANCODE_MUTE},
    {"VolumeUp", SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP},
    {"MediaPlay", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY},
    {"MediaStop", SDLK_AUDIOSTOP, SDL_SCANCODE_AUDIOSTOP},
    {"MediaPrevious", SDLK_AUDIOPREV, SDL_SCANCODE_AUDIOPREV},
    {"MediaNext", SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE},
    {"Exclam", SDLK_EXCLAIM, SDL_SCANCODE_1},
    {"QuoteDbl", SDLK_QUOTEDBL, SDL_SCANCODE_APOSTROPHE},
    {"NumberSign", SDLK_HASH, SDL_SCANCODE_3},
    {"Dollar", SDLK_DOLLAR, SDL_SCANCODE_4},
    {"Percent", SDLK_PERCENT, SDL_SCANCODE_5},
    {"Ampersand", SDLK_AMPERSAND, SDL_SCANCODE_7},
    {"Apostrophe", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE},
    {"ParenLeft", SDLK_LEFTPAREN, SDL_SCANCODE_9},
    {"ParenRight", SDLK_RIGHTPAREN, SDL_SCANCODE_0},
    {"Asterisk", SDLK_ASTERISK, SDL_SCANCODE_8},
    {"Plus", SDLK_PLUS, SDL_SCANCODE_EQUALS},
    {"Comma", SDLK_COMMA, SDL_SCANCODE_COMMA},
    {"Minus", SDLK_MINUS, SDL_SCANCODE_MINUS},
    {"Period", SDLK_PERIOD, SDL_SCANCODE_PERIOD},
    {"Slash", SDLK_SLASH, SDL_SCANCODE_SLASH},
    {"Colon", SDLK_COLON, SDL_SCANCODE_SEMICOLON},
    {"Semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON},
    {"Less", SDLK_LESS, SDL_SCANCODE_COMMA},
    {"Equal", SDLK_EQUALS, SDL_SCANCODE_EQUALS},
    {"Greater", SDLK_GREATER, SDL_SCANCODE_PERIOD},
    {"Question", SDLK_QUESTION, SDL_SCANCODE_SLASH},
    {"At", SDLK_AT, SDL_SCANCODE_2},
    {"BracketLeft", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET},
    {"BackSlash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH},
    {"BracketRight", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET},
    {"AsciiCircum", SDLK_CARET, SDL_SCANCODE_6},
    {"UnderScore", SDLK_UNDERSCORE, SDL_SCANCODE_MINUS},
    {"QuoteLeft", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE},
    {"BraceLeft", '{', SDL_SCANCODE_LEFTBRACKET},
    {"Bar", '|', SDL_SCANCODE_BACKSLASH},
    {"BraceRight", '}', SDL_SCANCODE_RIGHTBRACKET},
    {"AsciiTilde", '~', SDL_SCANCODE_GRAVE},
};

// Tests lower case only, because SDL's key codes for letters are the lower-case characters.
bool is_letter(int k) { return k >= 'a' && k <= 'z'; }
bool is_digit(int k) { return k >= '0' && k <= '9'; }

// Simple upper-casing for Latin-1, Latin Extended-A and Greek/Cyrillic basics; enough for key
// names of European layouts.
char32_t to_upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Covers à to þ: ö (0xF6) becomes Ö (0xD6). 0xF7 is the division sign and would turn into the
  // multiplication sign 0xD7. ÿ (0xFF) lies outside the range because its capital is not 32 below
  // it.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) return c - 1;
  // Final sigma (0x3C2) is left alone, since 32 below it there is no letter.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  // Cyrillic ѐ to џ have their capitals 80 below, not 32: ё (0x451) becomes Ё (0x401).
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}


}  // namespace

std::string key_name(int keycode) {
  // Letters and digits have no rows in the table, so they are answered first: 'a' (97) gives "A"
  // (65).
  if (is_letter(keycode)) return std::string(1, char(keycode - 32));
  if (is_digit(keycode)) return std::string(1, char(keycode));
  // Runs before the character fallback below, so that '[' gives "BracketLeft" and not the
  // character itself.
  for (const auto& k : kNamedKeys) {
    if (k.keycode == keycode) return k.name;
  }
  // Characters of other layouts (key codes below the scancode-derived range).
  if (keycode > 32 && keycode < SDLK_SCANCODE_MASK && keycode != 127) {
    std::string out;
    append_utf8(out, to_upper(char32_t(keycode)));
    return out;
  }
  // Reached by 0, by unlisted control codes and by scancode-derived key codes without a row.
  // stable_key_name compares against this exact word, so change both together.
  return "Unknown";
}

// Not a full inverse of key_name: "Ö" is two bytes long and has no row, so it gives 0, and so does
// a lower-case "a".
int keycode_for_name(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    // Back to SDL's lower-case key code: "A" (65) gives 97.
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= '0' && c <= '9') return c;
  }
  for (const auto& k : kNamedKeys) {
    // The first row wins, so "Ctrl" gives the left key and "Enter" gives SDLK_RETURN.
    if (name == k.name) return k.keycode;
  }
  return 0;
}

// Shifted symbols give the key they sit on: "Exclam" returns the scancode of the 1 key.
int scancode_for_name(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'A' && c <= 'Z') return SDL_SCANCODE_A + (c - 'A');
    // Scancodes run from 1 to 9 with 0 after them (30 to 38, then 39), unlike the characters, so
    // '0' needs its own line.
    if (c >= '1' && c <= '9') return SDL_SCANCODE_1 + (c - '1');
    if (c == '0') return SDL_SCANCODE_0;
  }
  for (const auto& k : kNamedKeys) {
    if (name == k.name) return k.scancode;
  }
  return 0;
}

int stable_key_code(int scancode, int keycode) {
  // The position wins whenever there is one, which keeps the code independent of the layout. The
  // mask keeps the result below 2^24.
  if (scancode > SDL_SCANCODE_UNKNOWN) return scancode & 0xFFFFFF;
  if (keycode <= 0) return 0;
  // Such a key code is a scancode with SDLK_SCANCODE_MASK added. Removing that bit gives the same
  // code the key would have had by position: SDLK_F1 gives 58.
  if (keycode & SDLK_SCANCODE_MASK) return (keycode & ~SDLK_SCANCODE_MASK) & 0xFFFFFF;
  // The added bit keeps characters apart from positions: ö (246) becomes 8388608 + 246 = 8388854,
  // while a plain 246 would read as a scancode.
  return LOGICAL_KEY_BIT | (keycode & (LOGICAL_KEY_BIT - 1));
}

std::string stable_key_name(int code) {
  if (code <= 0) return {};
  if (code & LOGICAL_KEY_BIT) {
    // Strips the bit again, so 8388854 becomes 246 and then "Ö".
    std::string n = key_name(code & (LOGICAL_KEY_BIT - 1));
    return n == "Unknown" ? std::string() : n;
  }
  // Letters and digits have no rows of their own. Without these three lines position 30 would meet
  // only "Exclam", which is skipped below, and end up nameless.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return std::string(1, char('A' + code - SDL_SCANCODE_A));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return std::string(1, char('1' + code - SDL_SCANCODE_1));
  if (code == SDL_SCANCODE_0) return "0";
  // A position shared by a symbol and its shifted symbol is named after the unshifted one.
  auto shifted = [](int keycode) {
    // The limit of 128 must come before the cast to char. SDLK_F6 ends in the byte 0x3F, which is
    // '?', so without the limit F6 would count as a shifted symbol and lose its name.
    return keycode < 128 && std::string_view("!\"#$%&()*+:<>?@^_{|}~").find(char(keycode)) != std::string_view::npos;
  };
  // The filter matters where the shifted row stands first: "QuoteDbl" precedes "Apostrophe" and
  // "Plus" precedes "Equal" for the same scancode.
  for (const auto& k : kNamedKeys)
    if (k.scancode == code && !shifted(k.keycode)) return k.name;
  return {};
}

// The translator sends these keys out at once instead of holding them for text, and adds a back
// request on the first press.
bool is_system_back_key(int keycode) {
  return keycode == SDLK_AC_BACK || keycode == SDLK_F12 || keycode == SDLK_APPLICATION || keycode == SDLK_MENU;
}

char32_t character_from_keycode(int keycode, std::uint16_t modifiers) {
  if (modifiers & (MOD_CTRL | MOD_ALT | MOD_META)) return 0;
  bool shift = (modifiers & MOD_SHIFT) != 0;
  if (is_letter(keycode)) {
    // Shift and Caps Lock cancel each other: with both active 'a' stays 'a', with just one it
    // becomes 'A'.
    bool upper = shift != ((modifiers & MOD_CAPS) != 0);
    return char32_t(upper ? keycode - 32 : keycode);
  }
  // Letters have returned by now. This applies to the space bar and the keypad as well.
  if (shift) return 0;
  // Printable ASCII key codes equal their characters. Enter (13), Tab (9) and Delete (127) fall
  // outside and give 0.
  if (keycode >= 32 && keycode < 127) return char32_t(keycode);
  // Keypad key codes carry the scancode bit and so lie far above ASCII; each needs its own
  // character. Keypad Enter has none and gives 0.
  switch (keycode) {
    case SDLK_KP_0: return U'0';
    case SDLK_KP_1: return U'1';
    case SDLK_KP_2: return U'2';
    case SDLK_KP_3: return U'3';
    case SDLK_KP_4: return U'4';
    case SDLK_KP_5: return U'5';
    case SDLK_KP_6: return U'6';
    case SDLK_KP_7: return U'7';
    case SDLK_KP_8: return U'8';
    case SDLK_KP_9: return U'9';
    case SDLK_KP_PERIOD: return U'.';
    case SDLK_KP_DIVIDE: return U'/';
    case SDLK_KP_MULTIPLY: return U'*';
    case SDLK_KP_MINUS: return U'-';
    case SDLK_KP_PLUS: return U'+';
    default: break;
  }
  return 0;
}

}  // namespace platform::input
