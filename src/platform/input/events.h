#pragma once
// The app's input and window events: plain values, no SDL types. The window's event translator
// makes them from SDL events; tests and the app build them directly (synthetic key and pointer
// events) and feed them to the same handlers.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/gfx/geometry.h"

namespace platform::input {

// Modifier flags of key, pointer and wheel events (left and right keys alike).
enum Modifier : std::uint16_t {
  MOD_NONE = 0,
  MOD_SHIFT = 1,
  MOD_CTRL = 2,
  MOD_ALT = 4,
  MOD_META = 8,
  MOD_CAPS = 16,
};

// Mouse buttons, numbered as SDL numbers them.
enum class MouseButton : int { Left = 1, Middle = 2, Right = 3, X1 = 4, X2 = 5 };

// Button mask bits: every button held at the time of the event.
enum ButtonMask : int {
  MASK_LEFT = 1,
  MASK_MIDDLE = 2,
  MASK_RIGHT = 4,
  MASK_X1 = 8,
  MASK_X2 = 16,
};

constexpr int mask_of(MouseButton b) { return 1 << (static_cast<int>(b) - 1); }

// A finger goes down or up. `index` is the finger's slot: 0 for the first finger down, 1 for the
// second while the first is still down, and so on (a lifted finger frees its slot).
struct TouchEvent {
  int index = 0;
  Vec2 position;  // window pixels
  bool pressed = false;
  bool double_tap = false;  // a press close in time and place to the previous press of slot 0
  bool canceled = false;    // the system took the touch away
};

// A finger moves.
struct TouchDragEvent {
  int index = 0;
  Vec2 position;
  Vec2 relative;  // motion since this finger's previous event, window pixels
};

struct MouseButtonEvent {
  MouseButton button = MouseButton::Left;
  bool pressed = false;
  Vec2 position;
  bool double_click = false;
  int button_mask = 0;  // all buttons down after this event (ButtonMask bits)
  std::uint16_t modifiers = 0;
  bool from_touch = false;  // the platform's left-button report of the first finger
};

struct MouseMotionEvent {
  Vec2 position;
  Vec2 relative;
  int button_mask = 0;
  std::uint16_t modifiers = 0;
  bool from_touch = false;
};

struct WheelEvent {
  Vec2 delta;  // steps; +y away from the user, +x to the right
  Vec2 position;
  std::uint16_t modifiers = 0;
};

// A key goes down (also auto-repeat) or up.
struct KeyEvent {
  int scancode = 0;  // physical key: SDL scancode number (USB HID usage id)
  int keycode = 0;   // logical key of the current layout: SDL key code
  std::string name;  // key name of the logical key ("A", "F6", "Left", "BracketLeft", ...)
  std::uint16_t modifiers = 0;  // Modifier flags held when the event happened
  bool pressed = false;
  bool echo = false;      // auto-repeat press
  char32_t unicode = 0;   // the character this press types, 0 for none (always 0 on release)
  int device = 0;         // keyboards are all device 0
};

// Text that arrived without a key of its own (input method, on-screen keyboard, the rest of a
// multi-character composition).
struct TextInputEvent {
  std::string text;  // UTF-8
};

// Gamepad button, named as in SDL's game-controller mapping: a, b, x, y, back, guide, start,
// leftstick, rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright, misc1, ...
struct GamepadButtonEvent {
  int device = 0;     // the controller's device number (stable while it stays connected)
  std::string button;
  int index = -1;     // SDL's game-controller button number
  bool pressed = false;
  bool swapped = false;  // set once the A/B and X/Y swap has been applied to this event
};

// Gamepad axis: leftx, lefty, rightx, righty (−1..1, negative left and up), lefttrigger,
// righttrigger (0..1).
struct GamepadAxisEvent {
  int device = 0;
  std::string axis;
  int index = -1;  // SDL's game-controller axis number
  float value = 0.0f;
};

// A game controller was connected (opened) or disconnected.
struct GamepadDeviceEvent {
  int device = 0;
  bool connected = false;
  std::string name;
  std::string guid;  // SDL GUID, 32 hex digits
  int vendor = 0;
  int product = 0;
};

struct WindowResizedEvent {
  int width = 0;
  int height = 0;
};

struct FocusEvent {
  bool gained = false;
};

// The window was closed or the system asked the app to quit.
struct QuitEvent {};

struct FileDroppedEvent {
  std::string path;
};

// The system's back button or back gesture.
struct BackRequestEvent {};

using InputEvent =
    std::variant<TouchEvent, TouchDragEvent, MouseButtonEvent, MouseMotionEvent, WheelEvent, KeyEvent,
                 TextInputEvent, GamepadButtonEvent, GamepadAxisEvent, GamepadDeviceEvent, WindowResizedEvent,
                 FocusEvent, QuitEvent, FileDroppedEvent, BackRequestEvent>;

template <typename T>
inline bool is(const InputEvent& e) { return std::holds_alternative<T>(e); }
template <typename T>
inline T* as(InputEvent& e) { return std::get_if<T>(&e); }
template <typename T>
inline const T* as(const InputEvent& e) { return std::get_if<T>(&e); }

// Pointer events (touch, mouse, wheel) carry a position.
bool is_pointer_event(const InputEvent& e);
// The position of a pointer event, or (0, 0).
Vec2 pointer_position(const InputEvent& e);
// Moves a pointer event's positions by `delta` (for handing an event to a child in its own
// coordinates). Other events are left alone.
void offset_pointer_event(InputEvent& e, Vec2 delta);

// Short readable description for logs and test messages, e.g. "key A down mods=1 char=65".
std::string describe(const InputEvent& e);

// --- Building synthetic events ---

// A key event for a key name, with the scancode and key code of that key on a US layout.
// An unknown name gives scancode and key code 0 and keeps the name.
KeyEvent make_key(std::string_view name, bool pressed, std::uint16_t modifiers = 0, char32_t unicode = 0,
                  bool echo = false);
MouseButtonEvent make_mouse_button(MouseButton button, bool pressed, Vec2 position, int button_mask,
                                   bool double_click = false);
MouseMotionEvent make_mouse_motion(Vec2 position, Vec2 relative, int button_mask = 0);
TouchEvent make_touch(int index, Vec2 position, bool pressed, bool double_tap = false);
TouchDragEvent make_touch_drag(int index, Vec2 position, Vec2 relative);
GamepadButtonEvent make_gamepad_button(int device, std::string_view button, bool pressed);
GamepadAxisEvent make_gamepad_axis(int device, std::string_view axis, float value);

}  // namespace platform::input
