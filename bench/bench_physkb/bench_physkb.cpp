// Cost of the physical keyboard engine on its own (no hub: what it would send goes nowhere): one
// press and release of a game key, of a key that passes on, of a moved shortcut that forces
// Ctrl, of a blocked shortcut, and the per-frame step. Counter allocs: heap allocations per
// iteration.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "input/physkb/physkb.h"
#include "platform/input/events.h"
#include "platform/input/keys.h"
#include "runtime/pico_boot_manager.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using input::PhysKb;
namespace pi = platform::input;
namespace pk = input::physkb;

// An engine with remapping and game keys always on, in a settings folder of its own.
struct Engine {
  std::int64_t now = 100000;
  std::unique_ptr<PhysKb> kb;
  Engine() {
    static const bool home = [] {
      static char dir[] = "/tmp/bench_physkb-XXXXXX";
      return mkdtemp(dir) && setenv("XDG_DATA_HOME", dir, 1) == 0;
    }();
    (void)home;
    runtime::PicoBootManager::reset_for_tests();
    kb = std::make_unique<PhysKb>();
    kb->set_time_source([this] { return now; });
    kb->set_option("remap_mode", int(PhysKb::Remap::ALWAYS));
    kb->set_option("game_keys_mode", int(PhysKb::GameKeys::ALWAYS));
    kb->set_binding("sc_save", pk::combo(0, pi::scancode_for_name("F2")));
  }
};

void press_release(benchmark::State& state, const char* key, std::uint16_t mods) {
  Engine e;
  const pi::KeyEvent down = pi::make_key(key, true, mods);
  const pi::KeyEvent up = pi::make_key(key, false, mods);
  const long before = g_allocations.load();
  for (auto _ : state) {
    e.now += 400;  // past the one-shot guard
    benchmark::DoNotOptimize(e.kb->handle_key(down));
    benchmark::DoNotOptimize(e.kb->handle_key(up));
  }
  state.counters["allocs"] = double(g_allocations.load() - before) / double(state.iterations());
}

void BM_GameKey(benchmark::State& state) { press_release(state, "W", 0); }
void BM_PassingKey(benchmark::State& state) { press_release(state, "Q", 0); }
void BM_MovedShortcut(benchmark::State& state) { press_release(state, "F2", 0); }
void BM_BlockedShortcut(benchmark::State& state) { press_release(state, "S", pi::MOD_CTRL); }

void BM_PerFrame(benchmark::State& state) {
  Engine e;
  const long before = g_allocations.load();
  for (auto _ : state) {
    e.now += 16;
    e.kb->per_frame();
  }
  state.counters["allocs"] = double(g_allocations.load() - before) / double(state.iterations());
}

BENCHMARK(BM_GameKey);
BENCHMARK(BM_PassingKey);
BENCHMARK(BM_MovedShortcut);
BENCHMARK(BM_BlockedShortcut);
BENCHMARK(BM_PerFrame);

}  // namespace

BENCHMARK_MAIN();
