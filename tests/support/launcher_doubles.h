#pragma once
// What tests and benchmarks that run the real launcher and first-run setup put around them: the
// launcher's hub over a real video link, a boot view that only keeps what it is told, and the
// setup stepped as the app's frames step it.
#include <string>

#include "platform/sys/clock.h"
#include "runtime/boot_flow.h"
#include "runtime/run_pico_cmd.h"
#include "runtime/video_link.h"

namespace testsupport {

struct LinkHub : runtime::LauncherHub {
  runtime::VideoLink link;
  explicit LinkHub(const std::string& pkg) : link(pkg) {}
  void hold_connection() override { link.hold_connection(); }
  void allow_connection() override { link.allow_connection(); }
  void block_reconnect() override { link.block_reconnect(); }
  bool is_pipe_reset_complete() override { return link.is_pipe_reset_complete(); }
  bool has_pico_started() override { return link.has_pico_started(); }
  void send_key(int sc, bool p, bool r, int m) override { link.send_key(sc, p, r, m); }
};

struct QuietBootView : runtime::BootView {
  std::string progress;
  bool switched = false;
  void show_panel(runtime::BootPanel) override {}
  void set_zip_status(const std::string&) override {}
  void append_progress(const std::string& t) override { progress += t; }
  bool open_file_picker(const std::string&) override { return false; }
  void switch_to_main_screen() override { switched = true; }
};

// First-run setup until the main screen would show (unpacking runs off the UI thread, so frames
// are stepped as the app steps them); false when it has not after `timeout_ms` or stopped.
inline bool run_first_start(QuietBootView& view, int timeout_ms = 120000) {
  runtime::BootFlow flow(view);
  flow.start();
  for (const auto until = platform::now_ms() + timeout_ms; !view.switched && flow.busy() && platform::now_ms() < until;) {
    flow.frame_step();
    platform::sleep_ms(2);
  }
  return view.switched;
}

}  // namespace testsupport
