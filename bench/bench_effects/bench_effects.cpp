// What the screen effects cost. A phone's GPU pays mostly for the texture reads of each output
// pixel, so each packaged effect's reads per pixel are counted from its source (counter
// texture_reads: the texture2D calls outside comments; a read inside a branch counts once). The
// frame time of the picture drawn full width on a 1080 × 1920 portrait screen through the scene
// tree's picture holder (SDL_VIDEODRIVER=offscreen unless set otherwise; llvmpipe here) is then
// measured for every effect and divided by the plain picture's in the same run (counter
// effect_ratio; frame_ms is the effect's own time, waited for with glFinish).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/picture_holder.h"
#include "display/screen_effects.h"
#include "platform/gfx/texture.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"

namespace {

using namespace platform;
using display::ScreenEffects;

constexpr int W = 1080, H = 1920;

std::unique_ptr<window::AppWindow> g_window;
bool g_window_tried = false;
double g_plain_ms = 0;  // the plain picture's frame time in this run

window::AppWindow* the_window() {
  if (!g_window_tried) {
    g_window_tried = true;
    window::WindowConfig cfg;
    cfg.title = "bench_effects";
    cfg.width = W;
    cfg.height = H;
    cfg.hidden = true;
    cfg.vsync = false;
    cfg.resizable = false;
    g_window = window::AppWindow::create(cfg);
  }
  return g_window.get();
}

// The texture2D calls of a source with its comments taken out.
int texture_reads(const std::string& src) {
  std::string code;
  for (std::size_t i = 0; i < src.size();) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      i = src.find("*/", i);
      if (i == std::string::npos) break;
      i += 2;
    } else {
      code += src[i++];
    }
  }
  int n = 0;
  for (std::size_t at = 0; (at = code.find("texture2D", at)) != std::string::npos; at += 9) ++n;
  return n;
}

// A console picture with flat areas and one-pixel detail.
gfx::TexturePtr console_picture() {
  std::vector<std::uint8_t> px(128 * 128 * 4);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * 128 + x) * 4];
      p[0] = std::uint8_t((x * 2) ^ (y * 3));
      p[1] = std::uint8_t(x * 2);
      p[2] = std::uint8_t(((x / 8 + y / 8) % 2) * 200);
      p[3] = 255;
    }
  return gfx::Texture::create(128, 128, px, gfx::Filter::Nearest);
}

struct Screen {
  ui::SceneTree tree;
  display::PictureHolder* holder = nullptr;
  Screen() {
    tree.set_viewport_size({float(W), float(H)});
    holder = tree.root()->make_child<display::PictureHolder>();
    const float scale = float(W) / display::PictureHolder::SIDE;
    holder->set_scale(scale);
    holder->set_position({0, std::floor((H - W) / 2.0f)});
    holder->set_picture(console_picture());
  }
  void frame(gfx::Renderer& r) {
    tree.step(1.0 / 60);
    r.begin_frame(W, H);
    tree.draw(r);
    r.end_frame();
    r.finish();
  }
};

// Mean milliseconds per finished frame over the benchmark's iterations.
double measure(benchmark::State& state, Screen& s, gfx::Renderer& r) {
  for (int i = 0; i < 3; ++i) s.frame(r);  // compiled, uploaded, warm
  double total_ms = 0;
  long n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    s.frame(r);
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  return n ? total_ms / double(n) : 0.0;
}

void BM_Plain(benchmark::State& state) {
  window::AppWindow* w = the_window();
  if (!w) {
    state.SkipWithError("no offscreen GL window");
    return;
  }
  Screen s;
  g_plain_ms = measure(state, s, w->renderer());
  state.counters["frame_ms"] = g_plain_ms;
  state.counters["effect_ratio"] = 1.0;
  state.counters["texture_reads"] = 1;
}

void BM_Effect(benchmark::State& state, int type) {
  window::AppWindow* w = the_window();
  if (!w) {
    state.SkipWithError("no offscreen GL window");
    return;
  }
  const std::string file = std::string(display::shader_base_name(type)) + ScreenEffects::SHADER_EXTENSION;
  auto src = fs::read_text(paths::assets_folder() + "/shaders/" + file);
  if (!src) {
    state.SkipWithError(("not packaged: " + file).c_str());
    return;
  }
  Screen s;
  // The packaged source, as the app loads it when the user has no copy of their own.
  ScreenEffects::set_shader_type(type, s.holder);
  if (!s.holder->material() || !w->renderer().prepare(*s.holder->material())) {
    state.SkipWithError(("does not compile: " + file).c_str());
    return;
  }
  const double ms = measure(state, s, w->renderer());
  state.counters["frame_ms"] = ms;
  state.counters["effect_ratio"] = g_plain_ms > 0 ? ms / g_plain_ms : 0.0;
  state.counters["texture_reads"] = texture_reads(*src);
}

void register_all() {
  benchmark::RegisterBenchmark("BM_Plain", BM_Plain)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
  for (int type = 1; type < display::SHADER_TYPE_COUNT; ++type) {
    benchmark::RegisterBenchmark(("BM_Effect/" + std::string(display::shader_base_name(type))).c_str(),
                                 [type](benchmark::State& st) { BM_Effect(st, type); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // The packaged shaders of this build, and a public folder without copies of them.
  setenv("TINDRAL_ASSETS", TINDRAL_BUILD_ASSETS, 0);
  const std::string home = "/tmp/bench_effects_home";
  setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
  fs::remove_all(home + "/pico8/shaders");
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_window.reset();
  return 0;
}
