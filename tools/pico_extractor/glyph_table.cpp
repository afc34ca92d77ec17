/*
 * Turns code bytes into UTF-8 by looking each one up in a table of 256 strings. The conversion
 * works on a second form of that table, fixed-size slots built from PICO8_GLYPHS on the first
 * call. It adds up the glyph sizes to allocate once, then copies whole slots and advances by the
 * real size, so each glyph overwrites the spare bytes of the one before.
 */
#include "pico_extractor/glyph_table.h"

#include <cstring>

namespace pico_extractor {

namespace {

// 1-31 and 127-255 are the console's own glyphs; a trailing U+FE0F asks for the emoji form.
constexpr std::array<std::string_view, 256> GLYPHS = {
    "", "\u00B9", "\u00B2", "\u00B3", "\u2074", "\u2075", "\u2076", "\u2077",  // 0-7
    "\u2078", "\t", "\n", "\u1D47", "\u1D9C", "\r", "\u1D49", "\u1DA0",  // 8-15
    "\u25AE", "\u25A0", "\u25A1", "\u2059", "\u2058", "\u2016", "\u25C0", "\u25B6",  // 16-23
    "\u300C", "\u300D", "\u00A5", "\u2022", "\u3001", "\u3002", "\u309B", "\u309C",  // 24-31
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 32-39
    "(", ")", "*", "+", ",", "-", ".", "/",  // 40-47
    "0", "1", "2", "3", "4", "5", "6", "7",  // 48-55
    "8", "9", ":", ";", "<", "=", ">", "?",  // 56-63
    "@", "A", "B", "C", "D", "E", "F", "G",  // 64-71
    "H", "I", "J", "K", "L", "M", "N", "O",  // 72-79
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 80-87
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 88-95
    "`", "a", "b", "c", "d", "e", "f", "g",  // 96-103
    "h", "i", "j", "k", "l", "m", "n", "o",  // 104-111
    "p", "q", "r", "s", "t", "u", "v", "w",  // 112-119
    "x", "y", "z", "{", "|", "}", "~", "\u25CB",  // 120-127
    "\u2588", "\u2592", "\U0001F431", "\u2B07\uFE0F", "\u2591", "\u273D", "\u25CF", "\u2665",  // 128-135
    "\u2609", "\uC6C3", "\u2302", "\u2B05\uFE0F", "\U0001F610", "\u266A", "\U0001F17E\uFE0F", "\u25C6",  // 136-143
    "\u2026", "\u27A1\uFE0F", "\u2605", "\u29D7", "\u2B06\uFE0F", "\u02C7", "\u2227", "\u274E",  // 144-151
    "\u25A4", "\u25A5", "\u3042", "\u3044", "\u3046", "\u3048", "\u304A", "\u304B",  // 152-159
    "\u304D", "\u304F", "\u3051", "\u3053", "\u3055", "\u3057", "\u3059", "\u305B",  // 160-167
    "\u305D", "\u305F", "\u3061", "\u3064", "\u3066", "\u3068", "\u306A", "\u306B",  // 168-175
    "\u306C", "\u306D", "\u306E", "\u306F", "\u3072", "\u3075", "\u3078", "\u307B",  // 176-183
    "\u307E", "\u307F", "\u3080", "\u3081", "\u3082", "\u3084", "\u3086", "\u3088",  // 184-191
    "\u3089", "\u308A", "\u308B", "\u308C", "\u308D", "\u308F", "\u3092", "\u3093",  // 192-199
    "\u3063", "\u3083", "\u3085", "\u3087", "\u30A2", "\u30A4", "\u30A6", "\u30A8",  // 200-207
    "\u30AA", "\u30AB", "\u30AD", "\u30AF", "\u30B1", "\u30B3", "\u30B5", "\u30B7",  // 208-215
    "\u30B9", "\u30BB", "\u30BD", "\u30BF", "\u30C1", "\u30C4", "\u30C6", "\u30C8",  // 216-223
    "\u30CA", "\u30CB", "\u30CC", "\u30CD", "\u30CE", "\u30CF", "\u30D2", "\u30D5",  // 224-231
    "\u30D8", "\u30DB", "\u30DE", "\u30DF", "\u30E0", "\u30E1", "\u30E2", "\u30E4",  // 232-239
    "\u30E6", "\u30E8", "\u30E9", "\u30EA", "\u30EB", "\u30EC", "\u30ED", "\u30EF",  // 240-247
    "\u30F2", "\u30F3", "\u30C3", "\u30E3", "\u30E5", "\u30E7", "\u25DC", "\u25DD",  // 248-255
};

// Checked at compile time because make_slots copies at most 8 bytes but records the full size. A
// longer glyph would be cut while the output still advanced past the missing bytes. The longest
// entries take 7 bytes, a four-byte character plus the three of U+FE0F.
constexpr bool fits_in_slot() {
  for (std::string_view g : GLYPHS) {
    if (g.size() > 8) return false;
  }
  return true;
}
static_assert(fits_in_slot());

}  // namespace

// The header's extern declaration gives this constant external linkage; GLYPHS stays a constexpr
// so that the check above can read it.
const std::array<std::string_view, 256> PICO8_GLYPHS = GLYPHS;

namespace {

// Each glyph in a fixed 8-byte slot, so the conversion copies one word per code byte.
struct GlyphSlot {
  std::uint8_t size;
  // Not zero-terminated; only the first `size` bytes are text.
  char bytes[8];
};

std::array<GlyphSlot, 256> make_slots() {
  // Value-initialised, so the bytes behind a short glyph are zero rather than indeterminate.
  std::array<GlyphSlot, 256> slots{};
  for (std::size_t i = 0; i < 256; ++i) {
    slots[i].size = static_cast<std::uint8_t>(PICO8_GLYPHS[i].size());
    PICO8_GLYPHS[i].copy(slots[i].bytes, sizeof slots[i].bytes);
  }
  return slots;
}

}  // namespace

std::string pico8_to_utf8(std::span<const std::uint8_t> code) {
  // Built once, on the first call; the language makes this initialisation safe across threads.
  static const std::array<GlyphSlot, 256> slots = make_slots();
  std::size_t size = 0;
  // Exact output length: 'A' followed by byte 131 needs 1 + 6 = 7 bytes.
  for (std::uint8_t b : code) size += slots[b].size;
  // Room for a whole slot past the last glyph; trimmed afterwards.
  std::string text(size + sizeof(GlyphSlot::bytes), '\0');
  char* out = text.data();
  for (std::uint8_t b : code) {
    // Writes 8 bytes whatever the glyph's size. In the example the writes cover bytes 0..7 and
    // 1..8 of a 15-byte buffer, so the last one needs the extra slot. A zero byte advances by
    // nothing, and the next glyph replaces it.
    std::memcpy(out, slots[b].bytes, sizeof(GlyphSlot::bytes));
    out += slots[b].size;
  }
  text.resize(size);
  return text;
}

}  // namespace pico_extractor
