/*
 * Rebuilds PXA code by drawing one bit stream through PxaReader until the declared raw length is
 * filled. A 1 bit opens a move-to-front literal, a 0 bit a back reference or a raw block, and all
 * three forms advance the same output position. Input that ends early still finishes, because the
 * zero bits read there decode as short copies.
 */
#include "pico_extractor/decompress_pxa.h"

#include <array>
#include <cstring>
#include <numeric>

namespace pico_extractor {

namespace {

constexpr std::size_t PXA_HEADER_SIZE = 8;
// A literal's unary length prefix beyond this many bits can only give an index above 255.
constexpr int MAX_LITERAL_BITS = 8;

}  // namespace

PxaResult decompress_pxa(std::span<const std::uint8_t> code_area, std::ostream* diag) {
  PxaResult result;
  // Big-endian pair, or 0 when it does not fit: bytes 01 02 give 258.
  auto header = [&](std::size_t at) -> std::size_t {
    return at + 1 < code_area.size() ? (static_cast<std::size_t>(code_area[at]) << 8) | code_area[at + 1] : 0;
  };
  const std::size_t raw_len = header(4);
  const std::size_t comp_len = header(6);
  if (diag) *diag << "PXA Header: Raw Len: " << raw_len << ", Comp Len: " << comp_len << "\n";

  std::vector<std::uint8_t>& out = result.code;
  // Zero-filled at full length up front, so stopping at a corrupt literal leaves zeros behind it.
  out.assign(raw_len, 0);
  std::array<std::uint8_t, 256> mtf;
  std::iota(mtf.begin(), mtf.end(), 0);

  PxaReader reader(code_area, PXA_HEADER_SIZE);
  std::size_t pos = 0;
  while (pos < raw_len) {
    if (reader.bit() == 1) {
      int n = TINY_LITERAL_BITS;
      while (n <= MAX_LITERAL_BITS && reader.bit() == 1) ++n;
      std::size_t index = 0;
      // Each prefix length continues where the last ended: n = 4 covers 0..15, n = 5 covers
      // 16..47, and n = 8 starts at 240 and can pass 255.
      if (n <= MAX_LITERAL_BITS) index = reader.bits(n) + (std::size_t{1} << n) - 16;
      if (n > MAX_LITERAL_BITS || index > 255) {
        if (diag) {
          *diag << "Error: Corrupt PXA code: literal index out of range at output byte " << pos << "\n";
        }
        result.ok = false;
        break;
      }
      const std::uint8_t value = mtf[index];
      std::memmove(mtf.data() + 1, mtf.data(), index);
      mtf[0] = value;
      out[pos++] = value;
      continue;
    }

    int offset_bits = 15;
    // Prefix 0 means 15 offset bits, 10 means 10 and 11 means 5.
    if (reader.bit() == 1) offset_bits = reader.bit() == 1 ? 5 : 10;
    const std::size_t offset = reader.bits(offset_bits) + 1;

    if (offset_bits == 10 && offset == 1) {
      // Raw block of bytes up to a zero. Past the end of the input every byte reads as 0.
      while (pos < raw_len) {
        const std::uint8_t value = static_cast<std::uint8_t>(reader.bits(8));
        if (value == 0) break;
        out[pos++] = value;
      }
      continue;
    }

    std::size_t length = PXA_MIN_BLOCK_LEN;
    constexpr std::uint32_t CHAIN_MORE = (1u << BLOCK_LEN_CHAIN_BITS) - 1;
    std::uint32_t part;
    // A part of 7 asks for another: 7, 7, 2 gives 3 + 16 = 19.
    do {
      part = reader.bits(BLOCK_LEN_CHAIN_BITS);
      length += part;
    } while (part == CHAIN_MORE);

    const std::size_t copy_end = pos + length < raw_len ? pos + length : raw_len;
    // Copying bytewise lets source and target overlap: offset 1 repeats the last byte.
    for (; pos < copy_end; ++pos) out[pos] = offset <= pos ? out[pos - offset] : 0;
  }
  return result;
}

}  // namespace pico_extractor
