#pragma once
// The rules every movable control of the main screen follows (the keyboards' containers, the
// gaming keys, the d-pad): its design place taken at set-up, a saved place of its orientation
// taken over the theme's, following the bezel, moving under the finger in layout customization,
// returning to its design place on a reset, and storing its place.
//
// A control owns one and hands it to the arranger through `Movable`, so that a selected control
// can be pinched and zoomed.
#include <functional>
#include <map>

#include "platform/gfx/geometry.h"
#include "platform/ui/control.h"

namespace display {

class MovableLayout {
 public:
  // What a reset restores: the design place and scale, or the scale only (the PocketCHIP
  // keyboard's containers, placed again by their surface).
  enum class Reset { PLACE_AND_SCALE, SCALE_ONLY };

  explicit MovableLayout(platform::ui::Control& owner, Reset reset = Reset::PLACE_AND_SCALE);
  ~MovableLayout();
  MovableLayout(const MovableLayout&) = delete;
  MovableLayout& operator=(const MovableLayout&) = delete;

  // From the owner's on_ready: the design place (the first time only, unless set_design came
  // first), the main screen's notifications, and the saved place or the theme's.
  void setup();
  // The design place and scale, for an owner that takes them before its own set-up changes them.
  void set_design(platform::Vec2 position, platform::Vec2 scale);
  // While layout customization is on and the control is repositionable every pointer event is
  // the customization's: true when consumed.
  bool pointer(const platform::ui::PointerEvent& p);
  // Stores the current place in its orientation (after a drag, a pinch move, a zoom step).
  void save_layout();
  // A saved place when there is one; else the design place when the theme has no layout for the
  // orientation or no bezel is shown; else the theme's place on the current bezel.
  void reload_layout();

  // The scale factor as the arranger shows and changes it (horizontal scale ÷ design scale).
  float factor() const;
  void set_factor(float f);

  bool is_landscape() const;
  bool is_repositionable() const { return repositionable_ ? repositionable_() : true; }
  // The owner's own rule (a key inside a keyboard never is).
  void set_repositionable_rule(std::function<bool()> rule) { repositionable_ = std::move(rule); }

  platform::Vec2 original_position{0, 0};
  platform::Vec2 original_scale{1, 1};
  // What a reset and a design-place reload return to; a theme picture may change it after set-up.
  platform::Vec2 reset_scale{1, 1};
  platform::Vec2 drag_offset_start{0, 0};
  std::map<int, platform::Vec2> active_touches;

 private:
  void on_layout_reset(bool target_is_landscape);
  void on_bezel_layout_updated(platform::Rect bezel_rect);
  void unsubscribe();

  platform::ui::Control& owner_;
  Reset reset_;
  std::function<bool()> repositionable_;
  bool set_up_ = false;
  void* subscribed_to_ = nullptr;
  std::uint64_t reset_id_ = 0, bezel_id_ = 0;
};

// A control that can be selected and scaled in layout customization.
class Movable {
 public:
  virtual ~Movable() = default;
  virtual MovableLayout& movable_layout() = 0;
};

}  // namespace display
