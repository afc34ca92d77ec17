/*
 * Stores the user's theme choice in the settings and turns it into file paths and layouts on
 * request. Selecting a theme saves its name first and then, when only a zip is there, unpacks it
 * into a folder. Resource and layout lookups work on folders and never open a zip, so a zip theme
 * has to be selected before its files are found. The only state held in memory is the last layout
 * read, which a successful unpacking drops.
 */
#include "display/theme_manager.h"

#include <algorithm>
#include <optional>

#include "display/theme_zip_install.h"
#include "platform/media/json.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "runtime/pico_boot_manager.h"

namespace display {

namespace fs = platform::fs;
using runtime::PicoBootManager;

namespace {

// A single slot that is valid only for its own theme and orientation, so asking for the other
// orientation reads from disk again and replaces it.
struct LayoutCache {
  std::string theme;
  bool is_landscape = false;
  nlohmann::json layout;
};
std::optional<LayoutCache> g_layout_cache;

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string ThemeManager::get_themes_dir() { return fs::join(PicoBootManager::PUBLIC_FOLDER(), "themes"); }

std::vector<std::string> ThemeManager::get_theme_list() {
  const std::string dir = get_themes_dir();
  auto entries = fs::list(dir);
  if (!entries) {
    fs::make_dirs(dir);
    entries = fs::list(dir);
  }
  if (!entries) {
    platform::log("ThemeManager: Could not open or create themes directory.");
    return {};
  }
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  for (const auto& e : *entries) {
    if (e.name.empty() || e.name[0] == '.') continue;
    // The folder test comes first: a folder called "a.zip" keeps its whole name, while a file
    // "a.zip" is listed as "a".
    if (e.is_dir)
      add(e.name);
    else if (ends_with(e.name, ".zip"))
      add(e.name.substr(0, e.name.size() - 4));
  }
  std::sort(names.begin(), names.end());  // byte order: upper case before lower case
  return names;
}

std::string ThemeManager::get_current_theme() {
  return PicoBootManager::get_setting("settings", "current_theme", std::string()).as_string();
}

void ThemeManager::set_theme(const std::string& theme_name) {
  const std::string name = theme_name == "Default" ? std::string() : theme_name;
  // The name is saved before the unpacking and stays saved if that fails. Resource lookups then
  // fall through to the public folder, and the layout is an empty object.
  PicoBootManager::set_setting("settings", "current_theme", name);
  if (name.empty()) return;
  const std::string folder = fs::join(get_themes_dir(), name);
  if (fs::is_dir(folder)) return;  // a zip is unpacked once, even when it changes later
  const std::string zip = folder + ".zip";
  if (!fs::exists(zip)) return;
  // A layout read while the folder was missing must not outlive the unpacking.
  if (install_theme_zip(zip, folder)) g_layout_cache.reset();
}

std::string ThemeManager::get_resource_path(const std::string& filename) {
  const std::string theme = get_current_theme();
  if (!theme.empty()) {
    const std::string in_theme = fs::join(fs::join(get_themes_dir(), theme), filename);
    if (fs::exists(in_theme)) return in_theme;
  }
  const std::string in_public = fs::join(PicoBootManager::PUBLIC_FOLDER(), filename);
  return fs::exists(in_public) ? in_public : std::string();
}

nlohmann::json ThemeManager::get_theme_layout(bool is_landscape) {
  const std::string theme = get_current_theme();
  if (theme.empty()) return nlohmann::json::object();
  if (g_layout_cache && g_layout_cache->theme == theme && g_layout_cache->is_landscape == is_landscape)
    return g_layout_cache->layout;

  const std::string path =
      fs::join(fs::join(get_themes_dir(), theme), is_landscape ? "layout_landscape.json" : "layout_portrait.json");
  nlohmann::json layout = nlohmann::json::object();
  if (fs::exists(path)) {
    std::string why;
    auto text = fs::read_text(path, &why);
    auto parsed = text ? platform::media::parse_json(*text, &why) : std::nullopt;
    if (parsed && parsed->is_object()) {
      layout = std::move(*parsed);
      platform::log("ThemeManager: Loaded layout from " + path);
    } else {
      platform::log("ThemeManager: Failed to parse layout JSON: " + (parsed ? std::string("the top level is not an object") : why));
    }
  }
  // The empty object of a missing or broken layout is kept too, so the file is not tried and
  // logged again on each call.
  g_layout_cache = LayoutCache{theme, is_landscape, layout};
  return layout;
}

void ThemeManager::reset_for_tests() { g_layout_cache.reset(); }

}  // namespace display
