#pragma once
// SDL events → the app's InputEvents. One translator per window, UI thread only.
//
// Characters of key presses: a key-down followed directly by a text-input event takes the text's
// first code point as its character (the rest of the text goes out as a TextInputEvent); a
// key-down without such text types character_from_keycode(). So the translator holds a key-down
// until it sees the next event or until finish() at the end of the batch.
#include <SDL2/SDL_events.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input/events.h"

namespace platform::input {

class SdlInputTranslator {
 public:
  // Maximum time and distance between two first-finger presses for a double tap.
  static constexpr int DOUBLE_TAP_MS = 300;
  static constexpr float DOUBLE_TAP_DISTANCE = 40.0f;
  static constexpr int MAX_FINGERS = 10;

  // Finger coordinates are fractions of the window; the size turns them into pixels.
  void set_window_size(int width, int height);
  Vec2 window_size() const { return {float(width_), float(height_)}; }

  // Appends the events made from `e` to `out` (none, one or, with a held key-down, two).
  void translate(const SDL_Event& e, std::vector<InputEvent>& out);
  // Ends a batch: a held key-down goes out.
  void finish(std::vector<InputEvent>& out);

  // Fingers currently down.
  int fingers_down() const;
  int mouse_button_mask() const { return mouse_mask_; }

 private:
  struct Finger {
    bool active = false;
    std::int64_t id = 0;
    Vec2 last;
  };
  int finger_slot(std::int64_t id) const;
  Vec2 finger_position(float nx, float ny) const;
  void flush_key(std::vector<InputEvent>& out);
  void add_text(const char* utf8, std::vector<InputEvent>& out);

  int width_ = 1;
  int height_ = 1;
  std::array<Finger, MAX_FINGERS> fingers_{};
  std::int64_t last_tap_ms_ = -1000000;
  Vec2 last_tap_pos_{-1.0e6f, -1.0e6f};
  int mouse_mask_ = 0;
  std::optional<KeyEvent> pending_key_;
};

// SDL modifier state → Modifier flags.
std::uint16_t modifiers_from_sdl(int sdl_mod);

}  // namespace platform::input
