/*
 * Gives each test a new app tree with the hub in it, moves it forward by hand and takes it down
 * again. The temporary folders go into the environment before the boot manager is reset, and the
 * pipes, the shim and the hub then share one package folder. The key and button helpers push one
 * event and run one frame. A frame drains the UI queue before the tree steps, so calls queued by
 * workers take effect in that same step.
 */
#include "editor_fixture.h"

#include <cstdlib>

#include "library/activity_log_analyzer.h"
#include "platform/sys/paths.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"
#include "widgets/app_theme.h"

namespace editortest {

void EditorTest::SetUp() {
  xdg_data = testsupport::make_temp_dir("xdg-data");
  xdg_docs = testsupport::make_temp_dir("xdg-docs");
  setenv("XDG_DATA_HOME", xdg_data.c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", xdg_docs.c_str(), 1);
  setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
  runtime::PicoBootManager::reset_for_tests();
  const std::string pkg = runtime::PicoBootManager::PACKAGE_FOLDER();
  testsupport::ShimEnd::make_pipes(pkg);
  shim = std::make_unique<testsupport::ShimEnd>(pkg);
  tree = std::make_unique<ui::SceneTree>();
  widgets::setup_app_tree(*tree);
  tree->set_viewport_size({1280, 720});
  runtime::PicoVideoStreamer::Options o;
  o.package_dir = pkg;
  o.start_launcher = false;
  hub = tree->root()->add_child(std::make_unique<runtime::PicoVideoStreamer>(o));
  frame();  // the hub's first frame runs its (empty) analysis of the activity log
  library::ActivityLogAnalyzer::set_cached_data(nullptr);
}

void EditorTest::TearDown() {
  // Waiting for the workers comes first, since a running job could still post to the UI queue
  // after the drain. The queued calls then run while the tree they may touch still exists.
  platform::WorkerPool::shared().wait_idle();
  platform::drain_ui_queue();
  tree.reset();
  shim.reset();
  library::ActivityLogAnalyzer::set_cached_data(nullptr);
  runtime::PicoBootManager::reset_for_tests();
}

void EditorTest::frame(double dt) {
  platform::drain_ui_queue();
  tree->step(dt);
}

void EditorTest::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

void EditorTest::seconds(double s) {
  // The 1e-9 absorbs rounding in the summed steps: seconds(1.05) is 63 frames, and a sum that ends
  // a hair below 1.05 must not add a 64th.
  for (double t = 0; t < s - 1e-9; t += DT) frame();
}

void EditorTest::key(const std::string& name) {
  key_hold(name, true);
  key_hold(name, false);
}

void EditorTest::key_hold(const std::string& name, bool down) {
  tree->push_event(pin::make_key(name, down));
  frame();
}

void EditorTest::pad(const std::string& button) {
  pad_hold(button, true);
  pad_hold(button, false);
}

void EditorTest::pad_hold(const std::string& button, bool down) {
  tree->push_event(pin::make_gamepad_button(0, button, down));
  frame();
}

std::string EditorTest::public_folder() { return platform::paths::public_folder(); }
std::string EditorTest::data_folder() { return public_folder() + "/data"; }
std::string EditorTest::favourites_path() { return data_folder() + "/favourites.txt"; }
void EditorTest::write(const std::string& path, const std::string& content) { testsupport::write_file(path, content); }
std::string EditorTest::read(const std::string& path) { return testsupport::read_file(path); }

void EditorTest::write_favourites(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(10000 + i);
    text += "|" + id + "|k" + id + "||author " + std::to_string(i) + "|f" + id + ".p8.png|Cart " + std::to_string(i) +
            "\n";
  }
  write(favourites_path(), text);
}

std::string EditorTest::focus_name() const {
  ui::Control* f = focus();
  return f ? f->name() : std::string("(none)");
}

}  // namespace editortest
