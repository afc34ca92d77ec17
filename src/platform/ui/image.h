#pragma once
// Pictures: a texture drawn in a control with a stretch mode, and a nine-patch picture whose
// corners keep their size.
#include <string>

#include "platform/gfx/renderer.h"
#include "platform/gfx/texture.h"
#include "platform/ui/control.h"

namespace platform::ui {

enum class StretchMode {
  SCALE,                 // fills the control, aspect ignored
  KEEP,                  // texture size, top-left
  KEEP_CENTERED,         // texture size, centred
  KEEP_ASPECT,           // as large as fits, aspect kept, top-left
  KEEP_ASPECT_CENTERED,  // as large as fits, aspect kept, centred
  KEEP_ASPECT_COVERED,   // covers the control, aspect kept, centred and cropped
  TILE,                  // repeated at texture size from the top-left
};

// Destination and source rectangles for drawing a `tex_w` × `tex_h` region into `box` (local
// units) with `mode`; TILE is left to the caller (one tile at the origin). Pure, for tests.
struct ImagePlacement {
  Rect dst;
  Rect src;  // relative to the region's origin
};
ImagePlacement place_image(StretchMode mode, Vec2 box, float tex_w, float tex_h);

class TextureImage : public Control {
 public:
  explicit TextureImage(std::string name = {}, gfx::TexturePtr texture = nullptr);

  void set_texture(gfx::TexturePtr t);
  const gfx::TexturePtr& texture() const { return texture_; }
  // Part of the texture to draw (empty: all of it).
  void set_region(const Rect& r);
  void set_stretch_mode(StretchMode m) {
    mode_ = m;
    mark_changed();
  }
  StretchMode stretch_mode() const { return mode_; }
  // The minimum size is the texture's size unless this is on.
  void set_ignore_texture_size(bool on);
  void set_color(Color c) {
    color_ = c;
    mark_changed();
  }
  void set_flip(bool horizontal, bool vertical) {
    flip_h_ = horizontal;
    flip_v_ = vertical;
    mark_changed();
  }

 protected:
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;

 private:
  Rect region() const;

  gfx::TexturePtr texture_;
  Rect region_;
  StretchMode mode_ = StretchMode::SCALE;
  bool ignore_size_ = false;
  bool flip_h_ = false, flip_v_ = false;
  Color color_ = Color::white();
};

class NinePatchImage : public Control {
 public:
  explicit NinePatchImage(std::string name = {}, gfx::TexturePtr texture = nullptr);

  void set_texture(gfx::TexturePtr t) {
    texture_ = std::move(t);
    mark_changed();
  }
  const gfx::TexturePtr& texture() const { return texture_; }
  void set_region(const Rect& r) {
    region_ = r;
    mark_changed();
  }
  // Texels of the picture at each edge that keep their size.
  void set_patch_margins(const gfx::Sides& m);
  const gfx::Sides& patch_margins() const { return margins_; }
  void set_draw_center(bool on) {
    draw_center_ = on;
    mark_changed();
  }
  void set_color(Color c) {
    color_ = c;
    mark_changed();
  }

 protected:
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;

 private:
  gfx::TexturePtr texture_;
  Rect region_;
  gfx::Sides margins_;
  bool draw_center_ = true;
  Color color_ = Color::white();
};

}  // namespace platform::ui
