#pragma once
// Building keyboard pieces from data: a key's settings written as one table row, and placing a
// key into a rectangle of its piece.
#include <string_view>

#include "input/key.h"
#include "input/keyboard_piece.h"

namespace input {

// One key of a table. Empty texts are "not set".
struct KeySpec {
  std::string_view name;       // node name within the piece
  std::string_view key_id;
  std::string_view cap;        // caption
  std::string_view cap_shift;  // caption while Shift is held; empty: the caption (or the LTRKEY glyph)
  std::string_view shift_char; // character typed while Shift is held (shift_unicode_override)
  std::string_view chr;        // character typed without Shift (unicode_override)
  std::string_view shift_id;   // key_id_shift_override
  bool ltr = false;            // SpecialBehaviour::LTRKEY
  bool hex = false;            // cap and cap_shift are hexadecimal
  bool lock = false;           // can_lock
  bool types = true;           // unicode
  FontType font = FontType::NORMAL;
};

KeySettings settings_from(const KeySpec& spec);

// Keys are built this tall in their own units (the caption sizes are fixed in those units) and
// scaled to the rectangle they are given.
constexpr float KEY_LOCAL_HEIGHT = 64;

// Adds a key filling `rect` (in the piece's units): KEY_LOCAL_HEIGHT high in its own units, as
// wide as the rectangle's shape asks, scaled alike on both axes.
Key* place_key(KeyboardPiece& piece, KeySettings settings, std::string_view name, const platform::Rect& rect);

}  // namespace input
