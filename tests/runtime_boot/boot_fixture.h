#pragma once
// A first screen in a headless scene tree, with its own data directory, public folder and
// packaged assets, and the zips the tests feed it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/android/test_bridge.h"
#include "support/boot_assets.h"
#include "platform/input/events.h"
#include "platform/ui/scene_tree.h"
#include "runtime/boot/boot_screen.h"

namespace boottest {

using testsupport::make_assets;
using testsupport::make_pico_zip;
using testsupport::make_zip;
using testsupport::sh;
// An executable shell script.
void write_script(const std::string& path, const std::string& body);

bool key(platform::ui::SceneTree& t, const std::string& name);
bool tap(platform::ui::SceneTree& t, platform::Vec2 p);
bool click(platform::ui::SceneTree& t, platform::Vec2 p);

struct BootScreenFixture : ::testing::Test {
  std::string data, docs, pub, pkg;
  platform::android::TestBridge bridge;
  std::unique_ptr<platform::ui::SceneTree> tree;
  runtime::BootScreen* screen = nullptr;
  int switches = 0;
  std::string saved_path;

  void SetUp() override;
  void TearDown() override;
  void use_assets(const std::string& folder);
  void open_screen(float w = 800, float h = 600);
  // Frame steps with the UI-thread queue drained before each (only the draining without a tree).
  void frames(int n);
  // Steps frames until `done` or `seconds` of real time passed.
  template <class F>
  bool frames_until(F done, double seconds = 10) {
    for (int i = 0; i < int(seconds * 100); ++i) {
      if (done()) return true;
      frames(1);
      sleep_ms(10);
    }
    return done();
  }
  static void sleep_ms(int ms);
  // The names of the visible panels, joined by "+" ("" for none).
  std::string shown() const;
  platform::ui::Control* control(const std::string& path) const;
  platform::Vec2 centre(const std::string& path) const;
  std::string status() const;
  std::string progress() const;
  bool drop(const std::string& path);
  bool pad(const std::string& button);
};

}  // namespace boottest
