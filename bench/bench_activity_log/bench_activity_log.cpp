// One-pass analysis of a large activity log against a plain line-by-line read of the same file.
// The log (100 MB unless --log_mb=N is given) is generated in a temporary folder in the shape
// PICO-8 writes: a timestamp line with a long cart path, then a line of activity characters
// (10 to 400 of them). It is deleted when the run ends.
#include <benchmark/benchmark.h>

#include "library/activity_log_analyzer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Set before the benchmarks run, since a benchmark function receives nothing but its State: main
// fills in the path and generate_log the size.
std::string g_log_path;
std::uint64_t g_log_bytes = 0;

// The fixed seed makes every run draw the same sequence, so timings compare between runs. The size
// is checked against bytes already written, which grow in blocks of just over 1 MiB, so the file
// can end up to about one block past target_bytes.
bool generate_log(const std::string& path, std::uint64_t target_bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::mt19937_64 rng(20240131);
  const char* const folders[] = {"/Users/bobo/Library/Application Support/pico-8/carts/Pico8 AGD Y1/",
                                 "/home/pico/.lexaloffle/pico-8/carts/games/collection 2024/",
                                 "/home/public/data/bbs/carts/",
                                 "C:\\Users\\someone\\AppData\\Roaming\\pico-8\\carts\\jams\\"};
  const char activity[] = "pppppppp________rrrr_i.cmt";
  std::int64_t t = 1700000000;
  std::string buf, line;
  std::uint64_t written = 0;
  while (written < target_bytes) {
    // Each step is 30 to 629 seconds, so the timestamps strictly increase.
    t += 30 + static_cast<std::int64_t>(rng() % 600);
    const std::time_t tt = static_cast<std::time_t>(t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::gmtime(&tt));
    const unsigned cart = static_cast<unsigned>(rng() % 500);
    buf += stamp;
    buf += ' ';
    buf += folders[cart % 4];
    // Cart 7 gives the fourth folder (7 % 4 = 3) and "cart_7-" with a digit 0 to 3 and ".p8"; cart
    // 9, divisible by 3, gives the second folder and "cart_9.p8.png".
    buf += "cart_" + std::to_string(cart) + (cart % 3 ? "-" + std::to_string(rng() % 4) + ".p8" : ".p8.png");
    buf += '\n';
    // The leading space counts as the first of the n characters, so the loop adds n - 1.
    const size_t n = 10 + rng() % 391;
    buf += ' ';
    // Repeated characters weight the draw: 'p' fills 8 of the 26 places. The - 1 keeps the
    // string's closing NUL out.
    for (size_t i = 1; i < n; ++i) buf += activity[rng() % (sizeof activity - 1)];
    buf += '\n';
    if (buf.size() > (1u << 20)) {
      written += std::fwrite(buf.data(), 1, buf.size(), f);
      buf.clear();
    }
  }
  written += std::fwrite(buf.data(), 1, buf.size(), f);
  g_log_bytes = written;
  return std::fclose(f) == 0;
}

// The floor: read the file in the same pieces and find every line end, nothing more.
std::uint64_t plain_read(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<char> buffer(64 * 1024);
  std::uint64_t lines = 0;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    const char* p = buffer.data();
    const char* end = p + n;
    // Once a newline ends the piece, p equals end and the zero-length search returns null. A line
    // split over two pieces counts once, where its newline lies.
    while (const void* hit = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
      ++lines;
      p = static_cast<const char*>(hit) + 1;
    }
  }
  std::fclose(f);
  return lines;
}

template <typename Fn>
double seconds_of(Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ActivityLogAnalysis(benchmark::State& state) {
  double analysis_s = 0, read_s = 0;
  std::int64_t seconds_counted = 0;
  for (auto _ : state) {
    std::uint64_t lines = 0;
    read_s += seconds_of([&] { lines = plain_read(g_log_path); });
    benchmark::DoNotOptimize(lines);
    // Fresh for each pass, so one pass's totals don't run into the next.
    library::ActivityStats stats;
    analysis_s += seconds_of([&] {
      if (!library::ActivityLogAnalyzer::_analyze_log(g_log_path, stats, 0)) state.SkipWithError("log unreadable");
    });
    for (const auto& [key, cart] : stats.carts) seconds_counted += cart.seconds;
  }
  benchmark::DoNotOptimize(seconds_counted);
  const double mb = static_cast<double>(g_log_bytes) * static_cast<double>(state.iterations()) / 1e6;
  state.counters["analysis_mb_per_s"] = mb / analysis_s;
  state.counters["read_mb_per_s"] = mb / read_s;
  // At 1 the analysis is as fast as the bare read; at 0.25 it takes four times as long.
  state.counters["ratio"] = read_s / analysis_s;
}
BENCHMARK(BM_ActivityLogAnalysis)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mb = 100;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // Kept from the library's arguments, because ReportUnrecognizedArguments would reject it and
    // end the run.
    if (std::strncmp(argv[i], "--log_mb=", 9) == 0)
      mb = std::strtoull(argv[i] + 9, nullptr, 10);
    else
      args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;

  std::error_code ec;
  // The random number keeps runs at the same time in separate folders. With ec the calls report
  // errors without throwing; an unusable folder shows when generate_log can't open its file.
  const auto dir = std::filesystem::temp_directory_path(ec) / ("tindral-bench-activity-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir, ec);
  g_log_path = (dir / "activity_log.txt").string();
  int rc = 0;
  if (generate_log(g_log_path, mb * 1000 * 1000)) {
    plain_read(g_log_path);  // both measurements start from a warm page cache
    benchmark::RunSpecifiedBenchmarks();
  } else {
    std::fprintf(stderr, "bench_activity_log: cannot write %s\n", g_log_path.c_str());
    rc = 1;
  }
  benchmark::Shutdown();
  std::filesystem::remove_all(dir, ec);
  return rc;
}
