#pragma once
// What an on-screen key's caption says: the texts worked out once when the key is set up, and the
// text the caption label draws.
#include <string>
#include <string_view>

namespace input {

// How a caption text is given.
enum class KeycapType {
  TEXT,  // used as written
  HEX,   // hexadecimal digits of ASCII text ("5c" is a backslash), for captions awkward to write
  NONE,  // no caption
};

enum class SpecialBehaviour {
  NONE,
  LTRKEY,  // a letter: the shifted caption is PICO-8's glyph for Shift and that letter
};

// ASCII text of pairs of hexadecimal digits; spaces between pairs are skipped. Stops at the first
// pair that is not hexadecimal (logged).
std::string decode_hex_caption(std::string_view hex);

// The one character whose code is the first character's code plus 75: "a" (97) gives 172.
// PICO-8's keyboard glyph font numbers Shift+A..Z this way, 172..197. Empty for an empty caption.
std::string ltrkey_shift_caption(std::string_view cap_text);

struct Captions {
  std::string text;        // without Shift
  std::string text_shift;  // while Shift is held
};
// The set-up rules: a HEX caption is decoded and a NONE caption is empty; an LTRKEY's shifted
// caption is derived from the caption whatever its own type says; otherwise a HEX shifted caption
// is decoded, a NONE one repeats the caption and a TEXT one stays as written.
Captions compute_captions(KeycapType cap_type, std::string_view cap_text, KeycapType cap_type_shift,
                          std::string_view cap_text_shift, SpecialBehaviour special);

// The text the label draws for a caption. Our caption fonts do not number PICO-8's glyphs as its
// keyboard font does, so 172..197 become the Unicode pictures of those glyphs (█ ▒ 🐱 ⬇ ...);
// everything else is drawn as it is.
std::string caption_display_text(std::string_view caption);

}  // namespace input
