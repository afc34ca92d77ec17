// Which picker opens, and the zenity and kdialog roads with real scripts standing in for them.
#include <chrono>
#include <cstdlib>

#include "boot_fixture.h"
#include "input/key_events.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/picker_process.h"
#include "runtime/boot/zip_chooser.h"
#include "runtime/boot/zip_picker.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"

namespace {

using namespace boottest;
namespace fs = platform::fs;
namespace pin = platform::input;
using runtime::PickerKind;

// Reads the PATH in force at the time of the call, with a plain default when it is unset, so that
// scripts can still find tools such as sleep.
std::string old_path() {
  const char* p = std::getenv("PATH");
  return p ? p : "/usr/bin:/bin";
}

// A final newline adds no empty line at the end, but empty lines in between are kept. For "a\nb"
// the first piece ends at 1, the second runs from 2 to the end of the text, and pos = 4 then stops
// the loop.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

using PickerTest = BootScreenFixture;

TEST_F(PickerTest, ThePickerFollowsWhatIsInstalledAndTheDisplay) {
  struct Case {
    const char* name;
    std::vector<std::string> executables;
    // Written without the executable bit; a file of the right name that cannot be run must not
    // count as installed.
    std::vector<std::string> plain_files;
    // A null pointer here or in wayland means the variable is removed, not set to an empty value.
    const char* display;
    const char* wayland;
    PickerKind expected;
  } cases[] = {
      {"both", {"zenity", "kdialog"}, {}, ":1", nullptr, PickerKind::ZENITY},
      {"kdialog only", {"kdialog"}, {}, ":1", nullptr, PickerKind::KDIALOG},
      {"zenity not executable", {"kdialog"}, {"zenity"}, ":1", nullptr, PickerKind::KDIALOG},
      {"no display", {"zenity", "kdialog"}, {}, nullptr, nullptr, PickerKind::IN_APP},
      {"wayland", {"zenity"}, {}, nullptr, "wayland-0", PickerKind::ZENITY},
      {"none installed", {}, {}, ":1", nullptr, PickerKind::IN_APP},
  };
  for (const auto& c : cases) {
    const std::string bin = testsupport::make_temp_dir("bin");
    for (const auto& e : c.executables) write_script(bin + "/" + e, "exit 0\n");
    for (const auto& f : c.plain_files) testsupport::write_file(bin + "/" + f, "#!/bin/sh\n");
    // PATH is replaced, not extended, so programs installed on the machine cannot change the
    // result.
    setenv("PATH", bin.c_str(), 1);
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(runtime::available_picker(), c.expected) << c.name;
    runtime::set_picker_override(PickerKind::IN_APP);
    EXPECT_EQ(runtime::available_picker(), PickerKind::IN_APP) << c.name << ": the override wins";
    // The override outlives the picker call, so it is cleared to let the next case detect its
    // programs again.
    runtime::set_picker_override(std::nullopt);
  }
}

TEST_F(PickerTest, PathLookupTakesTheFirstExecutableAndSkipsEmptyEntries) {
  const std::string first = testsupport::make_temp_dir("first");
  const std::string second = testsupport::make_temp_dir("second");
  write_script(first + "/zenity", "exit 0\n");
  write_script(second + "/zenity", "exit 0\n");
  write_script(second + "/kdialog", "exit 0\n");
  // Two empty entries stand at the front and one at the end. By shell convention an empty entry
  // means the current directory, but this lookup passes over it.
  const std::string path = "::" + first + ":" + second + ":";
  setenv("PATH", path.c_str(), 1);
  // zenity exists in both folders and the earlier one wins; kdialog exists only in the second, so
  // the search has to go on past the first.
  EXPECT_EQ(runtime::find_on_path("zenity"), first + "/zenity");
  EXPECT_EQ(runtime::find_on_path("kdialog"), second + "/kdialog");
  EXPECT_EQ(runtime::find_on_path("nothing-of-that-name"), "");
  EXPECT_EQ(runtime::find_on_path(""), "");
  EXPECT_EQ(runtime::find_on_path(second + "/kdialog"), second + "/kdialog") << "a path is taken as it is";
}

// Spaces and quotes belong to the path, while a line ending, with or without a carriage return,
// does not. An empty first line gives an empty path.
TEST_F(PickerTest, PickedPathIsTheFirstLineOfTheOutput) {
  struct Case {
    const char* out;
    const char* path;
  } cases[] = {
      {"/home/me/pico-8_0.2.6_raspi.zip\n", "/home/me/pico-8_0.2.6_raspi.zip"},
      {"/a b/c's.zip\r\n", "/a b/c's.zip"},
      {"/x.zip\nGtk-WARNING something\n", "/x.zip"},
      {"", ""},
      {"\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::picked_path_from_output(c.out), c.path) << c.out;
}

// A fake zenity that records its arguments, one per line, and answers like the real one.
struct ZenityRoad : BootScreenFixture {
  std::string bin, args_file, answer_zip;
  void SetUp() override {
    BootScreenFixture::SetUp();
    use_assets(make_assets());
    bin = testsupport::make_temp_dir("bin");
    args_file = bin + "/args.txt";
    answer_zip = make_pico_zip(testsupport::make_temp_dir("Downloads") + "/pico-8_0.2.7_raspi.zip");
    // The folder with the fakes goes in front so that they are found first, and the rest of PATH
    // stays because their bodies call other programs.
    const std::string path = bin + ":" + old_path();
    setenv("PATH", path.c_str(), 1);
    // Some display has to be named, or the in-app chooser would be selected. The fake scripts
    // never connect to it.
    setenv("DISPLAY", ":99", 1);
  }
  void install(const std::string& program, const std::string& body) {
    // The arguments are written before the body runs, so they are on record even when the body
    // sleeps, fails or kills itself. The file is overwritten on each run and holds the latest call
    // only.
    write_script(bin + "/" + program, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args_file + "'\n" + body);
  }
  void open_zip_panel() {
    open_screen();
    frames(3);
    ASSERT_EQ(shown(), "SelectPicoZip");
  }
};

TEST_F(ZenityRoad, TheChosenPathArrivesWithoutBlockingTheScreen) {
  // Each run appends a line to "runs", which counts how often the dialog was started. The
  // one-second sleep makes a tap that waited for the dialog take longer than the half second
  // allowed below.
  install("zenity", "echo run >> '" + bin + "/runs'\nsleep 1\necho '" + answer_zip + "'\n");
  open_zip_panel();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(tap(*tree, centre("SelectPicoZip/OpenPickerButton")));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  EXPECT_LT(took, 0.5) << "the dialog is waited for elsewhere";
  EXPECT_EQ(screen->picker().last_kind(), PickerKind::ZENITY);
  EXPECT_TRUE(screen->picker().is_open());
  // An outside dialog is open, so there is no in-app chooser to return even though is_open() is
  // true.
  EXPECT_EQ(screen->picker().chooser(), nullptr);
  // The second tap is still handled by the button but must not start another process; the single
  // line in "runs" confirms it later.
  EXPECT_TRUE(tap(*tree, centre("SelectPicoZip/OpenPickerButton")));
  ASSERT_TRUE(frames_until([&] { return switches > 0; })) << status() << "\n" << progress();
  // The recorded path lies in pub, not in the Downloads folder the dialog answered with.
  EXPECT_EQ(runtime::BootFlow::pico_zip_path, pub + "/pico-8_0.2.7_raspi.zip");
  EXPECT_EQ(lines_of(testsupport::read_file(bin + "/runs")).size(), 1u) << "one dialog at a time";
  // The slash after the folder makes zenity start inside it instead of selecting it by name. The
  // pattern is given in both cases because matching is case-sensitive.
  EXPECT_EQ(lines_of(testsupport::read_file(args_file)),
            (std::vector<std::string>{"--file-selection", "--title=Select your PICO-8 Raspberry Pi zip",
                                      "--filename=" + docs + "/", "--file-filter=.zip files | *.zip *.ZIP",
                                      "--file-filter=All files | *"}));
}

// Exit code 1 is the user's cancel and is respected. Another failing code or a death by signal
// means the dialog did not work, so the in-app chooser takes over. Success without a path is
// treated like a cancel.
TEST_F(ZenityRoad, CancelFailureAndOddAnswers) {
  const std::string other = make_zip(bin + "/other.zip", {{"x.txt", "x"}});
  struct Case {
    const char* name;
    std::string body;
    bool chooser_opens;
    std::string status;
  } cases[] = {
      {"cancel", "exit 1\n", false, "pico8 zip not found"},
      {"cannot open the display", "echo 'cannot open display' >&2\nexit 255\n", true, "pico8 zip not found"},
      {"killed", "kill -9 $$\n", true, "pico8 zip not found"},
      {"ok without a path", "exit 0\n", false, "pico8 zip not found"},
      {"a zip that is no pico zip", "echo '" + other + "'\n", false, "other.zip: not a pico-8 raspberry pi file"},
  };
  for (const auto& c : cases) {
    // The script is rewritten and the screen reopened for each case. The "killed" case expects
    // zenity to be tried again, so the memory of an earlier failure must not outlast the screen.
    install("zenity", c.body);
    open_zip_panel();
    platform::LogCapture log;
    key(*tree, "Enter");
    // The wait ends in one of two ways: the picker has closed, after a cancel or an answer, or it
    // is still open but now shows the in-app chooser.
    ASSERT_TRUE(frames_until([&] { return !screen->picker().is_open() || screen->picker().chooser(); })) << c.name;
    frames(1);
    EXPECT_EQ(screen->picker().chooser() != nullptr, c.chooser_opens) << c.name;
    EXPECT_EQ(shown(), "SelectPicoZip") << c.name;
    EXPECT_EQ(status().rfind(c.status, 0), 0u) << c.name << ": " << status();
    if (c.chooser_opens) {
      EXPECT_TRUE(log.contains("ZipPicker: zenity failed")) << c.name;
      // Once broken, the in-app chooser is used straight away.
      screen->picker().close();
      frames(1);
      key(*tree, "Enter");
      EXPECT_EQ(screen->picker().last_kind(), PickerKind::IN_APP) << c.name;
      EXPECT_NE(screen->picker().chooser(), nullptr) << c.name;
    }
  }
}

TEST_F(ZenityRoad, AnOpenDialogIsEndedWhenTheUserDropsTheZipInstead) {
  const std::string pid_file = bin + "/pid";
  // The script records its own process id and then sleeps far longer than the test waits. Its
  // answer is a 0.2.7 zip, while the dropped one is 0.2.5, so the final path tells which of them
  // was used.
  install("zenity", "echo $$ > '" + pid_file + "'\nsleep 30\necho '" + answer_zip + "'\n");
  open_zip_panel();
  key(*tree, "Enter");
  // The shell creates the file before echo writes to it, so the test waits for content and not
  // just for the file to exist.
  ASSERT_TRUE(frames_until([&] { return fs::is_file(pid_file) && !testsupport::read_file(pid_file).empty(); }, 5));
  const std::string pid = lines_of(testsupport::read_file(pid_file)).at(0);
  ASSERT_TRUE(fs::exists("/proc/" + pid));
  EXPECT_TRUE(drop(make_pico_zip(testsupport::make_temp_dir("dl") + "/pico-8_0.2.5_raspi.zip")));
  EXPECT_FALSE(screen->picker().is_open());
  // An ended child keeps its /proc entry until its parent collects it, so the entry vanishing
  // shows that the process was both stopped and reaped.
  EXPECT_TRUE(frames_until([&] { return !fs::exists("/proc/" + pid); }, 5)) << "the dialog process is gone";
  ASSERT_TRUE(frames_until([&] { return switches > 0; })) << progress();
  EXPECT_EQ(runtime::BootFlow::pico_zip_path, pub + "/pico-8_0.2.5_raspi.zip") << "the dropped zip, not the dialog's";
}

TEST_F(ZenityRoad, KdialogGetsItsArgumentsAndPathsKeepTheirSpacesAndQuotes) {
  const std::string odd = testsupport::make_temp_dir("odd names") + "/my pico's copy.zip";
  make_pico_zip(odd);
  // The path travels in an environment variable because its apostrophe would end a single-quoted
  // string in the script.
  install("kdialog", "printf '%s\\n' \"$ODD_PATH\"\n");
  setenv("ODD_PATH", odd.c_str(), 1);
  open_zip_panel();
  ASSERT_EQ(runtime::available_picker(), PickerKind::KDIALOG);
  pad("a");
  EXPECT_EQ(screen->picker().last_kind(), PickerKind::KDIALOG);
  ASSERT_TRUE(frames_until([&] { return switches > 0; })) << status() << "\n" << progress();
  unsetenv("ODD_PATH");
  // kdialog wants the patterns before the bar and the label after it, the reverse of zenity's
  // filter.
  EXPECT_EQ(lines_of(testsupport::read_file(args_file)),
            (std::vector<std::string>{"--title", "Select your PICO-8 Raspberry Pi zip", "--getopenfilename", docs,
                                      "*.zip *.ZIP|.zip files"}));
  // The odd file name carries no version, so the stored name says "unknown_version". The equal
  // sizes then show that the file arrived whole.
  EXPECT_EQ(runtime::BootFlow::pico_zip_path, pub + "/pico-8_unknown_version_raspi.zip");
  EXPECT_EQ(fs::file_size(pub + "/pico-8_unknown_version_raspi.zip"), fs::file_size(odd));
}

TEST_F(ZenityRoad, ThePickerStartsInTheHomeFolderWithoutADocumentsFolder) {
  install("zenity", "exit 1\n");
  // The parent folder exists but "Documents" inside it does not, so the setting names a place the
  // picker cannot start in.
  const std::string missing_docs = testsupport::make_temp_dir("gone") + "/Documents";
  setenv("XDG_DOCUMENTS_DIR", missing_docs.c_str(), 1);
  EXPECT_EQ(runtime::picker_start_folder(), std::string(std::getenv("HOME")));
  runtime::ZipPicker picker;
  // No tree is needed as long as an outside program shows the dialog; the in-app chooser is the
  // one that depends on it.
  EXPECT_TRUE(picker.open(nullptr, "application/zip", [](const std::string&) {}));
  EXPECT_TRUE(frames_until([&] { return fs::is_file(args_file) && !picker.is_open(); }, 5));
  // Index 2 is the third argument, after --file-selection and the title.
  EXPECT_EQ(lines_of(testsupport::read_file(args_file)).at(2), "--filename=" + std::string(std::getenv("HOME")) + "/");
}

TEST_F(PickerTest, WithoutATreeTheInAppChooserCannotOpen) {
  runtime::set_picker_override(PickerKind::IN_APP);
  runtime::ZipPicker picker;
  // The in-app chooser is a window in a tree, so without one open() reports failure and leaves the
  // picker closed.
  EXPECT_FALSE(picker.open(nullptr, "application/zip", [](const std::string&) {}));
  EXPECT_FALSE(picker.is_open());
}

TEST(CapturedChild, OutputStatusAndTermination) {
  namespace proc = platform::process;
  // After sh -c, the first extra argument becomes $0 and the next $1. printf repeats its format
  // for each, giving "it's|a b|", which shows that arguments reach the child without being split
  // or quoted again.
  auto echo = proc::CapturedChild::start({"/bin/sh", "-c", "printf '%s|' \"$0\" \"$1\"; exit 3", "it's", "a b"});
  ASSERT_NE(echo, nullptr);
  auto r = echo->wait();
  EXPECT_EQ(r.out, "it's|a b|");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(echo->wait().exit_code, 3) << "a second wait gives the same answer";
  echo->terminate();  // after the end: nothing, no error

  auto sleeper = proc::CapturedChild::start({"/bin/sh", "-c", "sleep 30; echo late"});
  ASSERT_NE(sleeper, nullptr);
  sleeper->terminate();
  auto s = sleeper->wait();
  EXPECT_EQ(s.out, "");
  // An end by signal is reported the way shells do it, as 128 plus the signal number: SIGTERM is
  // 15, so 143.
  EXPECT_EQ(s.exit_code, 128 + 15);

  platform::LogCapture log;
  // A program that cannot be started gives a null pointer and a log line, not a child with an
  // error code. An empty argument list gives null as well.
  EXPECT_EQ(proc::CapturedChild::start({"/no/such/program"}), nullptr);
  EXPECT_TRUE(log.contains("cannot start /no/such/program"));
  EXPECT_EQ(proc::CapturedChild::start({}), nullptr);
}

}  // namespace
