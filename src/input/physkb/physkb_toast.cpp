/*
 * Shows a short text near the top of the viewport and fades it out with a tween, which each new
 * message replaces.
 */
#include "input/physkb/physkb_toast.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene_tree.h"

namespace input {

namespace ui = platform::ui;

PhysKbToast::PhysKbToast() : Panel(NODE_NAME) {
  set_pointer_filter(ui::PointerFilter::IGNORE);
  set_z(4000);
  label_ = make_child<ui::Label>("Text");
  label_->set_align(ui::HAlign::CENTER);
  label_->set_pointer_filter(ui::PointerFilter::IGNORE);
  hide();
}

void PhysKbToast::show_message(const std::string& text) {
  ui::SceneTree* t = tree();
  const platform::Vec2 screen = t ? t->viewport_size() : platform::Vec2{0, 0};
  label_->set_font_size(std::max(12, int(std::min(screen.x, screen.y) * 0.03f)));
  label_->set_text(text);
  // Shrunk to the text, centred, its top at 6 % of the height.
  set_size({0, 0});
  // Measured only now, because the font size and the text set above decide it.
  const platform::Vec2 s = minimum_size();
  set_size(s);
  set_position({std::floor((screen.x - s.x) / 2), std::floor(screen.y * 0.06f)});
  set_opacity(1);
  show();
  // The old tween would otherwise fade and hide the new message on the old one's schedule.
  if (fade_) fade_->kill();
  fade_.reset();
  if (!t) return;
  fade_ = t->create_tween(this);
  fade_->interval(SHOW_SECONDS)
      .to([this](float a) { set_opacity(a); }, 1, 0, FADE_SECONDS)
      .call([this] { hide(); });
}

}  // namespace input
