#pragma once
// Builds PNG files byte by byte (zlib for the compression), so the decoder can be fed every
// colour type, bit depth and interlacing, and chunks can be damaged on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace media_test {

using Bytes = std::vector<std::uint8_t>;

struct CraftedPng {
  int width = 0;
  int height = 0;
  int bit_depth = 8;
  int color_type = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  bool interlaced = false;
  // Samples row by row, pixel by pixel, channel by channel (channels of the colour type).
  std::vector<std::uint16_t> samples;
  Bytes plte;  // RGB triples
  Bytes trns;  // raw tRNS chunk body
  std::vector<std::pair<std::string, Bytes>> extra_chunks;  // written before IDAT
};

int channels_of(int color_type);
Bytes craft_png(const CraftedPng& png);
Bytes chunk(const std::string& type, const Bytes& body);  // length, type, body, CRC
Bytes ihdr_only(std::uint32_t width, std::uint32_t height);  // signature + IHDR + a token IDAT + IEND

// Offset of the first chunk of that type (its length field), or -1.
long find_chunk(const Bytes& png, const std::string& type);

}  // namespace media_test
