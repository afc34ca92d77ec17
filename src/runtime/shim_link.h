#pragma once
// Wire formats of the link to the shim inside the console process: video packets from the shim,
// 8-byte input records to it, the URL pipe and the PCM stream. Pure functions only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime::link {

// Channels, relative to the package directory.
inline constexpr std::string_view PIPE_VID = "tmp/pico8.vid";
inline constexpr std::string_view PIPE_IN = "tmp/pico8.in";
inline constexpr std::string_view PIPE_XDG = "tmp/xdgopen";
inline constexpr std::string_view TCP_HOST = "127.0.0.1";
inline constexpr int TCP_PORT = 18081;
inline constexpr int MIX_RATE = 22050;

// Video packet: sync sequence, five custom bytes, a 128x128 RGBA picture.
inline constexpr std::array<std::uint8_t, 11> SYNC_SEQ = {'P', 'I', 'C', 'O', '8', 'S', 'Y', 'N', 'C', '_', '_'};
inline constexpr std::size_t SYNC_LEN = SYNC_SEQ.size();
inline constexpr std::size_t CUSTOM_BYTE_COUNT = 5;
inline constexpr int PICTURE_SIDE = 128;
inline constexpr std::size_t DISPLAY_BYTES = PICTURE_SIDE * PICTURE_SIDE * 4;
inline constexpr std::size_t TOTAL_PACKET_SIZE = SYNC_LEN + CUSTOM_BYTE_COUNT + DISPLAY_BYTES;
inline constexpr std::size_t PICTURE_OFFSET = SYNC_LEN + CUSTOM_BYTE_COUNT;
static_assert(TOTAL_PACKET_SIZE == 65552);

// Navstate bits, bit 0 first: E G D S C L P M.
inline constexpr std::uint8_t NAV_EDITOR = 1;
inline constexpr std::uint8_t NAV_GAME = 2;
inline constexpr std::uint8_t NAV_DEVKIT = 4;
inline constexpr std::uint8_t NAV_SPLORE = 8;
inline constexpr std::uint8_t NAV_CONSOLE = 16;
inline constexpr std::uint8_t NAV_L = 32;
inline constexpr std::uint8_t NAV_PAUSED = 64;
inline constexpr std::uint8_t NAV_MUTED = 128;
inline constexpr std::uint8_t NAV_SCREEN_MASK = 27;

// Input event records.
inline constexpr std::uint8_t DAVRO_EVENT_MOUSEEV = 1;
inline constexpr std::uint8_t DAVRO_EVENT_KEYEV = 2;
inline constexpr std::uint8_t DAVRO_EVENT_CHAREV = 3;
inline constexpr std::size_t RECORD_SIZE = 8;
using Record = std::array<std::uint8_t, RECORD_SIZE>;

// SDL modifier bits the app sets, and the scancodes it writes in fixed sequences.
inline constexpr int MOD_SHIFT = 1;
inline constexpr int MOD_CTRL = 64;
inline constexpr int MOD_ALT = 256;
inline constexpr int SCANCODE_LCTRL = 224;
inline constexpr int SCANCODE_Q = 20;
inline constexpr int SCANCODE_M = 16;

Record encode_mouse_record(int x, int y, int button_mask);
Record encode_key_record(int scancode, bool pressed, bool repeat, int modifiers, std::uint16_t seq);
Record encode_char_record(int code, std::uint16_t seq);

// The sequence number after `current`: +1 modulo 65536, skipping 0.
std::uint16_t next_seq_after(std::uint16_t current);

// A record with sequence `seq` is acknowledged by `echo` when it is at or before it in
// wrap-around order.
bool acknowledged(std::uint16_t seq, std::uint16_t echo);

// Key and character records take part in acknowledgement; mouse records do not.
bool needs_ack(const Record& r);
std::uint16_t record_seq(const Record& r);

struct CustomBytes {
  std::uint8_t navstate = 0;
  std::uint8_t master_state = 0;
  int volume = 256;  // the byte times 2
  std::uint16_t echo = 0;
};
// Reads bytes 11..15 of a packet (the caller guarantees at least PICTURE_OFFSET bytes).
CustomBytes decode_custom_bytes(const std::uint8_t* packet);

bool starts_with_sync(const std::uint8_t* data, std::size_t size);

// Eight characters, bit 0 first: the letter when the bit is set, '-' when clear.
std::string navstate_letters(std::uint8_t navstate);

}  // namespace runtime::link
