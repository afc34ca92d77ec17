// The play statistics editor over real statistics and metadata: the texts, titles and pictures of
// its rows, sorting, the reset with its confirmation, the figures by file, and moving rows.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "library/activity_log_analyzer.h"
#include "library/metadata_cache.h"
#include "library/stats_editor.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "widgets/ui_utils.h"

namespace {

using namespace editortest;
using library::ActivityLogAnalyzer;
using library::ActivityStats;
using library::CartEntry;
using library::PlayCounts;
using library::StatItem;
using library::StatsDetailWindow;
using library::StatsEditor;

// From 3600 seconds on the text changes to hours and minutes and drops the seconds: 7500 = 2·3600
// + 300 gives 2h:05m, while 450 = 7·60 + 30 gives 07m:30s. Launches are padded to three places,
// and a longer count such as 1234 is kept whole.
TEST(StatTexts, TimeAndLaunches) {
  const struct {
    std::int64_t seconds, launches;
    const char* text;
  } cases[] = {
      {450, 12, "07m:30s| 12"}, {7500, 3, "2h:05m|  3"}, {0, 0, "00m:00s|  0"},
      {59, 1, "00m:59s|  1"},   {3600, 100, "1h:00m|100"}, {360000, 1234, "100h:00m|1234"},
  };
  for (const auto& c : cases) EXPECT_EQ(library::stats_text(c.seconds, c.launches), c.text) << c.seconds;
  EXPECT_EQ(library::activity_time_fmt(3599), "59m:59s");
}

// The editor takes its figures from the analyzer's cached data, so publish() has to come before
// open(). Titles come from the metadata cache, which a test fills with _run_enrichment, also
// before opening.
class StatsEditorTest : public EditorTest {
 protected:
  // Stores a copy, so changing the local stats afterwards does not reach the editor; they have to
  // be published again.
  void publish(const ActivityStats& stats) {
    ActivityLogAnalyzer::set_cached_data(std::make_shared<const ActivityStats>(stats));
  }
  StatsEditor* open() {
    editor = StatsEditor::open(*tree);
    frames(2);
    return editor;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : editor->current_items) out.push_back(static_cast<const StatItem&>(*r).name);
    return out;
  }
  // Null when the focus is on anything but a row, so the callers check it before use.
  library::FavouritesItemRow* focused_row() const { return dynamic_cast<library::FavouritesItemRow*>(focus()); }
  // A fatal check needs a function returning void, and it leaves only this helper: the test itself
  // goes on after a failure here.
  static void picture(const std::string& path, int w, int h) {
    ASSERT_TRUE(platform::fs::make_dirs(platform::fs::parent_dir(path)));
    ASSERT_TRUE(platform::media::save_png(platform::media::Image(w, h), path));
  }
  StatsEditor* editor = nullptr;
};

TEST_F(StatsEditorTest, RowsTakeTitlesFromTheMetadataAndPicturesFromTheCartPath) {
  ActivityStats stats;
  // The order is launches, seconds, then the figures by file. The 3 and 7500 come back below as
  // "2h:05m|  3" in the author field, which carries the figures in this editor.
  stats.carts["12345"] = CartEntry{3, 7500, {{"12345.p8.png", PlayCounts{3, 7500}}}};
  stats.carts["jelpi"] = CartEntry{12, 450, {{"jelpi-3.p8", PlayCounts{12, 450}}}};
  stats.carts["celeste"] = CartEntry{2, 30, {{"celeste-2.p8.png", {1, 10}}, {"celeste-3.p8.png", {1, 20}}}};
  stats.carts["lonely"] = CartEntry{1, 3, {}};
  write(data_folder() + "/bbs/1/12345.nfo", "title: Foo\nauthor: Bar\nmid: 12345\n");
  // Reads the .nfo file written just above, so it must run after the write and before the items
  // are made; otherwise the row would show the key 12345 and not Foo.
  library::MetadataCache::_run_enrichment(&stats);
  publish(stats);
  // The two pictures differ in size, so the size of the background tells which one is shown.
  picture(data_folder() + "/bbs/1/12345.p8.png", 160, 205);
  picture(data_folder() + "/bbs/carts/jelpi-3.p8.png", 100, 50);

  const auto items = library::make_stat_items(&stats, library::MetadataCache::cached_metadata().get());
  ASSERT_EQ(items.size(), 4u);
  // Throws for an unknown key, as there is no item to return a reference to; the test then fails
  // with the key as its message.
  auto find = [&](const char* key) -> const StatItem& {
    for (const auto& i : items)
      if (i.base_key == key) return i;
    throw std::runtime_error(key);
  };
  EXPECT_EQ(find("12345").name, "Foo");
  EXPECT_EQ(find("12345").cart_id, "12345");
  EXPECT_EQ(find("12345").author, "2h:05m|  3");
  EXPECT_EQ(find("jelpi").name, "jelpi");
  EXPECT_EQ(find("jelpi").cart_id, "jelpi-3");
  EXPECT_EQ(find("jelpi").filename, "jelpi-3.p8");
  EXPECT_EQ(find("jelpi").author, "07m:30s| 12");
  EXPECT_EQ(find("celeste").filename, "celeste-2.p8.png") << "the first file of the entry";
  EXPECT_EQ(find("celeste").cart_id, "celeste-2");
  // With no files recorded, the entry's key stands in for the file name.
  EXPECT_EQ(find("lonely").filename, "lonely");
  EXPECT_TRUE(find("lonely").is_stat_item());

  open();
  EXPECT_EQ(editor->sort_control()->selected_text(), "Play Time");
  EXPECT_EQ(editor->direction_button()->text(), library::ListEditorBase::DESCENDING_CAPTION);
  EXPECT_EQ(names(), (std::vector<std::string>{"Foo", "jelpi", "celeste", "lonely"}));
  auto* row = dynamic_cast<library::FavouritesItemRow*>(editor->entry_control(1));
  ASSERT_NE(row, nullptr);
  // The record keeps the name jelpi; only the row's label is capitalised. names() reads the
  // records, so it gives the raw form.
  EXPECT_EQ(row->name_label()->text(), "Jelpi");
  EXPECT_EQ(row->author_label()->text(), "07m:30s| 12");
  EXPECT_FALSE(row->drag_handle()->is_visible());
  EXPECT_FALSE(row->drag_enabled);

  // The focused row's cart picture behind the list, the default picture without one.
  const auto texture_size = [&] {
    const auto& t = editor->background_art()->texture();
    return t ? std::to_string(t->width()) + "x" + std::to_string(t->height()) : std::string("none");
  };
  editor->focus_entry(0);
  frame();
  EXPECT_EQ(texture_size(), "160x205");
  editor->focus_entry(1);
  frame();
  EXPECT_EQ(texture_size(), "100x50");
  editor->focus_entry(2);
  frame();
  // The expected size is read from the file itself, so a new default picture does not break the
  // test.
  const auto fallback = platform::media::load_png(platform::paths::assets_folder() + "/icons/adaptive_top.png");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(texture_size(), std::to_string(fallback->width) + "x" + std::to_string(fallback->height))
      << "icons/adaptive_top.png";
}

TEST_F(StatsEditorTest, SortEntriesAndTies) {
  ActivityStats stats;
  // Each cart has its own number of seconds, so the seconds serve as its name in the checks below:
  // a = 100, b = 900, c = 50, d = 10. The launches are equal for a, b and d to force ties.
  stats.carts["a"] = CartEntry{5, 100, {}};
  stats.carts["b"] = CartEntry{5, 900, {}};
  stats.carts["c"] = CartEntry{9, 50, {}};
  stats.carts["d"] = CartEntry{5, 10, {}};
  // Twin and twin differ only in case and must count as equal names, so that the play time decides
  // between them.
  write(library::MetadataCache::metadata_file_path(),
        R"({"a": {"lid": "a", "mid": "1", "title": "Twin"}, "b": {"lid": "b", "mid": "2", "title": "twin"},
            "c": {"lid": "c", "mid": "3", "title": "Alone"}, "d": {"lid": "d", "mid": "4", "title": "Bravo"}})");
  library::MetadataCache::_run_enrichment(&stats);
  publish(stats);
  open();
  std::vector<std::string> entries;
  for (int i = 0; i < editor->sort_control()->item_count(); ++i)
    entries.push_back(editor->sort_control()->item_text(i) + "=" + std::to_string(editor->sort_control()->item_id(i)));
  // The ids have a gap, so id and position differ: choose(1) below takes the second entry,
  // Launches, whose id is 3.
  EXPECT_EQ(entries, (std::vector<std::string>{"Name=1", "Launches=3", "Play Time=4"}));
  auto seconds_of = [&] {
    std::vector<std::int64_t> out;
    for (const auto& r : editor->current_items) out.push_back(static_cast<const StatItem&>(*r)._sort_seconds);
    return out;
  };
  EXPECT_EQ(seconds_of(), (std::vector<std::int64_t>{900, 100, 50, 10}));
  editor->sort_control()->choose(0);  // Name: ascending, equal names by play time
  EXPECT_TRUE(editor->is_ascending);
  EXPECT_EQ(seconds_of(), (std::vector<std::int64_t>{50, 10, 100, 900}));
  editor->direction_button()->press();  // descending: the longer played twin first
  // The direction turns the tie rule round too, so this is the exact reverse of the ascending
  // list.
  EXPECT_EQ(seconds_of(), (std::vector<std::int64_t>{900, 100, 10, 50}));
  editor->sort_control()->choose(1);  // Launches: descending, equal counts by name ascending
  EXPECT_FALSE(editor->is_ascending);
  // Alone leads with 9 launches. The other three have 5 each, so the names decide, and they go
  // upwards although the counts go down: Bravo before the twins.
  EXPECT_EQ(names()[0], "Alone");
  EXPECT_EQ(names()[1], "Bravo");
}

TEST_F(StatsEditorTest, ResetAsksFirstThenEmptiesTheListAndDeletesTheFile) {
  ActivityStats stats;
  // Not zero, so that the comparison with an empty ActivityStats after the reset also shows that
  // this time was cleared.
  stats.last_analyzed_time = 1700000000;
  stats.carts["jelpi"] = CartEntry{1, 18, {{"jelpi-3.p8", PlayCounts{1, 18}}}};
  write(ActivityLogAnalyzer::stats_file_path(), ActivityLogAnalyzer::stats_to_json_text(stats));
  publish(stats);
  open();
  ASSERT_EQ(rows(editor), 1);

  editor->reset_button()->grab_focus();
  key("Enter");
  widgets::DialogOverlay* dialog = editor->reset_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Confirm Reset");
  EXPECT_EQ(dialog->text_label()->text(), "Clear all play stats?\nThis cannot be undone.");
  EXPECT_EQ(dialog->confirm_button()->text(), "OK");
  EXPECT_EQ(dialog->cancel_button()->text(), "Cancel");
  frame();
  EXPECT_EQ(focus(), dialog->cancel_button()) << "cancel first";
  // Pressed while the question is open. The same pointer must come back, so no second dialog was
  // stacked on the first.
  editor->reset_button()->press();
  EXPECT_EQ(editor->reset_dialog(), dialog) << "one question at a time";

  key("Enter");  // Cancel
  frames(2);
  EXPECT_EQ(editor->reset_dialog(), nullptr);
  EXPECT_EQ(rows(editor), 1);
  EXPECT_TRUE(platform::fs::exists(ActivityLogAnalyzer::stats_file_path()));
  EXPECT_EQ(focus(), editor->reset_button());

  key("Enter");
  frame();
  // The cancel button has the focus at first, so Enter alone would cancel again; the focus is
  // moved to the OK button before the key.
  editor->reset_dialog()->confirm_button()->grab_focus();
  key("Enter");  // OK
  frames(2);
  EXPECT_EQ(rows(editor), 0);
  EXPECT_EQ(editor->entry_count(), 0);
  EXPECT_FALSE(platform::fs::exists(ActivityLogAnalyzer::stats_file_path()));
  ASSERT_NE(ActivityLogAnalyzer::cached_data(), nullptr);
  EXPECT_EQ(*ActivityLogAnalyzer::cached_data(), ActivityStats{});
  EXPECT_EQ(focus(), editor->reset_button());
  EXPECT_FALSE(editor->_is_dirty) << "a reset changes no file of PICO-8";
  key("Up");
  EXPECT_EQ(focus(), editor->sort_control()) << "the empty list's neighbours";

  // A fresh editor reads the cached data again, so an empty list here shows that the reset changed
  // the data and not just the rows on screen.
  editor->on_close();
  frames(20);
  open();
  EXPECT_EQ(rows(editor), 0);
}

TEST_F(StatsEditorTest, ALongPressOpensTheFiguresByFile) {
  ActivityStats stats;
  // The files are given as 3, then 2, and are expected the other way round in the window. Their
  // times add up to the entry's total, 20 + 450 = 470.
  stats.carts["celeste"] = CartEntry{2, 470, {{"celeste-3.p8.png", {1, 20}}, {"celeste-2.p8.png", {1, 450}}}};
  stats.carts["lonely"] = CartEntry{4, 9, {}};
  write(library::MetadataCache::metadata_file_path(),
        R"({"celeste": {"lid": "celeste", "mid": "1", "title": "celeste_classic", "author": "noel"}})");
  library::MetadataCache::_run_enrichment(&stats);
  publish(stats);
  open();
  auto* row = dynamic_cast<library::FavouritesItemRow*>(editor->entry_control(0));
  ASSERT_NE(row, nullptr);
  const platform::Rect r = row->name_label()->global_rect();
  const platform::Vec2 p{r.x + r.w / 2, r.y + r.h / 2};
  // The finger stays down while 0.75 s pass. The window must open during the hold, so it is
  // checked before the release.
  tree->push_event(pin::make_touch(0, p, true));
  seconds(0.75);
  EXPECT_FALSE(editor->list()->is_reordering()) << "dragging is off here";
  StatsDetailWindow* detail = editor->detail_window();
  ASSERT_NE(detail, nullptr);
  tree->push_event(pin::make_touch(0, p, false));
  frame();
  EXPECT_EQ(detail->title_label()->text(), "celeste_classic") << "not title-cased";
  EXPECT_EQ(detail->author_label()->text(), "by noel");
  EXPECT_EQ(detail->title_label()->font_size(), 23);  // int(21 × 1.1)
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < detail->lines()->child_count(); ++i) {
    auto* line = detail->lines()->child(i);
    // Each line has two labels. The expected file text drops the .png but keeps .p8, and ends in a
    // space.
    lines.push_back(line->find_as<ui::Label>("File")->text() + "[" + line->find_as<ui::Label>("Figures")->text() + "]");
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"celeste-2.p8 [07m:30s|1]", "celeste-3.p8 [00m:20s|1]"}));
  EXPECT_EQ(focus(), detail->close_button());
  key("Escape");
  frames(2);
  EXPECT_EQ(editor->detail_window(), nullptr);
  EXPECT_EQ(focus(), row) << "back on the row";

  // Without sub-carts: one line for the representative file.
  editor->list()->focus_record(1);
  frame();
  auto* lonely = dynamic_cast<library::FavouritesItemRow*>(focus());
  ASSERT_NE(lonely, nullptr);
  // The signal is sent directly, as the hold itself has been tested above; this part is about the
  // contents of the window.
  lonely->item_long_pressed.emit(lonely);
  detail = editor->detail_window();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->author_label()->text(), "by Unknown");
  ASSERT_EQ(detail->lines()->child_count(), 1u);
  EXPECT_EQ(detail->lines()->child(0)->find_as<ui::Label>("File")->text(), "lonely ");
  EXPECT_EQ(detail->lines()->child(0)->find_as<ui::Label>("Figures")->text(), "00m:09s|4");
  detail->close_button()->press();
}

// Needs no fixture, as the window is given nothing and reads no file. The size 13 is int(12 ×
// 1.1). The single line is a plain label here, not a pair of file and figures.
TEST(StatsDetail, SetupWithNothingKnown) {
  auto tree = std::make_unique<ui::SceneTree>();
  tree->set_viewport_size({800, 600});
  auto* w = tree->push_window(std::make_unique<StatsDetailWindow>());
  w->setup({});
  EXPECT_EQ(w->title_label()->text(), "Unknown Cart");
  EXPECT_EQ(w->author_label()->text(), "by Unknown");
  EXPECT_EQ(w->title_label()->font_size(), 13);  // the default 12
  ASSERT_EQ(w->lines()->child_count(), 1u);
  EXPECT_EQ(static_cast<ui::Label*>(w->lines()->child(0))->text(), "No detailed stats available.");
}

TEST_F(StatsEditorTest, HoldingConfirmAndDownMovesARowOnePlaceToName) {
  ActivityStats stats;
  // The seconds fall from 100 to 97, so the default order by play time, longest first, is cart0 to
  // cart3.
  for (int i = 0; i < 4; ++i) stats.carts["cart" + std::to_string(i)] = CartEntry{1, 100 - i, {}};
  publish(stats);
  // A known text in the file: were the move to save anything, the comparison at the end would no
  // longer find "{}".
  write(ActivityLogAnalyzer::stats_file_path(), "{}");
  open();
  ASSERT_EQ(names(), (std::vector<std::string>{"cart0", "cart1", "cart2", "cart3"}));
  editor->focus_entry(1);
  frame();
  key_hold("Enter", true);
  tree->push_event(pin::make_key("Down", true));
  for (int i = 0; i < 11; ++i) frame();  // under 0.2 s: not yet
  EXPECT_EQ(names(), (std::vector<std::string>{"cart0", "cart1", "cart2", "cart3"}));
  // The twelfth frame completes the delay and makes the move. Down is let go right after it,
  // before a repeat could carry the row a second place.
  frame();
  tree->push_event(pin::make_key("Down", false));
  key_hold("Enter", false);
  EXPECT_EQ(names(), (std::vector<std::string>{"cart0", "cart2", "cart1", "cart3"}));
  // The new order, cart0, cart2, cart1, follows no sort entry. The control switches to Name, but
  // the rows must stay where they were put.
  EXPECT_EQ(editor->sort_control()->selected_text(), "Name") << "the first entry, without sorting";
  EXPECT_EQ(read(ActivityLogAnalyzer::stats_file_path()), "{}") << "nothing is saved";
  EXPECT_FALSE(editor->_is_dirty);
}

}  // namespace
