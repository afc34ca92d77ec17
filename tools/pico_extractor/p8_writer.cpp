/*
 * Renders a memory image, the code text and a label as a text cartridge. Each extract function
 * turns one region into lines of digits, and all but the label's drop the trailing lines that hold
 * nothing but defaults. write_cart_to_p8 gathers the sections and prints them in a fixed order,
 * leaving out the empty ones. The extractors share no state and can be called on their own.
 */
#include "pico_extractor/p8_writer.h"

#include <algorithm>

namespace pico_extractor {

namespace {

constexpr char HEX[] = "0123456789abcdef";
constexpr std::size_t SFX_COUNT = 64;
constexpr std::size_t SFX_BYTES = 68;
constexpr std::size_t SFX_NOTES = 32;
constexpr std::size_t MUSIC_COUNT = 64;

void append_byte(std::string& line, std::uint8_t b) {
  line.push_back(HEX[b >> 4]);
  line.push_back(HEX[b & 15]);
}

// Keeps lines up to the last one that `keep` accepts.
void drop_trailing(std::vector<std::string>& lines, const std::vector<bool>& keep) {
  // Only the tail goes: a default line between used ones stays, because a line's position is its
  // row or item number.
  std::size_t last = lines.size();
  while (last > 0 && !keep[last - 1]) --last;
  lines.resize(last);
}

}  // namespace

std::vector<std::string> extract_gfx_section(MemoryImage mem) {
  std::vector<std::string> lines(128);
  std::vector<bool> used(128);
  for (std::size_t y = 0; y < 128; ++y) {
    std::string& line = lines[y];
    line.resize(128);
    for (std::size_t x = 0; x < 128; x += 2) {
      const std::uint8_t b = mem[K_MEM_SPRITES_ADDR + y * 64 + x / 2];
      // The low half of the byte is the left pixel, so 0x2f is written as "f2", the reverse of
      // append_byte's order.
      line[x] = HEX[b & 15];
      line[x + 1] = HEX[b >> 4];
    }
    used[y] = line.find_first_not_of('0') != std::string::npos;
  }
  drop_trailing(lines, used);
  return lines;
}

std::vector<std::string> extract_label_section(const Label& label) {
  // A label is written whole or not at all; one nonzero pixel keeps all 128 lines.
  if (std::all_of(label.begin(), label.end(), [](std::uint8_t i) { return i == 0; })) return {};
  constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuv";
  std::vector<std::string> lines(LABEL_SIZE);
  for (int y = 0; y < LABEL_SIZE; ++y) {
    std::string& line = lines[y];
    line.resize(LABEL_SIZE);
    // One digit per pixel, with 31 written as 'v'; the mask keeps the lookup inside the 32 digits.
    for (int x = 0; x < LABEL_SIZE; ++x) line[x] = DIGITS[label[static_cast<std::size_t>(y) * LABEL_SIZE + x] & 31];
  }
  return lines;
}

std::vector<std::string> extract_gff_section(MemoryImage mem) {
  std::vector<std::string> lines(2);
  std::vector<bool> used(2);
  for (std::size_t row = 0; row < 2; ++row) {
    for (std::size_t i = 0; i < 128; ++i) {
      const std::uint8_t b = mem[K_MEM_FLAG_ADDR + row * 128 + i];
      // 128 bytes make a line of 256 digits, high half first.
      append_byte(lines[row], b);
      if (b != 0) used[row] = true;
    }
  }
  drop_trailing(lines, used);
  return lines;
}

std::vector<std::string> extract_map_section(MemoryImage mem) {
  std::vector<std::string> lines(32);
  std::vector<bool> used(32);
  for (std::size_t row = 0; row < 32; ++row) {
    lines[row].reserve(256);
    for (std::size_t i = 0; i < 128; ++i) {
      const std::uint8_t b = mem[K_MEM_MAP_ADDR + row * 128 + i];
      append_byte(lines[row], b);
      if (b != 0) used[row] = true;
    }
  }
  drop_trailing(lines, used);
  return lines;
}

std::vector<std::string> extract_sfx_section(MemoryImage mem) {
  std::vector<std::string> lines(SFX_COUNT);
  std::vector<bool> used(SFX_COUNT);
  for (std::size_t n = 0; n < SFX_COUNT; ++n) {
    // Each effect is 64 bytes of notes followed by 4 information bytes. The text line puts those 4
    // first, then five digits per note, 168 characters in all.
    const std::uint8_t* sfx = mem.data() + K_MEM_SFX_ADDR + n * SFX_BYTES;
    std::string& line = lines[n];
    line.reserve(8 + SFX_NOTES * 5);
    for (std::size_t i = 64; i < 68; ++i) append_byte(line, sfx[i]);
    // An untouched effect is not all zeros, and the first one has its own default. A line counts
    // as unused only when its notes are zero and its information matches.
    const std::string_view default_info = n == 0 ? "00010000" : "00100000";
    bool notes_zero = true;
    for (std::size_t i = 0; i < SFX_NOTES; ++i) {
      // Notes are little-endian words. Bytes 58 8a give 0x8a58: pitch 0x18, waveform 1 + 8 = 9
      // with bit 15 as its top bit, then 5 and 0 from the two upper fields, written as "18950".
      const unsigned word = sfx[2 * i] | (static_cast<unsigned>(sfx[2 * i + 1]) << 8);
      if (word != 0) notes_zero = false;
      const unsigned pitch = word & 63;
      const unsigned waveform = ((word >> 6) & 7) + ((word >> 15) & 1) * 8;
      line.push_back(HEX[pitch >> 4]);
      line.push_back(HEX[pitch & 15]);
      line.push_back(HEX[waveform]);
      line.push_back(HEX[(word >> 9) & 7]);
      line.push_back(HEX[(word >> 12) & 7]);
    }
    used[n] = !notes_zero || std::string_view(line).substr(0, 8) != default_info;
  }
  drop_trailing(lines, used);
  return lines;
}

std::vector<std::string> extract_music_section(MemoryImage mem) {
  std::vector<std::string> lines(MUSIC_COUNT);
  std::vector<bool> used(MUSIC_COUNT);
  for (std::size_t n = 0; n < MUSIC_COUNT; ++n) {
    const std::uint8_t* pattern = mem.data() + K_MEM_MUSIC_ADDR + n * 4;
    std::uint8_t flags = 0;
    // Gathers the top bit of the four channel bytes into one number: set in channels 0 and 2, they
    // give 1 + 4 = 5, written "05". The channel bytes are then printed without that bit.
    for (int ch = 0; ch < 4; ++ch) flags |= static_cast<std::uint8_t>(((pattern[ch] >> 7) & 1) << ch);
    std::string& line = lines[n];
    append_byte(line, flags);
    line.push_back(' ');
    for (int ch = 0; ch < 4; ++ch) append_byte(line, pattern[ch] & 0x7f);
    // The default pattern is 41 42 43 44, so one of four zero bytes counts as used and keeps its
    // line.
    used[n] = !(pattern[0] == 0x41 && pattern[1] == 0x42 && pattern[2] == 0x43 && pattern[3] == 0x44);
  }
  drop_trailing(lines, used);
  return lines;
}

void write_cart_to_p8(std::ostream& out, MemoryImage mem, std::string_view code_text, const Label& label) {
  out << P8_HEADER << '\n' << P8_VERSION << "\n\n__lua__\n" << code_text << '\n';
  // Array order is the order in the output.
  const std::pair<const char*, std::vector<std::string>> sections[] = {
      {"__gfx__", extract_gfx_section(mem)},     {"__label__", extract_label_section(label)},
      {"__gff__", extract_gff_section(mem)},     {"__map__", extract_map_section(mem)},
      {"__sfx__", extract_sfx_section(mem)},     {"__music__", extract_music_section(mem)},
  };
  for (const auto& [name, lines] : sections) {
    if (lines.empty()) continue;
    out << name << '\n';
    for (const std::string& line : lines) out << line << '\n';
  }
}

}  // namespace pico_extractor
