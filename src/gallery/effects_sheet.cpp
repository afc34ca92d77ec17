// Effects sheet: a cart's label (the 128 × 128 picture at (16, 24) of a .p8.png) drawn plain and
// through each of the ten screen effects at strength 1, side by side in one PNG, so that a person
// can judge the looks. Drawn by the app's own picture holder and renderer into an offscreen window.
//
//   tindral-effects-sheet CART.p8.png OUT.png [SCALE]
// SCALE is screen pixels per console pixel (default 6, a phone's portrait picture).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "display/picture_holder.h"
#include "display/screen_effects.h"
#include "platform/gfx/gl_renderer.h"
#include "platform/gfx/texture.h"
#include "platform/media/image.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/label.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"

namespace {

constexpr int kColumns = 4;
constexpr int kGap = 16;
constexpr int kCaption = 44;

const char* const kNames[display::SHADER_TYPE_COUNT] = {
    "NONE (plain)", "RETRO_V2",  "RETRO_V3",    "LCD3X",        "LCD_GBC", "LCD_TRANSPARENCY",
    "DOT_MATRIX",   "ZFAST_CRT", "CRT_HYLLIAN", "CRT_APERTURE", "CRT_1TAP"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CART.p8.png OUT.png [SCALE]\n", argv[0]);
    return 2;
  }
  const std::string cart = argv[1], out = argv[2];
  const int scale = argc > 3 ? std::max(1, std::atoi(argv[3])) : 6;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The packaged shaders, never a user's custom copies.
  const std::string home = platform::fs::join(platform::fs::parent_dir(out.empty() ? "." : out), ".effects-sheet-docs");
  setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);

  std::string error;
  auto image = platform::media::load_png(cart, &error);
  if (!image || image->width < 144 || image->height < 152) {
    std::fprintf(stderr, "cannot read a cart picture from %s %s\n", cart.c_str(), error.c_str());
    return 1;
  }
  const auto label = platform::media::crop(*image, 16, 24, 128, 128);
  auto picture = platform::gfx::Texture::create(128, 128, label.pixels, platform::gfx::Filter::Nearest);

  const int tile = 128 * scale;
  const int rows = (display::SHADER_TYPE_COUNT + kColumns - 1) / kColumns;
  const int width = kColumns * tile + (kColumns + 1) * kGap;
  const int height = rows * (tile + kCaption) + (rows + 1) * kGap;
  platform::window::WindowConfig cfg;
  cfg.title = "effects sheet";
  cfg.width = width;
  cfg.height = height;
  cfg.hidden = true;
  cfg.vsync = false;
  cfg.resizable = false;
  auto window = platform::window::AppWindow::create(cfg);
  if (!window) return 1;

  platform::ui::SceneTree tree;
  tree.set_viewport_size({float(width), float(height)});
  for (int type = 0; type < display::SHADER_TYPE_COUNT; ++type) {
    const float x = float(kGap + (type % kColumns) * (tile + kGap));
    const float y = float(kGap + (type / kColumns) * (tile + kCaption + kGap));
    auto* holder = tree.root()->make_child<display::PictureHolder>();
    holder->set_name("Picture" + std::to_string(type));
    holder->set_picture(picture);
    holder->set_position({x, y});
    holder->set_scale(float(scale));
    display::ScreenEffects::set_shader_opacity(1.0f, holder);
    display::ScreenEffects::set_saturation(1.0f, holder);
    display::ScreenEffects::set_shader_type(type, holder);
    auto* caption = tree.root()->make_child<platform::ui::Label>("Caption" + std::to_string(type), kNames[type]);
    caption->set_font_size(28);
    caption->set_position({x, y + float(tile) + 6});
  }
  tree.step(0);
  auto& r = window->renderer();
  r.set_clear_color(platform::Color(0.12f, 0.12f, 0.14f, 1));
  r.begin_frame(width, height);
  tree.draw(r);
  r.end_frame();
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  if (!r.read_pixels(rgba, w, h) || !platform::gfx::save_png(out, rgba, w, h)) return 1;
  platform::fs::remove_all(home);
  std::printf("%s: %d x %d, %s at %dx\n", out.c_str(), w, h, cart.c_str(), scale);
  return 0;
}
