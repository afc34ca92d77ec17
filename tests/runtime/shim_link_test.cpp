/*
 * Pins down the byte layout and sequence arithmetic of the link by comparing pure functions with
 * literal bytes and numbers. Both ends of the pipes depend on these values, so a changed
 * expectation here means a changed protocol.
 */
#include "runtime/shim_link.h"

#include <gtest/gtest.h>

using namespace runtime::link;

// Zero is never handed out, because an echo of 0 stands for nothing taken yet. That is why 65535
// is followed by 1.
TEST(ShimLink, SequenceNumbersWrapAndSkipZero) {
  EXPECT_EQ(next_seq_after(0), 1);
  EXPECT_EQ(next_seq_after(1), 2);
  EXPECT_EQ(next_seq_after(65534), 65535);
  EXPECT_EQ(next_seq_after(65535), 1);
}

// The difference is echo minus seq modulo 65536, and the rows count as acknowledged up to 32767.
// For 65534 and 2 it is 4; for 7 and 6 it is 65535, so that record is still open.
TEST(ShimLink, AcknowledgementInWrapAroundOrder) {
  struct Case {
    std::uint16_t seq, echo;
    bool acked;
  } cases[] = {
      {65534, 2, true},   // difference 4 across the wrap
      {2, 65534, false},  // difference 65532
      {7, 7, true},       // equal
      {7, 6, false},
      {1, 32768, true},   // difference 32767
      {1, 32769, false},  // difference 32768
      {5, 0, false},      // nothing taken yet
  };
  for (const auto& c : cases) EXPECT_EQ(acknowledged(c.seq, c.echo), c.acked) << c.seq << " by " << c.echo;
}

TEST(ShimLink, RecordBytes) {
  // Multi-byte fields go low byte first: 0x1234 ends the record as 0x34, 0x12, and the modifiers
  // take bytes 4 and 5 in the same way.
  EXPECT_EQ(encode_key_record(SCANCODE_Q, true, false, MOD_CTRL, 0x1234),
            (Record{2, 20, 1, 0, 64, 0, 0x34, 0x12}));
  EXPECT_EQ(encode_key_record(4, false, true, MOD_ALT | MOD_SHIFT, 1), (Record{2, 4, 0, 1, 1, 1, 1, 0}));
  EXPECT_EQ(encode_key_record(0x1e4, true, false, 0, 9)[1], 0xe4) << "low 8 bits of the scancode";
  EXPECT_EQ(encode_char_record(65, 0xff01), (Record{3, 65, 0, 0, 0, 0, 0x01, 0xff}));
  // Mouse records leave the two sequence bytes at 0, which fits needs_ack being false for them.
  EXPECT_EQ(encode_mouse_record(127, 5, 1 | 4), (Record{1, 127, 5, 5, 0, 0, 0, 0}));
  EXPECT_TRUE(needs_ack(encode_char_record(1, 1)));
  EXPECT_TRUE(needs_ack(encode_key_record(4, true, false, 0, 1)));
  EXPECT_FALSE(needs_ack(encode_mouse_record(1, 1, 0)));
  EXPECT_EQ(record_seq(encode_key_record(4, true, false, 0, 0xbeef)), 0xbeef);
}

TEST(ShimLink, CustomBytesAndSync) {
  // Eleven marker bytes come first, then navstate, master state, half the volume (100 reads as
  // 200) and the echo, low byte first.
  std::uint8_t p[16] = {'P', 'I', 'C', 'O', '8', 'S', 'Y', 'N', 'C', '_', '_', 0x81, 7, 100, 0x02, 0x01};
  auto c = decode_custom_bytes(p);
  EXPECT_EQ(c.navstate, 0x81);
  EXPECT_EQ(c.master_state, 7);
  EXPECT_EQ(c.volume, 200);
  EXPECT_EQ(c.echo, 0x0102);
  EXPECT_TRUE(starts_with_sync(p, sizeof p));
  // Index 10 is the last marker byte, so a comparison that stopped early would be caught.
  p[10] = 'x';
  EXPECT_FALSE(starts_with_sync(p, sizeof p));
  EXPECT_FALSE(starts_with_sync(p, 5));
}

TEST(ShimLink, NavstateLetters) {
  EXPECT_EQ(navstate_letters(0), "--------");
  EXPECT_EQ(navstate_letters(0xff), "EGDSCLPM");
  // Each flag has a fixed column, and a dash marks a cleared one.
  EXPECT_EQ(navstate_letters(NAV_EDITOR | NAV_PAUSED | NAV_MUTED), "E-----PM");
  EXPECT_EQ(NAV_SCREEN_MASK, NAV_EDITOR | NAV_GAME | NAV_SPLORE | NAV_CONSOLE);
}
