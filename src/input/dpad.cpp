/*
 * An on-screen d-pad that turns a pointer position into held arrow keys. on_pointer passes the
 * offset from the centre to direction_for, and update_dir compares the result with the current
 * direction and sends just the keys that changed. Directions are cells of a 3 × 3 grid, 0 to 2 per
 * axis with 1 as the middle. The base picture is drawn by draw, while four child slices cut from
 * the lit picture show the held arms. Hiding the control or taking it out of the tree lets the
 * keys go.
 */
#include "input/dpad.h"

#include <algorithm>
#include <cmath>

#include "display/custom_control_textures.h"
#include "input/control_image.h"
#include "input/key_events.h"
#include "input/packaged_images.h"
#include "platform/ui/scene_tree.h"

namespace input {

namespace ui = platform::ui;
namespace gfx = platform::gfx;
using platform::Rect;
using platform::Vec2;

namespace {

constexpr float THEME_ASPECT_TOLERANCE = 0.05f;
constexpr int THEMED_DRAW_ORDER = 150;

constexpr const char* kSliceNames[4] = {"Up", "Down", "Left", "Right"};
// Each slice's cell of the 3 × 3 grid: (column, row).
constexpr int kSliceCells[4][2] = {{1, 0}, {1, 2}, {0, 1}, {2, 1}};

// i follows the order of kSliceNames. A diagonal lights two slices: (2, 0) lights Up and Right.
bool slice_lit(int i, DpadDir d) {
  switch (i) {
    case 0: return d.y == 0;
    case 1: return d.y == 2;
    case 2: return d.x == 0;
    default: return d.x == 2;
  }
}

}  // namespace

// The middle of an axis adds no name, so count is 0 at rest, 1 for a straight direction and 2 for
// a diagonal.
DirKeys dir2keys(DpadDir d) {
  DirKeys k;
  if (d.x == 0) k.names[k.count++] = "Left";
  else if (d.x == 2) k.names[k.count++] = "Right";
  if (d.y == 0) k.names[k.count++] = "Up";
  else if (d.y == 2) k.names[k.count++] = "Down";
  return k;
}

DpadDir Dpad::direction_for(Vec2 v) {
  if (std::hypot(v.x, v.y) < DEAD_ZONE) return {};
  DpadDir d;
  // Each axis is tested by itself, so an offset long enough to pass the first test can still give
  // the middle. With a dead zone of 10, (8, 8) is 11.3 long, yet neither axis exceeds 10.
  d.x = v.x < -DEAD_ZONE ? 0 : v.x > DEAD_ZONE ? 2 : 1;
  d.y = v.y < -DEAD_ZONE ? 0 : v.y > DEAD_ZONE ? 2 : 1;
  // A diagonal that leans strongly to one axis becomes straight. For (40, 10) the ratio is 0.25,
  // and if that is below DIAGONAL_RATIO the vertical part is dropped and Right remains. Both parts
  // are beyond the dead zone here, so the divisor is not zero.
  if (d.x != 1 && d.y != 1) {
    const float ax = std::abs(v.x), ay = std::abs(v.y);
    if (std::min(ax, ay) / std::max(ax, ay) < DIAGONAL_RATIO) {
      if (ax >= ay) d.y = 1;
      else d.x = 1;
    }
  }
  return d;
}

Dpad::Dpad(std::string name) : Control(std::move(name)) {
  set_focus_mode(ui::FocusMode::NONE);
  set_pointer_filter(ui::PointerFilter::STOP);
  for (int i = 0; i < 4; ++i) {
    auto* s = make_child<ui::TextureImage>(kSliceNames[i]);
    s->set_ignore_texture_size(true);
    s->set_stretch_mode(ui::StretchMode::SCALE);
    s->hide();
    slices_[static_cast<std::size_t>(i)] = s;
  }
  // The size is set after the slices exist, because a resize leads to place_slices, which uses all
  // four pointers.
  set_size(DESIGN_SIZE);
}

Dpad::~Dpad() = default;

const ui::TextureImage* Dpad::slice(std::string_view name) const {
  for (int i = 0; i < 4; ++i)
    if (name == kSliceNames[i]) return slices_[static_cast<std::size_t>(i)];
  return nullptr;
}

void Dpad::on_ready() {
  // Position, scale and draw order are recorded before the theme is applied, since it may change
  // the scale and the order, and reload_textures has to get back to these values.
  layout_.set_design(position(), scale());
  layout_.set_repositionable_rule([this] { return repositionable_; });
  original_z_ = z();
  center_offset_ = size() / 2;
  set_pictures(packaged_texture("dpad.png", gfx::Filter::Linear),
               packaged_texture("dpad_lit.png", gfx::Filter::Linear));
  apply_theme_textures();
  place_slices();
  layout_.setup();
}

void Dpad::on_theme_changed() {
  base_color_ = get_theme_color("base");
  lit_color_ = get_theme_color("lit");
}

void Dpad::update_dir(DpadDir d) {
  if (d == current_dir_) return;
  const DirKeys old_keys = dir2keys(current_dir_);
  const DirKeys new_keys = dir2keys(d);
  // Keys held in both directions are left alone, and releases go out before presses. Moving from
  // Right to Right and Up presses Up alone; going on to Up alone then releases Right.
  if (KeyEvents* keys = KeyEvents::active()) {
    for (int i = 0; i < old_keys.count; ++i)
      if (!new_keys.contains(old_keys.names[static_cast<std::size_t>(i)]))
        keys->vkb_setstate(old_keys.names[static_cast<std::size_t>(i)], false);
    for (int i = 0; i < new_keys.count; ++i)
      if (!old_keys.contains(new_keys.names[static_cast<std::size_t>(i)]))
        keys->vkb_setstate(new_keys.names[static_cast<std::size_t>(i)], true);
  }
  current_dir_ = d;
  show_slices();
}

bool Dpad::on_pointer(const ui::PointerEvent& p) {
  // In layout editing the d-pad moves instead of steering.
  if (layout_.pointer(p)) return true;
  // An emulated event is taken without steering; the real event it stems from does the work.
  if (p.emulated) return true;
  using Kind = ui::PointerEvent::Kind;
  const bool steers = (p.kind == Kind::PRESS && (p.touch || p.button == platform::input::MouseButton::Left)) ||
                      (p.kind == Kind::MOTION && (p.touch || (p.button_mask & platform::input::MASK_LEFT)));
  if (steers) {
    // A pointer that slid off the d-pad lets go, as does a lift.
    update_dir(local_rect().contains(p.local) ? direction_for(p.local - center_offset_) : DpadDir{});
  } else if (p.kind == Kind::RELEASE || p.kind == Kind::CANCEL) {
    update_dir({});
  }
  return true;
}

void Dpad::process(double) {
  // on_visibility_changed tests the control's own flag. This check also catches a hidden ancestor,
  // which would otherwise leave the keys held.
  if (!(current_dir_ == DpadDir{}) && !is_visible_in_tree()) release();
}

void Dpad::on_visibility_changed() {
  Control::on_visibility_changed();
  if (!is_visible()) release();
}

void Dpad::on_exit_tree() { release(); }

// --- Pictures ---

void Dpad::set_pictures(gfx::TexturePtr base, gfx::TexturePtr lit) {
  base_ = std::move(base);
  lit_ = std::move(lit);
  for (int i = 0; i < 4; ++i) {
    ui::TextureImage* s = slices_[static_cast<std::size_t>(i)];
    s->set_texture(lit_);
    // The lit picture is cut by the same grid as the control: in one of 96 × 96, Up is the 32 × 32
    // cell at (32, 0). Without a lit picture show_slices keeps the slices hidden.
    if (lit_) {
      const float cw = float(lit_->width()) / 3, ch = float(lit_->height()) / 3;
      s->set_region({cw * float(kSliceCells[i][0]), ch * float(kSliceCells[i][1]), cw, ch});
    }
  }
  show_slices();
}

void Dpad::apply_theme_textures() {
  const bool landscape = find_ancestor("LandscapeUI") != nullptr;
  auto [normal, pressed] = display::get_custom_textures("dpad", landscape);
  // Without a theme picture the packaged ones set by the caller stay in place.
  if (!normal) return;
  normal->set_filter(gfx::Filter::Linear);
  if (pressed) pressed->set_filter(gfx::Filter::Linear);
  // A theme with no pressed picture shows no lit arms at all.
  has_press_effect_ = pressed != nullptr;
  set_z(THEMED_DRAW_ORDER);
  // The d-pad takes the picture's shape but its reset scale stays the set-up one.
  const float aspect = float(normal->width()) / float(normal->height());
  // The scale is worked out from the set-up scale and not the current one, so applying themes
  // repeatedly does not add up. A square control with a 2:1 picture gets about 1.41 times the
  // width and 0.71 times the height.
  if (auto s = aspect_fit_scale(size(), layout_.original_scale, aspect, THEME_ASPECT_TOLERANCE)) set_scale(*s);
  set_pictures(std::move(normal), std::move(pressed));
}

void Dpad::reload_textures() {
  // What an earlier theme may have changed is put back first, because apply_theme_textures returns
  // early, or leaves the scale alone, when the new theme does not call for a change.
  has_press_effect_ = true;
  set_z(original_z_);
  set_scale(layout_.original_scale);
  set_pictures(packaged_texture("dpad.png", gfx::Filter::Linear),
               packaged_texture("dpad_lit.png", gfx::Filter::Linear));
  apply_theme_textures();
}

void Dpad::show_slices() {
  for (int i = 0; i < 4; ++i)
    slices_[static_cast<std::size_t>(i)]->set_visible(has_press_effect_ && lit_ && slice_lit(i, current_dir_));
}

void Dpad::place_slices() {
  const Vec2 cell = size() / 3;
  for (int i = 0; i < 4; ++i)
    slices_[static_cast<std::size_t>(i)]->set_rect(
        {cell.x * float(kSliceCells[i][0]), cell.y * float(kSliceCells[i][1]), cell.x, cell.y});
}

void Dpad::on_resized() { place_slices(); }

void Dpad::draw(ui::DrawContext& ctx) {
  if (base_) {
    draw_control_image(ctx.renderer, *base_, local_rect(), ctx.modulate);
    return;
  }
  // No picture packaged: a plain cross, its held arms lit.
  const Vec2 cell = size() / 3;
  for (int i = 0; i < 4; ++i) {
    const bool lit = has_press_effect_ && slice_lit(i, current_dir_);
    ctx.fill_rect({cell.x * float(kSliceCells[i][0]), cell.y * float(kSliceCells[i][1]), cell.x, cell.y},
                  lit ? lit_color_ : base_color_);
  }
  // The middle cell belongs to no direction and keeps the base colour; the four corners are left
  // unpainted.
  ctx.fill_rect({cell.x, cell.y, cell.x, cell.y}, base_color_);
}

}  // namespace input
