/*
 * Converts between PNG bytes and pixel buffers through libpng's row interface. Decoding runs
 * through decode, which points a Session at the input and calls decode_session; Want selects full
 * colour or raw palette indices, and the pixels are then moved from Decoded into the public type.
 * Encoding points libpng at the image's own rows and appends its output to a vector. A Session
 * serves a single run: it links the callbacks to their buffers and carries the failure text back
 * across libpng's jump. The path-based functions add file reading or atomic writing around this.
 */
#include "platform/media/png.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/sys/files.h"
#include "platform/sys/log.h"

namespace platform::media {

namespace {

// No picture we accept needs a larger file; stops a huge file from being read into memory.
constexpr std::uint64_t MAX_PNG_FILE_BYTES = 512ull << 20;

// libpng reports errors by longjmp. Everything with a destructor lives in the caller's frame
// (Session and the output buffers), so the jump never skips one.
struct Session {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // Never exceeds size, which read_memory relies on.
  std::size_t pos = 0;
  std::vector<std::uint8_t>* out = nullptr;  // when encoding
  // A fixed array, so recording an error needs no allocation and the text survives the jump.
  char message[200] = {};
};

// Result of one decode. pixels holds four bytes per pixel for Want::RGBA and one for
// Want::INDICES; the palette is filled only for the latter. rows points into pixels.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<png_bytep> rows;
  Rgba palette[256];
  int palette_size = 0;
};

enum class Want { RGBA, INDICES };

// Copies the message, cut to 199 characters, before jumping, so it may live in the frame being
// abandoned. The jump lands in the setjmp branch of the running session, which frees the libpng
// structs.
[[noreturn]] void fail(Session& s, const char* message) {
  std::snprintf(s.message, sizeof s.message, "%s", message);
  png_longjmp(s.png, 1);
}

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* s = static_cast<Session*>(png_get_error_ptr(png));
  fail(*s, message ? message : "png error");
}

void on_warning(png_structp, png_const_charp) {}  // ancillary chunk trouble: the picture is still fine

void read_memory(png_structp png, png_bytep out, std::size_t n) {
  auto* s = static_cast<Session*>(png_get_io_ptr(png));
  // Comparing with the remaining bytes avoids the overflow that pos + n could have. With size 100
  // and pos 90, a request for 11 bytes fails.
  if (n > s->size - s->pos) png_error(png, "truncated data");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

void write_memory(png_structp png, png_bytep in, std::size_t n) {
  auto* s = static_cast<Session*>(png_get_io_ptr(png));
  // A C++ exception must not unwind through libpng's C frames, so a failed allocation becomes a
  // libpng error.
  try {
    s->out->insert(s->out->end(), in, in + n);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void flush_memory(png_structp) {}

std::string lower(const char* text) {
  std::string s(text);
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reports lack of memory as false, which lets decode_session leave through fail() like its other
// errors.
template <typename T>
bool try_resize(std::vector<T>& v, std::size_t n) {
  try {
    v.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool decode_session(Session& s, Want want, Decoded& d) {
  // This only peeks: pos stays 0, so libpng reads the signature again itself.
  if (s.size < 8 || png_sig_cmp(s.data, 0, 8) != 0) {
    std::snprintf(s.message, sizeof s.message, "not a png file");
    return false;
  }
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, on_error, on_warning);
  if (!s.png) {
    std::snprintf(s.message, sizeof s.message, "out of memory");
    return false;
  }
  s.info = png_create_info_struct(s.png);
  if (!s.info) {
    png_destroy_read_struct(&s.png, nullptr, nullptr);
    std::snprintf(s.message, sizeof s.message, "out of memory");
    return false;
  }
  // Later libpng errors and fail() calls return here with s.message already filled. The two
  // failures above come before this point and clean up by hand.
  if (setjmp(png_jmpbuf(s.png))) {
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    return false;
  }
  png_set_read_fn(s.png, &s, read_memory);
  // Bounds on ancillary chunks, whatever the library was built with.
  png_set_chunk_malloc_max(s.png, 8u << 20);
  png_set_chunk_cache_max(s.png, 1000);
  png_read_info(s.png, s.info);

  png_uint_32 w = 0, h = 0;
  int bit_depth = 0, color_type = 0, interlace = 0;
  png_get_IHDR(s.png, s.info, &w, &h, &bit_depth, &color_type, &interlace, nullptr, nullptr);
  // The sides are compared unsigned first, so the casts to int can't turn a huge value negative.
  if (w > static_cast<png_uint_32>(MAX_IMAGE_SIDE) || h > static_cast<png_uint_32>(MAX_IMAGE_SIDE) ||
      !image_size_allowed(static_cast<int>(w), static_cast<int>(h))) {
    char text[80];
    std::snprintf(text, sizeof text, "picture too large (%ux%u)", static_cast<unsigned>(w), static_cast<unsigned>(h));
    fail(s, text);
  }
  d.width = static_cast<int>(w);
  d.height = static_cast<int>(h);

  std::size_t bytes_per_pixel = 4;
  if (want == Want::INDICES) {
    if (color_type != PNG_COLOR_TYPE_PALETTE) fail(s, "not a palette png");
    // Spreads packed indices to one byte each without scaling: a 2-bit index 3 stays 3.
    if (bit_depth < 8) png_set_packing(s.png);
    bytes_per_pixel = 1;
  } else {
    // Whatever the colour type, these steps end in 8-bit RGBA. A 2-bit grey picture without tRNS
    // is expanded to 8 bits, tripled to RGB and given a 0xFF filler byte as alpha. With tRNS,
    // alpha comes from that chunk and no filler is added.
    const bool has_trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (has_trns) png_set_tRNS_to_alpha(s.png);
    if (bit_depth == 16) png_set_scale_16(s.png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
    if ((color_type & PNG_COLOR_MASK_ALPHA) == 0 && !has_trns) png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
  }
  // Must come before png_read_update_info; png_read_image then runs all passes of an interlaced
  // picture.
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  const std::size_t row_bytes = static_cast<std::size_t>(w) * bytes_per_pixel;
  // libpng writes this many bytes through each row pointer, so a mismatch with the size allocated
  // below would overrun the buffer.
  if (png_get_rowbytes(s.png, s.info) != row_bytes) fail(s, "unexpected row layout");

  if (!try_resize(d.pixels, row_bytes * h) || !try_resize(d.rows, h)) fail(s, "out of memory");
  // Taken only after pixels has its final size, as a resize could move the buffer.
  for (png_uint_32 y = 0; y < h; ++y) d.rows[y] = d.pixels.data() + y * row_bytes;
  png_read_image(s.png, d.rows.data());
  // Reads on to the end chunk, so a file cut off after its pixel data fails too.
  png_read_end(s.png, nullptr);

  if (want == Want::INDICES) {
    // Opaque black is the default for entries the file leaves undefined.
    for (auto& c : d.palette) c = {0, 0, 0, 255};
    png_colorp plte = nullptr;
    int n = 0;
    if (png_get_PLTE(s.png, s.info, &plte, &n) != 0 && plte) {
      d.palette_size = std::clamp(n, 0, 256);
      // plte and trns belong to the libpng structs, so their values are copied before those are
      // destroyed.
      for (int i = 0; i < d.palette_size; ++i) d.palette[i] = {plte[i].red, plte[i].green, plte[i].blue, 255};
    }
    png_bytep trns = nullptr;
    int trns_n = 0;
    if (png_get_tRNS(s.png, s.info, &trns, &trns_n, nullptr) != 0 && trns) {
      // tRNS may be shorter than the palette: with two values, entries 0 and 1 get their alpha and
      // the others stay at 255.
      for (int i = 0; i < std::min(trns_n, 256); ++i) d.palette[i].a = trns[i];
    }
  }
  png_destroy_read_struct(&s.png, &s.info, nullptr);
  return true;
}

bool decode(std::span<const std::uint8_t> data, Want want, Decoded& d, const std::string& what, std::string* error) {
  Session s;
  s.data = data.data();
  s.size = data.size();
  if (decode_session(s, want, d)) return true;
  const std::string reason = lower(s.message);
  platform::log("PNG: cannot decode " + what + ": " + reason);
  if (error) *error = reason;
  return false;
}

std::string describe(std::span<const std::uint8_t> data) {
  return "data (" + std::to_string(data.size()) + " bytes)";
}

std::optional<std::vector<std::uint8_t>> read_png_file(const std::string& path, std::string* error) {
  // An unknown size isn't an error here; the read below then decides.
  const auto size = platform::fs::file_size(path);
  if (size && *size > MAX_PNG_FILE_BYTES) {
    platform::log("PNG: cannot decode " + path + ": file too large");
    if (error) *error = "file too large";
    return std::nullopt;
  }
  std::string why;
  auto bytes = platform::fs::read_bytes(path, &why);
  if (!bytes) {
    platform::log("PNG: cannot read " + path + ": " + why);
    if (error) *error = why;
  }
  return bytes;
}

// Takes the pixels out of d, which is spent afterwards. Filling the fields directly avoids
// allocating and zeroing a second buffer.
std::optional<Image> to_image(Decoded& d) {
  Image img;
  img.width = d.width;
  img.height = d.height;
  img.pixels = std::move(d.pixels);
  return img;
}

std::optional<IndexedImage> to_indexed(Decoded& d) {
  IndexedImage img;
  img.width = d.width;
  img.height = d.height;
  img.indices = std::move(d.pixels);
  img.palette.assign(std::begin(d.palette), std::end(d.palette));
  img.palette_size = d.palette_size;
  return img;
}

// rows must hold image.height pointers to rows of width * 4 bytes, matching the 8-bit RGBA header
// written here.
bool encode_session(Session& s, const Image& image, std::vector<png_bytep>& rows) {
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, on_error, on_warning);
  if (!s.png) {
    std::snprintf(s.message, sizeof s.message, "out of memory");
    return false;
  }
  s.info = png_create_info_struct(s.png);
  if (!s.info) {
    png_destroy_write_struct(&s.png, nullptr);
    std::snprintf(s.message, sizeof s.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(s.png))) {
    png_destroy_write_struct(&s.png, &s.info);
    return false;
  }
  png_set_write_fn(s.png, &s, write_memory, flush_memory);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(s.png, 6);
  png_write_info(s.png, s.info);
  png_write_image(s.png, rows.data());
  png_write_end(s.png, nullptr);
  png_destroy_write_struct(&s.png, &s.info);
  return true;
}

}  // namespace

std::optional<Image> decode_png(std::span<const std::uint8_t> data, std::string* error) {
  Decoded d;
  if (!decode(data, Want::RGBA, d, describe(data), error)) return std::nullopt;
  return to_image(d);
}

std::optional<Image> load_png(const std::string& path, std::string* error) {
  auto bytes = read_png_file(path, error);
  if (!bytes) return std::nullopt;
  Decoded d;
  if (!decode(*bytes, Want::RGBA, d, path, error)) return std::nullopt;
  return to_image(d);
}

std::optional<IndexedImage> decode_png_indexed(std::span<const std::uint8_t> data, std::string* error) {
  Decoded d;
  if (!decode(data, Want::INDICES, d, describe(data), error)) return std::nullopt;
  return to_indexed(d);
}

std::optional<IndexedImage> load_png_indexed(const std::string& path, std::string* error) {
  auto bytes = read_png_file(path, error);
  if (!bytes) return std::nullopt;
  Decoded d;
  if (!decode(*bytes, Want::INDICES, d, path, error)) return std::nullopt;
  return to_indexed(d);
}

std::optional<std::vector<std::uint8_t>> encode_png(const Image& image, std::string* error) {
  auto refuse = [&](const std::string& reason) -> std::optional<std::vector<std::uint8_t>> {
    platform::log("PNG: cannot encode: " + reason);
    if (error) *error = reason;
    return std::nullopt;
  };
  // Guards the row pointers below: the fields are public, and a buffer shorter than they claim
  // would be read past its end.
  if (!image.valid()) return refuse("invalid image");
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y)  // libpng takes non-const rows but only reads them when writing
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.row(y));
  Session s;
  s.out = &out;
  if (!encode_session(s, image, rows)) return refuse(lower(s.message));
  return out;
}

bool save_png(const Image& image, const std::string& path, std::string* error) {
  std::string why;
  auto bytes = encode_png(image, &why);
  if (bytes) {
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (platform::fs::write_atomic(path, view, &why)) return true;
    // Only a write failure is logged here, since encode_png has already logged its own; both leave
    // their reason in why.
    platform::log("PNG: cannot write " + path + ": " + why);
  }
  if (error) *error = why;
  return false;
}

}  // namespace platform::media
