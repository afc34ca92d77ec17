#pragma once
// The full on-screen keyboard in the PocketCHIP style: a grid of small keys with every key PICO-8
// needs (letters, digits, the punctuation of its Lua, arrows, Enter, Backspace, Tab, Escape,
// Space, and Shift, Ctrl and Alt, which lock on a double tap or a long press). Letters show
// PICO-8's glyph for Shift and that letter while Shift is held; Shift+Backspace deletes forward.
//
// Sizes are in arranger units; every piece's origin is its top-left corner. All pieces are of
// keyboard type FULL and are moved as a whole in layout editing.
#include <memory>
#include <span>
#include <string_view>

#include "input/key_layout.h"
#include "input/keyboard_piece.h"

namespace input {

// "kb_pocketchip", portrait, 128 × 32, 12 columns × 5 rows. Aspect 4: the arranger spans 98 % of the
// window width with it, centred 81.5 units above the anchor, and on the usual phone and desktop
// window sizes (the window up to 150 units wide) it then stays between the picture's bottom and the
// anchor's strip:
//   esc 1 2 3 4 5 6 7 8 9 0 bksp / tab q w e r t y u i o p - / ctrl a s d f g h j k l ; enter /
//   shift z x c v b n m , . / ↑ / alt ` ' [ ] \ = space ← ↓ →
constexpr platform::Vec2 KB_POCKETCHIP_SIZE{128, 32};
std::unique_ptr<KeyboardPiece> make_kb_pocketchip();

// "kb_pocketchip_left" and "kb_pocketchip_right", landscape halves of 58 × 64, 5 columns × 6 rows
// each; together the portrait keyboard's keys:
//   left:  1 2 3 4 5 / q w e r t / a s d f g / z x c v b / esc tab ` [ ] / shift ctrl alt space
//   right: 6 7 8 9 0 / y u i o p / h j k l ; / n m , . / / ' - = ↑ bksp / \ enter ← ↓ →
constexpr platform::Vec2 KB_POCKETCHIP_HALF_SIZE{58, 64};
std::unique_ptr<KeyboardPiece> make_kb_pocketchip_left();
std::unique_ptr<KeyboardPiece> make_kb_pocketchip_right();

// Every key of the keyboards, by node name ("q", "1", "minus", "esc", "shift", "up", ...).
std::span<const KeySpec> pocketchip_keys();

}  // namespace input
