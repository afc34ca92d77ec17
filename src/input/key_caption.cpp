/*
 * Turns a key's configured caption into the text that is stored and then into the text its label
 * draws. compute_captions works out both captions with decode_hex_caption and
 * ltrkey_shift_caption; caption_display_text later swaps PICO-8 glyph codes for Unicode pictures.
 * Nothing here keeps state between calls.
 */
#include "input/key_caption.h"

#include "platform/sys/log.h"
#include "platform/sys/utf8.h"

namespace input {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// PICO-8's glyphs for Shift+A..Z, as Unicode pictures.
constexpr char32_t kGlyphs[26] = {
    U'█', U'▒', U'🐱', U'⬇', U'░', U'✽', U'●', U'♥', U'☉', U'웃', U'⌂', U'⬅', U'😐',
    U'♪', U'🅾', U'◆', U'…', U'➡', U'★', U'⧗', U'⬆', U'ˇ', U'∧', U'❎', U'▤', U'▥',
};
// Uses the same offset as ltrkey_shift_caption, so the codes made from 'a' to 'z' land on
// kGlyphs[0] to kGlyphs[25].
constexpr char32_t kFirstGlyphCode = 'a' + 75;

}  // namespace

std::string decode_hex_caption(std::string_view hex) {
  std::string out;
  std::size_t i = 0;
  while (i < hex.size()) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    const int hi = hex_value(hex[i]);
    // A lone last digit counts as a bad pair: "5c4" gives the backslash, then logs and stops.
    const int lo = i + 1 < hex.size() ? hex_value(hex[i + 1]) : -1;
    if (hi < 0 || lo < 0) {
      platform::log("Key: caption is not hexadecimal: " + std::string(hex));
      break;
    }
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::string ltrkey_shift_caption(std::string_view cap_text) {
  std::string out;
  const std::u32string cps = platform::utf8_to_u32(cap_text);
  if (!cps.empty()) platform::append_utf8(out, cps[0] + 75);
  return out;
}

Captions compute_captions(KeycapType cap_type, std::string_view cap_text, KeycapType cap_type_shift,
                          std::string_view cap_text_shift, SpecialBehaviour special) {
  Captions c;
  if (cap_type == KeycapType::HEX) c.text = decode_hex_caption(cap_text);
  else if (cap_type == KeycapType::TEXT) c.text = std::string(cap_text);
  // Needs c.text finished first: a HEX "61" must already be "a" here to give code 172 rather than
  // one made from '6'.
  if (special == SpecialBehaviour::LTRKEY) c.text_shift = ltrkey_shift_caption(c.text);
  else if (cap_type_shift == KeycapType::HEX) c.text_shift = decode_hex_caption(cap_text_shift);
  else if (cap_type_shift == KeycapType::NONE) c.text_shift = c.text;
  else c.text_shift = std::string(cap_text_shift);
  return c;
}

std::string caption_display_text(std::string_view caption) {
  std::string out;
  for (char32_t cp : platform::utf8_to_u32(caption)) {
    // Code 174, made from "c", is index 2, the cat.
    if (cp >= kFirstGlyphCode && cp < kFirstGlyphCode + 26) cp = kGlyphs[cp - kFirstGlyphCode];
    platform::append_utf8(out, cp);
  }
  return out;
}

}  // namespace input
