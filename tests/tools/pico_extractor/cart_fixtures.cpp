/*
 * Builds cart pictures from the inside out. A code area, made from plain bytes, by mini_code_area
 * or by PxaBuilder, is placed among the hidden bytes by make_hidden; make_cart_png then spreads
 * those bytes over the pixels and encode_png compresses the result. store_digest belongs after the
 * last change to the first 32768 bytes, unless a mismatch is wanted.
 */
#include "cart_fixtures.h"

#include <openssl/evp.h>
#include <png.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace cartfix {

namespace {

void append_to_vector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

}  // namespace

std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where they become an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png encode failed");
  }
  png_set_write_fn(png, &out, append_to_vector, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * width * 4);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> make_cart_png(const std::vector<std::uint8_t>& hidden, int width, int height,
                                        const BaseColour& base) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      const std::uint8_t b = i < hidden.size() ? hidden[i] : 0;
      const Rgba c = base ? base(x, y) : Rgba{0, 0, 0, 255};
      std::uint8_t* p = &rgba[i * 4];
      // Bits 7-6 of the byte go to alpha, 5-4 to red, 3-2 to green, 1-0 to blue. On the default
      // black, 0x70 gives red 3, green 0, blue 0, alpha 253.
      p[0] = static_cast<std::uint8_t>((c.r & ~3) | ((b >> 4) & 3));
      p[1] = static_cast<std::uint8_t>((c.g & ~3) | ((b >> 2) & 3));
      p[2] = static_cast<std::uint8_t>((c.b & ~3) | (b & 3));
      p[3] = static_cast<std::uint8_t>((c.a & ~3) | ((b >> 6) & 3));
    }
  }
  return encode_png(width, height, rgba);
}

std::vector<std::uint8_t> make_hidden(const std::vector<std::uint8_t>& code_area) {
  std::vector<std::uint8_t> hidden(CART_WIDTH * CART_HEIGHT, 0);
  // Input beyond 15616 bytes is cut off.
  std::copy_n(code_area.begin(), std::min(code_area.size(), CODE_AREA_SIZE), hidden.begin() + CODE_AREA);
  return hidden;
}

void store_digest(std::vector<std::uint8_t>& hidden) {
  unsigned int length = 0;
  // The 20 digest bytes lie behind the hashed range, so storing them does not change the hash.
  // `hidden` needs at least 32794 bytes.
  EVP_Digest(hidden.data(), 32768, hidden.data() + 32774, &length, EVP_sha1(), nullptr);
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> mini_code_area(std::string_view text) {
  static constexpr std::string_view TABLE = "\n 0123456789abcdefghijklmnopqrstuvwxyz!#%(){}[]<>+=/*:;.,~_";
  std::vector<std::uint8_t> area = {':', 'c', ':', 0, static_cast<std::uint8_t>(text.size() >> 8),
                                    static_cast<std::uint8_t>(text.size() & 255), 0, 0};
  for (char ch : text) {
    const std::size_t at = TABLE.find(ch);
    if (at != std::string_view::npos) {
      // Positions count from 1 because 0 announces a literal byte: a line feed is 1, 'a' is 13.
      area.push_back(static_cast<std::uint8_t>(at + 1));
    } else {
      area.push_back(0);
      area.push_back(static_cast<std::uint8_t>(ch));
    }
  }
  area.push_back(0);
  area.push_back(0);
  area.resize(CODE_AREA_SIZE, 0);
  return area;
}

std::vector<std::uint8_t> PxaBuilder::make_mtf() {
  std::vector<std::uint8_t> mtf(256);
  std::iota(mtf.begin(), mtf.end(), 0);
  return mtf;
}

void PxaBuilder::bit(int b) {
  // Starting at 8 makes the first bit open the first byte. Bytes fill from the lowest bit up.
  if (_bit == 8) {
    _bytes.push_back(0);
    _bit = 0;
  }
  if (b) _bytes.back() = static_cast<std::uint8_t>(_bytes.back() | (1 << _bit));
  ++_bit;
}

PxaBuilder& PxaBuilder::bits(unsigned value, int count) {
  for (int i = 0; i < count; ++i) bit((value >> i) & 1);
  return *this;
}

PxaBuilder& PxaBuilder::literal_index(unsigned index) {
  // Unary prefix of extra bits: 4 bits cover 0-15, 5 bits 16-47, ... (index = v + 2^n - 16).
  int n = 4;
  while (index + 16 >= (1u << (n + 1)) && n < 16) ++n;
  // Index 20 gives 36, so n is 5: the bits 1, 1, 0, then 4 in five bits.
  bit(1);
  for (int i = 4; i < n; ++i) bit(1);
  bit(0);
  bits(index + 16 - (1u << n), n);
  // The used value moves to the front, as a decoder does it. An index past the table changes
  // nothing.
  if (index < 256) {
    const std::uint8_t value = _mtf[index];
    _mtf.erase(_mtf.begin() + index);
    _mtf.insert(_mtf.begin(), value);
  }
  return *this;
}

PxaBuilder& PxaBuilder::literal(std::uint8_t value) {
  const auto at = std::find(_mtf.begin(), _mtf.end(), value);
  return literal_index(static_cast<unsigned>(at - _mtf.begin()));
}

// Needs offset >= 1 and length >= 3, as both are stored reduced by that much. An offset of 1 with
// 10 bits spells the start of a raw block instead.
PxaBuilder& PxaBuilder::copy(unsigned offset, unsigned length, int offset_bits) {
  bit(0);
  if (offset_bits == 15) {
    bit(0);
  } else {
    bit(1);
    bit(offset_bits == 5 ? 1 : 0);
  }
  bits(offset - 1, offset_bits);
  unsigned rest = length - 3;
  // Groups of three bits add up, and one below 7 ends them: length 12 leaves 9, written as 7 and
  // 2; length 10 is written as 7 and 0.
  while (rest >= 7) {
    bits(7, 3);
    rest -= 7;
  }
  bits(rest, 3);
  return *this;
}

PxaBuilder& PxaBuilder::raw_block(std::string_view bytes) {
  bit(0);
  bit(1);
  bit(0);
  bits(0, 10);
  for (char c : bytes) bits(static_cast<std::uint8_t>(c), 8);
  // A zero byte closes the block, so `bytes` should hold none.
  bits(0, 8);
  return *this;
}

std::vector<std::uint8_t> PxaBuilder::code_area(unsigned raw_len) const {
  // The compressed length counts the 8 header bytes too.
  const std::size_t comp_len = _bytes.size() + 8;
  std::vector<std::uint8_t> area(8 + _bytes.size());
  area[0] = 0;
  area[1] = 'p';
  area[2] = 'x';
  area[3] = 'a';
  area[4] = static_cast<std::uint8_t>(raw_len >> 8);
  area[5] = static_cast<std::uint8_t>(raw_len & 255);
  area[6] = static_cast<std::uint8_t>(comp_len >> 8);
  area[7] = static_cast<std::uint8_t>(comp_len & 255);
  std::copy(_bytes.begin(), _bytes.end(), area.begin() + 8);
  return area;
}

}  // namespace cartfix
