// Containers and widgets driven by synthetic input.
#include <gtest/gtest.h>

#include "platform/ui/color_button.h"
#include "platform/ui/containers.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/selector.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// The node gets only a name and a custom minimum, so each rectangle a test expects follows from
// that minimum, the size flags the test sets and the container's own rules.
Control* fixed(Node* parent, const std::string& name, Vec2 min) {
  auto* c = parent->make_child<Control>(name);
  c->set_custom_minimum_size(min);
  return c;
}

// Children's rectangles are relative to the box: its own position {10, 20} appears in none of the
// expected values. Children without SIZE_EXPAND get their minimum height first; what is left after
// the separations is divided by stretch ratio.
TEST(Layout, VerticalBoxSharesSpaceByExpandAndRatio) {
  auto tree = make_tree();
  auto* box = tree->root()->make_child<VBox>("Box");
  box->set_rect({10, 20, 100, 300});
  box->set_separation(10);
  auto* a = fixed(box, "A", {50, 40});
  auto* b = fixed(box, "B", {20, 20});
  auto* c = fixed(box, "C", {20, 20});
  b->set_size_flags_v(SIZE_FILL | SIZE_EXPAND);
  c->set_size_flags_v(SIZE_FILL | SIZE_EXPAND);
  c->set_stretch_ratio(3);
  // This flag works across the box's direction: A stays 50 wide and is centred at x = (100 - 50) /
  // 2 = 25, while B and C fill the whole width.
  a->set_size_flags_h(SIZE_SHRINK_CENTER);
  tree->update_layout();
  // 300 - 2 separations - 40 = 240 shared 1:3.
  EXPECT_EQ(a->rect(), (Rect{25, 0, 50, 40}));
  // y is A's 40 plus one separation. C then begins at 50 + 60 + 10 = 120 and ends at 300, the
  // bottom of the box.
  EXPECT_EQ(b->rect(), (Rect{0, 50, 100, 60}));
  EXPECT_EQ(c->rect(), (Rect{0, 120, 100, 180}));
  // Across, the widest child counts (50); along, the minimums and both separations add up: 40 + 20
  // + 20 + 2 * 10 = 100. The stretched heights play no part.
  EXPECT_EQ(box->minimum_size(), (Vec2{50, 100}));
  // Hiding B removes one separation as well as B's share, so C gets 300 - 40 - 10 = 250 and moves
  // up to 50.
  b->hide();
  tree->update_layout();
  EXPECT_EQ(c->rect(), (Rect{0, 50, 100, 250})) << "hidden children take no space";
}

// An even split of 200 would give each child 100, below Big's minimum of 150. Big therefore takes
// its 150 first and Small gets the 50 that remain, so the two still fill the row without running
// over its end.
TEST(Layout, ExpandingChildKeepsItsMinimumWhenItsShareIsSmaller) {
  auto tree = make_tree();
  auto* box = tree->root()->make_child<HBox>("Row");
  box->set_separation(0);
  box->set_rect({0, 0, 200, 30});
  auto* big = fixed(box, "Big", {150, 10});
  auto* small = fixed(box, "Small", {10, 10});
  big->set_size_flags_h(SIZE_FILL | SIZE_EXPAND);
  small->set_size_flags_h(SIZE_FILL | SIZE_EXPAND);
  tree->update_layout();
  EXPECT_EQ(big->rect().w, 150);
  EXPECT_EQ(small->rect(), (Rect{150, 0, 50, 30}));
}

TEST(Layout, AlignmentMarginCentreAndAnchors) {
  auto tree = make_tree(400, 300);
  auto* row = tree->root()->make_child<HBox>("Row");
  row->set_rect({0, 0, 100, 20});
  // Alignment shows because the only child does not expand: X leaves 70 of the 100 free, and END
  // puts all of it in front. The height still fills the row's 20.
  row->set_alignment(BoxContainer::Align::END);
  row->set_separation(0);
  auto* x = fixed(row, "X", {30, 10});
  auto* margin = tree->root()->make_child<MarginContainer>("Margin");
  // The order is left, top, right, bottom. The child gets 100 - 5 - 7 = 88 by 100 - 6 - 8 = 86,
  // and the container's minimum is the child's 10 by 10 plus the same margins, 22 by 24.
  margin->set_margins(5, 6, 7, 8);
  margin->set_rect({0, 100, 100, 100});
  auto* inside = fixed(margin, "Inside", {10, 10});
  auto* centre = tree->root()->make_child<CenterContainer>("Centre");
  centre->set_anchors_preset(AnchorPreset::FULL_RECT);
  // A centred child is not stretched: it keeps 40 by 20 and lands at (400 - 40) / 2 = 180 and (300
  // - 20) / 2 = 140.
  auto* middle = fixed(centre, "Middle", {40, 20});
  auto* corner = tree->root()->make_child<Control>("Corner");
  corner->set_size({50, 30});
  // The 10 is kept from both the right and the bottom edge: x = 400 - 50 - 10 = 340 and y = 300 -
  // 30 - 10 = 260.
  corner->set_anchors_preset(AnchorPreset::BOTTOM_RIGHT, 10);
  tree->update_layout();
  EXPECT_EQ(x->rect(), (Rect{70, 0, 30, 20}));
  EXPECT_EQ(inside->rect(), (Rect{5, 6, 88, 86}));
  EXPECT_EQ(margin->minimum_size(), (Vec2{22, 24}));
  EXPECT_EQ(middle->rect(), (Rect{180, 140, 40, 20}));
  EXPECT_EQ(corner->rect(), (Rect{340, 260, 50, 30}));
  // Nothing but the viewport changes, so the new positions can only come from the anchors: 800 -
  // 50 - 10 = 740 for the corner, (800 - 40) / 2 = 380 for the centred child.
  tree->set_viewport_size({800, 600});
  tree->update_layout();
  EXPECT_EQ(corner->rect(), (Rect{740, 560, 50, 30})) << "anchors follow the viewport";
  EXPECT_EQ(middle->rect(), (Rect{380, 290, 40, 20}));
}

// Members are initialised in the order they are declared, and `scroll` and `list` build on `tree`,
// so `tree` has to stay first. Ten rows of 50 without separation make 500 of content in a view 100
// tall: row i starts at i * 50, and the scroll runs from 0 to 400.
struct ScrollList {
  std::unique_ptr<SceneTree> tree = make_tree();
  ScrollContainer* scroll = tree->root()->make_child<ScrollContainer>("Scroll");
  VBox* list = scroll->make_child<VBox>("List");
  std::vector<Button*> rows;
  ScrollList() {
    scroll->set_rect({0, 0, 200, 100});
    list->set_separation(0);
    for (int i = 0; i < 10; ++i) {
      auto* b = list->make_child<Button>("Row" + std::to_string(i));
      make_bare(b);
      b->set_custom_minimum_size({0, 50});
      rows.push_back(b);
    }
    // The tests aim at rows by position, so the rows need their rectangles before the first event
    // arrives.
    tree->update_layout();
  }
};

TEST(Scroll, DragScrollsAndClamps) {
  ScrollList s;
  EXPECT_EQ(s.scroll->max_scroll(), (Vec2{0, 400}));
  int pressed = 0;
  s.rows[1]->pressed.subscribe(s.rows[1], [&] { ++pressed; });
  // A drag that starts on a row scrolls instead of pressing it.
  touch_down(*s.tree, {50, 60});
  touch_move(*s.tree, {50, 60}, {50, 55});  // inside the dead zone: still the row's
  EXPECT_EQ(s.scroll->scroll().y, 0);
  // The distance counts from the press, not from the edge of the dead zone: 60 - 20 = 40, the
  // first 5 pixels included.
  touch_move(*s.tree, {50, 55}, {50, 20});
  EXPECT_FLOAT_EQ(s.scroll->scroll().y, 40);
  EXPECT_TRUE(s.scroll->is_dragging());
  touch_up(*s.tree, {50, 20});
  // Once the drag takes over, the row's press is cancelled: the release reports nothing, and the
  // row is not left looking held down.
  EXPECT_EQ(pressed, 0);
  EXPECT_FALSE(s.rows[1]->is_held_down());
  // Far beyond the end clamps to the end, and back beyond the start to 0.
  touch_down(*s.tree, {50, 90});
  // The scroll stands at 40 here, so 360 are left, and the pointer moves up by 2090.
  touch_move(*s.tree, {50, 90}, {50, -2000});
  EXPECT_FLOAT_EQ(s.scroll->scroll().y, 400);
  touch_move(*s.tree, {50, -2000}, {50, 3000});
  EXPECT_FLOAT_EQ(s.scroll->scroll().y, 0);
  touch_up(*s.tree, {50, 3000});
  // A tap still presses the row under it, at its scrolled place.
  s.scroll->set_scroll({0, 25});
  tap(*s.tree, {50, 30});  // content y 55: row 1
  // One in total: the earlier drag that began on this same row added nothing.
  EXPECT_EQ(pressed, 1);
}

TEST(Scroll, WheelAnimationAndEnsureVisible) {
  ScrollList s;
  // The step points down and lies over the container. The scroll stays at 0 until frames run;
  // twenty frames of 0.02 s then give the animation 0.4 s to arrive at 48.
  s.tree->push_event(input::WheelEvent{{0, -1}, {50, 50}, 0});
  EXPECT_EQ(s.scroll->scroll().y, 0) << "animated: moves with the frames";
  for (int i = 0; i < 20; ++i) s.tree->step(0.02);
  EXPECT_FLOAT_EQ(s.scroll->scroll().y, 48);
  bool outer_heard = false;
  s.tree->add_unhandled_listener(forever(), [&](const InputEvent&) { return outer_heard = true; });
  // At the top an upward step has nowhere to go, so the container leaves it unhandled and the
  // tree's listener hears it. Without this reset the scroll would stand at 48 and have room to
  // move.
  s.scroll->set_scroll({0, 0});
  s.tree->push_event(input::WheelEvent{{0, 1}, {50, 50}, 0});
  EXPECT_TRUE(outer_heard) << "a wheel step at the end goes on";

  // The smallest move that shows the whole row puts its bottom edge, 300, at the bottom of the
  // view: 300 - 100 = 200. The result is read without a frame in between, so this move is not
  // animated.
  s.scroll->ensure_visible(s.rows[5], 0, false);  // rows[5] spans 250..300
  EXPECT_FLOAT_EQ(s.scroll->scroll().y, 200);
  s.scroll->ensure_visible(s.rows[1], 0, false);  // 50..100: scrolls back up to its top
  EXPECT_FLOAT_EQ(s.scroll->scroll().y, 50);
  // From here on focus alone scrolls. Row 9 spans 450..500, which needs 400, the maximum; this
  // move is given 0.6 s of frames to finish.
  s.scroll->set_follow_focus(true);
  s.rows[9]->grab_focus();
  for (int i = 0; i < 30; ++i) s.tree->step(0.02);
  EXPECT_FLOAT_EQ(s.scroll->scroll().y, 400);
  // Finding a control has to take the scroll into account: y 90 in the view is 490 in the content.
  EXPECT_EQ(s.tree->control_at({50, 90}), s.rows[9]);
}

TEST(SelectorWidget, ListOpensAndPicksWithKeys) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* sel = screen->make_child<Selector>("Orientation");
  for (const char* t : {"Auto", "Landscape", "Reversed landscape", "Portrait"}) sel->add_item(t);
  sel->set_position({20, 20});
  std::vector<int> chosen;
  sel->item_selected.subscribe(sel, [&](int i) { chosen.push_back(i); });
  tree->update_layout();
  // No item was chosen explicitly; with items present, the first is the current one.
  EXPECT_EQ(sel->selected(), 0);
  EXPECT_GE(sel->size().x, sel->minimum_size().x);

  sel->grab_focus();
  key(*tree, "Enter");
  ASSERT_TRUE(sel->is_list_open());
  SelectorPopup* popup = sel->popup();
  EXPECT_EQ(tree->windows().back(), popup) << "the list is a popup at the top level";
  EXPECT_GE(popup->list()->global_rect().y, sel->global_rect().y + sel->global_rect().h) << "below the selector";
  // The highlight starts on the selected item 0, goes to 1, 2 and 3, stays at 3 on the fourth Down
  // instead of wrapping round, and Up brings it to 2.
  key(*tree, "Down");
  key(*tree, "Down");
  key(*tree, "Down");
  key(*tree, "Down");  // stops at the last
  key(*tree, "Up");
  EXPECT_EQ(popup->list()->highlighted(), 2);
  // Moving the highlight is not a choice. The signal waits for Enter, so listeners do not react to
  // items merely passed on the way.
  EXPECT_TRUE(chosen.empty());
  key(*tree, "Enter");
  EXPECT_EQ(chosen, (std::vector<int>{2}));
  EXPECT_EQ(sel->selected_text(), "Reversed landscape");
  EXPECT_EQ(sel->text(), "Reversed landscape");
  EXPECT_FALSE(sel->is_list_open());
  EXPECT_EQ(tree->focus_owner(), sel) << "the focus comes back";
  // The selector reports its list closed before this frame; the tree's window list is checked
  // after it, and a frame of zero length is enough.
  tree->step(0);
  EXPECT_TRUE(tree->windows().empty());

  // Escape and a press outside close without choosing; a gamepad confirm comes through activate().
  sel->activate();
  // The highlight moves first, so that an Escape which chose the highlighted item would add an
  // entry to `chosen`.
  key(*tree, "Down");
  key(*tree, "Escape");
  EXPECT_FALSE(sel->is_list_open());
  tree->step(0);
  sel->activate();
  tap(*tree, {700, 500});
  EXPECT_FALSE(sel->is_list_open());
  EXPECT_EQ(chosen, (std::vector<int>{2}));
}

TEST(SelectorWidget, TapPicksAnItem) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* sel = screen->make_child<Selector>("Shader");
  for (const char* t : {"None", "CRT", "LCD"}) sel->add_item(t);
  sel->set_position({20, 20});
  tree->update_layout();
  int chosen = -1;
  sel->item_selected.subscribe(sel, [&](int i) { chosen = i; });
  Rect r = sel->global_rect();
  tap(*tree, {r.x + 5, r.y + 5});
  ASSERT_TRUE(sel->is_list_open());
  SelectorList* list = sel->popup()->list();
  Rect lr = list->global_rect();
  // Rows count from 0, so one and a half row heights down falls in the second row, item 1.
  Vec2 row1{lr.x + 10, lr.y + 4 + list->row_height() * 1.5f};
  tap(*tree, row1);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(sel->selected(), 1);
}

TEST(SliderWidget, KeysMoveByStepWithinRange) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* s = screen->make_child<Slider>("Saturation");
  s->set_rect({0, 0, 200, 20});
  s->set_range(0, 2);
  s->set_step(0.25);
  // 1.9 / 0.25 = 7.6 steps, rounded to 8, hence 2.0. The listener is added later, so this change
  // is not in `seen`.
  s->set_value(1.9);  // snaps
  EXPECT_DOUBLE_EQ(s->value(), 2.0);
  std::vector<double> seen;
  s->value_changed.subscribe(s, [&](double v) { seen.push_back(v); });
  s->grab_focus();
  key(*tree, "Right");  // already at the top
  key(*tree, "Left");
  key(*tree, "Left");
  EXPECT_EQ(seen, (std::vector<double>{1.75, 1.5}));
  // Six steps lead from 1.5 to 0; the other 14 presses change nothing and send nothing, so the
  // count is 2 + 6 = 8.
  for (int i = 0; i < 20; ++i) key(*tree, "Left");
  EXPECT_DOUBLE_EQ(s->value(), 0.0);
  EXPECT_EQ(seen.size(), 8u) << "no signal once at the bottom";
  key(*tree, "Down");
  EXPECT_EQ(tree->focus_owner(), s) << "Up/Down are left to focus navigation (nothing below here)";
}

TEST(SliderWidget, PointerDragSetsValue) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* s = screen->make_child<Slider>("S");
  // Fixing the grabber's size makes the pointer positions below predictable: half of it stays free
  // at each end, so 200 pixels cover 100 units and x 110 gives (110 - 10) / 200 * 100 = 50.
  s->add_theme_constant_override("grabber_size", 20);
  s->set_rect({0, 0, 220, 20});
  s->set_range(0, 100);
  s->set_step(1);
  int started = 0;
  std::vector<bool> ended;
  s->drag_started.subscribe(s, [&] { ++started; });
  s->drag_ended.subscribe(s, [&](bool changed) { ended.push_back(changed); });
  touch_down(*tree, {110, 10});  // the middle of the usable 10..210
  EXPECT_DOUBLE_EQ(s->value(), 50);
  // x 500 is far past the usable end at 210, and the value stops at the top of the range.
  touch_move(*tree, {110, 10}, {500, 10});
  EXPECT_DOUBLE_EQ(s->value(), 100);
  touch_up(*tree, {500, 10});
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, (std::vector<bool>{true}));
}

TEST(TextFieldWidget, TypingEditingAndSubmit) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* f = screen->make_child<TextField>("UserName");
  f->set_rect({0, 0, 300, 40});
  std::vector<std::string> keyboard;
  tree->set_text_input_hook([&](bool show, const std::string&) { keyboard.push_back(show ? "show" : "hide"); });
  std::string submitted;
  f->text_submitted.subscribe(f, [&](const std::string& t) { submitted = t; });
  tap(*tree, {10, 10});
  EXPECT_TRUE(f->has_focus());
  tree->push_event(input::make_key("A", true, 0, U'a'));
  tree->push_event(input::TextInputEvent{"bé"});  // the rest of a composition
  // The text is "abé" with the caret at 3. Left puts it at 2, between b and é, so Backspace
  // removes the b and leaves the caret at 1.
  tree->push_event(input::make_key("Left", true));
  tree->push_event(input::make_key("Backspace", true));
  EXPECT_EQ(f->text(), "aé");
  EXPECT_EQ(f->caret(), 1);
  // Home and Delete take the a away, End goes behind the é, and the pasted text then loses its
  // line break.
  tree->push_event(input::make_key("Home", true));
  tree->push_event(input::make_key("Delete", true));
  tree->push_event(input::make_key("End", true));
  tree->push_event(input::TextInputEvent{"x\ny"});  // one line only
  EXPECT_EQ(f->text(), "éxy");
  // The caret counts characters: "éxy" has three, though it takes four bytes in UTF-8.
  EXPECT_EQ(f->caret(), 3);
  tree->push_event(input::make_key("Q", true, input::MOD_CTRL, U'q'));  // a shortcut types nothing
  key(*tree, "Enter");
  EXPECT_EQ(submitted, "éxy");
  // The limit counts characters too. One more fits, so only the first letter of "abc" is taken.
  f->set_max_length(4);
  tree->push_event(input::TextInputEvent{"abc"});
  EXPECT_EQ(f->text(), "éxya");
  tree->release_focus();
  EXPECT_EQ(keyboard, (std::vector<std::string>{"show", "hide"}));
}

TEST(ColorPicking, HexTextTable) {
  struct Case {
    const char* text;
    bool valid;
    Color expected;
  } cases[] = {
      {"#FF004D", true, Color::hex(0xFF004D)},
      {"29adff", true, Color::hex(0x29ADFF)},
      {" #fff ", true, Color::white()},
      {"#020406", true, Color::hex(0x020406)},
      {"#12345", false, {}},
      {"#GG0000", false, {}},
      {"", false, {}},
      {"#FF004D80", false, {}},  // no alpha
  };
  for (const auto& c : cases) {
    auto got = parse_hex_color(c.text);
    EXPECT_EQ(got.has_value(), c.valid) << c.text;
    // An unexpected failure to parse leaves `got` empty, and it must not be dereferenced then.
    if (got && c.valid) {
      EXPECT_EQ(to_hex_color(*got), to_hex_color(c.expected)) << c.text;
    }
  }
  // Channels are rounded, not cut off: 0.0078 * 255 = 1.99 gives 02 and 0.0235 * 255 = 5.99 gives
  // 06.
  EXPECT_EQ(to_hex_color(Color(0.0078f, 0.0157f, 0.0235f, 1)), "#020406");
}

TEST(ColorPicking, SwatchAndHexFieldPickAndClose) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* cb = screen->make_child<ColorButton>("ColorPickerBG", Color::black());
  cb->set_rect({10, 10, 60, 30});
  cb->set_presets({Color::hex(0xFF0000), Color::hex(0x00FF00), Color::black()});
  std::vector<std::string> picked;
  cb->color_changed.subscribe(cb, [&](Color c) { picked.push_back(to_hex_color(c)); });
  cb->grab_focus();
  key(*tree, "Enter");
  ASSERT_TRUE(cb->is_picker_open());
  ColorPickerPopup* p = cb->picker();
  EXPECT_EQ(tree->focus_owner(), p->swatches()[2]) << "the focus starts on the current colour";
  // From swatch 2 (black) two steps to the left reach swatch 0, red.
  key(*tree, "Left");
  key(*tree, "Left");
  key(*tree, "Enter");
  EXPECT_EQ(picked, (std::vector<std::string>{"#FF0000"}));
  EXPECT_FALSE(cb->is_picker_open());
  EXPECT_EQ(tree->focus_owner(), cb);
  tree->step(0);

  cb->activate();
  // The picker is fetched again after reopening instead of using the pointer from the first
  // opening.
  p = cb->picker();
  p->hex_field()->grab_focus();
  p->hex_field()->set_text("#zz");
  key(*tree, "Enter");
  EXPECT_TRUE(cb->is_picker_open()) << "a bad colour keeps the picker open";
  p->hex_field()->set_text("#123456");
  key(*tree, "Enter");
  // Exactly two entries: the rejected "#zz" sent no signal.
  EXPECT_EQ(picked, (std::vector<std::string>{"#FF0000", "#123456"}));
  EXPECT_EQ(to_hex_color(cb->color()), "#123456");
}

TEST(Images, PlacementByStretchMode) {
  struct Case {
    StretchMode mode;
    Rect dst;
    Rect src;
  } cases[] = {
      {StretchMode::SCALE, {0, 0, 200, 100}, {0, 0, 50, 50}},
      {StretchMode::KEEP, {0, 0, 50, 50}, {0, 0, 50, 50}},
      {StretchMode::KEEP_CENTERED, {75, 25, 50, 50}, {0, 0, 50, 50}},
      {StretchMode::KEEP_ASPECT, {0, 0, 100, 100}, {0, 0, 50, 50}},
      {StretchMode::KEEP_ASPECT_CENTERED, {50, 0, 100, 100}, {0, 0, 50, 50}},
      {StretchMode::KEEP_ASPECT_COVERED, {0, 0, 200, 100}, {0, 12.5f, 50, 25}},
  };
  for (const auto& c : cases) {
    // A square image of 50 goes into 200 by 100. Keeping the aspect scales by the smaller factor,
    // 2, giving 100 by 100. Covering scales by the larger, 4, so only 100 / 4 = 25 source rows are
    // visible, starting at (50 - 25) / 2 = 12.5.
    ImagePlacement p = place_image(c.mode, {200, 100}, 50, 50);
    EXPECT_EQ(p.dst, c.dst) << int(c.mode);
    EXPECT_EQ(p.src, c.src) << int(c.mode);
  }
}

TEST(LabelWidget, MinimumSizeFollowsTextAndWrap) {
  auto tree = make_tree();
  auto* box = tree->root()->make_child<VBox>("Box");
  box->set_rect({0, 0, 120, 10});
  auto* one = box->make_child<Label>("One", "Hello");
  auto* wrap = box->make_child<Label>("Wrap", "many words that will not fit on one line of this box");
  wrap->set_wrap(true);
  tree->update_layout();
  Vec2 m = one->minimum_size();
  EXPECT_GT(m.x, 10);
  EXPECT_GT(m.y, 10);
  EXPECT_LE(wrap->size().x, 120.0f);
  // More than two and a half times the one-line height means at least three lines.
  EXPECT_GT(wrap->size().y, 2.5f * m.y) << "wrapped onto several lines";
  one->set_text("Hello, longer");
  tree->update_layout();
  EXPECT_GT(one->minimum_size().x, m.x);
}

}  // namespace

namespace {

TEST(SelectorWidget, GamepadConfirmPicksFromTheOpenList) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* sel = screen->make_child<Selector>("ShowControls");
  for (const char* t : {"Auto", "Force", "Disabled"}) sel->add_item(t);
  sel->grab_focus();
  // A full click, press and release, so no button is still down when the next one follows.
  auto pad = [&](const char* b) {
    tree->push_event(input::make_gamepad_button(0, b, true));
    tree->push_event(input::make_gamepad_button(0, b, false));
  };
  tree->set_gamepad_navigation(true);  // the controller drives the screen, not a console
  pad("a");
  ASSERT_TRUE(sel->is_list_open());
  pad("dpdown");  // the list takes the d-pad
  pad("dpdown");
  pad("a");
  EXPECT_EQ(sel->selected(), 2);
  EXPECT_FALSE(sel->is_list_open());
  tree->step(0);
  pad("a");
  pad("b");
  EXPECT_FALSE(sel->is_list_open());
  EXPECT_EQ(sel->selected(), 2);
  // Hiding the selector's parent takes an open list away with it.
  tree->step(0);
  pad("a");
  ASSERT_TRUE(sel->is_list_open());
  // The selector itself is not touched; its list has to notice that an ancestor went away, which
  // is checked after one frame.
  screen->hide();
  tree->step(0);
  EXPECT_FALSE(sel->is_list_open());
}

}  // namespace
