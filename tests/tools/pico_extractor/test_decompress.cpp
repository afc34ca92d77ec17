// The two code decompressors and the clean-up of old code.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cart_fixtures.h"
#include "pico_extractor/decompress_mini.h"
#include "pico_extractor/decompress_pxa.h"

namespace {

using cartfix::bytes_of;
using cartfix::PxaBuilder;
using pico_extractor::_clean_legacy_code;
using pico_extractor::decompress_mini;
using pico_extractor::decompress_pxa;

// Copies by iterator range, so zero bytes inside the output stay in the string and are compared
// too.
std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// ---- old ":c:" format ----

struct MiniCase {
  const char* name;
  std::vector<std::uint8_t> body;  // after the 8-byte header; the input ends with it
  std::string expected;
};

// A byte of 60 or more starts a copy. With n as the byte after it, the offset is (byte - 60) * 16
// + n % 16 and the length is n / 16 + 2. So 60, 0x32 after "ab" copies 5 bytes from 2 back,
// reading bytes it has just written, and gives "abababa"; 61, 0x01 means 17 back. The output stops
// at its first zero, so the 15 after a bad copy never shows up as "c".
const MiniCase MINI_CASES[] = {
    {"table_entries", {1, 2, 3, 12, 13, 38, 39, 45, 59}, "\n 09az!}_"},
    {"escaped_literals", {0, 'A', 0, 0x80, 13}, "A\x80" "a"},
    {"double_zero_ends", {13, 0, 0, 14, 15}, "a"},
    {"overlapping_copy", {13, 14, 60, 0x32}, "abababa"},
    {"copy_from_far_back", {13, 14, 15, 60, 0x03, 16}, "abcabd"},
    {"long_offset_field", {13, 61, 0x01, 14}, std::string(1, 'a')},  // offset 17 > size: zero, cut there
    {"offset_zero_gives_zero", {13, 14, 60, 0x00, 15}, "ab"},
    {"source_before_start_gives_zero", {13, 14, 60, 0x03, 15}, "ab"},
    {"input_ends_after_copy_byte", {13, 14, 60}, "ab"},
    {"input_ends_after_escape", {13, 14, 0}, "ab"},
    {"empty_body", {}, ""},
};

class MiniTest : public ::testing::TestWithParam<MiniCase> {};

TEST_P(MiniTest, Decodes) {
  // Bytes 4 and 5 hold the size, high byte first: 0x04d2 is 1234, the number the diagnostic must
  // print. It is far above what any case produces, so decoding has to end by the body and not by
  // this size.
  std::vector<std::uint8_t> area = {':', 'c', ':', 0, 0x04, 0xd2, 0, 0};
  area.insert(area.end(), GetParam().body.begin(), GetParam().body.end());
  std::ostringstream diag;
  EXPECT_EQ(text_of(decompress_mini(area, &diag)), GetParam().expected);
  EXPECT_EQ(diag.str(), "Decompressed Size target: 1234\n");
}

// The case name becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mini, MiniTest, ::testing::ValuesIn(MINI_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The corrupt-input tests below start from this encoder's output, so they mean little unless it
// decodes back to the same text.
TEST(Mini, FixtureEncoderRoundTrips) {
  const std::string text = "function _draw()\n cls()\n print(\"HI!\",8*2,0)\nend\n";
  EXPECT_EQ(text_of(decompress_mini(cartfix::mini_code_area(text))), text);
}

// ---- the tail old versions appended ----

const std::string TAIL = "if(_update60)_update=function()_update60()_update_buttons()_update60()end";
// OPENING has 41 characters and CLOSING 15, which is the 56 subtracted in the window cases. TAIL
// is the two with ")_update_buttons(" between them.
const std::string OPENING = "if(_update60)_update=function()_update60(";
const std::string CLOSING = ")_update60()end";

struct CleanCase {
  const char* name;
  std::string input;
  std::string expected;
};

// The match must touch the end of the code and span at most 150 characters: 94 filler characters
// make exactly 150 and go, 95 make 151 and stay. A digit in the middle prevents the match. The
// strings above must stay defined before this table, because it is built from them during start-up
// in order of definition.
const CleanCase CLEAN_CASES[] = {
    {"tail_removed", "x=1\n" + TAIL, "x=1\n"},
    {"empty_middle", "x=1\n" + OPENING + CLOSING, "x=1\n"},
    {"only_the_tail", TAIL, ""},
    {"tail_not_at_the_end", "x=1\n" + TAIL + "\n", "x=1\n" + TAIL + "\n"},
    {"middle_with_other_characters", "x\n" + OPENING + "1" + CLOSING, "x\n" + OPENING + "1" + CLOSING},
    {"tail_fills_the_window", "x\n" + OPENING + std::string(150 - 56, 'a') + CLOSING, "x\n"},
    {"tail_longer_than_the_window", "x\n" + OPENING + std::string(151 - 56, 'a') + CLOSING,
     "x\n" + OPENING + std::string(151 - 56, 'a') + CLOSING},
    {"cut_at_first_zero", std::string("abc\0def", 7), "abc"},
    {"zero_before_the_tail", std::string("x\0", 2) + TAIL, "x"},
    {"short_code_kept", "end", "end"},
};

class CleanTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanTest, Cleans) { EXPECT_EQ(text_of(_clean_legacy_code(bytes_of(GetParam().input))), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Clean, CleanTest, ::testing::ValuesIn(CLEAN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- PXA ----

struct PxaCase {
  const char* name;
  PxaBuilder stream;
  // Output length written to the header. It may be smaller than what the stream encodes, which
  // cuts the output, or larger, which makes the decoder read on past the input.
  unsigned raw_len;
  std::string expected;  // the whole output, raw_len bytes
};

// Takes a view so that a std::string built with an explicit length keeps its zero bytes; a plain
// literal would stop at the first one.
PxaBuilder literals(std::string_view text) {
  PxaBuilder b;
  for (char c : text) b.literal(static_cast<std::uint8_t>(c));
  return b;
}

std::vector<PxaCase> pxa_cases() {
  std::vector<PxaCase> cases;
  cases.push_back({"literals_move_to_front", literals("hello hello"), 11, "hello hello"});
  cases.push_back({"wide_literal_indices", literals(std::string("\xff\xf0\x70\x2f\x00\xff", 6)), 6,
                   std::string("\xff\xf0\x70\x2f\x00\xff", 6)});
  cases.push_back({"overlapping_copy_5_bit_offset", literals("ab").copy(2, 7, 5), 9, "ababababa"});
  // An offset of 41 does not fit in 5 bits. It reaches the very first "z", while an offset one too
  // small would still match until the "q".
  cases.push_back({"copy_10_bit_offset", literals(std::string(40, 'z') + "q").copy(41, 3, 10), 44,
                   std::string(40, 'z') + "qzzz"});
  cases.push_back({"copy_15_bit_offset", literals("abc").copy(3, 4, 15), 7, "abcabca"});
  // A length is 3 plus a chain of groups, where a 7 means another group follows: 19 is 3 + 7 + 7 +
  // 2.
  cases.push_back({"length_chain", literals("a").copy(1, 3 + 7 + 7 + 2, 5), 20, std::string(20, 'a')});
  // Here 10 is 3 + 7, so a closing group of 0 is needed to end the chain.
  cases.push_back({"length_chain_ending_in_zero", literals("ab").copy(1, 10, 5), 12, "ab" + std::string(10, 'b')});
  cases.push_back({"raw_block", literals("x").raw_block("YZ\x01").literal('!'), 5, "xYZ\x01!"});
  cases.push_back({"copy_before_start_gives_zero", PxaBuilder().copy(4, 3, 5).literal('q'), 4, std::string("\0\0\0q", 4)});
  // Only 3 of the 10 copied bytes fit after "ab".
  cases.push_back({"copy_past_raw_length_dropped", literals("ab").copy(2, 10, 5), 5, "ababa"});
  cases.push_back({"raw_block_past_raw_length_dropped", PxaBuilder().raw_block("abcdef"), 3, "abc"});
  // Past the end of the input every bit is 0: a copy of 3 bytes from 1 back, again and again.
  cases.push_back({"input_ends_early", literals("ab"), 6, "abbbbb"});
  cases.push_back({"zero_bytes_kept", literals(std::string("a\0b", 3)), 4, std::string("a\0bb", 4)});
  cases.push_back({"empty", PxaBuilder(), 0, ""});
  return cases;
}

TEST(Pxa, Decodes) {
  for (const PxaCase& c : pxa_cases()) {
    SCOPED_TRACE(c.name);
    const auto area = c.stream.code_area(c.raw_len);
    std::ostringstream diag;
    const auto result = decompress_pxa(area, &diag);
    // Copies from before the start, cut output and input that ends early all still count as
    // success.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(text_of(result.code), c.expected);
    EXPECT_EQ(diag.str(), "PXA Header: Raw Len: " + std::to_string(c.raw_len) +
                              ", Comp Len: " + std::to_string(area.size()) + "\n");
  }
}

// The table has 256 entries, so 256 is the first bad index. Decoding stops there: the "c" is not
// decoded and the output keeps its full length, filled with zeros.
TEST(Pxa, LiteralIndexOutsideTheTableEndsDecoding) {
  for (unsigned index : {256u, 495u, 600u, 5000u}) {
    SCOPED_TRACE(index);
    const auto area = literals("ab").literal_index(index).literal('c').code_area(5);
    std::ostringstream diag;
    const auto result = decompress_pxa(area, &diag);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(text_of(result.code), std::string("ab\0\0\0", 5));
    EXPECT_NE(diag.str().find("\nError: Corrupt PXA code: literal index out of range at output byte 2\n"),
              std::string::npos)
        << diag.str();
  }
}

TEST(Pxa, EndlessLiteralPrefixEndsDecoding) {
  // A literal whose length prefix runs on for 100 bits.
  PxaBuilder b;
  // The first 1 bit opens a literal and the ones added by the loop keep its prefix from ending.
  b.literal('a').bits(1, 1);
  for (int i = 0; i < 100; ++i) b.bits(1, 1);
  const auto result = decompress_pxa(b.code_area(3));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(text_of(result.code), std::string("a\0\0", 3));
}

// Counterpart of the out-of-range test. In a fresh table each byte sits at its own index, so index
// 255 yields byte 255.
TEST(Pxa, LargestValidLiteralIndexIsAccepted) {
  const auto result = decompress_pxa(PxaBuilder().literal_index(255).code_area(1));
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.code, std::vector<std::uint8_t>{255});
}

// ---- corrupt input: every prefix and random damage of real code areas ----

std::vector<std::uint8_t> pxa_sample() {
  // Mixes literals, a raw block and all three offset widths. The commands give 125 bytes (45 + 12
  // + 2 + 25 + 1 + 40) against a raw length of 400, so even the undamaged sample makes the decoder
  // run beyond its last command.
  PxaBuilder b;
  const std::string text = "function _update()\n x+=1 if(btn(0)) x-=2 end\n";
  for (char c : text) b.literal(static_cast<std::uint8_t>(c));
  b.copy(20, 12, 5).raw_block("\x8e\x97").copy(30, 25, 10).literal(200).copy(7, 40, 15);
  return b.code_area(400);
}

TEST(Corrupt, EveryPrefixStaysInsideInputAndOutput) {
  const std::vector<std::uint8_t> pxa = pxa_sample();
  const std::vector<std::uint8_t> mini = cartfix::mini_code_area("a=\"HELLO\" -- x\nb={1,2}\n");
  for (std::size_t len = 0; len <= pxa.size(); ++len) {
    // A separate heap block of exactly `len` bytes, so a read past it shows under the sanitizer.
    const std::vector<std::uint8_t> cut(pxa.begin(), pxa.begin() + static_cast<std::ptrdiff_t>(len));
    const auto result = decompress_pxa(cut);
    // The raw length lies in bytes 4 and 5, so from 6 bytes on the output has its full size,
    // however little of the stream is left.
    EXPECT_EQ(result.code.size(), len >= 6 ? 400u : 0u) << len;
  }
  for (std::size_t len = 0; len <= 40; ++len) {
    const std::vector<std::uint8_t> cut(mini.begin(), mini.begin() + static_cast<std::ptrdiff_t>(len));
    // 17 bytes out for 2 in is 8.5 per byte, rounded up to 9.
    EXPECT_LE(decompress_mini(cut).size(), len * 9) << len;
  }
}

TEST(Corrupt, RandomDamageNeverBreaksTheBounds) {
  // A fixed seed repeats the same damage on every run, so a failing round can be reproduced.
  std::mt19937 rng(20240611);
  const std::vector<std::uint8_t> pxa = pxa_sample();
  const std::vector<std::uint8_t> mini = cartfix::mini_code_area(std::string(300, 'x') + "print(1)\n");
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> p = pxa, m = mini;
    for (int flips = 0; flips < 4; ++flips) {
      // Damage starts after the 8-byte header. The raw length therefore stays 400, which the size
      // check below relies on.
      p[8 + rng() % (p.size() - 8)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      m[8 + rng() % 400] = static_cast<std::uint8_t>(rng());
    }
    EXPECT_EQ(decompress_pxa(p).code.size(), 400u);
    // Each two input bytes give at most 17 output bytes.
    EXPECT_LE(decompress_mini(m).size(), m.size() * 17 / 2);
  }
}

TEST(Corrupt, HeaderClaimingTheLargestSizesStaysBounded) {
  // The 0xff fill also sets the raw length field to 0xffff, the most its 16 bits can hold, and the
  // output must still be exactly that long.
  std::vector<std::uint8_t> area(cartfix::CODE_AREA_SIZE, 0xff);
  area[0] = 0;
  area[1] = 'p';
  area[2] = 'x';
  area[3] = 'a';
  const auto result = decompress_pxa(area);
  EXPECT_EQ(result.code.size(), 0xffffu);
  // Every body pair here is a copy with the largest values: offset (255 - 60) * 16 + 15 = 3135 and
  // length 17.
  std::vector<std::uint8_t> mini(cartfix::CODE_AREA_SIZE, 0xff);
  mini[0] = ':';
  mini[1] = 'c';
  mini[2] = ':';
  mini[3] = 0;
  EXPECT_LE(decompress_mini(mini).size(), mini.size() * 17 / 2);
}

}  // namespace
