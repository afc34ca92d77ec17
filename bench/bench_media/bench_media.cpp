// Costs of the bezel pipeline: decoding a full-HD overlay and the high-quality resize that runs
// once the window size has settled.
#include <benchmark/benchmark.h>

#include "platform/media/png.h"
#include "platform/media/resize.h"
#include "platform/sys/files.h"

namespace {

const char* const BEZEL = TINDRAL_SHARED_TESTDATA "/bezels/ov_tv-integer.png";

void BM_PngDecodeBezel(benchmark::State& state) {
  // Read once before the loop, so the timing holds the decode and no file access.
  const auto bytes = platform::fs::read_bytes(BEZEL);
  if (!bytes) {
    state.SkipWithError("bezel test data missing");
    return;
  }
  for (auto _ : state) {
    auto img = platform::media::decode_png(*bytes);
    if (!img) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(img->pixels.data());
  }
  // The rate counts compressed bytes of the PNG file, not decoded pixels, so it can't be compared
  // directly with a pixel throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes->size()));
}
BENCHMARK(BM_PngDecodeBezel)->Unit(benchmark::kMillisecond);

void BM_LanczosResizeBezel1_5x(benchmark::State& state) {
  const auto img = platform::media::load_png(BEZEL);
  if (!img) {
    state.SkipWithError("bezel test data missing");
    return;
  }
  // Multiplying before the integer division keeps the half: 1920 × 1080 becomes 2880 × 1620, while
  // 3 / 2 taken first would leave the size unchanged. Odd sizes round down, 1921 to 2881.
  const int w = img->width * 3 / 2, h = img->height * 3 / 2;
  for (auto _ : state) {
    // The result is a new image in each iteration, so its creation and release are part of the
    // measured cost.
    auto out = platform::media::resize_lanczos(*img, w, h);
    benchmark::DoNotOptimize(out.pixels.data());
  }
}
BENCHMARK(BM_LanczosResizeBezel1_5x)->Unit(benchmark::kMillisecond);

void BM_NearestResizeBezel1_5x(benchmark::State& state) {
  const auto img = platform::media::load_png(BEZEL);
  if (!img) {
    state.SkipWithError("bezel test data missing");
    return;
  }
  // Declared outside the loop and handed to each call, unlike the Lanczos case, which gets a new
  // image every time.
  platform::media::Image out;
  for (auto _ : state) {
    platform::media::resize_nearest_into(*img, img->width * 3 / 2, img->height * 3 / 2, out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
}
BENCHMARK(BM_NearestResizeBezel1_5x)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
