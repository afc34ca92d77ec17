// A theme zip of arbitrary bytes: checked in place and unpacked without crashing, and whatever is
// unpacked lies inside the theme's own folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "display/theme_manager.h"
#include "display/theme_zip_install.h"
#include "platform/sys/files.h"

namespace {

namespace fs = platform::fs;

std::string g_root;

// Everything under `dir` must be the zip itself or inside the theme folder, and no link.
void check_tree(const std::string& dir, const std::string& rel) {
  auto entries = fs::list(dir);
  if (!entries) return;
  for (const auto& e : *entries) {
    const std::string path = rel.empty() ? e.name : rel + "/" + e.name;
    const bool allowed = path == "data" || path.rfind("data/", 0) == 0 || path == "pico8" || path == "pico8/themes" || path == "pico8/themes/T.zip" ||
                         path == "pico8/themes/T" || path.rfind("pico8/themes/T/", 0) == 0;
    if (!allowed || e.is_symlink) std::abort();
    if (e.is_dir) check_tree(dir + "/" + e.name, path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz-theme-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_root = tmpl;
  setenv("XDG_DOCUMENTS_DIR", g_root.c_str(), 1);
  setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
  std::atexit([] { fs::remove_all(g_root); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string themes = display::ThemeManager::get_themes_dir();
  fs::remove_all(themes);
  fs::make_dirs(themes);
  if (!fs::write_bytes(themes + "/T.zip", {data, size})) std::abort();
  const auto result = display::ThemeManager::validate_theme("T");
  if (result.is_valid != result.error.empty()) std::abort();
  display::install_theme_zip(themes + "/T.zip", themes + "/T");
  check_tree(g_root, "");
  return 0;
}
