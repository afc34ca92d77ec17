/*
 * Holds the display settings as process-wide statics, with offset, zoom and control layouts kept
 * once per orientation and picked by the is_landscape argument. Changing the offset or zoom sets a
 * dirty flag that a layout pass later takes, while a new controls mode is announced through a
 * signal. Control layouts are plain dictionary records, read back through accessors that accept
 * two shapes.
 */
#include "display/display_state.h"

namespace display {

namespace settings = platform::settings;
using platform::Vec2;

namespace {
Vec2 g_offset_portrait{0, 0}, g_offset_landscape{0, 0};
float g_scale_portrait = 1.0f, g_scale_landscape = 1.0f;
settings::Dict g_layout_portrait, g_layout_landscape;
}  // namespace

bool DisplayState::integer_scaling_enabled = true;
bool DisplayState::display_drag_enabled = false;
OrientationMode DisplayState::orientation_mode = OrientationMode::AUTO;
ControlsMode DisplayState::controls_mode = ControlsMode::AUTO;
bool DisplayState::bezel_enabled = false;
// Starts true, so the first take_dirty() reports a pass as due.
bool DisplayState::dirty_ = true;

Vec2 DisplayState::get_display_drag_offset(bool is_landscape) {
  return is_landscape ? g_offset_landscape : g_offset_portrait;
}

void DisplayState::set_display_drag_offset(Vec2 offset, bool is_landscape) {
  (is_landscape ? g_offset_landscape : g_offset_portrait) = offset;
  mark_dirty();
}

float DisplayState::get_display_scale_modifier(bool is_landscape) {
  return is_landscape ? g_scale_landscape : g_scale_portrait;
}

void DisplayState::set_display_scale_modifier(float factor, bool is_landscape) {
  (is_landscape ? g_scale_landscape : g_scale_portrait) = factor;
  mark_dirty();
}

void DisplayState::set_controls_mode(ControlsMode mode) {
  // Stored before the signal is raised, because observers such as LandscapeUI::relayout() read
  // controls_mode itself and not the signal's argument.
  controls_mode = mode;
  controls_mode_changed().emit(mode);
}

// A reference to the live dictionary: edits through it take effect directly and do not mark the
// layout dirty.
settings::Dict& DisplayState::control_layout(bool is_landscape) {
  return is_landscape ? g_layout_landscape : g_layout_portrait;
}

void DisplayState::set_control_layout_data(const std::string& name, Vec2 pos, float scale, bool is_landscape) {
  // Replaces the whole record, so position and scale must be given together. This does not mark
  // the layout dirty, unlike the offset and zoom setters.
  control_layout(is_landscape)[name] =
      settings::Dict{{"pos", settings::Vec2{pos.x, pos.y}}, {"scale", double(scale)}};
}

std::optional<settings::Value> DisplayState::get_control_layout_data(const std::string& name, bool is_landscape) {
  const settings::Dict& map = control_layout(is_landscape);
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// Accepts both record shapes: a bare pair is the position itself, a dictionary is searched for
// "pos". Any other type, or a "pos" that is not a pair, counts as no saved position, and callers
// then use their default placement.
std::optional<Vec2> DisplayState::get_control_pos(const std::string& name, bool is_landscape) {
  auto v = get_control_layout_data(name, is_landscape);
  if (!v) return std::nullopt;
  if (auto* p = v->get_if<settings::Vec2>()) return Vec2{p->x, p->y};
  if (auto* d = v->get_if<settings::Dict>()) {
    auto pos = d->find("pos");
    if (pos != d->end())
      if (auto* p = pos->second.get_if<settings::Vec2>()) return Vec2{p->x, p->y};
  }
  return std::nullopt;
}

// A multiplier on the control's design scale, not an absolute scale. A missing record, a bare pair
// or a dictionary without "scale" gives 1.0, which leaves the design scale as it is.
float DisplayState::get_control_scale(const std::string& name, bool is_landscape) {
  auto v = get_control_layout_data(name, is_landscape);
  if (!v) return 1.0f;
  if (auto* d = v->get_if<settings::Dict>()) {
    auto s = d->find("scale");
    if (s != d->end()) return float(s->second.as_float(1.0));
  }
  return 1.0f;
}

platform::ui::Signal<ControlsMode>& DisplayState::controls_mode_changed() {
  // Built on first use, so subscribing does not depend on the initialization order of statics in
  // other source files.
  static platform::ui::Signal<ControlsMode> s;
  return s;
}

void DisplayState::reset_for_tests() {
  integer_scaling_enabled = true;
  display_drag_enabled = false;
  orientation_mode = OrientationMode::AUTO;
  controls_mode = ControlsMode::AUTO;
  bezel_enabled = false;
  g_offset_portrait = g_offset_landscape = {0, 0};
  g_scale_portrait = g_scale_landscape = 1.0f;
  g_layout_portrait.clear();
  g_layout_landscape.clear();
  dirty_ = true;
  controls_mode_changed().clear();
}

}  // namespace display
