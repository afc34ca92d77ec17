#pragma once
// The gaming keyboard: the d-pad, PICO-8's player-1 buttons O (the Z key) and X (the X key), and
// the small Escape and Pause buttons (Pause sends P). Portrait has it as one piece under the
// keyboard anchor; landscape splits it into a left pad, a right pad and the system buttons.
//
// Sizes are in arranger units (the arranger's base scale turns them into pixels); every piece's
// origin is its top-left corner. All pieces are of keyboard type GAMING.
#include <memory>

#include "input/keyboard_piece.h"

namespace input {

// "kb_gaming", 128 × 84: meant for (0, −98) in "kbanchor"'s coordinates, which leaves the anchor's
// strip (0, −13)–(128, −2) free. Holds "dpad" (54 × 54 at scale 1, at (4, 6)), "O" and "X"
// (round, 26 across, on the right, X the higher), "Escape" and "Pause" (20 × 10, bottom centre,
// with their legends under them).
constexpr platform::Vec2 KB_GAMING_SIZE{128, 84};
std::unique_ptr<KeyboardPiece> make_kb_gaming();

// The landscape pads fill the columns of "LandscapeUI/Control": a 58 × 124 column against each
// edge, centred vertically, and the system buttons' 58 × 24 strip at the bottom right, under the
// right pad's buttons.
// "LeftPad", 58 × 124: "dpad" (54 × 54 at scale 1) in the middle.
constexpr platform::Vec2 LEFT_PAD_SIZE{58, 124};
std::unique_ptr<KeyboardPiece> make_left_pad();

// "RightPad", 58 × 124: "O" lower left and "X" upper right, 26 across, in the column's middle
// above its bottom 24 units (where the system buttons may come when the window is 128 units high).
constexpr platform::Vec2 RIGHT_PAD_SIZE{58, 124};
std::unique_ptr<KeyboardPiece> make_right_pad();

// "SystemButtons", 58 × 24: "Escape" and "Pause" side by side (20 × 10), legends under them.
constexpr platform::Vec2 SYSTEM_BUTTONS_SIZE{58, 24};
std::unique_ptr<KeyboardPiece> make_system_buttons();

}  // namespace input
