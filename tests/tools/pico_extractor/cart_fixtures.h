#pragma once
// Builders for synthetic cart pictures and compressed code areas, written independently of the
// converter so they can check it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cartfix {

constexpr std::size_t CART_WIDTH = 160;
constexpr std::size_t CART_HEIGHT = 205;
constexpr std::size_t CODE_AREA = 0x4300;
constexpr std::size_t CODE_AREA_SIZE = 32768 - CODE_AREA;

struct Rgba {
  std::uint8_t r, g, b, a;
};

// A PNG of 8-bit RGBA pixels (rows from the top).
std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgba);

// A cart picture: each pixel's colour from `base` (upper six bits kept) carries one hidden byte in
// its two lowest bits. Bytes beyond `hidden` are zero.
using BaseColour = std::function<Rgba(int x, int y)>;
std::vector<std::uint8_t> make_cart_png(const std::vector<std::uint8_t>& hidden, int width = CART_WIDTH,
                                        int height = CART_HEIGHT, const BaseColour& base = {});

// 32800 hidden bytes with the code area set to `code_area` (zero padded).
std::vector<std::uint8_t> make_hidden(const std::vector<std::uint8_t>& code_area);

// Stores the SHA-1 of bytes 0..32767 at 32774.
void store_digest(std::vector<std::uint8_t>& hidden);

std::vector<std::uint8_t> bytes_of(std::string_view text);

// An old-format code area holding `text`, every character spelled as a table entry or an
// escaped literal, then the end marker.
std::vector<std::uint8_t> mini_code_area(std::string_view text);

// Builds a PXA bit stream; the caller picks the encoding of every token.
class PxaBuilder {
 public:
  // A literal of `value`, tracking the move-to-front table.
  PxaBuilder& literal(std::uint8_t value);
  // A literal with a given table index (may be out of range to build corrupt streams).
  PxaBuilder& literal_index(unsigned index);
  // A back reference; offset_bits is 5, 10 or 15.
  PxaBuilder& copy(unsigned offset, unsigned length, int offset_bits);
  PxaBuilder& raw_block(std::string_view bytes);
  PxaBuilder& bits(unsigned value, int count);
  // The code area: header with the given raw length, then the stream.
  std::vector<std::uint8_t> code_area(unsigned raw_len) const;

 private:
  void bit(int b);
  std::vector<std::uint8_t> _bytes;
  int _bit = 8;
  std::vector<std::uint8_t> _mtf = make_mtf();
  static std::vector<std::uint8_t> make_mtf();
};

}  // namespace cartfix
