// The sections of the text cart, from small memory images that show each rule.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pico_extractor/p8_writer.h"

namespace {

using Mem = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;
using pico_extractor::Label;
using pico_extractor::MemoryImage;

std::string zeros(std::size_t n) { return std::string(n, '0'); }

// The 0x4300 bytes end exactly where the 64 sound slots do: 0x3200 + 64 * 68 = 0x4300.
Mem zero_mem() { return Mem(0x4300, 0); }

// A fresh cart's sound and music defaults.
Mem fresh_mem() {
  Mem m = zero_mem();
  // A sound slot is 68 bytes, 64 of notes and then 4 of information, so offset 65 is the second
  // information byte. Slot 0 holds 1 there and the other slots 16; the section drops trailing
  // slots that match these values.
  for (int n = 0; n < 64; ++n) m[0x3200 + n * 68 + 65] = n == 0 ? 0x01 : 0x10;
  for (int n = 0; n < 64; ++n) {
    for (int ch = 0; ch < 4; ++ch) m[0x3100 + n * 4 + ch] = static_cast<std::uint8_t>(0x41 + ch);
  }
  return m;
}

MemoryImage image(const Mem& m) { return MemoryImage(m.data(), 0x4300); }

struct SectionCase {
  const char* name;
  std::function<Mem()> mem;
  std::function<Lines(MemoryImage)> section;
  Lines expected;
};

std::vector<SectionCase> section_cases() {
  using namespace pico_extractor;
  // 32 notes of five digits each.
  const std::string sfx_zero_notes = zeros(160);
  return {
      {"gfx_empty", zero_mem, extract_gfx_section, {}},
      {"gfx_odd_pixel_is_high_nibble",
       [] {
         Mem m = zero_mem();
         // Byte 128 starts row 2 and covers pixels 0 and 1; the high nibble 5 is pixel 1, so the
         // row opens with "05". Rows 0 and 1 are written because a later row is used, and the rows
         // after it are dropped.
         m[2 * 64 + 0] = 0x50;
         return m;
       },
       extract_gfx_section, {zeros(128), zeros(128), "05" + zeros(126)}},
      {"gfx_even_pixel_is_low_nibble",
       [] {
         Mem m = zero_mem();
         m[63] = 0x0c;
         return m;
       },
       extract_gfx_section, {zeros(126) + "c0"}},
      {"gff_empty", zero_mem, extract_gff_section, {}},
      {"gff_first_line_only",
       [] {
         Mem m = zero_mem();
         m[0x3000 + 1] = 0xab;
         return m;
       },
       extract_gff_section, {"00ab" + zeros(252)}},
      {"gff_second_line_keeps_the_first",
       [] {
         Mem m = zero_mem();
         m[0x3000 + 200] = 0x01;
         return m;
       },
       extract_gff_section, {zeros(256), zeros(144) + "01" + zeros(110)}},
      {"map_up_to_last_used_row",
       [] {
         Mem m = zero_mem();
         m[0x2000 + 3 * 128 + 127] = 0x7f;
         return m;
       },
       extract_map_section, {zeros(256), zeros(256), zeros(256), zeros(254) + "7f"}},
      {"sfx_fresh_cart", fresh_mem, extract_sfx_section, {}},
      {"sfx_note_fields",
       [] {
         Mem m = fresh_mem();
         // pitch 42, waveform 5 with the fourth waveform bit, volume 3, effect 6
         const unsigned word = 42 | (5 << 6) | (3 << 9) | (6 << 12) | (1 << 15);
         // The word is 0xe76a, stored low byte first as 6a e7. It prints as pitch 2a, waveform d
         // (5 plus 8 for bit 15), volume 3 and effect 6.
         m[0x3200 + 68] = word & 255;
         m[0x3200 + 68 + 1] = word >> 8;
         return m;
       },
       extract_sfx_section, {"00010000" + sfx_zero_notes, "00100000" + std::string("2ad36") + zeros(155)}},
      {"sfx_zero_at_speed_16_is_not_default",
       [] {
         Mem m = fresh_mem();
         // Slot 0 now has the value that is the default for the other slots, and still gets a line
         // because its own default is 1.
         m[0x3200 + 65] = 0x10;
         return m;
       },
       extract_sfx_section, {"00100000" + sfx_zero_notes}},
      {"sfx_information_bytes_in_order",
       [] {
         Mem m = fresh_mem();
         const int at = 0x3200 + 2 * 68 + 64;
         m[at] = 0x01;
         m[at + 1] = 0x0a;
         m[at + 2] = 0x03;
         m[at + 3] = 0x20;
         return m;
       },
       extract_sfx_section, {"00010000" + sfx_zero_notes, "00100000" + sfx_zero_notes, "010a0320" + sfx_zero_notes}},
      {"music_fresh_cart", fresh_mem, extract_music_section, {}},
      {"music_flags_and_channels",
       [] {
         Mem m = fresh_mem();
         const std::uint8_t pattern[] = {0x81, 0x02, 0xc3, 0x7f};
         // Bit 7 of each channel byte is split off into the flag digit, channel 0 giving 1 and
         // channel 2 giving 4, hence 05. What remains is 01 02 43 7f.
         for (int ch = 0; ch < 4; ++ch) m[0x3100 + 2 * 4 + ch] = pattern[ch];
         return m;
       },
       extract_music_section, {"00 41424344", "00 41424344", "05 0102437f"}},
      {"music_stop_flag_on_default_channels",
       [] {
         Mem m = fresh_mem();
         // 0xc4 is the default 0x44 with bit 7 set, so the flag alone, 8 for channel 3, is enough
         // to keep the line.
         m[0x3100 + 3] = 0xc4;
         return m;
       },
       extract_music_section, {"08 41424344"}},
  };
}

TEST(P8Sections, FollowTheirRules) {
  for (const SectionCase& c : section_cases()) {
    SCOPED_TRACE(c.name);
    const Mem mem = c.mem();
    EXPECT_EQ(c.section(image(mem)), c.expected);
  }
}

TEST(P8Sections, LabelDigitsAndLetters) {
  Label label{};
  EXPECT_TRUE(pico_extractor::extract_label_section(label).empty());
  // Values above 9 go on through the alphabet: 15 is f, 16 is g, 31 is v.
  label[0] = 15;
  label[1] = 16;
  label[127 * 128 + 127] = 31;
  const Lines lines = pico_extractor::extract_label_section(label);
  ASSERT_EQ(lines.size(), 128u);
  EXPECT_EQ(lines[0], "fg" + zeros(126));
  for (int y = 1; y < 127; ++y) EXPECT_EQ(lines[y], zeros(128));
  EXPECT_EQ(lines[127], zeros(127) + "v");
}

TEST(P8Writer, AllZeroMemoryImage) {
  const Mem mem = zero_mem();
  std::ostringstream out;
  pico_extractor::write_cart_to_p8(out, image(mem), "print(1)", Label{});
  std::string expected = "pico-8 cartridge // http://www.pico-8.com\nversion 43\n\n__lua__\nprint(1)\n__sfx__\n";
  // Zero is not the default for the speed byte of a sound slot, nor for a music channel, so all 64
  // lines of both appear, while graphics, label, flags and map are zero and leave no header.
  for (int i = 0; i < 64; ++i) expected += "00000000" + zeros(160) + "\n";
  expected += "__music__\n";
  for (int i = 0; i < 64; ++i) expected += "00 00000000\n";
  EXPECT_EQ(out.str(), expected);
}

TEST(P8Writer, SectionsInTheirOrder) {
  Mem mem = fresh_mem();
  mem[0] = 1;
  mem[0x2000] = 1;
  mem[0x3000] = 1;
  mem[0x3100] = 1;
  mem[0x3200] = 1;
  Label label{};
  label[5] = 3;
  std::ostringstream out;
  pico_extractor::write_cart_to_p8(out, image(mem), "a\nb", label);
  const std::string text = out.str();
  ASSERT_TRUE(text.starts_with("pico-8 cartridge // http://www.pico-8.com\nversion 43\n\n__lua__\na\nb\n__gfx__\n"));
  std::size_t at = 0;
  for (const char* header : {"\n__gfx__\n", "\n__label__\n", "\n__gff__\n", "\n__map__\n", "\n__sfx__\n", "\n__music__\n"}) {
    const std::size_t found = text.find(header, at);
    ASSERT_NE(found, std::string::npos) << header;
    // Going on from one past the match keeps the headers in order, yet lets the newline that ends
    // one header also open the next.
    at = found + 1;
  }
  EXPECT_TRUE(text.ends_with("\n__music__\n00 01424344\n"));
}

}  // namespace
