#pragma once
// PNG pictures. Decoding accepts every colour type and bit depth (palette, grey, tRNS, 16-bit,
// interlaced) and gives the stored sample values without colour management, because some of
// the pictures we read carry data in their pixel values. Every failure (unreadable file,
// truncated or corrupt data, a picture larger than image_size_allowed permits) gives nullopt,
// writes a log line, and sets *error to a short lower-case reason when asked.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/media/image.h"

namespace platform::media {

std::optional<Image> decode_png(std::span<const std::uint8_t> data, std::string* error = nullptr);
std::optional<Image> load_png(const std::string& path, std::string* error = nullptr);

// An 8-bit (or 1/2/4-bit) palette PNG as its palette indices, one byte per pixel.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // width * height
  // Always 256 entries, so any index can be looked up; entries past palette_size are opaque black.
  std::vector<Rgba> palette;
  int palette_size = 0;  // entries the file defines
};
// Fails for anything but a palette PNG.
std::optional<IndexedImage> decode_png_indexed(std::span<const std::uint8_t> data, std::string* error = nullptr);
std::optional<IndexedImage> load_png_indexed(const std::string& path, std::string* error = nullptr);

// RGBA, 8 bits per channel. An empty image cannot be encoded.
std::optional<std::vector<std::uint8_t>> encode_png(const Image& image, std::string* error = nullptr);
// Encodes and replaces the file atomically: a failure leaves the old file as it was.
bool save_png(const Image& image, const std::string& path, std::string* error = nullptr);

}  // namespace platform::media
