/*
 * Rasterises SVG data through librsvg onto a Cairo surface and converts the pixels into an Image.
 * Both public functions end in render(), which checks the input, parses it, draws it and then
 * copies the pixels row by row. Failures go through fail(), so logging and the error text stay in
 * one place, while smart pointers release the library objects on each way out.
 */
#include "platform/media/svg.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <memory>

#include "platform/sys/files.h"
#include "platform/sys/log.h"

namespace platform::media {

namespace {

struct GObjectFree {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Takes ownership of the error and frees it, so the caller must not use the pointer afterwards.
// Trailing newlines and spaces are cut to keep the log tidy. A null error gives "unknown error".
std::string take_message(GError* e) {
  std::string text = e && e->message ? e->message : "unknown error";
  if (e) g_error_free(e);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::optional<Image> fail(const std::string& what, const std::string& why, std::string* error) {
  platform::log("Svg: cannot draw " + what + ": " + why);
  if (error) *error = why;
  return std::nullopt;
}

std::optional<Image> render(std::span<const std::uint8_t> data, int width, int height, const std::string& what,
                            std::string* error) {
  if (!image_size_allowed(width, height))
    return fail(what, "size " + std::to_string(width) + "x" + std::to_string(height) + " not allowed", error);
  if (data.empty()) return fail(what, "empty file", error);

  // From memory and without a base address: the picture cannot pull in other files.
  GError* err = nullptr;
  std::unique_ptr<RsvgHandle, GObjectFree> handle(rsvg_handle_new_from_data(data.data(), data.size(), &err));
  if (!handle) return fail(what, take_message(err), error);

  // Cairo reports failure through an error surface rather than a null pointer, hence the status
  // check that follows.
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(what, cairo_status_to_string(cairo_surface_status(surface.get())), error);
  {
    // The context lives in its own block so that it is gone before the surface is flushed and its
    // pixels are read.
    std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &err)) return fail(what, take_message(err), error);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return fail(what, cairo_status_to_string(cairo_status(cr.get())), error);
  }
  cairo_surface_flush(surface.get());

  // Cairo keeps native-endian 0xAARRGGBB words with premultiplied colour.
  Image out(width, height);
  const unsigned char* src = cairo_image_surface_get_data(surface.get());
  // A row may be padded, so the step between rows comes from Cairo, not from width * 4.
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    const auto* words = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * stride);
    std::uint8_t* dst = out.row(y);
    for (int x = 0; x < width; ++x, dst += 4) {
      const std::uint32_t p = words[x];
      const std::uint32_t a = p >> 24;
      if (a == 0) continue;  // Image starts transparent black
      // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives (16320 + 64)
      // / 128 = 128. The clamp catches a colour above its alpha, and the skip above keeps a from
      // being zero here.
      auto straight = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
      dst[0] = straight((p >> 16) & 0xff);
      dst[1] = straight((p >> 8) & 0xff);
      dst[2] = straight(p & 0xff);
      dst[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

}  // namespace

std::optional<Image> render_svg(std::span<const std::uint8_t> data, int width, int height, std::string* error) {
  return render(data, width, height, "picture in memory", error);
}

std::optional<Image> load_svg(const std::string& path, int width, int height, std::string* error) {
  std::string why;
  auto bytes = platform::fs::read_bytes(path, &why);
  if (!bytes) return fail(path, why, error);
  return render(*bytes, width, height, path, error);
}

}  // namespace platform::media
