/*
 * Turns SDL events into the app's input events, appended to the caller's vector in order of
 * arrival. A normal key-down is held in pending_key_; a text event that follows directly supplies
 * its character, while another event, or finish at the end of the batch, releases it with a
 * character worked out from the key code. Touches get small slot numbers that stay fixed while the
 * finger is down, and the mouse button mask is carried from event to event. Controller add and
 * remove events also open and close the device through Gamepads, so translating them has effects
 * beyond the output vector.
 */
#include "platform/input/sdl_translate.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/input/gamepads.h"
#include "platform/input/keys.h"
#include "platform/sys/clock.h"

namespace platform::input {

namespace {

// Decodes one UTF-8 code point at s[i], advancing i; invalid bytes give U+FFFD.
char32_t next_code_point(const char* s, std::size_t len, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  // The leading bits give the number of continuation bytes: 110 one, 1110 two, 11110 three. A
  // stray continuation byte gives -1.
  int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 6 ? 1 : (b0 >> 4) == 14 ? 2 : (b0 >> 3) == 30 ? 3 : -1;
  // Also catches a sequence cut off by the end of the text. One byte is consumed, so decoding
  // resumes at the next one. The caller must pass i below len.
  if (extra < 0 || i + extra >= len) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the first byte. For ö (C3 B6) that is 3, and the loop makes (3 << 6)
  // | 0x36 = 246.
  char32_t cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k <= extra; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Skips the first byte alone; the byte that broke the sequence may start a character of its
      // own.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Same scaling as Gamepads::axis, so events and polling report equal values for a stick.
float axis_value(Sint16 v) { return std::clamp(float(v) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

std::uint16_t modifiers_from_sdl(int m) {
  std::uint16_t out = 0;
  // The KMOD masks cover the left and right key, so either one sets the flag.
  if (m & KMOD_SHIFT) out |= MOD_SHIFT;
  if (m & KMOD_CTRL) out |= MOD_CTRL;
  if (m & KMOD_ALT) out |= MOD_ALT;
  if (m & KMOD_GUI) out |= MOD_META;
  if (m & KMOD_CAPS) out |= MOD_CAPS;
  return out;
}

void SdlInputTranslator::set_window_size(int width, int height) {
  // Kept at 1 or more even when SDL reports 0; the WindowResizedEvent still carries SDL's own
  // numbers.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

int SdlInputTranslator::fingers_down() const {
  return int(std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.active; }));
}

int SdlInputTranslator::finger_slot(std::int64_t id) const {
  for (int i = 0; i < MAX_FINGERS; ++i) {
    // A released slot keeps its old id, so the active flag must be checked too, or a lifted finger
    // would still be found.
    if (fingers_[i].active && fingers_[i].id == id) return i;
  }
  return -1;
}

Vec2 SdlInputTranslator::finger_position(float nx, float ny) const { return {nx * float(width_), ny * float(height_)}; }

void SdlInputTranslator::flush_key(std::vector<InputEvent>& out) {
  if (!pending_key_) return;
  KeyEvent& k = *pending_key_;
  // Zero means that no text claimed the key. A character set by add_text is kept.
  if (k.unicode == 0) k.unicode = character_from_keycode(k.keycode, k.modifiers);
  out.emplace_back(std::move(k));
  // Moving the value out does not empty the optional; without the reset the key would go out again
  // at the next flush.
  pending_key_.reset();
}

void SdlInputTranslator::add_text(const char* utf8, std::vector<InputEvent>& out) {
  std::size_t len = std::strlen(utf8);
  // An empty text leaves a held key waiting.
  if (len == 0) return;
  std::size_t i = 0;
  if (pending_key_) {
    // With "ab" and a held key, the key takes 'a' and "b" follows as text; without a held key the
    // whole "ab" goes out as text.
    pending_key_->unicode = next_code_point(utf8, len, i);
    flush_key(out);
  }
  if (i < len) out.emplace_back(TextInputEvent{std::string(utf8 + i, len - i)});
}

void SdlInputTranslator::finish(std::vector<InputEvent>& out) { flush_key(out); }

void SdlInputTranslator::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  // Must come before the flush below, which would send the held key without its text.
  if (e.type == SDL_TEXTINPUT) {
    add_text(e.text.text, out);
    return;
  }
  // Keeps the output in order: the held key leaves before whatever this event adds. Text arriving
  // after an event in between no longer joins the key.
  flush_key(out);

  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyEvent k;
      k.scancode = int(e.key.keysym.scancode);
      k.keycode = int(e.key.keysym.sym);
      k.name = key_name(k.keycode);
      k.modifiers = modifiers_from_sdl(e.key.keysym.mod);
      k.pressed = e.type == SDL_KEYDOWN;
      k.echo = k.pressed && e.key.repeat != 0;
      // A release types nothing, so it need not wait; its key-down has just been flushed if it was
      // still held.
      if (!k.pressed) {
        out.emplace_back(std::move(k));
      } else if (is_system_back_key(k.keycode)) {
        // The system's back button; on the desktop F12 and the Menu key stand for it.
        bool repeat = k.echo;
        // k is moved from here, which is why the echo flag was copied first.
        out.emplace_back(std::move(k));
        // Auto-repeat of a held key does not ask to go back again.
        if (!repeat) out.emplace_back(BackRequestEvent{});
      } else {
        // Held until the next event shows whether text belongs to it.
        pending_key_ = std::move(k);
      }
      break;
    }
    case SDL_FINGERDOWN: {
      int slot = finger_slot(std::int64_t(e.tfinger.fingerId));
      // A new finger takes the lowest free slot. If fingers 0 and 1 are down and 0 lifts, the next
      // finger becomes 0 while 1 keeps its number.
      if (slot < 0) {
        for (int i = 0; i < MAX_FINGERS; ++i) {
          if (!fingers_[i].active) {
            slot = i;
            break;
          }
        }
      }
      if (slot < 0) break;  // more fingers than slots
      Vec2 p = finger_position(e.tfinger.x, e.tfinger.y);
      fingers_[slot] = Finger{true, std::int64_t(e.tfinger.fingerId), p};
      TouchEvent t;
      t.index = slot;
      t.position = p;
      t.pressed = true;
      // Presses in other slots neither complete nor disturb a double tap.
      if (slot == 0) {
        std::int64_t now = platform::now_ms();
        Vec2 d = p - last_tap_pos_;
        // Measured from press to press, limits included: presses at 1000 and 1250 ms, 30 pixels
        // apart, make a double tap.
        if (now - last_tap_ms_ <= DOUBLE_TAP_MS && std::hypot(d.x, d.y) <= DOUBLE_TAP_DISTANCE) {
          t.double_tap = true;
          last_tap_ms_ = -1000000;  // a third tap starts a new pair
        } else {
          last_tap_ms_ = now;
          last_tap_pos_ = p;
        }
      }
      out.emplace_back(t);
      break;
    }
    case SDL_FINGERMOTION: {
      int slot = finger_slot(std::int64_t(e.tfinger.fingerId));
      // A finger that got no slot on its press is ignored here and on release.
      if (slot < 0) break;
      Vec2 p = finger_position(e.tfinger.x, e.tfinger.y);
      TouchDragEvent d;
      d.index = slot;
      d.position = p;
      d.relative = Vec2(e.tfinger.dx * float(width_), e.tfinger.dy * float(height_));
      fingers_[slot].last = p;
      out.emplace_back(d);
      break;
    }
    case SDL_FINGERUP: {
      int slot = finger_slot(std::int64_t(e.tfinger.fingerId));
      if (slot < 0) break;
      TouchEvent t;
      t.index = slot;
      t.position = finger_position(e.tfinger.x, e.tfinger.y);
      t.pressed = false;
      // Frees the slot for the next press.
      fingers_[slot].active = false;
      out.emplace_back(t);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Only five buttons are known; others must not be cast to MouseButton.
      if (e.button.button < 1 || e.button.button > 5) break;
      MouseButtonEvent m;
      m.button = MouseButton(e.button.button);
      m.pressed = e.type == SDL_MOUSEBUTTONDOWN;
      m.position = Vec2(float(e.button.x), float(e.button.y));
      // SDL counts clicks in a row, so the third press of a triple click is flagged as well.
      m.double_click = m.pressed && e.button.clicks >= 2;
      if (m.pressed) {
        mouse_mask_ |= mask_of(m.button);
      } else {
        mouse_mask_ &= ~mask_of(m.button);
      }
      // Copied after the update: a press includes its own button, a release does not.
      m.button_mask = mouse_mask_;
      // SDL's mouse events carry no modifiers, so the current keyboard state is asked.
      m.modifiers = modifiers_from_sdl(SDL_GetModState());
      // SDL can synthesise mouse events from touches; the flag lets receivers tell them apart.
      m.from_touch = e.button.which == SDL_TOUCH_MOUSEID;
      out.emplace_back(m);
      break;
    }
    case SDL_MOUSEMOTION: {
      MouseMotionEvent m;
      m.position = Vec2(float(e.motion.x), float(e.motion.y));
      m.relative = Vec2(float(e.motion.xrel), float(e.motion.yrel));
      m.button_mask = int(e.motion.state) & 31;
      // Takes over SDL's view of the buttons, which corrects the mask if a press or release was
      // missed.
      mouse_mask_ = m.button_mask;
      m.modifiers = modifiers_from_sdl(SDL_GetModState());
      m.from_touch = e.motion.which == SDL_TOUCH_MOUSEID;
      out.emplace_back(m);
      break;
    }
    case SDL_MOUSEWHEEL: {
      WheelEvent w;
      // Undoes the reversed direction that SDL reports for flipped scrolling.
      float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      w.delta = Vec2(e.wheel.preciseX * sign, e.wheel.preciseY * sign);
      // Falls back to whole wheel steps when there is no precise value.
      if (w.delta.x == 0.0f && w.delta.y == 0.0f) w.delta = Vec2(float(e.wheel.x) * sign, float(e.wheel.y) * sign);
      w.position = Vec2(float(e.wheel.mouseX), float(e.wheel.mouseY));
      w.modifiers = modifiers_from_sdl(SDL_GetModState());
      out.emplace_back(w);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // Here which is a joystick index; in the removal event below it is the instance id.
      int device = Gamepads::open_index(e.cdevice.which);
      if (device < 0) break;
      GamepadInfo info = Gamepads::info(device);
      GamepadDeviceEvent d;
      d.device = device;
      d.connected = true;
      d.name = info.name;
      d.guid = info.guid;
      d.vendor = info.vendor;
      d.product = info.product;
      out.emplace_back(std::move(d));
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      int device = e.cdevice.which;
      // Must be read before closing, as the name and GUID can no longer be looked up afterwards.
      GamepadInfo info = Gamepads::info(device);
      if (!Gamepads::close_device(device)) break;
      GamepadDeviceEvent d;
      d.device = device;
      d.connected = false;
      d.name = info.name;
      d.guid = info.guid;
      d.vendor = info.vendor;
      d.product = info.product;
      out.emplace_back(std::move(d));
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // These are the same names that Gamepads::button_down accepts.
      const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
      if (!name) break;
      GamepadButtonEvent b;
      b.device = e.cbutton.which;
      b.button = name;
      b.index = e.cbutton.button;
      b.pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
      out.emplace_back(std::move(b));
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const char* name = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(e.caxis.axis));
      if (!name) break;
      GamepadAxisEvent a;
      a.device = e.caxis.which;
      a.axis = name;
      a.index = e.caxis.axis;
      a.value = axis_value(e.caxis.value);
      out.emplace_back(std::move(a));
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Set first, so that later finger events scale to the new size.
          set_window_size(e.window.data1, e.window.data2);
          out.emplace_back(WindowResizedEvent{e.window.data1, e.window.data2});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.emplace_back(FocusEvent{true});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.emplace_back(FocusEvent{false});
          break;
        default:
          break;
      }
      break;
    // Going to the background on a mobile system counts as losing focus.
    case SDL_APP_DIDENTERBACKGROUND:
      out.emplace_back(FocusEvent{false});
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      out.emplace_back(FocusEvent{true});
      break;
    case SDL_QUIT:
      out.emplace_back(QuitEvent{});
      break;
    case SDL_DROPFILE:
      if (e.drop.file) {
        out.emplace_back(FileDroppedEvent{std::string(e.drop.file)});
        // SDL hands over ownership of the path, so it is freed after the copy.
        SDL_free(e.drop.file);
      }
      break;
    default:
      break;
  }
}

}  // namespace platform::input
