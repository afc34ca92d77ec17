/*
 * Turns effect settings into shader programs and attaches them as materials to the picture holder
 * and the tinted buttons. Setters first record their value in EffectState, then touch the screen
 * only if the target exists, so a later call can build an effect from the recorded values. Both
 * effects get their program from load_external_shader, which tries the user's files in order
 * before the packaged one. Changing strength or saturation updates the attached material, while
 * choosing a type or changing a tint reads the source again.
 */
#include "display/screen_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/window/window.h"

namespace display {

namespace fs = platform::fs;
namespace gfx = platform::gfx;
namespace ui = platform::ui;

namespace {

// Indexed by the ShaderType value, so the order must match the enum; the empty first entry stands
// for NONE.
constexpr std::array<const char*, SHADER_TYPE_COUNT> kShaderFiles = {
    "",          "retro_v2",  "retro_v3",    "lcd3x",        "lcd_gbc",  "lcd_transparency",
    "dot_matrix", "zfast_crt", "crt_hyllian", "crt_aperture", "crt_1tap",
};

float clamp_finite(float v, float lo, float hi, float fallback) {
  // NaN would pass through std::clamp unchanged. Infinities also take the fallback rather than the
  // nearest bound.
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}

// The copies in the public folder begin with a comment header, and some mobile drivers take
// "#version" only on the first line: the directive moves to the top, so the lines after it keep
// their numbers and the compiler's messages still match the file the user edits.
std::string version_first(const std::string& source) {
  std::size_t at = 0;
  while ((at = source.find("#version", at)) != std::string::npos) {
    // Only a directive at the start of a line counts; one mentioned inside a comment line is
    // skipped.
    if (at == 0 || source[at - 1] == '\n') break;
    // Steps over the 8 characters of "#version" so the search moves on.
    at += 8;
  }
  // Already at the top, or not found at all: the source is returned untouched.
  if (at == 0 || at == std::string::npos) return source;
  const std::size_t end = source.find('\n', at);
  std::string out = source.substr(at, end == std::string::npos ? std::string::npos : end - at);
  out += '\n';
  out.append(source, 0, at);
  if (end != std::string::npos) out.append(source, end + 1, std::string::npos);
  return out;
}

// A program for one candidate, or null when the drawing context rejects it.
gfx::ShaderProgramPtr make_program(const std::string& file_name, const std::string& source) {
  auto program = gfx::ShaderProgram::create(file_name, version_first(source));
  // Without a current window there is nothing to compile with, so the program is returned
  // untested.
  if (auto* window = platform::window::AppWindow::current(); window && !window->renderer().prepare(*program)) {
    platform::log("Shader " + file_name + " does not compile; trying the next source");
    return nullptr;
  }
  return program;
}

std::string base_of(const std::string& file_name) {
  const std::string ext = ScreenEffects::SHADER_EXTENSION;
  // The strict comparison leaves a name that is nothing but the extension as it is; "lcd3x.glsl"
  // becomes "lcd3x".
  if (file_name.size() > ext.size() && file_name.compare(file_name.size() - ext.size(), ext.size(), ext) == 0)
    return file_name.substr(0, file_name.size() - ext.size());
  return file_name;
}

// The node at a tinted button's path: from the hub's parent (the root), or from a hub outside any
// parent by the part of the path below "Main/".
ui::Node* tinted_button(ui::Node* hub, std::string_view path) {
  // The listed paths start at the hub's own name, so the lookup has to begin one level above it.
  if (ui::Node* p = hub->parent()) return p->find(path);
  const std::string_view own = "Main/";
  if (path.substr(0, own.size()) != own) return nullptr;
  return hub->find(path.substr(own.size()));
}

}  // namespace

std::string_view shader_base_name(int type) {
  // The range check comes before the cast to an unsigned index, which would turn a negative type
  // into a huge one.
  if (type <= 0 || type >= SHADER_TYPE_COUNT) return {};
  return kShaderFiles[std::size_t(type)];
}

// --- EffectState ---

float EffectState::clamp_opacity(float v) { return clamp_finite(v, 0.0f, 1.0f, 1.0f); }
float EffectState::clamp_saturation(float v) { return clamp_finite(v, 0.0f, 2.0f, 1.0f); }
float EffectState::clamp_hue(float degrees) { return clamp_finite(degrees, -180.0f, 180.0f, 0.0f); }

bool EffectState::button_tint_is_neutral() {
  // Exact comparison is enough for values set to the defaults, since clamping returns an in-range
  // value unchanged.
  return current_button_hue == 0.0f && current_button_saturation == 1.0f && current_button_lightness == 1.0f;
}

void EffectState::reset() {
  current_shader_type = ShaderType::NONE;
  current_shader_opacity = 1.0f;
  current_saturation = 1.0f;
  current_button_hue = 0.0f;
  current_button_saturation = 1.0f;
  current_button_lightness = 1.0f;
}

// --- Sources ---

std::string ScreenEffects::shaders_folder() { return platform::paths::public_folder() + "/shaders"; }

gfx::ShaderProgramPtr ScreenEffects::load_external_shader(const std::string& file_name) {
  const std::string base = base_of(file_name);
  const std::string folder = shaders_folder();
  struct Candidate {
    std::string file;
    const char* kind;
  };
  const Candidate candidates[] = {{base + ".custom" + SHADER_EXTENSION, "custom"},
                                  {base + SHADER_EXTENSION, "external"}};
  for (const auto& c : candidates) {
    auto text = fs::read_text(folder + "/" + c.file);
    // A file that cannot be read is passed over without a log line; one that fails to compile is
    // logged by make_program.
    if (!text) continue;
    if (auto program = make_program(c.file, *text)) {
      platform::log(std::string("✓ Loaded ") + c.kind + " shader: " + c.file);
      return program;
    }
  }
  platform::log("Using builtin shader: " + base + SHADER_EXTENSION);
  auto packaged = fs::read_text(platform::paths::assets_folder() + "/shaders/" + base + SHADER_EXTENSION);
  if (!packaged) {
    platform::log("Shader " + base + SHADER_EXTENSION + " is not packaged");
    return nullptr;
  }
  // The packaged program is the last resort: kept even when it fails (the renderer then draws the
  // item plain and has logged why).
  auto program = gfx::ShaderProgram::create(base + SHADER_EXTENSION, std::move(*packaged));
  if (auto* window = platform::window::AppWindow::current()) window->renderer().prepare(*program);
  return program;
}

// --- The picture's effect ---

void ScreenEffects::set_shader_type(int type, PictureHolder* holder) {
  // Recorded before any early return, so the choice survives a missing holder or a failed load.
  EffectState::current_shader_type = static_cast<ShaderType>(type);
  if (!holder) return;
  if (type == int(ShaderType::NONE)) {
    holder->set_material(nullptr);
    return;
  }
  const std::string_view base = shader_base_name(type);
  if (base.empty()) {
    platform::log("Screen effect: unknown shader type " + std::to_string(type));
    return;
  }
  auto program = load_external_shader(std::string(base) + SHADER_EXTENSION);
  if (!program) return;
  // Both recorded values go in before the program is attached, so the new effect starts with the
  // current settings instead of waiting for the next setter call.
  program->set_uniform(SATURATION, EffectState::current_saturation);
  program->set_uniform(STRENGTH, EffectState::current_shader_opacity);
  holder->set_material(std::move(program));
}

void ScreenEffects::set_shader_opacity(float strength, PictureHolder* holder) {
  EffectState::current_shader_opacity = EffectState::clamp_opacity(strength);
  // No material means no effect is on; the recorded strength is applied when a type is next
  // chosen.
  if (holder && holder->material()) holder->material()->set_uniform(STRENGTH, EffectState::current_shader_opacity);
}

void ScreenEffects::set_saturation(float saturation, PictureHolder* holder) {
  EffectState::current_saturation = EffectState::clamp_saturation(saturation);
  if (holder && holder->material()) holder->material()->set_uniform(SATURATION, EffectState::current_saturation);
}

// --- The button tint ---

void ScreenEffects::set_button_hue(float degrees, ui::Node* hub) {
  EffectState::current_button_hue = EffectState::clamp_hue(degrees);
  apply_button_tint(hub);
}

void ScreenEffects::set_button_saturation(float saturation, ui::Node* hub) {
  EffectState::current_button_saturation = EffectState::clamp_saturation(saturation);
  apply_button_tint(hub);
}

void ScreenEffects::set_button_lightness(float lightness, ui::Node* hub) {
  // Lightness shares the saturation range: 2.5 is stored as 2, and a non-finite value as 1.
  EffectState::current_button_lightness = EffectState::clamp_saturation(lightness);
  apply_button_tint(hub);
}

void ScreenEffects::apply_button_tint(ui::Node* hub) {
  if (!hub) {
    platform::log("Button hue: no instance");
    return;
  }
  std::vector<ui::Item*> buttons;
  for (const char* path : TINTED_BUTTON_PATHS) {
    ui::Node* n = tinted_button(hub, path);
    // A path that leads to no node, or to a node that is not an item, is skipped, so a partly
    // built tree still gets its tint.
    if (ui::Item* item = n ? n->as_item() : nullptr) buttons.push_back(item);
  }
  auto program = load_external_shader(std::string(HUE_SHIFT_SHADER) + SHADER_EXTENSION);
  if (!program) {
    platform::log("Button hue: failed to load shader");
    return;
  }
  const bool neutral = EffectState::button_tint_is_neutral();
  for (ui::Item* b : buttons) {
    if (neutral) {
      b->set_material(nullptr);
      // Taking the material away is not enough for the plain look: the button's own modulation
      // also returns to white.
      b->set_self_modulate(platform::Color::white());
      continue;
    }
    // A button that already has its tint keeps that effect; the others share the new one.
    if (!b->material()) b->set_material(program);
    // Buttons may share one program, which works because every button receives the same three
    // values.
    b->material()->set_uniform("hue_shift", EffectState::current_button_hue);
    b->material()->set_uniform("saturation_mult", EffectState::current_button_saturation);
    b->material()->set_uniform("lightness_mult", EffectState::current_button_lightness);
  }
}

}  // namespace display
