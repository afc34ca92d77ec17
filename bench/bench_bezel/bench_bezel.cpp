// The bezel's costs for a 1920 × 1080 bezel fitted at 1.5 times its size:
//   hole_ms     finding the transparent window (once per loaded file);
//   nearest_ms  one fit at a new size as the overlay does it while the window or the zoom
//               changes (the original picture drawn sampled nearest: no resize on the CPU);
//   lanczos_ms  the sharp resize on the worker pool's threads, by bands;
//   lanczos_single_ms  the same in one thread, for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/bezel_hole.h"
#include "display/bezel_overlay.h"
#include "platform/media/png.h"
#include "platform/media/resize.h"
#include "platform/sys/files.h"
#include "platform/sys/worker_pool.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"

namespace {

namespace media = platform::media;

const std::string kBezel = std::string(TINDRAL_SHARED_TESTDATA) + "/bezels/ov_tv-integer.png";

const media::Image& bezel() {
  static const media::Image img = [] {
    auto i = media::load_png(kBezel);
    return i ? std::move(*i) : media::Image();
  }();
  return img;
}

template <class F>
double time_ms(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Hole(benchmark::State& state) {
  if (bezel().empty()) return state.SkipWithError("no bezel");
  double total = 0;
  long n = 0;
  for (auto _ : state) {
    total += time_ms([] { benchmark::DoNotOptimize(display::detect_hole(bezel())); });
    ++n;
  }
  state.counters["hole_ms"] = total / double(n);
}
BENCHMARK(BM_Hole)->Unit(benchmark::kMillisecond);

void BM_Lanczos(benchmark::State& state) {
  if (bezel().empty()) return state.SkipWithError("no bezel");
  const int w = bezel().width * 3 / 2, h = bezel().height * 3 / 2;
  auto run = [](std::function<void()> task) { platform::WorkerPool::shared().submit(std::move(task)); };
  double banded = 0, single = 0;
  long n = 0;
  for (auto _ : state) {
    banded += time_ms([&] { benchmark::DoNotOptimize(media::resize_lanczos(bezel(), w, h, run, 4)); });
    single += time_ms([&] { benchmark::DoNotOptimize(media::resize_lanczos(bezel(), w, h)); });
    ++n;
  }
  state.counters["lanczos_ms"] = banded / double(n);
  state.counters["lanczos_single_ms"] = single / double(n);
}
BENCHMARK(BM_Lanczos)->Unit(benchmark::kMillisecond)->Iterations(5);

// The overlay in a tree, with the bezel as the public folder's bezel.png; each fit is at a size
// it has not seen, so it always takes the blocky step.
void BM_NearestFit(benchmark::State& state) {
  if (bezel().empty()) return state.SkipWithError("no bezel");
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("bench-bezel-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                              .string();
  setenv("XDG_DOCUMENTS_DIR", dir.c_str(), 1);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  runtime::PicoBootManager::reset_for_tests();
  const std::string pub = runtime::PicoBootManager::PUBLIC_FOLDER();
  platform::fs::make_dirs(pub);
  platform::fs::copy_file(kBezel, pub + "/bezel.png");
  platform::ui::SceneTree tree;
  tree.set_viewport_size({1920, 1080});
  float side = 800;
  auto* overlay = tree.root()->add_child(std::make_unique<display::BezelOverlay>(
      [&side] { return platform::Rect{100, 50, side, side}; }));
  overlay->update_layout({100, 50, side, side});
  double total = 0;
  long n = 0;
  for (auto _ : state) {
    side += 1;
    total += time_ms([&] { overlay->update_layout({100, 50, side, side}); });
    ++n;
  }
  state.counters["nearest_ms"] = total / double(n);
  platform::fs::remove_all(dir);
}
BENCHMARK(BM_NearestFit)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
