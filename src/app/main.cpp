// Tindral's entry point. The boot screen and the main screen are not built yet: for now the app
// opens its window with a notice and quits when the window is closed.
#include <algorithm>

#include "platform/gfx/font.h"
#include "platform/gfx/renderer.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/window/window.h"

int main() {
  platform::log("Tindral: data directory " + platform::paths::appdata_folder());
  platform::log("Tindral: public folder " + platform::paths::public_folder());
  auto window = platform::window::AppWindow::create();
  if (!window) return 1;
  window->set_clear_color(platform::Color::hex(0x1d2b53));

  platform::gfx::CachedText notice;
  window->set_draw_callback([&](platform::gfx::Renderer& r) {
    platform::gfx::TextStyle style;
    style.size_px = std::max(16, r.height() / 20);
    style.color = platform::Color::hex(0xfff1e8);
    style.wrap_width = float(r.width()) * 0.8f;
    style.align = platform::gfx::TextAlign::Center;
    notice.set("The console link is not built yet.", style);
    platform::Vec2 size = notice.size();
    r.draw_text(notice, {(float(r.width()) - size.x) / 2, (float(r.height()) - size.y) / 2});
  });
  return window->run();
}
