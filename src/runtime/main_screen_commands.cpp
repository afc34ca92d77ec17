// The main screen's commands: the keyboard, settings and audio buttons in both control sets, the
// mute batch, the quick pause and the options toggle.
#include "display/landscape_ui.h"
#include "input/kb_toggler.h"
#include "platform/android/bridge.h"
#include "platform/ui/button.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/window.h"
#include "runtime/video_streamer.h"
#include "widgets/packaged_icon.h"

namespace runtime {

namespace ui = platform::ui;
using platform::Vec2;

namespace {

// One of the small square buttons of the strip under the portrait controls and of the landscape
// corners.
ui::Button* add_corner_button(ui::Node* parent, const char* name, const char* icon, Vec2 pos, float side) {
  auto* b = parent->make_child<ui::Button>(name, "");
  b->set_theme_type("CornerButton");
  b->set_icon(widgets::packaged_icon(icon));
  b->set_icon_size({side * 0.8f, side * 0.8f});
  b->set_focus_mode(ui::FocusMode::NONE);
  b->set_custom_minimum_size({side, side});
  b->set_rect({pos, {side, side}});
  return b;
}

// The editors that stand for the options menu while they are open.
bool is_list_editor(const ui::Window* w) {
  const std::string& n = w->name();
  return n == "FavouritesEditor" || n == "StatsEditor" || n == "SploreImporter";
}

}  // namespace

void PicoVideoStreamer::_build_buttons() {
  // Portrait: the strip (0, −13)–(128, −2) of the keyboard anchor.
  ui::Control* anchor = arranger_->kbanchor();
  constexpr float side = 11;
  add_corner_button(anchor, "Keyboard Btn", KEYBOARD_ICON, {2, -13}, side);
  add_corner_button(anchor, "AudioBtn", VOLUME_UP_ICON, {64 - side / 2, -13}, side);
  add_corner_button(anchor, "SettingsBtn", SETTINGS_ICON, {128 - 2 - side, -13}, side);
  // Landscape: the top corners.
  constexpr float c = display::LandscapeUI::CORNER_BUTTON;
  add_corner_button(landscape_ui_->corner_left(), "Keyboard Btn", KEYBOARD_ICON, {0, 0}, c);
  add_corner_button(landscape_ui_->corner_left(), "SettingsBtn", SETTINGS_ICON, {c + 2, 0}, c);
  add_corner_button(landscape_ui_->corner_right(), "AudioBtn", VOLUME_UP_ICON, {0, 0}, c);
}

void PicoVideoStreamer::_connect_buttons() {
  input::KBMan::subscribe(this, [this](bool) { _update_keyboard_icons(); });
  _update_keyboard_icons();
  for (const auto& path : KEYBOARD_BTN_PATHS)
    if (auto* b = find_as<ui::Button>(path)) b->pressed.subscribe(this, [this] { _on_keyboard_toggle_pressed(); });
  for (const auto& path : SETTINGS_BTN_PATHS)
    if (auto* b = find_as<ui::Button>(path)) b->pressed.subscribe(this, [this] { _toggle_options_menu(); });
  for (const auto& path : AUDIO_BTN_PATHS)
    if (auto* b = find_as<ui::Button>(path)) b->pressed.subscribe(this, [this] { _send_mute(); });
}

void PicoVideoStreamer::_send_mute() {
  // Ctrl+M in one batch; PICO-8 toggles its sound and reports it back in the navstate.
  constexpr int kCtrl = 224, kM = 16, kModCtrl = 64;
  link_.send_key(kCtrl, true, false, kModCtrl);
  link_.send_key(kM, true, false, kModCtrl);
  link_.send_key(kM, false, false, kModCtrl);
  link_.send_key(kCtrl, false, false, 0);
}

void PicoVideoStreamer::_send_quick_pause() {
  vkb_setstate("P", true);
  if (ui::SceneTree* t = tree())
    t->create_timer(this, 0.05, [this] { vkb_setstate("P", false); });
  else
    vkb_setstate("P", false);
}

void PicoVideoStreamer::_toggle_options_menu() {
  if (ui::SceneTree* t = tree()) {
    // An open editor or closable window takes the toggle instead of the menu.
    for (ui::Window* w : t->windows()) {
      if (w->is_closing() || !w->is_visible()) continue;
      if (is_list_editor(w)) {
        w->request_close();
        return;
      }
      if (w->closes_on_back()) {
        w->close();
        return;
      }
    }
  }
  if (toggle_menu) toggle_menu();
}

bool PicoVideoStreamer::_back_request_ignored() const {
  // Only with gesture navigation, where a stray back gesture is easy: with the menu closed and
  // nothing else for back to do, while a settings button offers the menu anyway.
  if (!menu_is_open || menu_is_open()) return false;
  if (menu_swipe_enabled && menu_swipe_enabled()) return false;
  if (display::DisplayState::display_drag_enabled) return false;
  if (const ui::SceneTree* t = tree())
    for (ui::Window* w : t->windows())
      if (!w->is_closing() && w->is_visible() && (is_list_editor(w) || w->closes_on_back())) return false;
  bool settings_visible = false;
  for (const auto& path : SETTINGS_BTN_PATHS)
    if (auto* b = find_as<ui::Button>(path); b && b->is_visible_in_tree()) settings_visible = true;
  if (!settings_visible) return false;
  auto* bridge = platform::android::bridge();
  return bridge && bridge->is_gesture_navigation();
}

void PicoVideoStreamer::_on_keyboard_toggle_pressed() {
  input::KBMan::set_full_keyboard_enabled(!input::KBMan::full_keyboard_enabled());
}

void PicoVideoStreamer::_update_keyboard_icons() {
  const bool full = input::KBMan::get_current_keyboard_type() == input::KBType::FULL;
  const platform::gfx::TexturePtr icon = widgets::packaged_icon(full ? FULL_KEYBOARD_ICON : KEYBOARD_ICON);
  for (const auto& path : KEYBOARD_BTN_PATHS)
    if (auto* b = find_as<ui::Button>(path)) b->set_icon(icon);
}

}  // namespace runtime
