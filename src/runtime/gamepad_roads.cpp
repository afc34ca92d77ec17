// The hub's gamepad roads: buttons and the left stick of player 1 and player 2 pressed as PICO-8
// keys, select + start for the system keyboard, the pointer in the editor and the devkit, and the
// reactions to controllers coming and going. Only events that no window took arrive here.
#include <algorithm>
#include <cmath>

#include "input/controller_utils.h"
#include "platform/input/gamepads.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/video_streamer.h"

namespace runtime {

namespace pi = platform::input;
using input::ControllerUtils;

namespace {

bool is_dpad(const std::string& b) { return b == "dpup" || b == "dpdown" || b == "dpleft" || b == "dpright"; }

}  // namespace

// Returns 0 for a device whose input is to be dropped, otherwise player 1 or 2. A role set for the
// controller wins; without one, the second entry of the real controllers is player 2 and every
// other device player 1.
int PicoVideoStreamer::_player_of(int device) const {
  const pi::GamepadInfo info = pi::Gamepads::info(device);
  if (ControllerUtils::is_system_ignored(info)) return 0;
  const int role = ControllerUtils::get_controller_role(info);
  if (role == ControllerUtils::ROLE_DISABLED) return 0;
  if (role == ControllerUtils::ROLE_P2) return 2;
  if (role == ControllerUtils::ROLE_P1) return 1;
  const auto real = ControllerUtils::get_real_controllers();
  return real.size() >= 2 && real[1].device == device ? 2 : 1;
}

// True while player 1's stick and d-pad may move the pointer: in the editor, or in the devkit
// while it is not paused. The button, axis and per-frame code all ask here, so one movement does
// not both press keys and move the pointer.
bool PicoVideoStreamer::_pointer_driving() const {
  const bool devkit_active = _prev_has_devkit && !_prev_is_paused_flag;
  return devkit_active || _prev_is_editor;
}

std::string PicoVideoStreamer::_escape_key() const { return is_intent_session ? "IntentExit" : "Escape"; }

// Runs from the special uses down to the plain key table, and each special use returns early so
// that its button does not press a key as well. The result is always true: every button event
// counts as handled, even one without a key.
bool PicoVideoStreamer::_gamepad_button(pi::GamepadButtonEvent e) {
  const int player = _player_of(e.device);
  if (player == 0) return true;  // a system device or a disabled pad: dropped
  ::input::swap_event_button_AB(e);  // once: the tree may have marked it already
  const std::string& b = e.button;

  // Select + start shows the system keyboard (player 1).
  if (player == 1 && (b == "back" || b == "start")) {
    if (e.pressed) {
      // A fresh press ends the phantom mode, so the release that follows it is treated as an
      // ordinary one again.
      _combo_phantom_mode = false;
      _phantom_select_up = _phantom_start_up = false;
      (b == "back" ? _select_pressed : _start_pressed) = true;
      if (_select_pressed && _start_pressed) {
        // The first button's key goes up again; this press sends nothing of its own.
        vkb_setstate(b == "back" ? "P" : _escape_key(), false);
        // Both flags drop although the buttons are still down: the next combination needs a new
        // press of each.
        _select_pressed = _start_pressed = false;
        _combo_phantom_mode = true;
        _trigger_keyboard();
        return true;
      }
    } else if (_combo_phantom_mode) {
      // After the combination, releases send no key. Two different buttons released within
      // PHANTOM_WINDOW_MS trigger the keyboard once more; a release that comes later than that
      // counts as the first of a new pair.
      const std::int64_t now = platform::now_ms();
      if (!_phantom_select_up && !_phantom_start_up) {
        _phantom_first_up_time = now;
      } else if (now - _phantom_first_up_time > PHANTOM_WINDOW_MS) {
        _phantom_select_up = _phantom_start_up = false;
        _phantom_first_up_time = now;
      }
      (b == "back" ? _phantom_select_up : _phantom_start_up) = true;
      if (_phantom_select_up && _phantom_start_up) {
        _phantom_select_up = _phantom_start_up = false;
        _trigger_keyboard();
      }
      return true;
    } else {
      (b == "back" ? _select_pressed : _start_pressed) = false;
    }
  }

  const bool trackpad = input_mode == InputMode::TRACKPAD;
  const bool devkit_active = _prev_has_devkit && !_prev_is_paused_flag;
  // The face buttons click in the trackpad and the devkit (player 1).
  if (player == 1 && (trackpad || devkit_active) && (b == "x" || b == "y")) {
    // Each button owns one bit, so both can be held independently: with the mask at 5, releasing x
    // leaves 4.
    const int bit = b == "x" ? 1 : 4;
    set_virtual_mouse_mask(e.pressed ? (_virtual_mouse_mask | bit) : (_virtual_mouse_mask & ~bit));
    return true;
  }

  // Acts on the press for either player; the release is swallowed so that it does not reach the
  // key table.
  if (b == "leftshoulder") {
    if (e.pressed) _toggle_options_menu();
    return true;
  }

  const bool pointer = player == 1 && _pointer_driving();
  // While the pointer is driven, this button pauses on release rather than on press, because only
  // then is it known whether it served as a modifier for the d-pad.
  if (pointer && b == "rightshoulder") {
    if (e.pressed) {
      _r1_held = true;
      _r1_used_as_modifier = false;
    } else {
      _r1_held = false;
      if (!_r1_used_as_modifier) _send_quick_pause();
    }
    return true;
  }
  if (pointer && is_dpad(b)) {
    // Holding the right shoulder and pressing a d-pad direction switches the d-pad between keys
    // and pointer. The direction's release is swallowed as well, and the pause on letting go of
    // the shoulder is skipped.
    if (_r1_held) {
      if (e.pressed) {
        _r1_used_as_modifier = true;
        _dpad_mouse_mode_active = !_dpad_mouse_mode_active;
      }
      return true;
    }
    // No key is sent in this mode; _gamepad_pointer_step polls the d-pad's state each step
    // instead.
    if (_dpad_mouse_mode_active) return true;
  }

  std::string key;
  // Player 2 has its own letters for directions and face buttons, while pause and escape are
  // shared. The right shoulder gets here only when it is not the pointer's modifier, and x and y
  // only when they do not click.
  if (b == "a" || b == "y") key = player == 1 ? "X" : "Tab";
  else if (b == "b" || b == "x") key = player == 1 ? "Z" : "Q";
  else if (b == "start" || b == "rightshoulder") key = "P";
  else if (b == "back" || b == "guide") key = _escape_key();
  else if (b == "dpup") key = player == 1 ? "Up" : "E";
  else if (b == "dpdown") key = player == 1 ? "Down" : "D";
  else if (b == "dpleft") key = player == 1 ? "Left" : "S";
  else if (b == "dpright") key = player == 1 ? "Right" : "F";
  if (!key.empty()) vkb_setstate(key, e.pressed);
  return true;
}

// Turns the left stick into direction keys, pressed beyond half deflection. Other axes return
// false and stay free for other handlers.
bool PicoVideoStreamer::_gamepad_axis(const pi::GamepadAxisEvent& e) {
  if (e.axis != "leftx" && e.axis != "lefty") return false;
  const int player = _player_of(e.device);
  if (player == 0) return true;
  if (player == 1 && _pointer_driving()) return true;  // the stick moves the pointer then
  const bool x = e.axis == "leftx";
  const char* low = x ? (player == 1 ? "Left" : "S") : (player == 1 ? "Up" : "E");
  const char* high = x ? (player == 1 ? "Right" : "F") : (player == 1 ? "Down" : "D");
  const char* low_pad = x ? "dpleft" : "dpup";
  const char* high_pad = x ? "dpright" : "dpdown";
  auto side = [&](bool past, const char* key, const char* pad) {
    // Only changes are sent, as axis events arrive far more often than a key changes. With leftx
    // at 0.7 Right goes down; back at 0.3 it goes up, unless the d-pad still holds that direction.
    const bool held = keys_.is_held(key);
    if (past) {
      if (!held) vkb_setstate(key, true);
    } else if (held && !pi::Gamepads::button_down(e.device, pad)) {
      vkb_setstate(key, false);
    }
  };
  // Both sides are checked on every event, so a jump from -0.8 to 0.8 releases Left and presses
  // Right at once.
  side(e.value < -0.5f, low, low_pad);
  side(e.value > 0.5f, high, high_pad);
  return true;
}

void PicoVideoStreamer::_gamepad_pointer_step(double dt) {
  if (!_pointer_driving()) return;
  const auto pads = pi::Gamepads::connected();
  if (pads.empty()) return;
  const int device = pads.front().device;
  float x = pi::Gamepads::axis(device, "leftx"), y = pi::Gamepads::axis(device, "lefty");
  // Small readings count as rest: without this a stick that does not centre exactly would make the
  // pointer drift, and the d-pad below would not get its turn.
  if (std::fabs(x) < 0.1f) x = 0;
  if (std::fabs(y) < 0.1f) y = 0;
  if (x == 0 && y == 0 && _dpad_mouse_mode_active) {
    x = pi::Gamepads::button_down(device, "dpleft") ? -1.0f : pi::Gamepads::button_down(device, "dpright") ? 1.0f : 0.0f;
    y = pi::Gamepads::button_down(device, "dpup") ? -1.0f : pi::Gamepads::button_down(device, "dpdown") ? 1.0f : 0.0f;
    if (x != 0 || y != 0) {
      // Time the d-pad has been held, which sets the speed; letting go resets it, so the next
      // press starts slowly again.
      _dpad_mouse_held_time += float(dt);
      // The d-pad starts slowly, so that one press moves about one pixel.
      const float k = _dpad_mouse_held_time < 0.2f ? 0.5f : 1.0f;
      x *= k;
      y *= k;
    } else {
      _dpad_mouse_held_time = 0;
    }
  }
  if (x == 0 && y == 0) return;
  // Scaled by the elapsed time, so the speed does not depend on the frame rate: at sensitivity 1
  // and 60 steps a second, full deflection moves about 3.3 pixels a step. The clamp below keeps
  // the cursor on PICO-8's 128 by 128 screen.
  const float step = 200.0f * trackpad_sensitivity * float(dt);
  virtual_cursor_pos = {std::clamp(virtual_cursor_pos.x + x * step, 0.0f, 127.0f),
                        std::clamp(virtual_cursor_pos.y + y * step, 0.0f, 127.0f)};
}

void PicoVideoStreamer::_gamepad_device(const pi::GamepadDeviceEvent& e) {
  if (e.connected) {
    platform::log("Controller connected: " + std::to_string(e.device));
    // Done before the arranger recomputes its controller state, and only on connecting; a
    // disconnect just refreshes that state.
    release_input_locks();
    if (arranger_) {
      arranger_->set_keyboard_active(false);
      arranger_->update_controller_state();
    }
  } else {
    platform::log("Controller disconnected: " + std::to_string(e.device));
    if (arranger_) arranger_->update_controller_state();
  }
}

// Forgets half-finished combinations. The phantom mode itself stays as it is and ends with the
// next press of select or start.
void PicoVideoStreamer::_clear_combo_state() {
  _select_pressed = _start_pressed = false;
  _phantom_select_up = _phantom_start_up = false;
}

}  // namespace runtime
