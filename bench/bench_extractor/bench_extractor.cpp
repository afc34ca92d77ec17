// Whole conversion of every cart picture in the shared test data, in memory, against the PNG
// decode alone (the floor no conversion can go below).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "pico_extractor/cli.h"
#include "pico_extractor/png_cart.h"

namespace {

// A cart held fully in memory, so the timed loops touch no disk; the path stays because the
// conversion takes it beside the bytes.
struct CartFile {
  std::string path;
  std::vector<std::uint8_t> png;
};

const std::vector<CartFile>& carts() {
  // Filled once, on the first call; later calls return the same vector. The extension test is
  // case-sensitive, so a file ending in .PNG is left out.
  static const std::vector<CartFile> files = [] {
    std::vector<CartFile> out;
    const std::filesystem::path dir = std::filesystem::path(TINDRAL_SHARED_TESTDATA) / "carts";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".png") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      out.push_back({entry.path().string(),
                     std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    return out;
  }();
  return files;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ConvertAllCarts(benchmark::State& state) {
  const auto& files = carts();
  if (files.empty()) {
    state.SkipWithError("no cart pictures found");
    return;
  }
  // A stream without a buffer starts in a failed state, so text sent to it is dropped and no
  // console output enters the timing.
  std::ostream discard(nullptr);
  double convert_ms = 0, decode_ms = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const CartFile& cart : files) {
      // A fresh sink for each cart keeps one cart's output from piling up on the next; building
      // and freeing it counts as conversion time.
      pico_extractor::MemorySink sink;
      const bool ok = pico_extractor::convert_cart_png(cart.png, cart.path, discard, sink);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(sink.files.size());
    }
    convert_ms += ms_since(start);

    // The decode pass runs in the same iteration over the same carts, so both sums cover equal
    // work and can be divided.
    start = std::chrono::steady_clock::now();
    for (const CartFile& cart : files) {
      pico_extractor::Picture picture;
      const bool ok = pico_extractor::decode_png(cart.png, picture);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(picture.rgba.data());
    }
    decode_ms += ms_since(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["convert_ms"] = convert_ms / n;
  state.counters["png_decode_ms"] = decode_ms / n;
  // Totals of 300 ms and 100 ms give 3: converting costs three times the bare decode. A zero
  // decode time reports 0 instead of dividing by it.
  state.counters["ratio"] = decode_ms > 0 ? convert_ms / decode_ms : 0;
  state.counters["carts"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ConvertAllCarts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
