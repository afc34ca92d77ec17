// Cost of one displayed frame of a busy screen: 200 labels and 50 images, stepped and drawn by
// the scene tree through the GL renderer into an offscreen window (SDL_VIDEODRIVER=offscreen
// unless set otherwise). Counters frame_ms: milliseconds per frame; draw_calls: of the last one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/texture.h"
#include "platform/ui/containers.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/list_view.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"

namespace {

using namespace platform;
using namespace platform::ui;

constexpr int W = 1280, H = 720;

// Made on first use, closed at the end of main (before static destruction).
std::unique_ptr<window::AppWindow> g_window;
bool g_window_tried = false;

window::AppWindow* the_window() {
  if (!g_window_tried) {
    g_window_tried = true;
    window::WindowConfig cfg;
    cfg.title = "bench_ui";
    cfg.width = W;
    cfg.height = H;
    cfg.hidden = true;
    cfg.vsync = false;
    g_window = window::AppWindow::create(cfg);
  }
  return g_window.get();
}

gfx::TexturePtr gradient(int seed) {
  const int n = 64;
  std::vector<std::uint8_t> px(std::size_t(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      std::uint8_t* p = &px[(std::size_t(y) * n + x) * 4];
      p[0] = std::uint8_t(x * 4 + seed * 40);
      p[1] = std::uint8_t(y * 4);
      p[2] = std::uint8_t(seed * 60);
      p[3] = 255;
    }
  return gfx::Texture::create(n, n, px);
}

// 200 labels in a 10 × 20 grid and 50 images (5 textures) over it, some half transparent.
struct BusyScreen {
  SceneTree tree;
  std::vector<Label*> labels;
  BusyScreen() {
    tree.set_viewport_size({float(W), float(H)});
    auto* screen = tree.root()->make_child<Control>("Screen");
    screen->set_anchors_preset(AnchorPreset::FULL_RECT);
    for (int i = 0; i < 200; ++i) {
      auto* l = screen->make_child<Label>("L" + std::to_string(i), "Label " + std::to_string(i) + " ✓");
      l->set_font_size(14 + i % 3 * 2);
      l->set_position({float(i % 10) * 126 + 4, float(i / 10) * 35 + 4});
      labels.push_back(l);
    }
    std::vector<gfx::TexturePtr> textures;
    for (int t = 0; t < 5; ++t) textures.push_back(gradient(t));
    for (int i = 0; i < 50; ++i) {
      auto* img = screen->make_child<TextureImage>("I" + std::to_string(i), textures[std::size_t(i % 5)]);
      img->set_ignore_texture_size(true);
      img->set_stretch_mode(i % 2 ? StretchMode::KEEP_ASPECT_CENTERED : StretchMode::SCALE);
      img->set_rect({float(i % 10) * 126 + 30, float(i / 10) * 140 + 20, 96, 72});
      if (i % 3 == 0) img->set_opacity(0.5f);
    }
  }
  void frame(gfx::Renderer& r) {
    tree.step(1.0 / 60);
    r.begin_frame(W, H);
    tree.draw(r);
    r.end_frame();
  }
};

// Takes the quads and drops them: the scene tree's own share of a frame, without GL.
class QuadSink : public gfx::Renderer {
 protected:
  void add_quad(const gfx::Texture*, const gfx::Quad&) override {}
};

void run(benchmark::State& state, bool readback, int relabel, bool gl = true) {
  window::AppWindow* w = the_window();
  if (!w) {
    state.SkipWithError("no offscreen GL window");
    return;
  }
  BusyScreen s;
  QuadSink sink;
  gfx::Renderer& r = gl ? w->renderer() : sink;
  std::vector<std::uint8_t> pixels;
  int pw = 0, ph = 0;
  s.frame(r);  // texts laid out, glyphs rasterised and textures uploaded once
  s.frame(r);
  double total_ms = 0;
  long n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < relabel; ++i)
      s.labels[std::size_t(i)]->set_text("Value " + std::to_string(n % 100) + "." + std::to_string(i));
    s.frame(r);
    if (readback) r.read_pixels(pixels, pw, ph);  // waits for the GPU to finish the frame
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  state.counters["frame_ms"] = n ? total_ms / double(n) : 0.0;
  state.counters["draw_calls"] = r.last_frame_draw_calls();
}


// Stepping and submitting the frame (what the UI thread spends).
void BM_BusyScreen(benchmark::State& state) { run(state, false, 0); }
BENCHMARK(BM_BusyScreen)->Unit(benchmark::kMillisecond);

// The same, waiting for the GPU through a read of the frame (includes the read).
void BM_BusyScreenFinished(benchmark::State& state) { run(state, true, 0); }
BENCHMARK(BM_BusyScreenFinished)->Unit(benchmark::kMillisecond);

// The scene tree alone (layout, order, transforms, text cache, glyph quads), the quads dropped.
void BM_BusyScreenTreeOnly(benchmark::State& state) { run(state, false, 0, false); }
BENCHMARK(BM_BusyScreenTreeOnly)->Unit(benchmark::kMillisecond);

// Ten labels change their text every frame (value labels of sliders being dragged).
void BM_BusyScreenTenNewTexts(benchmark::State& state) { run(state, false, 10); }
BENCHMARK(BM_BusyScreenTenNewTexts)->Unit(benchmark::kMillisecond);

// A 1000-record list view (rows of a handle and a name label, 48 pixels high, the window
// full) scrolling one row per frame, each step binding the row that comes in. Counter
// list_frame_ms: milliseconds per frame, stepped and drawn as for the busy screen.
void run_list(benchmark::State& state, bool gl) {
  window::AppWindow* w = the_window();
  if (gl && !w) {
    state.SkipWithError("no offscreen GL window");
    return;
  }
  constexpr float ROW = 48;
  constexpr int RECORDS = 1000;
  std::vector<std::string> names;
  for (int i = 0; i < RECORDS; ++i) names.push_back("Favourite cart " + std::to_string(i));
  SceneTree tree;
  tree.set_viewport_size({float(W), float(H)});
  auto* list = tree.root()->add_child(std::make_unique<ListView>(
      "List", ROW,
      [] {
        auto row = std::make_unique<HBox>("Row");
        row->make_child<Label>("Handle", " = ");
        row->make_child<Label>("Name");
        return row;
      },
      [&names](Control& row, int record) {
        static_cast<Label*>(row.child(1))->set_text(names[std::size_t(record)]);
      }));
  list->set_anchors_preset(AnchorPreset::FULL_RECT);
  list->set_drag_handle("Handle");
  list->set_record_count(RECORDS);
  QuadSink sink;
  gfx::Renderer& r = gl ? w->renderer() : sink;
  const float end = float(RECORDS) * ROW - float(H);
  auto frame = [&] {
    const float next = list->scroll().y + ROW;
    list->set_scroll({0, next > end ? 0.0f : next});
    tree.step(1.0 / 60);
    r.begin_frame(W, H);
    tree.draw(r);
    r.end_frame();
  };
  frame();
  frame();
  double total_ms = 0;
  long n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    frame();
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  state.counters["list_frame_ms"] = n ? total_ms / double(n) : 0.0;
}

void BM_ListViewScrolling(benchmark::State& state) { run_list(state, true); }
BENCHMARK(BM_ListViewScrolling)->Unit(benchmark::kMillisecond);

// The scene tree's share (binding, layout, order, text cache), the quads dropped.
void BM_ListViewScrollingTreeOnly(benchmark::State& state) { run_list(state, false); }
BENCHMARK(BM_ListViewScrollingTreeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_window.reset();
  return 0;
}
