/*
 * Classifies, moves, describes and builds the input events held in the InputEvent variant. The
 * pointer helpers and describe dispatch on the held type through std::visit, so they need no type
 * tag or casts. The make_ functions return plain event structs, which convert to InputEvent when
 * handed to a handler. Nothing here keeps state between calls, so button masks, relative motion
 * and double clicks have to come from the caller.
 */
#include "platform/input/events.h"

#include <cstdio>
#include <type_traits>

#include "platform/input/keys.h"

namespace platform::input {

namespace {
// Merges several lambdas into one callable for std::visit. The using declaration brings all their
// call operators into one overload set; without it a call would be ambiguous between the bases.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets Overloaded{...} deduce its base types from the lambdas, which C++17 does not do for an
// aggregate by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string pos_text(Vec2 p) {
  char buf[64];
  // %g drops trailing zeros, so 12.5 and -3 print as "(12.5,-3)". Two such numbers fit easily in
  // the buffer.
  std::snprintf(buf, sizeof buf, "(%g,%g)", double(p.x), double(p.y));
  return buf;
}
}  // namespace

bool is_pointer_event(const InputEvent& e) {
  // The same five types are listed in pointer_position and offset_pointer_event. A new pointer
  // event must be added to all three, as the other two would compile without it and quietly treat
  // it as having no position.
  return is<TouchEvent>(e) || is<TouchDragEvent>(e) || is<MouseButtonEvent>(e) || is<MouseMotionEvent>(e) ||
         is<WheelEvent>(e);
}

Vec2 pointer_position(const InputEvent& e) {
  return std::visit(
      [](const auto& ev) -> Vec2 {
        using T = std::decay_t<decltype(ev)>;
        // The test has to be if constexpr: types such as KeyEvent have no position member, and an
        // ordinary if would still compile that access for them.
        if constexpr (std::is_same_v<T, TouchEvent> || std::is_same_v<T, TouchDragEvent> ||
                      std::is_same_v<T, MouseButtonEvent> || std::is_same_v<T, MouseMotionEvent> ||
                      std::is_same_v<T, WheelEvent>) {
          return ev.position;
        } else {
          return Vec2{};
        }
      },
      e);
}

void offset_pointer_event(InputEvent& e, Vec2 delta) {
  std::visit(
      [delta](auto& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, TouchEvent> || std::is_same_v<T, TouchDragEvent> ||
                      std::is_same_v<T, MouseButtonEvent> || std::is_same_v<T, MouseMotionEvent> ||
                      std::is_same_v<T, WheelEvent>) {
          // Only the position moves. Relative motion and wheel steps are differences, which a
          // shift of origin does not alter. For a child at (100,50) the delta is (-100,-50), and
          // (130,60) becomes (30,10).
          ev.position += delta;
        }
      },
      e);
}

std::string describe(const InputEvent& e) {
  // Every alternative of the variant needs a lambda here, or the visit does not compile. All must
  // return the same type, which is why fixed texts are wrapped in std::string.
  return std::visit(
      Overloaded{
          [](const TouchEvent& t) {
            return "touch " + std::to_string(t.index) + (t.pressed ? " down " : " up ") + pos_text(t.position) +
                   (t.double_tap ? " double" : "") + (t.canceled ? " canceled" : "");
          },
          [](const TouchDragEvent& t) {
            return "drag " + std::to_string(t.index) + " " + pos_text(t.position) + " rel " + pos_text(t.relative);
          },
          [](const MouseButtonEvent& m) {
            // The button appears as its number and the mask as a decimal sum: a left press at
            // (10,20) gives "mouse button 1 down (10,20) mask=1".
            return "mouse button " + std::to_string(int(m.button)) + (m.pressed ? " down " : " up ") +
                   pos_text(m.position) + " mask=" + std::to_string(m.button_mask) + (m.double_click ? " double" : "") +
                   (m.from_touch ? " touch" : "");
          },
          [](const MouseMotionEvent& m) {
            return "mouse motion " + pos_text(m.position) + " rel " + pos_text(m.relative) +
                   " mask=" + std::to_string(m.button_mask);
          },
          [](const WheelEvent& w) { return "wheel " + pos_text(w.delta) + " at " + pos_text(w.position); },
          [](const KeyEvent& k) {
            // Modifiers print as the sum of their flags, so Shift with Ctrl is mods=3. The
            // character prints as its code point, and char=0 means that the key types nothing.
            return "key " + k.name + (k.pressed ? " down" : " up") + (k.echo ? " repeat" : "") +
                   " scancode=" + std::to_string(k.scancode) + " mods=" + std::to_string(k.modifiers) +
                   " char=" + std::to_string(std::uint32_t(k.unicode));
          },
          [](const TextInputEvent& t) { return "text \"" + t.text + "\""; },
          [](const GamepadButtonEvent& b) {
            return "gamepad " + std::to_string(b.device) + " button " + b.button + (b.pressed ? " down" : " up");
          },
          [](const GamepadAxisEvent& a) {
            char buf[32];
            // Three decimals keep small stick movements readable; a value too long for the buffer
            // is cut off, not written past its end.
            std::snprintf(buf, sizeof buf, "%.3f", double(a.value));
            return "gamepad " + std::to_string(a.device) + " axis " + a.axis + " " + buf;
          },
          [](const GamepadDeviceEvent& d) {
            return "gamepad " + std::to_string(d.device) + (d.connected ? " connected " : " disconnected ") + d.name +
                   " [" + d.guid + "]";
          },
          [](const WindowResizedEvent& r) {
            return "resized " + std::to_string(r.width) + "x" + std::to_string(r.height);
          },
          [](const FocusEvent& f) { return std::string(f.gained ? "focus gained" : "focus lost"); },
          [](const QuitEvent&) { return std::string("quit"); },
          [](const FileDroppedEvent& d) { return "dropped " + d.path; },
          [](const BackRequestEvent&) { return std::string("back request"); },
      },
      e);
}

KeyEvent make_key(std::string_view name, bool pressed, std::uint16_t modifiers, char32_t unicode, bool echo) {
  KeyEvent k;
  k.name = std::string(name);
  // Both codes are looked up from the name alone; modifiers and the typed character play no part
  // in them.
  k.keycode = keycode_for_name(name);
  k.scancode = scancode_for_name(name);
  k.modifiers = modifiers;
  k.pressed = pressed;
  // A release can be neither a repeat nor typed text, so echo and unicode are dropped whatever the
  // caller passed. Modifiers are kept, since they may still be held when the key goes up.
  k.echo = echo && pressed;
  k.unicode = pressed ? unicode : 0;
  return k;
}

MouseButtonEvent make_mouse_button(MouseButton button, bool pressed, Vec2 position, int button_mask,
                                   bool double_click) {
  MouseButtonEvent m;
  m.button = button;
  m.pressed = pressed;
  m.position = position;
  // Taken as given and not derived from the button. It should describe the state after the event:
  // a lone right press has mask_of(Right) = 1 << 2 = 4, and its release has 0.
  m.button_mask = button_mask;
  m.double_click = double_click;
  return m;
}

MouseMotionEvent make_mouse_motion(Vec2 position, Vec2 relative, int button_mask) {
  MouseMotionEvent m;
  m.position = position;
  // No earlier position is known here, so the caller supplies the motion and keeps it consistent
  // with the position.
  m.relative = relative;
  m.button_mask = button_mask;
  return m;
}

TouchEvent make_touch(int index, Vec2 position, bool pressed, bool double_tap) {
  TouchEvent t;
  t.index = index;
  t.position = position;
  t.pressed = pressed;
  // The canceled flag keeps its default of false; a test of a touch taken away by the system sets
  // it on the returned event.
  t.double_tap = double_tap;
  return t;
}

TouchDragEvent make_touch_drag(int index, Vec2 position, Vec2 relative) {
  TouchDragEvent t;
  t.index = index;
  t.position = position;
  t.relative = relative;
  return t;
}

GamepadButtonEvent make_gamepad_button(int device, std::string_view button, bool pressed) {
  GamepadButtonEvent b;
  b.device = device;
  b.button = std::string(button);
  b.pressed = pressed;
  // The order is the numbering: a name's place in this table becomes the event's index, so "a" is
  // 0 and "dpup" is 11. Inserting or reordering names would change the numbers.
  static constexpr const char* kNames[] = {"a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
                                           "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
                                           "misc1", "paddle1", "paddle2", "paddle3", "paddle4", "touchpad"};
  for (int i = 0; i < int(std::size(kNames)); ++i) {
    // Matching is exact and case-sensitive. An unknown name is kept in the event with index -1.
    if (button == kNames[i]) b.index = i;
  }
  return b;
}

GamepadAxisEvent make_gamepad_axis(int device, std::string_view axis, float value) {
  GamepadAxisEvent a;
  a.device = device;
  a.axis = std::string(axis);
  // Stored without clamping, so the caller keeps sticks within -1..1 and triggers within 0..1.
  a.value = value;
  // As with buttons, the place in the table is the index: "lefttrigger" gives 4, and an unknown
  // axis stays at -1.
  static constexpr const char* kNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
  for (int i = 0; i < int(std::size(kNames)); ++i) {
    if (axis == kNames[i]) a.index = i;
  }
  return a;
}

}  // namespace platform::input
