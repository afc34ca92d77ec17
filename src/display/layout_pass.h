#pragma once
// Where the picture and the portrait controls go for a window: the arranger's layout pass as a
// pure function of the window, the display state and the screen description, so that every rule
// and rounding can be checked on its own.
#include <optional>

#include "display/display_state.h"
#include "platform/gfx/geometry.h"

namespace display {

struct LayoutInput {
  platform::Vec2 window;                 // W × H, screen pixels
  bool controller_connected = false;     // a real game controller
  bool integer_scaling = true;
  float zoom = 1.0f;                     // the current orientation's zoom factor
  std::optional<platform::Rect> active_area;  // the portrait content, arranger units
  bool center_y = false;
  int keyboard_height = 0;               // the system on-screen keyboard, pixels
  platform::Vec2 drag_offset;            // the current orientation's, screen pixels
  bool full_keyboard = false;            // KBMan's type is FULL
  ControlsMode controls_mode = ControlsMode::AUTO;
  // The PocketCHIP keyboard: its design size (units of its own) and scale, and the portrait
  // layout's saved place for it.
  platform::Vec2 pocketchip_size{0, 0};
  platform::Vec2 pocketchip_design_scale{1, 1};
  std::optional<platform::Vec2> pocketchip_saved_pos;
  float pocketchip_saved_factor = 1.0f;
};

struct LayoutResult {
  bool landscape = false;
  float raw_scale = 1;     // R
  float base_scale = 1;    // B: the arranger's scale
  float picture_scale = 1; // Z: screen pixels per picture pixel
  int shift = 0;           // S: 64 while the system keyboard would cover the picture
  platform::Vec2 free_space;  // E
  platform::Vec2 arranger_position;
  bool portrait_controls_visible = false;
  platform::Vec2 pocketchip_position;  // in the keyboard anchor's coordinates
  platform::Vec2 pocketchip_scale{1, 1};
  bool holder_centered = false;
  platform::Vec2 holder_position;      // arranger units
  float holder_scale = 1;              // Z ÷ B
  platform::Vec2 drag_offset;          // after clamping
};

LayoutResult compute_layout(const LayoutInput& in);

}  // namespace display
