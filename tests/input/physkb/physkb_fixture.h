/*
 * Runs the engine and the hub in a scene tree without a window: a test pushes key, touch and back
 * events straight into the tree and reads the result from the widgets, the engine or the settings
 * file. start() builds everything and may be called again in one test to act as a restart of the
 * app. show_screen() needs it first, since it connects the hub to the shim end and waits for the
 * screen. The engine's clock is the field now, which moves only when a test changes it, while
 * frames() passes its own dt to the tree.
 */
#pragma once
// The app headless for the engine's tests: the engine at the top of a tree, then the main screen
// (the hub), whose link the test's shim end connects when a screen is to be shown.
#include "input/physkb/physkb.h"
#include "input/physkb/physkb_editor.h"
#include "platform/android/test_bridge.h"
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace physkbtest {

using input::PhysKb;
using input::PhysKbEditor;
using runtime::PicoBootManager;
using runtime::PicoVideoStreamer;
namespace ui = platform::ui;
namespace pi = platform::input;

struct Headless : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  platform::android::TestBridge bridge;
  std::unique_ptr<ui::SceneTree> tree;
  std::unique_ptr<testsupport::ShimEnd> shim;
  PhysKb* engine = nullptr;
  PicoVideoStreamer* hub = nullptr;
  std::int64_t now = 50000;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    platform::android::set_bridge(&bridge);
  }
  void TearDown() override {
    // The tree goes while the bridge is still registered, and the bridge is unregistered before
    // the fixture that owns it is destroyed.
    shim.reset();
    tree.reset();
    platform::android::set_bridge(nullptr);
    PicoBootManager::reset_for_tests();
  }
  // The app starts: the engine, then the main screen.
  void start(float w = 1280, float h = 720) {
    // On a second start() the old tree goes first, and the settings file in data stays, so the new
    // run reads what the last one stored. Pointers a test kept into the old tree are dead after
    // this.
    shim.reset();
    tree.reset();
    PicoBootManager::reset_for_tests();
    const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
    testsupport::ShimEnd::make_pipes(pkg);
    shim = std::make_unique<testsupport::ShimEnd>(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({w, h});
    engine = tree->root()->add_child(std::make_unique<PhysKb>());
    engine->set_time_source([this] { return now; });
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    frames(2);
  }
  void frames(int n = 1, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      platform::drain_ui_queue();
      tree->step(dt);
    }
  }
  // Gives the pipe up to 800 rounds of 5 ms, about 4 s plus the frames. The last call of cond
  // counts a change made in the final round.
  bool until(const std::function<bool()>& cond) {
    for (int i = 0; i < 800 && !cond(); ++i) {
      frames();
      platform::sleep_ms(5);
    }
    return cond();
  }
  // PICO-8 connects and shows a screen.
  void show_screen(int navstate) {
    if (!hub->link().connected()) {
      hub->allow_connection();
      ASSERT_TRUE(shim->open());
      ASSERT_TRUE(until([&] { return hub->link().connected(); }));
    }
    ASSERT_TRUE(shim->write_packet(std::uint8_t(navstate), 0, 0));
    ASSERT_TRUE(until([&] { return hub->link().navstate() == navstate; }));
    frames(2);
  }
  // A window that is closing counts as gone, even while the tree still lists it.
  ui::Window* window(const char* name) const {
    for (ui::Window* w : tree->windows())
      if (w->name() == name && w->is_visible() && !w->is_closing()) return w;
    return nullptr;
  }
  PhysKbEditor* open_editor() {
    engine->open_editor();
    frames();
    return dynamic_cast<PhysKbEditor*>(window(PhysKbEditor::NODE_NAME));
  }
  bool press(const char* key, std::uint16_t mods = 0, bool down = true) {
    return tree->push_event(pi::make_key(key, down, mods));
  }
  // The layout is brought up to date first, because the touch goes to the middle of the control's
  // rectangle and has to find it there.
  void tap(ui::Control* c) {
    tree->update_layout();
    const platform::Rect r = c->global_rect();
    const platform::Vec2 p{r.x + r.w / 2, r.y + r.h / 2};
    tree->push_event(pi::make_touch(0, p, true));
    tree->push_event(pi::make_touch(0, p, false));
  }
  std::string stored_file() const { return testsupport::read_file(PicoBootManager::APPDATA_FOLDER() + "/settings.cfg"); }
};

}  // namespace physkbtest
