// The hub's pointer roads: touches, the mouse and the trackpad turned into PICO-8's mouse, the
// swipe that shows the system keyboard and the touch that hides it, the input mode and the
// release of input locks. Only events that no control or window took arrive here.
#include <algorithm>
#include <cmath>

#include "input/kb_toggler.h"
#include "platform/android/bridge.h"
#include "platform/ui/scene_tree.h"
#include "runtime/video_streamer.h"

namespace runtime {

namespace pi = platform::input;
namespace ui = platform::ui;
using platform::Vec2;

PicoVideoStreamer::InputMode PicoVideoStreamer::input_mode = PicoVideoStreamer::InputMode::MOUSE;
float PicoVideoStreamer::trackpad_sensitivity = 0.3f;

namespace {
float clamp_cursor(float v) { return std::clamp(v, 1.0f, 126.0f); }
}  // namespace

void PicoVideoStreamer::set_input_mode(bool trackpad) {
  input_mode = trackpad ? InputMode::TRACKPAD : InputMode::MOUSE;
  input_mode_changed.emit(trackpad);
}

void PicoVideoStreamer::_sync_input_mode_ui(bool is_trackpad) {
  if (sync_input_mode_toggle)
    sync_input_mode_toggle(is_trackpad);
  else
    set_input_mode(is_trackpad);
}

void PicoVideoStreamer::set_virtual_mouse_mask(int mask) {
  _virtual_mouse_mask = mask;
  if (input_mode == InputMode::TRACKPAD) current_mouse_mask = mask;
}

bool PicoVideoStreamer::_on_picture(Vec2 position) const {
  const platform::Rect r = get_display_rect();
  if (r.w <= 0 || r.h <= 0) return false;
  const float lx = (position.x - r.x) / (r.w / 128.0f), ly = (position.y - r.y) / (r.h / 128.0f);
  return lx >= 0 && lx < 128 && ly >= 0 && ly < 128;
}

void PicoVideoStreamer::_update_mouse_from_event(Vec2 position) {
  const platform::Rect r = get_display_rect();
  if (r.w <= 0 || r.h <= 0) return;
  const float lx = (position.x - r.x) / (r.w / 128.0f), ly = (position.y - r.y) / (r.h / 128.0f);
  // Truncated toward zero: up to one pixel left of or above the picture still reads 0.
  current_screen_pos = {static_cast<int>(lx), static_cast<int>(ly)};
  is_mouse_inside_display = lx >= 0 && lx < 128 && ly >= 0 && ly < 128;
}

void PicoVideoStreamer::_hide_system_keyboard() {
  if (auto* t = tree()) t->request_text_input(false, "");
  if (auto* b = platform::android::bridge()) b->hide_keyboard();
}

void PicoVideoStreamer::_trigger_keyboard() {
  if (auto* t = tree()) t->request_text_input(true, "");
}

void PicoVideoStreamer::_swipe_test(Vec2 release) {
  const float H = tree() ? tree()->viewport_size().y : size().y;
  if (touch_start_pos.y < H * (1 - SWIPE_EDGE_RATIO)) return;
  const Vec2 d = touch_start_pos - release;
  if (d.y > H * SWIPE_DISTANCE_RATIO && std::fabs(d.x) < d.y) _trigger_keyboard();
}

void PicoVideoStreamer::_mouse_button_mask(const pi::MouseButtonEvent& b) {
  if (input_mode != InputMode::MOUSE && !_touch_started_inside_display) return;
  current_mouse_mask = ((b.button_mask & pi::MASK_LEFT) ? 1 : 0) | ((b.button_mask & pi::MASK_MIDDLE) ? 2 : 0) |
                       ((b.button_mask & pi::MASK_RIGHT) ? 4 : 0);
}

bool PicoVideoStreamer::_pointer_road(const pi::InputEvent& e) {
  const bool trackpad = input_mode == InputMode::TRACKPAD;
  if (const auto* t = pi::as<pi::TouchEvent>(e)) {
    const bool press = t->pressed && !t->canceled;
    if (t->index >= 1) {
      // The trackpad's second finger clicks: right when it lands well above the first one.
      if (!trackpad || _touch_started_inside_display || t->index != 1) return true;
      const float H = tree() ? tree()->viewport_size().y : size().y;
      if (press) {
        _trackpad_second_touch_is_right_click = t->position.y < touch_last_pos.y - 0.1f * H;
        set_virtual_mouse_mask(_virtual_mouse_mask | (_trackpad_second_touch_is_right_click ? 4 : 1));
      } else {
        set_virtual_mouse_mask(_virtual_mouse_mask & ~(_trackpad_second_touch_is_right_click ? 4 : 1));
      }
      return true;
    }
    if (press) {
      _touch_started_inside_display = _on_picture(t->position);
      if (!trackpad || _touch_started_inside_display) {
        _update_mouse_from_event(t->position);
        if (_touch_started_inside_display)
          virtual_cursor_pos = {float(current_screen_pos.x), float(current_screen_pos.y)};
      }
      touch_start_pos = touch_last_pos = t->position;
      is_touching = true;
      // A touch above the system keyboard puts it away.
      auto* b = platform::android::bridge();
      const int kb = b ? b->keyboard_height() : 0;
      const float H = tree() ? tree()->viewport_size().y : size().y;
      if (kb > 0 && t->position.y < H - float(kb)) _hide_system_keyboard();
    } else {
      is_touching = false;
      if (!t->canceled) _swipe_test(t->position);
    }
    return true;
  }
  if (const auto* d = pi::as<pi::TouchDragEvent>(e)) {
    if (d->index != 0) return true;
    touch_last_pos = d->position;
    if (trackpad && !_touch_started_inside_display) {
      virtual_cursor_pos = {clamp_cursor(virtual_cursor_pos.x + d->relative.x * trackpad_sensitivity),
                            clamp_cursor(virtual_cursor_pos.y + d->relative.y * trackpad_sensitivity)};
    } else {
      _update_mouse_from_event(d->position);
      if (_touch_started_inside_display)
        virtual_cursor_pos = {float(current_screen_pos.x), float(current_screen_pos.y)};
    }
    return true;
  }
  if (const auto* b = pi::as<pi::MouseButtonEvent>(e)) {
    if (b->button == pi::MouseButton::Left) {
      if (b->pressed) _touch_started_inside_display = _on_picture(b->position);
      if (!trackpad || _touch_started_inside_display) {
        _update_mouse_from_event(b->position);
        if (_touch_started_inside_display)
          virtual_cursor_pos = {float(current_screen_pos.x), float(current_screen_pos.y)};
      }
      // A finger's report of itself: its touch road already began or ended the press.
      if (!b->from_touch) {
        if (b->pressed) {
          touch_start_pos = touch_last_pos = b->position;
          is_touching = true;
        } else {
          is_touching = false;
          _swipe_test(b->position);
        }
      }
    }
    _mouse_button_mask(*b);
    return true;
  }
  if (const auto* m = pi::as<pi::MouseMotionEvent>(e)) {
    if (!trackpad || _touch_started_inside_display) {
      _update_mouse_from_event(m->position);
      if (_touch_started_inside_display)
        virtual_cursor_pos = {float(current_screen_pos.x), float(current_screen_pos.y)};
    } else if (is_touching && !m->from_touch) {
      // A finger's drag already moved the cursor through its touch road: not a second time.
      virtual_cursor_pos = {clamp_cursor(virtual_cursor_pos.x + m->relative.x * trackpad_sensitivity),
                            clamp_cursor(virtual_cursor_pos.y + m->relative.y * trackpad_sensitivity)};
    }
    return true;
  }
  return false;
}

void PicoVideoStreamer::release_input_locks() {
  _clear_combo_state();
  // The focus goes back to the game, unless an editor, the importer or the options menu has it.
  if (ui::SceneTree* t = tree()) {
    bool keep = false;
    for (ui::Node* n = t->focus_owner(); n && !keep; n = n->parent()) {
      const std::string& name = n->name();
      keep = name.find("Editor") != std::string::npos || name.find("Importer") != std::string::npos ||
             name == "OptionsMenu";
    }
    if (!keep) t->release_focus();
  }
  _hide_system_keyboard();
}

void PicoVideoStreamer::_switch_to_full_keyboard() {
  input::KBMan::set_full_keyboard_enabled(true);
}

}  // namespace runtime
