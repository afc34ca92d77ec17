#include "platform/input/events.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/shim_link.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "platform/ui/button.h"
#include "platform/ui/color_button.h"
#include "platform/ui/selector.h"
#include "platform/ui/window.h"
#include "widgets/app_theme.h"
#include "widgets/ui_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace runtime;
using namespace runtime::link;
namespace ui = platform::ui;
namespace pi = platform::input;
using testsupport::ShimEnd;

namespace {

struct HubFixture : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  std::unique_ptr<ui::SceneTree> tree;
  PicoVideoStreamer* hub = nullptr;
  std::string pkg;
  int quits = 0;
  std::unique_ptr<ShimEnd> shim;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    pkg = PicoBootManager::PACKAGE_FOLDER();
    ShimEnd::make_pipes(pkg);
    shim = std::make_unique<ShimEnd>(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({1280, 720});
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.development_build = true;
    o.quit_app = [this] { ++quits; };
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    frame();
  }
  void TearDown() override {
    shim.reset();
    tree.reset();
    PicoBootManager::reset_for_tests();
  }
  void frame(double dt = 1.0 / 60) {
    platform::drain_ui_queue();
    tree->step(dt);
  }
  bool until(const std::function<bool()>& cond, int ms = 4000) {
    for (int i = 0; i < ms / 5; ++i) {
      frame();
      if (cond()) return true;
      platform::sleep_ms(5);
    }
    return cond();
  }
  void connect() {
    hub->allow_connection();
    ASSERT_TRUE(shim->open());
    ASSERT_TRUE(until([&] { return hub->link().connected(); }));
  }
  std::uint32_t pixel(int x, int y) {
    const auto& px = hub->picture()->pixels();
    const std::size_t i = (static_cast<std::size_t>(y) * 128 + x) * 4;
    return (std::uint32_t(px[i]) << 24) | (px[i + 1] << 16) | (px[i + 2] << 8) | px[i + 3];
  }
};

}  // namespace

TEST_F(HubFixture, IsTheMainNodeWithItsLauncherAndShowsTheNewestPicture) {
  EXPECT_EQ(PicoVideoStreamer::instance, hub);
  EXPECT_EQ(hub->name(), "Main");
  EXPECT_NE(hub->find("runcmd"), nullptr);
  EXPECT_TRUE(hub->loading_visible());
  connect();
  EXPECT_TRUE(until([&] { return !hub->loading_visible(); })) << "the indicator hides once both pipes are open";
  ASSERT_TRUE(shim->write_packet(NAV_GAME, 0, 0x336699ff));
  EXPECT_TRUE(until([&] { return pixel(64, 64) == 0x336699ffu; }));
  EXPECT_EQ(hub->picture()->filter(), platform::gfx::Filter::Nearest);
  // 1280x720: the largest whole scale that fits is 5, centred.
  EXPECT_EQ(hub->get_display_rect(), (platform::Rect{320, 40, 640, 640}));
  tree->set_viewport_size({300, 200});
  frame();
  EXPECT_EQ(hub->get_display_rect(), (platform::Rect{86, 36, 128, 128})) << "never below 1";
}

TEST_F(HubFixture, KeysByNameLeaveInOneBatchAtTheEndOfTheFrame) {
  connect();
  hub->vkb_setstate("Shift", true);
  hub->vkb_setstate("A", true, 65);
  EXPECT_EQ(hub->link().input_queue_size(), 0u);
  frame();
  auto got = shim->drain_records();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0][1], 225);
  EXPECT_EQ(got[1][4], MOD_SHIFT);
  EXPECT_EQ(got[2][0], DAVRO_EVENT_CHAREV);
}

TEST_F(HubFixture, PhysicalKeysTakeTheDefaultRoad) {
  connect();
  tree->push_event(pi::make_key("Q", true, pi::MOD_ALT, U'q'));
  tree->push_event(pi::make_key("Alt", true, pi::MOD_ALT));
  frame();
  auto got = shim->drain_records();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], encode_key_record(20, true, false, MOD_ALT, record_seq(got[0])));
  EXPECT_EQ(got[1][1], 'q');
}

TEST_F(HubFixture, MouseRecordFollowsTheFramesEarlierRecords) {
  connect();
  hub->vkb_setstate("Z", true);
  // The pointer over the picture's pixel (10, 20); scale 5 from (320, 40).
  tree->push_event(pi::make_mouse_motion({320 + 10 * 5 + 2, 40 + 20 * 5 + 2}, {1, 1}));
  frame();
  hub->vkb_setstate("Z", false);  // after the frame's mouse step: leaves with the next batch
  auto first = shim->drain_records();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0][0], DAVRO_EVENT_KEYEV);
  EXPECT_EQ(first[1], encode_mouse_record(10, 20, 0));
  EXPECT_EQ(hub->last_mouse_state, (PicoVideoStreamer::MouseState{10, 20, 0}));
  frame();
  auto second = shim->drain_records();
  ASSERT_EQ(second.size(), 1u) << "an unchanged pointer sends nothing";
  EXPECT_EQ(second[0][2], 0);

  struct Case {
    platform::Vec2 at;
    int mask;
    Record expected;
  } cases[] = {
      {{320 + 1 * 5 + 1, 40}, 0, encode_mouse_record(0, 0, 0)},  // x of exactly 1 is sent as 0
      {{0, 0}, 0, encode_mouse_record(0, 0, 0)},                   // outside: clamped, unchanged, nothing
      {{1279, 719}, 0, encode_mouse_record(127, 127, 0)},
  };
  int expected_count = 0;
  for (const auto& c : cases) {
    tree->push_event(pi::make_mouse_motion(c.at, {1, 1}));
    frame();
    auto got = shim->drain_records(100);
    if (c.at.x == 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.expected);
    ++expected_count;
  }
  tree->push_event(pi::make_mouse_button(pi::MouseButton::Left, true, {1279, 719}, pi::MASK_LEFT));
  frame();
  auto pressed = shim->drain_records();
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0], encode_mouse_record(127, 127, 1));
}

TEST_F(HubFixture, DebugLabelCountsPicturesOncePerSecond) {
  EXPECT_EQ(hub->debug_text(), "FPS: WAIT");
  connect();
  for (int i = 0; i < 3; ++i) shim->write_packet(NAV_EDITOR | NAV_PAUSED | NAV_MUTED, 0, 0xffffffff);
  ASSERT_TRUE(until([&] { return hub->link().packets_framed() == 3; }));
  frame(1.0);
  EXPECT_EQ(hub->debug_text(), "FPS: 3 | E-----PM | M:0,0");
}

TEST_F(HubFixture, MetricsOverlayGraphsAndLog) {
  hub->toggle_metrics();
  frame();
  ASSERT_TRUE(hub->metrics_visible());
  EXPECT_NE(hub->find("MetricsOverlay/Display FPS"), nullptr);
  EXPECT_NE(hub->find("MetricsOverlay/FPS Diff (Pipe-Disp)"), nullptr);
  for (int i = 0; i < 10; ++i) frame(0.016);
  const std::string path = hub->metrics_log().path();
  hub->toggle_metrics();
  frame();
  EXPECT_FALSE(hub->metrics_visible());
  EXPECT_EQ(hub->find("MetricsOverlay"), nullptr);
  auto text = testsupport::read_file(path);
  EXPECT_EQ(text.rfind("Timestamp,DisplayFPS,PipeInterval,IsStutter,FPSDiff\n", 0), 0u);
  EXPECT_NE(text.find(",62.50,0.00,1,"), std::string::npos) << text;
  // "M" through vkb_setstate toggles it in development builds.
  hub->vkb_setstate("M", true);
  EXPECT_TRUE(hub->metrics_visible());
}

TEST_F(HubFixture, IntentExitShowsTheQuitConfirmation) {
  EXPECT_FALSE(hub->quit_overlay_visible());
  hub->set_input_blocked(true);
  hub->vkb_setstate("IntentExit", true);
  frame();
  EXPECT_TRUE(hub->quit_overlay_visible());
  hub->set_input_blocked(false);
  connect();
  hub->vkb_setstate("A", true, 97);
  frame();
  EXPECT_TRUE(shim->drain_records(200).empty()) << "nothing is sent while it shows";
}

// Every window the app puts on the stack is modal: a key and a controller button it leaves
// unused reach neither the console nor any listener, and closing gives the focus back.
TEST_F(HubFixture, ModalWindowsKeepUnusedInputFromTheConsole) {
  connect();
  auto* behind = tree->root()->make_child<ui::Button>("Behind", "behind");
  behind->set_rect({0, 0, 80, 30});
  std::vector<std::string> heard;
  tree->add_unhandled_listener(ui::forever(), [&](const pi::InputEvent& e) {
    if (pi::is<pi::GamepadButtonEvent>(e) || pi::is<pi::KeyEvent>(e)) heard.push_back(pi::describe(e));
    return false;
  });
  auto* selector = tree->root()->make_child<ui::Selector>("Sel");
  selector->add_item("one");
  selector->add_item("two");
  auto* colour = tree->root()->make_child<ui::ColorButton>("Colour");
  struct Opener {
    const char* what;
    std::function<ui::Window*()> open;
    ui::Control* focused_before = nullptr;  // a popup's opener has the focus when it opens
  } openers[] = {
      {"confirm dialog",
       [&] { return widgets::UIUtils::create_confirm_dialog(hub, "", "Sure?", "YES", "NO", true, {}, {}); }},
      {"message dialog", [&] { return widgets::UIUtils::create_message_dialog(hub, "", "Saved."); }},
      {"quit confirmation",
       [&] {
         hub->show_quit_overlay();
         return tree->top_modal_window();
       }},
      {"selector list",
       [&] {
         selector->open_list();
         return static_cast<ui::Window*>(selector->popup());
       },
       selector},
      {"colour picker",
       [&] {
         colour->open_picker();
         return static_cast<ui::Window*>(colour->picker());
       },
       colour},
      {"full-screen window", [&] { return tree->push_window(std::make_unique<ui::Window>("Editor")); }},
  };
  for (const auto& o : openers) {
    SCOPED_TRACE(o.what);
    ui::Control* before = o.focused_before ? o.focused_before : behind;
    before->grab_focus();
    ui::Window* w = o.open();
    ASSERT_NE(w, nullptr);
    frame();
    ASSERT_EQ(tree->top_modal_window(), w);
    heard.clear();
    shim->drain_records(50);
    tree->push_event(pi::make_key("A", true, 0, 'a'));
    tree->push_event(pi::make_key("A", false));
    tree->push_event(pi::make_gamepad_button(0, "x", true));
    tree->push_event(pi::make_gamepad_button(0, "x", false));
    EXPECT_TRUE(hub->link().frame_records().empty());
    frame();
    EXPECT_TRUE(shim->drain_records(100).empty()) << "nothing reached the console";
    EXPECT_TRUE(heard.empty()) << heard.front();
    if (std::string(o.what) == "quit confirmation")
      w->hide();
    else
      w->close();
    EXPECT_EQ(tree->focus_owner(), before) << "the focus is back where it was";
    frame();
  }
  // With every window gone the same key reaches the console again.
  tree->push_event(pi::make_key("A", true, 0, 'a'));
  frame();
  EXPECT_EQ(shim->drain_records().size(), 2u);
}
