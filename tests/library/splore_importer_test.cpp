// The BBS importer: PICO-8's own listing sheets and crafted ones, searches answered by a loopback
// BBS, the downloaded carts from .nfo files, marking rows, importing into a real favourites file,
// copying into a folder, and the messages.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "editor_fixture.h"
#include "library/bbs_addresses.h"
#include "library/downloaded_carts.h"
#include "library/listing_sheet.h"
#include "library/splore_importer.h"
#include "platform/android/test_bridge.h"
#include "loopback_http_server.h"
#include "platform/media/png.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "runtime/boot/zip_chooser.h"
#include "runtime/pico_boot_manager.h"
#include "support/temp_home.h"
#include "widgets/ui_utils.h"

namespace {

using namespace editortest;
using library::CartRecord;
using library::SploreCartItem;
using library::SploreImporter;
using platform::media::Image;
namespace fs = platform::fs;

using Cell = std::array<std::string, 5>;

// A listing sheet of `cells` (empty first line: an empty cell), 8 to a row, each thumbnail filled
// with its index in red.
Image make_sheet(const std::vector<Cell>& cells, int width = 1024) {
  // Rounds up to whole rows: 8 cells give (8+7)/8 = 1 row, 16 give 2. No cells give 0, which the
  // next line raises to 1 so that the sheet never has zero height.
  const int rows = int((cells.size() + 7) / 8);
  Image sheet(width, std::max(1, rows) * 136);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int r = int(i / 8), c = int(i % 8);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) sheet.set_pixel(128 * c + x, 136 * r + y, {std::uint8_t(i), 0, 0, 255});
    // The five text lines sit in pixel rows 128 to 132 of the cell, one byte per pixel in the
    // green channel. The x offset is not clipped to the cell, so a text over 128 bytes runs into
    // the next cell unless the cell is the last of its row.
    for (int k = 0; k < 5; ++k)
      for (std::size_t x = 0; x < cells[i][std::size_t(k)].size(); ++x)
        sheet.set_pixel(128 * c + int(x), 136 * r + 128 + k, {0, std::uint8_t(cells[i][std::size_t(k)][x]), 0, 255});
  }
  return sheet;
}

// A picture that fails to encode becomes an empty string, so a test using it would serve an empty
// body and fail at its row count, not here.
std::string png_of(const Image& image) {
  auto bytes = platform::media::encode_png(image);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Cart i has post id 70000 + i, and its title, author and file names carry i too, so a test can
// tell from any field which cell a row came from. With first = 32 the cells go on as Cart 32, Cart
// 33 and so on, which is how a second page is made.
std::vector<Cell> numbered_cells(int n, int first = 0) {
  std::vector<Cell> cells;
  for (int i = first; i < first + n; ++i) {
    const std::string id = std::to_string(70000 + i);
    cells.push_back({"333 " + id + " 1794 0 0 2024-05-01 10:00:00", "Cart " + std::to_string(i),
                     "maker" + std::to_string(i), "cart" + std::to_string(i) + "-0", "cart" + std::to_string(i)});
  }
  return cells;
}

TEST(ListingSheet, Pico8SheetsHold32CartsEach) {
  struct Expect {
    std::size_t index;
    std::string post_id, cat_id, title, author, filename, basename, datetime;
  };
  const struct {
    const char* file;
    std::vector<Expect> carts;
  } sheets[] = {
      {"listing/splore_mphelp_top.pip.png",
       {{0, "67094", "333", "mapuzzle", "egordorichev", "mapuzzle-2", "mapuzzle", "2019-09-04 06:07:57"},
        {7, "55085", "55128", "Valdi: Shadows", "beepyeah", "55128", "55085", "2018-08-14 14:21:04"},
        {31, "22637", "22638", "Man takes a photo of himself every day for eight years", "emu", "22638", "22637",
         "2016-06-10 23:09:17"}}},
      {"listing/splore_mphelp_new.pip.png",
       {{0, "67309", "333", "yehaw", "ScrubSandwich", "yehaw-0", "yehaw", "2019-09-05 22:29:13"},
        {31, "66928", "333", "Celeste: Use the berry!", "itsabrody", "celesteusetheberry-0", "celesteusetheberry",
         "2019-08-24 22:26:38"}}},
  };
  for (const auto& s : sheets) {
    SCOPED_TRACE(s.file);
    auto sheet = platform::media::load_png(testsupport::shared_testdata(s.file));
    ASSERT_TRUE(sheet);
    const std::vector<CartRecord> carts = library::decode_listing_sheet(*sheet);
    // Fatal on purpose: the loop below indexes up to cart 31, which must exist.
    ASSERT_EQ(carts.size(), 32u);
    for (const Expect& e : s.carts) {
      const CartRecord& c = carts[e.index];
      EXPECT_EQ(c.post_id, e.post_id);
      EXPECT_EQ(c.cat_id, e.cat_id);
      EXPECT_EQ(c.title, e.title);
      EXPECT_EQ(c.author, e.author);
      EXPECT_EQ(c.filename, e.filename);
      EXPECT_EQ(c.basename, e.basename);
      EXPECT_EQ(c.datetime, e.datetime);
      ASSERT_TRUE(c.thumbnail);
      EXPECT_EQ(c.thumbnail->width, 128);
      EXPECT_EQ(c.thumbnail->height, 128);
      // The same point in sheet coordinates. Cart 31 is in column 7 of row 3, so (40, 70) in its
      // thumbnail is (128·7 + 40, 136·3 + 70) = (936, 478) in the sheet.
      const int x = 128 * int(e.index % 8) + 40, y = 136 * int(e.index / 8) + 70;
      EXPECT_EQ(c.thumbnail->pixel(40, 70), sheet->pixel(x, y)) << "the cell's own picture";
    }
  }
}

TEST(ListingSheet, CraftedSheets) {
  // 16 cells, of which the 3rd and the 10th are empty: 14 carts.
  std::vector<Cell> cells = numbered_cells(16);
  // An empty first line alone makes a cell empty; the other four lines of this cell are still
  // filled in. Each skipped cell shifts the later carts down by one, so from here to the 10th
  // cell, cell n is cart n − 1.
  cells[2][0] = "";
  cells[9][0] = "";
  cells[4][0] = "5  99 a b c d";   // a double space: post id empty, 6 fields
  cells[5][0] = "7 42";            // no date
  cells[6][1] = "  Spaced  ";      // trimmed
  // Cell 7 is the last of its row, so the 12 bytes past 128 fall beyond the right edge of the
  // sheet and cannot spoil a neighbour's text.
  cells[7][2] = std::string(140, 'x');  // longer than the cell: 128 bytes
  cells[8][1] = "Caf\xc3\xa9";
  const std::vector<CartRecord> carts = library::decode_listing_sheet(make_sheet(cells));
  ASSERT_EQ(carts.size(), 14u);
  EXPECT_EQ(carts[0].post_id, "70000");
  EXPECT_EQ(carts[2].post_id, "70003") << "the empty cell is skipped";
  EXPECT_EQ(carts[3].post_id, "");
  EXPECT_EQ(carts[3].cat_id, "5");
  EXPECT_EQ(carts[3].datetime, "c d") << "fields 5 and 6 of 5, '', 99, a, b, c, d";
  // Two fields are enough for the category and the post id. The date is then unset, which is
  // different from an empty string.
  EXPECT_EQ(carts[4].post_id, "42");
  EXPECT_FALSE(carts[4].datetime);
  EXPECT_EQ(carts[5].title, "Spaced");
  EXPECT_EQ(carts[6].author, std::string(128, 'x'));
  EXPECT_EQ(carts[7].title, "Café");
  // The red value is the cell's own index. Cart 7 comes from cell 8 because cell 2 was skipped, so
  // the picture must have moved along with the text.
  EXPECT_EQ(carts[7].thumbnail->pixel(0, 0).r, 8);

  // Cells past a narrow picture read as empty.
  EXPECT_EQ(library::decode_listing_sheet(make_sheet(numbered_cells(8), 256)).size(), 2u);
  // Bytes that are no picture give an empty list, the same result as a sheet without carts, so a
  // caller cannot tell the two apart by the list alone.
  const std::string junk = "<html>not a sheet</html>";
  EXPECT_TRUE(library::decode_listing_sheet(std::span<const std::uint8_t>(
                                                reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()))
                  .empty());
}

TEST(BbsAddresses, RequestAndPostPage) {
  // bbs_host() returns a reference to a shared setting, so the old value is put back at the end.
  // The checks between are all non-fatal, which lets the last line run even when one of them
  // fails.
  const std::string saved = library::bbs_host();
  library::bbs_host() = "https://bbs.example";
  EXPECT_EQ(library::listing_request_url("by", "zep & co", 64),
            "https://bbs.example/bbs/cpost_lister3.php?max=32&start_index=64&cat=7&search=by:zep%20%26%20co"
            "&version=000207r&cfil=0");
  EXPECT_EQ(library::post_page_url("12345"), "https://bbs.example/bbs/?pid=12345");
  // The id is escaped as a query value: slashes become %2F and the question mark %3F, so it cannot
  // change the path or start a new query. An empty id gives no address at all.
  EXPECT_EQ(library::post_page_url("a/../b?c"), "https://bbs.example/bbs/?pid=a%2F..%2Fb%3Fc");
  EXPECT_EQ(library::post_page_url(""), "");
  library::bbs_host() = saved;
}

TEST(DownloadedCarts, ListingCommandAndNewestPerCart) {
  // A quote inside a single-quoted shell word is written by closing the word, adding an escaped
  // quote and opening it again. The wildcards stay outside the quotes, since the shell would not
  // expand them inside.
  EXPECT_EQ(library::nfo_listing_command("/x/it's here/bbs/"),
            "ls -1t '/x/it'\\''s here/bbs/'*/*.nfo | head -n 100");
  // The input is taken as newest first, so the first line for a cart wins: 123.nfo and
  // temp-123.nfo are the same cart and the second is dropped. The prefix alone drops nothing, as
  // temp-x.nfo has no rival and stays. Blanks around a path and empty lines are removed.
  EXPECT_EQ(library::newest_nfo_paths("  /b/1/123.nfo\n\n/b/0/temp-123.nfo\n/b/carts/celeste.nfo \n/b/carts/temp-x.nfo"),
            (std::vector<std::string>{"/b/1/123.nfo", "/b/carts/celeste.nfo", "/b/carts/temp-x.nfo"}));
  std::string many;
  for (int i = 0; i < 80; ++i) many += "/b/carts/c" + std::to_string(i) + ".nfo\n";
  EXPECT_EQ(library::newest_nfo_paths(many).size(), 50u);
}

// Runs the importer against a loopback BBS and a downloads folder of its own. open() has to come
// before search(), mark() and settle(), because these use the importer pointer, which is null
// until then.
class SploreImporterTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    saved_host = library::bbs_host();
    library::bbs_host() = server.url("");
    // Ends in a slash, so the tests append relative names to it directly.
    bbs = data_folder() + "/bbs/";
  }
  // The shared settings are undone here and not at the end of each test, because a fatal check
  // leaves the test body early.
  void TearDown() override {
    tree->set_text_input_hook(nullptr);  // a test's hook may hold what the test body held
    // The bridge is a local variable of the test body, so the registered pointer must not outlive
    // that test.
    platform::android::set_bridge(nullptr);
    library::bbs_host() = saved_host;
    runtime::set_picker_override(std::nullopt);
    EditorTest::TearDown();
  }
  SploreImporter* open() {
    importer = SploreImporter::open(*tree);
    frame();
    settle();
    return importer;
  }
  // Until the worker's listing and the BBS's answers have come in.
  void settle() {
    // Polls for at most 300 rounds with 5 ms of sleep in each, and leaves as soon as no request is
    // in flight and the search button is enabled again. Running out of rounds is not reported
    // here; the caller's own checks would then fail on the missing rows.
    for (int i = 0; i < 300; ++i) {
      platform::WorkerPool::shared().wait_idle();
      frame();
      if (!importer->request().in_flight() && !importer->search_button()->is_disabled()) break;
      platform::sleep_ms(5);
    }
    frames(2);
  }
  void search(const std::string& user, int type = SploreImporter::LIKED) {
    // Choosing another type lays the rows out again and drops the marks, so the control is left
    // alone when the type already fits. A call without a type goes back to LIKED, even after a
    // search of another kind.
    if (importer->type_control()->selected() != type) importer->type_control()->choose(type);
    importer->username_field()->set_text(user);
    importer->search_button()->press();
    settle();
  }
  // The answer is tied to the path without its query, so the same sheet comes back whatever
  // start_index asks for. A test that loads a further page must first call this again with the
  // matching first cart.
  void serve(int carts, int first = 0) { server.serve_path("/bbs/cpost_lister3.php", png_of(make_sheet(numbered_cells(carts, first)))); }
  // The frame between focusing and the key lets the list finish moving the focus, so that Enter
  // reaches the wanted row.
  void mark(int entry) {
    importer->focus_entry(entry);
    frame();
    key("Enter");
    frame();
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& r : importer->current_items) out.push_back(static_cast<const CartRecord&>(*r).title);
    return out;
  }
  // Null when no modal window is open or when the top one is of another kind, such as a folder
  // chooser.
  widgets::DialogOverlay* message() const { return dynamic_cast<widgets::DialogOverlay*>(tree->top_modal_window()); }
  // Joins title and text with a colon, so one comparison covers both. Without a message the result
  // is "(none)", which makes a missing dialog show up as a readable mismatch and not as a null
  // access.
  std::string message_text() const {
    auto* d = message();
    return d && d->name() == widgets::MESSAGE_DIALOG_NAME ? d->title() + ": " + d->text_label()->text() : "(none)";
  }
  // Enter goes to whatever the dialog has focused, so a frame runs first to let it take the focus,
  // and two more let it close.
  void dismiss() {
    frame();
    key("Enter");
    frames(2);
  }
  void nfo(const std::string& relative, const std::string& text, int age_seconds = 0) {
    const std::string path = bbs + relative;
    write(path, text);
    // The list is ordered by modification time. Files written in the same moment could tie, so the
    // age is set explicitly; a larger number means an older file.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(age_seconds));
  }

  nettest::LoopbackHttpServer server;
  std::string saved_host;
  std::string bbs;
  SploreImporter* importer = nullptr;
};

TEST_F(SploreImporterTest, OpensOnTheDownloadedCartsNewestFirstOnePerCart) {
  // By age the files run 123 (5 s), temp-12345 (10 s), empty (50 s), celeste (100 s), temp-123
  // (200 s), 12345 (300 s). For cart 123 the plain file is the newer one and for 12345 the temp
  // one, so both directions of the choice are covered.
  nfo("1/12345.nfo", "lid: 12345\nmid: 12345\ntitle: Old Twelve\nauthor: a\n", 300);
  nfo("1/temp-12345.nfo", "lid: 12345\nmid: 12345\ntitle: New Twelve\nauthor: a\n", 10);
  nfo("0/123.nfo", "lid: 123\ntitle: Newer 123\n", 5);
  nfo("0/temp-123.nfo", "lid: 123\ntitle: Older 123\n", 200);
  nfo("carts/celeste.nfo", "lid: celeste\nmid: 4567\ntitle: Celeste\nauthor: noel\n", 100);
  // An empty file is listed by the shell like the others but must not become a row.
  nfo("carts/empty.nfo", "", 50);
  ASSERT_TRUE(fs::make_dirs(bbs + "carts"));
  // The pictures have different widths, 64 and 20, so the checks below can tell which one was
  // loaded for a row.
  ASSERT_TRUE(platform::media::save_png(Image(64, 32), bbs + "carts/4567.p8.png"));
  ASSERT_TRUE(platform::media::save_png(Image(20, 10), bbs + "1/12345.p8.png"));
  open();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Newer 123", "New Twelve", "Celeste"}));
  const auto& celeste = static_cast<const CartRecord&>(*importer->current_items[2]);
  EXPECT_EQ(celeste.post_id, "celeste");
  EXPECT_EQ(celeste.basename, "4567");
  EXPECT_EQ(celeste.target_path, bbs + "carts/celeste.nfo");
  ASSERT_TRUE(celeste.thumbnail) << "the mid names the picture when the lid is not a number";
  EXPECT_EQ(celeste.thumbnail->width, 64);
  const auto& twelve = static_cast<const CartRecord&>(*importer->current_items[1]);
  // The row comes from temp-12345.nfo, yet its picture is 12345.p8.png: the name is built from the
  // cart's id and not from the name of the .nfo file.
  ASSERT_TRUE(twelve.thumbnail);
  EXPECT_EQ(twelve.thumbnail->width, 20);
  EXPECT_FALSE(static_cast<const CartRecord&>(*importer->current_items[0]).thumbnail);
  EXPECT_EQ(static_cast<const CartRecord&>(*importer->current_items[0]).author, "Unknown");
  // The offset counts the rows shown, here the three downloaded carts, not the six .nfo files.
  EXPECT_EQ(importer->_current_offset, 3);
  EXPECT_EQ(importer->search_button()->text(), SploreImporter::SEARCH_CAPTION);
  EXPECT_FALSE(importer->search_button()->is_disabled());
  EXPECT_EQ(focus(), importer->username_field()) << "the field got its tap";
  // The focused cart's picture behind the list.
  importer->focus_entry(2);
  frame();
  ASSERT_TRUE(importer->background_art()->texture());
  EXPECT_EQ(importer->background_art()->texture()->width(), 64);
}

TEST_F(SploreImporterTest, ABbsFolderWithQuotesAndSpacesIsListed) {
  // Each of these characters means something to a shell: the single quote ends a quoted word, the
  // space splits one, and a dollar sign would be expanded inside double quotes.
  const std::string odd = testsupport::make_temp_dir("it's a \"docs\" $dir");
  setenv("XDG_DOCUMENTS_DIR", odd.c_str(), 1);
  write(platform::paths::public_folder() + "/data/bbs/carts/x.nfo", "lid: x\ntitle: Odd\n");
  const auto paths = library::list_nfo_paths(platform::paths::public_folder() + "/data/bbs/");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], platform::paths::public_folder() + "/data/bbs/carts/x.nfo");
  // A folder that does not exist gives an empty list and no failure.
  EXPECT_TRUE(library::list_nfo_paths(odd + "/nothing/").empty());
}

TEST_F(SploreImporterTest, PicturesOnlyFromPlainFileNames) {
  CartRecord c;
  c.target_path = bbs + "carts/x.nfo";
  // An id with slashes is refused outright. Joined to the folder it would name a file somewhere
  // else.
  c.post_id = "../../../etc/x";
  EXPECT_EQ(library::downloaded_cart_picture(c), "");
  c.post_id = "42";
  c.basename = "4567";
  // No such file has been written, so the function only builds the name; whether the picture
  // exists is for the caller to find out. The folder is that of the .nfo file.
  EXPECT_EQ(library::downloaded_cart_picture(c), bbs + "carts/42.p8.png") << "both numbers: the post id";
  c.target_path.reset();
  EXPECT_EQ(library::downloaded_cart_picture(c), "") << "a network cart has no picture here";
}

TEST_F(SploreImporterTest, ASearchSendsTheExactQueryAndAFullPageOffersMore) {
  open();
  serve(31);
  search("zep & co", SploreImporter::BY_AUTHOR);
  EXPECT_EQ(importer->user_label()->text(), "Author:");
  EXPECT_EQ(importer->username_field()->placeholder(), "Author");
  // Exactly one request also shows that opening the importer asks the BBS nothing; the first list
  // comes from the downloads folder.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0],
            "/bbs/cpost_lister3.php?max=32&start_index=0&cat=7&search=by:zep%20%26%20co&version=000207r&cfil=0");
  EXPECT_EQ(rows(importer), 31);
  EXPECT_FALSE(importer->has_end_button()) << "31 carts: the last page";
  EXPECT_TRUE(importer->copy_button()->is_disabled());
  EXPECT_EQ(importer->_current_username, "zep & co");
  EXPECT_EQ(importer->_current_type, "by");

  // A page holds at most 32 carts, the max of the query. Getting all 32 is the only sign that
  // there may be more, which is why 31 above gave no button and 32 here does.
  serve(32);
  search("  zep  ", SploreImporter::FAVOURITES);
  EXPECT_EQ(importer->user_label()->text(), "User:");
  EXPECT_EQ(server.requests().back(),
            "/bbs/cpost_lister3.php?max=32&start_index=0&cat=7&search=fav:zep&version=000207r&cfil=0");
  EXPECT_EQ(rows(importer), 32);
  EXPECT_EQ(importer->end_button_name(), SploreImporter::NETWORK_LOAD_MORE);
  EXPECT_EQ(importer->end_button_caption(), "⬇ Load More");

  // The next page is appended; its own full page offers one more.
  serve(32, 32);
  importer->focus_entry(library::ListEditorBase::LAST_ENTRY);
  frame();
  ASSERT_EQ(focus_name(), SploreImporter::NETWORK_LOAD_MORE);
  tree->push_event(pin::make_key("Enter", true));  // no frame yet: the answer cannot be in
  EXPECT_EQ(importer->end_button_caption(), "⏳ Loading...");
  EXPECT_TRUE(importer->_is_loading_more);
  tree->push_event(pin::make_key("Enter", false));
  settle();
  // The next page starts at the number of carts already loaded, 32, and keeps the user name and
  // type of the search that filled the list.
  EXPECT_EQ(server.requests().back(),
            "/bbs/cpost_lister3.php?max=32&start_index=32&cat=7&search=fav:zep&version=000207r&cfil=0");
  EXPECT_EQ(rows(importer), 64);
  EXPECT_EQ(titles()[32], "Cart 32");
  EXPECT_EQ(importer->_current_offset, 64);
  EXPECT_EQ(importer->end_button_caption(), "⬇ Load More");
  EXPECT_FALSE(importer->_is_loading_more);
  // A controller's B presses it too, as it does the fixed controls.
  serve(32, 64);
  importer->focus_entry(library::ListEditorBase::LAST_ENTRY);
  frame();
  tree->push_event(pin::make_gamepad_button(0, "b", true));
  EXPECT_TRUE(importer->_is_loading_more);
  tree->push_event(pin::make_gamepad_button(0, "b", false));
  settle();
  EXPECT_EQ(rows(importer), 96);

  // An empty user name searches nothing.
  const std::size_t sent = server.requests().size();
  search("   ");
  EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(SploreImporterTest, TheUserNameFieldSearchesOnEnterAndHandsTheKeyboardBack) {
  platform::android::TestBridge bridge;
  platform::android::set_bridge(&bridge);
  std::vector<std::string> keyboard;
  // Records each call as one string, with the text given along on showing, so the order of calls
  // and the text can both be checked.
  tree->set_text_input_hook([&](bool show, const std::string& text) { keyboard.push_back(show ? "show:" + text : "hide"); });
  open();
  ASSERT_EQ(focus(), importer->username_field());
  EXPECT_EQ(keyboard.back(), "show:") << "the field's tap on opening";
  serve(2);
  for (const char* k : {"Z", "E", "P"}) tree->push_event(pin::make_key(k, true, 0, char32_t(std::tolower(k[0]))));
  EXPECT_EQ(importer->username_field()->text(), "zep");
  key("Enter");
  settle();
  ASSERT_FALSE(server.requests().empty());
  EXPECT_NE(server.requests().back().find("search=like:zep&"), std::string::npos);
  EXPECT_EQ(rows(importer), 2);

  // Leaving the field hides both keyboards; a controller's A (or B) on it is a tap again.
  const int hides = bridge.keyboard_hides;
  importer->search_button()->grab_focus();
  EXPECT_GT(bridge.keyboard_hides, hides);
  EXPECT_EQ(keyboard.back(), "hide");
  importer->username_field()->grab_focus();
  // The caret is put at the start and the record emptied, so that a caret at 3 and a "show:zep"
  // can only come from the button press below.
  importer->username_field()->set_caret(0);
  keyboard.clear();
  pad("b");
  EXPECT_EQ(importer->username_field()->caret(), 3) << "the caret at the end";
  ASSERT_FALSE(keyboard.empty());
  EXPECT_EQ(keyboard.back(), "show:zep");
}

TEST_F(SploreImporterTest, AFailedRequestLeavesTheListAndSaysSoInTheLog) {
  open();
  serve(5);
  search("zep");
  ASSERT_EQ(rows(importer), 5);
  platform::LogCapture log;
  // The good path goes on serving five carts, so the failing answer gets a path of its own and the
  // host is moved there. The expected five rows are then the old ones, kept.
  server.serve_path("/elsewhere/bbs/cpost_lister3.php", "gone", 404);
  library::bbs_host() = server.url("/elsewhere");
  search("zep");
  EXPECT_TRUE(log.contains("BBS request failed. Result: 0, HTTP: 404"));
  EXPECT_EQ(rows(importer), 5);
  EXPECT_EQ(importer->search_button()->text(), SploreImporter::SEARCH_CAPTION);
  EXPECT_FALSE(importer->search_button()->is_disabled());

  // Nothing listens on this port, so no HTTP answer arrives and the logged status is 0, unlike the
  // 404 above, which was a complete answer.
  library::bbs_host() = "http://127.0.0.1:" + std::to_string(nettest::closed_port());
  search("zep");
  EXPECT_TRUE(log.contains("BBS request failed. Result: 2, HTTP: 0"));
  EXPECT_EQ(rows(importer), 5);
}

TEST_F(SploreImporterTest, ImportPutsNewLinesOnTopAndKeepsEveryOldLine) {
  // Holds what a rewrite could easily lose: an empty line, a line of blanks, a line with unknown
  // contents and a CRLF ending. The fields are post id, basename, an empty one, author, filename
  // and title.
  const std::string old_text = "|70001|cart1||maker1|cart1-0|Cart 1\n\n  \n|x|y||z|w|v\r\n";
  write(favourites_path(), old_text);
  open();
  importer->_on_import_selected();
  EXPECT_EQ(message_text(), "None Selected: No carts selected");
  dismiss();
  EXPECT_EQ(focus(), importer->close_button());

  serve(4);
  search("zep");
  mark(2);
  mark(1);  // already in the file
  auto* row = dynamic_cast<SploreCartItem*>(importer->entry_control(2));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->is_selected);
  EXPECT_EQ(row->mark_label()->text(), SploreCartItem::MARKED);
  importer->import_button()->press();
  EXPECT_EQ(message_text(), "Imported carts: ✓ Imported 1!\n Already in list: 1");
  // The new line goes before the old text, which follows byte for byte. Cart 1 is left out because
  // its line is already there.
  EXPECT_EQ(read(favourites_path()), "|70002|cart2||maker2|cart2-0|Cart 2\n" + old_text);
  EXPECT_EQ(read(favourites_path() + ".bak"), old_text);
  EXPECT_TRUE(importer->_is_dirty);
  dismiss();
  EXPECT_EQ(focus(), importer->close_button());

  // The marks survive an import. Both carts are now in the file, so a second press finds nothing
  // to add and says so with another title.
  importer->import_button()->press();
  EXPECT_EQ(message_text(), "No Action: ✓ Already in list");
  dismiss();
  importer->clear_button()->press();
  EXPECT_TRUE(importer->marked_records().empty());
  EXPECT_FALSE(row->is_selected);
}

TEST_F(SploreImporterTest, ImportWithoutAFavouritesFileCreatesIt) {
  open();
  serve(3);
  search("zep");
  mark(0);
  mark(2);
  importer->import_button()->press();
  EXPECT_EQ(message_text(), "Imported carts: ✓ Imported 2!\n Already in list: 0");
  // The new lines keep the order of the list. With no earlier file there is nothing to back up, so
  // no .bak may appear.
  EXPECT_EQ(read(favourites_path()), "|70000|cart0||maker0|cart0-0|Cart 0\n|70002|cart2||maker2|cart2-0|Cart 2\n");
  EXPECT_FALSE(fs::exists(favourites_path() + ".bak"));
}

TEST_F(SploreImporterTest, AnUnwritableFavouritesFileAbortsTheImport) {
  ASSERT_TRUE(fs::make_dirs(favourites_path()));  // a folder where the file should be
  open();
  serve(2);
  search("zep");
  mark(0);
  importer->import_button()->press();
  // rfind with position 0 tests only the beginning of the text. The error number that follows
  // depends on the system, so the rest is checked separately.
  EXPECT_EQ(message_text().rfind("Backup Failed: ❌ Could not create backup of favourites.txt (error ", 0), 0u)
      << message_text();
  EXPECT_NE(message_text().find(").\nImport aborted."), std::string::npos);
  EXPECT_FALSE(importer->_is_dirty);
}

TEST_F(SploreImporterTest, CopyToFolderCopiesTheDownloadedPicturesAndRemembersTheFolder) {
  nfo("carts/celeste.nfo", "lid: celeste\nmid: 4567\ntitle: Celeste\n", 30);
  nfo("carts/jelpi.nfo", "lid: jelpi\ntitle: Jelpi\n", 20);  // no picture
  ASSERT_TRUE(platform::media::save_png(Image(8, 8), bbs + "carts/4567.p8.png"));
  const std::string target = testsupport::make_temp_dir("copies");
  // The folder is set beforehand, so the chooser can be confirmed at once without walking through
  // folders.
  runtime::PicoBootManager::set_setting("settings", "target_copy_path", target);
  // The in-app chooser is part of the window tree, so the test can press its button; a system
  // dialog would be out of its reach.
  runtime::set_picker_override(runtime::PickerKind::IN_APP);
  open();
  ASSERT_EQ(titles(), (std::vector<std::string>{"Jelpi", "Celeste"}));
  mark(0);
  mark(1);
  importer->copy_button()->press();
  runtime::ZipChooser* chooser = importer->folder_picker().chooser();
  ASSERT_NE(chooser, nullptr) << "the in-app folder chooser";
  frame();
  ASSERT_NE(chooser->choose_button(), nullptr);
  chooser->choose_button()->press();
  frames(2);
  // Celeste's picture is found through its mid, 4567, and copied under that name. Jelpi has none
  // and counts as failed without stopping the other copy.
  EXPECT_EQ(message_text(), "Copy Results: Copied: 1\n Failed 1\n");
  EXPECT_TRUE(fs::is_file(target + "/4567.p8.png"));
  EXPECT_EQ(runtime::PicoBootManager::get_setting("settings", "target_copy_path", "").as_string(), target);
  dismiss();

  // A marked network cart has no file here.
  serve(1);
  search("zep");
  EXPECT_TRUE(importer->copy_button()->is_disabled());
  importer->copy_button()->press();
  EXPECT_EQ(importer->folder_picker().chooser(), nullptr) << "the copy button is off for network carts";
  mark(0);
  // Enabled by force to reach the copy itself: a network cart has no local path, so it must be
  // counted as failed and not end in an error.
  importer->copy_button()->set_disabled(false);
  importer->copy_button()->press();
  ASSERT_NE(importer->folder_picker().chooser(), nullptr);
  frame();
  importer->folder_picker().chooser()->choose_button()->press();
  frames(2);
  EXPECT_EQ(message_text(), "Copy Results: Copied: 0\n Failed 1\n");
}

TEST_F(SploreImporterTest, RowsAreMarkedByATapAndNotByAHoldOrADrag) {
  open();
  serve(3);
  search("zep");
  auto* row = dynamic_cast<SploreCartItem*>(importer->entry_control(1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name_label()->text(), "Cart 1");
  EXPECT_EQ(row->author_label()->text(), "maker1");
  EXPECT_EQ(row->mark_label()->text(), SploreCartItem::UNMARKED);
  const platform::Rect r = row->name_label()->global_rect();
  const platform::Vec2 p{r.x + r.w / 2, r.y + r.h / 2};
  struct Case {
    const char* what;
    double hold;
    float move;
    bool marked_after;
  };
  // The cases build on each other, each starting from the mark the last one left. Moving 10 pixels
  // still counts as a tap while 30 is a drag, and 0.1 s is a tap while 0.45 s is a hold. The last
  // two start unmarked and must stay so.
  const Case cases[] = {
      {"a tap marks", 0.1, 0, true},      {"a second tap unmarks", 0.1, 10, false},
      {"a hold does not", 0.45, 0, false}, {"a drag does not", 0.1, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, true, p, pin::MASK_LEFT));
    seconds(c.hold);
    const platform::Vec2 q{p.x + c.move, p.y};
    // The move is sent before the release, as a real pointer would do it. The button mask stays
    // set, which makes it a drag and not a hover.
    if (c.move > 0) tree->push_event(pin::make_mouse_motion(q, q - p, pin::MASK_LEFT));
    tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, false, q, 0));
    frames(2);
    EXPECT_EQ(row->is_selected, c.marked_after);
  }
  const platform::Color blue(0.442f, 0.479f, 1.0f, 1), green(0.6f, 1.0f, 0.6f, 1);
  importer->focus_entry(1);
  frame();
  EXPECT_EQ(row->style().border, blue);
  EXPECT_EQ(row->name_label()->color(), blue);
  key("Enter");
  frame();
  EXPECT_TRUE(row->is_selected);
  // The focus colour hides the mark colour, so the focus has to move to another row before the
  // green border can be seen.
  importer->focus_entry(0);
  frame();
  EXPECT_EQ(row->style().border, green) << "marked, not focused";
  EXPECT_EQ(row->style().border_width.top, 2);

  // Choosing another type lays the rows out again: the marks go.
  importer->type_control()->choose(SploreImporter::BY_AUTHOR);
  EXPECT_TRUE(importer->marked_records().empty());
  EXPECT_FALSE(importer->has_end_button());
}

TEST_F(SploreImporterTest, FocusTable) {
  open();
  auto* field = importer->username_field();
  ui::Control *type = importer->type_control(), *search_button = importer->search_button(),
              *close = importer->close_button(), *clear = importer->clear_button(),
              *import = importer->import_button(), *copy = importer->copy_button();
  // Sets the focus directly before each key, so a wrong neighbour fails one line and does not
  // throw off the ones after it.
  auto expect = [&](ui::Control* from, const char* k, ui::Control* to) {
    from->grab_focus();
    key(k);
    EXPECT_EQ(focus(), to) << from->name() << " " << k;
  };
  // Empty list.
  expect(type, "Down", close);
  expect(search_button, "Down", close);
  // With no rows, Up from the footer goes to the header. Once carts are listed the same key leads
  // to a row, as the loop at the end checks.
  expect(close, "Up", field);
  expect(close, "Left", search_button);
  expect(close, "Right", clear);
  expect(clear, "Right", import);
  expect(import, "Right", copy);
  expect(copy, "Right", field);
  expect(copy, "Up", search_button);
  expect(type, "Right", search_button);
  expect(search_button, "Left", type);
  // With carts: the list sits between the header and the footer.
  serve(3);
  search("zep");
  type->grab_focus();
  key("Down");
  EXPECT_EQ(importer->list()->record_of(focus()), 0);
  key("Up");
  EXPECT_EQ(focus(), type) << "the first row leads up to the type";
  importer->focus_entry(1);
  frame();
  key("Left");
  EXPECT_EQ(focus(), search_button);
  importer->focus_entry(2);
  frame();
  key("Down");
  EXPECT_EQ(focus(), close);
  // After a search for network carts the copy button is disabled, yet it still takes the focus and
  // leads up to the last row like the others.
  for (ui::Control* c : {clear, import, copy, close}) {
    c->grab_focus();
    key("Up");
    EXPECT_EQ(importer->list()->record_of(focus()), 2) << c->name();
  }
}

}  // namespace
