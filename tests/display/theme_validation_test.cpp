/*
 * Checks validate_theme(), which compares the bezel_size written in a layout with the real pixel
 * size of the matching bezel picture. A table of small themes, each with its files and expected
 * message, is run once as a folder and once as a zip, so both ways of reading must give the same
 * answer. Two further tests cover archives that cannot be opened and archives whose files sit one
 * folder too deep.
 */
#include <gtest/gtest.h>

#include "display/theme_manager.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "theme_fixture.h"

namespace {

using display::ThemeManager;
using display_test::layout_with_bezel;
using display_test::png;
using display_test::ThemeFixture;
using testsupport::ZipItem;

// One theme and the message it should produce. The error also decides the expected is_valid, so
// the two cannot disagree. A file name ending in "/" stands for a folder entry in the zip.
struct ValidationCase {
  const char* name;
  std::vector<ZipItem> files;  // at the theme's top level unless the name says otherwise
  std::string error;           // "" when valid
};

// The list is built on the first call and, being static, lives on, so the returned reference stays
// valid. In the undecodable case the picture is cut to 40 bytes, which still covers the PNG
// signature and header chunk (33 bytes) with the size in it; the file must be passed over all the
// same. In the fractions case 800.9 and 600.2 count as 800 and 600, so a picture 801 wide is a
// mismatch.
const std::vector<ValidationCase>& validation_cases() {
  static const std::vector<ValidationCase> list = {
      {"mismatch",
       {{"layout_landscape.json", layout_with_bezel(800, 600)}, {"bezel_landscape.png", png(800, 601)}},
       "Theme 'T' (Landscape): Bezel size mismatch.\nSpecified: 800x600, Actual: 800x601 (bezel_landscape.png)"},
      {"matching bezel.png stands in",
       {{"layout_landscape.json", layout_with_bezel(320, 200)}, {"bezel.png", png(320, 200)}},
       ""},
      {"bezel.png of the wrong size",
       {{"layout_portrait.json", layout_with_bezel(200, 320)}, {"bezel.png", png(320, 200)}},
       "Theme 'T' (Portrait): Bezel size mismatch.\nSpecified: 200x320, Actual: 320x200 (bezel.png)"},
      {"both orientations, landscape first",
       {{"layout_portrait.json", layout_with_bezel(90, 160)},
        {"layout_landscape.json", layout_with_bezel(160, 90)},
        {"bezel_portrait.png", png(90, 161)},
        {"bezel_landscape.png", png(161, 90)}},
       "Theme 'T' (Landscape): Bezel size mismatch.\nSpecified: 160x90, Actual: 161x90 (bezel_landscape.png)\n"
       "Theme 'T' (Portrait): Bezel size mismatch.\nSpecified: 90x160, Actual: 90x161 (bezel_portrait.png)"},
      {"the orientation's own bezel wins over bezel.png",
       {{"layout_landscape.json", layout_with_bezel(160, 90)}, {"bezel_landscape.png", png(160, 90)}, {"bezel.png", png(1, 1)}},
       ""},
      {"undecodable bezel falls to the next",
       {{"layout_landscape.json", layout_with_bezel(160, 90)},
        {"bezel_landscape.png", png(160, 90).substr(0, 40)},
        {"bezel.png", png(16, 9)}},
       "Theme 'T' (Landscape): Bezel size mismatch.\nSpecified: 160x90, Actual: 16x9 (bezel.png)"},
      {"fractions cut off",
       {{"layout_landscape.json", R"({"bezel_size": [800.9, 600.2]})"}, {"bezel_landscape.png", png(801, 600)}},
       "Theme 'T' (Landscape): Bezel size mismatch.\nSpecified: 800x600, Actual: 801x600 (bezel_landscape.png)"},
      {"no bezel_size", {{"layout_landscape.json", R"({"controls": {}})"}, {"bezel_landscape.png", png(3, 3)}}, ""},
      {"bezel_size not two numbers",
       {{"layout_landscape.json", R"({"bezel_size": ["800", 600]})"}, {"bezel_landscape.png", png(3, 3)}},
       ""},
      {"no bezel at all", {{"layout_landscape.json", layout_with_bezel(800, 600)}}, ""},
      {"unparsable layout", {{"layout_landscape.json", "{\"bezel_size\": [8"}, {"bezel_landscape.png", png(3, 3)}}, ""},
      {"empty layout", {{"layout_landscape.json", ""}, {"bezel_landscape.png", png(3, 3)}}, ""},
      {"files inside a top folder",
       {{"T/", ""}, {"T/layout_landscape.json", layout_with_bezel(800, 600)}, {"T/bezel_landscape.png", png(3, 3)}},
       ""},
      {"nothing to check", {{"readme.txt", "hello"}}, ""},
  };
  return list;
}

// The same theme as a folder and as a zip, which is read in place and not unpacked.
TEST_F(ThemeFixture, BezelSizeChecksGiveTheExactMessages) {
  for (const bool as_zip : {false, true}) {
    for (const auto& c : validation_cases()) {
      SCOPED_TRACE(std::string(c.name) + (as_zip ? " (zip)" : " (folder)"));
      // Every case reuses the name "T". Without clearing, files of the previous case would mix in,
      // and a folder left from the first round would be used in place of the zip.
      platform::fs::remove_all(themes());
      if (as_zip) {
        testsupport::write_zip(themes() + "/T.zip", c.files);
      } else {
        platform::fs::make_dirs(themes() + "/T");
        // Folder entries are skipped since they have no content to write. Files named "T/..." end
        // up in themes/T/T, below the level that is checked, which is why that case is valid
        // despite its 3x3 bezel.
        for (const auto& f : c.files)
          if (f.name.back() != '/') testsupport::write_file(theme_file("T", f.name), f.content);
      }
      const auto result = ThemeManager::validate_theme("T");
      EXPECT_EQ(result.is_valid, c.error.empty());
      EXPECT_EQ(result.error, c.error);
      // Validation must not unpack: after the zip round there is still no folder "T".
      EXPECT_EQ(platform::fs::is_dir(themes() + "/T"), !as_zip);
    }
  }
}

TEST_F(ThemeFixture, AZipThatCannotBeOpenedIsInvalid) {
  testsupport::write_file(themes() + "/Broken.zip", "no archive here");
  const auto broken = ThemeManager::validate_theme("Broken");
  EXPECT_FALSE(broken.is_valid);
  EXPECT_EQ(broken.error, "Could not open ZIP: not a zip archive");

  const auto missing = ThemeManager::validate_theme("Missing");
  EXPECT_FALSE(missing.is_valid);
  // With neither folder nor zip the theme is handled as a zip that won't open. Only the start of
  // the message is compared, so the reason after it is left free.
  EXPECT_EQ(missing.error.rfind("Could not open ZIP: ", 0), 0u) << missing.error;
}

// A zip whose files sit in a top folder passes, and once chosen and unpacked it dresses nothing.
TEST_F(ThemeFixture, AZipWithATopFolderProvidesNothing) {
  testsupport::write_zip(themes() + "/Boxed.zip", {{"Boxed/", ""},
                                                   {"Boxed/layout_landscape.json", layout_with_bezel(800, 600)},
                                                   {"Boxed/bezel_landscape.png", png(3, 3)},
                                                   {"Boxed/X.png", png(3, 3)}});
  // The layout says 800x600 and the bezel is 3x3, so this would be a mismatch if files below the
  // top level were looked at.
  EXPECT_TRUE(ThemeManager::validate_theme("Boxed").is_valid);
  ThemeManager::set_theme("Boxed");
  // Unpacking keeps the inner folder, giving Boxed/Boxed/X.png. The lookups below search only
  // directly in themes/Boxed and then in the public folder, so they come back empty.
  EXPECT_TRUE(platform::fs::is_file(theme_file("Boxed", "Boxed/X.png")));
  EXPECT_EQ(ThemeManager::get_theme_layout(true), nlohmann::json::object());
  EXPECT_EQ(ThemeManager::get_resource_path("X.png"), "");
  EXPECT_EQ(ThemeManager::get_resource_path("bezel_landscape.png"), "");
}

}  // namespace
