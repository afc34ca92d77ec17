// The nearest-control geometry and focus moves through the tree.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/focus_geometry.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// Each row names a source rectangle, a side and the candidates; the answer is an index into the
// candidates, or -1 when none lies on that side. Most rows put the right one away from index 0, so
// picking the first would fail. In the overlap row the source ends at y = 30: candidate 0 is only
// 15 below but shares no x range with it, while candidate 1 is 20 below and directly under, and
// wins.
TEST(FocusGeometry, NearestOnSide) {
  struct Case {
    const char* what;
    Rect from;
    Side side;
    std::vector<Rect> candidates;
    // Index into candidates, -1 for none.
    int expected;
  } cases[] = {
      {"column: next row, not the one after", {0, 0, 100, 30}, Side::BOTTOM,
       {{0, 80, 100, 30}, {0, 40, 100, 30}}, 1},
      {"column: up from the last", {0, 80, 100, 30}, Side::TOP, {{0, 0, 100, 30}, {0, 40, 100, 30}}, 1},
      {"column: nothing to the left", {0, 40, 100, 30}, Side::LEFT, {{0, 0, 100, 30}, {0, 80, 100, 30}}, -1},
      {"grid: down stays in the column", {0, 0, 50, 50}, Side::BOTTOM,
       {{60, 0, 50, 50}, {60, 60, 50, 50}, {0, 60, 50, 50}}, 2},
      {"grid: right stays in the row", {0, 0, 50, 50}, Side::RIGHT,
       {{60, 60, 50, 50}, {60, 0, 50, 50}, {0, 60, 50, 50}}, 1},
      {"grid: left from bottom right", {60, 60, 50, 50}, Side::LEFT,
       {{0, 0, 50, 50}, {60, 0, 50, 50}, {0, 60, 50, 50}}, 2},
      {"caption and control rows: control to control", {220, 0, 60, 30}, Side::BOTTOM,
       {{0, 40, 200, 30}, {220, 40, 60, 30}}, 1},
      {"caption and control rows: caption to caption", {0, 0, 200, 30}, Side::BOTTOM,
       {{220, 40, 60, 30}, {0, 40, 200, 30}}, 1},
      {"wide button up to the middle of a row", {0, 50, 170, 30}, Side::TOP,
       {{0, 0, 50, 30}, {60, 0, 50, 30}, {120, 0, 50, 30}}, 1},
      {"overlap across beats a slightly nearer offset one", {0, 0, 100, 30}, Side::BOTTOM,
       {{150, 45, 100, 30}, {0, 50, 100, 30}}, 1},
      {"a tall neighbour reaching above the middle is not below", {0, 100, 100, 30}, Side::BOTTOM,
       {{120, 0, 50, 400}}, -1},
      {"touching rectangles count", {0, 0, 100, 30}, Side::RIGHT, {{100, 0, 100, 30}}, 0},
      {"equal candidates: lower index", {0, 0, 100, 30}, Side::BOTTOM, {{0, 40, 100, 30}, {0, 40, 100, 30}}, 0},
      {"no candidates", {0, 0, 10, 10}, Side::TOP, {}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_on_side(c.from, c.side, c.candidates), c.expected) << c.what;
}

// A, B and C form a column at y = 0, 40 and 80, with Side to the right in B's row. The
// initialisers run in declaration order and each uses an earlier member, the buttons through
// add(), so tree and screen must stay above them.
struct FocusScreen {
  std::unique_ptr<SceneTree> tree = make_tree();
  Control* screen = add_screen(*tree);
  Button* a = add("A", {0, 0, 100, 30});
  Button* b = add("B", {0, 40, 100, 30});
  Button* c = add("C", {0, 80, 100, 30});
  Button* side = add("Side", {200, 40, 100, 30});

  Button* add(const std::string& name, Rect r) {
    auto* btn = screen->make_child<Button>(name, name);
    btn->set_custom_minimum_size({0, 0});
    make_bare(btn);  // no margins: the rectangles stay as given
    btn->set_text("");
    // Set last, after the minimum size, margins and text, which could otherwise bear on the
    // button's size.
    btn->set_rect(r);
    return btn;
  }
};

TEST(FocusMoves, ExplicitNeighbourFirstThenGeometry) {
  FocusScreen s;
  s.a->grab_focus();
  // C is farther down than B, so geometry alone would pick B. That makes every later answer tell
  // which rule decided.
  s.a->set_focus_neighbour(Side::BOTTOM, s.c);
  EXPECT_EQ(s.tree->focus_candidate(Side::BOTTOM), s.c);

  s.c->hide();
  EXPECT_EQ(s.tree->focus_candidate(Side::BOTTOM), s.b) << "a hidden neighbour is skipped";
  // Each obstacle is undone before the next is tried, so only one reason at a time can rule C out.
  s.c->show();
  s.c->set_focus_mode(FocusMode::NONE);
  EXPECT_EQ(s.tree->focus_candidate(Side::BOTTOM), s.b) << "a neighbour that cannot take focus is skipped";
  s.c->set_focus_mode(FocusMode::CLICK);
  EXPECT_EQ(s.tree->focus_candidate(Side::BOTTOM), s.b) << "click-only focus does not count for keys";
  s.c->set_focus_mode(FocusMode::ALL);
  // The free is only queued; step(0) carries it out without time passing. After that s.c dangles
  // and must not be used.
  s.c->queue_free();
  s.tree->step(0);
  EXPECT_EQ(s.tree->focus_candidate(Side::BOTTOM), s.b) << "a freed neighbour counts as none";

  EXPECT_TRUE(s.tree->move_focus(Side::BOTTOM));
  EXPECT_EQ(s.tree->focus_owner(), s.b);
  // Side shares B's row, at y = 40, which makes it the neighbour on the right.
  EXPECT_TRUE(s.tree->move_focus(Side::RIGHT));
  EXPECT_EQ(s.tree->focus_owner(), s.side);
  // A failed move returns false and leaves the owner as it was.
  EXPECT_FALSE(s.tree->move_focus(Side::RIGHT)) << "nothing further right";
  EXPECT_EQ(s.tree->focus_owner(), s.side);
}

TEST(FocusMoves, TabOrderWrapsAndHonoursExplicitNext) {
  FocusScreen s;
  EXPECT_TRUE(s.tree->focus_next());
  EXPECT_EQ(s.tree->focus_owner(), s.a) << "without a focus owner the first control";
  s.tree->focus_next();
  EXPECT_EQ(s.tree->focus_owner(), s.b);
  // In tree order C would follow B; the explicit link jumps over it.
  s.b->set_focus_next(s.side);
  s.tree->focus_next();
  EXPECT_EQ(s.tree->focus_owner(), s.side);
  // Side is the last button in the tree, so the next one is the first, A. Going back from A wraps
  // the other way.
  s.tree->focus_next();
  EXPECT_EQ(s.tree->focus_owner(), s.a) << "wraps";
  s.tree->focus_previous();
  EXPECT_EQ(s.tree->focus_owner(), s.side);
}

TEST(FocusMoves, HidingOrFreeingTheOwnerDropsTheFocus) {
  FocusScreen s;
  std::vector<Control*> changes;
  s.tree->focus_changed.subscribe(forever(), [&](Control* c) { changes.push_back(c); });
  s.b->grab_focus();
  // The owner itself is not hidden, only its ancestor, and that is enough to drop the focus.
  s.screen->hide();
  EXPECT_EQ(s.tree->focus_owner(), nullptr);
  // Showing the screen does not hand the focus back to B; otherwise the list of changes would hold
  // s.b twice.
  s.screen->show();
  s.c->grab_focus();
  s.c->queue_free();
  s.tree->step(0);
  EXPECT_EQ(s.tree->focus_owner(), nullptr);
  // Losing the focus is reported as null, once per loss. C has been freed by now, so its pointer
  // is only compared, not followed.
  EXPECT_EQ(changes, (std::vector<Control*>{s.b, nullptr, s.c, nullptr}));
}

TEST(FocusMoves, KeysMoveTheFocusOnlyWhenSomethingHasIt) {
  FocusScreen s;
  std::vector<std::string> unhandled;
  // Returns false, so it counts events without consuming them.
  s.tree->add_unhandled_listener(forever(), [&](const InputEvent& e) {
    unhandled.push_back(input::describe(e).substr(0, 6));
    return false;
  });
  // One key() sends a press and a release, hence two entries. The count staying at 2 to the end
  // shows that both halves of the later keys were consumed.
  key(*s.tree, "Down");
  EXPECT_EQ(unhandled.size(), 2u) << "no focus: arrows go on to the listeners";
  s.a->grab_focus();
  key(*s.tree, "Down");
  EXPECT_EQ(s.tree->focus_owner(), s.b);
  key(*s.tree, "Tab", input::MOD_SHIFT);
  EXPECT_EQ(s.tree->focus_owner(), s.a);
  EXPECT_EQ(unhandled.size(), 2u) << "navigation keys were consumed";
}

TEST(FocusMoves, StaysInsideTheWindowThatHasIt) {
  FocusScreen s;
  auto* w = s.tree->add_window(std::make_unique<Window>("Dialog"));
  auto* ok = w->make_child<Button>("OK", "OK");
  ok->set_rect({0, 200, 100, 30});
  auto* cancel = w->make_child<Button>("Cancel", "Cancel");
  cancel->set_rect({150, 200, 100, 30});
  s.tree->update_layout();
  ok->grab_focus();
  EXPECT_EQ(s.tree->focus_candidate(Side::TOP), nullptr) << "the screen's buttons behind the window are not candidates";
  EXPECT_EQ(s.tree->focus_candidate(Side::RIGHT), cancel);
  // With the owner gone, focus_next() has to choose a starting place: the window's first button,
  // not the screen's A.
  s.tree->release_focus();
  s.tree->focus_next();
  EXPECT_EQ(s.tree->focus_owner(), ok) << "without a focus owner Tab starts in the top-most window";
}

}  // namespace
