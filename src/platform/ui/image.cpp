/*
 * Works out where a picture goes and which part of its texture shows, then issues the draw calls.
 * place_image() does the arithmetic on plain sizes, relative to the region; TextureImage::draw()
 * adds the region's origin and the flips, and tiles by itself. The nine-patch picture leaves its
 * slicing to the renderer and only reserves room for its margins.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

ImagePlacement place_image(StretchMode mode, Vec2 box, float tw, float th) {
  ImagePlacement p{{0, 0, box.x, box.y}, {0, 0, tw, th}};
  // Guards the divisions by tw and th below; the whole box and the unscaled source stand as they
  // are.
  if (tw <= 0 || th <= 0) return p;
  switch (mode) {
    case StretchMode::SCALE:
      break;
    case StretchMode::TILE:
    case StretchMode::KEEP:
      p.dst = {0, 0, tw, th};
      break;
    case StretchMode::KEEP_CENTERED:
      // The origin is kept on whole units and turns negative for a texture larger than the box: 15
      // wide in 10 starts at -3.
      p.dst = {std::floor((box.x - tw) / 2), std::floor((box.y - th) / 2), tw, th};
      break;
    case StretchMode::KEEP_ASPECT:
    case StretchMode::KEEP_ASPECT_CENTERED: {
      // The smaller ratio fits both ways: a 100×50 texture in a 200×200 box gets k = min(2, 4) = 2
      // and is drawn 200×100.
      float k = std::min(box.x / tw, box.y / th);
      float w = tw * k, h = th * k;
      p.dst = {0, 0, w, h};
      if (mode == StretchMode::KEEP_ASPECT_CENTERED) p.dst = {(box.x - w) / 2, (box.y - h) / 2, w, h};
      break;
    }
    case StretchMode::KEEP_ASPECT_COVERED: {
      // The whole box is covered; the part of the texture that shows is centred.
      float k = std::max(box.x / tw, box.y / th);
      // The same texture and box give k = 4 here, so 50×50 texels show, starting at x = 25.
      float sw = box.x / k, sh = box.y / k;
      p.src = {(tw - sw) / 2, (th - sh) / 2, sw, sh};
      break;
    }
  }
  return p;
}

TextureImage::TextureImage(std::string name, gfx::TexturePtr texture)
    : Control(std::move(name)), texture_(std::move(texture)) {
  set_pointer_filter(PointerFilter::IGNORE);
}

void TextureImage::set_texture(gfx::TexturePtr t) {
  mark_changed();
  texture_ = std::move(t);
  // While the texture's size is ignored, a new picture cannot change the minimum size, so no
  // layout is needed.
  if (!ignore_size_) queue_layout();
}

void TextureImage::set_region(const Rect& r) {
  mark_changed();
  region_ = r;
  if (!ignore_size_) queue_layout();
}

void TextureImage::set_ignore_texture_size(bool on) {
  mark_changed();
  ignore_size_ = on;
  queue_layout();
}

Rect TextureImage::region() const {
  if (!texture_) return {};
  if (!region_.empty()) return region_;
  return {0, 0, float(texture_->width()), float(texture_->height())};
}

Vec2 TextureImage::content_minimum_size() const {
  if (ignore_size_ || !texture_) return {0, 0};
  Rect r = region();
  return {r.w, r.h};
}

void TextureImage::draw(DrawContext& ctx) {
  if (!texture_ || size().x <= 0 || size().y <= 0) return;
  Rect reg = region();
  Color c = color_ * ctx.modulate;
  auto flipped = [&](Rect src) {
    // A negative extent mirrors the picture.
    if (flip_h_) src = {src.x + src.w, src.y, -src.w, src.h};
    // Carries along a width that the horizontal flip made negative, so both flips combine.
    if (flip_v_) src = {src.x, src.y + src.h, src.w, -src.h};
    return src;
  };
  if (mode_ == StretchMode::TILE) {
    // Whole tiles, then cut ones at the right and bottom edges; bounded for tiny textures.
    const float tw = reg.w, th = reg.h;
    if (tw < 1 || th < 1) return;
    int cols = int(std::ceil(size().x / tw)), rows = int(std::ceil(size().y / th));
    if (cols * rows > 4096) return;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < cols; ++i) {
        float x = float(i) * tw, y = float(j) * th;
        // Source and destination are cut alike, so an edge tile is cropped and not squeezed:
        // 32-wide tiles in a width of 100 make 4 columns, the last 4 wide.
        float w = std::min(tw, size().x - x), h = std::min(th, size().y - y);
        ctx.renderer.draw_texture(*texture_, flipped({reg.x, reg.y, w, h}), {x, y, w, h}, c);
      }
    return;
  }
  ImagePlacement p = place_image(mode_, size(), reg.w, reg.h);
  Rect src{reg.x + p.src.x, reg.y + p.src.y, p.src.w, p.src.h};
  // These two keep the texture's size whatever the box, so they can reach outside the control.
  bool clip = mode_ == StretchMode::KEEP || mode_ == StretchMode::KEEP_CENTERED;
  if (clip) ctx.renderer.push_clip(local_rect());
  ctx.renderer.draw_texture(*texture_, flipped(src), p.dst, c);
  if (clip) ctx.renderer.pop_clip();
}

NinePatchImage::NinePatchImage(std::string name, gfx::TexturePtr texture)
    : Control(std::move(name)), texture_(std::move(texture)) {
  set_pointer_filter(PointerFilter::IGNORE);
}

void NinePatchImage::set_patch_margins(const gfx::Sides& m) {
  mark_changed();
  margins_ = m;
  queue_layout();
}

Vec2 NinePatchImage::content_minimum_size() const {
  // Below this size the margins of opposite edges would overlap.
  return {margins_.left + margins_.right, margins_.top + margins_.bottom};
}

void NinePatchImage::draw(DrawContext& ctx) {
  if (!texture_) return;
  Rect src = region_.empty() ? Rect(0, 0, float(texture_->width()), float(texture_->height())) : region_;
  ctx.renderer.draw_nine_patch(*texture_, src, local_rect(), margins_, color_ * ctx.modulate, draw_center_);
}

}  // namespace platform::ui
