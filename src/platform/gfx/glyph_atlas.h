#pragma once
// Glyph bitmaps packed into a few shared textures ("pages"), so that all the text drawn with one
// font chain can go out in one draw call. Bitmaps are placed on shelves (rows as tall as their
// tallest bitmap). A page starts small and doubles its side, keeping what it holds, up to
// `max_side`; then a new page begins. When `max_pages` pages are full, every page is emptied and
// generation() changes: whoever holds slots must ask for them again. Pages are never freed while
// the atlas lives, so a slot's page pointer stays valid (its contents may not). UI thread.
#include <cstdint>
#include <vector>

#include "platform/gfx/texture.h"

namespace platform::gfx {

struct AtlasLimits {
  int first_side = 256;
  int max_side = 1024;
  int max_pages = 4;
};

struct AtlasSlot {
  const Texture* page = nullptr;  // null: not placed (bitmap larger than a page)
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(AtlasLimits limits = {});

  // Copies a w × h RGBA bitmap (rows `stride` bytes apart) in. Texels outside the placed bitmaps
  // are white with zero alpha, so that filtering at glyph edges keeps a monochrome glyph's white.
  AtlasSlot add(int w, int h, const std::uint8_t* rgba, int stride);
  // Empties every page and changes generation().
  void clear();

  std::uint64_t generation() const { return generation_; }
  // Bumped each time a page grows: texel positions stay, but 0..1 coordinates made from them
  // before are stale.
  std::uint64_t resizes() const { return resizes_; }
  int page_count() const { return int(pages_.size()); }
  const Texture& page(int i) const { return *pages_[std::size_t(i)].texture; }
  const AtlasLimits& limits() const { return limits_; }

 private:
  struct Shelf {
    int y = 0;
    int h = 0;
    int x = 0;  // next free column
  };
  struct Page {
    TexturePtr texture;
    std::vector<Shelf> shelves;
    int used_h = 0;  // rows taken by shelves
  };
  bool place(Page& p, int w, int h, int& x, int& y);
  bool grow(Page& p);
  void add_page();

  AtlasLimits limits_;
  std::vector<Page> pages_;
  std::uint64_t generation_ = 1;
  std::uint64_t resizes_ = 0;
};

}  // namespace platform::gfx
