#pragma once
// The PXA code compression of PICO-8 0.2 and later: a bit stream of move-to-front literals and
// back references.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

namespace pico_extractor {

constexpr int PXA_MIN_BLOCK_LEN = 3;
constexpr int BLOCK_LEN_CHAIN_BITS = 3;
constexpr int TINY_LITERAL_BITS = 4;

// Reads bits from the lowest bit of each byte up; past the end of the input every bit is 0.
class PxaReader {
 public:
  PxaReader(std::span<const std::uint8_t> input, std::size_t start_byte)
      : _input(input), _bit_pos(start_byte * 8) {}

  int bit() {
    const std::size_t byte = _bit_pos >> 3;
    const int shift = static_cast<int>(_bit_pos & 7);
    ++_bit_pos;
    return byte < _input.size() ? (_input[byte] >> shift) & 1 : 0;
  }

  // An n-bit field, lowest bit first (n <= 32).
  std::uint32_t bits(int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) value |= static_cast<std::uint32_t>(bit()) << i;
    return value;
  }

 private:
  std::span<const std::uint8_t> _input;
  std::size_t _bit_pos;
};

struct PxaResult {
  std::vector<std::uint8_t> code;  // always the declared raw length
  bool ok = true;                  // false when a literal pointed outside the table
};

// Decodes a whole PXA code area (header included). Prints the header line, and an error line when
// decoding stops at a corrupt literal, to `diag` when given. Never writes past the declared raw
// length.
PxaResult decompress_pxa(std::span<const std::uint8_t> code_area, std::ostream* diag = nullptr);

}  // namespace pico_extractor
