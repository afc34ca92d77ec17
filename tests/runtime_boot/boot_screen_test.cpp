// The first screen driven like a user would: panels by node name, drops, pointer, keys, gamepad.
#include <algorithm>
#include <chrono>
#include <functional>

#include "boot_fixture.h"
#include "input/key_events.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/ui/label.h"
#include "runtime/boot/zip_chooser.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"

namespace {

using namespace boottest;
namespace fs = platform::fs;
namespace pin = platform::input;
using runtime::BootFlow;
using runtime::BootPanel;
using runtime::PickerKind;

// The whole progress text of a first setup. Tests compare it in full, so a repeated, missing or
// reordered step fails them.
const char* const FRESH_SETUP =
    "cleaning up old package...\nextracting bootstrap package...done\nextracting pico-8 zip...done\n";

using BootScreenTest = BootScreenFixture;

// Follows one user from an empty start: an unreadable file, a readable zip with the wrong
// contents, then a good one. The two failures must leave the panel ready for the next drop.
TEST_F(BootScreenTest, WithoutAZipTheZipPanelShowsAndADroppedZipIsSetUp) {
  use_assets(make_assets());
  const std::string elsewhere = testsupport::make_temp_dir("Downloads");
  open_screen();
  EXPECT_EQ(screen->name(), "PicoBootManager");
  frames(1);
  ASSERT_EQ(shown(), "SelectPicoZip") << "the first frame shows the zip panel";
  EXPECT_EQ(status(), "pico8 zip not found");
  EXPECT_EQ(tree->focus_owner(), control("SelectPicoZip/OpenPickerButton"));

  testsupport::write_file(elsewhere + "/junk.zip", "not a zip at all");
  EXPECT_TRUE(drop(elsewhere + "/junk.zip"));
  // rfind with position 0 is a starts-with test; the rest of the message is left open.
  EXPECT_EQ(status().rfind("error reading: ", 0), 0u) << status();
  EXPECT_TRUE(drop(make_zip(elsewhere + "/nodat.zip", {{"pico-8/pico8_64", "x"}, {"pico-8/readme_raspi.txt", "r"}})));
  EXPECT_EQ(status(), "nodat.zip: not a pico-8 raspberry pi file");
  frames(2);
  EXPECT_EQ(shown(), "SelectPicoZip") << "a bad zip keeps the panel";

  EXPECT_TRUE(drop(make_pico_zip(elsewhere + "/pico-8_0.2.6b_raspi.zip")));
  // The panel changes inside the drop itself, before another frame is stepped.
  EXPECT_EQ(shown(), "UnpackProgressContainer");
  EXPECT_EQ(tree->focus_owner(), nullptr) << "the progress panel has nothing to press";
  ASSERT_TRUE(frames_until([&] { return switches > 0; })) << progress();
  EXPECT_EQ(progress(), FRESH_SETUP);
  // The path names the copy in the public folder, not the file that was dropped from elsewhere.
  EXPECT_EQ(BootFlow::pico_zip_path, pub + "/pico-8_0.2.6b_raspi.zip");
  EXPECT_TRUE(fs::is_executable(pkg + "/rootfs/home/pico/pico-8/pico8_64"));
  // More frames after the switch would reveal a callback that fires again.
  frames(5);
  EXPECT_EQ(switches, 1) << "the main screen is asked for once";
  platform::LogCapture log;
  EXPECT_FALSE(drop(elsewhere + "/pico-8_0.2.6b_raspi.zip")) << "drops count only on the zip panel";
  EXPECT_TRUE(log.contains("dropped file ignored"));
}

// Runs the setup with the assets from the build directory instead of the small made-up ones. The
// ASSERTs on the two files make an unbuilt asset fail here rather than as a confusing setup error
// later.
TEST_F(BootScreenTest, RealPackageIsUnpackedFromTheDroppedDemoZip) {
  const std::string assets = std::string(TINDRAL_BUILD_DIR) + "/assets";
  ASSERT_TRUE(fs::is_file(assets + "/package.dat"));
  ASSERT_TRUE(fs::is_file(assets + "/pico-8_demo_raspi.zip"));
  use_assets(assets);
  open_screen();
  frames(3);
  ASSERT_EQ(shown(), "SelectPicoZip");
  EXPECT_TRUE(drop(assets + "/pico-8_demo_raspi.zip"));
  // Allows about 60 s instead of the default 10.
  ASSERT_TRUE(frames_until([&] { return switches > 0; }, 60)) << progress();
  EXPECT_EQ(progress(), FRESH_SETUP);
  EXPECT_TRUE(fs::is_file(pub + "/pico-8_demo_raspi.zip")) << "imported into the public folder";
  EXPECT_TRUE(BootFlow::is_package_intact());
  EXPECT_TRUE(fs::is_file(pub + "/shaders/README.txt"));
}

// The zip already lies in the public folder, so no drop is needed. The first start unpacks; the
// second opens a new tree over the same directories and must find nothing to do.
TEST_F(BootScreenTest, ASecondStartWithEverythingInPlaceGoesStraightOn) {
  use_assets(make_assets());
  make_pico_zip(pub + "/pico-8_0.2.7_raspi.zip");
  open_screen();
  ASSERT_TRUE(frames_until([&] { return switches > 0; })) << progress();
  EXPECT_EQ(progress(), FRESH_SETUP);
  open_screen();
  // The count is still 1 from the first start, and without the reset the wait below would end at
  // once.
  switches = 0;
  ASSERT_TRUE(frames_until([&] { return switches > 0; }));
  EXPECT_EQ(progress(), "") << "nothing to unpack the second time";
  EXPECT_EQ(shown(), "UnpackProgressContainer");
}

// Presses the same button in four ways, and each must leave the same marker, panel, status and
// focus behind.
TEST_F(BootScreenTest, DenyButtonWorksByTouchMouseKeysAndGamepad) {
  use_assets(make_assets());
  // With no permission granted, the screen opens on the access panel.
  bridge.granted.clear();
  const std::string marker = runtime::PicoBootManager::APPDATA_FOLDER() + "/" + BootFlow::DONT_ASK_FILE;
  struct Way {
    const char* name;
    std::function<void(BootScreenFixture&)> press_deny;
  } ways[] = {
      {"touch", [](BootScreenFixture& f) { tap(*f.tree, f.centre("AllFileAccessContainer/DenyButton")); }},
      {"mouse", [](BootScreenFixture& f) { click(*f.tree, f.centre("AllFileAccessContainer/DenyButton")); }},
      {"keys", [](BootScreenFixture& f) {
         // The focus starts on Grant, so one step to the right reaches Deny before Enter presses
         // it.
         key(*f.tree, "Right");
         key(*f.tree, "Enter");
       }},
      {"gamepad", [](BootScreenFixture& f) {
         f.pad("dpright");
         f.pad("a");
       }},
  };
  for (const auto& way : ways) {
    // Each pass leaves the marker behind, and with it in place the next screen would not ask
    // again.
    fs::remove(marker);
    open_screen(1280, 720);
    frames(3);
    ASSERT_EQ(shown(), "AllFileAccessContainer") << way.name;
    EXPECT_EQ(tree->focus_owner(), control("AllFileAccessContainer/GrantButton")) << way.name;
    way.press_deny(*this);
    EXPECT_TRUE(fs::exists(marker)) << way.name;
    EXPECT_EQ(shown(), "SelectPicoZip") << way.name;
    EXPECT_EQ(status(), "pico8 zip not found") << way.name;
    EXPECT_EQ(tree->focus_owner(), control("SelectPicoZip/OpenPickerButton")) << way.name;
    EXPECT_EQ(bridge.permission_requests, 0) << way.name << ": Grant was not pressed on the way";
  }
}

// The answer is looked for when the app regains the focus, and only after Grant was pressed. So
// the test sends a focus event before the press, which must do nothing, and another after it.
TEST_F(BootScreenTest, GrantAsksTheSystemAndGoesOnWhenTheAppIsBack) {
  use_assets(make_assets());
  bridge.granted.clear();
  open_screen();
  frames(3);
  ASSERT_EQ(shown(), "AllFileAccessContainer");
  tree->push_event(pin::FocusEvent{true});
  EXPECT_EQ(shown(), "AllFileAccessContainer") << "coming back without having asked changes nothing";
  EXPECT_TRUE(click(*tree, centre("AllFileAccessContainer/GrantButton")));
  EXPECT_EQ(bridge.permission_requests, 1);
  EXPECT_EQ(shown(), "AllFileAccessContainer") << "waits for the app to regain the focus";
  tree->push_event(pin::FocusEvent{false});
  // The permission is in place before the focus comes back, as that event is what makes the screen
  // look again.
  bridge.granted = {platform::android::PERMISSION_MANAGE_EXTERNAL_STORAGE};
  EXPECT_FALSE(tree->push_event(pin::FocusEvent{true})) << "focus events go on to others too";
  EXPECT_EQ(shown(), "SelectPicoZip");
}

// A press without a focus owner must be taken and put the focus on the button, without also
// pressing it. The in-app picker makes a press visible, because it would open a chooser.
TEST_F(BootScreenTest, KeysAndGamepadFindTheFirstButtonWhenNothingHasTheFocus) {
  use_assets(make_assets());
  set_picker_override(PickerKind::IN_APP);
  open_screen();
  frames(3);
  ASSERT_EQ(shown(), "SelectPicoZip");
  struct Case {
    const char* name;
    std::function<bool()> press;
  } cases[] = {
      {"Enter", [&] { return key(*tree, "Enter"); }},
      {"Down", [&] { return key(*tree, "Down"); }},
      {"confirm", [&] { return pad(input::get_confirm_button()); }},
  };
  for (const auto& c : cases) {
    // Every case starts without a focus owner; the one before left it on the button.
    tree->release_focus();
    EXPECT_TRUE(c.press()) << c.name;
    EXPECT_EQ(tree->focus_owner(), control("SelectPicoZip/OpenPickerButton")) << c.name;
    EXPECT_EQ(screen->picker().chooser(), nullptr) << c.name << ": the first press only shows where the focus is";
  }
  // The last case left the focus on the button, so this press acts on it.
  EXPECT_TRUE(pad(input::get_confirm_button()));
  EXPECT_NE(screen->picker().chooser(), nullptr) << "the next confirm presses the button";
}

// Each panel keeps its proportions and stays centred inside any window; presses land on the
// scaled buttons.
TEST_F(BootScreenTest, PanelsScaleWithTheWindow) {
  // The window shapes run from very wide (3000x500, a ratio of 6) to tall (720x1600, 0.45), so
  // that both width and height get to be the limiting side.
  use_assets(make_assets());
  set_picker_override(PickerKind::IN_APP);
  open_screen();
  frames(3);
  ASSERT_EQ(shown(), "SelectPicoZip");
  struct Size {
    int w, h;
  } sizes[] = {{800, 600}, {1920, 1080}, {720, 1600}, {320, 240}, {3000, 500}};
  const float ratio = runtime::BootScreen::PANEL_W / runtime::BootScreen::PANEL_H;
  for (const auto& s : sizes) {
    tree->push_event(pin::WindowResizedEvent{s.w, s.h});
    // The new size is measured after a frame has been stepped.
    frames(1);
    auto* panel = control("SelectPicoZip");
    const platform::Rect r = panel->global_rect();
    const std::string at = std::to_string(s.w) + "x" + std::to_string(s.h);
    EXPECT_NEAR(r.w / r.h, ratio, 0.01) << at;
    EXPECT_GE(r.x, 0) << at;
    EXPECT_GE(r.y, 0) << at;
    EXPECT_LE(r.x + r.w, s.w + 0.01f) << at;
    EXPECT_LE(r.y + r.h, s.h + 0.01f) << at;
    EXPECT_NEAR(r.x + r.w / 2, s.w / 2.0f, 0.5f) << at;
    EXPECT_NEAR(r.y + r.h / 2, s.h / 2.0f, 0.5f) << at;
    // The limiting side is almost filled.
    EXPECT_TRUE(r.w >= 0.9f * s.w || r.h >= 0.9f * s.h) << at << " panel " << r.w << "x" << r.h;
    // Scaled as a whole: the button sits at the same relative place.
    const platform::Rect b = control("SelectPicoZip/OpenPickerButton")->global_rect();
    // The button's left edge is 130 units into the unscaled panel, so its share of the width has
    // to stay the same at any scale.
    EXPECT_NEAR((b.x - r.x) / r.w, 130.0f / runtime::BootScreen::PANEL_W, 0.01) << at;

    // The tap goes to the button's scaled position on the window, so it also checks that hit
    // testing follows the scale.
    EXPECT_TRUE(tap(*tree, centre("SelectPicoZip/OpenPickerButton"))) << at;
    ASSERT_NE(screen->picker().chooser(), nullptr) << at;
    // An open chooser would receive the next tap, so it is closed and a frame stepped before the
    // next size.
    screen->picker().close();
    frames(1);
  }
}

// A short text sits at the top of the label. Once the text is taller than the label it is aligned
// to the bottom, so the overflow is lost at the top and the newest step stays in view.
TEST_F(BootScreenTest, LongProgressTextShowsItsNewestLines) {
  use_assets(make_assets());
  open_screen();
  frames(3);
  ASSERT_EQ(shown(), "SelectPicoZip") << "no setup runs to add its own lines";
  screen->show_panel(BootPanel::PROGRESS);
  auto* label = screen->find_as<platform::ui::Label>("UnpackProgressContainer/UnpackProgress");
  ASSERT_NE(label, nullptr);
  screen->append_progress("one line\n");
  frames(1);
  EXPECT_EQ(label->valign(), platform::ui::VAlign::TOP);
  std::string all = "one line\n";
  for (int i = 0; i < 60; ++i) {
    const std::string line = "step " + std::to_string(i) + "...done\n";
    screen->append_progress(line);
    all += line;
  }
  frames(1);
  EXPECT_EQ(label->text(), all) << "the whole text is kept";
  // Confirms that 61 lines really overflow the label; otherwise the alignment check below would
  // prove nothing.
  EXPECT_GT(label->text_size().y, label->size().y);
  EXPECT_EQ(label->valign(), platform::ui::VAlign::BOTTOM) << "the end of a long text is what shows";
  const platform::Rect box = label->global_rect();
  const platform::Rect panel = control("UnpackProgressContainer")->global_rect();
  EXPECT_LE(box.y + box.h, panel.y + panel.h) << "the label stays inside its panel";
}

// Walks the chooser by keys alone: into a folder, back up, in again and onto the zip. The extra
// files show what the lists leave out, namely hidden folders and files that are not zips.
TEST_F(BootScreenTest, InAppChooserPicksAZipByKeys) {
  use_assets(make_assets());
  set_picker_override(PickerKind::IN_APP);
  fs::make_dirs(docs + "/Apps");
  fs::make_dirs(docs + "/.hidden");
  testsupport::write_file(docs + "/notes.txt", "x");
  fs::make_dirs(docs + "/Downloads/b_folder");
  testsupport::write_file(docs + "/Downloads/Other.ZIP", "not really a zip");
  testsupport::write_file(docs + "/Downloads/readme.txt", "x");
  make_pico_zip(docs + "/Downloads/pico-8_0.2.6_raspi.zip");
  open_screen();
  frames(3);
  ASSERT_EQ(shown(), "SelectPicoZip");

  EXPECT_TRUE(key(*tree, "Enter"));
  runtime::ZipChooser* chooser = screen->picker().chooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->folder(), docs) << "starts in the public folder's parent";
  // .hidden and notes.txt are absent from the list.
  EXPECT_EQ(chooser->entries(), (std::vector<std::string>{"Apps", "Downloads", "pico8"}));
  EXPECT_EQ(tree->focus_owner(), chooser->row("Apps"));
  key(*tree, "Down");
  key(*tree, "Enter");
  EXPECT_EQ(chooser->folder(), docs + "/Downloads");
  // Folders come before files, and the extension counts in either case, so Other.ZIP is listed
  // while readme.txt is not. A listed file need not be a real zip.
  EXPECT_EQ(chooser->entries(), (std::vector<std::string>{"b_folder", "Other.ZIP", "pico-8_0.2.6_raspi.zip"}));
  key(*tree, "Backspace");
  EXPECT_EQ(chooser->folder(), docs);
  EXPECT_EQ(tree->focus_owner(), chooser->row("Downloads")) << "back up, the focus is on the folder just left";
  key(*tree, "Enter");
  frames(1);
  // The focus starts on the first row, b_folder, so two steps down pass Other.ZIP and reach the
  // zip.
  key(*tree, "Down");
  key(*tree, "Down");
  EXPECT_EQ(tree->focus_owner(), chooser->row("pico-8_0.2.6_raspi.zip"));
  key(*tree, "Enter");
  EXPECT_EQ(screen->picker().chooser(), nullptr);
  EXPECT_EQ(shown(), "UnpackProgressContainer");
  ASSERT_TRUE(frames_until([&] { return switches > 0; })) << progress();
  // A picked zip ends up in the public folder just like a dropped one.
  EXPECT_EQ(BootFlow::pico_zip_path, pub + "/pico-8_0.2.6_raspi.zip");
  EXPECT_EQ(tree->root()->find("ZipChooser"), nullptr) << "the chooser window is gone";
}

// Cancelling must bring back the panel, its status and the focus. The focus matters to the loop as
// well, since the next pass opens the chooser with a plain button press.
TEST_F(BootScreenTest, CancellingTheChooserKeepsTheZipPanel) {
  use_assets(make_assets());
  set_picker_override(PickerKind::IN_APP);
  open_screen();
  frames(3);
  struct Case {
    const char* name;
    std::function<void()> cancel;
  } cases[] = {
      {"Escape", [&] { key(*tree, "Escape"); }},
      {"gamepad cancel", [&] { pad(input::get_cancel_button()); }},
      {"Cancel button", [&] { tap(*tree, platform::ui::centre_of(screen->picker().chooser()->find_as<platform::ui::Control>(
                                           "Frame/Column/Header/CancelButton")->global_rect())); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(pad("a"));
    ASSERT_NE(screen->picker().chooser(), nullptr) << c.name;
    // Steps a frame before cancelling, since the Cancel button case reads the rectangle directly,
    // without the layout update that centre() does.
    frames(1);
    c.cancel();
    frames(1);
    EXPECT_EQ(screen->picker().chooser(), nullptr) << c.name;
    EXPECT_EQ(tree->root()->find("ZipChooser"), nullptr) << c.name;
    EXPECT_EQ(shown(), "SelectPicoZip") << c.name;
    EXPECT_EQ(status(), "pico8 zip not found") << c.name;
    EXPECT_EQ(tree->focus_owner(), control("SelectPicoZip/OpenPickerButton")) << c.name << ": focus comes back";
  }
}

// Covers both outcomes of a drop over the open chooser. A refused zip closes it and leaves the zip
// panel with the reason; an accepted one closes it and starts the setup.
TEST_F(BootScreenTest, ADropWhileTheChooserIsOpenIsTakenAndClosesIt) {
  use_assets(make_assets());
  set_picker_override(PickerKind::IN_APP);
  open_screen();
  frames(3);
  const std::string dl = testsupport::make_temp_dir("dl");
  key(*tree, "Enter");
  ASSERT_NE(screen->picker().chooser(), nullptr);
  EXPECT_TRUE(drop(make_zip(dl + "/other.zip", {{"x.txt", "x"}})));
  EXPECT_EQ(screen->picker().chooser(), nullptr) << "the drop is the answer: its status line must show";
  EXPECT_EQ(status(), "other.zip: not a pico-8 raspberry pi file");
  EXPECT_EQ(shown(), "SelectPicoZip");
  frames(1);
  // Enter opens the chooser again only because the focus went back to the button when the drop
  // closed it.
  key(*tree, "Enter");
  ASSERT_NE(screen->picker().chooser(), nullptr);
  EXPECT_TRUE(drop(make_pico_zip(dl + "/pico-8_0.2.7_raspi.zip")));
  EXPECT_EQ(screen->picker().chooser(), nullptr);
  EXPECT_EQ(shown(), "UnpackProgressContainer");
  ASSERT_TRUE(frames_until([&] { return switches > 0; })) << progress();
  EXPECT_EQ(tree->root()->find("ZipChooser"), nullptr);
}

// The chooser is a window of its own, so it has to be taken down together with the screen that
// opened it.
TEST_F(BootScreenTest, TheScreenCanGoAwayWhileItsChooserIsOpen) {
  use_assets(make_assets());
  set_picker_override(PickerKind::IN_APP);
  open_screen();
  frames(3);
  key(*tree, "Enter");
  ASSERT_NE(screen->picker().chooser(), nullptr);
  screen->queue_free();
  // The removal is deferred, so frames are stepped before looking. The screen pointer must not be
  // used after this.
  frames(2);
  EXPECT_TRUE(tree->windows().empty()) << "the chooser leaves with its screen";
  EXPECT_EQ(tree->root()->child_count(), 0u);
}

}  // namespace

// The unzip runs off the UI thread: frames keep coming while it lasts, each of them quick, and
// the panel follows a change of the window's size meanwhile.
TEST_F(BootScreenTest, ThePanelKeepsGoingDuringALongUnpack) {
  // The setup script sleeps 1.5 s before it unzips, which gives the frame loop time to be observed
  // during that step.
  use_assets(make_assets("26",
                         "sleep 1.5\nmkdir -p rootfs/home/pico && ./busybox unzip -o -q ../pico8.zip -d rootfs/home/pico && "
                         "chmod 755 rootfs/home/pico/pico-8/pico8_64\n"));
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  open_screen(800, 600);
  // The step's line has no "done" yet while it runs, so the text ends with the bare step name.
  const auto unzipping = [&] { return progress().ends_with("extracting pico-8 zip..."); };
  double slowest_ms = 0;
  int frames_while_unzipping = 0;
  float scale_before = 0, scale_after = 0;
  // Has its own loop instead of frames_until, because every frame is timed and the window changes
  // size midway. With 5 ms of sleep per pass it gives up after 20 s or a little more.
  for (int i = 0; i < 4000 && switches == 0; ++i) {
    const auto start = std::chrono::steady_clock::now();
    frames(1);
    // Measured before the sleep, so that only the frame's own work counts.
    slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (unzipping()) {
      // The first 20 frames settle the old scale, then the window is halved from 800x600 to
      // 400x300. The new scale is read two frames later, still during the unzip.
      if (++frames_while_unzipping == 20) {
        scale_before = control("UnpackProgressContainer")->scale().x;
        tree->set_viewport_size({400, 300});
      }
      if (frames_while_unzipping == 22) scale_after = control("UnpackProgressContainer")->scale().x;
    }
    sleep_ms(5);
  }
  ASSERT_EQ(switches, 1) << progress();
  EXPECT_EQ(progress(), FRESH_SETUP);
  // At 5 ms or more per pass, 1.5 s holds at most about 300 frames, so 50 leaves room for a slow
  // machine. It also guarantees that the 22nd frame, where scale_after is set, was reached.
  EXPECT_GE(frames_while_unzipping, 50) << "frames stopped while the zip was unpacked";
  // Coarse on purpose (a loaded machine stalls frames too): a frame that waited for the
  // unpack took its whole 1.5 s.
  EXPECT_LT(slowest_ms, 1000) << "a frame waited for the unpack";
  // Half the window should give about half the scale; 0.75 leaves a margin and still fails a panel
  // that kept its size.
  EXPECT_LT(scale_after, scale_before * 0.75f) << "the panel did not follow the smaller window";
}
