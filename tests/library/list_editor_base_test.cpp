// The list editor base through the favourites editor on a real favourites file: paging, sorting
// and re-laying, move steps, closing with the restart, and the hub's input block.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "library/favourites_editor.h"
#include "library/stats_editor.h"
#include "platform/sys/log.h"

namespace {

using namespace editortest;
using library::FavouriteRecord;
using library::FavouritesEditor;
using library::ListEditorBase;

class ListEditorBaseTest : public EditorTest {
 protected:
  // Runs one frame after opening, so a test starts with the first page of rows in place.
  FavouritesEditor* open() {
    FavouritesEditor* e = FavouritesEditor::open(*tree);
    frame();
    return e;
  }
  // Returns at most n names in list order. The cast is unchecked and holds only for lists filled
  // with favourite records.
  static std::vector<std::string> names(const library::RecordList& records, std::size_t n = 100) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < records.size() && i < n; ++i)
      out.push_back(static_cast<const FavouriteRecord&>(*records[i]).item.name);
    return out;
  }
  // The end button, scrolled into view and focused.
  ui::Button* end_button(FavouritesEditor* e) {
    // Gives null when the list has no end button, and also when the focus landed on something that
    // is not a button, so callers assert on the result.
    if (!e->has_end_button()) return nullptr;
    e->focus_entry(ListEditorBase::LAST_ENTRY);
    frame();
    return dynamic_cast<ui::Button*>(focus());
  }
  void write_names(const std::vector<std::string>& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i)
      text += "|" + std::to_string(20000 + i) + "|||by " + list[i] + "||" + list[i] + "\n";
    write(favourites_path(), text);
  }
  // Holds confirm on the focused row and presses a direction once.
  void confirm_and(const std::string& direction) {
    // Confirm must stay down across the direction press, since the two together move the row. It
    // is released at the end so that the next call starts from a clean state.
    key_hold("Enter", true);
    key(direction);
    key_hold("Enter", false);
  }
};

TEST_F(ListEditorBaseTest, PagesLoadOneASecondUpTo100ThenByTheLoadMoreButton) {
  struct Case {
    int records;
    std::vector<int> rows_each_second;  // at opening, then after each further second
    std::string button_after;           // the end button's caption once paging settled
  };
  // A page is 25 rows and one more loads each second. With 30 records the second page adds only 5.
  // With 250 the rows stop at 100, the repeated 100s prove that they stay there, and 250 - 100
  // leaves 150 for the button.
  const Case cases[] = {
      {0, {0, 0}, ""},
      {30, {25, 30, 30}, ""},
      {250, {25, 50, 75, 100, 100, 100}, "⬇ Load More (150 remaining)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    write_favourites(c.records);
    FavouritesEditor* e = open();
    for (std::size_t s = 0; s < c.rows_each_second.size(); ++s) {
      if (s > 0) seconds(1.0);
      EXPECT_EQ(rows(e), c.rows_each_second[s]) << "second " << s;
    }
    EXPECT_EQ(e->end_button_caption(), c.button_after);
    // The end button counts as an entry of its own after the rows.
    EXPECT_EQ(e->entry_count(), rows(e) + (c.button_after.empty() ? 0 : 1));
    if (c.records == 250) {
      ui::Button* more = end_button(e);
      ASSERT_NE(more, nullptr);
      EXPECT_EQ(more->name(), "LoadMoreBtn");
      EXPECT_GE(more->minimum_size().y, float(e->current_font_size) * 2.0f);
      key("Enter");
      EXPECT_EQ(rows(e), 125);
      EXPECT_EQ(e->end_button_caption(), "⬇ Load More (125 remaining)");
      // Records count from 0, so 100 is the first of the 25 rows just added.
      EXPECT_EQ(e->list()->record_of(focus()), 100) << "the first row of the new page took the button's place";
      seconds(1.5);
      EXPECT_EQ(rows(e), 125) << "past 100 rows nothing loads by itself";
    }
    // The editor has to be gone before the next case, because opening while one is still open
    // returns that same editor with its old rows.
    e->on_close();
    frames(20);
  }
}

TEST_F(ListEditorBaseTest, ASortChangeRelaysTheRowsShownAndKeepsTheLoadMoreButton) {
  write_favourites(250);
  FavouritesEditor* e = open();
  // 25 rows at opening and 25 more in each of three seconds make the 100 at which paging stops.
  seconds(3.0);
  ASSERT_EQ(rows(e), 100);
  e->sort_control()->choose(FavouritesEditor::NAME_SORT);
  EXPECT_EQ(rows(e), 100);
  // Names compare as text, not as numbers, so "Cart 10" and "Cart 100" come ahead of "Cart 2", and
  // the reversed order starts at "Cart 99".
  EXPECT_EQ(names(e->current_items, 4), (std::vector<std::string>{"Cart 0", "Cart 1", "Cart 10", "Cart 100"}));
  EXPECT_EQ(e->end_button_caption(), "⬇ Load More (150 remaining)");
  EXPECT_EQ(e->direction_button()->text(), ListEditorBase::ASCENDING_CAPTION);
  e->direction_button()->press();
  EXPECT_EQ(names(e->current_items, 2), (std::vector<std::string>{"Cart 99", "Cart 98"}));
  EXPECT_EQ(e->direction_button()->text(), ListEditorBase::DESCENDING_CAPTION);
  e->sort_control()->choose(FavouritesEditor::LAUNCHES);
  EXPECT_FALSE(e->is_ascending) << "launches sort from the most";
  EXPECT_EQ(rows(e), 100);
  EXPECT_TRUE(e->has_end_button());
}

TEST_F(ListEditorBaseTest, MoveStepsGoToManualWithoutSortingAndStopAtTheEnds) {
  // The mixed case is deliberate: the name sort ignores it. Comparing plain bytes would put
  // "Charlie", "Delta" and "Echo" ahead of "alpha".
  write_names({"Delta", "alpha", "Charlie", "bravo", "Echo"});
  FavouritesEditor* e = open();
  e->sort_control()->choose(FavouritesEditor::NAME_SORT);
  const std::vector<std::string> sorted{"alpha", "bravo", "Charlie", "Delta", "Echo"};
  ASSERT_EQ(names(e->current_items), sorted);

  // The ends: nothing moves, the sort stays.
  e->focus_entry(0);
  frame();
  confirm_and("Up");
  e->focus_entry(4);
  frame();
  confirm_and("Down");
  EXPECT_EQ(names(e->current_items), sorted);
  EXPECT_EQ(e->sort_control()->selected_text(), "Name");

  // Charlie one down: "Manual" shows, nothing else moves.
  e->focus_entry(2);
  frame();
  confirm_and("Down");
  const std::vector<std::string> moved{"alpha", "bravo", "Delta", "Charlie", "Echo"};
  EXPECT_EQ(names(e->current_items), moved);
  // The full list has to change along with the shown one, or the next sort or page would work from
  // the old order.
  EXPECT_EQ(names(e->_all_items), moved);
  EXPECT_EQ(e->sort_control()->selected_text(), "Manual");
  frame();
  EXPECT_EQ(e->list()->record_of(focus()), 3) << "the focus went with the row";
  auto* row = dynamic_cast<library::FavouritesItemRow*>(focus());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name_label()->text(), "Charlie");
  EXPECT_EQ(row->list_index, 3);

  // What "Manual" shows is the order on the screen: away and back keeps it.
  e->sort_control()->choose(FavouritesEditor::AUTHOR);
  e->sort_control()->choose(FavouritesEditor::MANUAL);
  EXPECT_EQ(names(e->current_items), moved);
}

TEST_F(ListEditorBaseTest, ClosingRestartsPico8OnlyAfterAChangeAndOnce) {
  write_favourites(3);
  platform::LogCapture log;
  FavouritesEditor* e = open();
  e->on_close();
  EXPECT_EQ(hub->launcher()->restart_state, runtime::RestartState::IDLE) << "nothing changed";
  frames(20);

  e = open();
  // Saving alone marks the editor as changed, even though no record was edited.
  e->save_button()->press();
  ASSERT_TRUE(e->_is_dirty);
  int closed = 0;
  e->closed.subscribe(tree->root(), [&] { ++closed; });
  // Both ways of closing run on the same editor, and the second must neither signal again nor ask
  // for another restart.
  e->request_close();  // as the hub's back rule does
  e->on_close();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(hub->launcher()->restart_state, runtime::RestartState::REQUESTED);
  EXPECT_EQ(log.count("Restart already"), 0) << "asked once";
  hub->launcher()->restart_state = runtime::RestartState::IDLE;  // no console to restart here
  frames(2);
  for (ui::Window* w : tree->windows())
    if (ListEditorBase::is_editor_name(w->name())) ADD_FAILURE() << "left open: " << w->name();
}

TEST_F(ListEditorBaseTest, TheInputBlockLastsUntil02SecondsAfterTheLastEditor) {
  platform::LogCapture log;
  FavouritesEditor* fav = open();
  EXPECT_TRUE(hub->input_blocked());
  EXPECT_TRUE(log.contains("FavouritesEditor: Disabling PICO-8 Input (Instance found)"));
  fav->on_close();
  seconds(0.1);
  EXPECT_TRUE(hub->input_blocked());
  // A second editor within 0.2 s keeps the block.
  library::StatsEditor* stats = library::StatsEditor::open(*tree);
  // Twice the 0.2 second delay, so the timer started by closing the first editor would have run
  // out here if the second had not cancelled its effect.
  seconds(0.4);
  EXPECT_TRUE(hub->input_blocked());
  EXPECT_FALSE(log.contains("Enabling PICO-8 Input"));
  stats->on_close();
  seconds(0.15);
  EXPECT_TRUE(hub->input_blocked());
  // 0.15 and 0.1 make 0.25 seconds since the last close, just past the delay. The single log line
  // below shows that the earlier close never lifted the block.
  seconds(0.1);
  EXPECT_FALSE(hub->input_blocked());
  EXPECT_EQ(log.count("ListEditorBase: Enabling PICO-8 Input (Timer expired)"), 1);
  EXPECT_EQ(hub->launcher()->restart_state, runtime::RestartState::IDLE);
}

TEST_F(ListEditorBaseTest, OneEditorOfEachKind) {
  FavouritesEditor* a = FavouritesEditor::open(*tree);
  EXPECT_EQ(FavouritesEditor::open(*tree), a);
  frame();
  EXPECT_EQ(a->name(), "FavouritesEditor");
  EXPECT_EQ(tree->top_modal_window(), a);
  a->on_close();
  // No frame runs between the close and this call, so the new editor may not depend on the old one
  // having been cleaned up.
  FavouritesEditor* b = FavouritesEditor::open(*tree);
  EXPECT_NE(b, a) << "a closing editor does not count";
}

TEST_F(ListEditorBaseTest, SizesFollowTheScreen) {
  write_favourites(2);
  FavouritesEditor* e = open();
  frames(2);
  // 21.6 is cut down to 21, not rounded up.
  EXPECT_EQ(e->current_font_size, 21);  // 0.03 × 720
  EXPECT_EQ(e->title_label()->font_size(), 23);
  EXPECT_EQ(e->sort_control()->font_size(), 18);
  EXPECT_EQ(e->close_button()->font_size(), 21);
  EXPECT_EQ(e->list()->row_height(), 52);
  // 0.03 × 200 would give 6, so the lower limit takes over. It holds for the base size only: the
  // author label derived from it still goes down to 7.
  tree->push_event(pin::WindowResizedEvent{300, 200});
  frames(2);
  EXPECT_EQ(e->current_font_size, 12) << "never below 12";
  // Fetched after the resize, so the check does not depend on row controls surviving a new layout.
  auto* row = dynamic_cast<library::FavouritesItemRow*>(e->entry_control(0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->author_label()->font_size(), 7);
  EXPECT_EQ(row->drag_handle()->font_size(), 14);
}

}  // namespace
