// Arbitrary bytes into the cart converter. The first byte picks the road:
//   0: a PNG file through the whole conversion
//   1: an old ":c:" code area          2: a PXA code area
//   3: the hidden bytes of a standard cart picture (digest cleared), through the whole conversion
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <span>
#include <sstream>
#include <vector>

#include "pico_extractor/cli.h"
#include "pico_extractor/decompress_mini.h"
#include "pico_extractor/decompress_pxa.h"
#include "pico_extractor/glyph_table.h"
#include "pico_extractor/png_cart.h"

namespace {

constexpr std::size_t FUZZ_MAX_PIXELS = std::size_t{1} << 22;

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  std::ostringstream diag;
  pico_extractor::MemorySink sink;

  switch (data[0] % 4) {
    case 0:
      pico_extractor::convert_cart_png(body, "cart.png", diag, sink, FUZZ_MAX_PIXELS);
      break;
    case 1: {
      const auto code = pico_extractor::decompress_mini(body, &diag);
      // Two input bytes give at most 17 output bytes.
      check(code.size() <= body.size() * 17 / 2 + 1);
      pico_extractor::pico8_to_utf8(code);
      break;
    }
    case 2: {
      const auto result = pico_extractor::decompress_pxa(body, &diag);
      const std::size_t raw_len = body.size() >= 6 ? (std::size_t{body[4]} << 8) | body[5] : 0;
      check(result.code.size() == raw_len);
      pico_extractor::pico8_to_utf8(result.code);
      break;
    }
    case 3: {
      pico_extractor::Picture picture;
      picture.width = 160;
      picture.height = 205;
      picture.rgba.assign(160 * 205 * 4, 0);
      for (std::size_t i = 0; i < 160 * 205; ++i) {
        std::uint8_t b = i < body.size() ? body[i] : 0;
        if (i >= pico_extractor::DIGEST_ADDR && i < pico_extractor::DIGEST_END) b = 0;
        std::uint8_t* px = &picture.rgba[i * 4];
        px[0] = static_cast<std::uint8_t>(0x80 | ((b >> 4) & 3));
        px[1] = static_cast<std::uint8_t>(0x40 | ((b >> 2) & 3));
        px[2] = static_cast<std::uint8_t>(0xc0 | (b & 3));
        px[3] = static_cast<std::uint8_t>(0xfc | (b >> 6));
      }
      pico_extractor::convert_picture(picture, "cart.png", diag, sink);
      check(sink.files["cart.png.bin"].size() == 160 * 205);
      check(sink.files.count("cart.png.p8") == 1);
      break;
    }
  }
  return 0;
}
