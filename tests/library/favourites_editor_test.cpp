// The favourites editor on a real favourites.txt: sort rules and their ties, saving (also in
// another order), the shortcut through the desktop bridge, the rows' look, dragging by the
// handle and by a long press, the controller grab, and the focus table.
#include <gtest/gtest.h>

#include <cmath>

#include "editor_fixture.h"
#include "library/activity_log_analyzer.h"
#include "library/favourites_editor.h"
#include "library/favourites_manager.h"
#include "platform/android/desktop_bridge.h"
#include "platform/android/test_bridge.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "widgets/ui_utils.h"

namespace {

using namespace editortest;
using library::FavouriteRecord;
using library::FavouritesEditor;
using library::FavouritesItemRow;
using library::ListEditorBase;
using ui::Side;

// Adds the favourites editor to the base fixture, with ways to read what it shows. The editor is a
// plain pointer, set by open() and good only until that editor is closed; a test that opens a
// second one has to fetch the controls again.
class FavouritesEditorTest : public EditorTest {
 protected:
  void TearDown() override {
    // The bridges in these tests are locals of the test body and are gone by now, so the
    // registered address is cleared before the base class runs queued work and destroys the tree.
    platform::android::set_bridge(nullptr);
    EditorTest::TearDown();
  }
  FavouritesEditor* open() {
    editor = FavouritesEditor::open(*tree);
    frames(2);
    return editor;
  }
  // Writes each record as name/author, so that two records of the same name can be told apart. It
  // reads current_items, which holds only the records that have rows so far, and n cuts the result
  // to the first few places.
  std::vector<std::string> shown(std::size_t n = 100) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < editor->current_items.size() && i < n; ++i) {
      const auto& it = static_cast<const FavouriteRecord&>(*editor->current_items[i]).item;
      out.push_back(it.name + "/" + it.author);
    }
    return out;
  }
  FavouritesItemRow* row(int entry) const { return dynamic_cast<FavouritesItemRow*>(editor->entry_control(entry)); }
  platform::Vec2 centre_of(ui::Control* c) const {
    const platform::Rect r = c->global_rect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  void choose_sort(int id) { editor->sort_control()->choose(editor->sort_control()->index_of_id(id)); }
  FavouritesEditor* editor = nullptr;
};

// Names and authors with ties, and play statistics by base key.
const char* TIES =
    "|1|same-a||zed|a.p8|Same\n"
    "|2|other||bob|o.p8|Other\n"
    "|3|same-b||amy|b.p8|Same\n"
    "|4|beta||cat|x.p8|beta\n"
    "|5|alpha||cat|y.p8|Alpha\n";

TEST_F(FavouritesEditorTest, SortEntriesAndTheirTies) {
  write(favourites_path(), TIES);
  library::ActivityStats stats;
  // The key matches the second field of a line. Four carts tie at 5 launches and 60 seconds, while
  // "other" has the most launches and the least play time, so it leads one descending order and
  // ends the other.
  auto add = [&](const char* key, std::int64_t launches, std::int64_t seconds) {
    stats.carts[key] = library::CartEntry{launches, seconds, {}};
  };
  add("same-a", 5, 60);
  add("other", 9, 10);
  add("same-b", 5, 60);
  add("beta", 5, 60);
  add("alpha", 5, 60);
  library::ActivityLogAnalyzer::set_cached_data(std::make_shared<const library::ActivityStats>(stats));
  open();
  ASSERT_EQ(editor->sort_control()->selected_text(), "Manual");
  ASSERT_TRUE(editor->is_ascending);
  std::vector<std::string> entries;
  for (int i = 0; i < editor->sort_control()->item_count(); ++i)
    entries.push_back(editor->sort_control()->item_text(i) + "=" + std::to_string(editor->sort_control()->item_id(i)));
  EXPECT_EQ(entries, (std::vector<std::string>{"Manual=0", "Name=1", "Author=2", "Launches=3", "Play Time=4"}));

  struct Case {
    int sort;
    bool toggle;  // then the direction button
    std::vector<std::string> order;
  };
  // The cases share one editor and build on each other, so their order matters. Choosing Author
  // after a descending Name goes back to ascending, and choosing Play Time after ascending
  // Launches goes back to descending; only "Manual" takes over the direction it finds. Among equal
  // counts the two records named Same stay as in the file, zed before amy, because that tie rule
  // looks at the name alone.
  const Case cases[] = {
      {FavouritesEditor::NAME_SORT, false, {"Alpha/cat", "beta/cat", "Other/bob", "Same/amy", "Same/zed"}},
      // Equal names keep author order in the chosen direction.
      {FavouritesEditor::NAME_SORT, true, {"Same/zed", "Same/amy", "Other/bob", "beta/cat", "Alpha/cat"}},
      {FavouritesEditor::AUTHOR, false, {"Same/amy", "Other/bob", "Alpha/cat", "beta/cat", "Same/zed"}},
      // Ties of the author are by name, ascending even when descending.
      {FavouritesEditor::AUTHOR, true, {"Same/zed", "Alpha/cat", "beta/cat", "Other/bob", "Same/amy"}},
      // Launches start descending; equal counts stay in ascending name order.
      {FavouritesEditor::LAUNCHES, false, {"Other/bob", "Alpha/cat", "beta/cat", "Same/zed", "Same/amy"}},
      {FavouritesEditor::LAUNCHES, true, {"Alpha/cat", "beta/cat", "Same/zed", "Same/amy", "Other/bob"}},
      {FavouritesEditor::PLAY_TIME, false, {"Alpha/cat", "beta/cat", "Same/zed", "Same/amy", "Other/bob"}},
      // "Manual" keeps the direction (descending since "Play Time"): the loaded order reversed.
      {FavouritesEditor::MANUAL, false, {"Alpha/cat", "beta/cat", "Same/amy", "Other/bob", "Same/zed"}},
      {FavouritesEditor::MANUAL, true, {"Same/zed", "Other/bob", "Same/amy", "beta/cat", "Alpha/cat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sort) + (c.toggle ? " toggled" : ""));
    choose_sort(c.sort);
    if (c.toggle) editor->direction_button()->press();
    EXPECT_EQ(shown(), c.order);
  }
}

TEST_F(FavouritesEditorTest, SavingWritesTheOrderOnTheScreen) {
  write(favourites_path(), TIES);
  open();
  // "Manual" descending: the loaded order reversed, on the screen and in the file.
  editor->direction_button()->press();
  EXPECT_EQ(shown(2), (std::vector<std::string>{"Alpha/cat", "beta/cat"}));
  editor->save_button()->press();
  EXPECT_EQ(read(favourites_path()),
            "|5|alpha||cat|y.p8|Alpha\n|4|beta||cat|x.p8|beta\n|3|same-b||amy|b.p8|Same\n|2|other||bob|o.p8|Other\n"
            "|1|same-a||zed|a.p8|Same\n");
  // The .bak file gets the content from before the save, byte for byte.
  EXPECT_EQ(read(favourites_path() + ".bak"), TIES);
  // The flag means that the file has been written, not that changes wait to be saved: it is true
  // after a good save and stays false after a failed one.
  EXPECT_TRUE(editor->_is_dirty);
  EXPECT_EQ(editor->save_button()->text(), "Saved!");
  seconds(1.05);
  EXPECT_EQ(editor->save_button()->text(), FavouritesEditor::SAVE_CAPTION);

  // Sorted by name: name order, records without rows included.
  choose_sort(FavouritesEditor::NAME_SORT);
  editor->save_button()->press();
  std::vector<std::string> lines;
  for (const auto& item : library::FavouritesManager::load_favourites()) lines.push_back(item.name + "/" + item.author);
  EXPECT_EQ(lines, (std::vector<std::string>{"Alpha/cat", "beta/cat", "Other/bob", "Same/amy", "Same/zed"}));
}

TEST_F(FavouritesEditorTest, AllRecordsAreSavedEvenThoseWithoutRowsYet) {
  write_favourites(60);
  open();
  // Only the first page of 25 has rows after two frames. The check matters: with all 60 in the
  // list, the test could not show that saving goes through every record rather than the rows.
  ASSERT_EQ(rows(editor), 25);
  editor->save_button()->press();
  EXPECT_EQ(library::FavouritesManager::load_favourites().size(), 60u);
}

TEST_F(FavouritesEditorTest, AFailedSaveShowsErrorUntilTheEditorCloses) {
  // A folder where the file should be: nothing can be written there.
  ASSERT_TRUE(platform::fs::make_dirs(favourites_path()));
  open();
  editor->save_button()->press();
  EXPECT_EQ(editor->save_button()->text(), "Error!");
  EXPECT_FALSE(editor->_is_dirty);
  // Longer than the 1.05 s after which a "Saved!" caption is gone again, so the error caption is
  // seen not to time out like it.
  seconds(1.5);
  EXPECT_EQ(editor->save_button()->text(), "Error!");
}

TEST_F(FavouritesEditorTest, TheShortcutIsADesktopLauncherForTheFocusedCart) {
  write(favourites_path(), "|15133|celeste||noel|celeste.p8.png|celeste 1.0\n|||||\n");
  ASSERT_TRUE(platform::fs::make_dirs(data_folder() + "/bbs/1"));
  // The cart's picture is stored under its id; the launcher below names this path and not
  // celeste.p8.png from the file name field.
  ASSERT_TRUE(platform::media::save_png(platform::media::Image(160, 205), data_folder() + "/bbs/1/15133.p8.png"));
  open();
  editor->focus_entry(0);
  frame();
  editor->shortcut_button()->press();  // without a bridge: nothing
  EXPECT_EQ(editor->shortcut_button()->text(), FavouritesEditor::SHORTCUT_CAPTION);

  platform::android::DesktopBridge bridge;
  bridge.set_program_path("/opt/tindral/bin/tindral");
  platform::android::set_bridge(&bridge);
  editor->focus_entry(0);
  frame();
  // The focus leaves the row for the button, so the editor has to remember the cart focused last;
  // the launcher is still expected for entry 0.
  editor->shortcut_button()->grab_focus();
  key("Enter");
  ASSERT_FALSE(bridge.last_shortcut_file().empty());
  const std::string entry = read(bridge.last_shortcut_file());
  // The launcher takes the name as stored, while the rows show it in title case.
  EXPECT_NE(entry.find("Name=celeste 1.0\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Icon=" + data_folder() + "/bbs/1/15133.p8.png\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec=\"/opt/tindral/bin/tindral\" \"" + data_folder() + "/bbs/1/15133.p8.png\""),
            std::string::npos)
      << entry;
  EXPECT_EQ(editor->shortcut_button()->text(), "Created!");
  seconds(1.05);
  EXPECT_EQ(editor->shortcut_button()->text(), FavouritesEditor::SHORTCUT_CAPTION);

  // A record with neither file name nor cart id has nothing to start.
  const std::string first = bridge.last_shortcut_file();
  // With the file deleted, a launcher made again for the cart focused earlier would bring it back,
  // so its absence shows that the old cart was not used in place of the empty record.
  platform::fs::remove(first);
  editor->focus_entry(1);
  frame();
  editor->shortcut_button()->press();
  EXPECT_FALSE(platform::fs::exists(first));
}

TEST_F(FavouritesEditorTest, ARefusedShortcutSaysSoAndGivesTheFocusBack) {
  write(favourites_path(), "|15133|celeste||noel|celeste.p8.png|Celeste\n");
  platform::android::TestBridge bridge;
  bridge.shortcut_accepted = false;
  platform::android::set_bridge(&bridge);
  open();
  editor->focus_entry(0);
  frame();
  editor->shortcut_button()->grab_focus();
  key("Enter");
  ASSERT_EQ(bridge.shortcuts.size(), 1u);
  EXPECT_EQ(bridge.shortcuts[0].label, "Celeste");
  // No cart file is written in this test: the path is built from the id 15133 alone.
  EXPECT_EQ(bridge.shortcuts[0].cart_path, data_folder() + "/bbs/1/15133.p8.png");
  auto* dialog = dynamic_cast<widgets::DialogOverlay*>(tree->top_modal_window());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name(), widgets::MESSAGE_DIALOG_NAME);
  EXPECT_EQ(dialog->title(), "Shortcut not created");
  EXPECT_EQ(dialog->text_label()->text(),
            "Your default home app does not support shortcuts.\n\nSet a different home app in the Android settings "
            "and try again.");
  EXPECT_EQ(dialog->confirm_button()->text(), "OK");
  EXPECT_EQ(editor->shortcut_button()->text(), FavouritesEditor::SHORTCUT_CAPTION);
  frame();
  key("Enter");  // the dialog's OK
  frames(2);
  EXPECT_EQ(focus(), editor->shortcut_button());
}

TEST(FavouritesRowText, TitleCase) {
  // An underscore and a change from lower to upper case both split words, so sceneFile_path
  // becomes three. The rest of a word goes to lower case, which turns PICOWARE into Picoware. A
  // letter after an opening bracket becomes a capital, one after an apostrophe does not, hence
  // "(Fixed" but "Alfonzo's". The bytes of a multi-byte letter must not count as a word break, or
  // "wörld" would become "WöRld".
  const std::pair<const char*, const char*> cases[] = {
      {"futari_nezumi", "Futari Nezumi"},
      {"sceneFile_path", "Scene File Path"},
      {"PICOWARE", "Picoware"},
      {"celeste 1.0 (fixed for p8 v0.1.2)", "Celeste 1.0 (Fixed For P8 V0.1.2)"},
      {"Alfonzo's Bowling Challenge", "Alfonzo's Bowling Challenge"},
      {"jelpi", "Jelpi"},
      {"", ""},
      {"héllo wörld", "Héllo Wörld"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(library::title_case(in), out) << in;
}

TEST_F(FavouritesEditorTest, RowsShowTitleCaseAndTheirStateInTheirLook) {
  write(favourites_path(), "|1|k||someone|f.p8|futari_nezumi\n|2|k2||other|g.p8|second\n");
  open();
  // Entry 1 is used because opening puts the focus on the first row: this one still has the look
  // without focus, with no border.
  FavouritesItemRow* r = row(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name_label()->text(), "Second");
  EXPECT_EQ(r->author_label()->text(), "other");
  EXPECT_EQ(row(0)->name_label()->text(), "Futari Nezumi");
  EXPECT_EQ(r->drag_handle()->text(), FavouritesItemRow::HANDLE);
  EXPECT_EQ(r->drag_handle()->modulate(), platform::Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(r->author_label()->color(), platform::Color(0.6f, 0.6f, 0.6f, 1));
  EXPECT_EQ(r->style().border_width.left, 0);

  editor->focus_entry(1);
  frame();
  const platform::Color green(0.6f, 1.0f, 0.6f, 1), blue(0.3f, 0.6f, 1.0f, 1);
  EXPECT_EQ(r->style().border_width.top, 2);
  EXPECT_EQ(r->style().border, green);
  EXPECT_EQ(r->name_label()->color(), green);
  EXPECT_EQ(r->author_label()->color(), green);

  // Only the press is sent, as the grab lasts while the key is down. Enter counts as the
  // controller's confirm, so the controller flag is set as well.
  key_hold("Enter", true);  // grabbed
  EXPECT_TRUE(r->is_grabbed);
  EXPECT_TRUE(r->_grabbed_by_controller);
  EXPECT_EQ(r->style().border, blue);
  EXPECT_EQ(r->name_label()->color(), blue);
  EXPECT_EQ(r->drag_handle()->text(), FavouritesItemRow::GRABBED_HANDLE);
  key_hold("Enter", false);
  EXPECT_FALSE(r->is_grabbed);
  EXPECT_EQ(r->style().border, green);
  EXPECT_EQ(r->drag_handle()->text(), FavouritesItemRow::HANDLE);
}

TEST_F(FavouritesEditorTest, HoldingConfirmMovesTheRowAtOnceThenAfter04ThenEvery01) {
  write_favourites(10);
  open();
  editor->focus_entry(3);
  frame();
  FavouritesItemRow* r = dynamic_cast<FavouritesItemRow*>(focus());
  ASSERT_NE(r, nullptr);
  std::vector<double> steps;
  // Tree time and not a wall clock, so the distances between steps depend only on frames of 1/60
  // s. The tolerance of 0.02 below is a little more than one such frame.
  const double start = tree->time();
  r->request_move_step.subscribe(tree->root(), [&](int d) {
    EXPECT_EQ(d, 1);
    steps.push_back(tree->time() - start);
  });
  key_hold("Enter", true);
  tree->push_event(pin::make_key("Down", true));
  // 33 frames reach past the steps at 0, 0.4 and 0.5 s but not the one due at 0.6 s, hence exactly
  // three.
  for (int i = 0; i < 33; ++i) frame();  // 0.55 s
  tree->push_event(pin::make_key("Down", false));
  key_hold("Enter", false);
  // The row's own steps: at once, after 0.4 s and 0.1 s later (the base's steps come on top).
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_NEAR(steps[1] - steps[0], 0.4, 0.02);
  EXPECT_NEAR(steps[2] - steps[1], 0.1, 0.02);
  EXPECT_EQ(r->name_label()->text(), "Cart 3") << "the focus stayed on the moved row";
  // The row starts at 3 and its own three steps would bring it to 6; a place beyond that shows
  // that the base class moved it too.
  EXPECT_GT(r->list_index, 6);
  EXPECT_EQ(editor->sort_control()->selected_text(), "Manual");
}

TEST_F(FavouritesEditorTest, AShortConfirmAndDownMovesOnePlace) {
  write_favourites(5);
  open();
  editor->focus_entry(1);
  frame();
  key_hold("Enter", true);
  key("Down");  // held for one frame: the row's step only
  key_hold("Enter", false);
  EXPECT_EQ(shown(3), (std::vector<std::string>{"Cart 0/author 0", "Cart 2/author 2", "Cart 1/author 1"}));
  EXPECT_EQ(editor->list()->record_of(focus()), 2);
}

TEST_F(FavouritesEditorTest, DragByTheHandleReordersLiveAndDropsIntoManual) {
  write_favourites(8);
  open();
  // Sorting by author first makes the change to "Manual" visible; authors 0 to 7 are in file order
  // anyway, so no row changes place.
  choose_sort(FavouritesEditor::AUTHOR);
  FavouritesItemRow* r = row(1);
  ASSERT_NE(r, nullptr);
  const platform::Vec2 grab = centre_of(r->drag_handle());
  tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, true, grab, pin::MASK_LEFT));
  frame();
  ASSERT_TRUE(editor->list()->is_reordering());
  EXPECT_TRUE(editor->is_dragging_item);
  EXPECT_TRUE(r->is_lifted());
  EXPECT_EQ(r->style().background, platform::Color(0.1f, 0.1f, 0.1f, 0.8f)) << "drawn as the drag preview";
  EXPECT_EQ(r->style().border, platform::Color(0.3f, 0.6f, 1.0f, 1));
  EXPECT_FALSE(r->author_label()->is_visible());
  const float h = editor->list()->row_height();
  platform::Vec2 at = grab;
  for (int i = 0; i < 4; ++i) {  // two rows down, in steps
    // Four moves of half a row make two rows, from place 1 to place 3. Each event carries both the
    // new position and the distance from the last one.
    const platform::Vec2 next{at.x, at.y + h / 2};
    tree->push_event(pin::make_mouse_motion(next, next - at, pin::MASK_LEFT));
    at = next;
    frame();
  }
  EXPECT_EQ(shown(4), (std::vector<std::string>{"Cart 0/author 0", "Cart 2/author 2", "Cart 3/author 3",
                                                 "Cart 1/author 1"}))
      << "the rows moved under the pointer";
  EXPECT_EQ(editor->sort_control()->selected_text(), "Manual");
  tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, false, at, 0));
  frame();
  EXPECT_FALSE(editor->is_dragging_item);
  EXPECT_FALSE(r->is_grabbed);
  EXPECT_FALSE(r->is_lifted());
  // The cache holds the order after the drop, with Cart 1 at place 3, and no longer the order
  // loaded.
  EXPECT_EQ(editor->_manual_order_cache.size(), 8u);
  EXPECT_EQ(static_cast<const FavouriteRecord&>(*editor->_manual_order_cache[3]).item.name, "Cart 1");
  // A press off the handle drags nothing.
  const platform::Vec2 off = centre_of(row(4)->name_label());
  tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, true, off, pin::MASK_LEFT));
  EXPECT_FALSE(editor->list()->is_reordering());
  tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, false, off, 0));
}

TEST_F(FavouritesEditorTest, ALongPressPicksTheRowUpUnlessTheTouchWandered) {
  write_favourites(6);
  open();
  ASSERT_EQ(tree->screen_dpi(), 96);
  struct Case {
    float wander;
    bool drags;
  };
  // On 96 dots per inch a touch may wander 19.2 pixels.
  for (const Case& c : {Case{30, false}, Case{15, true}, Case{0, true}}) {
    SCOPED_TRACE(c.wander);
    FavouritesItemRow* r = row(2);
    ASSERT_NE(r, nullptr);
    // 19.2 is a fifth of an inch at 96 dots, so 30 pixels cancel the press while 15 still count as
    // holding still.
    EXPECT_FLOAT_EQ(r->_long_press_move_threshold, 19.2f);
    const platform::Vec2 p = centre_of(r->name_label());
    tree->push_event(pin::make_touch(0, p, true));
    frame();
    if (c.wander > 0) {
      const platform::Vec2 q{p.x + c.wander, p.y};
      tree->push_event(pin::make_touch_drag(0, q, q - p));
    }
    seconds(0.6);
    EXPECT_FALSE(editor->list()->is_reordering()) << "not before 700 ms";
    // Together 0.8 s, so the two checks lie on either side of the 0.7 s limit. The row is dropped
    // where it was, so the next case finds the same cart at entry 2.
    seconds(0.2);
    EXPECT_EQ(editor->list()->is_reordering(), c.drags);
    EXPECT_EQ(r->is_lifted(), c.drags);
    tree->push_event(pin::make_touch(0, p, false));
    frames(2);
    EXPECT_FALSE(editor->list()->is_reordering());
    EXPECT_FALSE(r->is_lifted());
  }
}

TEST_F(FavouritesEditorTest, FocusNeighboursOfTheTable) {
  // Each move sets the focus itself before the key, so one wrong neighbour fails alone and does
  // not upset the moves after it.
  auto expect_moves = [&](const std::vector<std::tuple<ui::Control*, const char*, std::string>>& moves) {
    for (const auto& [from, key_name, to] : moves) {
      from->grab_focus();
      key(key_name);
      EXPECT_EQ(focus_name(), to) << from->name() << " " << key_name;
    }
  };
  // An empty list.
  open();
  ui::Control *sort = editor->sort_control(), *dir = editor->direction_button(), *close = editor->close_button(),
              *save = editor->save_button(), *shortcut = editor->shortcut_button();
  // Without rows the controls lead straight to one another where a row would come between: Down
  // from the sort goes to BtnClose here, and to row 0 once there are rows.
  expect_moves({{sort, "Left", "BtnSave"},      {sort, "Right", "BtnAscDesc"},    {sort, "Down", "BtnClose"},
                {dir, "Left", "OptionType"},    {dir, "Down", "BtnClose"},        {dir, "Right", "BtnClose"},
                {close, "Up", "OptionType"},    {close, "Left", "BtnAscDesc"},    {close, "Down", "BtnSave"},
                {close, "Right", "BtnSave"},    {save, "Up", "BtnClose"},         {save, "Left", "BtnClose"},
                {save, "Right", "BtnShortcut"}, {shortcut, "Up", "BtnClose"},     {shortcut, "Left", "BtnSave"},
                {shortcut, "Right", "OptionType"}});
  editor->on_close();
  frames(20);

  // Three rows.
  write_favourites(3);
  open();
  // The pointers taken above belong to the closed editor, so these are fetched from the new one.
  // `save` and `shortcut` are not, which is why the last check asks the editor for its save
  // button.
  sort = editor->sort_control(), dir = editor->direction_button(), close = editor->close_button();
  auto record_of_focus = [&] { return editor->list()->record_of(focus()); };
  sort->grab_focus();
  key("Down");
  EXPECT_EQ(record_of_focus(), 0);
  key("Up");
  EXPECT_EQ(focus(), sort);
  dir->grab_focus();
  key("Right");
  EXPECT_EQ(record_of_focus(), 0);
  key("Left");
  EXPECT_EQ(focus(), dir);
  key("Down");
  EXPECT_EQ(record_of_focus(), 0);
  key("Down");
  key("Down");
  EXPECT_EQ(record_of_focus(), 2);
  key("Right");
  EXPECT_EQ(focus(), close);
  key("Up");
  EXPECT_EQ(record_of_focus(), 2) << "the close button leads back to the last row";
  key("Down");
  EXPECT_EQ(focus(), close);
  // Left leads to the last row here, but to BtnAscDesc when the list is empty.
  key("Left");
  EXPECT_EQ(record_of_focus(), 2);
  close->grab_focus();
  key("Down");
  EXPECT_EQ(focus(), editor->save_button());
}

}  // namespace
