/*
 * Keeps RGBA pixels on the CPU and records what the renderer has to upload. Each successful change
 * ends in bump_version, which raises the texture's own version and the global content counter.
 * Beside that, the GPU slot notes either a span of changed rows or that everything changed.
 * Destruction only queues the GL name together with its context.
 */
#include "platform/gfx/texture.h"

#include "platform/gfx/gl_name_queue.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sys/log.h"

namespace platform::gfx {

namespace {
GlNameQueue& released_names() {
  // Deliberately left undeleted: textures held by static objects may be destroyed after other
  // statics and still need the queue.
  static auto* q = new GlNameQueue;
  return *q;
}

// Bounded so that a bad size cannot ask for gigabytes.
constexpr int kMaxSide = 16384;

int sane_side(int v, const char* what) {
  if (v >= 1 && v <= kMaxSide) return v;
  platform::log(std::string("Texture: bad ") + what + " " + std::to_string(v) + ", using 1");
  return 1;
}
}  // namespace

void queue_gl_texture_release(unsigned id, unsigned context) { released_names().queue(id, context); }

void take_released_gl_textures(unsigned context, std::vector<unsigned>& out) { released_names().take(context, out); }

// Expects sides that have passed sane_side; a negative one would turn into a huge size_t here.
Texture::Texture(int w, int h, Filter f) : width_(w), height_(h), filter_(f), pixels_(std::size_t(w) * h * 4, 0) {}

Texture::~Texture() { queue_gl_texture_release(gpu_.id, gpu_.context); }

std::shared_ptr<Texture> Texture::create(int width, int height, const std::uint8_t* rgba, Filter filter) {
  int w = sane_side(width, "width");
  int h = sane_side(height, "height");
  std::shared_ptr<Texture> t(new Texture(w, h, filter));
  // Copies only if neither side was corrected. With a replaced side the caller's buffer no longer
  // matches the pixel count, so the texture stays transparent black.
  if (rgba && w == width && h == height) std::memcpy(t->pixels_.data(), rgba, t->pixels_.size());
  return t;
}

std::shared_ptr<Texture> Texture::create(int width, int height, const std::vector<std::uint8_t>& rgba,
                                         Filter filter) {
  // Negative sides count as 0, so the casts cannot wrap to huge values. A 0x5 size with an empty
  // vector passes, and the other overload then makes a blank 1x5 texture.
  if (rgba.size() != std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 4) {
    platform::log("Texture: " + std::to_string(rgba.size()) + " bytes do not make a " + std::to_string(width) + "x" +
                  std::to_string(height) + " picture");
    return create(width, height, nullptr, filter);
  }
  return create(width, height, rgba.data(), filter);
}

namespace {
std::uint64_t g_content_generation = 0;
}

std::uint64_t content_generation() { return g_content_generation; }
void content_changed() { ++g_content_generation; }

void Texture::bump_version() {
  ++version_;
  content_changed();
}

void Texture::changed_everywhere() {
  gpu_.changed_all = true;
  bump_version();
}

void Texture::set_filter(Filter f) {
  // Setting the same filter again must not move the counters, or it would cause a needless redraw.
  if (f == filter_) return;
  filter_ = f;
  bump_version();
}

bool Texture::update(const std::uint8_t* rgba, std::size_t size) {
  if (!rgba || size != pixels_.size()) {
    platform::log("Texture: update with " + std::to_string(size) + " bytes for a " + std::to_string(width_) + "x" +
                  std::to_string(height_) + " texture ignored");
    return false;
  }
  std::memcpy(pixels_.data(), rgba, size);
  changed_everywhere();
  return true;
}

bool Texture::update_region(int x, int y, int w, int h, const std::uint8_t* rgba, int stride) {
  if (!rgba || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width_ || y + h > height_) {
    platform::log("Texture: region update outside the texture ignored");
    return false;
  }
  if (stride <= 0) stride = w * 4;
  for (int row = 0; row < h; ++row) {
    // Source rows advance by stride, target rows by the texture width. In a texture 100 wide, x =
    // 10 and y = 2 put the first row at byte (2 * 100 + 10) * 4 = 840.
    std::memcpy(pixels_.data() + (std::size_t(y + row) * width_ + x) * 4, rgba + std::size_t(row) * stride,
                std::size_t(w) * 4);
  }
  if (!gpu_.changed_all) {
    // An empty span must be replaced, not merged: min with its initial 0 would pull in the rows
    // from the top. Otherwise the spans are joined, so rows [2, 5) and then [10, 12) become [2,
    // 12), including the untouched rows between.
    bool none = gpu_.changed_y1 <= gpu_.changed_y0;
    gpu_.changed_y0 = none ? y : std::min(gpu_.changed_y0, y);
    gpu_.changed_y1 = none ? y + h : std::max(gpu_.changed_y1, y + h);
  }
  bump_version();
  return true;
}

void Texture::resize(int width, int height) {
  width_ = sane_side(width, "width");
  height_ = sane_side(height, "height");
  // Clears the pixels even when the size stays the same. The whole texture is then marked, as a
  // row span recorded for the old size means nothing for the new one.
  pixels_.assign(std::size_t(width_) * height_ * 4, 0);
  changed_everywhere();
}

}  // namespace platform::gfx
