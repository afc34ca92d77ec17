/*
 * Gives each first-screen test a private environment and the means to act on the screen like a
 * user. SetUp points the data and documents folders at temporary directories, installs the test
 * bridge and clears state kept in statics; TearDown undoes this. In between, a test names its
 * assets, calls open_screen, steps frames by hand and pushes input events into the tree, then
 * reads panels and labels back by node path.
 */
#include "boot_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "input/key_events.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/sys/ui_queue.h"
#include "runtime/boot/zip_picker.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"
#include "widgets/app_theme.h"

namespace boottest {

namespace fs = platform::fs;
namespace proc = platform::process;
using runtime::BootFlow;
using runtime::PicoBootManager;

// Press and release are stored first and joined afterwards: writing the calls straight into the ||
// would skip the release whenever the press was handled. tap, click and pad do the same.
bool key(platform::ui::SceneTree& t, const std::string& name) {
  bool a = t.push_event(platform::input::make_key(name, true));
  bool b = t.push_event(platform::input::make_key(name, false));
  return a || b;
}
bool tap(platform::ui::SceneTree& t, platform::Vec2 p) {
  bool a = t.push_event(platform::input::make_touch(0, p, true));
  bool b = t.push_event(platform::input::make_touch(0, p, false));
  return a || b;
}
// The button mask gives the state after the event: left held for the press, nothing held for the
// release.
bool click(platform::ui::SceneTree& t, platform::Vec2 p) {
  namespace pin = platform::input;
  bool a = t.push_event(pin::make_mouse_button(pin::MouseButton::Left, true, p, pin::MASK_LEFT));
  bool b = t.push_event(pin::make_mouse_button(pin::MouseButton::Left, false, p, 0));
  return a || b;
}

// Puts the interpreter line in front, so a body of "exit 0" becomes a two-line script.
void write_script(const std::string& path, const std::string& body) {
  testsupport::write_file(path, "#!/bin/sh\n" + body);
  ASSERT_TRUE(fs::set_mode(path, 0755));
}

namespace {
// had tells a variable that was unset from one that was set but empty, so that TearDown can
// restore either.
struct SavedEnv {
  std::string name;
  bool had = false;
  std::string value;
};
std::vector<SavedEnv>& saved() {
  static std::vector<SavedEnv> v;
  return v;
}
}  // namespace

// The folders are asked for near the end, once the XDG variables name this test's directories.
// pico_zip_path is static and would otherwise carry over from the test before.
void BootScreenFixture::SetUp() {
  data = testsupport::make_temp_dir("xdg-data");
  docs = testsupport::make_temp_dir("xdg-docs");
  saved().clear();
  for (const char* n : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(n);
    saved().push_back({n, v != nullptr, v ? v : ""});
  }
  // No desktop picker unless a test puts one there.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  PicoBootManager::reset_for_tests();
  platform::android::set_bridge(&bridge);
  runtime::set_picker_override(std::nullopt);
  input::set_swap_zx_enabled(false);
  pub = PicoBootManager::PUBLIC_FOLDER();
  pkg = PicoBootManager::PACKAGE_FOLDER();
  BootFlow::pico_zip_path.clear();
}

// The tree goes first, while the bridge and the environment are still the test's own; the drain
// then runs what was left in the UI queue.
void BootScreenFixture::TearDown() {
  tree.reset();
  platform::drain_ui_queue();
  platform::android::set_bridge(nullptr);
  runtime::set_picker_override(std::nullopt);
  unsetenv("TINDRAL_ASSETS");
  for (const auto& e : saved()) {
    if (e.had)
      setenv(e.name.c_str(), e.value.c_str(), 1);
    else
      unsetenv(e.name.c_str());
  }
  PicoBootManager::reset_for_tests();
}

void BootScreenFixture::use_assets(const std::string& folder) { setenv("TINDRAL_ASSETS", folder.c_str(), 1); }

// May be called again to play a second start: the new tree replaces the old one and its screen.
// The tree owns the screen, so screen is valid only as long as its node is. switches keeps its
// count, and a test that reopens resets it.
void BootScreenFixture::open_screen(float w, float h) {
  tree = std::make_unique<platform::ui::SceneTree>();
  widgets::setup_app_tree(*tree);
  tree->set_viewport_size({w, h});
  screen = tree->root()->add_child(std::make_unique<runtime::BootScreen>());
  screen->on_switch_to_main = [this] { ++switches; };
}

void BootScreenFixture::frames(int n) {
  for (int i = 0; i < n; ++i) {
    platform::drain_ui_queue();
    if (tree) tree->step(1.0 / 60);
  }
}

void BootScreenFixture::sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// With two panels visible the result is their names joined, such as
// "SelectPicoZip+UnpackProgressContainer", so a comparison with one name also proves the others
// hidden.
std::string BootScreenFixture::shown() const {
  std::string out;
  for (const char* p : {"AllFileAccessContainer", "SelectPicoZip", "UnpackProgressContainer"}) {
    platform::ui::Node* n = screen->find(p);
    EXPECT_NE(n, nullptr) << p;
    if (n && n->is_visible_in_tree()) out += (out.empty() ? "" : "+") + std::string(p);
  }
  return out;
}

platform::ui::Control* BootScreenFixture::control(const std::string& path) const {
  auto* c = screen->find_as<platform::ui::Control>(path);
  EXPECT_NE(c, nullptr) << path;
  return c;
}

// Lays the tree out first, so that the rectangle fits the current window size. A missing node
// gives a point outside the window.
platform::Vec2 BootScreenFixture::centre(const std::string& path) const {
  tree->update_layout();
  auto* c = control(path);
  return c ? platform::ui::centre_of(c->global_rect()) : platform::Vec2{-1, -1};
}

std::string BootScreenFixture::status() const {
  auto* l = screen->find_as<platform::ui::Label>("SelectPicoZip/Label");
  return l ? l->text() : "<no label>";
}

std::string BootScreenFixture::progress() const {
  auto* l = screen->find_as<platform::ui::Label>("UnpackProgressContainer/UnpackProgress");
  return l ? l->text() : "<no label>";
}

bool BootScreenFixture::drop(const std::string& path) {
  return tree->push_event(platform::input::FileDroppedEvent{path});
}

bool BootScreenFixture::pad(const std::string& button) {
  bool a = tree->push_event(platform::input::make_gamepad_button(0, button, true));
  bool b = tree->push_event(platform::input::make_gamepad_button(0, button, false));
  return a || b;
}

}  // namespace boottest
