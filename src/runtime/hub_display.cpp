// The hub's display-state operations: the whole app's settings of the picture's place, with the
// arranger marked for a new layout pass whenever one changes.
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/video_streamer.h"

namespace runtime {

using display::DisplayState;

// Judges by the whole window when the hub is in a tree, and by its own size before that.
bool PicoVideoStreamer::is_system_landscape() const {
  const platform::ui::SceneTree* t = tree();
  return display::is_system_landscape(t ? t->viewport_size() : size());
}

void PicoVideoStreamer::set_integer_scaling_enabled(bool on) {
  DisplayState::integer_scaling_enabled = on;
  DisplayState::mark_dirty();
}

void PicoVideoStreamer::set_orientation_mode(int mode) {
  // Clamped before the cast, so a number from outside 0 to 4 still gives a mode in that range: 9
  // becomes 4.
  DisplayState::orientation_mode = static_cast<display::OrientationMode>(std::clamp(mode, 0, 4));
  apply_orientation();
}

void PicoVideoStreamer::apply_orientation() {
  // Before the hub is in a tree the mode is only stored; calling this again later passes it on.
  if (instance && instance->tree()) instance->tree()->request_orientation(int(DisplayState::orientation_mode));
}

void PicoVideoStreamer::set_controls_mode(int mode) {
  DisplayState::set_controls_mode(static_cast<display::ControlsMode>(std::clamp(mode, 0, 2)));
}

void PicoVideoStreamer::set_display_drag_enabled(bool on) {
  DisplayState::display_drag_enabled = on;
  DisplayState::mark_dirty();
}

// Ends the drag mode first, so that the menu's toggle and the saved settings both see it switched
// off. Both callbacks are optional.
void PicoVideoStreamer::exit_layout_customization() {
  set_display_drag_enabled(false);
  if (sync_reposition_toggle) sync_reposition_toggle();
  if (persist_settings) persist_settings();
}

// Resets only the given orientation: the picture's offset goes to zero, its scale to 1 and the
// stored control positions are cleared. The signal comes after that, so its listeners already read
// the reset values.
void PicoVideoStreamer::reset_display_layout(bool is_landscape) {
  platform::log(std::string("Resetting Display Layout for: ") + (is_landscape ? "Landscape" : "Portrait"));
  DisplayState::set_display_drag_offset({0, 0}, is_landscape);
  DisplayState::set_display_scale_modifier(1.0f, is_landscape);
  DisplayState::control_layout(is_landscape).clear();
  layout_reset.emit(is_landscape);
  DisplayState::mark_dirty();
}

void PicoVideoStreamer::set_bezel_enabled(bool on) {
  DisplayState::bezel_enabled = on;
  // The setting is stored even without a hub or overlay; _setup_bezel_overlay picks it up when it
  // creates the overlay.
  PicoVideoStreamer* hub = instance;
  if (!hub || !hub->bezel_overlay_) return;
  hub->bezel_overlay_->set_visible(on);
  if (on)
    if (auto* t = hub->tree()) t->call_deferred(hub, [hub] { hub->_refit_bezel(); });
}

void PicoVideoStreamer::_setup_bezel_overlay() {
  // A second overlay would also mean a second subscription to the window's size, so repeated calls
  // stop here.
  if (bezel_overlay_) {
    platform::log("Video Streamer: Bezel overlay already exists, skipping setup.");
    return;
  }
  // The overlay gets a function rather than a rectangle, so it can ask for the picture's current
  // place whenever it needs it.
  bezel_overlay_ = add_child(std::make_unique<display::BezelOverlay>([this] { return get_display_rect(); }));
  bezel_overlay_->set_visible(DisplayState::bezel_enabled);
  platform::log("Video Streamer: BezelOverlay added to scene tree.");
  if (auto* t = tree()) t->viewport_size_changed.subscribe(this, [this](platform::Vec2) { _refit_bezel(); });
  _refit_bezel();
}

void PicoVideoStreamer::_refit_bezel() {
  // Also while hidden: controls placed by a theme follow the bezel's place either way.
  if (!bezel_overlay_) return;
  bezel_overlay_->update_layout(get_display_rect());
  // Listeners hear of a new place only once a bezel is loaded; until then get_current_bezel_rect
  // would give them an empty rectangle.
  if (bezel_overlay_->is_bezel_loaded()) bezel_layout_updated.emit(get_current_bezel_rect(), {1, 1});
}

// An empty rectangle means that no bezel is loaded.
platform::Rect PicoVideoStreamer::get_current_bezel_rect() const {
  if (!bezel_overlay_ || !bezel_overlay_->is_bezel_loaded()) return {};
  return bezel_overlay_->global_rect();
}

platform::Rect PicoVideoStreamer::get_display_rect() const {
  // Without an arranger there is no layout yet, and callers get an empty rectangle.
  if (!arranger_) return {};
  // The hub covers the window from its top-left corner: its coordinates are the screen's.
  return arranger_->get_display_rect();
}

}  // namespace runtime
