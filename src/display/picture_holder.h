#pragma once
// "displayContainer": the 128 × 128 item that carries the console's picture (sampled nearest).
// Its origin is its top-left corner, or its centre while `centered` (landscape). Its child
// "DisplayFrame" is always hidden. Pointer events pass through it: the hub maps them through
// get_display_rect().
#include "platform/gfx/texture.h"
#include "platform/ui/control.h"

namespace display {

class PictureHolder : public platform::ui::Control {
 public:
  static constexpr float SIDE = 128;
  PictureHolder();

  void set_picture(platform::gfx::TexturePtr picture) {
    picture_ = std::move(picture);
    mark_changed();
  }
  const platform::gfx::TexturePtr& picture() const { return picture_; }
  bool centered() const { return centered_; }
  void set_centered(bool on) {
    centered_ = on;
    mark_changed();
  }
  // The 128 × 128 square in local units.
  platform::Rect picture_rect() const;
  platform::Rect local_rect() const override { return picture_rect(); }

 protected:
  void draw(platform::ui::DrawContext& ctx) override;

 private:
  platform::gfx::TexturePtr picture_;
  bool centered_ = false;
};

}  // namespace display
