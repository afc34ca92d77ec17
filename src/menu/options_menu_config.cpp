// The options menu as the app's settings loader and writer, and what its rows open: the theme
// choice, the controllers dialog, the audio backend, the root folder, the advanced features gate.
#include <algorithm>

#include "display/display_state.h"
#include "display/movable_layout.h"
#include "display/theme_follower.h"
#include "display/theme_manager.h"
#include "input/connected_controllers_dialog.h"
#include "input/controller_utils.h"
#include "input/kb_toggler.h"
#include "input/key_events.h"
#include "library/favourites_editor.h"
#include "library/splore_importer.h"
#include "library/stats_editor.h"
#include "menu/options_menu.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/boot/zip_picker.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "widgets/ui_utils.h"

namespace menu {

namespace ui = platform::ui;
namespace fs = platform::fs;
using display::DisplayState;
using input::ControllerUtils;
using platform::Color;
using platform::Vec2;
using runtime::PicoBootManager;
using runtime::PicoVideoStreamer;
using runtime::SettingValue;

namespace {

// Roughly 2, 4, 6 on a 0 to 255 scale (0.0078 * 255 is about 2), an almost black blue. It is used
// while no background colour has been stored.
const Color kDefaultBackground(0.0078f, 0.0157f, 0.0235f, 1);

// Callers name their default twice, once here and once in the typed conversion that follows, so a
// changed default has to be changed in both places.
SettingValue get(const char* key, const SettingValue& fallback) {
  return PicoBootManager::get_setting("settings", key, fallback);
}
// Writes to the same section that get reads. The key strings are the only link between load_config
// and _persist_all, so a key renamed in one must be renamed in the other.
void put(const char* key, const SettingValue& value) { PicoBootManager::set_setting("settings", key, value); }

// The settings file's own colour and pair types.
SettingValue stored(Color c) { return platform::settings::Color{c.r, c.g, c.b, c.a}; }
SettingValue stored(Vec2 v) { return platform::settings::Vec2{v.x, v.y}; }
// An offset that was never stored comes back as 0, 0, which leaves the display where the layout
// puts it.
Vec2 get_vec2(const char* key) {
  const auto v = get(key, platform::settings::Vec2{0, 0}).as_vec2();
  return {v.x, v.y};
}
// The fallback is converted to the settings file's colour type once and serves both the lookup and
// the conversion of the value found.
Color get_color(const char* key, Color fallback) {
  const platform::settings::Color f{fallback.r, fallback.g, fallback.b, fallback.a};
  const auto c = get(key, f).as_color(f);
  return Color(c.r, c.g, c.b, c.a);
}

}  // namespace

// The version is told by the exact byte count of the installed binary, so a build that differs by
// a single byte counts as another version. A size that cannot be read gives false as well, which
// leaves the advanced features off.
bool OptionsMenu::_check_pico8_version() {
  const std::string exe = PicoBootManager::PACKAGE_FOLDER() + "/rootfs/home/pico/pico-8/pico8_64";
  const auto size = fs::file_size(exe);
  return size && std::int64_t(*size) == PICO8_0_2_7_SIZE;
}

// Works in three steps: read the stored values, hand them to the classes that own them, then show
// them on the rows. The rows are used without null checks, so build() must have run; the
// constructor sees to that before on_ready calls this.
void OptionsMenu::load_config() {
  PicoBootManager::load_config();
  const bool haptic = get("haptic_enabled", false).as_bool(false);
  const bool swap = get("swap_zx_enabled", false).as_bool(false);
  const float sensitivity = float(get("trackpad_sensitivity", 0.5).as_float(0.5));
  const bool integer = get("integer_scaling_enabled", true).as_bool(true);
  const bool bezel = get("bezel_enabled", false).as_bool(false);
  const int controls = int(get("controls_mode", 0).as_int(0));

  // The list is static and outlives the menu. Without the clear, a second load would append the
  // stored names again and each device would be listed twice.
  ControllerUtils::ignored_devices_by_user.clear();
  for (const SettingValue& v : get("ignored_devices_by_user", platform::settings::List{}).as_list())
    ControllerUtils::ignored_devices_by_user.push_back(v.as_string());
  // Assignments are replaced, not merged: a controller that is no longer in the stored map must
  // not keep its role from before.
  ControllerUtils::controller_assignments.clear();
  for (const auto& [name, role] : get("controller_assignments", platform::settings::Dict{}).as_dict())
    ControllerUtils::controller_assignments[name] = int(role.as_int(ControllerUtils::ROLE_AUTO));

  const int shader = int(get("shader_type", 0).as_int(0));
  const int orientation = int(get("orientation_mode", 0).as_int(0));
  const float shader_opacity = float(get("shader_opacity", 1.0).as_float(1.0));
  const float saturation = float(get("saturation", 1.0).as_float(1.0));
  const float button_hue = float(get("button_hue", 0.0).as_float(0.0));
  const float button_saturation = float(get("button_saturation", 1.0).as_float(1.0));
  const float button_lightness = float(get("button_lightness", 1.0).as_float(1.0));

  // Advanced integrations need PICO-8 0.2.7, whatever was stored.
  const bool gate = _check_pico8_version();
  // The gate comes first, so with another binary the stored choice is not even looked at. With the
  // right one and nothing stored, the features start switched on.
  const bool advanced = gate && get("advanced_features_enabled", true).as_bool(true);
  if (PicoVideoStreamer* hub = hub_.get()) hub->set_advanced_features_enabled(advanced);
  advanced_->set_on_no_signal(advanced);
  advanced_->set_disabled(!gate);
  advanced_->caption()->set_disabled(!gate);
  advanced_->set_tooltip(gate ? "Enable advanced integrations (Auto-Trackpad, etc.)" : "Requires PICO-8 0.2.7");

  // These two go into members, not locals, because the menu itself is their owner: _persist_all
  // writes them from here, and handle_closed_input checks swipe_menu_enabled on each event.
  start_with_splore = get("start_with_splore", true).as_bool(true);
  swipe_menu_enabled = get("swipe_menu_enabled", false).as_bool(false);
  start_splore_->set_on_no_signal(start_with_splore);
  swipe_menu_->set_on_no_signal(swipe_menu_enabled);

  fill_theme_list();

  const Vec2 offset_portrait = get_vec2("display_drag_offset_portrait");
  const Vec2 offset_landscape = get_vec2("display_drag_offset_landscape");
  const float scale_portrait = float(get("display_scale_portrait", 1.0).as_float(1.0));
  const float scale_landscape = float(get("display_scale_landscape", 1.0).as_float(1.0));
  const auto layout_portrait = get("control_layout_portrait", platform::settings::Dict{}).as_dict();
  const auto layout_landscape = get("control_layout_landscape", platform::settings::Dict{}).as_dict();

  const Color background = get_color("bg_color", kDefaultBackground);
  bg_color_->set_color(background);
  // The hook may be empty, since the constructor's hooks argument defaults to an empty set.
  if (hooks_.set_clear_color) hooks_.set_clear_color(background);
  // Written back at once, so the key exists after the first start even if the menu is never
  // opened.
  put("bg_color", stored(background));

  // Asked of the boot manager and not read with get, because the backend can be forced; the row is
  // then greyed out below and cannot be switched.
  audio_backend = PicoBootManager::get_audio_backend();
  custom_root_path = get("custom_root_path", std::string()).as_string();
  const bool forced = PicoBootManager::is_audio_backend_forced();
  audio_backend_row_->set_disabled(forced);
  audio_backend_row_->caption()->set_disabled(forced);
  if (forced) audio_backend_row_->set_tooltip("Audio backend locked on External Storage");
  refresh_root_label();
  // Only the exact word "stream" turns the switch on; any other value is shown as SLES.
  audio_backend_row_->set_on_no_signal(audio_backend == "stream");
  audio_backend_row_->set_caption_text(audio_backend == "stream" ? "TCP Stream" : "SLES (Standard)");

  input::set_haptic_enabled(haptic);
  input::set_swap_zx_enabled(swap);
  PicoVideoStreamer::set_trackpad_sensitivity(sensitivity);
  PicoVideoStreamer::set_integer_scaling_enabled(integer);
  PicoVideoStreamer::set_bezel_enabled(bezel);
  PicoVideoStreamer::set_controls_mode(controls);
  PicoVideoStreamer::set_shader_type(shader);
  PicoVideoStreamer::set_orientation_mode(orientation);
  PicoVideoStreamer::set_shader_opacity(shader_opacity);
  PicoVideoStreamer::set_saturation(saturation);
  PicoVideoStreamer::set_button_hue(button_hue);
  PicoVideoStreamer::set_button_saturation(button_saturation);
  PicoVideoStreamer::set_button_lightness(button_lightness);
  // In these paired calls the flag means landscape: false addresses the portrait value, true the
  // landscape one. The control layouts below follow the same convention.
  PicoVideoStreamer::set_display_drag_offset(offset_portrait, false);
  PicoVideoStreamer::set_display_drag_offset(offset_landscape, true);
  PicoVideoStreamer::set_display_scale_modifier(scale_portrait, false);
  PicoVideoStreamer::set_display_scale_modifier(scale_landscape, true);
  DisplayState::control_layout(false) = layout_portrait;
  DisplayState::control_layout(true) = layout_landscape;
  DisplayState::mark_dirty();
  // The main screen's controls took their places before the maps were read.
  for_each_under_hub([](ui::Node* n) {
    // Has to come after both layout maps are assigned above; run earlier, the controls would place
    // themselves by the old maps.
    if (auto* m = dynamic_cast<display::Movable*>(n)) m->movable_layout().reload_layout();
  });

  // The values are already in force, so the rows are set without a signal; otherwise showing a
  // setting would run its change handler a second time.
  haptic_->set_on_no_signal(haptic);
  swap_zx_->set_on_no_signal(swap);
  integer_scaling_->set_on_no_signal(integer);
  bezel_->set_on_no_signal(bezel);
  reposition_->set_on_no_signal(DisplayState::display_drag_enabled);
  // The stored number is an item's id, not its position in the list. An id that is not found gives
  // a negative index, which the max turns into 0, so the first entry is shown.
  show_controls_->select_no_signal(std::max(0, show_controls_->control()->index_of_id(controls)));
  orientation_->select_no_signal(std::max(0, orientation_->control()->index_of_id(orientation)));
  shader_->select_no_signal(std::max(0, shader_->control()->index_of_id(shader)));
  // The sliders are read back from the streamer instead of taking the locals, so they show what
  // its setters made of the stored numbers.
  saturation_->set_value_no_signal(PicoVideoStreamer::get_saturation());
  shader_opacity_->set_value_no_signal(PicoVideoStreamer::get_shader_opacity());
  button_hue_->set_value_no_signal(PicoVideoStreamer::get_button_hue());
  button_saturation_->set_value_no_signal(PicoVideoStreamer::get_button_saturation());
  button_lightness_->set_value_no_signal(PicoVideoStreamer::get_button_lightness());
  sensitivity_->set_value_no_signal(sensitivity);
  // The input mode is not among the stored settings; the switch takes whatever mode the streamer
  // is in now.
  const bool trackpad = PicoVideoStreamer::get_input_mode() == PicoVideoStreamer::InputMode::TRACKPAD;
  input_mode_->set_on_no_signal(trackpad);
  input_mode_->set_caption_text(trackpad ? "Input: Trackpad" : "Input: Mouse");
  sensitivity_->set_visible(trackpad);

  // The full-keyboard switch shows the keyboard type and acts on it: set the other way first so
  // that setting it emits its change.
  const bool full = input::KBMan::get_current_keyboard_type() == input::KBType::FULL;
  full_keyboard_->set_on_no_signal(!full);
  full_keyboard_->set_on(full);
}

// Collects the values from the classes that own them, hardly ever from the rows. It runs when the
// menu closes, when the app loses focus with the menu open, and when the hub asks for it. It must
// not run before load_config, or the start-up defaults would overwrite what the user had stored.
void OptionsMenu::_persist_all() {
  put("haptic_enabled", input::get_haptic_enabled());
  put("swap_zx_enabled", input::get_swap_zx_enabled());
  put("trackpad_sensitivity", double(PicoVideoStreamer::get_trackpad_sensitivity()));
  put("integer_scaling_enabled", PicoVideoStreamer::get_integer_scaling_enabled());
  put("bezel_enabled", PicoVideoStreamer::get_bezel_enabled());
  put("controls_mode", PicoVideoStreamer::get_controls_mode());
  // Built afresh from the live list, so a device the user no longer ignores also disappears from
  // the file.
  platform::settings::List ignored;
  for (const auto& name : ControllerUtils::ignored_devices_by_user) ignored.emplace_back(name);
  put("ignored_devices_by_user", ignored);
  platform::settings::Dict roles;
  for (const auto& [name, role] : ControllerUtils::controller_assignments) roles[name] = role;
  put("controller_assignments", roles);
  put("shader_type", PicoVideoStreamer::get_shader_type());
  put("orientation_mode", PicoVideoStreamer::get_orientation_mode());
  put("shader_opacity", double(PicoVideoStreamer::get_shader_opacity()));
  put("saturation", double(PicoVideoStreamer::get_saturation()));
  put("button_hue", double(PicoVideoStreamer::get_button_hue()));
  put("button_saturation", double(PicoVideoStreamer::get_button_saturation()));
  put("button_lightness", double(PicoVideoStreamer::get_button_lightness()));
  put("advanced_features_enabled", PicoVideoStreamer::get_advanced_features_enabled());
  put("start_with_splore", start_with_splore);
  put("swipe_menu_enabled", swipe_menu_enabled);
  // The colour button is the one keeper of this value, which is why load_config sets the button
  // even when it falls back to the default.
  put("bg_color", stored(bg_color_->color()));
  put("display_drag_offset_portrait", stored(PicoVideoStreamer::get_display_drag_offset(false)));
  put("display_drag_offset_landscape", stored(PicoVideoStreamer::get_display_drag_offset(true)));
  put("display_scale_portrait", double(PicoVideoStreamer::get_display_scale_modifier(false)));
  put("display_scale_landscape", double(PicoVideoStreamer::get_display_scale_modifier(true)));
  put("audio_backend", audio_backend);
  put("custom_root_path", custom_root_path);
  put("control_layout_portrait", DisplayState::control_layout(false));
  put("control_layout_landscape", DisplayState::control_layout(true));
}

void OptionsMenu::sync_reposition_toggle() { reposition_->set_on_no_signal(DisplayState::display_drag_enabled); }

void OptionsMenu::set_input_mode_programmatically(bool is_trackpad) {
  // Setting the switch with its signal is what carries the change on, so a call for the mode
  // already shown does nothing.
  if (input_mode_->is_on() != is_trackpad) input_mode_->set_on(is_trackpad);
}

// The caption and the slider's visibility are set the same way at the end of load_config; a change
// to one belongs in the other too.
void OptionsMenu::apply_input_mode(bool trackpad) {
  if (PicoVideoStreamer* hub = hub_.get()) hub->set_input_mode(trackpad);
  input_mode_->set_caption_text(trackpad ? "Input: Trackpad" : "Input: Mouse");
  sensitivity_->set_visible(trackpad);
}

// --- Themes ---

void OptionsMenu::fill_theme_list() {
  ui::Selector* s = theme_->control();
  s->clear();
  // Must stay the first item: on_theme_chosen takes index 0 to mean no theme and passes an empty
  // name, while other indexes are looked up by their text.
  s->add_item("Default");
  theme_errors_.clear();
  const std::string current = display::ThemeManager::get_current_theme();
  for (const std::string& name : display::ThemeManager::get_theme_list()) {
    const display::ThemeValidation v = display::ThemeManager::validate_theme(name);
    if (v.is_valid) {
      s->add_item(name);
      continue;
    }
    theme_errors_.push_back(v.error);
    // The name was copied before the loop, so resetting the theme here does not disturb the
    // comparison for the themes that follow.
    if (name == current) {
      platform::log("OptionsMenu: Current theme '" + name + "' is invalid. Reverting to Default.");
      display::ThemeManager::set_theme("");
    }
  }
  // Asked again because the loop may just have dropped the current theme.
  const std::string now = display::ThemeManager::get_current_theme();
  // Stays 0 for an empty name or "Default". With the items Default, A and B and B as the current
  // theme, the loop ends with 2.
  int index = 0;
  if (!now.empty() && now != "Default")
    for (int i = 0; i < s->item_count(); ++i)
      if (s->item_text(i) == now) index = i;
  s->select(index);
  if (!theme_errors_.empty()) {
    if (ui::SceneTree* t = tree()) {
      // The text is put together when the deferred call runs, after this method has returned, so
      // the errors are kept in a member and not in a local.
      t->call_deferred(this, [this] {
        std::string text = "The following themes have bezel dimension mismatches and will be excluded:\n";
        for (const auto& e : theme_errors_) text += "\n" + e;
        widgets::UIUtils::create_message_dialog(this, "Theme Warning", text);
      });
    }
  }
}

void OptionsMenu::on_theme_chosen(int index) {
  const std::string name = index == 0 ? std::string() : theme_->control()->item_text(index);
  display::ThemeManager::set_theme(name);
  if (!name.empty()) {
    const std::string folder = fs::join(display::ThemeManager::get_themes_dir(), name);
    // One bezel image of any of the three kinds is enough to switch the bezel on. A theme without
    // one leaves the switch as the user had it.
    for (const char* bezel : {"bezel.png", "bezel_landscape.png", "bezel_portrait.png"}) {
      if (!fs::exists(fs::join(folder, bezel))) continue;
      bezel_->set_on(true);
      // Stored right away, without waiting for the menu to close.
      put("bezel_enabled", true);
      break;
    }
  }
  PicoVideoStreamer* hub = hub_.get();
  if (!hub) return;
  if (auto* overlay = hub->bezel_overlay()) overlay->_initial_load();
  // Every element of the main screen that follows the theme, parents before children.
  for_each_under_hub([](ui::Node* n) {
    if (auto* themed = dynamic_cast<display::ThemeFollower*>(n)) {
      themed->reload_layout();
      themed->reload_textures();
    }
  });
}

// Walks the tree with its own stack instead of recursion, and visits the hub itself first. The
// stack holds plain pointers to nodes still to come, so a visitor must not delete nodes.
void OptionsMenu::for_each_under_hub(const std::function<void(ui::Node*)>& visit) const {
  PicoVideoStreamer* hub = hub_.get();
  if (!hub) return;
  // Depth first, parents before children.
  std::vector<ui::Node*> stack{hub};
  while (!stack.empty()) {
    ui::Node* n = stack.back();
    stack.pop_back();
    visit(n);
    // Pushed last to first, because the stack hands back the newest entry: for children A and B, B
    // goes in before A, so A and all under it are visited before B. With no children the test
    // fails at once and the unsigned index is never used.
    for (std::size_t i = n->child_count(); i-- > 0;) stack.push_back(n->child(i));
  }
}

// --- What the rows open ---

void OptionsMenu::open_controllers_dialog() {
  // One dialog at a time; the reference tests false again once the dialog is gone.
  if (controllers_dialog_) return;
  ui::SceneTree* t = tree();
  if (!t) return;
  auto* dialog = t->push_window(std::make_unique<input::ConnectedControllersDialog>());
  // Must be set before close_menu, which leaves the focus alone while this reference is set. The
  // other way round, it could release the focus as the dialog comes up.
  controllers_dialog_ = dialog;
  close_menu();
  const Vec2 V = t->viewport_size();
  // A short side of 600 gives 24 and a scale of 2.4, the smallest possible; 1080 gives 43, whose
  // 4.3 is cut to 3.0.
  const int font = int(std::max(24.0f, std::min(V.x, V.y) * 0.04f));
  dialog->set_scale_factor(std::clamp(float(font) / 10.0f, 1.2f, 3.0f));
}

void OptionsMenu::on_audio_backend(bool stream) {
  // The member has to change along with the stored value, since _persist_all writes the member
  // when the menu closes and would otherwise put the old backend back.
  audio_backend = stream ? "stream" : "sles";
  audio_backend_row_->set_caption_text(stream ? "TCP Stream" : "SLES (Standard)");
  put("audio_backend", audio_backend);
  widgets::UIUtils::create_message_dialog(this, "Restart Required", "App restart required for audio changes.");
}

// To be called after each change of custom_root_path. The path is shown in green, the placeholder
// in grey, and the clear button appears only when there is a path to clear.
void OptionsMenu::refresh_root_label() {
  const bool none = custom_root_path.empty();
  root_label_->set_text(none ? "No custom root path set" : custom_root_path);
  root_label_->add_theme_color_override("font_color", none ? Color(0.5f, 0.5f, 0.5f, 1) : Color(0.7f, 1.0f, 0.7f, 1));
  clear_root_->set_visible(!none);
}

void OptionsMenu::pick_root_folder() {
  ui::SceneTree* t = tree();
  if (!t) return;
  // Created on first use and then kept for later picks; the menu owns it.
  if (!picker_) picker_ = std::make_unique<runtime::ZipPicker>();
  const std::string start = custom_root_path.empty() ? "/sdcard" : custom_root_path;
  picker_->open_folder(t, "Select Root Folder", start, [this](const std::string& chosen) {
    // An empty result means no folder was chosen, and the earlier path stays.
    if (chosen.empty()) return;
    std::string path = PicoBootManager::sanitize_uri(chosen);
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    custom_root_path = path;
    put("custom_root_path", custom_root_path);
    refresh_root_label();
  });
}

// The name serves both to find a window that is already open and to pick the editor, so it must
// equal the editor's window name. A window that is just closing does not count, and a new one may
// open beside it.
void OptionsMenu::open_editor(const std::string& name) {
  ui::SceneTree* t = tree();
  if (!t) return;
  for (ui::Window* w : t->windows())
    if (w->name() == name && !w->is_closing()) return;
  // Customizing ends, the switch shows it without acting a second time.
  if (DisplayState::display_drag_enabled) PicoVideoStreamer::set_display_drag_enabled(false);
  reposition_->set_on_no_signal(false);
  if (name == "FavouritesEditor")
    library::FavouritesEditor::open(*t);
  else if (name == "StatsEditor")
    library::StatsEditor::open(*t);
  else if (name == "SploreImporter")
    library::SploreImporter::open(*t);
  // Comes after the editor has opened. close_menu releases the focus only if a control inside the
  // menu still holds it, so focus the editor has taken is kept. It also writes all settings.
  close_menu();
}

}  // namespace menu
