/*
 * Describes each key once in kKeys and each layout as rows of cells that refer to keys by name;
 * build() looks the names up and places the keys on an even grid. The portrait keyboard and the
 * two halves share the one table, so a change to a key shows in both arrangements. Small constexpr
 * helpers fill the table, each setting only the fields in which its sort of key differs from the
 * defaults.
 */
#include "input/pocketchip_keyboard.h"

#include <algorithm>
#include <array>

#include "platform/sys/log.h"

namespace input {

using platform::Rect;
using platform::Vec2;

namespace {

constexpr KeySpec key(std::string_view name, std::string_view id, std::string_view cap) {
  KeySpec k;
  k.name = name;
  k.key_id = id;
  k.cap = cap;
  return k;
}
// The name doubles as the caption, and `ltr` marks the key as a letter.
constexpr KeySpec letter(std::string_view name, std::string_view id) {
  KeySpec k = key(name, id, name);
  k.ltr = true;
  return k;
}
// A key that types its caption, and `shifted` (shown and typed) while Shift is held.
constexpr KeySpec symbol(std::string_view name, std::string_view id, std::string_view cap, std::string_view shifted) {
  KeySpec k = key(name, id, cap);
  k.cap_shift = shifted;
  k.shift_char = shifted;
  return k;
}
// The same with both captions written in hexadecimal, for characters awkward to write here.
constexpr KeySpec hex_symbol(std::string_view name, std::string_view id, std::string_view cap_hex,
                             std::string_view shifted_hex, std::string_view shifted) {
  KeySpec k = symbol(name, id, cap_hex, shifted_hex);
  // symbol() has put the hexadecimal caption here too, so the plain character replaces it: for the
  // backslash key cap_shift stays "7c" while shift_char becomes "|".
  k.shift_char = shifted;
  k.hex = true;
  return k;
}
// A key that types nothing, captioned with a word.
constexpr KeySpec word(std::string_view name, std::string_view id, std::string_view cap, bool lock = false) {
  KeySpec k = key(name, id, cap);
  k.lock = lock;
  k.types = false;
  k.font = FontType::SMALL;
  return k;
}
// Types nothing, like word(), but keeps the default font instead of the small one.
constexpr KeySpec arrow(std::string_view name, std::string_view id, std::string_view cap) {
  KeySpec k = key(name, id, cap);
  k.types = false;
  return k;
}
// The caption is a word, so the character to type is given separately, and Shift does not change
// it.
constexpr KeySpec space() {
  KeySpec k = key("space", "Space", "space");
  k.chr = " ";
  k.shift_char = " ";
  k.font = FontType::SMALL;
  return k;
}
// Backspace, and Delete while Shift is held.
constexpr KeySpec backspace() {
  // word() has turned typing off, so both uses of the key rest on its ids.
  KeySpec k = word("bksp", "Backspace", "bksp");
  k.cap_shift = "del";
  k.shift_id = "Delete";
  return k;
}

// J's glyph (웃) is in none of our caption fonts: its key shows the capital letter instead.
constexpr KeySpec letter_without_glyph(std::string_view name, std::string_view id, std::string_view capital) {
  // Unlike letter(), this leaves `ltr` unset and gives the shifted caption itself.
  KeySpec k = key(name, id, name);
  k.cap_shift = capital;
  return k;
}

// Names must be unique, since find_key() returns the first match. The order has no effect on the
// layouts.
constexpr KeySpec kKeys[] = {
    letter("a", "A"), letter("b", "B"), letter("c", "C"), letter("d", "D"), letter("e", "E"), letter("f", "F"),
    letter("g", "G"), letter("h", "H"), letter("i", "I"), letter_without_glyph("j", "J", "J"), letter("k", "K"),
    letter("l", "L"), letter("m", "M"), letter("n", "N"), letter("o", "O"), letter("p", "P"), letter("q", "Q"),
    letter("r", "R"), letter("s", "S"), letter("t", "T"), letter("u", "U"), letter("v", "V"), letter("w", "W"),
    letter("x", "X"), letter("y", "Y"), letter("z", "Z"),
    symbol("1", "1", "1", "!"), symbol("2", "2", "2", "@"), symbol("3", "3", "3", "#"), symbol("4", "4", "4", "$"),
    symbol("5", "5", "5", "%"), symbol("6", "6", "6", "^"), symbol("7", "7", "7", "&"), symbol("8", "8", "8", "*"),
    symbol("9", "9", "9", "("), symbol("0", "0", "0", ")"),
    symbol("minus", "Minus", "-", "_"), symbol("equal", "Equal", "=", "+"),
    symbol("bracketleft", "BracketLeft", "[", "{"), symbol("bracketright", "BracketRight", "]", "}"),
    symbol("semicolon", "Semicolon", ";", ":"), symbol("comma", "Comma", ",", "<"),
    symbol("period", "Period", ".", ">"), symbol("slash", "Slash", "/", "?"),
    hex_symbol("backslash", "BackSlash", "5c", "7c", "|"), hex_symbol("apostrophe", "Apostrophe", "27", "22", "\""),
    hex_symbol("quoteleft", "QuoteLeft", "60", "7e", "~"),
    space(), backspace(),
    word("esc", "Escape", "esc"), word("tab", "Tab", "tab"), word("enter", "Enter", "enter"),
    word("shift", "Shift", "shift", true), word("ctrl", "Ctrl", "ctrl", true), word("alt", "Alt", "alt", true),
    arrow("up", "Up", "↑"), arrow("down", "Down", "↓"), arrow("left", "Left", "←"), arrow("right", "Right", "→"),
};

// The pointer leads into the static table and stays valid; null means that no key has this name.
const KeySpec* find_key(std::string_view name) {
  for (const KeySpec& k : kKeys)
    if (k.name == name) return &k;
  return nullptr;
}

// One grid cell of a layout row; `span` cells wide.
struct Cell {
  std::string_view name;
  int span = 1;
};
using Row = std::span<const Cell>;

constexpr Cell kPortrait0[] = {{"esc"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"},
                               {"6"},   {"7"}, {"8"}, {"9"}, {"0"}, {"bksp"}};
constexpr Cell kPortrait1[] = {{"tab"}, {"q"}, {"w"}, {"e"}, {"r"}, {"t"},
                               {"y"},   {"u"}, {"i"}, {"o"}, {"p"}, {"minus"}};
constexpr Cell kPortrait2[] = {{"ctrl"}, {"a"}, {"s"}, {"d"}, {"f"}, {"g"},
                               {"h"},    {"j"}, {"k"}, {"l"}, {"semicolon"}, {"enter"}};
constexpr Cell kPortrait3[] = {{"shift"}, {"z"}, {"x"}, {"c"}, {"v"}, {"b"},
                               {"n"},     {"m"}, {"comma"}, {"period"}, {"slash"}, {"up"}};
// Eleven cells fill the twelve columns, because space counts twice.
constexpr Cell kPortrait4[] = {{"alt"},       {"quoteleft"}, {"apostrophe"}, {"bracketleft"}, {"bracketright"},
                               {"backslash"}, {"equal"},     {"space", 2},   {"left"},        {"down"},
                               {"right"}};
constexpr Row kPortrait[] = {kPortrait0, kPortrait1, kPortrait2, kPortrait3, kPortrait4};

constexpr Cell kLeft0[] = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
constexpr Cell kLeft1[] = {{"q"}, {"w"}, {"e"}, {"r"}, {"t"}};
constexpr Cell kLeft2[] = {{"a"}, {"s"}, {"d"}, {"f"}, {"g"}};
constexpr Cell kLeft3[] = {{"z"}, {"x"}, {"c"}, {"v"}, {"b"}};
constexpr Cell kLeft4[] = {{"esc"}, {"tab"}, {"quoteleft"}, {"bracketleft"}, {"bracketright"}};
constexpr Cell kLeft5[] = {{"shift"}, {"ctrl"}, {"alt"}, {"space", 2}};
constexpr Row kLeft[] = {kLeft0, kLeft1, kLeft2, kLeft3, kLeft4, kLeft5};

constexpr Cell kRight0[] = {{"6"}, {"7"}, {"8"}, {"9"}, {"0"}};
constexpr Cell kRight1[] = {{"y"}, {"u"}, {"i"}, {"o"}, {"p"}};
constexpr Cell kRight2[] = {{"h"}, {"j"}, {"k"}, {"l"}, {"semicolon"}};
constexpr Cell kRight3[] = {{"n"}, {"m"}, {"comma"}, {"period"}, {"slash"}};
// Up is in the fourth column, straight above Down in the next row.
constexpr Cell kRight4[] = {{"apostrophe"}, {"minus"}, {"equal"}, {"up"}, {"bksp"}};
constexpr Cell kRight5[] = {{"backslash"}, {"enter"}, {"left"}, {"down"}, {"right"}};
constexpr Row kRight[] = {kRight0, kRight1, kRight2, kRight3, kRight4, kRight5};

// Space between neighbouring keys, as a share of a cell's height.
constexpr float GAP = 0.08f;

// The spans of each row must add up to `columns`: cells get their width from that number alone,
// and a longer row would run past the right edge. The row height follows from the number of rows.
// The portrait piece has cells of 128 / 12 ≈ 10.67 by 32 / 5 = 6.4 units.
std::unique_ptr<KeyboardPiece> build(const char* name, Vec2 size, std::span<const Row> rows, int columns) {
  auto piece = std::make_unique<KeyboardPiece>(name, KBType::FULL, size);
  const float cw = size.x / float(columns), ch = size.y / float(rows.size());
  // Taken from the height for both directions, so keys are as far apart sideways as up and down;
  // 0.512 units in the portrait piece.
  const float gap = ch * GAP;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    int col = 0;
    for (const Cell& cell : rows[r]) {
      const KeySpec* spec = find_key(cell.name);
      if (!spec) {
        platform::log("Keyboard: no key " + std::string(cell.name));
        // An unknown name uses up no column, so the keys after it move left.
        continue;
      }
      // Half a gap on each side leaves a whole gap between neighbours and half a one at the
      // piece's edge. A wide key also covers the gaps inside its span: the portrait space key, at
      // column 7 with span 2, starts at x ≈ 74.9 and is about 20.8 wide.
      const Rect rect{float(col) * cw + gap / 2, float(r) * ch + gap / 2, float(cell.span) * cw - gap, ch - gap};
      Key* key = place_key(*piece, settings_from(*spec), spec->name, rect);
      // Its escape key wears the exit pictures in a session another app started.
      key->set_patched_for_intent_sessions(spec->name == "esc");
      col += cell.span;
    }
  }
  return piece;
}

}  // namespace

// The span views the static table, so callers may keep it.
std::span<const KeySpec> pocketchip_keys() { return kKeys; }

std::unique_ptr<KeyboardPiece> make_kb_pocketchip() {
  return build("kb_pocketchip", KB_POCKETCHIP_SIZE, kPortrait, 12);
}

// Five columns and six rows give cells of 11.6 by about 10.67 units, larger than the portrait
// ones.
std::unique_ptr<KeyboardPiece> make_kb_pocketchip_left() {
  return build("kb_pocketchip_left", KB_POCKETCHIP_HALF_SIZE, kLeft, 5);
}

std::unique_ptr<KeyboardPiece> make_kb_pocketchip_right() {
  return build("kb_pocketchip_right", KB_POCKETCHIP_HALF_SIZE, kRight, 5);
}

}  // namespace input
