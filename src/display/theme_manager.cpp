#include "display/theme_manager.h"

#include "platform/sys/files.h"
#include "runtime/pico_boot_manager.h"

namespace display {

namespace fs = platform::fs;
using runtime::PicoBootManager;

std::string ThemeManager::get_themes_dir() { return fs::join(PicoBootManager::PUBLIC_FOLDER(), "themes"); }

std::string ThemeManager::get_current_theme() {
  return PicoBootManager::get_setting("settings", "current_theme", std::string()).as_string();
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

}  // namespace display
