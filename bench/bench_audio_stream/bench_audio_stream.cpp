// The "stream" backend in one run of a minute's play: the demo console, started by the real
// launcher with the package's "stream" sound server, beeps (150 ms) on a key press every 300 ms;
// the AudioStreamer the hub makes is stepped 60 times a second and plays through SDL into a
// PulseAudio server of a desktop session started here, whose null sink plays in real time.
//   held_median_ms, held_p99_ms       audio the client holds when it reads in a frame step:
//                                     what waited in the socket and in its buffer, the amount
//                                     its cap bounds at 0.15 s
//   output_median_ms, output_p99_ms   what waits in the output's own buffer after the step
//   arrival_median_ms, arrival_p99_ms a key record handed to the link until the beep's first
//                                     loud sample arrives on 127.0.0.1:18081 (seen by a second
//                                     client polled every millisecond)
//   underruns                         output callbacks short of samples during the minute
//   underruns_first_5s                of those, the ones while the output's fill level settles
//                                     after the start (each underrun delays the playing a
//                                     little, so the fill grows until it absorbs the jitter)
//   dropped_ms                        audio cut by the latency cap during the minute
//   beeps                             beeps seen on the stream during the minute
//   client_us_median, client_us_p99   time of the client's frame step (read, convert, push)
//   client_allocations                heap allocations made inside the client's frame steps
// It uses 127.0.0.1:18081, so it runs in a private network namespace:
//   unshare -n sh -c 'ip link set lo up && build/bench/bench_audio_stream'
#include "platform/android/desktop_bridge.h"
#include "platform/net/tcp_client.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/ui_queue.h"
#include "runtime/audio_streamer.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/run_pico_cmd.h"
#include "runtime/video_link.h"
#include "support/session_sound_server.h"

#include "support/launcher_doubles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
// Per thread: the link's reader thread and SDL's audio thread allocate at the same time.
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};
}  // namespace

// Counts allocations while t_counting is set: in the client's frame steps only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace runtime;
namespace fs = platform::fs;

namespace {

constexpr int kPlayMs = 60000;
constexpr int kKeyEveryMs = 300;
constexpr std::int64_t kFrameUs = 1000000 / 60;
constexpr int kLoud = 3000;  // the beep's samples are +-6000, silence is 0
constexpr int kScancodeB = 5;

// A second client of the stream that notes when each beep begins to arrive.
class BeepWatch {
 public:
  void poll() {
    client_.poll();
    if (client_.status() != platform::TcpClient::Status::CONNECTED &&
        client_.status() != platform::TcpClient::Status::CONNECTING)
      client_.connect(std::string(link::TCP_HOST), link::TCP_PORT);
    if (client_.status() != platform::TcpClient::Status::CONNECTED) return;
    int n;
    while ((n = client_.read(buf_.data() + odd_, buf_.size() - odd_)) > 0) {
      const std::size_t total = odd_ + static_cast<std::size_t>(n);
      for (std::size_t i = 0; i + 1 < total; i += 2) {
        const int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(buf_[i] | buf_[i + 1] << 8));
        const bool loud = v > kLoud || v < -kLoud;
        if (loud && !sounding_) onset_us_ = platform::now_us();
        if (loud) quiet_samples_ = 0;
        else if (++quiet_samples_ > 200) sounding_ = false;  // 9 ms without the tone: it ended
        if (loud) sounding_ = true;
      }
      odd_ = total % 2;
      if (odd_) buf_[0] = buf_[total - 1];
    }
  }
  // The time the latest beep began to arrive (0 before the first).
  std::int64_t onset_us() const { return onset_us_; }
  bool connected() const { return client_.status() == platform::TcpClient::Status::CONNECTED; }

 private:
  platform::TcpClient client_;
  std::array<std::uint8_t, 8192> buf_{};
  std::size_t odd_ = 0;
  bool sounding_ = false;
  int quiet_samples_ = 0;
  std::int64_t onset_us_ = 0;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t at = std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())));
  return v[at];
}

void BM_StreamBackendMinute(benchmark::State& state) {
  setenv("TINDRAL_ASSETS", TINDRAL_ASSETS_DIR, 1);
  const std::string zip = TINDRAL_ASSETS_DIR "/pico-8_demo_raspi.zip";
  for (auto _ : state) {
    char tmpl[] = "/tmp/tindral-bench-audio-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home + "/docs").c_str(), 1);
    PicoBootManager::reset_for_tests();
    fs::make_dirs(PicoBootManager::PUBLIC_FOLDER());
    fs::copy_file(zip, PicoBootManager::PUBLIC_FOLDER() + "/" + fs::file_name(zip));
    PicoBootManager::set_setting("settings", "audio_backend", "stream");

    platform::android::DesktopBridge bridge;
    platform::android::set_bridge(&bridge);
    testsupport::QuietBootView view;
    testsupport::run_first_start(view);
    if (!view.switched) {
      state.SkipWithError("first-run setup did not finish");
      break;
    }

    // The desktop's sound server, which the app's output plays into as on a user's machine.
    auto session = std::make_unique<testsupport::SessionSoundServer>(home + "/session");
    if (!session->running()) {
      state.SkipWithError("the session's sound server did not start");
      break;
    }
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("PULSE_SERVER", session->address().c_str(), 1);
    auto audio = std::make_unique<AudioStreamer>();
    unsetenv("PULSE_SERVER");
    unsetenv("SDL_AUDIODRIVER");
    if (audio->output().driver() != "pulseaudio") {
      state.SkipWithError("the output did not open on the session's server");
      break;
    }

    testsupport::LinkHub hub(PicoBootManager::PACKAGE_FOLDER());
    hub.link.start();
    RunPicoCmd launcher(&hub, {});
    BeepWatch watch;
    std::int64_t key_us = 0;
    std::int64_t next_key_ms = 0;
    std::int64_t seen_onset = 0;
    std::vector<double> held_ms, output_ms, arrival_ms, client_us;
    held_ms.reserve(kPlayMs / 16 + 64);
    output_ms.reserve(kPlayMs / 16 + 64);
    client_us.reserve(kPlayMs / 16 + 64);
    arrival_ms.reserve(kPlayMs / kKeyEveryMs + 8);
    const double ms_per_byte = 1000.0 / (AudioStreamer::MIX_RATE * AudioStreamer::BYTES_PER_SAMPLE);
    const double ms_per_frame = 1000.0 / AudioStreamer::MIX_RATE;

    // One displayed frame of the app's UI thread, then the wait for the next one, spent watching
    // the stream.
    std::int64_t next_frame_us = platform::now_us();
    bool measuring = false;
    auto frame = [&] {
      platform::drain_ui_queue();
      launcher.frame_step();
      const std::int64_t now_ms = platform::now_ms();
      if (hub.link.has_pico_started() && now_ms >= next_key_ms) {
        hub.link.send_key(kScancodeB, true, false, 0);
        hub.link.send_key(kScancodeB, false, false, 0);
        next_key_ms = now_ms + kKeyEveryMs;
        key_us = platform::now_us();
      }
      hub.link.flush_frame_records();
      hub.link.present([](const VideoLink::Picture&) {});
      const std::uint64_t pushed_before = audio->frames_pushed(), dropped_before = audio->bytes_dropped();
      const std::int64_t before_us = platform::now_us();
      t_counting = measuring;
      audio->process();
      t_counting = false;
      if (measuring) {
        client_us.push_back(double(platform::now_us() - before_us));
        // Everything it held at the read was played, dropped or kept.
        const std::uint64_t held = (audio->frames_pushed() - pushed_before) * AudioStreamer::BYTES_PER_SAMPLE +
                                   (audio->bytes_dropped() - dropped_before) + audio->buffered_bytes();
        held_ms.push_back(double(held) * ms_per_byte);
        const auto& out = audio->output();
        output_ms.push_back(double(out.buffer_frames() - out.frames_available()) * ms_per_frame);
      }
      next_frame_us += kFrameUs;
      do {
        watch.poll();
        if (watch.onset_us() != seen_onset) {
          seen_onset = watch.onset_us();
          if (measuring && key_us > 0 && seen_onset > key_us) arrival_ms.push_back(double(seen_onset - key_us) / 1000.0);
        }
        platform::sleep_ms(1);
      } while (platform::now_us() < next_frame_us);
    };

    launcher.start("");
    const auto start = platform::now_ms();
    while (platform::now_ms() - start < 30000 &&
           !(hub.link.has_pico_started() && audio->status() == platform::TcpClient::Status::CONNECTED &&
             watch.onset_us() != 0))
      frame();
    if (watch.onset_us() == 0) {
      state.SkipWithError("no beep on the stream within 30 s");
      break;
    }

    measuring = true;
    g_allocations = 0;
    const long long underruns_before = audio->output().underruns();
    const std::uint64_t dropped_before = audio->bytes_dropped();
    const auto play_start = platform::now_ms();
    long long underruns_first_5s = -1;
    while (platform::now_ms() - play_start < kPlayMs) {
      frame();
      if (underruns_first_5s < 0 && platform::now_ms() - play_start >= 5000)
        underruns_first_5s = audio->output().underruns() - underruns_before;
    }
    const double seconds = double(platform::now_ms() - play_start) / 1000.0;
    state.SetIterationTime(seconds);

    state.counters["held_median_ms"] = percentile(held_ms, 0.5);
    state.counters["held_p99_ms"] = percentile(held_ms, 0.99);
    state.counters["output_median_ms"] = percentile(output_ms, 0.5);
    state.counters["output_p99_ms"] = percentile(output_ms, 0.99);
    state.counters["arrival_median_ms"] = percentile(arrival_ms, 0.5);
    state.counters["arrival_p99_ms"] = percentile(arrival_ms, 0.99);
    state.counters["underruns"] = double(audio->output().underruns() - underruns_before);
    state.counters["underruns_first_5s"] = double(underruns_first_5s);
    state.counters["dropped_ms"] = double(audio->bytes_dropped() - dropped_before) * ms_per_byte;
    state.counters["beeps"] = double(arrival_ms.size());
    state.counters["frames"] = double(held_ms.size());
    state.counters["client_us_median"] = percentile(client_us, 0.5);
    state.counters["client_us_p99"] = percentile(client_us, 0.99);
    state.counters["client_allocations"] = double(g_allocations.load());

    launcher.kill_all_pico_processes();
    audio.reset();
    session.reset();
    platform::android::set_bridge(nullptr);
    fs::remove_all(home);
  }
}

}  // namespace

BENCHMARK(BM_StreamBackendMinute)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
