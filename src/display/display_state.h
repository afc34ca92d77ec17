#pragma once
// The main screen's display state, one value for the whole app and readable before the hub
// exists: integer scaling, the user's offset and zoom of the picture per orientation, the
// orientation and controls modes, layout customization, and the per-orientation layouts of the
// movable controls. The hub offers these under its own names; the arranger reads them.
#include <optional>

#include "platform/gfx/geometry.h"
#include "platform/sys/settings_file.h"
#include "platform/ui/signal.h"

namespace display {

enum class OrientationMode { AUTO = 0, LANDSCAPE = 1, LANDSCAPE_REVERSED = 2, PORTRAIT = 3, PORTRAIT_REVERSED = 4 };
enum class ControlsMode { AUTO = 0, FORCE = 1, DISABLED = 2 };

inline constexpr float ZOOM_MIN = 0.25f;
inline constexpr float ZOOM_MAX = 4.0f;
inline constexpr float ZOOM_STEP = 0.01f;

// A window at least as wide as high is landscape (a square one too).
inline bool is_system_landscape(platform::Vec2 window) { return window.x >= window.y; }

class DisplayState {
 public:
  static bool integer_scaling_enabled;
  static bool display_drag_enabled;
  static OrientationMode orientation_mode;
  static ControlsMode controls_mode;
  // The bezel overlay shows (setting `bezel_enabled`).
  static bool bezel_enabled;

  static platform::Vec2 get_display_drag_offset(bool is_landscape);
  // Marks the layout dirty.
  static void set_display_drag_offset(platform::Vec2 offset, bool is_landscape);
  static float get_display_scale_modifier(bool is_landscape);
  // Not clamped: callers keep it within ZOOM_MIN..ZOOM_MAX. Marks the layout dirty.
  static void set_display_scale_modifier(float factor, bool is_landscape);
  // Raises controls_mode_changed.
  static void set_controls_mode(ControlsMode mode);

  // --- The movable controls' layouts: element name -> {"pos": pair, "scale": factor}, or a bare
  // pair read as the position with factor 1.0 ---
  static platform::settings::Dict& control_layout(bool is_landscape);
  static void set_control_layout_data(const std::string& name, platform::Vec2 pos, float scale, bool is_landscape);
  static std::optional<platform::settings::Value> get_control_layout_data(const std::string& name, bool is_landscape);
  static std::optional<platform::Vec2> get_control_pos(const std::string& name, bool is_landscape);
  static float get_control_scale(const std::string& name, bool is_landscape);

  // A layout pass is due (set by the setters above and by anyone; taken by the arranger).
  static void mark_dirty() { dirty_ = true; }
  static bool take_dirty() {
    bool d = dirty_;
    dirty_ = false;
    return d;
  }

  // Observers: the arranger, the landscape controls, the options menu.
  static platform::ui::Signal<ControlsMode>& controls_mode_changed();

  static void reset_for_tests();

 private:
  static bool dirty_;
};

}  // namespace display
