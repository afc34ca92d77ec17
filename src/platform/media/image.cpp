/*
 * Keeps pixels as one tightly packed byte buffer whose size follows from width and height. The
 * sizing constructor sets the fields and the buffer together; since they are public, valid()
 * rechecks the match, and crop relies on it before copying whole row spans. Pixel access is
 * bounds-checked through contains().
 */
#include "platform/media/image.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/log.h"

namespace platform::media {

bool image_size_allowed(int width, int height) {
  // Both limits matter: 16384 x 16384 passes the side checks, but its 268,435,456 pixels exceed
  // the area limit.
  return width > 0 && height > 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
         static_cast<std::int64_t>(width) * height <= MAX_IMAGE_PIXELS;
}

Image::Image(int w, int h) {
  if (!image_size_allowed(w, h)) {
    // 0 x 0 is the one refused size that leaves no log line.
    if (w != 0 || h != 0)
      platform::log("Image: refusing size " + std::to_string(w) + "x" + std::to_string(h));
    return;
  }
  width = w;
  height = h;
  pixels.assign(stride() * static_cast<std::size_t>(h), 0);
}

bool Image::valid() const {
  return image_size_allowed(width, height) && pixels.size() == stride() * static_cast<std::size_t>(height);
}

Rgba Image::pixel(int x, int y) const {
  if (!contains(x, y)) return {};
  const std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void Image::set_pixel(int x, int y, Rgba c) {
  if (!contains(x, y)) return;
  std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * 4;
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void Image::fill(Rgba c) {
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    pixels[i] = c.r;
    pixels[i + 1] = c.g;
    pixels[i + 2] = c.b;
    pixels[i + 3] = c.a;
  }
}

Image crop(const Image& src, int x, int y, int w, int h) {
  Image out(w, h);
  // The constructor has zeroed out, so an early return already gives a transparent region.
  if (out.empty() || !src.valid()) return out;
  // Overlap of the region with the source, in source coordinates (64-bit: x + w may overflow).
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + w, src.width);
  const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(y) + h, src.height);
  if (x0 >= x1 || y0 >= y1) return out;
  const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
  for (std::int64_t sy = y0; sy < y1; ++sy) {
    const std::uint8_t* from = src.row(static_cast<int>(sy)) + x0 * 4;
    // With x = -2, w = 5 and a source 10 wide, x0 = 0 and x1 = 3, so 12 bytes land at column 2 of
    // out.
    std::uint8_t* to = out.row(static_cast<int>(sy - y)) + (x0 - x) * 4;
    std::memcpy(to, from, bytes);
  }
  return out;
}

}  // namespace platform::media
