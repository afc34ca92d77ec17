/*
 * Keeps one control's place and scale in step with saved records, the theme and the user's
 * fingers. At set-up it records the design values, subscribes to the active main screen and
 * applies a saved place before trying the theme's. Pointer events then move the control, and a
 * release or cancel of a tracked pointer stores the result through LayoutHelper. Scales are
 * written as the design scale times a factor, so the design values must be taken before any saved
 * factor is applied.
 */
#include "display/movable_layout.h"

#include <algorithm>
#include <cmath>

#include "display/arranger.h"
#include "display/display_state.h"
#include "display/layout_helper.h"
#include "display/main_screen.h"
#include "display/theme_manager.h"

namespace display {

namespace ui = platform::ui;
using platform::Rect;
using platform::Vec2;

MovableLayout::MovableLayout(ui::Control& owner, Reset reset) : owner_(owner), reset_(reset) {}

MovableLayout::~MovableLayout() { unsubscribe(); }

void MovableLayout::unsubscribe() {
  // The stored pointer is only compared with the active screen, never dereferenced, so a main
  // screen that has already gone is simply forgotten.
  MainScreen* ms = MainScreen::active();
  if (ms && ms == subscribed_to_) {
    ms->layout_reset.unsubscribe(reset_id_);
    ms->bezel_layout_updated.unsubscribe(bezel_id_);
  }
  subscribed_to_ = nullptr;
}

bool MovableLayout::is_landscape() const { return LayoutHelper::is_in_landscape_ui(&owner_); }

void MovableLayout::set_design(Vec2 position, Vec2 scale) {
  // Marks the design as taken, so a later setup() does not overwrite it with the owner's current
  // values.
  set_up_ = true;
  original_position = position;
  original_scale = scale;
  reset_scale = scale;
}

void MovableLayout::setup() {
  if (!set_up_) {
    set_up_ = true;
    original_position = owner_.position();
    original_scale = owner_.scale();
    reset_scale = original_scale;
  }
  // Dropping earlier subscriptions first keeps a repeated setup() from handling each signal twice.
  unsubscribe();
  MainScreen* ms = MainScreen::active();
  if (ms) {
    subscribed_to_ = ms;
    // Both callbacks capture this, so their ids are kept for the destructor to cancel them.
    reset_id_ = ms->layout_reset.subscribe(&owner_, [this](bool l) { on_layout_reset(l); });
    bezel_id_ = ms->bezel_layout_updated.subscribe(&owner_, [this](Rect r, Vec2) { on_bezel_layout_updated(r); });
  }
  const bool landscape = is_landscape();
  if (auto pos = DisplayState::get_control_pos(owner_.name(), landscape)) {
    owner_.set_position(*pos);
    // The record holds a factor, not a scale: design scale 2 with a saved 1.5 gives 3.
    owner_.set_scale(original_scale * DisplayState::get_control_scale(owner_.name(), landscape));
    return;
  }
  if (ms) {
    const Rect r = ms->get_current_bezel_rect();
    if (!r.empty()) LayoutHelper::apply_layout(owner_, r);
  }
}

void MovableLayout::on_bezel_layout_updated(Rect bezel_rect) {
  if (is_repositionable()) LayoutHelper::apply_layout(owner_, bezel_rect);
}

void MovableLayout::on_layout_reset(bool target_is_landscape) {
  // A hidden control keeps its place; its record is gone, so the next start places it afresh.
  if (target_is_landscape != is_landscape() || !owner_.is_visible_in_tree()) return;
  if (reset_ == Reset::PLACE_AND_SCALE) owner_.set_position(original_position);
  owner_.set_scale(reset_scale);
}

void MovableLayout::reload_layout() {
  const bool landscape = is_landscape();
  if (auto pos = DisplayState::get_control_pos(owner_.name(), landscape)) {
    owner_.set_position(*pos);
    owner_.set_scale(original_scale * DisplayState::get_control_scale(owner_.name(), landscape));
    return;
  }
  const MainScreen* ms = MainScreen::active();
  const Rect r = ms ? ms->get_current_bezel_rect() : Rect{};
  // Without a bezel on screen a theme's points have nothing to stand on.
  if (ThemeManager::get_theme_layout(landscape).empty() || r.empty()) {
    // The design place must be restored explicitly here, because the control may still stand where
    // an earlier layout put it.
    owner_.set_position(original_position);
    owner_.set_scale(reset_scale);
    return;
  }
  LayoutHelper::apply_layout(owner_, r);
}

void MovableLayout::save_layout() { LayoutHelper::save_layout(owner_, original_scale.x); }

float MovableLayout::factor() const { return original_scale.x != 0 ? owner_.scale().x / original_scale.x : 1.0f; }

void MovableLayout::set_factor(float f) {
  // Clamps before snapping to a whole number of steps; with a step of 0.1, for example, 1.26 would
  // become 1.3.
  f = std::round(std::clamp(f, ZOOM_MIN, ZOOM_MAX) / ZOOM_STEP) * ZOOM_STEP;
  owner_.set_scale(original_scale * f);
  save_layout();
}

bool MovableLayout::pointer(const ui::PointerEvent& p) {
  if (!DisplayState::display_drag_enabled || !is_repositionable()) return false;
  // Mouse events made from touches arrive besides the touches themselves: taken, not used.
  if (p.emulated) return true;
  const bool left = p.touch || p.button == platform::input::MouseButton::Left;
  if (p.is_press() && left) {
    drag_offset_start = p.local;
    active_touches[p.pointer] = p.local;
    if (MainScreen* ms = MainScreen::active(); ms && ms->arranger()) ms->arranger()->set_selected_control(&owner_);
  } else if ((p.is_release() && left) || p.kind == ui::PointerEvent::Kind::CANCEL) {
    // Erasing nothing means this pointer never pressed here, so nothing is stored.
    if (active_touches.erase(p.pointer) > 0) save_layout();
  } else if (p.is_motion() && active_touches.count(p.pointer) &&
             (p.touch || (p.button_mask & platform::input::mask_of(platform::input::MouseButton::Left)))) {
    active_touches[p.pointer] = p.local;
    // With two or more pointers down the positions are still tracked, but the control is not
    // dragged.
    if (active_touches.size() == 1) {
      // Measured in the control's own units; moved in its parent's, so the grab point stays
      // under the finger whatever the control's scale.
      const Vec2 d = p.local - drag_offset_start;
      // At scale 2 a local move of 5 shifts the position by 10. The grab point is then under the
      // finger again, so drag_offset_start stays unchanged during the drag.
      owner_.set_position(owner_.position() + Vec2{d.x * owner_.scale().x, d.y * owner_.scale().y});
    }
  }
  return true;
}

}  // namespace display
