// The grid container's placement: column widths and row heights from the children, the spare
// space shared by expanding columns and rows, size flags within a cell, hidden children.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/grid_container.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// The case table fills this by position and leaves out trailing fields, so the order of the
// members matters and the defaults describe a plain visible child that fills its cell.
struct Child {
  Vec2 min;
  int flags_h = SIZE_FILL;
  int flags_v = SIZE_FILL;
  bool visible = true;
};

// The expected rectangles are those after layout at the given size. The expected minimum comes
// from the children and separations alone, so it can be well below that size.
struct GridCase {
  const char* what;
  int columns;
  float h_sep, v_sep;
  Vec2 size;
  std::vector<Child> children;
  std::vector<Rect> expected;  // per child; ignored for hidden ones
  Vec2 expected_min;
};

// Expand makes the column claim spare width; fill makes the child take the cell that results.
const int EXPAND_H = SIZE_FILL | SIZE_EXPAND;

// In the first case the columns are 60 and 30 wide, so the second starts at 60 + 10 = 70. In the
// sharing case 200 less two gaps of 10 and the fixed 20 leaves 160, or 80 for each expanding
// column. Where the share is too small, 150 / 2 = 75 is below the first column's 120, so it keeps
// 120 and the other gets 30. In the shrink case one expanding child stretches its whole row to 90;
// its neighbour, 30 by 10, is centred in a 50 wide column at 40 + 10 = 50 and sits at the bottom,
// at 90 - 10 = 80.
const GridCase kCases[] = {
    {"columns as wide as their widest child, rows as tall as their tallest",
     2, 10, 5, {300, 200},
     {{{40, 20}}, {{30, 50}}, {{60, 10}}, {{20, 20}}},
     {{0, 0, 60, 50}, {70, 0, 30, 50}, {0, 55, 60, 20}, {70, 55, 30, 20}},
     {100, 75}},
    {"a short last row keeps the columns",
     3, 0, 0, {100, 100},
     {{{10, 10}}, {{10, 10}}, {{10, 10}}, {{10, 10}}, {{25, 15}}},
     {{0, 0, 10, 10}, {10, 0, 25, 10}, {35, 0, 10, 10}, {0, 10, 10, 15}, {10, 10, 25, 15}},
     {45, 25}},
    {"expanding columns share the spare width",
     3, 10, 0, {200, 30},
     {{{20, 10}}, {{30, 10}, EXPAND_H}, {{40, 10}, EXPAND_H}},
     {{0, 0, 20, 10}, {30, 0, 80, 10}, {120, 0, 80, 10}},
     {110, 10}},
    {"an expanding column whose share is too small keeps its minimum",
     2, 0, 0, {150, 20},
     {{{120, 10}, EXPAND_H}, {{10, 10}, EXPAND_H}},
     {{0, 0, 120, 10}, {120, 0, 30, 10}},
     {130, 10}},
    {"expanding rows, and shrink flags within a cell",
     2, 0, 0, {100, 100},
     {{{20, 20}, SIZE_FILL, SIZE_FILL | SIZE_EXPAND},
      {{30, 10}, SIZE_SHRINK_CENTER, SIZE_SHRINK_END},
      {{40, 10}},
      {{50, 10}}},
     {{0, 0, 40, 90}, {50, 80, 30, 10}, {0, 90, 40, 10}, {40, 90, 50, 10}},
     {90, 30}},
    {"hidden children take no cell",
     2, 0, 0, {100, 100},
     {{{10, 10}}, {{99, 99}, SIZE_FILL, SIZE_FILL, false}, {{20, 10}}, {{10, 30}}},
     {{0, 0, 10, 10}, {}, {10, 0, 20, 10}, {0, 10, 10, 30}},
     {30, 40}},
};

TEST(GridContainer, PlacesChildrenInCells) {
  for (const GridCase& k : kCases) {
    SCOPED_TRACE(k.what);
    auto tree = make_tree();
    auto* grid = tree->root()->make_child<GridContainer>("Grid", k.columns);
    grid->set_h_separation(k.h_sep);
    grid->set_v_separation(k.v_sep);
    grid->set_rect({0, 0, k.size.x, k.size.y});
    std::vector<Control*> kids;
    for (const Child& c : k.children) {
      auto* n = grid->make_child<Control>("C" + std::to_string(kids.size()));
      n->set_custom_minimum_size(c.min);
      n->set_size_flags_h(c.flags_h);
      n->set_size_flags_v(c.flags_v);
      n->set_visible(c.visible);
      kids.push_back(n);
    }
    tree->update_layout();
    // Kids and expectations pair up by index, so a hidden child still needs a placeholder in the
    // table.
    for (std::size_t i = 0; i < kids.size(); ++i)
      if (k.children[i].visible) {
        EXPECT_EQ(kids[i]->rect(), k.expected[i]) << "child " << i;
      }
    EXPECT_EQ(grid->minimum_size(), k.expected_min);
  }
}

TEST(GridContainer, SeparationsComeFromTheThemeAndColumnsCanChange) {
  auto tree = make_tree();
  auto* screen = add_screen(*tree);
  auto theme = std::make_shared<Theme>();
  theme->set_constant("GridContainer", "h_separation", 7);
  theme->set_constant("GridContainer", "v_separation", 3);
  // Set on the grid's parent: the constants are found through the ancestors.
  screen->set_theme(theme);
  auto* grid = screen->make_child<GridContainer>("Grid", 2);
  std::vector<Control*> kids;
  for (int i = 0; i < 4; ++i) {
    kids.push_back(grid->make_child<Control>("C" + std::to_string(i)));
    kids.back()->set_custom_minimum_size({10, 10});
  }
  tree->update_layout();
  // The last child is in the second column and row: x = 10 + 7, y = 10 + 3. The minimum is 10 + 7
  // + 10 by 10 + 3 + 10.
  EXPECT_EQ(kids[3]->rect(), (Rect{17, 13, 10, 10}));
  EXPECT_EQ(grid->minimum_size(), (Vec2{27, 23}));

  grid->set_h_separation(0);  // the grid's own value wins over the theme's
  // Four columns put all the children in one row, so the last starts at 3 * 10 = 30 and the
  // theme's vertical separation no longer counts. Nothing else asks for a new layout, so the
  // setters must do so.
  grid->set_columns(4);
  tree->update_layout();
  EXPECT_EQ(kids[3]->rect(), (Rect{30, 0, 10, 10}));
  EXPECT_EQ(grid->minimum_size(), (Vec2{40, 10}));
}

}  // namespace
