// PNG decoding (RGBA and palette indices) on arbitrary bytes: an image of the size it claims or
// nothing, never a crash.
#include "platform/media/png.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  if (auto img = platform::media::decode_png(bytes)) {
    if (img->pixels.size() != static_cast<std::size_t>(img->width) * img->height * 4) std::abort();
  }
  if (auto idx = platform::media::decode_png_indexed(bytes)) {
    if (idx->indices.size() != static_cast<std::size_t>(idx->width) * idx->height || idx->palette.size() != 256)
      std::abort();
  }
  return 0;
}
