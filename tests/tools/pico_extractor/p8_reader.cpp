/*
 * Parses a .p8 text into the memory bytes it describes, so a written cart can be compared with the
 * data it came from. The memory is first filled with defaults, the lines are then sorted into
 * sections by name, and each data section overwrites its own range. Sections may come in any order
 * in the text. The first malformed row ends the reading with `error` set and `ok` still false.
 */
#include "p8_reader.h"

#include <map>
#include <sstream>

namespace p8read {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_section_header(const std::string& line) {
  return line.size() > 4 && line.starts_with("__") && line.ends_with("__");
}

// Fails when the text is too short or holds another character; `value` may then be partly built.
bool parse_hex(const std::string& text, std::size_t at, std::size_t count, unsigned& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int d = hex_digit(text[at + i]);
    if (d < 0) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return true;
}

}  // namespace

P8Cart read_p8(const std::string& text) {
  P8Cart cart;
  cart.mem.assign(MEM_SIZE, 0);
  // A fresh cart: sound effect 0 at speed 1, the others at speed 16, every music channel off.
  for (std::size_t n = 0; n < 64; ++n) cart.mem[0x3200 + n * 68 + 65] = n == 0 ? 1 : 16;
  for (std::size_t n = 0; n < 64; ++n) {
    // Bit 6 marks a silent channel, so the four defaults are 0x41 to 0x44.
    for (std::size_t ch = 0; ch < 4; ++ch) cart.mem[0x3100 + n * 4 + ch] = static_cast<std::uint8_t>(0x41 + ch);
  }

  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  if (lines.empty() || !lines[0].starts_with("pico-8 cartridge")) {
    cart.error = "no cartridge header";
    return cart;
  }

  std::map<std::string, std::vector<std::string>> sections;
  std::string current;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (is_section_header(lines[i])) {
      current = lines[i];
      cart.section_order.push_back(current);
      // Creates the entry even when no line follows. A repeated header adds to the same entry but
      // is listed twice in section_order.
      sections[current];
      continue;
    }
    if (!current.empty()) sections[current].push_back(lines[i]);
  }

  for (const std::string& line : sections["__lua__"]) cart.code += line + "\n";
  // Each line got a line feed above; the last one belongs to the file, not to the code.
  if (!cart.code.empty()) cart.code.pop_back();
  // PICO-8 puts an empty line between data sections.
  for (auto& [name, body] : sections) {
    // Empty lines at the end of the code are part of it and stay.
    if (name == "__lua__") continue;
    while (!body.empty() && body.back().empty()) body.pop_back();
  }
  cart.label = sections["__label__"];

  // Returns a copy of the cart as filled so far, so `mem` can be half read after an error.
  auto fail = [&](const std::string& what) {
    cart.error = what;
    return cart;
  };
  unsigned v = 0;

  const auto& gfx = sections["__gfx__"];
  for (std::size_t y = 0; y < gfx.size() && y < 128; ++y) {
    // An empty row still counts as a row but keeps the defaults.
    if (gfx[y].empty()) continue;
    for (std::size_t x = 0; x < 128; ++x) {
      if (!parse_hex(gfx[y], x, 1, v)) return fail("bad __gfx__ line " + std::to_string(y));
      std::uint8_t& b = cart.mem[y * 64 + x / 2];
      // Two pixels share a byte, the left one in the low half: a row starting "12" gives 0x21.
      b = static_cast<std::uint8_t>(x % 2 == 0 ? (b & 0xf0) | v : (b & 0x0f) | (v << 4));
    }
  }
  const auto& gff = sections["__gff__"];
  for (std::size_t row = 0; row < gff.size() && row < 2; ++row) {
    if (gff[row].empty()) continue;
    for (std::size_t i = 0; i < 128; ++i) {
      if (!parse_hex(gff[row], i * 2, 2, v)) return fail("bad __gff__ line");
      cart.mem[0x3000 + row * 128 + i] = static_cast<std::uint8_t>(v);
    }
  }
  const auto& map = sections["__map__"];
  for (std::size_t row = 0; row < map.size() && row < 32; ++row) {
    if (map[row].empty()) continue;
    for (std::size_t i = 0; i < 128; ++i) {
      if (!parse_hex(map[row], i * 2, 2, v)) return fail("bad __map__ line");
      cart.mem[0x2000 + row * 128 + i] = static_cast<std::uint8_t>(v);
    }
  }
  const auto& sfx = sections["__sfx__"];
  for (std::size_t n = 0; n < sfx.size() && n < 64; ++n) {
    const std::string& line = sfx[n];
    if (line.empty()) continue;
    std::uint8_t* effect = &cart.mem[0x3200 + n * 68];
    // The text has the four header bytes first, while memory keeps them behind the 64 note bytes.
    for (std::size_t i = 0; i < 4; ++i) {
      if (!parse_hex(line, i * 2, 2, v)) return fail("bad __sfx__ header");
      effect[64 + i] = static_cast<std::uint8_t>(v);
    }
    for (std::size_t note = 0; note < 32; ++note) {
      const std::size_t at = 8 + note * 5;
      unsigned pitch = 0, waveform = 0, volume = 0, fx = 0;
      if (!parse_hex(line, at, 2, pitch) || !parse_hex(line, at + 2, 1, waveform) ||
          !parse_hex(line, at + 3, 1, volume) || !parse_hex(line, at + 4, 1, fx)) {
        return fail("bad __sfx__ note");
      }
      // The waveform digit is split: its low three bits go to bits 6-8, its top bit to bit 15.
      // Pitch 0x18, waveform b, volume 5, effect 0 make 0x8ad8, stored as d8 8a.
      const unsigned word =
          (pitch & 63) | ((waveform & 7) << 6) | ((volume & 7) << 9) | ((fx & 7) << 12) | ((waveform >> 3) << 15);
      effect[note * 2] = static_cast<std::uint8_t>(word & 255);
      effect[note * 2 + 1] = static_cast<std::uint8_t>(word >> 8);
    }
  }
  const auto& music = sections["__music__"];
  for (std::size_t n = 0; n < music.size() && n < 64; ++n) {
    const std::string& line = music[n];
    if (line.empty()) continue;
    unsigned flags = 0;
    // Two flag digits, a space and eight channel digits make 11 characters. The size is tested
    // before line[2] is read.
    if (!parse_hex(line, 0, 2, flags) || line.size() < 11 || line[2] != ' ') return fail("bad __music__ line");
    for (std::size_t ch = 0; ch < 4; ++ch) {
      if (!parse_hex(line, 3 + ch * 2, 2, v)) return fail("bad __music__ channel");
      // Flag bit `ch` becomes the top bit of that channel's byte: "01 01424344" gives 81 42 43 44.
      cart.mem[0x3100 + n * 4 + ch] = static_cast<std::uint8_t>((v & 0x7f) | (((flags >> ch) & 1) << 7));
    }
  }
  cart.ok = true;
  return cart;
}

}  // namespace p8read
