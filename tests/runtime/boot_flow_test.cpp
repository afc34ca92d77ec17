/*
 * Runs the boot flow from start to main screen against temporary data and documents folders, with
 * small made-up assets and zips instead of real ones. Each test prepares files, starts a BootFlow,
 * steps it frame by frame until it finishes or waits for the user, and then looks at what the view
 * recorded and what lies on disk. The folders reach the code through environment variables, and
 * permissions through a bridge installed globally, so the fixture sets both up before a test body
 * runs. State that outlasts one flow, such as marker files and the package version, is what the
 * tests with several starts are about.
 */
#include "platform/android/test_bridge.h"
#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/process.h"
#include "runtime/boot_flow.h"
#include "runtime/pico_boot_manager.h"
#include "support/boot_assets.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace runtime;
namespace fs = platform::fs;
namespace proc = platform::process;
using testsupport::make_assets;
using testsupport::make_pico_zip;
using testsupport::make_zip;

namespace {

// Stands in for the screen and keeps what the flow tells it. Panels and picker requests are kept
// as a history, progress text is joined together, and the zip status holds the latest text only.
struct RecordingView : BootView {
  std::vector<BootPanel> panels;
  std::string status;
  std::string progress;
  bool picker_available = true;
  std::vector<std::string> picker_requests;
  bool switched = false;
  void show_panel(BootPanel p) override { panels.push_back(p); }
  void set_zip_status(const std::string& t) override { status = t; }
  void append_progress(const std::string& t) override { progress += t; }
  // The request is recorded even when the picker is reported as unavailable, so a test can check
  // both the request and the flow's reaction to the refusal.
  bool open_file_picker(const std::string& mime) override {
    picker_requests.push_back(mime);
    return picker_available;
  }
  void switch_to_main_screen() override { switched = true; }
  // Before the first show_panel call the history is empty, and back() on an empty vector is
  // undefined, hence NONE.
  BootPanel panel() const { return panels.empty() ? BootPanel::NONE : panels.back(); }
};

// GoogleTest makes a new fixture object for each test, so the two temporary folders and the bridge
// are not shared between tests.
struct BootFixture : ::testing::Test {
  std::string data = testsupport::make_temp_dir("xdg-data");
  std::string docs = testsupport::make_temp_dir("xdg-docs");
  platform::android::TestBridge bridge;
  RecordingView view;
  std::string pub, pkg;

  void SetUp() override {
    // The order matters: the variables come first, then the reset, and the folder names last,
    // because `pub` and `pkg` are read once here and kept for the whole test.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    PicoBootManager::reset_for_tests();
    platform::android::set_bridge(&bridge);
    pub = PicoBootManager::PUBLIC_FOLDER();
    pkg = PicoBootManager::PACKAGE_FOLDER();
  }
  void TearDown() override {
    // The bridge is a member of this fixture and is registered by address, so it has to be taken
    // out before the fixture is destroyed.
    platform::android::set_bridge(nullptr);
    unsetenv("TINDRAL_ASSETS");
    PicoBootManager::reset_for_tests();
  }
  void use_assets(const std::string& a) { setenv("TINDRAL_ASSETS", a.c_str(), 1); }
  // Frames until the flow has switched or waits for the user (at most 20 s).
  void run(BootFlow& flow) {
    // Running out of rounds is not reported here: the function just returns, and the caller's
    // check of `switched` or of the panel fails.
    for (int i = 0; i < 10000 && !flow.finished(); ++i) {
      flow.frame_step();
      // Checked after the step, so at least one frame runs even when the flow is idle at first; an
      // idle flow that has not finished is waiting for the user.
      if (!flow.busy()) break;
      platform::sleep_ms(2);
    }
  }
};

}  // namespace

TEST_F(BootFixture, FirstStartUnpacksEverythingAndReachesTheMainScreen) {
  use_assets(make_assets());
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  make_pico_zip(pub + "/pico-8_0.2.7_raspi.zip");
  // A comment, an empty line and a line without a comma: the start has to reach the main screen
  // with such a file in place.
  testsupport::write_file(pub + "/pico8_sdl_controllers.txt", "# comment\n\n  nonsense line without comma \n");
  BootFlow flow(view);
  flow.start();
  // A single frame before run() catches the moment when the first line is already visible but its
  // work is not yet done.
  flow.frame_step();
  EXPECT_EQ(view.panel(), BootPanel::PROGRESS) << "the first frame starts the setup";
  EXPECT_EQ(view.progress, "cleaning up old package...\n") << "and waits for its work with the line showing";
  run(flow);
  ASSERT_TRUE(view.switched) << view.progress;
  EXPECT_EQ(BootFlow::pico_zip_path, pub + "/pico-8_0.2.7_raspi.zip") << "the newer name wins";
  // The complete text is compared, so an extra, missing or reordered step fails too.
  EXPECT_EQ(view.progress,
            "cleaning up old package...\nextracting bootstrap package...done\nextracting pico-8 zip...done\n");
  EXPECT_TRUE(fs::is_executable(pkg + "/rootfs/home/pico/pico-8/pico8_64"));
  EXPECT_TRUE(BootFlow::is_package_intact());
  EXPECT_EQ(testsupport::read_file(pkg + "/pulse.pa"), "# sles\n");
  auto shader = testsupport::read_file(pub + "/shaders/crt_aperture.glsl");
  EXPECT_NE(shader.find("crt_aperture.custom.glsl"), std::string::npos) << "the header names the custom file";
  // The header comment goes in front, and the shader's own source follows it unchanged after an
  // empty line.
  EXPECT_NE(shader.find("*/\n\n// crt_aperture\n"), std::string::npos);
  EXPECT_TRUE(fs::is_file(pub + "/shaders/README.txt"));
  // The packaged bezel, with its clear window of the picture's proportions.
  auto bezel = platform::media::load_png(pub + "/bezel.png");
  ASSERT_TRUE(bezel.has_value());
  EXPECT_EQ(bezel->pixels, platform::media::load_png(std::string(TINDRAL_BUILD_DIR) + "/assets/bezel.png")->pixels);
  // Alpha 0 in the middle lets the picture show through; two pixels from the left edge the frame
  // is opaque.
  EXPECT_EQ(bezel->pixel(bezel->width / 2, bezel->height / 2).a, 0);
  EXPECT_EQ(bezel->pixel(2, bezel->height / 2).a, 255);
  EXPECT_TRUE(fs::is_dir(pub + "/logs"));
  EXPECT_TRUE(fs::is_dir(pub + "/data/carts/.placeholder"));
}

TEST_F(BootFixture, TheDefaultBezelIsExportedOnceAndAUsersChoiceKept) {
  use_assets(make_assets());
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  // Each call is a separate start with its own view and flow, so what carries over between calls
  // lies on disk or in static state.
  auto start = [&] {
    RecordingView v;
    BootFlow flow(v);
    flow.start();
    run(flow);
    EXPECT_TRUE(v.switched) << v.progress;
  };
  start();
  ASSERT_TRUE(fs::is_file(pub + "/bezel.png"));
  // A home set up before the app carried a bezel: the next start gives it one.
  fs::remove(pub + "/bezel.png");
  // Removing the marker along with the picture imitates the older home. With the marker left in
  // place, a missing picture counts as deleted by the user, which is the next case.
  fs::remove(PicoBootManager::APPDATA_FOLDER() + "/" + BootFlow::DEFAULT_BEZEL_MARKER);
  start();
  EXPECT_TRUE(fs::is_file(pub + "/bezel.png"));
  // The user deleted it: it stays deleted.
  fs::remove(pub + "/bezel.png");
  start();
  EXPECT_FALSE(fs::exists(pub + "/bezel.png"));
  // A bezel of the user's own is never replaced.
  testsupport::write_file(pub + "/bezel.png", "mine");
  testsupport::write_file(pkg + "/package_version", "25");  // PICO-8 is set up anew
  // The version 25 forces a new setup, the case most likely to overwrite files, and the user's
  // picture still has to survive it.
  start();
  EXPECT_EQ(testsupport::read_file(pub + "/bezel.png"), "mine");
}

TEST_F(BootFixture, LaterStartsSkipWhatIsInPlaceAndOtherVersionsUnpackAgain) {
  use_assets(make_assets());
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  {
    BootFlow first(view);
    first.start();
    run(first);
    ASSERT_TRUE(view.switched);
  }
  // Both edits have to survive the second start. In the third, where the version differs, only the
  // README does, since the shaders belong to the package.
  testsupport::write_file(pub + "/shaders/crt_aperture.glsl", "edited by the user");
  testsupport::write_file(pub + "/shaders/README.txt", "mine");
  testsupport::write_file(pkg + "/package_version", "26\n");  // a line break still counts as current
  RecordingView second_view;
  BootFlow second(second_view);
  second.start();
  run(second);
  EXPECT_TRUE(second_view.switched);
  EXPECT_EQ(second_view.progress, "") << "nothing to unpack";
  EXPECT_EQ(testsupport::read_file(pub + "/shaders/crt_aperture.glsl"), "edited by the user");

  // Any other version, here an older one, makes the package count as outdated, though all its
  // files are there.
  testsupport::write_file(pkg + "/package_version", "25");
  // Unpacking over the old directory would leave this file behind, so its absence shows that the
  // directory was removed first.
  testsupport::write_file(pkg + "/stale-file", "x");
  RecordingView third_view;
  BootFlow third(third_view);
  third.start();
  run(third);
  EXPECT_TRUE(third_view.switched);
  EXPECT_FALSE(fs::exists(pkg + "/stale-file")) << "the whole package directory is made anew";
  EXPECT_NE(third_view.progress.find("extracting pico-8 zip...done"), std::string::npos);
  EXPECT_NE(testsupport::read_file(pub + "/shaders/crt_aperture.glsl"), "edited by the user") << "shaders rewritten";
  EXPECT_EQ(testsupport::read_file(pub + "/shaders/README.txt"), "mine") << "an existing README is kept";
}

// The launcher keeps the package when the start script refused the console for its processor:
// the next start only unzips the user's zip again, which may be a new one by then.
TEST_F(BootFixture, AConsoleRefusedForItsProcessorIsUnzippedAgainAlone) {
  use_assets(make_assets());
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  BootFlow first(view);
  first.start();
  run(first);
  ASSERT_TRUE(view.switched);
  // This file marks the refusal. The package version still matches, so nothing else asks for work
  // at the next start.
  testsupport::write_file(pkg + "/unsupported_console", "32-bit ARM\n");
  // Recognisable contents make it possible to tell afterwards that the console was really
  // replaced.
  testsupport::write_file(pkg + "/rootfs/home/pico/pico-8/pico8_64", "the refused console");
  RecordingView second_view;
  BootFlow second(second_view);
  second.start();
  run(second);
  EXPECT_TRUE(second_view.switched);
  // Neither the cleaning line nor the bootstrap line appears, so the rest of the package was left
  // alone.
  EXPECT_EQ(second_view.progress, "extracting pico-8 zip...done\n") << "the package is not unpacked again";
  EXPECT_NE(testsupport::read_file(pkg + "/rootfs/home/pico/pico-8/pico8_64"), "the refused console");
}

TEST_F(BootFixture, DamagedPackageIsUnpackedAgain) {
  use_assets(make_assets());
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  BootFlow first(view);
  first.start();
  run(first);
  ASSERT_TRUE(view.switched);
  // One missing file is enough. The version still matches, so the damage is the only reason left
  // for unpacking.
  fs::remove(pkg + "/rootfs/usr/bin/tar");
  // The capture begins after the first start, so the message must come from the call below.
  platform::LogCapture log;
  EXPECT_TRUE(BootFlow::package_needs_unpacking(false));
  EXPECT_TRUE(log.contains("package is damaged, unpacking it again"));
}

TEST_F(BootFixture, FailuresStopOnTheProgressPanel) {
  struct Case {
    const char* name;
    std::string assets;
    std::string expected_tail;
  } cases[] = {
      {"broken tar", "", "extracting bootstrap package...FAILED (exit code 2). Check logs/tar_err.txt\n"},
      {"failing unzip", make_assets("26", "echo broken >&2; touch rootfs/home/pico/pico-8/pico8_64 2>/dev/null; exit 3\n"),
       "extracting pico-8 zip...FAILED (exit code 3). Check logs/zip_err.txt\n"},
      {"unzip without console", make_assets("26", "exit 0\n"), "extracting pico-8 zip...FAILED (pico8_64 not found after unzip)\n"},
  };
  const std::string broken = testsupport::make_temp_dir("broken-assets");
  testsupport::write_file(broken + "/package.dat", "this is not a gzip tar");
  // The first case needs a folder that is created only after the table, so its path is filled in
  // here.
  cases[0].assets = broken;
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  for (auto& c : cases) {
    // Without this, a package unpacked by one case would let the next one skip the step that is
    // meant to fail.
    fs::remove_all(pkg);
    use_assets(c.assets);
    RecordingView v;
    BootFlow flow(v);
    flow.start();
    run(flow);
    EXPECT_FALSE(v.switched) << c.name;
    EXPECT_EQ(v.panel(), BootPanel::PROGRESS) << c.name;
    // Guards the subtraction below: sizes are unsigned, so a shorter text would wrap round to a
    // huge position and substr would throw.
    ASSERT_GE(v.progress.size(), c.expected_tail.size()) << c.name;
    EXPECT_EQ(v.progress.substr(v.progress.size() - c.expected_tail.size()), c.expected_tail) << c.name;
  }
  EXPECT_FALSE(fs::exists(pkg + "/rootfs/home/pico/pico-8/pico8_64")) << "a failed unzip leaves no console behind";
}

TEST_F(BootFixture, PickedZipsAreValidatedAndImported) {
  use_assets(make_assets());
  const std::string elsewhere = testsupport::make_temp_dir("Downloads");
  BootFlow flow(view);
  flow.start();
  run(flow);
  ASSERT_EQ(view.panel(), BootPanel::ZIP_SELECTION);
  EXPECT_EQ(view.status, "pico8 zip not found");

  // The console and the readme are there, but pico8.dat is not, and that is enough for a refusal.
  // The message names the file without its folder.
  flow.on_file_picked(make_zip(elsewhere + "/nodat.zip", {{"pico-8/pico8_64", "x"}, {"pico-8/readme_raspi.txt", "r"}}));
  EXPECT_EQ(view.status, "nodat.zip: not a pico-8 raspberry pi file");
  EXPECT_TRUE(fs::list(pub)->empty() || !fs::exists(pub + "/pico-8_unknown_version_raspi.zip")) << "nothing copied";

  // Starts like a zip but cannot be read as one. Only the beginning of the message is compared;
  // the detail after it is left open.
  testsupport::write_file(elsewhere + "/junk.zip", "PK but not really");
  flow.on_file_picked(elsewhere + "/junk.zip");
  EXPECT_EQ(view.status.rfind("error reading: ", 0), 0u) << view.status;

  // An earlier import already holds the name the next one will get, so the import has to replace
  // it.
  testsupport::write_file(pub + "/pico-8_unknown_version_raspi.zip", "older import");
  // "mycopy.zip" does not tell a version, so the copy is stored under the unknown_version name.
  // The same flow goes on from here, after two refused files, without a new start().
  flow.on_file_picked(make_pico_zip(elsewhere + "/mycopy.zip"));
  run(flow);
  EXPECT_TRUE(view.switched) << view.progress;
  EXPECT_EQ(BootFlow::pico_zip_path, pub + "/pico-8_unknown_version_raspi.zip");
  EXPECT_NE(testsupport::read_file(pub + "/pico-8_unknown_version_raspi.zip"), "older import");
  EXPECT_TRUE(fs::exists(elsewhere + "/mycopy.zip")) << "the picked file itself stays";
}

TEST_F(BootFixture, PickingTheZipAlreadyInThePublicFolderKeepsIt) {
  use_assets(make_assets());
  RecordingView v;
  BootFlow flow(v);
  const std::string zip = make_pico_zip(testsupport::make_temp_dir("x") + "/pico-8_0.2.6_raspi.zip");
  // No flow has been started here, so the test makes the public folder itself.
  fs::make_dirs(pub);
  ASSERT_TRUE(fs::copy_file(zip, pub + "/pico-8_0.2.6_raspi.zip"));
  // Source and destination are the same file here. The checks below make sure it is neither
  // removed nor cut short, comparing its size with the zip it was copied from.
  EXPECT_EQ(flow.check_pico_zip(pub + "/pico-8_0.2.6_raspi.zip"), "yep that's a pico pi file");
  EXPECT_TRUE(fs::is_file(pub + "/pico-8_0.2.6_raspi.zip"));
  EXPECT_EQ(fs::file_size(pub + "/pico-8_0.2.6_raspi.zip"), fs::file_size(zip));
}

TEST_F(BootFixture, PermissionFlow) {
  use_assets(make_assets());
  // With nothing granted the flow asks for access before it looks for a zip.
  bridge.granted.clear();
  {
    BootFlow flow(view);
    flow.start();
    run(flow);
    ASSERT_EQ(view.panel(), BootPanel::PERMISSION);
    // Declining leaves a marker file for later starts and moves on to choosing a zip.
    flow.on_deny_pressed();
    EXPECT_TRUE(fs::exists(PicoBootManager::APPDATA_FOLDER() + "/dont-ask-for-storage"));
    EXPECT_EQ(view.panel(), BootPanel::ZIP_SELECTION);
  }
  // Declined earlier and still no zip: asked again.
  RecordingView again;
  {
    BootFlow flow(again);
    flow.start();
    run(flow);
    EXPECT_EQ(again.panel(), BootPanel::PERMISSION);
    EXPECT_FALSE(fs::exists(PicoBootManager::APPDATA_FOLDER() + "/dont-ask-for-storage"));
    flow.on_grant_pressed();
    EXPECT_EQ(bridge.permission_requests, 1);
    EXPECT_EQ(again.panel(), BootPanel::PERMISSION) << "waits for the app to come back";
    // The grant takes effect outside the app, so the flow looks at the permission again when the
    // focus returns. Setting it before on_focus_gained() imitates that order.
    bridge.granted = {platform::android::PERMISSION_MANAGE_EXTERNAL_STORAGE};
    flow.on_focus_gained();
    EXPECT_EQ(again.panel(), BootPanel::ZIP_SELECTION);
    again.picker_available = false;
    flow.on_open_picker_pressed();
    EXPECT_EQ(again.status, "no singleton");
    EXPECT_EQ(again.picker_requests, std::vector<std::string>{"application/zip"});
  }
  // Declined, but a zip is there: not asked again, and setup warns.
  bridge.granted.clear();
  // The marker has to be written again, because the start that asked anew removed it.
  fs::write_text(PicoBootManager::APPDATA_FOLDER() + "/dont-ask-for-storage", "");
  make_pico_zip(pub + "/pico-8_0.2.6b_raspi.zip");
  RecordingView third;
  BootFlow flow(third);
  flow.start();
  run(flow);
  // With the marker and a zip in place, missing access does not keep the flow from the main
  // screen.
  EXPECT_TRUE(third.switched);
  EXPECT_EQ(third.progress.rfind("warning: all files access is disabled\n", 0), std::string::npos);
}

namespace {
// Rewrites the size the zip's central directory gives for `entry` (its data stays as it is): what
// a zip bomb or a damaged zip claims.
void claim_size(const std::string& zip, const std::string& entry, std::uint32_t size) {
  // An unreadable file becomes an empty list; the loop then finds nothing and the check after it
  // fails.
  auto bytes = fs::read_bytes(zip).value_or(std::vector<std::uint8_t>{});
  bool found = false;
  // Walks byte by byte to the central directory entries, which begin with "PK", 1, 2. The fixed
  // part of an entry is 46 bytes long, and the bound keeps the fields read from it inside the
  // file.
  for (std::size_t i = 0; i + 46 <= bytes.size(); ++i) {
    if (bytes[i] != 'P' || bytes[i + 1] != 'K' || bytes[i + 2] != 1 || bytes[i + 3] != 2) continue;
    // The name's length is a little-endian 16-bit number at offset 28, and the name itself follows
    // the fixed part.
    const std::size_t name_len = bytes[i + 28] | (bytes[i + 29] << 8);
    if (std::string(bytes.begin() + i + 46, bytes.begin() + i + 46 + name_len) != entry) continue;
    // The unpacked size is at offset 24, lowest byte first: 0xF0000000 is stored as 00 00 00 F0.
    for (int b = 0; b < 4; ++b) bytes[i + 24 + b] = static_cast<std::uint8_t>(size >> (8 * b));
    found = true;
  }
  // If the entry were not found, the zip would stay ordinary and the calling test would check
  // nothing of interest.
  ASSERT_TRUE(found) << entry;
  ASSERT_TRUE(fs::write_bytes(zip, bytes));
}
}  // namespace

// A zip whose entries would not fit is refused before any of it is written.
TEST_F(BootFixture, AZipThatWouldNotFitIsRefusedBeforeAnythingIsWritten) {
  use_assets(make_assets());
  const std::string zip = pub + "/pico-8_0.2.6b_raspi.zip";
  make_zip(zip, {{"pico-8/pico8_64", "#!/bin/sh\n"}, {"pico-8/pico8.dat", "data"},
                 {"pico-8/readme_raspi.txt", "readme"}, {"pico-8/huge.bin", "small really"}});
  // 0xF0000000 bytes are 3840 MB, far over the limit of 256 MB, though the entry really holds a
  // few bytes. The refusal therefore has to rest on the claimed size.
  claim_size(zip, "pico-8/huge.bin", 0xF0000000u);
  BootFlow flow(view);
  flow.start();
  run(flow);
  EXPECT_FALSE(view.switched);
  EXPECT_TRUE(view.progress.ends_with(
      "extracting pico-8 zip...FAILED (the zip unpacks to more than 256 MB, far more than a PICO-8 zip holds; "
      "remove it from Documents/pico8)\n"))
      << view.progress;
  EXPECT_FALSE(fs::exists(data + "/tindral/pico8.zip")) << "not even copied";
  EXPECT_FALSE(fs::exists(pkg + "/rootfs/home/pico/pico-8"));
}

TEST_F(BootFixture, AZipLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
  if (proc::run("id -u").out != "0\n") GTEST_SKIP() << "needs root to mount a small file system";
  // A data directory on a 16 MB file system of its own, unmounted whatever happens.
  const std::string small = testsupport::make_temp_dir("small-fs");
  if (proc::run("mount -t tmpfs -o size=16m tmpfs " + proc::shell_quote(small)).exit_code != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  // A destructor does the unmounting, so it also happens when the test returns early. Being
  // declared before the flow, it runs after the flow is destroyed.
  struct Unmount {
    std::string dir;
    ~Unmount() { proc::run("umount " + proc::shell_quote(dir)); }
  } unmount{small};
  // SetUp has already read `pkg` from the first data folder, so the last check spells out its path
  // under `small` instead.
  setenv("XDG_DATA_HOME", small.c_str(), 1);
  use_assets(make_assets());
  const std::string zip = pub + "/pico-8_0.2.6b_raspi.zip";
  make_zip(zip, {{"pico-8/pico8_64", "#!/bin/sh\n"}, {"pico-8/pico8.dat", "data"},
                 {"pico-8/readme_raspi.txt", "readme"}, {"pico-8/large.bin", "small really"}});
  // 40 MB stays below the general limit of 256 MB but exceeds the 16 MB file system, so only the
  // check of free space can refuse it. The few bytes of the other entries take the sum just over
  // 40, which the message gives as 41.
  claim_size(zip, "pico-8/large.bin", 40u << 20);
  BootFlow flow(view);
  flow.start();
  run(flow);
  EXPECT_FALSE(view.switched);
  EXPECT_NE(view.progress.find("extracting pico-8 zip...FAILED (the zip needs 41 MB, only "), std::string::npos)
      << view.progress;
  // The free amount depends on what the package already takes up there, so the text before and
  // after the number is compared and the number itself is not.
  EXPECT_TRUE(view.progress.ends_with(" MB are free)\n")) << view.progress;
  EXPECT_FALSE(fs::exists(small + "/tindral/pico8.zip")) << "not even copied";
  EXPECT_FALSE(fs::exists(small + "/tindral/package/rootfs/home/pico/pico-8"));
}
