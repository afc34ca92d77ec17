// A theme's layout file of arbitrary bytes: read as the current theme's landscape layout and
// applied to the controls it may name, without crashing; a control is moved only to a finite
// position (numbers far out of range must not place it at infinity or NaN).
#include "display/layout_helper.h"
#include "display/theme_manager.h"
#include "platform/sys/files.h"
#include "platform/ui/control.h"
#include "runtime/pico_boot_manager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
namespace fs = platform::fs;
std::string g_root;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz-layout-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_root = tmpl;
  setenv("XDG_DOCUMENTS_DIR", g_root.c_str(), 1);
  setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
  std::atexit([] { fs::remove_all(g_root); });
  fs::make_dirs(display::ThemeManager::get_themes_dir() + "/T");
  runtime::PicoBootManager::set_setting("settings", "current_theme", std::string("T"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = display::ThemeManager::get_themes_dir() + "/T/layout_landscape.json";
  if (!fs::write_bytes(path, {data, size})) std::abort();
  display::ThemeManager::reset_for_tests();
  platform::ui::Control landscape("LandscapeUI");
  for (const char* name : {"Keyboard Btn", "SettingsBtn", "AudioBtn", "DPad", "Escape", "X", "O"}) {
    auto* c = landscape.make_child<platform::ui::Control>(name);
    const bool moved = display::LayoutHelper::apply_layout(*c, {10, 20, 640, 360});
    if (moved && !(std::isfinite(c->position().x) && std::isfinite(c->position().y))) std::abort();
  }
  return 0;
}
