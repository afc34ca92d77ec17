// Unpacking a zip theme when it is chosen: hostile entries stay out, and nothing half-done is
// ever taken for the theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "display/theme_manager.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "theme_fixture.h"

namespace {

namespace fs = platform::fs;
using display::ThemeManager;
using display_test::png;
using display_test::ThemeFixture;
using testsupport::write_zip;
using testsupport::ZipItem;

// Every file and link under `root`, as relative paths ("sub/file"); links marked with " ->".
std::vector<std::string> tree(const std::string& root) {
  std::vector<std::string> out;
  // The lambda is held in a std::function so that it can call itself. The relative path grows
  // along with dir, so file c in folder b of a becomes "a/b/c". An empty folder adds nothing to
  // the result.
  std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir, const std::string& rel) {
    auto entries = fs::list(dir);
    // A folder that cannot be listed counts as empty, so a missing root gives the same empty
    // result as one without files.
    if (!entries) return;
    for (const auto& e : *entries) {
      const std::string path = rel.empty() ? e.name : rel + "/" + e.name;
      // Links are sorted out before folders, so a link is recorded and never walked through, even
      // when it points at a folder.
      if (e.is_symlink)
        out.push_back(path + " ->");
      else if (e.is_dir)
        walk(dir + "/" + e.name, path);
      else
        out.push_back(path);
    }
  };
  walk(root, "");
  // Sorting frees the expected lists from the order in which the file system names its entries.
  std::sort(out.begin(), out.end());
  return out;
}

// Harmless entries stand between and after the hostile ones, so the test also shows that skipping
// an entry does not end the unpacking.
TEST_F(ThemeFixture, ZipEntriesThatWouldLeaveTheThemeFolderAreSkipped) {
  // This folder really exists, so an absolute entry or a link to it would succeed if it were not
  // refused, and the listing at the end would show the file.
  const std::string outside = testsupport::make_temp_dir("outside");
  const struct {
    ZipItem item;
    std::string skip;  // what the log says after "ThemeManager: Skipping "; "" for entries that are unpacked
  } entries[] = {
      {{"X.png", png(4, 4, 1)}, ""},
      {{"../escape.txt", "up one"}, "zip entry outside the theme folder: ../escape.txt"},
      {{"../../escape.txt", "up two"}, "zip entry outside the theme folder: ../../escape.txt"},
      {{"sub/../../escape.txt", "down and up"}, "zip entry outside the theme folder: sub/../../escape.txt"},
      {{"..", "the parent itself"}, "zip entry outside the theme folder: .."},
      {{outside + "/absolute.txt", "absolute"}, "zip entry outside the theme folder: " + outside + "/absolute.txt"},
      {{"link", outside, true}, "symbolic link in zip: link"},
      {{"link/through.txt", "would land outside if the link existed"}, ""},
      {{"bezel.png", "/etc/passwd", true}, "symbolic link in zip: bezel.png"},
      {{"..dots.png", png(2, 2)}, ""},
      {{"dots..png", png(2, 2)}, ""},
      {{"nested/deeper/ok.png", png(2, 2)}, ""},
  };
  std::vector<ZipItem> items;
  // The order matters for the link pair: "link" comes before "link/through.txt". Were the link
  // created, the text file would be written through it into the outside folder. With the link
  // skipped, "link" becomes an ordinary folder of the theme.
  for (const auto& e : entries) items.push_back(e.item);
  write_zip(themes() + "/Evil.zip", items);

  platform::LogCapture log;
  ThemeManager::set_theme("Evil");
  for (const auto& e : entries) {
    if (!e.skip.empty()) {
      EXPECT_TRUE(log.contains("ThemeManager: Skipping " + e.skip)) << e.item.name;
    }
  }
  EXPECT_TRUE(log.contains("ThemeManager: Extraction complete."));
  // Seven of the twelve entries are skipped and these five remain. "..dots.png" and "dots..png"
  // merely contain two dots; neither has ".." as a whole path part, so a plain search for ".."
  // would refuse too much.
  const std::vector<std::string> want = {"..dots.png", "X.png", "dots..png", "link/through.txt", "nested/deeper/ok.png"};
  EXPECT_EQ(tree(themes() + "/Evil"), want);
  EXPECT_EQ(tree(outside), std::vector<std::string>{});
  // The check reaches above the theme folder because "../escape.txt" would land in themes and
  // "../../escape.txt" in the public folder itself.
  EXPECT_EQ(tree(public_dir()), (std::vector<std::string>{"themes/Evil.zip", "themes/Evil/..dots.png", "themes/Evil/X.png",
                                                          "themes/Evil/dots..png", "themes/Evil/link/through.txt",
                                                          "themes/Evil/nested/deeper/ok.png"}));
  // Since the link was refused, the theme has no bezel.png, and the lookup must give an empty path
  // instead of one that leads to the link's target.
  EXPECT_EQ(ThemeManager::get_resource_path("bezel.png"), "");
}

TEST_F(ThemeFixture, ABrokenZipInstallsNothing) {
  // The content starts with the signature of a zip entry, so looking at the first four bytes alone
  // would not tell that this is no archive.
  testsupport::write_file(themes() + "/Broken.zip", "PK\x03\x04 this is where an archive would start");
  platform::LogCapture log;
  ThemeManager::set_theme("Broken");
  EXPECT_TRUE(log.contains("ThemeManager: Failed to open zip: not a zip archive"));
  EXPECT_FALSE(log.contains("ThemeManager: Extraction complete."));
  EXPECT_EQ(tree(themes()), std::vector<std::string>{"Broken.zip"});
  // The choice itself is kept although nothing was installed.
  EXPECT_EQ(ThemeManager::get_current_theme(), "Broken");
}

// A theme whose unpacking failed part way has no folder, so the default look shows and the next
// choice of it tries again, with whatever the zip holds by then.
TEST_F(ThemeFixture, AFailedUnpackingLeavesNoFolderAndTheNextChoiceTriesAgain) {
  // The marker is found in the archive further down only because this entry's bytes lie there
  // uncompressed.
  const std::string stored = std::string(200, 'a') + "DAMAGE-ME" + std::string(200, 'b');
  const struct {
    const char* name;
    // X.png stands first in both archives, ahead of the entry that fails, so a good file must be
    // given up along with the bad one.
    std::vector<ZipItem> items;
    const char* why;  // the log line that tells the failure
  } cases[] = {
      {"damaged entry", {{"X.png", png(4, 4)}, {"notes.txt", stored, false, true}}, "Zip: cannot read notes.txt"},
      {"file in the way of a folder", {{"X.png", png(4, 4)}, {"a", "plain file"}, {"a/b.png", png(2, 2)}},
       "ThemeManager: Failed to write file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the name Half, so the manager's state and the themes folder are cleared;
    // otherwise the second case would start with the theme the first one installed.
    ThemeManager::reset_for_tests();
    fs::remove_all(themes());
    const std::string zip = themes() + "/Half.zip";
    write_zip(zip, c.items);
    auto bytes = *fs::read_bytes(zip);
    const std::string marker = "DAMAGE-ME";
    // Only the first case holds the marker. In the second the search ends at bytes.end() and the
    // archive is written back unchanged.
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    if (at != bytes.end()) *at = 'd';  // same length, wrong checksum
    ASSERT_TRUE(fs::write_bytes(zip, bytes));

    platform::LogCapture log;
    ThemeManager::set_theme("Half");
    EXPECT_TRUE(log.contains(c.why));
    EXPECT_TRUE(log.contains("ThemeManager: Extraction failed, theme not installed: " + zip));
    EXPECT_FALSE(log.contains("ThemeManager: Extraction complete."));
    EXPECT_EQ(tree(themes()), std::vector<std::string>{"Half.zip"}) << "no folder, no leftovers";
    EXPECT_EQ(ThemeManager::get_resource_path("X.png"), "");
    // Asking for the layout at this point gives the manager the chance to remember the empty
    // answer, which the next choice must then drop.
    EXPECT_EQ(ThemeManager::get_theme_layout(true), nlohmann::json::object());

    write_zip(zip, {{"X.png", png(4, 4, 7)}, {"layout_landscape.json", R"({"controls": {"X": {"x": 3, "y": 4}}})"}});
    // There is no reset before this call: choosing the name that is already current must still
    // unpack the new zip.
    ThemeManager::set_theme("Half");
    EXPECT_EQ(testsupport::read_file(ThemeManager::get_resource_path("X.png")), png(4, 4, 7));
    EXPECT_EQ(ThemeManager::get_theme_layout(true)["controls"]["X"]["x"], 3) << "the empty layout read before is gone";
  }
}

TEST_F(ThemeFixture, WhatAnInterruptedUnpackingLeftIsClearedAndNeverListed) {
  testsupport::write_file(themes() + "/.Neon.partial/half-written.png", "half");
  write_zip(themes() + "/Neon.zip", {{"X.png", png(4, 4)}});
  // The list is read before the theme is chosen, while the leftover folder is still there. The zip
  // alone is enough for Neon to be listed.
  EXPECT_EQ(ThemeManager::get_theme_list(), std::vector<std::string>{"Neon"});
  ThemeManager::set_theme("Neon");
  // "Neon.zip" sorts before "Neon/X.png" because '.' comes just before '/' in ASCII.
  EXPECT_EQ(tree(themes()), (std::vector<std::string>{"Neon.zip", "Neon/X.png"}));
}

TEST_F(ThemeFixture, AFileWhereTheThemeFolderShouldGoIsReportedAndKept) {
  // A plain file takes the very path that the unpacked folder needs.
  testsupport::write_file(themes() + "/Neon", "someone's notes");
  write_zip(themes() + "/Neon.zip", {{"X.png", png(4, 4)}});
  platform::LogCapture log;
  ThemeManager::set_theme("Neon");
  EXPECT_TRUE(log.contains("ThemeManager: Failed to create theme dir: not a directory"));
  // The content is compared, not just the name, so a file that was emptied or overwritten would be
  // noticed.
  EXPECT_EQ(testsupport::read_file(themes() + "/Neon"), "someone's notes");
  EXPECT_EQ(tree(themes()), (std::vector<std::string>{"Neon", "Neon.zip"}));
}

}  // namespace
