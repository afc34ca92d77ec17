#include "platform/gfx/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/log.h"

namespace platform::gfx {

namespace {

// Transparent white, see add().
void clear_rows(std::uint8_t* px, std::size_t texels) {
  for (std::size_t i = 0; i < texels; ++i) {
    px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
    px[i * 4 + 3] = 0;
  }
}

// A shelf takes a bitmap no taller than itself and not much shorter, so short glyphs (dots,
// dashes) do not spend the rows of tall ones.
bool shelf_takes(int shelf_h, int h) { return shelf_h >= h && shelf_h <= std::max(2 * h, h + 8); }

}  // namespace

GlyphAtlas::GlyphAtlas(AtlasLimits limits) : limits_(limits) {
  limits_.max_side = std::clamp(limits_.max_side, 1, 16384);
  limits_.first_side = std::clamp(limits_.first_side, 1, limits_.max_side);
  limits_.max_pages = std::max(1, limits_.max_pages);
}

void GlyphAtlas::add_page() {
  Page p;
  p.texture = Texture::create(limits_.first_side, limits_.first_side, nullptr, Filter::Linear);
  clear_rows(p.texture->mutable_pixels(), std::size_t(limits_.first_side) * limits_.first_side);
  p.texture->mark_changed();
  pages_.push_back(std::move(p));
}

bool GlyphAtlas::place(Page& p, int w, int h, int& x, int& y) {
  const int side = p.texture->width();
  Shelf* best = nullptr;
  for (auto& s : p.shelves) {
    if (s.x + w <= side && shelf_takes(s.h, h) && (!best || s.h < best->h)) best = &s;
  }
  if (!best && p.used_h + h <= side && w <= side) {
    p.shelves.push_back({p.used_h, h, 0});
    p.used_h += h;
    best = &p.shelves.back();
  }
  if (!best) return false;
  x = best->x;
  y = best->y;
  best->x += w;
  return true;
}

bool GlyphAtlas::grow(Page& p) {
  Texture& t = *p.texture;
  const int old_side = t.width();
  if (old_side >= limits_.max_side) return false;
  const int side = std::min(limits_.max_side, old_side * 2);
  std::vector<std::uint8_t> old = t.pixels();
  t.resize(side, side);
  clear_rows(t.mutable_pixels(), std::size_t(side) * side);
  t.update_region(0, 0, old_side, old_side, old.data());
  ++resizes_;
  return true;
}

AtlasSlot GlyphAtlas::add(int w, int h, const std::uint8_t* rgba, int stride) {
  if (w <= 0 || h <= 0 || !rgba) return {};
  if (w > limits_.max_side || h > limits_.max_side) {
    platform::log("Fonts: a " + std::to_string(w) + "x" + std::to_string(h) +
                  " glyph is larger than a glyph atlas page; it is not drawn");
    return {};
  }
  if (pages_.empty()) add_page();
  int x = 0, y = 0;
  Page* target = nullptr;
  for (auto& p : pages_) {
    if (place(p, w, h, x, y)) {
      target = &p;
      break;
    }
  }
  while (!target && grow(pages_.back())) {
    if (place(pages_.back(), w, h, x, y)) target = &pages_.back();
  }
  if (!target) {
    // A new page, or when there may be no more, all of them emptied and packing from the first.
    if (int(pages_.size()) < limits_.max_pages) {
      add_page();
      target = &pages_.back();
    } else {
      clear();
      target = &pages_.front();
    }
    // Only the last page can still be below its largest side.
    while (!place(*target, w, h, x, y)) {
      if (target != &pages_.back() || !grow(*target)) return {};
    }
  }
  target->texture->update_region(x, y, w, h, rgba, stride);
  return {target->texture.get(), x, y, w, h};
}

void GlyphAtlas::clear() {
  for (auto& p : pages_) {
    p.shelves.clear();
    p.used_h = 0;
    Texture& t = *p.texture;
    clear_rows(t.mutable_pixels(), std::size_t(t.width()) * t.height());
    t.mark_changed();
  }
  ++generation_;
}

}  // namespace platform::gfx
