// The collapsible section: opened and closed by the header (pointer, keys, controller) and in
// code, the animated height and its clipping, the focus skipping a closed body, and the marks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/collapsible_section.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

constexpr double kFrame = 1.0 / 60;

// A window with a column: the section "Display" holding two rows, then a button below it.
struct SectionScreen {
  std::unique_ptr<SceneTree> tree = make_tree();
  Window* window = tree->add_window(std::make_unique<Window>("Menu"));
  VBox* column = window->make_child<VBox>("Column");
  CollapsibleSection* section = column->make_child<CollapsibleSection>("Display", "Display");
  std::vector<Button*> rows;
  Button* after = nullptr;
  std::vector<bool> toggles;

  SectionScreen() {
    column->set_rect({0, 0, 400, 600});
    column->set_separation(0);
    section->header()->set_name("BtnDisplayToggle");
    section->body()->set_name("ContainerDisplay");
    section->body()->set_separation(4);
    for (int i = 0; i < 2; ++i) {
      auto* b = section->body()->make_child<Button>("Row" + std::to_string(i), "row");
      make_bare(b);
      b->set_custom_minimum_size({0, 30});
      rows.push_back(b);
    }
    after = column->make_child<Button>("After", "after");
    make_bare(after);
    after->set_custom_minimum_size({0, 30});
    section->toggled.subscribe(section, [this](bool open) { toggles.push_back(open); });
    tree->step(0);  // the window takes its first focus
  }
  float head() const { return section->header()->minimum_size().y; }
  float open_height() const { return head() + 4 + 64; }
  void settle() {
    for (int i = 0; i < 60 && section->is_animating(); ++i) tree->step(kFrame);
    ASSERT_FALSE(section->is_animating());
  }
  Vec2 header_mid() const { return centre_of(section->header()->global_rect()); }
};

TEST(CollapsibleSection, HeaderPressKeyAndControllerOpenAndClose) {
  SectionScreen s;
  ASSERT_EQ(s.tree->root()->find("Menu/Column/Display/BtnDisplayToggle"), s.section->header());
  ASSERT_EQ(s.tree->root()->find("Menu/Column/Display/ContainerDisplay"), s.section->body());
  EXPECT_TRUE(s.section->is_open());

  tap(*s.tree, s.header_mid());
  EXPECT_FALSE(s.section->is_open());
  s.settle();
  EXPECT_FALSE(s.section->body()->is_visible());

  // The accept action with the focus on the header: a key, then a controller's button.
  s.section->header()->grab_focus();
  key(*s.tree, "Enter");
  EXPECT_TRUE(s.section->is_open());
  s.settle();
  s.tree->push_event(input::make_gamepad_button(0, "a", true));
  s.tree->push_event(input::make_gamepad_button(0, "a", false));
  EXPECT_FALSE(s.section->is_open());
  s.settle();

  s.section->set_open(true, false);
  EXPECT_TRUE(s.section->body()->is_visible()) << "without animation it is shown at once";
  s.section->set_open(true);  // no change: no signal
  EXPECT_EQ(s.toggles, (std::vector<bool>{false, true, false, true}));
}

TEST(CollapsibleSection, HeightAnimatesClipsAndEndsExactly) {
  SectionScreen s;
  s.tree->update_layout();
  const float full = s.open_height();
  ASSERT_GT(s.head(), 0);
  EXPECT_EQ(s.section->rect().h, full);
  const Vec2 second_row = centre_of(s.rows[1]->global_rect());

  s.section->set_open(false);
  s.tree->step(kFrame);
  s.tree->step(kFrame);
  EXPECT_TRUE(s.section->is_animating());
  EXPECT_GT(s.section->rect().h, s.head());
  EXPECT_LT(s.section->rect().h, full);
  EXPECT_TRUE(s.section->body()->is_visible()) << "the body shows while it shrinks";
  EXPECT_TRUE(s.section->clips_children());
  EXPECT_EQ(s.after->rect().y, s.section->rect().h) << "what follows moves up with it";
  // Below the section's edge the body's rows are cut off, for drawing and for the pointer.
  for (int i = 0; i < 6; ++i) s.tree->step(kFrame);
  ASSERT_LT(s.section->rect().h, second_row.y);
  EXPECT_NE(s.tree->control_at(second_row), s.rows[1]);

  s.settle();
  EXPECT_EQ(s.section->rect().h, s.head());
  EXPECT_EQ(s.section->shown_height(), 0);
  EXPECT_FALSE(s.section->body()->is_visible());
  EXPECT_FALSE(s.section->clips_children());
  EXPECT_EQ(s.after->rect().y, s.head());

  // Turned back halfway, it ends open at its full height.
  s.section->set_open(true);
  for (int i = 0; i < 4; ++i) s.tree->step(kFrame);
  s.section->set_open(false);
  s.tree->step(kFrame);
  s.section->set_open(true);
  s.settle();
  EXPECT_EQ(s.section->rect().h, full);
  EXPECT_TRUE(s.section->body()->is_visible());
  EXPECT_FALSE(s.section->clips_children());
  EXPECT_EQ(s.tree->control_at(second_row), s.rows[1]);

  // A row hidden later shortens an open section at once.
  s.rows[1]->hide();
  s.tree->update_layout();
  EXPECT_EQ(s.section->rect().h, s.head() + 4 + 30);
}

TEST(CollapsibleSection, ClosedBodyTakesNoFocus) {
  SectionScreen s;
  s.section->header()->grab_focus();
  key(*s.tree, "Down");
  EXPECT_EQ(s.tree->focus_owner(), s.rows[0]) << "open: the body's first row is next";

  // Closing while the focus is inside hands it to the header.
  s.section->set_open(false);
  EXPECT_EQ(s.tree->focus_owner(), s.section->header());
  s.settle();
  s.rows[1]->grab_focus();
  EXPECT_EQ(s.tree->focus_owner(), s.section->header());
  key(*s.tree, "Down");
  EXPECT_EQ(s.tree->focus_owner(), s.after);
  s.tree->push_event(input::make_gamepad_button(0, "dpup", true));
  EXPECT_EQ(s.tree->focus_owner(), s.section->header());
  key(*s.tree, "Tab");
  EXPECT_EQ(s.tree->focus_owner(), s.after) << "the tab order skips it too";
}

TEST(CollapsibleSection, MarksNeverTouchTheTitle) {
  SectionScreen s;
  EXPECT_EQ(s.section->header()->text(), s.section->open_mark() + "Display");
  // The options menu's marks: an emoji of one code point, and a triangle of two (with its
  // variation selector), each with a space.
  const std::string open = "\U0001F53D ", closed = "\u25B6\uFE0F ";
  s.section->set_marks(open, closed);
  EXPECT_EQ(s.section->header()->text(), open + "Display");
  for (int i = 0; i < 3; ++i) {
    s.section->toggle();
    EXPECT_EQ(s.section->header()->text(), closed + "Display");
    s.section->toggle();
    EXPECT_EQ(s.section->header()->text(), open + "Display");
  }
  s.section->set_open(false, false);
  s.section->set_title("Screen");
  EXPECT_EQ(s.section->header()->text(), closed + "Screen");
  EXPECT_EQ(s.section->title(), "Screen");
}

}  // namespace
