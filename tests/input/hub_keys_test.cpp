// The on-screen keys under the real hub: they reach its key state without being told where it is,
// their records go down the real link to the shim's end, and an intent session's escape key asks
// the hub to quit.
#include <gtest/gtest.h>

#include <cstdlib>

#include "input/gaming_keyboard.h"
#include "input/key.h"
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

namespace {

using namespace runtime;
using namespace runtime::link;
namespace ui = platform::ui;
namespace pi = platform::input;

// Runs a real hub with this test holding the shim's end of the pipes, so the checks read the
// records that crossed the link. Everything lives in temporary directories. TearDown() closes the
// shim's end before the tree, and with it the hub, is destroyed.
struct HubKeys : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  std::unique_ptr<testsupport::ShimEnd> shim;
  std::unique_ptr<ui::SceneTree> tree;
  PicoVideoStreamer* hub = nullptr;
  input::KeyboardPiece* gaming = nullptr;

  void SetUp() override {
    // The environment is set before the first PicoBootManager call, so paths taken from it lie in
    // this test's own directories.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
    // The pipes have to exist before either end opens them.
    testsupport::ShimEnd::make_pipes(pkg);
    shim = std::make_unique<testsupport::ShimEnd>(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({540, 960});
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    gaming = hub->add_child(input::make_kb_gaming());
    gaming->set_position({0, 560});
    gaming->set_scale(4);
    frame();
    hub->allow_connection();
    ASSERT_TRUE(shim->open());
    // Connecting takes some frames, so until() keeps the tree stepping while it waits.
    ASSERT_TRUE(until([&] { return hub->link().connected(); }));
  }
  void TearDown() override {
    shim.reset();
    tree.reset();
    PicoBootManager::reset_for_tests();
  }
  void frame() {
    platform::drain_ui_queue();
    tree->step(1.0 / 60);
  }
  // Up to 800 rounds with a 5 ms pause, at least 4 seconds in all. The condition is tested once
  // more at the end, so a change made by the last frame still counts.
  bool until(const std::function<bool()>& cond) {
    for (int i = 0; i < 800 && !cond(); ++i) {
      frame();
      platform::sleep_ms(5);
    }
    return cond();
  }
  void tap(const char* name) {
    auto* k = gaming->find_as<input::Key>(name);
    ASSERT_NE(k, nullptr);
    const platform::Vec2 at = k->to_global(k->size() / 2);
    tree->push_event(pi::make_touch(0, at, true));
    tree->push_event(pi::make_touch(0, at, false));
  }
};

TEST_F(HubKeys, ButtonsPressConsoleKeysThroughTheHub) {
  EXPECT_EQ(input::KeyEvents::active() != nullptr, true) << "the hub made its key state the active one";
  tap("O");
  tap("Pause");
  // The frame sends on what the taps queued; two taps make four records, a press and a release
  // each.
  frame();
  auto got = shim->drain_records();
  ASSERT_EQ(got.size(), 4u);
  // The sequence number is read back from the record itself, so everything except that number is
  // compared.
  EXPECT_EQ(got[0], encode_key_record(29, true, false, 0, record_seq(got[0]))) << "O is the Z key";
  EXPECT_EQ(got[1], encode_key_record(29, false, false, 0, record_seq(got[1])));
  // Byte 1 is the scancode, 19 for P, and byte 2 is 1 for a press and 0 for a release.
  EXPECT_EQ(got[2][1], 19) << "Pause sends P";
  EXPECT_EQ(got[3][2], 0);
}

TEST_F(HubKeys, IntentSessionEscapeAsksToQuit) {
  tap("Escape");
  frame();
  EXPECT_EQ(shim->drain_records().size(), 2u) << "an ordinary session sends Escape";
  hub->is_intent_session = true;
  // The key picks up the changed flag during a frame, so it still sends Escape until one has run.
  frame();
  EXPECT_EQ(gaming->find_as<input::Key>("Escape")->key_id(), "IntentExit");
  tap("Escape");
  frame();
  EXPECT_TRUE(hub->quit_overlay_visible());
  EXPECT_TRUE(shim->drain_records().empty());
}

// The inner block destroys the tree while a key pad is still attached to the hub. Afterwards the
// active pointer has to be null, since keys look it up themselves and would otherwise reach a
// destroyed object.
TEST(HubKeysLifetime, NoActiveKeyStateOnceTheHubIsGone) {
  {
    ui::SceneTree tree;
    PicoVideoStreamer::Options o;
    o.package_dir = testsupport::make_temp_dir("pkg");
    o.start_launcher = false;
    auto* hub = tree.root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    ASSERT_NE(input::KeyEvents::active(), nullptr);
    auto* pad = hub->add_child(input::make_right_pad());
    (void)pad;
  }
  EXPECT_EQ(input::KeyEvents::active(), nullptr);
}

}  // namespace
