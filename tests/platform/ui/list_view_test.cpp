// The list view: records through a fixed pool of rows, scrolling, the current record under keys
// and a controller, and reordering by a handle, driven by pushed events and fixed frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/gfx/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/list_view.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;
using Kind = gfx::NullRenderer::Kind;

constexpr float ROW = 40;
constexpr float TOP = 50;  // the list's top on screen; it is 300 wide
constexpr double DT = 1.0 / 60;

// A list of the caller's records (their names, in its order) with a sort button above and a
// close button below. Rows are buttons showing the name, with a 30-pixel handle at their left.
struct Editor {
  std::unique_ptr<SceneTree> tree = make_tree(400, 400);
  std::vector<std::string> model;
  Control* screen = add_screen(*tree);
  Button* sort = screen->make_child<Button>("Sort", "Sort");
  Button* close = screen->make_child<Button>("Close", "Close");
  ListView* list = nullptr;
  int binds = 0;
  std::vector<std::pair<int, int>> moves;

  // `windowed`: the list sits in a window, where a game controller drives the focus.
  explicit Editor(int records, bool windowed = false) {
    const float view_h = 200;
    Node* parent = screen;
    if (windowed) {
      auto* w = tree->push_window(std::make_unique<Window>("Editor"));
      w->set_anchors_preset(AnchorPreset::FULL_RECT);
      parent = w;
    }
    for (int i = 0; i < records; ++i) model.push_back("Record " + std::to_string(i));
    auto made = std::make_unique<ListView>(
        "List", ROW,
        [] {
          auto row = std::make_unique<Button>("Row");
          make_bare(row.get());
          auto* handle = row->make_child<Control>("Handle");
          handle->set_rect({0, 0, 30, ROW});
          handle->set_pointer_filter(PointerFilter::IGNORE);
          return row;
        },
        [this](Control& row, int record) {
          static_cast<Button&>(row).set_text(model[std::size_t(record)]);
          ++binds;
        });
    list = parent->add_child(std::move(made));
    list->set_rect({0, TOP, 300, view_h});
    list->set_drag_handle("Handle");
    list->set_record_count(records);
    list->record_moved.subscribe(list, [this](int from, int to) {
      moves.emplace_back(from, to);
      std::string name = model[std::size_t(from)];
      model.erase(model.begin() + from);
      model.insert(model.begin() + to, name);
    });
    for (Button* b : {sort, close}) make_bare(b);
    sort->set_rect({0, 0, 300, 40});
    close->set_rect({0, TOP + view_h + 10, 300, 40});
    tree->update_layout();
  }

  float scroll() const { return list->scroll().y; }
  float view() const { return list->size().y; }
  void steps(int n) {
    for (int i = 0; i < n; ++i) tree->step(DT);
  }
  // The row's on-screen top, while it has one.
  float row_top(int record) const { return TOP + float(record) * list->row_height() - scroll(); }
  bool fully_shown(int record) const {
    return row_top(record) >= TOP - 0.01f && row_top(record) + list->row_height() <= TOP + view() + 0.01f;
  }
  Button* focused_row() const { return dynamic_cast<Button*>(tree->focus_owner()); }
};

// What the list shows: the texts drawn inside it, top to bottom, each where its record's row
// is, compared with the model's records that fall in view.
void expect_screen_shows_model(Editor& e) {
  gfx::NullRenderer r;
  r.begin_frame(400, 400);
  e.tree->draw(r);
  r.end_frame();
  const Rect view = e.list->global_rect();
  std::vector<std::pair<float, std::string>> shown;
  for (const auto& it : r.items())
    // Drawn under the list's clip: the rows that reach into the view (the others are skipped).
    if (it.kind == Kind::Text && !it.clip.empty() && view.intersection(it.clip) == it.clip)
      shown.emplace_back(it.rect.y + it.rect.h / 2, it.text);
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> want, got;
  const float row = e.list->row_height();
  const int first = int(std::floor(e.scroll() / row));
  for (int rec = first; rec < int(e.model.size()) && float(rec) * row < e.scroll() + e.view(); ++rec)
    want.push_back(e.model[std::size_t(rec)]);
  for (auto& [y, text] : shown) {
    got.push_back(text);
    const int at = int(std::floor((y - TOP + e.scroll()) / row));
    ASSERT_GE(at, 0);
    ASSERT_LT(at, int(e.model.size()));
    EXPECT_EQ(text, e.model[std::size_t(at)]) << "drawn at the place of record " << at;
  }
  EXPECT_EQ(got, want) << "at scroll " << e.scroll();
}

TEST(ListView, AThousandRecordsThroughAFixedPoolOfRows) {
  Editor e(1000);
  // 5 rows fit the 200-pixel view: 8 row nodes, and the drop indicator.
  EXPECT_EQ(e.list->pool_size(), 8u);
  const std::size_t nodes = e.list->content()->child_count();
  EXPECT_EQ(nodes, 9u);
  EXPECT_EQ(e.list->max_scroll().y, 1000 * ROW - 200);
  expect_screen_shows_model(e);

  // To the end in code and back, then the whole way in uneven steps: every position shows the
  // right records, with the same nodes.
  e.list->scroll_to_record(999);
  EXPECT_EQ(e.scroll(), e.list->max_scroll().y);
  expect_screen_shows_model(e);
  EXPECT_EQ(e.list->row_for_record(999)->global_rect().y, TOP + 160);
  e.list->scroll_to_record(0);
  EXPECT_EQ(e.scroll(), 0);
  expect_screen_shows_model(e);
  for (float y = 0; y < e.list->max_scroll().y + 37; y += 37) {
    e.list->set_scroll({0, y});
    expect_screen_shows_model(e);
    if (HasFailure()) return;
  }
  for (float y = e.list->max_scroll().y; y > -53; y -= 53) {
    e.list->set_scroll({0, y});
    expect_screen_shows_model(e);
    if (HasFailure()) return;
  }
  EXPECT_EQ(e.list->content()->child_count(), nodes);
  EXPECT_EQ(e.list->pool_size(), 8u);

  // One row further binds one row, not all of them.
  e.list->set_scroll({0, 400});
  const int before = e.binds;
  e.list->set_scroll({0, 440});
  EXPECT_EQ(e.binds - before, 1);

  // A fling by touch ends somewhere in the middle, still showing the right records.
  touch_down(*e.tree, {200, TOP + 190});
  for (int i = 0; i < 4; ++i) {
    e.steps(1);
    touch_move(*e.tree, {200, TOP + 190 - 40.0f * float(i)}, {200, TOP + 150 - 40.0f * float(i)});
  }
  touch_up(*e.tree, {200, TOP + 30});
  ASSERT_TRUE(e.list->is_flinging());
  e.steps(300);
  EXPECT_FALSE(e.list->is_flinging());
  EXPECT_GT(e.scroll(), 440 + 160 + 500);
  expect_screen_shows_model(e);

  // The wheel scrolls it as any scroll area.
  const float wheeled = e.scroll();
  e.tree->push_event(input::WheelEvent{{0, -2}, {200, TOP + 100}, 0});
  e.steps(20);
  EXPECT_FLOAT_EQ(e.scroll(), wheeled + 96);
  expect_screen_shows_model(e);

  // Smaller rows (a smaller font): more of them fit, and the pool grows to match, once.
  e.list->set_row_height(25);
  e.tree->update_layout();
  EXPECT_EQ(e.list->pool_size(), 11u);
  expect_screen_shows_model(e);
  const std::size_t grown = e.list->content()->child_count();
  EXPECT_EQ(grown, 12u);
  e.list->scroll_to_record(700);
  expect_screen_shows_model(e);
  EXPECT_EQ(e.list->content()->child_count(), grown);

  // Fewer records: the rows left over hide, the scroll comes back inside.
  e.model.resize(3);
  e.list->set_record_count(3);
  e.tree->update_layout();
  EXPECT_EQ(e.scroll(), 0);
  expect_screen_shows_model(e);
  EXPECT_EQ(e.list->content()->child_count(), grown);
}

TEST(ListView, DragByTheHandleMovesRecord3To10WithEdgeScrolling) {
  Editor e(30);
  int pressed = 0, started = -1, ended = 0;
  for (std::size_t i = 0; i < e.list->pool_size(); ++i)
    if (auto* b = dynamic_cast<Button*>(e.list->content()->child(i))) b->pressed.subscribe(b, [&] { ++pressed; });
  e.list->drag_started.subscribe(e.list, [&](int r) { started = r; });
  e.list->drag_ended.subscribe(e.list, [&] { ++ended; });
  auto* indicator = e.list->content()->find_as<Control>("DropIndicator");
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->is_visible());

  // Picked up by the handle of record 3 (the 4th row, 20 pixels into it).
  Vec2 finger{15, e.row_top(3) + 20};
  touch_down(*e.tree, finger);
  ASSERT_TRUE(e.list->is_reordering());
  EXPECT_EQ(e.list->dragged_record(), 3);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(e.list->focused_record(), 3);
  EXPECT_TRUE(indicator->is_visible());
  Control* lifted = e.list->row_for_record(3);

  // Held in the bottom edge: the list scrolls by itself, frame after frame, the row under the
  // finger, until record 10's place is well in view.
  Vec2 edge{15, TOP + 200 - 5};
  touch_move(*e.tree, finger, edge);
  EXPECT_EQ(e.scroll(), 0);
  float last = 0;
  for (int i = 0; i < 120 && e.scroll() < 280; ++i) {
    e.steps(1);
    EXPECT_GT(e.scroll(), last);
    last = e.scroll();
    EXPECT_NEAR(lifted->global_rect().y, edge.y - 20, 0.01f) << "the lifted row stays under the finger";
  }
  ASSERT_GE(e.scroll(), 280);
  EXPECT_GE(e.list->drop_position(), 10);

  // Onto record 10's place, out of the edge: the scrolling stops; the line marks the gap below
  // record 10 (the records between move up).
  Vec2 onto{15, e.row_top(10) + 20};
  touch_move(*e.tree, edge, onto);
  const float held = e.scroll();
  e.steps(10);
  EXPECT_EQ(e.scroll(), held);
  EXPECT_EQ(e.list->drop_position(), 10);
  EXPECT_NEAR(indicator->global_rect().y + indicator->size().y / 2, e.row_top(11), 0.01f);

  touch_up(*e.tree, onto);
  EXPECT_FALSE(e.list->is_reordering());
  EXPECT_FALSE(indicator->is_visible());
  EXPECT_EQ(e.moves, (std::vector<std::pair<int, int>>{{3, 10}}));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(pressed, 0) << "a drag by the handle presses no row";
  EXPECT_EQ(e.model[10], "Record 3");
  EXPECT_EQ(e.model[3], "Record 4");
  EXPECT_EQ(e.model[9], "Record 10");
  expect_screen_shows_model(e);
  EXPECT_EQ(e.list->focused_record(), 10);
  ASSERT_NE(e.focused_row(), nullptr);
  EXPECT_EQ(e.focused_row()->text(), "Record 3") << "the focus went with the record";
  EXPECT_EQ(e.focused_row()->z(), 0);
  EXPECT_EQ(e.focused_row()->opacity(), 1.0f);
}

TEST(ListView, WhereADraggedRecordLands) {
  struct Case {
    const char* what;
    bool mouse;
    int from;
    float dy;  // finger motion
    int to;    // -1: no move
  };
  const Case cases[] = {
      {"down two rows", false, 1, 80, 3},
      {"up one row by the mouse", true, 2, -40, 1},
      {"to the top and beyond", false, 2, -300, 0},
      {"less than half a row", false, 2, 19, -1},
      {"more than half a row", false, 2, 21, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e(5);
    Vec2 a{10, e.row_top(c.from) + 10}, b{10, a.y + c.dy};
    if (c.mouse) {
      e.tree->push_event(input::make_mouse_button(input::MouseButton::Left, true, a, input::MASK_LEFT));
      e.tree->push_event(input::make_mouse_motion(b, b - a, input::MASK_LEFT));
      e.tree->push_event(input::make_mouse_button(input::MouseButton::Left, false, b, 0));
    } else {
      touch_down(*e.tree, a);
      touch_move(*e.tree, a, b);
      touch_up(*e.tree, b);
    }
    if (c.to < 0) EXPECT_TRUE(e.moves.empty());
    else EXPECT_EQ(e.moves, (std::vector<std::pair<int, int>>{{c.from, c.to}}));
    expect_screen_shows_model(e);
  }

  // A gesture cut short (the app loses the focus) moves nothing.
  Editor e(5);
  touch_down(*e.tree, {10, e.row_top(0) + 10});
  touch_move(*e.tree, {10, e.row_top(0) + 10}, {10, e.row_top(3)});
  ASSERT_EQ(e.list->drop_position(), 3);
  e.tree->push_event(input::FocusEvent{false});
  EXPECT_FALSE(e.list->is_reordering());
  touch_up(*e.tree, {10, e.row_top(3)});
  EXPECT_TRUE(e.moves.empty());
}

TEST(ListView, OffTheHandleRowsScrollAndPress) {
  Editor e(50);
  int pressed = -1;
  for (std::size_t i = 0; i < e.list->pool_size(); ++i)
    if (auto* b = dynamic_cast<Button*>(e.list->content()->child(i)))
      b->pressed.subscribe(b, [&e, &pressed, b] { pressed = e.list->record_of(b); });
  touch_down(*e.tree, {200, TOP + 150});
  touch_move(*e.tree, {200, TOP + 150}, {200, TOP + 50});
  EXPECT_FALSE(e.list->is_reordering());
  EXPECT_EQ(e.scroll(), 100);
  touch_up(*e.tree, {200, TOP + 50});
  EXPECT_EQ(pressed, -1);
  e.list->stop_fling();
  tap(*e.tree, {200, TOP + 45});  // content 145: record 3
  EXPECT_EQ(pressed, 3);
  EXPECT_EQ(e.list->focused_record(), 3);
  EXPECT_EQ(e.scroll(), 100) << "a tapped row takes the focus where it is";

  // A long press (here: the app deciding it was one) picks the record up from anywhere on the
  // row; the row's own gesture ends without a press.
  pressed = -1;
  touch_down(*e.tree, {200, e.row_top(4) + 20});
  EXPECT_TRUE(e.list->row_for_record(4)->has_focus());
  ASSERT_TRUE(e.list->pick_up(4));
  EXPECT_FALSE(static_cast<Button*>(e.list->row_for_record(4))->is_held_down());
  touch_move(*e.tree, {200, e.row_top(4) + 20}, {200, e.row_top(4) + 20 + ROW});
  EXPECT_EQ(e.list->drop_position(), 5);
  touch_up(*e.tree, {200, e.row_top(4) + 20 + ROW});
  EXPECT_EQ(e.moves, (std::vector<std::pair<int, int>>{{4, 5}}));
  EXPECT_EQ(pressed, -1);
  EXPECT_FALSE(e.list->pick_up(2)) << "no finger is down";
  expect_screen_shows_model(e);
}

TEST(ListView, KeysMoveTheCurrentRecordAndKeepItInView) {
  Editor e(100);
  e.list->focus_record(0);
  ASSERT_NE(e.focused_row(), nullptr);
  // Past the pool and back: the focus always sits on the row of the current record, in view.
  struct Step {
    const char* key;
    int times;
    int record;
  };
  const Step steps[] = {{"Down", 12, 12}, {"PageDown", 2, 22}, {"Up", 3, 19}, {"PageUp", 1, 14}, {"PageUp", 9, 0}};
  for (const Step& s : steps) {
    for (int i = 0; i < s.times; ++i) {
      key(*e.tree, s.key);
      e.steps(2);
    }
    e.steps(30);
    SCOPED_TRACE(s.key);
    EXPECT_EQ(e.list->focused_record(), s.record);
    ASSERT_NE(e.focused_row(), nullptr);
    EXPECT_EQ(e.focused_row(), e.list->row_for_record(s.record));
    EXPECT_EQ(e.focused_row()->text(), e.model[std::size_t(s.record)]);
    EXPECT_TRUE(e.fully_shown(s.record));
    expect_screen_shows_model(e);
  }
  // At the first record Up leaves the list.
  key(*e.tree, "Up");
  EXPECT_EQ(e.tree->focus_owner(), e.sort);
  key(*e.tree, "Down");
  EXPECT_EQ(e.list->record_of(e.tree->focus_owner()), 0);

  // Scrolled away by touch, the focus stays with its record's row; the next key brings it back.
  e.list->focus_record(2);
  e.steps(30);
  e.list->set_scroll({0, 2000});
  EXPECT_EQ(e.list->record_of(e.tree->focus_owner()), 2);
  EXPECT_EQ(e.focused_row()->text(), "Record 2");
  expect_screen_shows_model(e);
  key(*e.tree, "Down");
  e.steps(30);
  EXPECT_EQ(e.list->focused_record(), 3);
  EXPECT_TRUE(e.fully_shown(3));

  // At the last record Down leaves it too.
  e.list->focus_record(99);
  e.steps(30);
  EXPECT_TRUE(e.fully_shown(99));
  key(*e.tree, "Down");
  EXPECT_EQ(e.tree->focus_owner(), e.close);
}

TEST(ListView, AControllerMovesTheCurrentRecordInAWindow) {
  Editor in_window(40, true);
  auto* w = dynamic_cast<Window*>(in_window.list->parent());
  ASSERT_NE(w, nullptr);
  w->set_default_focus(in_window.list->row_for_record(0));
  in_window.steps(2);
  ASSERT_EQ(in_window.list->record_of(in_window.tree->focus_owner()), 0);
  auto press = [&](const char* button) {
    in_window.tree->push_event(input::make_gamepad_button(0, button, true));
    in_window.tree->push_event(input::make_gamepad_button(0, button, false));
    in_window.steps(2);
  };
  for (int i = 0; i < 9; ++i) press("dpdown");
  press("dpup");
  in_window.steps(30);
  EXPECT_EQ(in_window.list->focused_record(), 8);
  EXPECT_EQ(in_window.focused_row(), in_window.list->row_for_record(8));
  EXPECT_TRUE(in_window.fully_shown(8));
  // The stick: one step per tilt, however long it is held past the threshold.
  in_window.tree->push_event(input::make_gamepad_axis(0, "lefty", 0.9f));
  in_window.tree->push_event(input::make_gamepad_axis(0, "lefty", 1.0f));
  in_window.tree->push_event(input::make_gamepad_axis(0, "lefty", 0.95f));
  in_window.tree->push_event(input::make_gamepad_axis(0, "lefty", 0.0f));
  in_window.steps(30);
  EXPECT_EQ(in_window.list->focused_record(), 9);
  EXPECT_TRUE(in_window.fully_shown(9));
  expect_screen_shows_model(in_window);
}

TEST(ListView, LiveReorderMovesTheRecordAsTheDragPassesRows) {
  Editor e(30);
  e.list->set_live_reorder(true);
  auto* indicator = e.list->content()->find_as<Control>("DropIndicator");
  Vec2 finger{15, e.row_top(1) + 20};
  touch_down(*e.tree, finger);
  ASSERT_TRUE(e.list->is_reordering());
  Control* lifted = e.list->row_for_record(1);
  EXPECT_FALSE(indicator->is_visible()) << "the gap itself shows where the record goes";

  // Less than half a row: nothing yet. Then past rows 2 and 3, one move each, as it happens.
  Vec2 at{15, finger.y + 15};
  touch_move(*e.tree, finger, at);
  EXPECT_TRUE(e.moves.empty());
  for (float dy : {25.0f, 40.0f}) {
    Vec2 next{15, at.y + dy};
    touch_move(*e.tree, at, next);
    at = next;
  }
  EXPECT_EQ(e.moves, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
  EXPECT_EQ(e.model[3], "Record 1");
  EXPECT_EQ(e.list->dragged_record(), 3);
  EXPECT_EQ(e.list->row_for_record(3), lifted) << "the finger keeps the same row";
  EXPECT_EQ(static_cast<Button*>(lifted)->text(), "Record 1");
  ASSERT_NE(e.list->row_for_record(1), nullptr);
  EXPECT_EQ(static_cast<Button*>(e.list->row_for_record(1))->text(), "Record 2") << "closed up under it";
  EXPECT_NEAR(e.list->row_for_record(2)->global_rect().y, e.row_top(2), 0.01f);

  // Back up one row, then let go: no further move on release.
  Vec2 back{15, at.y - 40};
  touch_move(*e.tree, at, back);
  touch_up(*e.tree, back);
  EXPECT_EQ(e.moves, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 2}}));
  EXPECT_FALSE(e.list->is_reordering());
  EXPECT_EQ(e.model[2], "Record 1");
  EXPECT_EQ(e.list->focused_record(), 2);
  expect_screen_shows_model(e);
}

TEST(ListView, ARecordMovedByTheCallerKeepsItsRowAndTheFocus) {
  Editor e(20);
  e.list->focus_record(4);
  Control* row = e.list->row_for_record(4);
  int binds = e.binds;
  // The caller moves record 4 to 6 in its model, then tells the list.
  std::string name = e.model[4];
  e.model.erase(e.model.begin() + 4);
  e.model.insert(e.model.begin() + 6, name);
  e.list->move_record(4, 6);
  EXPECT_EQ(e.list->row_for_record(6), row) << "the row went with its record";
  EXPECT_EQ(e.tree->focus_owner(), row);
  EXPECT_EQ(e.list->focused_record(), 6);
  EXPECT_GT(e.binds, binds) << "rows are bound again for their new indices";
  expect_screen_shows_model(e);
  e.list->move_record(6, 6);
  e.list->move_record(6, 20);  // outside: nothing
  EXPECT_EQ(e.list->focused_record(), 6);
}

// Rows that hold their focus on a control inside (a row or a button at the end of the list).
TEST(ListView, TheFocusGoesToTheControlTheRowNames) {
  auto tree = make_tree(400, 400);
  Control* screen = add_screen(*tree);
  std::vector<std::string> model;
  for (int i = 0; i < 40; ++i) model.push_back("Record " + std::to_string(i));
  auto* list = screen->add_child(std::make_unique<ListView>(
      "List", ROW,
      [] {
        auto holder = std::make_unique<Control>("Holder");
        holder->set_pointer_filter(PointerFilter::PASS);
        auto* inner = holder->make_child<Button>("Inner");
        make_bare(inner);
        inner->set_anchors_preset(AnchorPreset::FULL_RECT);
        return holder;
      },
      [&](Control& row, int record) { row.find_as<Button>("Inner")->set_text(model[std::size_t(record)]); }));
  list->set_row_focus([](Control& row) { return row.find_as<Control>("Inner"); });
  list->set_rect({0, 0, 300, 200});
  list->set_record_count(40);
  tree->update_layout();
  EXPECT_EQ(list->row_for_record(0)->focus_mode(), FocusMode::NONE) << "the holder never takes the focus";

  list->focus_record(0);
  for (int i = 0; i < 12; ++i) key(*tree, "Down");
  tree->step(1);
  auto* f = dynamic_cast<Button*>(tree->focus_owner());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name(), "Inner");
  EXPECT_EQ(f->text(), "Record 12");
  EXPECT_EQ(list->focused_record(), 12);
  list->set_record_count(20);  // the focus stays with its record's control
  EXPECT_EQ(tree->focus_owner(), list->row_for_record(12)->find("Inner"));
}

TEST(ListView, TheDropIndicatorAndTheLiftedRowFollowTheTheme) {
  Editor e(10);
  const Color mark(0.9f, 0.1f, 0.4f, 1);
  auto theme = std::make_shared<Theme>();
  theme->set_color("ListView", "drop_indicator", mark);
  theme->set_constant("ListView", "drop_indicator_width", 6);
  theme->set_constant("ListView", "dragged_row_opacity", 0.5f);
  e.screen->set_theme(theme);
  touch_down(*e.tree, {10, e.row_top(1) + 10});
  EXPECT_EQ(e.list->row_for_record(1)->opacity(), 0.5f) << "the lifted row";
  touch_move(*e.tree, {10, e.row_top(1) + 10}, {10, e.row_top(1) + 10 + 2 * ROW});
  e.tree->step(DT);
  gfx::NullRenderer r;
  r.begin_frame(400, 400);
  e.tree->draw(r);
  r.end_frame();
  const gfx::NullRenderer::Item* line = nullptr;
  for (const auto& it : r.items())
    if (it.kind == Kind::FillRect && it.color == mark) line = &it;
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->rect, (Rect{0, e.row_top(4) - 3, 300, 6})) << "the gap below record 3";
  touch_up(*e.tree, {10, e.row_top(3) + 10});
  EXPECT_EQ(e.moves, (std::vector<std::pair<int, int>>{{1, 3}}));
}

}  // namespace
