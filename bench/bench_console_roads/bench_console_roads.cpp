// The demo console on the native road and, where the package carries it, the emulated aarch64
// road (qemu), each in a fresh home started by the real launcher against the real link:
//   setup_ms          first-run setup (unpacking the package and the console zip)
//   first_picture_ms  launcher start to the first picture framed by the link (the manual time)
//   fps               pictures framed per second over the window
//   console_fps       frames the console itself drew per second (its frame counter)
//   cpu_percent       CPU time of everything the launcher started (proot, qemu or the console,
//                     the sound server, the scripts), in percent of one core
// Arguments: road (0 native, 1 aarch64), the console's frame rate (60, or 0 for unthrottled).
#include "platform/android/desktop_bridge.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/ui_queue.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/run_pico_cmd.h"
#include "runtime/video_link.h"

#include "support/launcher_doubles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace runtime;
namespace fs = platform::fs;
namespace proc = platform::process;

namespace {

constexpr int kWindowMs = 5000;

// CPU seconds used so far by the live processes of group `pgid`. /proc counts in USER_HZ, which
// Linux fixes at 100 for every program.
double group_cpu_seconds(int pgid) {
  double seconds = 0;
  auto entries = fs::list("/proc");
  if (!entries) return 0;
  for (const auto& e : *entries) {
    if (e.name.empty() || e.name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (proc::process_group_of(std::stoi(e.name)) != pgid) continue;
    auto stat = fs::read_text("/proc/" + e.name + "/stat");
    if (!stat) continue;
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::size_t at = stat->rfind(')');
    if (at == std::string::npos) continue;
    std::string rest = stat->substr(at + 2);
    long long fields[13] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 13 && pos < rest.size(); ++i) {
      std::size_t end = rest.find(' ', pos);
      if (i >= 1) fields[i] = std::atoll(rest.substr(pos, end - pos).c_str());
      pos = end == std::string::npos ? rest.size() : end + 1;
    }
    seconds += double(fields[11] + fields[12]) / 100.0;  // utime, stime
  }
  return seconds;
}

int console_frame(const VideoLink::Picture& p) {
  const std::size_t o = (std::size_t(127) * 128 + 4) * 4;  // probe pixel 4: navstate, frame low, high
  return p[o + 1] | p[o + 2] << 8;
}

void BM_ConsoleRoad(benchmark::State& state) {
  const bool emulated = state.range(0) == 1;
  std::string zip = TINDRAL_ASSETS_DIR "/pico-8_demo_raspi.zip";
#ifdef TINDRAL_DEMO_ARM64_ZIP
  if (emulated) zip = TINDRAL_DEMO_ARM64_ZIP;
#else
  if (emulated) {
    state.SkipWithError("this package has no aarch64 road");
    return;
  }
#endif
  setenv("TINDRAL_ASSETS", TINDRAL_ASSETS_DIR, 1);
  setenv("TINDRAL_DEMO_FPS", std::to_string(state.range(1)).c_str(), 1);
  for (auto _ : state) {
    char tmpl[] = "/tmp/tindral-bench-roads-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/docs").c_str(), 1);
    PicoBootManager::reset_for_tests();
    fs::make_dirs(PicoBootManager::PUBLIC_FOLDER());
    fs::copy_file(zip, PicoBootManager::PUBLIC_FOLDER() + "/" + fs::file_name(zip));

    platform::android::DesktopBridge bridge;
    platform::android::set_bridge(&bridge);
    const auto setup_start = platform::now_ms();
    testsupport::QuietBootView view;
    testsupport::run_first_start(view);
    const auto setup_ms = platform::now_ms() - setup_start;
    if (!view.switched) {
      state.SkipWithError("first-run setup did not finish");
      break;
    }

    testsupport::LinkHub hub(PicoBootManager::PACKAGE_FOLDER());
    hub.link.start();
    RunPicoCmd launcher(&hub, {});
    int frames = 0, first_frame = -1, last_frame = -1;
    auto upload = [&](const VideoLink::Picture& p) {
      ++frames;
      last_frame = console_frame(p);
      if (first_frame < 0) first_frame = last_frame;
    };
    // The app's UI thread: one step a displayed frame.
    auto step = [&] {
      platform::drain_ui_queue();
      launcher.frame_step();
      hub.link.flush_frame_records();
      hub.link.present(upload);
    };
    const auto start = platform::now_ms();
    launcher.start("");
    while (frames == 0 && platform::now_ms() - start < 30000) {
      step();
      platform::sleep_ms(1);
    }
    const auto first_picture_ms = platform::now_ms() - start;
    state.SetIterationTime(double(first_picture_ms) / 1000.0);
    if (frames == 0 || !launcher.pico_pid) {
      state.SkipWithError("no picture within 30 s");
      break;
    }
    const int group = *launcher.pico_pid;
    frames = 0;
    first_frame = -1;
    const double cpu_start = group_cpu_seconds(group);
    const auto window_start = platform::now_ms();
    while (platform::now_ms() - window_start < kWindowMs) {
      step();
      platform::sleep_ms(1);
    }
    const double seconds = double(platform::now_ms() - window_start) / 1000.0;
    const double cpu = group_cpu_seconds(group) - cpu_start;
    launcher.kill_all_pico_processes();
    platform::android::set_bridge(nullptr);

    state.counters["setup_ms"] = double(setup_ms);
    state.counters["first_picture_ms"] = double(first_picture_ms);
    state.counters["fps"] = frames / seconds;
    state.counters["console_fps"] = ((last_frame - first_frame) & 0xffff) / seconds;
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    fs::remove_all(home);
  }
}

}  // namespace

BENCHMARK(BM_ConsoleRoad)
    ->ArgNames({"aarch64", "fps"})
    ->Args({0, 60})
    ->Args({1, 60})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
