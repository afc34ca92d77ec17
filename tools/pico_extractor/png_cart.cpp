/*
 * Decodes a PNG with libpng into 8-bit RGBA and recovers the bytes hidden in its pixels.
 * decode_png owns the libpng structures, while read_picture makes the reading calls under one
 * setjmp, so a libpng error comes back as a plain false. extract_hidden_bytes then builds one byte
 * per pixel, and check_digest compares a digest stored among those bytes with one computed from
 * them. detect_code_format looks only at the first four bytes of the code area.
 */
#include "pico_extractor/png_cart.h"

#include <openssl/evp.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

namespace pico_extractor {

namespace {

// A read cursor over borrowed bytes, which must outlive the decode. `pos` stays at or below
// `size`, so the subtraction in read_from_memory cannot wrap.
struct MemoryInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when enough bytes remain.
  if (count > in->size - in->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, in->data + in->pos, count);
  in->pos += count;
}

// libpng requires that an error handler not return; this jumps back to the setjmp in read_picture
// and drops the message.
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

// Deflate packs at most about 1032 bytes into one; the rest allows for chunk overhead.
constexpr std::size_t DEFLATE_MAX_RATIO = 1100;

// Everything between setjmp and the end of this function is plain C state or lives in `out`,
// so a longjmp out of libpng skips no destructor.
bool read_picture(png_structp png, png_infop info, MemoryInput* input, Picture& out, std::size_t max_pixels,
                  bool* too_large) {
  // Has to come before the libpng calls below, since it sets the place their errors jump to.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, input, read_from_memory);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width == 0 || height == 0) return false;
  // The file's own rows (a filter byte each) must fit into what its compressed bytes can expand to.
  const std::size_t stored_bytes = (static_cast<std::size_t>(png_get_rowbytes(png, info)) + 1) * height;
  // Both limits are tested before any pixel memory is taken. For 100 x 100 RGBA at 8 bits, 401 *
  // 100 = 40100 stored bytes divided by 1100 give 36, so an input under 36 bytes is refused. The
  // size is still reported to the caller.
  if (static_cast<std::size_t>(width) * height > max_pixels || stored_bytes / DEFLATE_MAX_RATIO > input->size) {
    out.width = static_cast<int>(std::min<png_uint_32>(width, 0x7fffffff));
    out.height = static_cast<int>(std::min<png_uint_32>(height, 0x7fffffff));
    *too_large = true;
    return false;
  }

  // These requests bring palette, grey, low-depth and 16-bit pictures to one layout, with alpha
  // 255 where the file has none. They must precede png_read_update_info, which fixes the row size
  // for them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  // The row pointers below assume four bytes per pixel; with another layout png_read_row could
  // write past a row.
  if (png_get_rowbytes(png, info) != row_bytes || png_get_channels(png, info) != 4 ||
      png_get_bit_depth(png, info) != 8) {
    return false;
  }

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  if (passes == 1) {
    // Grow with the rows actually decoded beyond a modest start: a header that claims a huge
    // picture over a few bytes of data fails before it costs memory.
    constexpr std::size_t UPFRONT_BYTES = std::size_t{16} << 20;
    out.rgba.reserve(std::min(row_bytes * height, UPFRONT_BYTES));
    for (png_uint_32 y = 0; y < height; ++y) {
      // Growing may move the buffer, so the row pointer is worked out afresh each time.
      out.rgba.resize((static_cast<std::size_t>(y) + 1) * row_bytes);
      png_read_row(png, out.rgba.data() + static_cast<std::size_t>(y) * row_bytes, nullptr);
    }
  } else {
    // Each interlace pass revisits the rows, so the whole picture must exist from the first pass.
    out.rgba.resize(row_bytes * height);
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, out.rgba.data() + static_cast<std::size_t>(y) * row_bytes, nullptr);
      }
    }
  }
  // Reads the chunks after the pixels too, so an error there still fails the decode.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

// On failure `out` is an empty picture, except when the size was refused: then it keeps width and
// height without pixels, and `too_large`, if given, is set.
bool decode_png(std::span<const std::uint8_t> data, Picture& out, std::size_t max_pixels, bool* too_large) {
  out = Picture{};
  bool refused = false;
  if (too_large) *too_large = false;
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return false;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryInput input{data.data(), data.size(), 0};
  bool ok = false;
  try {
    ok = read_picture(png, info, &input, out, max_pixels, &refused);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) out = refused ? Picture{out.width, out.height, {}} : Picture{};
  if (too_large) *too_large = refused;
  return ok;
}

std::vector<std::uint8_t> extract_hidden_bytes(const Picture& picture) {
  // Takes the smaller count so that a pixel buffer shorter than the stated size is not overrun.
  const std::size_t count = std::min(picture.pixel_count(), picture.rgba.size() / 4);
  std::vector<std::uint8_t> bytes(count);
  const std::uint8_t* px = picture.rgba.data();
  for (std::size_t i = 0; i < count; ++i, px += 4) {
    // Two low bits per channel, in the order A, R, G, B from the top. Low bits R = 1, G = 2, B =
    // 3, A = 0 give 16 + 8 + 3 = 27.
    bytes[i] = static_cast<std::uint8_t>((px[2] & 3) | ((px[1] & 3) << 2) | ((px[0] & 3) << 4) | ((px[3] & 3) << 6));
  }
  return bytes;
}

std::array<std::uint8_t, DIGEST_SIZE> sha1(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, DIGEST_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr);
  return digest;
}

DigestCheck check_digest(std::span<const std::uint8_t> hidden) {
  DigestCheck result;
  if (hidden.size() < DIGEST_END) return result;
  std::copy_n(hidden.begin() + DIGEST_ADDR, DIGEST_SIZE, result.stored.begin());
  // An all-zero stored digest counts as absent: nothing is hashed and the state keeps its initial
  // value, as with too few bytes.
  if (std::all_of(result.stored.begin(), result.stored.end(), [](std::uint8_t b) { return b == 0; })) return result;
  result.calculated = sha1(hidden.first(CART_SIZE));
  result.state = result.calculated == result.stored ? DigestState::MATCH : DigestState::MISMATCH;
  return result;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text.push_back(DIGITS[b >> 4]);
    text.push_back(DIGITS[b & 15]);
  }
  return text;
}

CodeFormat detect_code_format(std::span<const std::uint8_t> code_area) {
  if (code_area.size() >= 4) {
    // The zero fourth byte is part of the mark, so plain code that merely begins with ":c:" stays
    // RAW, as does an area under four bytes.
    if (code_area[0] == ':' && code_area[1] == 'c' && code_area[2] == ':' && code_area[3] == 0) return CodeFormat::MINI;
    if (code_area[0] == 0 && code_area[1] == 'p' && code_area[2] == 'x' && code_area[3] == 'a') return CodeFormat::PXA;
  }
  return CodeFormat::RAW;
}

}  // namespace pico_extractor
