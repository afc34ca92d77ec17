// The hub's screen-effect operations: the whole app's effect state, applied to the picture holder
// and the tinted buttons when the hub and its arranger exist, only recorded before.
#include "display/screen_effects.h"
#include "runtime/video_streamer.h"

namespace runtime {

using display::ScreenEffects;

namespace {
display::PictureHolder* holder_of_hub() {
  auto* hub = PicoVideoStreamer::instance;
  return hub && hub->arranger() ? hub->arranger()->display_container() : nullptr;
}
}  // namespace

void PicoVideoStreamer::set_shader_type(int type) { ScreenEffects::set_shader_type(type, holder_of_hub()); }
void PicoVideoStreamer::set_shader_opacity(float strength) { ScreenEffects::set_shader_opacity(strength, holder_of_hub()); }
void PicoVideoStreamer::set_saturation(float saturation) { ScreenEffects::set_saturation(saturation, holder_of_hub()); }
void PicoVideoStreamer::set_button_hue(float degrees) { ScreenEffects::set_button_hue(degrees, instance); }
void PicoVideoStreamer::set_button_saturation(float saturation) {
  ScreenEffects::set_button_saturation(saturation, instance);
}
void PicoVideoStreamer::set_button_lightness(float lightness) { ScreenEffects::set_button_lightness(lightness, instance); }

platform::gfx::ShaderProgramPtr PicoVideoStreamer::load_external_shader(const std::string& file_name) {
  return ScreenEffects::load_external_shader(file_name);
}

void PicoVideoStreamer::_apply_orientation_and_shader() {
  // The options menu set the values before the picture holder existed: choose the stored effect
  // again now, and tint the buttons that are already there.
  if (display::EffectState::current_shader_type != display::ShaderType::NONE)
    set_shader_type(int(display::EffectState::current_shader_type));
  if (!display::EffectState::button_tint_is_neutral()) ScreenEffects::apply_button_tint(this);
}

}  // namespace runtime
