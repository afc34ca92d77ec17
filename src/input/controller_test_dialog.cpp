/*
 * Shows live what one gamepad sends, and which keys are pressed, without taking the events. setup
 * picks the device and resets the lines, and it has to run before gamepad events can match. input
 * then formats each accepted event into the button, axis or key line. shown_event supplies the
 * time since the previous shown event, and that gap decides whether the other lines are kept or
 * cleared.
 */
#include "input/controller_test_dialog.h"

#include <algorithm>
#include <cmath>

#include "platform/input/gamepads.h"
#include "platform/sys/clock.h"
#include "platform/ui/containers.h"
#include "platform/ui/scene_tree.h"
#include "widgets/ui_utils.h"

namespace input {

namespace ui = platform::ui;
namespace pi = platform::input;

ControllerTestDialog::ControllerTestDialog() : Window(NODE_NAME, /*modal=*/false) {
  // Above everything, the controllers dialog included; it lets every event through.
  set_z(widgets::DIALOG_Z + 1);
  set_pointer_filter(ui::PointerFilter::IGNORE);
  auto* panel = make_child<ui::Panel>("Panel");
  panel->set_theme_type("DialogPanel");
  panel_ = panel;
  auto* margin = panel->make_child<ui::MarginContainer>("Margin", 12);
  auto* column = margin->make_child<ui::VBox>("Column");
  column->set_separation(6);
  header_ = column->make_child<ui::Label>("Header", "Controller test");
  subheader_ = column->make_child<ui::Label>("Subheader", "Press buttons, move the sticks or type keys");
  subheader_->set_theme_type("DimLabel");
  button_ = column->make_child<ui::Label>("ButtonLine", "");
  axis_ = column->make_child<ui::Label>("AxisLine", "");
  key_ = column->make_child<ui::Label>("KeyLine", "");
  // The common minimum width keeps the panel from changing its width with each event while the
  // texts are narrower than this.
  for (ui::Label* l : {header_, subheader_, button_, axis_, key_}) l->set_custom_minimum_size({360, 0});
  close_ = column->add_child(widgets::UIUtils::create_pixel_button("Close", 16));
  close_->set_name("CloseBtn");
  close_->set_size_flags_h(ui::SIZE_SHRINK_CENTER);
  close_->pressed.subscribe(this, [this] { close(); });
  set_default_focus(close_);
}

void ControllerTestDialog::setup(int device) {
  device_ = device;
  waiting_ = true;
  history_.clear();
  button_->set_text("Waiting...");
  axis_->set_text("");
  key_->set_text("");
  // The first event's gap is counted from here.
  last_event_ms_ = platform::now_ms();
  const platform::Vec2 screen = tree() ? tree()->viewport_size() : platform::Vec2{800, 600};
  // Five percent of the shorter screen side, held between 12 and 24: a side of 400 gives 20, and
  // 600 gives 30, which is cut to 24. The subheader then gets 0.8 of that, so 19 for 24.
  font_size_ = std::clamp(int(std::min(screen.x, screen.y) * 0.05f), 12, 24);
  for (ui::Label* l : {header_, button_, axis_, key_}) l->set_font_size(font_size_);
  subheader_->set_font_size(std::max(1, int(font_size_ * 0.8f)));
  close_->set_font_size(font_size_);
  fit();
}

void ControllerTestDialog::fit() {
  ui::SceneTree* t = tree();
  if (!t) return;
  t->update_layout();
  const platform::Vec2 screen = t->viewport_size();
  const platform::Vec2 s = panel_->minimum_size();
  panel_->set_size(s);
  float scale = 1.0f;
  // The scale starts at 1 and can just shrink. A 400 × 150 panel on a 320 × 240 screen has 280 ×
  // 200 to fill, so it gets 280/400 = 0.7.
  if (s.x > screen.x - 40 || s.y > screen.y - 40)
    scale = std::min({1.0f, (screen.x - 40) / std::max(1.0f, s.x), (screen.y - 40) / std::max(1.0f, s.y)});
  panel_->set_scale(scale);
  panel_->set_position({std::floor((screen.x - s.x * scale) / 2), std::floor((screen.y - s.y * scale) / 2)});
}

// Moves the time stamp on, so it must run exactly once per shown event; a second call would return
// a gap near 0.
long ControllerTestDialog::shown_event() {
  const std::int64_t now = platform::now_ms();
  const long d = long(now - last_event_ms_);
  last_event_ms_ = now;
  // The waiting text sits in the button line, which an axis or key event does not overwrite, so it
  // is cleared here for whichever kind comes first.
  if (waiting_) {
    waiting_ = false;
    button_->set_text("");
  }
  return d;
}

std::string ControllerTestDialog::device_name(int device) {
  if (!pi::Gamepads::is_connected(device)) return "Non-Joypad";
  std::string name = pi::Gamepads::info(device).name;
  return name.size() > 15 ? name.substr(0, 15) + ".." : name;
}

bool ControllerTestDialog::input(const ui::InputEvent& e) {
  if (is_closing()) return false;
  if (const auto* b = pi::as<pi::GamepadButtonEvent>(e); b && b->device == device_) {
    const long d = shown_event();
    // Presses and releases both get an entry, for example "b0 ↓ dev:1 (+35ms)". The oldest entry
    // is dropped once there are more than BTN_HISTORY_MAX.
    history_.push_back("b" + std::to_string(b->index) + " " + (b->pressed ? "↓" : "↑") + " dev:" +
                       std::to_string(b->device) + " (+" + std::to_string(d) + "ms)");
    while (history_.size() > BTN_HISTORY_MAX) history_.pop_front();
    std::string text;
    for (const auto& h : history_) text += (text.empty() ? "" : "\n") + h;
    button_->set_text(text);
    // Events at most 100 ms apart count as belonging together and stay visible side by side, as
    // when one control sends both a button and an axis. After a longer pause the other lines are
    // stale.
    if (d > 100) {
      axis_->set_text("");
      key_->set_text("");
    }
  } else if (const auto* a = pi::as<pi::GamepadAxisEvent>(e); a && a->device == device_ && std::abs(a->value) > 0.5f) {
    // Axis values up to half way are skipped before this call, so a resting or drifting stick
    // neither fills the line nor shortens the measured gaps.
    const long d = shown_event();
    const std::string n = std::to_string(a->index);
    axis_->set_text("JoyAxis " + n + "->a" + n + " [ID: " + std::to_string(a->device) + " - " + device_name(a->device) +
                    "]");
    if (d > 100) {
      button_->set_text("");
      key_->set_text("");
      // The history goes along with the button line, or the next press would bring the old entries
      // back.
      history_.clear();
    }
  } else if (const auto* k = pi::as<pi::KeyEvent>(e); k && k->pressed) {
    // Keys of any keyboard are shown; a keyboard is never one of the gamepads.
    const long d = shown_event();
    key_->set_text("Key " + std::to_string(k->keycode) + "->" + k->name + " [ID:" + std::to_string(k->device) +
                   " - Non-Joypad]");
    if (d > 100) {
      button_->set_text("");
      axis_->set_text("");
      history_.clear();
    }
  }
  return false;  // shown, not taken
}

}  // namespace input
