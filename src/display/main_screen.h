#pragma once
// What the main screen's movable controls need of the hub, reachable from the display layer
// without knowing the hub: the bezel's place and the notifications a control follows. The hub is
// the one main screen while it exists.
#include "platform/gfx/geometry.h"
#include "platform/ui/signal.h"

namespace display {

class Arranger;

class MainScreen {
 public:
  // The main screen while it exists, else null.
  static MainScreen* active() { return active_; }

  // The bezel overlay's rectangle on the screen while a bezel is loaded, else empty.
  virtual platform::Rect get_current_bezel_rect() const = 0;
  virtual Arranger* arranger() const = 0;

  // After each bezel fit while a bezel is loaded: its rectangle and the scale (always (1, 1)).
  platform::ui::Signal<platform::Rect, platform::Vec2> bezel_layout_updated;
  // One orientation's layout was reset (true: landscape).
  platform::ui::Signal<bool> layout_reset;

 protected:
  MainScreen() { active_ = this; }
  virtual ~MainScreen() {
    if (active_ == this) active_ = nullptr;
  }

 private:
  static inline MainScreen* active_ = nullptr;
};

}  // namespace display
