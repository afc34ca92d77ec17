/*
 * Checks how a favourites line is split into fields, how a cart id or file name becomes a path,
 * and how the favourites file is loaded, saved and backed up. The first two tests only call
 * functions on tables of cases. The others work on real files in folders the fixture empties
 * around each test: they write a file, load it, save a list, then read back the file and its
 * ".bak" copy. Records carry their raw line beside the parsed fields, and saving is checked
 * against the raw lines, so trimming done for the fields must never reach the disk.
 */
#include "library/favourites_item.h"
#include "library/favourites_manager.h"
#include "library_fixture.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using library::FavouriteItem;
using library::FavouritesManager;

// An empty expected string covers both a field that is blank and one that the line is too short to
// have.
struct LineCase {
  const char* line;
  const char *cart_id, *key, *author, *filename, *name;
};

TEST(FavouriteLine, FieldsByPositionNameAlwaysLast) {
  // Cut at the bars, piece 0 is the text before the first bar, piece 1 the cart id, 2 the key, 4
  // the author, 5 the file name, and the last piece is the name. So "a|b" gives "b" as both cart
  // id and name, while a line with no bar has no name at all. Piece 3 goes into none of the
  // checked fields, as the "x" case shows.
  const LineCase cases[] = {
      {"|12345|celeste||somebody|celeste-2.p8.png|Celeste", "12345", "celeste", "somebody", "celeste-2.p8.png",
       "Celeste"},
      {"|1|k||a|file.p8", "1", "k", "a", "file.p8", "file.p8"},  // six fields: name is the file name
      {"no separator at all", "", "", "", "", ""},
      {"a|b", "b", "", "", "", "b"},
      {"  | 42 \t| key |x| auth |f.p8|  My Name  ", "42", "key", "auth", "f.p8", "My Name"},
      {"|1|k||a|f|mid|Title", "1", "k", "a", "f", "Title"},  // fields past the known ones
      {"|||||||", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    auto item = FavouriteItem::from_line(c.line);
    ASSERT_TRUE(item) << c.line;
    // The fields are trimmed but the raw line keeps its padding, because it is what gets written
    // back.
    EXPECT_EQ(item->raw_line, c.line);
    EXPECT_EQ(item->cart_id, c.cart_id) << c.line;
    EXPECT_EQ(item->key, c.key) << c.line;
    EXPECT_EQ(item->author, c.author) << c.line;
    EXPECT_EQ(item->filename, c.filename) << c.line;
    EXPECT_EQ(item->name, c.name) << c.line;
    EXPECT_EQ(item->_sort_launches, 0);
    EXPECT_EQ(item->_sort_seconds, 0);
  }
  // A line of nothing but white space gives no item, whereas a line of nothing but bars still
  // gives one with empty fields.
  EXPECT_FALSE(FavouriteItem::from_line(""));
  EXPECT_FALSE(FavouriteItem::from_line(" \t "));
  EXPECT_EQ(FavouriteItem::from_line("|1|c||somebody|c.p8|Celeste")->to_string(), "Celeste by somebody");
}

TEST(CartPaths, BbsSubfolderAndLocalPicture) {
  // A number with at most one sign goes by the length of its text, sign included: at five
  // characters the folder is the first character, so "12345" gives "1" and "+1234" gives "+", and
  // shorter ones give "0". Text that is not wholly a number, such as "12a45" or a lone "+", goes
  // to "carts".
  const std::pair<const char*, const char*> folders[] = {
      {"12345", "1"}, {"42", "0"},     {"celeste", "carts"}, {"1234", "0"},  {"99999", "9"},
      {"00007", "0"}, {"+1234", "+"},  {"-12", "0"},         {"+", "carts"}, {"", "carts"},
      {"12a45", "carts"}, {"1 2345", "carts"}, {"++12345", "carts"},
  };
  for (const auto& [key, folder] : folders) EXPECT_EQ(library::bbs_subfolder(key), folder) << key;

  const std::string data = platform::paths::public_folder() + "/data";
  EXPECT_EQ(library::PICO8_DATA_PATH(), data);
  // With a cart id present the file name plays no part in the path; it counts only when the id is
  // empty, and then its own extension is kept.
  EXPECT_EQ(library::local_cart_path("12345", "x.p8"), data + "/bbs/1/12345.p8.png");
  EXPECT_EQ(library::local_cart_path("42", ""), data + "/bbs/0/42.p8.png");
  EXPECT_EQ(library::local_cart_path("celeste", ""), data + "/bbs/carts/celeste.p8.png");
  EXPECT_EQ(library::local_cart_path("", "my cart.p8"), data + "/carts/my cart.p8");
  EXPECT_EQ(library::local_cart_path("", ""), "");
}

class FavouritesFileTest : public librarytest::LibraryTest {
 protected:
  std::string path() { return FavouritesManager::get_favourites_file_path(); }
  std::string backup() { return path() + ".bak"; }
  // Reduces records to the text that saving writes, so one comparison covers both content and
  // order.
  static std::vector<std::string> raw_lines(const std::vector<FavouriteItem>& items) {
    std::vector<std::string> lines;
    for (const auto& i : items) lines.push_back(i.raw_line);
    return lines;
  }
};

TEST_F(FavouritesFileTest, PathIsInPico8DataFolder) {
  EXPECT_EQ(path(), data_folder() + "/favourites.txt");
}

TEST_F(FavouritesFileTest, BlankLinesDroppedCrLfBecomesLfBackupHoldsOldBytes) {
  // Mixes both line ends, an empty line and a line of spaces, so the loaded list and the
  // byte-for-byte backup must differ.
  const std::string old = "|1|a||x|a.p8|A\n\n   \n|2|b||y|b.p8|B\r\nno bars\r\n";
  write(path(), old);
  write(backup(), "an older backup");
  auto items = FavouritesManager::load_favourites();
  ASSERT_EQ(raw_lines(items), (std::vector<std::string>{"|1|a||x|a.p8|A", "|2|b||y|b.p8|B", "no bars"}));
  EXPECT_EQ(items[1].name, "B");

  ASSERT_TRUE(FavouritesManager::save_favourites(items));
  EXPECT_EQ(read(path()), "|1|a||x|a.p8|A\n|2|b||y|b.p8|B\nno bars\n");
  EXPECT_EQ(read(backup()), old);
}

TEST_F(FavouritesFileTest, SavedOrderIsTheGivenOrderAndLeftOutRecordsGo) {
  write(path(), "first\nsecond\nthird\n");
  auto items = FavouritesManager::load_favourites();
  ASSERT_EQ(items.size(), 3u);
  // The second record is left out and the other two are swapped, which shows that saving writes
  // just the given list and merges nothing from the old file.
  std::vector<FavouriteItem> edited = {items[2], items[0]};
  ASSERT_TRUE(FavouritesManager::save_favourites(edited));
  EXPECT_EQ(read(path()), "third\nfirst\n");

  // An empty list is a valid save that leaves a file of no bytes. The backup then holds the result
  // of the previous save, not the three lines from the start.
  ASSERT_TRUE(FavouritesManager::save_favourites({}));
  EXPECT_EQ(read(path()), "");
  EXPECT_EQ(read(backup()), "third\nfirst\n");
}

TEST_F(FavouritesFileTest, MissingAndUnreadableFilesLoadNothing) {
  platform::LogCapture capture;
  EXPECT_TRUE(FavouritesManager::load_favourites().empty());
  EXPECT_TRUE(capture.contains("FavouritesManager: File not found at: " + path()));

  // The path now exists but cannot be read as a file, so the load takes the second failure branch
  // with its own message.
  std::filesystem::create_directories(path());  // a folder where the file should be
  EXPECT_TRUE(FavouritesManager::load_favourites().empty());
  EXPECT_TRUE(capture.contains("FavouritesManager: Failed to open file: "));
}

TEST_F(FavouritesFileTest, SaveWithoutOldFileMakesNoBackup) {
  // Saving does not create the folder itself, as the next test shows, so it has to be there first.
  std::filesystem::create_directories(data_folder());
  ASSERT_TRUE(FavouritesManager::save_favourites({*FavouriteItem::from_line("|1|a||x|a.p8|A")}));
  EXPECT_EQ(read(path()), "|1|a||x|a.p8|A\n");
  EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(FavouritesFileTest, SaveIntoMissingFolderFails) {
  platform::LogCapture capture;
  EXPECT_FALSE(FavouritesManager::save_favourites({*FavouriteItem::from_line("x")}));
  EXPECT_TRUE(capture.contains("FavouritesManager: Failed to write file: "));
}

TEST_F(FavouritesFileTest, FailedBackupDoesNotStopAnAtomicSave) {
  write(path(), "old\n");
  // The file inside makes the backup path a folder that is not empty, so no plain file can take
  // its place.
  write(backup() + "/blocker", "");  // the backup path is a folder that cannot be replaced
  platform::LogCapture capture;
  ASSERT_TRUE(FavouritesManager::save_favourites({*FavouriteItem::from_line("new")}));
  EXPECT_TRUE(capture.contains("FavouritesManager: Warning - Failed to create backup: "));
  EXPECT_EQ(read(path()), "new\n");
}

TEST_F(FavouritesFileTest, LinkedFileIsWrittenThroughAndStaysALink) {
  const std::string target = testsupport::make_temp_dir("fav-target") + "/favourites.txt";
  write(target, "old\n");
  std::filesystem::create_directories(data_folder());
  // Replacing the path itself would turn the link into an ordinary file and leave the target with
  // the old text. The backup belongs next to the link, not next to the target.
  std::filesystem::create_symlink(target, path());
  ASSERT_TRUE(FavouritesManager::save_favourites({*FavouriteItem::from_line("new")}));
  EXPECT_TRUE(std::filesystem::is_symlink(path()));
  EXPECT_EQ(read(target), "new\n");
  EXPECT_EQ(read(backup()), "old\n");
}

TEST_F(FavouritesFileTest, NoBackupAndNoSafeRewriteLeavesTheOldFile) {
  // A linked file can only be rewritten in place; without a backup that is not risked.
  const std::string target = testsupport::make_temp_dir("fav-target") + "/favourites.txt";
  write(target, "old\n");
  std::filesystem::create_directories(data_folder());
  std::filesystem::create_symlink(target, path());
  write(backup() + "/blocker", "");
  platform::LogCapture capture;
  EXPECT_FALSE(FavouritesManager::save_favourites({*FavouriteItem::from_line("new")}));
  EXPECT_TRUE(capture.contains("FavouritesManager: Failed to write file: "));
  EXPECT_EQ(read(target), "old\n");

  // With the backup in place, the file is rewritten in place instead.
  std::filesystem::remove_all(backup());
  // The refused save left the target alone, so this one can still back up "old".
  EXPECT_TRUE(FavouritesManager::save_favourites({*FavouriteItem::from_line("new")}));
  EXPECT_EQ(read(path()), "new\n");
  EXPECT_EQ(read(backup()), "old\n");
}

TEST_F(FavouritesFileTest, RealPico8FileRoundTripsLineForLine) {
  const std::string original = read(testsupport::shared_testdata("userdata/ud_mphelp_favourites.txt"));
  ASSERT_FALSE(original.empty());
  auto items = FavouritesManager::parse_favourites(original);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].cart_id, "15133");
  EXPECT_EQ(items[0].key, "11722");
  EXPECT_EQ(items[0].author, "noel");
  EXPECT_EQ(items[0].filename, "");
  EXPECT_EQ(items[0].name, "celeste 1.0 (fixed for p8 v0.1.2)");

  std::filesystem::create_directories(data_folder());
  ASSERT_TRUE(FavouritesManager::save_favourites(items));
  // Every line comes back with its padding, only its line end becomes a line feed.
  std::string expected = original;
  // The expected text would keep blank lines, while loading drops them, so this comparison suits
  // only a sample file that has none.
  std::erase(expected, '\r');
  if (!expected.empty() && expected.back() != '\n') expected += '\n';
  EXPECT_EQ(read(path()), expected);
  EXPECT_EQ(raw_lines(FavouritesManager::load_favourites()), raw_lines(items));
}

}  // namespace
