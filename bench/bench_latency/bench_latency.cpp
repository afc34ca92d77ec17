// From the console's write to the swap that shows it, through the app's own chain: the hub's
// reader thread on real FIFOs, the wake-up of the frame loop, the scene tree and the GL window
// (Xvfb when DISPLAY is set, else SDL's offscreen driver). A peer thread plays the shim's side:
// it writes a packet every 1/60 s, each picture stamped in its first pixels with a sequence
// number and the monotonic time of the write. After every swap the bench reads the picture on
// screen back from the hub's texture.
//
// Counters: p50_ms, p99_ms, max_ms (write to the swap that first showed a picture),
// stale_p99_ms (age of the picture on screen at each swap), shown_ratio (pictures shown ÷
// pictures sent) and idle_cpu_pct (the process's CPU while the console sends nothing, 5 s).
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/pipes.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "widgets/app_theme.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

using namespace runtime;
using namespace runtime::link;

namespace {

constexpr int STREAM_SECONDS = 10;
constexpr int IDLE_SECONDS = 5;

// Stamp layout: pixels 0-1 hold the 32-bit sequence, pixels 2-5 the 64-bit time, one byte in
// each of R, G and B of a pixel (alpha stays 255), so the picture is valid RGBA.
void stamp(std::uint8_t* picture, std::uint32_t seq, std::uint64_t us) {
  std::uint8_t bytes[12];
  std::memcpy(bytes, &seq, 4);
  std::memcpy(bytes + 4, &us, 8);
  for (int i = 0; i < 12; ++i) picture[(i / 3) * 4 + i % 3] = bytes[i];
  for (int p = 0; p < 4; ++p) picture[p * 4 + 3] = 255;
}

void read_stamp(const std::uint8_t* picture, std::uint32_t& seq, std::uint64_t& us) {
  std::uint8_t bytes[12];
  for (int i = 0; i < 12; ++i) bytes[i] = picture[(i / 3) * 4 + i % 3];
  std::memcpy(&seq, bytes, 4);
  std::memcpy(&us, bytes + 4, 8);
}

std::string make_dir(const char* what) {
  std::string tmpl = std::string("/tmp/tindral-bench-") + what + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data());
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// The shim's side: input records drained, a stamped packet every 1/60 s while `sending`.
struct Peer {
  std::string in_path, vid_path;
  std::atomic<bool> sending{true};
  std::atomic<bool> stop{false};
  std::atomic<std::uint32_t> sent{0};
  std::thread thread;

  void run() {
    const int in_fd = platform::pipes::open_read(in_path);
    const int vid_fd = platform::pipes::open_write(vid_path);
    std::vector<std::uint8_t> packet(TOTAL_PACKET_SIZE, 0);
    std::memcpy(packet.data(), SYNC_SEQ.data(), SYNC_LEN);
    packet[11] = NAV_GAME;
    std::uint8_t records[256];
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1000000000LL / 60);
    auto next = clock::now();
    std::uint32_t seq = 0;
    while (!stop.load()) {
      platform::pipes::read(in_fd, records, sizeof records);
      if (sending.load()) {
        stamp(packet.data() + PICTURE_OFFSET, ++seq, static_cast<std::uint64_t>(platform::now_us()));
        if (!platform::pipes::write(vid_fd, packet.data(), packet.size())) break;
        sent = seq;
      }
      next += period;
      std::this_thread::sleep_until(next);
    }
    platform::pipes::close(vid_fd);
    platform::pipes::close(in_fd);
  }
};

void BM_Latency(benchmark::State& state) {
  const std::string data = make_dir("data"), docs = make_dir("docs");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  PicoBootManager::reset_for_tests();
  const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
  platform::fs::make_dirs(pkg + "/tmp");
  platform::pipes::make_fifo(pkg + "/tmp/pico8.vid", 0666);
  platform::pipes::make_fifo(pkg + "/tmp/pico8.in", 0666);

  auto window = platform::window::AppWindow::create();
  if (!window) {
    state.SkipWithError("no window");
    return;
  }
  std::vector<double> latency, stale;
  std::uint32_t shown = 0, sent = 0;
  double idle_cpu_pct = 0;
  for (auto _ : state) {
    auto tree = std::make_unique<platform::ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size(window->size());
    window->set_event_sink([&](platform::input::InputEvent& e) { return tree->push_event(e); });
    window->set_frame_callback([&](double dt) { tree->step(dt); });
    window->set_draw_callback([&](platform::gfx::Renderer& r) { tree->draw(r); });
    window->set_redraw_query([&] { return tree->take_changed(); });
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    auto* hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    hub->allow_connection();

    Peer peer;
    peer.in_path = pkg + "/tmp/pico8.in";
    peer.vid_path = pkg + "/tmp/pico8.vid";
    peer.thread = std::thread([&] { peer.run(); });
    while (!hub->link().connected() || hub->link().packets_framed() < 30) window->step_frame();

    // Streaming: every swap is looked at.
    const std::uint32_t first_sent = peer.sent.load();
    std::uint32_t last_seq = 0;
    long drawn = window->frames_drawn();
    const std::int64_t end = platform::now_us() + STREAM_SECONDS * 1000000LL;
    while (platform::now_us() < end) {
      window->step_frame();
      if (window->frames_drawn() == drawn) continue;
      drawn = window->frames_drawn();
      const std::int64_t swap_us = platform::now_us();
      std::uint32_t seq = 0;
      std::uint64_t written_us = 0;
      read_stamp(hub->picture()->pixels().data(), seq, written_us);
      if (seq <= first_sent) continue;
      const double age_ms = static_cast<double>(swap_us - static_cast<std::int64_t>(written_us)) / 1000.0;
      stale.push_back(age_ms);
      if (seq != last_seq) {
        latency.push_back(age_ms);
        ++shown;
        last_seq = seq;
      }
    }
    sent = peer.sent.load() - first_sent;

    // Paused console: nothing arrives; the frame loop runs on as in the app.
    peer.sending = false;
    for (int i = 0; i < 10; ++i) window->step_frame();
    const std::clock_t cpu0 = std::clock();
    const std::int64_t idle_end = platform::now_us() + IDLE_SECONDS * 1000000LL;
    while (platform::now_us() < idle_end) window->step_frame();
    idle_cpu_pct = 100.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC / IDLE_SECONDS;

    peer.stop = true;
    peer.thread.join();
    hub->hold_connection();
    window->set_redraw_query(nullptr);
    window->set_event_sink(nullptr);
    window->set_frame_callback(nullptr);
    window->set_draw_callback(nullptr);
    tree.reset();
    platform::drain_ui_queue();
  }
  state.counters["p50_ms"] = percentile(latency, 0.5);
  state.counters["p99_ms"] = percentile(latency, 0.99);
  state.counters["max_ms"] = latency.empty() ? 0 : *std::max_element(latency.begin(), latency.end());
  state.counters["stale_p99_ms"] = percentile(stale, 0.99);
  state.counters["shown_ratio"] = sent ? static_cast<double>(shown) / sent : 0;
  state.counters["idle_cpu_pct"] = idle_cpu_pct;
  state.counters["vsync"] = window->vsync_active() ? 1 : 0;
  window.reset();
  platform::fs::remove_all(data);
  platform::fs::remove_all(docs);
}
BENCHMARK(BM_Latency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
