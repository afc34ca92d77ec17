#pragma once
// An RGBA picture in memory: 8 bits per channel, straight (not premultiplied) alpha, rows top to
// bottom without padding.
#include <cstdint>
#include <vector>

namespace platform::media {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Bounds on every picture we decode, make or resize, so that a hostile header or an absurd
// target size cannot ask for gigabytes.
inline constexpr int MAX_IMAGE_SIDE = 16384;
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 100'000'000;
bool image_size_allowed(int width, int height);  // 0 < side <= MAX_IMAGE_SIDE, area <= MAX_IMAGE_PIXELS

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  Image() = default;
  // A transparent black picture; an empty one when the size is not allowed.
  Image(int w, int h);

  bool empty() const { return width <= 0 || height <= 0; }
  // A size within the bounds and a pixel buffer that matches it (the fields are public).
  bool valid() const;
  std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
  std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
  const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride(); }

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // Outside the picture a pixel reads as transparent black and writes are dropped.
  Rgba pixel(int x, int y) const;
  void set_pixel(int x, int y, Rgba c);
  void fill(Rgba c);
};

// The w x h region whose top-left corner is (x, y). Parts of the region outside the source read
// as transparent black; an empty image when the size is not allowed.
Image crop(const Image& src, int x, int y, int w, int h);

}  // namespace platform::media
