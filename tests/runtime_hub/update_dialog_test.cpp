// The update dialog on a headless scene tree: its controls, the ignore toggle's captions, keys and
// a controller through the UI actions, the layout and fit, the animations, and the hub opening it
// for a newer release from a loopback feed while the console gets none of the input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "platform/input/events.h"
#include "platform/sys/clock.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/update_check.h"
#include "runtime/update_dialog.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

using namespace runtime;
namespace ui = platform::ui;
namespace pi = platform::input;

namespace {

struct Dialog : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  ui::SceneTree tree;
  UpdateDialog* dialog = nullptr;
  std::vector<std::string> opened;
  int closed = 0;

  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    widgets::setup_app_tree(tree);
    tree.set_viewport_size({1280, 720});
  }
  void TearDown() override { PicoBootManager::reset_for_tests(); }
  void open(const std::string& tag = "v1.3", const std::string& link = "https://example.org/r/v1.3") {
    dialog = tree.push_window(std::make_unique<UpdateDialog>([this](const std::string& url) { opened.push_back(url); }));
    dialog->setup(tag, link);
    dialog->closed.subscribe(dialog, [this] { ++closed; });
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) tree.step(1.0 / 60);
  }
  void seconds(double s) {
    for (double t = 0; t < s; t += 1.0 / 60) tree.step(1.0 / 60);
  }
  void key(const char* name) {
    tree.push_event(pi::make_key(name, true));
    tree.push_event(pi::make_key(name, false));
  }
  void pad(const char* button) {
    tree.push_event(pi::make_gamepad_button(0, button, true));
    tree.push_event(pi::make_gamepad_button(0, button, false));
  }
  ui::Control* focus() const { return tree.focus_owner(); }
};

}  // namespace

TEST_F(Dialog, ShowsTheVersionAndFocusesCloseAmongItsControls) {
  open("1.3");
  frames(2);
  for (const char* name : {"Title", "VersionLabel", "LinkButton", "IgnoreButton", "CloseButton"})
    EXPECT_NE(dialog->find_descendant(name), nullptr) << name;
  EXPECT_EQ(dialog->version_label()->text(), "v1.3");
  EXPECT_EQ(dialog->ignore_button()->text(), UpdateDialog::IGNORE_OFF_TEXT);
  EXPECT_EQ(focus(), dialog->close_button());
  EXPECT_EQ(tree.top_modal_window(), dialog);
}

// The same moves from the keyboard and from a controller.
TEST_F(Dialog, KeysAndAControllerMoveTheFocusAndFlipTheToggle) {
  struct Road {
    const char* what;
    const char *up, *down, *left, *accept;
    bool keys;
  } roads[] = {{"keys", "Up", "Down", "Left", "Enter", true}, {"controller", "dpup", "dpdown", "dpleft", "a", false}};
  for (const auto& r : roads) {
    SCOPED_TRACE(r.what);
    open();
    frames(2);
    auto send = [&](const char* n) { r.keys ? key(n) : pad(n); };
    send(r.up);
    EXPECT_EQ(focus(), dialog->ignore_button());
    send(r.left);
    EXPECT_EQ(focus(), dialog->ignore_button()) << "left and right do nothing";
    send(r.accept);
    EXPECT_TRUE(dialog->ignore_button()->is_pressed());
    EXPECT_EQ(dialog->ignore_button()->text(), "[X] IGNORE THIS UPDATE");
    send(r.accept);
    EXPECT_EQ(dialog->ignore_button()->text(), "[ ] IGNORE THIS UPDATE");
    send(r.up);
    EXPECT_EQ(focus(), dialog->link_button());
    send(r.up);
    EXPECT_EQ(focus(), dialog->link_button()) << "nothing above the link";
    send(r.accept);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), "https://example.org/r/v1.3");
    send(r.down);
    send(r.down);
    EXPECT_EQ(focus(), dialog->close_button());
    // Nothing focused: a move lands on the close button.
    tree.release_focus();
    send(r.down);
    EXPECT_EQ(focus(), dialog->close_button());
    send(r.accept);
    seconds(0.5);
    EXPECT_EQ(closed, 1);
    closed = 0;
    opened.clear();
    frames(1);
    EXPECT_EQ(tree.top_modal_window(), nullptr);
  }
}

TEST_F(Dialog, CancelClosesAndAnIgnoredReleaseIsStored) {
  open("v2.0");
  frames(2);
  pad("dpup");
  pad("a");
  ASSERT_TRUE(dialog->ignore_button()->is_pressed());
  pad("b");
  // Shrinks and fades over 0.3 s, then goes.
  frames(3);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(dialog->is_animating());
  seconds(0.4);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(PicoBootManager::get_setting("updates", "ignored_tag").as_string(), "v2.0");

  // Escape closes too; without the toggle the ignored tag stays as it was.
  open("v2.1");
  frames(2);
  key("Escape");
  seconds(0.4);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(PicoBootManager::get_setting("updates", "ignored_tag").as_string(), "v2.0");
}

TEST_F(Dialog, AnEmptyLinkOpensNothing) {
  open("v1.4", "");
  frames(2);
  dialog->link_button()->press();
  EXPECT_TRUE(opened.empty());
}

TEST_F(Dialog, TakesEveryKeyAndControllerEventWhileOpen) {
  int reached = 0;
  tree.add_unhandled_listener(tree.root(), [&](const pi::InputEvent&) {
    ++reached;
    return true;
  });
  open();
  frames(2);
  tree.push_event(pi::make_key("A", true, 0, U'a'));
  tree.push_event(pi::make_gamepad_button(0, "x", true));
  tree.push_event(pi::make_gamepad_button(0, "leftshoulder", true));  // the back request
  tree.push_event(pi::BackRequestEvent{});
  EXPECT_EQ(reached, 0);
  key("Escape");
  seconds(0.5);
  tree.push_event(pi::make_key("A", true, 0, U'a'));
  EXPECT_EQ(reached, 1) << "input goes on once the dialog has gone";
}

TEST(DialogLayout, PanelWidthAndFontSizes) {
  struct Case {
    platform::Vec2 screen;
    float width;
    int font;
  } cases[] = {
      {{1080, 1920}, 600, 36},  // portrait: 0.9 × 1080 = 972 → 600
      {{300, 500}, 300, 15},    // portrait: 270 → 300
      {{400, 800}, 360, 20},
      {{1280, 720}, 600, 36},   // landscape: 640 → 600
      {{640, 360}, 400, 18},    // landscape: 320 → 400
      {{1000, 600}, 500, 30},
      {{200, 200}, 400, 12},    // square counts as landscape; the font never below 12
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(UpdateDialog::panel_width(c.screen), c.width) << c.screen.x << "x" << c.screen.y;
    EXPECT_EQ(UpdateDialog::base_font_size(c.screen), c.font) << c.screen.x << "x" << c.screen.y;
  }
  EXPECT_FLOAT_EQ(UpdateDialog::fit_scale({400, 300}, {640, 480}), 1.0f);
  EXPECT_FLOAT_EQ(UpdateDialog::fit_scale({400, 300}, {340, 480}), 0.75f);
  EXPECT_FLOAT_EQ(UpdateDialog::fit_scale({400, 300}, {440, 190}), 0.5f);
  EXPECT_FLOAT_EQ(UpdateDialog::fit_scale({400, 300}, {240, 190}), 0.5f);
}

TEST_F(Dialog, FontsFollowTheScreenAndTheCloseButtonHasItsMargins) {
  tree.set_viewport_size({400, 800});
  open();
  frames(3);
  EXPECT_EQ(dialog->title()->font_size(), 24);
  EXPECT_EQ(dialog->version_label()->font_size(), 20);
  EXPECT_EQ(dialog->link_button()->font_size(), 20);
  EXPECT_EQ(dialog->close_button()->font_size(), 20);
  EXPECT_EQ(dialog->ignore_button()->font_size(), 16);
  const auto box = dialog->close_button()->style().normal;
  EXPECT_EQ(box.content_margin, (platform::gfx::Sides{16, 8, 16, 8}));
  EXPECT_FLOAT_EQ(dialog->panel()->size().x, 360);
}

TEST_F(Dialog, GrowsInAfterTheFitAndFitsASmallScreen) {
  tree.set_viewport_size({420, 160});
  open();
  frames(1);
  EXPECT_FLOAT_EQ(dialog->opacity(), 0.0f) << "hidden until laid out and fitted";
  frames(1);  // two frames after the layout: the fit, and the start of the animation
  const float target = dialog->target_scale();
  const platform::Vec2 panel = dialog->panel()->size();
  ASSERT_LT(target, 1.0f);
  EXPECT_NEAR(target, std::min((420 - 40) / panel.x, (160 - 40) / panel.y), 1e-4);
  EXPECT_FLOAT_EQ(dialog->panel()->scale().x, 0.8f * target);
  EXPECT_FLOAT_EQ(dialog->opacity(), 0.0f);
  // The ease-out back curve overshoots on its way to the target.
  float most = 0;
  for (int i = 0; i < 15; ++i) {
    frames(1);
    most = std::max(most, dialog->panel()->scale().x);
  }
  EXPECT_GT(most, target * 1.01f);
  EXPECT_FLOAT_EQ(dialog->panel()->scale().x, target);
  EXPECT_FLOAT_EQ(dialog->opacity(), 1.0f);
  // Centred: the scaled panel's centre is the screen's.
  const platform::Rect r = dialog->panel()->global_rect();
  EXPECT_NEAR(r.x + r.w / 2, 210, 1.0);
  EXPECT_NEAR(r.y + r.h / 2, 80, 1.0);

  // A larger window lays out and fits again.
  tree.set_viewport_size({1280, 720});
  frames(3);
  EXPECT_FLOAT_EQ(dialog->target_scale(), 1.0f);
  EXPECT_FLOAT_EQ(dialog->panel()->scale().x, 1.0f);
}

// --- The hub opens it ---

namespace {

struct HubNotice : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  nettest::LoopbackHttpServer feed;
  std::unique_ptr<ui::SceneTree> tree;
  PicoVideoStreamer* hub = nullptr;
  std::unique_ptr<testsupport::ShimEnd> shim;
  std::string saved_url;

  void SetUp() override {
    if (!UpdateCheck::has_active_interface(platform::list_network_interfaces()))
      GTEST_SKIP() << "no network interface besides lo here: the check stops before asking the feed";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    saved_url = UpdateCheck::feed_url;
    UpdateCheck::feed_url = feed.url("/latest");
    feed.set_route("/latest", 200, R"({"tag_name":"v7.0","html_url":"https://example.org/v7.0"})");
    PicoBootManager::set_setting("updates", "last_check", double(platform::unix_now() - 2 * 86400));
    const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
    testsupport::ShimEnd::make_pipes(pkg);
    shim = std::make_unique<testsupport::ShimEnd>(pkg);
    tree = std::make_unique<ui::SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({1280, 720});
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree->root()->add_child(std::make_unique<PicoVideoStreamer>(o));
  }
  void TearDown() override {
    shim.reset();
    tree.reset();
    UpdateCheck::feed_url = saved_url;
    PicoBootManager::reset_for_tests();
  }
  void frame() {
    platform::drain_ui_queue();
    tree->step(1.0 / 60);
  }
  UpdateDialog* dialog() const { return tree->root()->find_as<UpdateDialog>(UpdateDialog::NODE_NAME); }
};

}  // namespace

TEST_F(HubNotice, ANewerReleaseOpensTheDialogAndTheConsoleGetsNoKeysMeanwhile) {
  frame();
  for (int i = 0; i < 400 && !dialog(); ++i) {
    frame();
    platform::sleep_ms(5);
  }
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(feed.hits("/latest"), 1);
  EXPECT_EQ(dialog()->version_label()->text(), "v7.0");
  EXPECT_EQ(dialog()->link(), "https://example.org/v7.0");

  hub->allow_connection();
  ASSERT_TRUE(shim->open());
  for (int i = 0; i < 400 && !hub->link().connected(); ++i) {
    frame();
    platform::sleep_ms(5);
  }
  ASSERT_TRUE(hub->link().connected());
  shim->drain_records();
  tree->push_event(pi::make_key("Z", true, 0, U'z'));
  tree->push_event(pi::make_key("Z", false));
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(shim->drain_records().empty()) << "keys went past the dialog to the console";

  tree->push_event(pi::make_key("Escape", true));
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(dialog(), nullptr);
  tree->push_event(pi::make_key("Z", true, 0, U'z'));
  bool got = false;
  for (int i = 0; i < 100 && !got; ++i) {
    frame();
    got = !shim->drain_records().empty();
    platform::sleep_ms(2);
  }
  EXPECT_TRUE(got) << "keys reach the console again once the dialog has gone";
}
