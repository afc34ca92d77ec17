#pragma once
// The main screen headless for tests: a home in temporary folders, the app's scene tree at a
// window size, the hub in it over fresh pipes (no launcher), and frames stepped with the UI queue
// drained as the app's frame loop drains it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/display_state.h"
#include "display/theme_manager.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

namespace testsupport {

struct HeadlessHub : ::testing::Test {
  std::string data = make_temp_dir("xdg-data");
  std::string docs = make_temp_dir("xdg-docs");
  std::unique_ptr<platform::ui::SceneTree> tree;
  runtime::PicoVideoStreamer* hub = nullptr;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    reset_state();
  }
  void TearDown() override {
    tree.reset();
    platform::WorkerPool::shared().wait_idle();
    platform::drain_ui_queue();
    reset_state();
  }
  static void reset_state() {
    runtime::PicoBootManager::reset_for_tests();
    display::DisplayState::reset_for_tests();
    display::ThemeManager::reset_for_tests();
  }
  // The tree and the hub at a window size, settled for a few frames.
  void open(float w, float h) {
    const std::string pkg = runtime::PicoBootManager::PACKAGE_FOLDER();
    ShimEnd::make_pipes(pkg);
    tree = std::make_unique<platform::ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({w, h});
    runtime::PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<runtime::PicoVideoStreamer>(o));
    on_hub_added();
    frames(12);
  }
  // What a fixture puts beside the hub before the first frames.
  virtual void on_hub_added() {}
  void frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      platform::drain_ui_queue();
      tree->step(dt);
    }
  }
};

}  // namespace testsupport
