/*
 * Builds PNG bytes from plain samples: rows are packed to the bit depth, taken straight or in
 * Adam7 order, compressed with zlib and framed as chunks with length and CRC. Apart from an
 * unknown colour type, which throws, the description is not checked, so a palette picture without
 * a palette still comes out as a well-framed file. Tests then use find_chunk to locate the bytes
 * they want to damage.
 */
#include "png_craft.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace media_test {

namespace {
// PNG numbers are big-endian, so 0x01020304 is appended as 1, 2, 3, 4.
void put32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Adam7 passes: x start, y start, x step, y step.
constexpr int ADAM7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// One scanline (filter type 0) of the pixels xs of row y.
void put_row(Bytes& raw, const CraftedPng& p, int y, int x0, int dx) {
  const int ch = channels_of(p.color_type);
  raw.push_back(0);
  // Samples below 8 bits are gathered here, first pixel in the highest bits: the 2-bit samples 1,
  // 2, 3, 0 become 0x6c.
  int acc = 0, bits = 0;
  for (int x = x0; x < p.width; x += dx) {
    for (int c = 0; c < ch; ++c) {
      // The index is always that of the full picture, even inside an interlace pass, so samples
      // must hold width * height * channels values.
      const std::uint16_t v = p.samples[(static_cast<std::size_t>(y) * p.width + x) * ch + c];
      if (p.bit_depth == 16) {
        raw.push_back(static_cast<std::uint8_t>(v >> 8));
        raw.push_back(static_cast<std::uint8_t>(v));
      } else if (p.bit_depth == 8) {
        raw.push_back(static_cast<std::uint8_t>(v));
      } else {
        acc = (acc << p.bit_depth) | v;
        bits += p.bit_depth;
        // Depths 1, 2 and 4 divide 8, so the count lands on 8 exactly and no sample straddles two
        // bytes.
        if (bits == 8) {
          raw.push_back(static_cast<std::uint8_t>(acc));
          acc = bits = 0;
        }
      }
    }
  }
  // A row ends on a byte boundary: with nine 1-bit pixels the last bit is shifted up by 7 and the
  // rest is zero padding.
  if (bits > 0) raw.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
}
}  // namespace

int channels_of(int color_type) {
  switch (color_type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
  }
  throw std::invalid_argument("colour type");
}

// The CRC covers type and body but not the length, hence the joined copy. An empty body gives 12
// bytes.
Bytes chunk(const std::string& type, const Bytes& body) {
  Bytes out;
  put32(out, static_cast<std::uint32_t>(body.size()));
  Bytes typed(type.begin(), type.end());
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  return out;
}

Bytes craft_png(const CraftedPng& p) {
  Bytes raw;
  if (!p.interlaced) {
    for (int y = 0; y < p.height; ++y) put_row(raw, p, y, 0, 1);
  } else {
    for (const auto& pass : ADAM7) {
      // Without this skip, a pass that starts right of a narrow picture would still get one filter
      // byte per row from put_row.
      if (pass[0] >= p.width || pass[1] >= p.height) continue;  // empty passes carry no rows
      for (int y = pass[1]; y < p.height; y += pass[3]) put_row(raw, p, y, pass[0], pass[2]);
    }
  }
  // compressBound gives the worst case; compress2 then stores the real size in packed_size, and
  // the buffer is trimmed to it.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("compress2");
  packed.resize(packed_size);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  put32(ihdr, static_cast<std::uint32_t>(p.width));
  put32(ihdr, static_cast<std::uint32_t>(p.height));
  ihdr.push_back(static_cast<std::uint8_t>(p.bit_depth));
  ihdr.push_back(static_cast<std::uint8_t>(p.color_type));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(p.interlaced ? 1 : 0);
  auto add = [&](const Bytes& c) { out.insert(out.end(), c.begin(), c.end()); };
  add(chunk("IHDR", ihdr));
  // Order matters to PNG readers: a chunk such as gAMA belongs before PLTE, and tRNS after PLTE
  // but before the image data.
  for (const auto& [type, body] : p.extra_chunks) add(chunk(type, body));
  if (!p.plte.empty()) add(chunk("PLTE", p.plte));
  if (!p.trns.empty()) add(chunk("tRNS", p.trns));
  add(chunk("IDAT", packed));
  add(chunk("IEND", {}));
  return out;
}

Bytes ihdr_only(std::uint32_t width, std::uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  for (std::uint8_t b : {8, 6, 0, 0, 0}) ihdr.push_back(b);
  auto add = [&](const Bytes& c) { out.insert(out.end(), c.begin(), c.end()); };
  add(chunk("IHDR", ihdr));
  add(chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  add(chunk("IEND", {}));
  return out;
}

long find_chunk(const Bytes& png, const std::string& type) {
  std::size_t pos = 8;
  while (pos + 8 <= png.size()) {
    const std::uint32_t len = (std::uint32_t{png[pos]} << 24) | (std::uint32_t{png[pos + 1]} << 16) |
                              (std::uint32_t{png[pos + 2]} << 8) | png[pos + 3];
    if (std::memcmp(&png[pos + 4], type.data(), 4) == 0) return static_cast<long>(pos);
    // 12 is length, type and CRC at 4 bytes each. IHDR at 8 with its 13-byte body puts the next
    // chunk at 33.
    pos += 12 + len;
  }
  return -1;
}

}  // namespace media_test
