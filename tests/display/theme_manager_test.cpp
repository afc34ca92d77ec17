/*
 * Runs ThemeManager against real files: listing themes, choosing one, unpacking a zip, finding a
 * theme's files and reading its layout, and finally placing a control from that layout.
 * set_theme() stores the choice, and the later lookups answer for it. The choice and the one kept
 * layout are static state, which the fixture clears before and after each test. Inside a test the
 * order of writing, choosing and reading matters, because a layout that has been read is not read
 * again while theme and orientation stay the same. Captured log lines show whether a file was
 * really read or a zip opened.
 */
#include "display/theme_manager.h"
#include "display/layout_helper.h"
#include "platform/ui/control.h"

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "theme_fixture.h"

namespace {

namespace fs = platform::fs;
using display::ThemeManager;
using display_test::png;
using display_test::ThemeFixture;
using testsupport::write_file;
using testsupport::write_zip;

TEST_F(ThemeFixture, ListingCreatesTheFolderNamesEachThemeOnceAndSortsByCharacterCode) {
  EXPECT_FALSE(fs::exists(themes()));
  EXPECT_TRUE(ThemeManager::get_theme_list().empty());
  EXPECT_TRUE(fs::is_dir(themes())) << "made with its parents";

  // A folder keeps its whole name, so "folder.zip" stays as it is, while names starting with a dot
  // are left out.
  for (const char* folder : {"Retro", "zeta", "UPPER", ".hidden", "folder.zip"}) fs::make_dirs(themes() + "/" + folder);
  // Only files ending in lower-case ".zip" count, and they lose just that ending: "my.theme.zip"
  // becomes "my.theme" and "shout.ZIP" is ignored. The content is no archive, so listing cannot
  // depend on opening the files. "Retro.zip" meets the folder "Retro" and adds no second entry.
  for (const char* file : {"Retro.zip", "my.theme.zip", "apple.zip", "notes.txt", "shout.ZIP", ".secret.zip", "Ümlaut.zip"})
    write_file(themes() + "/" + file, "zip or not");
  write_file(themes() + "/Retro/bezel.png", "nested files are not themes");

  // Character codes put capitals before small letters, so "UPPER" precedes "apple", and "Ü" comes
  // after "z".
  const std::vector<std::string> want = {"Retro", "UPPER", "apple", "folder.zip", "my.theme", "zeta", "Ümlaut"};
  EXPECT_EQ(ThemeManager::get_theme_list(), want);
}

TEST_F(ThemeFixture, ListingWithAThemesFolderThatCannotBeMadeIsEmptyAndSaysSo) {
  // The plain file has to be in place before the first listing, which would otherwise create the
  // folder itself.
  write_file(themes(), "a file where the folder should be");
  platform::LogCapture log;
  EXPECT_TRUE(ThemeManager::get_theme_list().empty());
  EXPECT_TRUE(log.contains("ThemeManager: Could not open or create themes directory."));
}

TEST_F(ThemeFixture, ChoosingDefaultOrNothingSelectsTheDefaultLook) {
  const struct {
    const char* chosen;
    // Only the exact word "Default" is turned into the empty name; "default" is a theme name like
    // any other.
    const char* stored;
  } cases[] = {{"Retro", "Retro"}, {"Default", ""}, {"my.theme", "my.theme"}, {"", ""}, {"default", "default"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    ThemeManager::set_theme(c.chosen);
    runtime::PicoBootManager::reset_for_tests();  // read back from the settings file
    EXPECT_EQ(ThemeManager::get_current_theme(), c.stored);
    // The "?" differs from every expected value, so an empty result has to come from the stored
    // setting.
    EXPECT_EQ(runtime::PicoBootManager::get_setting("settings", "current_theme").as_string("?"), c.stored);
  }
}

TEST_F(ThemeFixture, AZipThemeIsUnpackedOnceWhenFirstChosen) {
  const std::string zip = themes() + "/Neon.zip";
  write_zip(zip, {{"layout_landscape.json", "{\"controls\": {}}"},
                  {"X.png", png(64, 64, 1)},
                  {"images/", ""},
                  {"images/extra.png", png(2, 2)},
                  {"empty.txt", ""}});
  platform::LogCapture log;
  ThemeManager::set_theme("Neon");
  const std::vector<std::string> want_log = {"ThemeManager: Extracting theme zip: " + zip, "ThemeManager: Extraction complete."};
  std::vector<std::string> theme_lines;
  // Keeps only ThemeManager's own lines, so that messages from elsewhere cannot upset the exact
  // comparison. Comparing the full list also proves that the zip was unpacked once and without
  // further messages.
  for (const auto& line : log.lines())
    if (line.rfind("ThemeManager: ", 0) == 0) theme_lines.push_back(line);
  EXPECT_EQ(theme_lines, want_log);
  EXPECT_EQ(testsupport::read_file(theme_file("Neon", "X.png")), png(64, 64, 1));
  EXPECT_EQ(testsupport::read_file(theme_file("Neon", "images/extra.png")), png(2, 2));
  EXPECT_FALSE(fs::exists(theme_file("Neon", "empty.txt"))) << "empty entries are skipped";
  EXPECT_EQ(ThemeManager::get_resource_path("X.png"), theme_file("Neon", "X.png"));
  EXPECT_EQ(ThemeManager::get_theme_list(), std::vector<std::string>{"Neon"}) << "folder and zip: one theme";

  // A changed zip is not unpacked again: the folder is the theme from now on.
  write_zip(zip, {{"X.png", png(8, 8, 2)}});
  log.clear();
  ThemeManager::set_theme("Neon");
  EXPECT_FALSE(log.contains("ThemeManager: Extracting"));
  // The new zip holds an 8x8 picture with another mark; finding the old bytes shows that the
  // folder was left alone.
  EXPECT_EQ(testsupport::read_file(theme_file("Neon", "X.png")), png(64, 64, 1));
}

TEST_F(ThemeFixture, AFolderBesideAZipOfTheSameNameIsUsedAndTheZipNeverRead) {
  write_file(theme_file("Retro", "layout_landscape.json"), display_test::layout_with_bezel(800, 600));
  write_file(theme_file("Retro", "bezel_landscape.png"), png(800, 600));
  // Unreadable on purpose: had the zip been preferred to the folder, validation would fail and no
  // layout would be found.
  write_file(themes() + "/Retro.zip", "not a zip at all");
  platform::LogCapture log;
  EXPECT_EQ(ThemeManager::get_theme_list(), std::vector<std::string>{"Retro"});
  EXPECT_TRUE(ThemeManager::validate_theme("Retro").is_valid);
  ThemeManager::set_theme("Retro");
  EXPECT_EQ(ThemeManager::get_theme_layout(true)["bezel_size"], nlohmann::json::array({800, 600}));
  EXPECT_FALSE(log.contains("Zip: ")) << "the zip was opened";
  EXPECT_FALSE(log.contains("ThemeManager: Extracting"));
}

TEST_F(ThemeFixture, FilesComeFromTheThemeThenThePublicFolder) {
  // The contents need not be pictures, because get_resource_path() is only asked which path it
  // picks.
  write_file(theme_file("T", "X.png"), "theme");
  write_file(public_dir() + "/X.png", "public");
  write_file(public_dir() + "/O.png", "public");
  const struct {
    const char* theme;
    const char* file;
    std::string want;
  } cases[] = {
      {"", "X.png", public_dir() + "/X.png"},   {"T", "X.png", theme_file("T", "X.png")},
      {"T", "O.png", public_dir() + "/O.png"},  {"T", "menu.png", ""},
      {"", "menu.png", ""},                     {"Gone", "X.png", public_dir() + "/X.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.theme) + " " + c.file);
    ThemeManager::set_theme(c.theme);
    EXPECT_EQ(ThemeManager::get_resource_path(c.file), c.want);
  }
}

TEST_F(ThemeFixture, LayoutIsReadOnceForEachThemeAndOrientationAskedFor) {
  const std::string land = theme_file("A", "layout_landscape.json");
  const std::string port = theme_file("A", "layout_portrait.json");
  write_file(land, R"({"bezel_size": [800, 600], "controls": {"X": {"x": 10, "y": 20}}})");
  write_file(port, R"({"controls": {"dpad": {"x": 1, "y": 2}}})");
  write_file(theme_file("B", "layout_landscape.json"), R"({"controls": {}, "note": "b"})");

  EXPECT_EQ(ThemeManager::get_theme_layout(true), nlohmann::json::object()) << "no theme chosen";
  ThemeManager::set_theme("A");
  platform::LogCapture log;
  EXPECT_EQ(ThemeManager::get_theme_layout(true)["controls"]["X"]["y"], 20);
  EXPECT_TRUE(log.contains("ThemeManager: Loaded layout from " + land));

  // Edited on disk: the kept copy answers while theme and orientation stay.
  write_file(land, R"({"controls": {"X": {"x": 10, "y": 99}}})");
  log.clear();
  EXPECT_EQ(ThemeManager::get_theme_layout(true)["controls"]["X"]["y"], 20);
  // The unchanged 20 alone could hide a second read with a stale result, so the log is checked as
  // well.
  EXPECT_EQ(log.count("ThemeManager: Loaded layout"), 0);

  // One layout is kept: the other orientation replaces it, and coming back reads the file again.
  EXPECT_EQ(ThemeManager::get_theme_layout(false)["controls"]["dpad"]["x"], 1);
  EXPECT_EQ(ThemeManager::get_theme_layout(true)["controls"]["X"]["y"], 99);
  // Counted since the clear: once for portrait, once for landscape on the way back. The repeated
  // landscape request before them added nothing.
  EXPECT_EQ(log.count("ThemeManager: Loaded layout"), 2);

  ThemeManager::set_theme("B");
  EXPECT_EQ(ThemeManager::get_theme_layout(true)["note"], "b");
  EXPECT_EQ(ThemeManager::get_theme_layout(false), nlohmann::json::object()) << "B has no portrait layout";
  write_file(theme_file("B", "layout_portrait.json"), R"({"controls": {}})");
  // A missing file is remembered like a found one, so a layout added later shows up only once
  // another theme or orientation has been asked for or the state is reset.
  EXPECT_EQ(ThemeManager::get_theme_layout(false), nlohmann::json::object()) << "the empty layout is kept too";
  EXPECT_FALSE(log.contains("Loaded layout from " + theme_file("B", "layout_portrait.json")));
}

TEST_F(ThemeFixture, ALayoutThatIsNotAJsonObjectCountsAsNone) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"broken", R"({"bezel_size": [800, 6)"},
      {"not utf8", "{\"note\": \"\xff\xfe\"}"},
      {"list", R"([{"bezel_size": [1, 2]}])"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a theme of its own, so the layout kept from the previous case cannot answer
    // for it.
    write_file(theme_file(c.name, "layout_landscape.json"), c.text);
    ThemeManager::set_theme(c.name);
    platform::LogCapture log;
    EXPECT_EQ(ThemeManager::get_theme_layout(true), nlohmann::json::object());
    EXPECT_EQ(log.count("ThemeManager: Failed to parse layout JSON: "), 1);
    EXPECT_FALSE(log.contains("Loaded layout"));
    EXPECT_EQ(ThemeManager::get_theme_layout(true), nlohmann::json::object());
    EXPECT_EQ(log.count("ThemeManager: Failed to parse layout JSON: "), 1) << "kept, not read again";
  }
}

}  // namespace

// A layout's numbers are the user's: one that would place a control at infinity (a bezel size
// near zero, a position near the float limit) leaves the control where it was.
TEST_F(ThemeFixture, ALayoutOutOfRangeLeavesTheControlWhereItWas) {
  // The area is 1600x800. With a bezel of 800x400 the scale is 2, so (400, 100) lands on (800,
  // 200). In the second case 1600 / 1e-40 is about 1.6e43, beyond a float's limit of roughly
  // 3.4e38; in the third, 3e38 doubled passes it too.
  const struct {
    const char* layout;
    bool applied;
  } cases[] = {
      {R"({"bezel_size": [800, 400], "controls": {"X": {"x": 400, "y": 100}}})", true},
      {R"({"bezel_size": [1e-40, 400], "controls": {"X": {"x": 0, "y": 100}}})", false},
      {R"({"bezel_size": [800, 400], "controls": {"X": {"x": 3e38, "y": 100}}})", false},
  };
  ThemeManager::set_theme("T");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    write_file(theme_file("T", "layout_landscape.json"), c.layout);
    // The theme stays "T" throughout, so without this reset the first layout would be kept for all
    // cases. The choice itself survives, because the settings are not reset.
    ThemeManager::reset_for_tests();
    platform::ui::Control landscape("LandscapeUI");
    auto* x = landscape.make_child<platform::ui::Control>("X");
    // A position that none of the layouts would produce, so an untouched control can be told from
    // a placed one.
    x->set_position({5, 6});
    EXPECT_EQ(display::LayoutHelper::apply_layout(*x, {0, 0, 1600, 800}), c.applied);
    EXPECT_EQ(x->position(), c.applied ? platform::Vec2(800, 200) : platform::Vec2(5, 6));
  }
}
