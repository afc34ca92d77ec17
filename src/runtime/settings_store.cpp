/*
 * Holds the user's settings in memory as sections of key and value, backed by settings.cfg in the
 * app data folder. The file is read once, on the first access; reads are then answered from
 * memory, and each change writes the whole store back. A value that is absent gets a default from
 * the key table, which is not copied into the store. Folder lookups and the conversion of content
 * URIs to plain paths stand beside this and do not touch the store.
 */
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/uri_text.h"

namespace runtime {

namespace settings = platform::settings;

namespace {
bool g_loaded = false;
settings::Store g_store;

std::string settings_path() { return PicoBootManager::APPDATA_FOLDER() + "/" + PicoBootManager::SETTINGS_FILE; }

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
}  // namespace

std::string PicoBootManager::APPDATA_FOLDER() { return platform::paths::appdata_folder(); }
std::string PicoBootManager::PUBLIC_FOLDER() { return platform::paths::public_folder(); }
std::string PicoBootManager::BIN_PATH() { return platform::paths::bin_path(); }
std::string PicoBootManager::PACKAGE_FOLDER() { return APPDATA_FOLDER() + "/package"; }

// The defaults used by the two-argument get_setting. A key missing here still loads and saves, but
// reads as an empty SettingValue when it is not stored.
const std::vector<SettingKey>& PicoBootManager::setting_keys() {
  using settings::Dict;
  using settings::List;
  using settings::Vec2;
  static const std::vector<SettingKey> keys = {
      {"settings", "audio_backend", "sles"},
      {"settings", "custom_root_path", ""},
      {"settings", "start_with_splore", true},
      {"settings", "haptic_enabled", false},
      {"settings", "swap_zx_enabled", false},
      {"settings", "trackpad_sensitivity", 0.5},
      {"settings", "integer_scaling_enabled", true},
      {"settings", "bezel_enabled", false},
      {"settings", "controls_mode", 0},
      {"settings", "ignored_devices_by_user", List{}},
      {"settings", "controller_assignments", Dict{}},
      {"settings", "shader_type", 0},
      {"settings", "orientation_mode", 0},
      {"settings", "shader_opacity", 1.0},
      {"settings", "saturation", 1.0},
      {"settings", "button_hue", 0.0},
      {"settings", "button_saturation", 1.0},
      {"settings", "button_lightness", 1.0},
      {"settings", "advanced_features_enabled", true},
      {"settings", "swipe_menu_enabled", false},
      {"settings", "bg_color", SettingValue()},  // absent: (0.0078, 0.0157, 0.0235, 1)
      {"settings", "display_drag_offset_portrait", Vec2{0, 0}},
      {"settings", "display_drag_offset_landscape", Vec2{0, 0}},
      {"settings", "display_scale_portrait", 1.0},
      {"settings", "display_scale_landscape", 1.0},
      {"settings", "control_layout_portrait", Dict{}},
      {"settings", "control_layout_landscape", Dict{}},
      {"settings", "current_theme", ""},
      {"settings", "target_copy_path", ""},
      {"updates", "last_check", 0.0},
      {"updates", "ignored_tag", ""},
      {"physkb", "remap_mode", 0},
      {"physkb", "game_keys_mode", 0},
      {"physkb", "show_help", true},
      {"physkb", "bindings", Dict{}},
  };
  return keys;
}

namespace {
// Keeps the user's file aside rather than overwriting it with defaults at the next save; an
// earlier damaged file kept aside stays as it is.
void keep_damaged_settings(const std::string& path, const std::string& why) {
  std::string error;
  // The outcome changes only the log line: in both cases the caller goes on with an empty store,
  // so the table's defaults apply.
  if (auto aside = platform::fs::keep_aside(path, &error))
    platform::log("PicoBootManager: settings.cfg could not be read (" + why + "), kept as " + *aside);
  else
    platform::log("PicoBootManager: settings.cfg could not be read (" + why + ") nor kept aside: " + error);
  platform::log("PicoBootManager: settings.cfg not found or invalid, using defaults.");
}
}  // namespace

void PicoBootManager::load_config() {
  if (g_loaded) return;
  // Set before the file is read, so a file that is missing or damaged is dealt with once and not
  // again on every lookup. The early returns below all leave the store empty.
  g_loaded = true;
  g_store.clear();
  const std::string path = settings_path();
  // Parsing tens of MB of settings would take gigabytes: no real file comes near this.
  if (auto size = platform::fs::file_size(path); size && *size > MAX_SETTINGS_FILE_BYTES && platform::fs::is_file(path)) {
    keep_damaged_settings(path, std::to_string(*size) + " bytes, far more than any settings file");
    return;
  }
  auto text = platform::fs::read_text(path);
  // No readable text is the ordinary state of a first run, so nothing is kept aside here.
  if (!text) {
    platform::log("PicoBootManager: settings.cfg not found or invalid, using defaults.");
    return;
  }
  std::string error;
  // Parsed into a value of its own, so a failure halfway leaves no partly filled store.
  auto parsed = settings::parse(*text, &error);
  if (!parsed) {
    keep_damaged_settings(path, error);
    return;
  }
  g_store = std::move(*parsed);
}

// The fallback stands in only for a missing section or key. A stored value of another type comes
// back as it is, which is why callers convert it with their own default, as in as_string("sles").
SettingValue PicoBootManager::get_setting(std::string_view section, std::string_view key, const SettingValue& fallback) {
  load_config();
  auto s = g_store.find(std::string(section));
  if (s == g_store.end()) return fallback;
  auto k = s->second.find(std::string(key));
  if (k == s->second.end()) return fallback;
  return k->second;
}

SettingValue PicoBootManager::get_setting(std::string_view section, std::string_view key) {
  for (const auto& k : setting_keys())
    if (section == k.section && key == k.key) return get_setting(section, key, k.fallback);
  return get_setting(section, key, SettingValue());
}

// Creates the section and key when they are new. The new value holds for this run even when the
// write fails, which save_config logs.
void PicoBootManager::set_setting(std::string_view section, std::string_view key, const SettingValue& value) {
  load_config();
  g_store[std::string(section)][std::string(key)] = value;
  save_config();
}

// Looks at stored values only, not at the defaults; a section without keys counts as absent. The
// update check tells a first run by this.
bool PicoBootManager::has_section(std::string_view section) {
  load_config();
  auto s = g_store.find(std::string(section));
  return s != g_store.end() && !s->second.empty();
}

bool PicoBootManager::save_config() {
  // Without this, a save made before any read would replace the user's file with an empty store.
  load_config();
  std::string error;
  if (!platform::fs::make_dirs(APPDATA_FOLDER(), &error) ||
      !platform::fs::write_atomic(settings_path(), settings::serialize(g_store), &error)) {
    platform::log("PicoBootManager: cannot write settings.cfg: " + error);
    return false;
  }
  return true;
}

bool PicoBootManager::is_audio_backend_forced() { return starts_with(APPDATA_FOLDER(), "/mnt/expand"); }

// A forced backend wins over the stored choice but leaves it in the file, so the choice counts
// again when the data folder is elsewhere.
std::string PicoBootManager::get_audio_backend() {
  if (is_audio_backend_forced()) {
    platform::log("PicoBootManager: Audio Backend FORCED to 'stream'");
    return "stream";
  }
  return get_setting("settings", "audio_backend", "sles").as_string("sles");
}

std::string PicoBootManager::sanitize_uri(std::string_view text) {
  if (!starts_with(text, "content://")) return std::string(text);
  std::string d = percent_decode(text);
  if (auto p = d.find("primary:"); p != std::string::npos) {
    std::string rest = d.substr(p + 8);
    if (auto q = rest.find("primary:"); q != std::string::npos) rest = rest.substr(0, q);
    return "/storage/emulated/0/" + rest;
  }
  if (d.find(':') != std::string::npos) {
    // Volumes other than the primary one: the text between "/tree/" and the next colon is the
    // volume's name, so "/tree/1A2B-3C4D:carts" gives "/storage/1A2B-3C4D/carts". Without that
    // colon the text falls through to the steps below.
    if (auto t = d.find("/tree/"); t != std::string::npos) {
      std::string rest = d.substr(t + 6);
      if (auto c = rest.find(':'); c != std::string::npos)
        return "/storage/" + rest.substr(0, c) + "/" + rest.substr(c + 1);
    }
  }
  if (d.find("file%3A") != std::string::npos || d.find("http%3A") != std::string::npos) d = percent_decode(d);
  d = percent_decode(d);
  if (auto f = d.rfind("file://"); f != std::string::npos) return d.substr(f + 7);
  return d;
}

// Forgets only the copy in memory; the next access reads settings.cfg again.
void PicoBootManager::reset_for_tests() {
  g_loaded = false;
  g_store.clear();
}

}  // namespace runtime
