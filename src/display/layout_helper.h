#pragma once
// Where a movable control of the main screen stands: its orientation (inside "LandscapeUI" or
// not, fixed per control), its key in a theme's layout file, its place by the theme relative to
// the bezel, and storing its place in the control layout of its orientation.
#include <string>
#include <string_view>

#include "platform/gfx/geometry.h"
#include "platform/ui/control.h"

namespace display {

class LayoutHelper {
 public:
  // Some ancestor is named "LandscapeUI".
  static bool is_in_landscape_ui(const platform::ui::Node* element);
  // The element name, except "Pause" -> "menu" and "Escape" -> "escape".
  static std::string get_layout_key_for_node(std::string_view name);
  // A theme's point (bezel-image pixels) on the screen: (0, 0) when the bezel size has a 0.
  static platform::Vec2 transform_theme_pos(platform::Vec2 theme_pos, platform::Vec2 theme_bezel_size,
                                            platform::Rect actual_bezel_rect);
  // Places a shown control by the current theme's layout of its orientation, unless the user
  // saved a place for it. True when it moved.
  static bool apply_layout(platform::ui::Control& control, platform::Rect bezel_rect);
  // Stores its position and scale factor (horizontal scale ÷ design scale) in its orientation.
  static void save_layout(const platform::ui::Control& control, float original_scale_x);
};

}  // namespace display
