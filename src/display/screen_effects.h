#pragma once
// Screen effects: the picture drawn through one of ten post-processing looks with a strength and
// a saturation, and the re-tint of the four action buttons of both control sets. The state is one
// value for the whole app (EffectState); the hub forwards its setters here with the picture holder
// and itself, and passes null for either while they do not exist, so that a value is only recorded.
//
// Shader sources are found in the public folder's `shaders` folder ("<base>.custom.glsl" first,
// then "<base>.glsl"), else in the packaged assets, and read anew at every call so that an edited
// file takes effect the next time its effect is chosen. Where the app has a drawing context a
// candidate is compiled at once: one that does not compile (its compiler messages are logged) is
// passed over for the next, so a broken custom file shows the packaged look, never a black screen.
#include <string>
#include <string_view>

#include "display/picture_holder.h"
#include "platform/gfx/shader.h"
#include "platform/ui/node.h"

namespace display {

enum class ShaderType {
  NONE = 0,
  RETRO_V2 = 1,
  RETRO_V3 = 2,
  LCD3X = 3,
  LCD_GBC = 4,
  LCD_TRANSPARENCY = 5,
  DOT_MATRIX = 6,
  ZFAST_CRT = 7,
  CRT_HYLLIAN = 8,
  CRT_APERTURE = 9,
  CRT_1TAP = 10,
};
inline constexpr int SHADER_TYPE_COUNT = 11;

// The base name of a type's shader file ("crt_aperture"); empty for NONE and for values outside
// the table.
std::string_view shader_base_name(int type);
// The button tint's shader.
inline constexpr const char* HUE_SHIFT_SHADER = "hue_shift";

// The eight tinted buttons, as paths from the tree's root (the hub is "Main"). The d-pads are
// never tinted.
inline constexpr const char* TINTED_BUTTON_PATHS[8] = {
    "Main/Arranger/kbanchor/kb_gaming/X",
    "Main/Arranger/kbanchor/kb_gaming/O",
    "Main/Arranger/kbanchor/kb_gaming/Escape",
    "Main/Arranger/kbanchor/kb_gaming/Pause",
    "Main/LandscapeUI/Control/RightPad/X",
    "Main/LandscapeUI/Control/RightPad/O",
    "Main/LandscapeUI/Control/SystemButtons/Escape",
    "Main/LandscapeUI/Control/SystemButtons/Pause",
};

// The effect settings of the whole app, with their ranges. Stored by the options menu under the
// keys `shader_type`, `shader_opacity`, `saturation`, `button_hue`, `button_saturation` and
// `button_lightness` of the section "settings".
struct EffectState {
  static inline ShaderType current_shader_type = ShaderType::NONE;
  static inline float current_shader_opacity = 1.0f;
  static inline float current_saturation = 1.0f;
  static inline float current_button_hue = 0.0f;
  static inline float current_button_saturation = 1.0f;
  static inline float current_button_lightness = 1.0f;

  static float clamp_opacity(float v);
  static float clamp_saturation(float v);  // also the button saturation and lightness
  static float clamp_hue(float degrees);
  // Hue 0, saturation 1 and lightness 1: the buttons are drawn as they are.
  static bool button_tint_is_neutral();
  // Back to the defaults (tests).
  static void reset();
};

class ScreenEffects {
 public:
  static constexpr const char* SHADER_EXTENSION = ".glsl";
  static constexpr const char* STRENGTH = "STRENGTH";
  static constexpr const char* SATURATION = "SATURATION";

  // <public folder>/shaders
  static std::string shaders_folder();
  // A program for the shader file `file_name` ("crt_aperture.glsl"): the public folder's custom
  // file, else its plain file, else the packaged one; null when none can be read.
  static platform::gfx::ShaderProgramPtr load_external_shader(const std::string& file_name);

  // Records the type; with a holder, puts the type's effect on it (NONE: takes it away). A value
  // outside the table is recorded and changes nothing on the screen.
  static void set_shader_type(int type, PictureHolder* holder);
  // Clamp, record, and update the effect on the holder at once when it carries one.
  static void set_shader_opacity(float strength, PictureHolder* holder);
  static void set_saturation(float saturation, PictureHolder* holder);

  // Clamp and record one tint value, then re-tint the buttons under `hub` (null: logged only).
  static void set_button_hue(float degrees, platform::ui::Node* hub);
  static void set_button_saturation(float saturation, platform::ui::Node* hub);
  static void set_button_lightness(float lightness, platform::ui::Node* hub);
  // Gives the eight buttons the current tint, or takes it away at neutral values.
  static void apply_button_tint(platform::ui::Node* hub);
};

}  // namespace display
