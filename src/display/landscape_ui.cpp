/*
 * Builds the landscape controls once and then only moves, scales and shows or hides them. Every
 * trigger (a window resize, a controls mode change, an arranger update or its dirty flag) leads to
 * relayout(), which recomputes everything from the current state and can be called repeatedly.
 * Pads and corner buttons are placed by anchors within the node's size, while the keyboard halves
 * get explicit positions.
 */
#include "display/landscape_ui.h"

#include <cmath>

#include "platform/ui/scene_tree.h"

namespace display {

namespace ui = platform::ui;
using platform::Vec2;

namespace {

ui::Control* holder(ui::Node* parent, const char* name) {
  auto* c = parent->make_child<ui::Control>(name);
  c->set_pointer_filter(ui::PointerFilter::IGNORE);
  return c;
}

// The given piece under its name, else an empty holder.
ui::Control* piece(ui::Node* parent, std::unique_ptr<ui::Control> given, const char* name) {
  // A missing piece still yields a node of that name, so the constructor can size and anchor the
  // result without a null check.
  if (!given) return holder(parent, name);
  given->set_name(name);
  return parent->add_child(std::move(given));
}

}  // namespace

LandscapeUI::LandscapeUI(Arranger* arranger, Hooks hooks, Pieces pieces)
    : Control(NODE_NAME), arranger_(arranger), hooks_(std::move(hooks)) {
  set_pointer_filter(ui::PointerFilter::IGNORE);
  // Hidden until relayout() knows the window's orientation.
  hide();
  controls_ = holder(this, "Control");
  controls_->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  left_pad_ = piece(controls_, std::move(pieces.left_pad), "LeftPad");
  left_pad_->set_size(PAD_SIZE);
  left_pad_->set_anchors_preset(ui::AnchorPreset::CENTER_LEFT, 1);
  right_pad_ = piece(controls_, std::move(pieces.right_pad), "RightPad");
  right_pad_->set_size(PAD_SIZE);
  right_pad_->set_anchors_preset(ui::AnchorPreset::CENTER_RIGHT, 1);
  // The system buttons share the right pad's column, below its buttons.
  system_buttons_ = piece(controls_, std::move(pieces.system_buttons), "SystemButtons");
  system_buttons_->set_size({PAD_SIZE.x, 24});
  system_buttons_->set_anchors_preset(ui::AnchorPreset::BOTTOM_RIGHT, 1);

  corner_buttons_ = holder(this, "CornerButtons");
  corner_buttons_->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  corner_left_ = holder(corner_buttons_, "Left");
  // Room for two 12-unit buttons with 2 units between them: 26 units wide.
  corner_left_->set_size({2 * CORNER_BUTTON + 2, CORNER_BUTTON});
  corner_left_->set_anchors_preset(ui::AnchorPreset::TOP_LEFT, 1);
  corner_right_ = holder(corner_buttons_, "Right");
  corner_right_->set_size({CORNER_BUTTON, CORNER_BUTTON});
  corner_right_->set_anchors_preset(ui::AnchorPreset::TOP_RIGHT, 1);

  // The full keyboard's halves, placed by relayout().
  if (pieces.keyboard_left) piece(this, std::move(pieces.keyboard_left), "kb_pocketchip_left");
  if (pieces.keyboard_right) piece(this, std::move(pieces.keyboard_right), "kb_pocketchip_right");
}

void LandscapeUI::on_ready() {
  if (ui::SceneTree* t = tree()) t->viewport_size_changed.subscribe(this, [this](Vec2) { relayout(); });
  DisplayState::controls_mode_changed().subscribe(this, [this](ControlsMode) { relayout(); });
  if (Arranger* a = arranger_.get()) a->layout_updated.subscribe(this, [this] { relayout(); });
  relayout();
}

void LandscapeUI::process(double) {
  // Follows the arranger while its flag is set, without waiting for layout_updated; the flag is
  // only read here.
  if (Arranger* a = arranger_.get(); a && a->dirty) relayout();
}

void LandscapeUI::relayout() {
  ui::SceneTree* t = tree();
  if (!t) return;
  const Vec2 window = t->viewport_size();
  const bool landscape = is_system_landscape(window);
  Arranger* a = arranger_.get();
  const float scale = a ? a->base_scale() : 1.0f;
  set_scale(scale);
  set_position({0, 0});
  // Children work in arranger units, so the size is the window divided by the scale: a 1240 x 640
  // window at scale 5 becomes 248 x 128 units, which covers the window once scaled.
  set_size(window / scale);

  const bool full = hooks_.full_keyboard && hooks_.full_keyboard();
  // Portrait, the full keyboard and DISABLED each rule the pads out, even before FORCE is
  // considered. In AUTO they show unless a controller is connected, and a missing arranger counts
  // as no controller.
  bool pads;
  if (!landscape || full || DisplayState::controls_mode == ControlsMode::DISABLED)
    pads = false;
  else if (DisplayState::controls_mode == ControlsMode::FORCE)
    pads = true;
  else
    pads = !(a && a->cached_controller_connected);
  controls_->set_visible(pads);
  // The corner buttons stay with the full keyboard although the pads are hidden then.
  corner_buttons_->set_visible(landscape && (pads || full));

  if (landscape) {
    // The keyboard's halves: a saved place, else against their edges, centred vertically.
    const Vec2 s = size();
    struct Half {
      const char* name;
      Vec2* design_scale;
      bool left;
    } halves[] = {{"kb_pocketchip_left", &half_design_scale_left_, true},
                  {"kb_pocketchip_right", &half_design_scale_right_, false}};
    for (const auto& h : halves) {
      auto* c = find_as<ui::Control>(h.name);
      if (!c) continue;
      // The design scale is captured once, before a saved factor is applied. With a design scale
      // of 0.5 and a saved factor of 1.2 each pass sets 0.6; reading the current scale every time
      // would give 0.72 on the next.
      if (h.design_scale->x <= 0) *h.design_scale = c->scale();
      if (auto saved = DisplayState::get_control_pos(h.name, true)) {
        c->set_position(*saved);
        c->set_scale(*h.design_scale * DisplayState::get_control_scale(h.name, true));
      } else {
        const Vec2 cs = c->size() * c->scale().y;
        const float w = c->size().x * c->scale().x;
        // Example in 248 x 129 units: a 100 x 200 half at scale 0.5 takes 50 x 100, so the right
        // one starts at x = 198, and y is 14.5 rounded down to 14, a whole unit.
        c->set_position({h.left ? 0.0f : s.x - w, std::floor((s.y - cs.y) / 2)});
      }
    }
  }
  set_visible(landscape);
}

}  // namespace display
