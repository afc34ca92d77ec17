#pragma once
// A texture is an RGBA8 picture held on the CPU side; the GL renderer uploads it when it is first
// drawn and again (glTexSubImage2D into the same GL texture) after each change. So textures can
// be made and changed anywhere on the UI thread, with or without a window, and headless tests
// see their pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gfx {

enum class Filter { Nearest, Linear };

// Counts every change of any texture's pixels, size or filter and of any shader uniform's value:
// the frame driver draws again when it moved since the last frame it drew. UI thread only.
std::uint64_t content_generation();
void content_changed();

class Texture {
 public:
  // A w × h texture from `rgba` (w*h*4 bytes, rows top to bottom), or transparent black when
  // rgba is null. Sizes below 1 become 1 (logged).
  static std::shared_ptr<Texture> create(int width, int height, const std::uint8_t* rgba = nullptr,
                                         Filter filter = Filter::Linear);
  static std::shared_ptr<Texture> create(int width, int height, const std::vector<std::uint8_t>& rgba,
                                         Filter filter = Filter::Linear);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Filter filter() const { return filter_; }
  void set_filter(Filter f);

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Replaces all pixels in place (same size; no reallocation). False and logged when `size`
  // is not width*height*4.
  bool update(const std::uint8_t* rgba, std::size_t size);
  bool update(const std::vector<std::uint8_t>& rgba) { return update(rgba.data(), rgba.size()); }
  // Replaces a sub-rectangle; `stride` is the source row length in bytes (0: w*4). False when
  // the rectangle is not inside the texture. Only the rows it touches are uploaded again.
  bool update_region(int x, int y, int w, int h, const std::uint8_t* rgba, int stride = 0);
  // Direct write access; call mark_changed() afterwards.
  std::uint8_t* mutable_pixels() { return pixels_.data(); }
  void mark_changed() { changed_everywhere(); }
  // Changes the size (reallocates; contents become transparent).
  void resize(int width, int height);

  // Bumped by every change of pixels, size or filter.
  std::uint64_t version() const { return version_; }

  // The GL renderer's record of this texture (0 until first drawn with a GL renderer).
  unsigned gl_id() const { return gpu_.id; }
  struct GpuSlot {
    unsigned id = 0;
    std::uint64_t uploaded_version = 0;
    int width = 0;
    int height = 0;
    Filter filter = Filter::Linear;
    bool filter_set = false;
    unsigned context = 0;  // which renderer made `id` (ids of an ended context are stale)
    // Rows [changed_y0, changed_y1) changed since the last upload; all of them when changed_all.
    bool changed_all = true;
    int changed_y0 = 0;
    int changed_y1 = 0;
  };
  GpuSlot& gpu_slot() const { return gpu_; }

 private:
  void bump_version();
  Texture(int w, int h, Filter f);
  void changed_everywhere();
  int width_;
  int height_;
  Filter filter_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t version_ = 1;
  mutable GpuSlot gpu_;
};

using TexturePtr = std::shared_ptr<Texture>;

// GL texture names of dropped textures, deleted by the GL renderer at its next frame (textures
// may die where no context is current). `context` is the renderer generation that made the name.
void queue_gl_texture_release(unsigned id, unsigned context);
// Takes the queued names of one renderer generation; names of other generations are dropped.
void take_released_gl_textures(unsigned context, std::vector<unsigned>& out);

}  // namespace platform::gfx
