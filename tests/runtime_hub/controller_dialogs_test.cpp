// The connected controllers dialog and the controller test window, driven by real (virtual SDL)
// controllers through the window's translator, over the hub; and the mapping template file.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "input/connected_controllers_dialog.h"
#include "input/controller_test_dialog.h"
#include "input/controller_utils.h"
#include "input/key_events.h"
#include "platform/input/gamepads.h"
#include "platform/sys/ui_queue.h"
#include "platform/ui/scene_tree.h"
#include "platform/window/window.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/video_streamer.h"
#include "support/temp_home.h"
#include "test_shim_end.h"
#include "widgets/app_theme.h"

namespace {

using input::ConnectedControllersDialog;
using input::ControllerTestDialog;
using input::ControllerUtils;
using runtime::PicoBootManager;
using runtime::PicoVideoStreamer;
namespace ui = platform::ui;
namespace pi = platform::input;

// Each test gets temporary data and document folders of its own, and the environment is set before
// the manager is reset, so later folder lookups start from these values. The assignments are
// static and outlive a test, so they are cleared on both sides of it.
struct HomeFixture : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  void SetUp() override {
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    setenv("TINDRAL_ASSETS", TINDRAL_BUILD_DIR "/assets", 1);
    PicoBootManager::reset_for_tests();
    ControllerUtils::controller_assignments.clear();
  }
  void TearDown() override {
    ControllerUtils::controller_assignments.clear();
    PicoBootManager::reset_for_tests();
  }
  static std::string mapping_path() {
    return PicoBootManager::PUBLIC_FOLDER() + "/" + ConnectedControllersDialog::MAPPING_FILE;
  }
};

using MappingTemplate = HomeFixture;

// The search resumes one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(MappingTemplate, TwoPadsGiveOneHeaderAndTwoTemplatesAndARepeatChangesNothing) {
  pi::GamepadInfo a{3, "Retro Pad X", "03000000aaaa00000000000000000001"};
  pi::GamepadInfo b{4, "8BitDo Lite", "05000000bbbb00000000000000000002"};
  // The first export creates the file with its header. The second finds the file there and appends
  // only its own three lines.
  EXPECT_TRUE(ConnectedControllersDialog::export_mapping_template(a));
  EXPECT_TRUE(ConnectedControllersDialog::export_mapping_template(b));
  const std::string once = testsupport::read_file(mapping_path());
  EXPECT_FALSE(ConnectedControllersDialog::export_mapping_template(a)) << "the GUID is in the file already";
  EXPECT_EQ(testsupport::read_file(mapping_path()), once);

  std::string expected;
  for (const auto& line : ConnectedControllersDialog::mapping_file_header()) expected += line + "\n";
  // The expected text is built from the same header function as the file, so a lost header line
  // would vanish from both sides of the comparison. The fixed count of 35 catches that.
  ASSERT_EQ(ConnectedControllersDialog::mapping_file_header().size(), 35u);
  expected +=
      "# Retro Pad X\n"
      "# uncomment the line below (remove #) and fill in the mapping for your controller\n"
      "#03000000aaaa00000000000000000001,Retro Pad X,[MAPPING HERE],platform:Android,\n"
      "# 8BitDo Lite\n"
      "# uncomment the line below (remove #) and fill in the mapping for your controller\n"
      "#05000000bbbb00000000000000000002,8BitDo Lite,[MAPPING HERE],platform:Android,\n";
  EXPECT_EQ(once, expected);
  // Everything written is a comment until the user fills a template in.
  EXPECT_EQ(pi::Gamepads::add_mappings_from_text(once), 0);
}

TEST_F(MappingTemplate, AUsersFileKeepsItsTextAndGetsNoHeader) {
  // The user's own mapping, its last line without a newline.
  const std::string mine = "# mine\n03000000cccc00000000000000000003,Mine,a:b0,b:b1,platform:Android,";
  testsupport::write_file(mapping_path(), mine);
  ASSERT_TRUE(ConnectedControllersDialog::export_mapping_template({5, "Other Pad", "03000000dddd00000000000000000004"}));
  const std::string text = testsupport::read_file(mapping_path());
  // rfind with position 0 is a starts-with test. The user's last line has no newline, so the
  // export has to add one first; without it "# Other Pad" would be glued to the end of the
  // mapping.
  EXPECT_EQ(text.rfind(mine + "\n# Other Pad\n", 0), 0u) << text;
  EXPECT_EQ(count_of(text, "# Pico8 SDL Controllers mapping file"), 0);
  EXPECT_EQ(count_of(text, "[MAPPING HERE]"), 1);
}

TEST_F(MappingTemplate, AnUnwritableFolderIsOnlyLogged) {
  // The public folder's place taken by a file: nothing can be created there.
  testsupport::write_file(PicoBootManager::PUBLIC_FOLDER(), "not a folder");
  EXPECT_FALSE(ConnectedControllersDialog::export_mapping_template({5, "Other Pad", "03000000dddd00000000000000000004"}));
  // The failed export must also leave what stands in the folder's place as it was.
  EXPECT_EQ(testsupport::read_file(PicoBootManager::PUBLIC_FOLDER()), "not a folder");
}

TEST(ControllerShownName, LowerCaseCutAfterTwentyCharacters) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmnopqrst"},      // exactly 20: whole
      {"ABCDEFGHIJKLMNOPQRSTU", "abcdefghijklmnopqrst..."},  // 21: cut
      {"Pad", "pad"},
      {"", ""},
      // Cut between characters, never inside one.
      {"ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ", nullptr},
  };
  for (const auto& c : cases) {
    const std::string shown = ConnectedControllersDialog::shown_name(c.name);
    // A null expected text marks the case that is checked by its shape below instead of by an
    // exact string.
    if (c.shown) {
      EXPECT_EQ(shown, c.shown) << c.name;
    } else {
      // The next lines subtract 3 from an unsigned size, which would wrap round on a shorter
      // string, so this one has to be fatal.
      ASSERT_GE(shown.size(), 3u);
      EXPECT_EQ(shown.substr(shown.size() - 3), "...");
      // É takes two bytes in UTF-8, so twenty of them make 40 bytes before the dots. A cut after
      // twenty bytes would leave 20. Only the length is compared, so it does not matter whether É
      // is lowered to é, which is two bytes as well.
      EXPECT_EQ(shown.size() - 3, 20 * std::string("É").size()) << "twenty whole two-byte characters";
    }
  }
}

// Two virtual controllers on a real (offscreen) window, the hub below the dialog.
struct ControllersDialog : HomeFixture {
  std::unique_ptr<platform::window::AppWindow> window;
  ui::SceneTree tree;
  // Not owned: the tree holds the hub, and the dialog below once it is pushed.
  PicoVideoStreamer* hub = nullptr;
  // pads and devices run in parallel in the order of the attach calls: pads[i] is the SDL handle
  // that moves the controls, devices[i] the instance id of the same pad.
  std::vector<SDL_Joystick*> pads;
  std::vector<int> devices;
  ConnectedControllersDialog* dialog = nullptr;

  void SetUp() override {
    HomeFixture::SetUp();
    // Both variables must be set before the window is made, because SDL reads them when it starts.
    // The second lets pad events through although an offscreen window never has the focus.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    window = platform::window::AppWindow::create({"pads", 960, 540, false, true, false});
    // The skip leaves SetUp and the test body does not run, but TearDown still does, so it has to
    // cope with no pads attached.
    if (!window) GTEST_SKIP() << "no window could be made";
    tree.set_viewport_size(window->size());
    widgets::setup_app_tree(tree);
    window->set_event_sink([&](pi::InputEvent& e) { return tree.push_event(e); });
    window->set_frame_callback([&](double dt) {
      // The queue is drained ahead of the step, so whatever queued work changes is seen by the
      // tree in the same frame.
      platform::drain_ui_queue();
      tree.step(dt);
    });
    const std::string pkg = PicoBootManager::PACKAGE_FOLDER();
    testsupport::ShimEnd::make_pipes(pkg);
    PicoVideoStreamer::Options o;
    o.package_dir = pkg;
    o.start_launcher = false;
    hub = tree.root()->add_child(std::make_unique<PicoVideoStreamer>(o));
    // The first name is longer than twenty characters, so the row label and the test window both
    // have to shorten it; the second fits whole.
    attach("Tindral Test Pad One With A Long Name");
    attach("Tindral Pad Two");
    // A failed ASSERT in attach leaves only attach, not SetUp, so the number of pads that really
    // arrived is checked here.
    ASSERT_EQ(devices.size(), 2u);
  }
  void TearDown() override {
    // The pads are closed while their devices still exist. The detaching then runs from the
    // highest index down, because removing a device shifts the indexes above it.
    pi::Gamepads::close_all();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    HomeFixture::TearDown();
  }
  void attach(const char* name) {
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    // SDL refuses a description whose version does not match, and SDL_zero has cleared every field
    // that is not set here.
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 2;
    d.nbuttons = 16;
    d.name = name;
    // Distinct GUIDs, so that each pad has a mapping of its own.
    d.vendor_id = 0x1234;
    // pads grows by one with each successful attach, so the first pad gets 0x100 and the second
    // 0x101.
    d.product_id = static_cast<Uint16>(0x100 + pads.size());
    const int index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(index, 0) << SDL_GetError();
    // A GUID is 32 hex digits; the last byte is for the terminating zero.
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    // Added before any frame is stepped, so that the pad is already mapped when its arrival is
    // handled. The b numbers are the raw buttons the tests press: 0 is a, 1 is b, 12 is d-pad down
    // and 14 d-pad right.
    pi::Gamepads::add_mapping(std::string(guid) + "," + name +
                              ",a:b0,b:b1,x:b2,y:b3,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,"
                              "platform:Linux,");
    const std::size_t before = pi::Gamepads::connected().size();
    // The arrival is noticed only while frames are stepped, so this waits for the count to grow,
    // for at most 60 frames.
    for (int i = 0; i < 60 && pi::Gamepads::connected().size() == before; ++i) window->step_frame();
    ASSERT_GT(pi::Gamepads::connected().size(), before);
    // Relies on connected() listing the newest pad last.
    devices.push_back(pi::Gamepads::connected().back().device);
    // This finds only joysticks that are already open, which is why it comes after the wait.
    pads.push_back(SDL_JoystickFromInstanceID(devices.back()));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) window->step_frame();
  }
  void open() {
    dialog = tree.push_window(std::make_unique<ConnectedControllersDialog>());
    dialog->set_scale_factor(1.5f);
    frames(3);
  }
  // pad is an index into pads and button a raw button number. Frames run between press and release
  // because SDL samples a virtual button's state; set and cleared within one frame, the press
  // would never be seen.
  void press(int pad, int button) {
    SDL_JoystickSetVirtualButton(pads[pad], button, SDL_PRESSED);
    frames(2);
    SDL_JoystickSetVirtualButton(pads[pad], button, SDL_RELEASED);
    frames(2);
  }
  // Compares the pointer without following it, so it may be asked after the dialog has closed and
  // been destroyed.
  bool dialog_open() const {
    const auto& stack = tree.window_stack();
    return std::find(stack.begin(), stack.end(), dialog) != stack.end();
  }
  // Looked up afresh on every call, since rows come and go with the pads. The row must exist; the
  // index is not checked.
  ui::Selector* role(int row) const { return dialog->rows()[row]->find_as<ui::Selector>("RoleOption"); }
};

TEST_F(ControllersDialog, RowsFollowThePadsAndTheFocusStartsOnTheFirstRole) {
  open();
  ASSERT_EQ(dialog->rows().size(), 2u);
  EXPECT_EQ(dialog->rows()[0]->find_as<ui::Label>("NameLabel")->text(), "tindral test pad one...");
  EXPECT_EQ(dialog->rows()[1]->find_as<ui::Label>("NameLabel")->text(), "tindral pad two");
  EXPECT_FALSE(dialog->empty_label()->is_visible());
  EXPECT_EQ(tree.focus_owner(), role(0));
  EXPECT_TRUE(hub->input_blocked()) << "keys to the console are blocked while the dialog exists";

  // The highest index is the pad attached last, so the first pad's row is the one that must
  // remain.
  SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
  frames(4);
  ASSERT_EQ(dialog->rows().size(), 1u);
  EXPECT_EQ(dialog->rows()[0]->find_as<ui::Label>("NameLabel")->text(), "tindral test pad one...");

  SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
  frames(4);
  EXPECT_TRUE(dialog->rows().empty());
  EXPECT_TRUE(dialog->empty_label()->is_visible());
  EXPECT_EQ(dialog->empty_label()->text(), "No controllers connected.");

  dialog->close_button()->activate();
  frames(2);
  EXPECT_FALSE(dialog_open());
  EXPECT_FALSE(hub->input_blocked());
}

TEST_F(ControllersDialog, APadChoosesARoleThatIsStoredAtOnce) {
  open();
  ASSERT_EQ(tree.focus_owner(), role(0));
  // Row 0 belongs to the first pad, yet the second one works it: any connected pad can move
  // through the dialog, whichever row has the focus.
  press(1, 0);  // the second pad's a opens the focused selector
  ASSERT_TRUE(role(0)->is_list_open());
  press(1, 12);  // d-pad down twice: "Player 2"
  press(1, 12);
  press(1, 0);  // a chooses it
  EXPECT_FALSE(role(0)->is_list_open());
  EXPECT_EQ(role(0)->item_id(role(0)->selected()), ControllerUtils::ROLE_P2);
  const std::string key = ControllerUtils::key_of(pi::Gamepads::info(devices[0]).name);
  EXPECT_EQ(ControllerUtils::controller_assignments[key], ControllerUtils::ROLE_P2);
  // Stored in the settings file at once, not only when the options menu next closes.
  PicoBootManager::reset_for_tests();
  // The manager was reset just above, so this value has to come from the file and not from memory.
  const auto stored = PicoBootManager::get_setting("settings", "controller_assignments").as_dict();
  ASSERT_TRUE(stored.count(key));
  EXPECT_EQ(stored.at(key).as_int(), ControllerUtils::ROLE_P2);

  // Cancel closes an open list first, then the dialog.
  press(0, 0);
  ASSERT_TRUE(role(0)->is_list_open());
  press(0, 1);
  EXPECT_FALSE(role(0)->is_list_open());
  EXPECT_TRUE(dialog_open());
  EXPECT_EQ(role(0)->item_id(role(0)->selected()), ControllerUtils::ROLE_P2) << "cancel chose nothing";
  press(0, 1);
  EXPECT_FALSE(dialog_open());
}

TEST_F(ControllersDialog, TheSwapTurnsConfirmAndCancel) {
  input::set_swap_zx_enabled(true);
  open();
  press(0, 1);  // b confirms now
  EXPECT_TRUE(role(0)->is_list_open());
  press(0, 0);  // a cancels
  EXPECT_FALSE(role(0)->is_list_open());
  press(0, 0);
  EXPECT_FALSE(dialog_open());
  // The swap outlives the fixture, whose TearDown does not reset it. The checks above are all
  // EXPECTs, so a failed one still lets the test get here.
  input::set_swap_zx_enabled(false);
}

TEST_F(ControllersDialog, TheTestWindowShowsOnePadsEventsWithoutTakingThem) {
  open();
  press(0, 14);  // d-pad right: to the test button
  // Not press(): the button has to be still down when the test window appears, so that its release
  // is left over for that window to show.
  SDL_JoystickSetVirtualButton(pads[0], 0, SDL_PRESSED);
  frames(2);
  auto* test = dynamic_cast<ControllerTestDialog*>(tree.top_window());
  ASSERT_NE(test, nullptr);
  EXPECT_EQ(test->button_line(), "Waiting...");
  EXPECT_EQ(test->font_size(), 24) << "540 × 0.05 = 27, clamped to 24";
  const std::string dev0 = std::to_string(devices[0]);
  // The release of the press that opened it is the first event shown.
  SDL_JoystickSetVirtualButton(pads[0], 0, SDL_RELEASED);
  frames(2);
  // The elapsed milliseconds vary, so a pattern stands for them. regex_match covers the whole
  // text, which proves there is exactly one entry.
  EXPECT_TRUE(std::regex_match(test->button_line(), std::regex("b0 ↑ dev:" + dev0 + R"( \(\+\d+ms\))")))
      << test->button_line();

  // The other pad is not shown.
  const std::string before = test->button_line();
  press(1, 3);
  EXPECT_EQ(test->button_line(), before);

  SDL_JoystickSetVirtualButton(pads[0], 3, SDL_PRESSED);
  frames(2);
  SDL_JoystickSetVirtualButton(pads[0], 3, SDL_RELEASED);
  frames(2);
  // Oldest entry first, one per line, with no newline after the last.
  const std::regex three_lines("b0 ↑ dev:" + dev0 + R"( \(\+\d+ms\)\n)" + "b3 ↓ dev:" + dev0 + R"( \(\+\d+ms\)\nb3 ↑ dev:)" + dev0 + R"( \(\+\d+ms\))");
  EXPECT_TRUE(std::regex_match(test->button_line(), three_lines)) << test->button_line();
  // Press, release, press: three more events on top of the three shown make six, one more than is
  // kept. Button 2 stays down afterwards.
  for (int i = 0; i < 3; ++i) {
    SDL_JoystickSetVirtualButton(pads[0], 2, i % 2 == 0 ? SDL_PRESSED : SDL_RELEASED);
    frames(2);
  }
  // Five entries are joined by four newlines. The "b0 ↑" entry was the oldest, so "b3 ↓" now
  // leads.
  EXPECT_EQ(std::count(test->button_line().begin(), test->button_line().end(), '\n'), 4) << "five entries kept";
  EXPECT_EQ(test->button_line().rfind("b3 ↓", 0), 0u) << "the oldest went: " << test->button_line();

  SDL_JoystickSetVirtualAxis(pads[0], 0, 30000);
  frames(2);
  // Here the name keeps its case and is cut after fifteen characters with two dots, unlike the row
  // label's twenty and three.
  EXPECT_EQ(test->axis_line(), "JoyAxis 0->a0 [ID: " + dev0 + " - Tindral Test Pa..]");
  SDL_JoystickSetVirtualAxis(pads[0], 0, 0);
  frames(2);

  // Keys are shown from any keyboard; touch is not the window's.
  tree.push_event(pi::make_key("Z", true));
  EXPECT_EQ(test->key_line().rfind("Key ", 0), 0u);
  EXPECT_NE(test->key_line().find("->Z [ID:0 - Non-Joypad]"), std::string::npos) << test->key_line();

  // The dialog below still answers the pad: cancel closes it, the test window stays.
  press(0, 1);
  EXPECT_FALSE(dialog_open());
  EXPECT_EQ(tree.top_window(), test);
  test->close_button()->activate();
  frames(2);
  // The dialog below was cancelled earlier, so closing the test window leaves no window at all.
  EXPECT_EQ(tree.top_window(), nullptr);
}

}  // namespace
