/*
 * Packs input events into the 8-byte records sent to the shim and unpacks the small header of its
 * video packets. Key and character records carry a sequence number in their last two bytes; the
 * packet's echo field is compared with it to tell which records have arrived. The functions keep
 * no state, so the caller holds the current sequence number.
 */
#include "runtime/shim_link.h"

#include <cstring>

namespace runtime::link {

Record encode_mouse_record(int x, int y, int button_mask) {
  return {DAVRO_EVENT_MOUSEEV, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
          static_cast<std::uint8_t>(button_mask), 0, 0, 0, 0};
}

// Both 16-bit values go low byte first. MOD_ALT is 256, so it shows up only in the second modifier
// byte: byte 4 is 0 and byte 5 is 1.
Record encode_key_record(int scancode, bool pressed, bool repeat, int modifiers, std::uint16_t seq) {
  return {DAVRO_EVENT_KEYEV,
          static_cast<std::uint8_t>(scancode & 0xff),
          static_cast<std::uint8_t>(pressed ? 1 : 0),
          static_cast<std::uint8_t>(repeat ? 1 : 0),
          static_cast<std::uint8_t>(modifiers & 0xff),
          static_cast<std::uint8_t>((modifiers >> 8) & 0xff),
          static_cast<std::uint8_t>(seq & 0xff),
          static_cast<std::uint8_t>(seq >> 8)};
}

Record encode_char_record(int code, std::uint16_t seq) {
  return {DAVRO_EVENT_CHAREV, static_cast<std::uint8_t>(code), 0, 0, 0, 0,
          static_cast<std::uint8_t>(seq & 0xff), static_cast<std::uint8_t>(seq >> 8)};
}

// 65535 wraps to 0 and is moved on to 1, so 0 is not handed out; mouse records hold 0 in those
// bytes.
std::uint16_t next_seq_after(std::uint16_t current) {
  std::uint16_t next = static_cast<std::uint16_t>(current + 1);
  return next == 0 ? 1 : next;
}

bool acknowledged(std::uint16_t seq, std::uint16_t echo) {
  // The cast keeps the difference modulo 65536, so order survives the wrap. With seq 65534 and
  // echo 2 the difference is 4: acknowledged. With seq 5 and echo 4 it is 65535: still waiting.
  return static_cast<std::uint16_t>(echo - seq) < 32768;
}

bool needs_ack(const Record& r) { return r[0] == DAVRO_EVENT_KEYEV || r[0] == DAVRO_EVENT_CHAREV; }

std::uint16_t record_seq(const Record& r) { return static_cast<std::uint16_t>(r[6] | (r[7] << 8)); }

CustomBytes decode_custom_bytes(const std::uint8_t* packet) {
  CustomBytes c;
  c.navstate = packet[11];
  c.master_state = packet[12];
  c.volume = packet[13] * 2;
  c.echo = static_cast<std::uint16_t>(packet[14] | (packet[15] << 8));
  return c;
}

bool starts_with_sync(const std::uint8_t* data, std::size_t size) {
  return size >= SYNC_LEN && std::memcmp(data, SYNC_SEQ.data(), SYNC_LEN) == 0;
}

// For example 10, the game and splore bits, gives "-G-S----".
std::string navstate_letters(std::uint8_t navstate) {
  static constexpr char kLetters[] = "EGDSCLPM";
  std::string out(8, '-');
  for (int bit = 0; bit < 8; ++bit)
    if (navstate & (1 << bit)) out[bit] = kLetters[bit];
  return out;
}

}  // namespace runtime::link
