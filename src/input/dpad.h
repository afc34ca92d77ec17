#pragma once
// The eight-way d-pad: a touch or a held left button picks a direction from where it lies off
// the centre, and the d-pad holds the arrow keys of that direction through the hub's key state,
// letting go of the old ones before pressing the new. Lit slices of the lit picture show what is
// held. It lets go of everything on lift, when the pointer leaves it and when it is hidden.
//
// Theme type "OnScreenDpad": colours "base" and "lit", drawn as a plain cross when the packaged
// pictures are missing.
#include <array>
#include <string_view>

#include "display/movable_layout.h"
#include "display/theme_follower.h"
#include "platform/gfx/texture.h"
#include "platform/ui/control.h"
#include "platform/ui/image.h"

namespace input {

// x: 0 left, 1 none, 2 right; y: 0 up, 1 none, 2 down.
struct DpadDir {
  int x = 1;
  int y = 1;
  bool operator==(const DpadDir&) const = default;
};

// The key names a direction holds: "Left" or "Right", then "Up" or "Down".
struct DirKeys {
  std::array<std::string_view, 2> names{};
  int count = 0;
  bool contains(std::string_view n) const { return (count > 0 && names[0] == n) || (count > 1 && names[1] == n); }
};
DirKeys dir2keys(DpadDir d);

class Dpad : public platform::ui::Control, public display::Movable, public display::ThemeFollower {
 public:
  static constexpr platform::Vec2 SHIFT{13.5f, 13.5f};
  // In the d-pad's own units, whatever its size.
  static constexpr float DEAD_ZONE = SHIFT.x * 0.4f;
  // Below this ratio of the smaller to the larger axis a touch counts along the larger one only.
  static constexpr float DIAGONAL_RATIO = 0.6f;
  // The d-pad's own size at scale 1.
  static constexpr platform::Vec2 DESIGN_SIZE{54, 54};

  explicit Dpad(std::string name = "dpad");
  ~Dpad() override;

  // The direction of an offset `v` from the centre.
  static DpadDir direction_for(platform::Vec2 v);

  DpadDir current_dir() const { return current_dir_; }
  // Releases what the new direction no longer holds, then presses what it adds.
  void update_dir(DpadDir d);
  void release() { update_dir({}); }

  // Back to the packaged pictures and the set-up scale, then the theme's pictures again.
  void reload_textures() override;
  void reload_layout() override { layout_.reload_layout(); }
  display::MovableLayout& movable_layout() override { return layout_; }
  bool has_press_effect() const { return has_press_effect_; }
  const platform::gfx::TexturePtr& base_texture() const { return base_; }
  const platform::gfx::TexturePtr& lit_texture() const { return lit_; }
  platform::Vec2 original_scale() const { return layout_.original_scale; }
  platform::Vec2 original_position() const { return layout_.original_position; }
  platform::Vec2 center_offset() const { return center_offset_; }
  // The user may move and scale it in layout editing.
  bool is_repositionable() const { return repositionable_; }
  void set_repositionable(bool on) { repositionable_ = on; }
  // The lit slice shown for "Up", "Down", "Left" or "Right".
  const platform::ui::TextureImage* slice(std::string_view name) const;

 protected:
  std::string_view default_theme_type() const override { return "OnScreenDpad"; }
  void on_theme_changed() override;
  void on_ready() override;
  void on_exit_tree() override;
  void on_visibility_changed() override;
  void on_resized() override;
  void process(double dt) override;
  void draw(platform::ui::DrawContext& ctx) override;
  bool on_pointer(const platform::ui::PointerEvent& p) override;

 private:
  void set_pictures(platform::gfx::TexturePtr base, platform::gfx::TexturePtr lit);
  void apply_theme_textures();
  void show_slices();
  void place_slices();

  DpadDir current_dir_;
  platform::Vec2 center_offset_;
  display::MovableLayout layout_{*this};
  int original_z_ = 0;
  bool repositionable_ = true;
  bool has_press_effect_ = true;
  platform::gfx::TexturePtr base_, lit_;
  // Up, Down, Left, Right.
  std::array<platform::ui::TextureImage*, 4> slices_{};
  platform::Color base_color_, lit_color_;
};

}  // namespace input
