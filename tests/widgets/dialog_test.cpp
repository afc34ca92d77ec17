// The pixel buttons, the confirm and message dialogs and the quit question, driven headless by
// touch, mouse, key and gamepad events and stepped frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/key_events.h"
#include "platform/gfx/renderer.h"
#include "platform/input/events.h"
#include "platform/ui/scene_tree.h"
#include "widgets/quit_overlay.h"
#include "widgets/ui_utils.h"
#include "widgets/app_theme.h"

namespace {

using namespace platform;
using namespace platform::ui;
using widgets::DialogOverlay;
using widgets::UIUtils;
namespace pin = platform::input;

constexpr double kFrame = 1.0 / 60;

// A main screen with a full-screen button behind the dialogs and a listener for the input that
// nothing in the tree used (where the console's input roads sit in the app).
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { make(1280, 720); }
  // The swap setting is global, so a test that turns it on would change what A and B do in the
  // next one. Resetting it here also covers tests that stop at a failed assertion.
  void TearDown() override { ::input::set_swap_zx_enabled(false); }

  // Builds a new tree in place of the last one. The final layout pass gives the controls real
  // rectangles, so a tap can find the button behind even before a first frame.
  void make(float w, float h) {
    tree = std::make_unique<SceneTree>();
    widgets::setup_app_tree(*tree);
    tree->set_viewport_size({w, h});
    screen = tree->root()->make_child<Control>("Main");
    screen->set_anchors_preset(AnchorPreset::FULL_RECT);
    screen->set_pointer_filter(PointerFilter::IGNORE);
    behind = screen->make_child<Button>("Behind", "behind");
    // It fills the screen, so a tap that a dialog lets through leaves "behind" in the log wherever
    // it lands.
    behind->set_anchors_preset(AnchorPreset::FULL_RECT);
    behind->pressed.subscribe(behind, [this] { log.push_back("behind"); });
    tree->add_unhandled_listener(forever(), [this](const pin::InputEvent& e) {
      unhandled.push_back(pin::describe(e));
      // Returning false leaves the event unused, so push_event() reports false for input that got
      // as far as this listener.
      return false;
    });
    tree->update_layout();
  }

  // A null parent means the main screen. Neither action closes the dialog; both only log, so tests
  // can look at it after a press. Without the cancel action an empty function is passed, and the
  // dialog then answers a controller's cancel by closing itself.
  DialogOverlay* confirm(bool confirm_focus = true, bool with_cancel_action = true, Node* parent = nullptr) {
    widgets::DialogAction cancel;
    if (with_cancel_action) cancel = [this] { log.push_back("cancel"); };
    return UIUtils::create_confirm_dialog(parent ? parent : screen, "Title", "Delete the cart?", "DELETE", "KEEP",
                                          confirm_focus, [this] { log.push_back("confirm"); }, cancel);
  }

  void frame() { tree->step(kFrame); }
  // Sends one event, a press or a release. The result is true when the tree used it, which for a
  // modal dialog includes buttons that have no effect.
  bool pad(const std::string& button, bool pressed = true) {
    return tree->push_event(pin::make_gamepad_button(0, button, pressed));
  }
  // Both results are taken before they are combined; writing the two calls around || would drop
  // the release whenever the press was used.
  bool key(const std::string& name) {
    bool a = tree->push_event(pin::make_key(name, true));
    bool b = tree->push_event(pin::make_key(name, false));
    return a || b;
  }
  bool tap(Vec2 p) {
    bool a = tree->push_event(pin::make_touch(0, p, true));
    bool b = tree->push_event(pin::make_touch(0, p, false));
    return a || b;
  }
  bool click(Vec2 p) {
    bool a = tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, true, p, pin::MASK_LEFT));
    bool b = tree->push_event(pin::make_mouse_button(pin::MouseButton::Left, false, p, 0));
    return a || b;
  }
  // The point is only as good as the last layout, so step a frame after opening a dialog and
  // before aiming at it.
  static Vec2 mid(const Control* c) { return centre_of(c->global_rect()); }
  // Open means present and not queued for removal. A hidden dialog still counts, so pair this with
  // is_visible() where hiding matters.
  bool open(const char* name) const {
    Node* n = tree->root()->find(name);
    return n && !n->is_going_away();
  }
  Control* focus() const { return tree->focus_owner(); }

  std::unique_ptr<SceneTree> tree;
  Control* screen = nullptr;
  Button* behind = nullptr;
  std::vector<std::string> log;
  std::vector<std::string> unhandled;
};

// --- Pixel buttons ---

TEST(PixelButton, StylesAndMarginsFollowTheFontSize) {
  struct Case {
    int font;
    // Margins are 0.4 and 0.8 of the font size with the fraction cut off: 12 gives 4.8 and 9.6, so
    // 4 and 9.
    float vertical, horizontal;
  } cases[] = {
      {32, 12, 25},  // the default size
      {25, 10, 20},
      {12, 4, 9},
      {21, 8, 16},
      {5, 2, 4},
  };
  // The look is the app theme's, on the tree's root.
  SceneTree tree;
  widgets::setup_app_tree(tree);
  for (const Case& c : cases) {
    Button* b = tree.root()->add_child(c.font == 32 ? UIUtils::create_pixel_button("GO")
                                                    : UIUtils::create_pixel_button("GO", c.font));
    SCOPED_TRACE("font " + std::to_string(c.font));
    const ButtonStyle& s = b->style();
    EXPECT_EQ(b->font_size(), c.font);
    EXPECT_EQ(b->text(), "GO");
    for (const StyleBox* box : {&s.normal, &s.pressed, &s.hover, &s.focus})
      EXPECT_EQ(box->content_margin, (gfx::Sides{c.horizontal, c.vertical, c.horizontal, c.vertical}));
    EXPECT_EQ(s.normal.background, Color(0.2f, 0.2f, 0.3f, 1));
    EXPECT_EQ(s.pressed.background, Color(1, 0.2f, 0.4f, 1));
    for (const StyleBox* box : {&s.normal, &s.pressed}) EXPECT_EQ(box->border_width, gfx::Sides{});
    for (const StyleBox* box : {&s.hover, &s.focus}) {
      EXPECT_EQ(box->background, Color(0.4f, 0.4f, 0.5f, 1));
      EXPECT_EQ(box->border, Color::white());
      EXPECT_EQ(box->border_width, gfx::Sides::all(2));
    }
    // The margins make the button's size: text plus both margins.
    Vec2 min = b->minimum_size();
    EXPECT_GE(min.x, 2 * c.horizontal + 1);
    EXPECT_GE(min.y, 2 * c.vertical + 1);
  }
}

// --- Sizes ---

TEST(DialogSizes, FontSizeSpacingAndPanelWidthFollowTheScreen) {
  struct Case {
    float w, h;
    // Both sizes are 0.03 of the shorter side, cut to a whole number and held to at most 64; the
    // lower bound is 12 for a confirm dialog and 16 for a message. For 1280x720 that is 21.6, so
    // 21; for 320x240 it is 7.2, so 12 and 16. With no screen size the message uses 28 instead of
    // its lower bound.
    int confirm_font, message_font;
    // The smaller of 800 and 0.8 of the width: 720 gives 576, while 1280 would give 1024 and stays
    // at 800.
    float panel_min;
  } cases[] = {
      {1280, 720, 21, 21, 800},
      {720, 1280, 21, 21, 576},
      {600, 500, 15, 16, 480},     // 0.03 × 500 is 15 exactly
      {320, 240, 12, 16, 256},     // below both lower clamps
      {2133, 2500, 63, 63, 800},   // just under the upper clamp
      {4000, 3000, 64, 64, 800},   // above it
      {0, 0, 12, 28, 0},           // no screen size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    SceneTree tree;
    widgets::setup_app_tree(tree);
    tree.set_viewport_size({c.w, c.h});
    DialogOverlay* conf = UIUtils::create_confirm_dialog(tree.root(), "", "Sure?", "YES", "NO", true, {}, {});
    DialogOverlay* msg = UIUtils::create_message_dialog(tree.root(), "", "Done.");
    tree.step(kFrame);
    ASSERT_TRUE(conf && msg);
    EXPECT_EQ(conf->font_size(), c.confirm_font);
    EXPECT_EQ(msg->font_size(), c.message_font);
    EXPECT_EQ(conf->text_label()->font_size(), c.confirm_font);
    EXPECT_EQ(msg->text_label()->font_size(), c.message_font);
    for (Button* b : {conf->confirm_button(), conf->cancel_button()}) {
      EXPECT_EQ(b->font_size(), c.confirm_font);
      EXPECT_EQ(b->style().normal.content_margin.top, float(int(0.4 * c.confirm_font)));
      EXPECT_EQ(b->style().normal.content_margin.left, float(int(0.8 * c.confirm_font)));
    }
    EXPECT_EQ(msg->confirm_button()->font_size(), c.message_font);
    EXPECT_EQ(conf->button_row()->separation(), float(int(1.25 * c.confirm_font)));
    for (DialogOverlay* d : {conf, msg}) {
      EXPECT_EQ(d->panel()->custom_minimum_size().x, c.panel_min);
      EXPECT_GE(d->panel()->size().x, c.panel_min);
    }
  }
}

TEST(DialogSizes, ParentOutsideAnyTreeGetsTheSizesForNoScreen) {
  auto detached = std::make_unique<Control>("Detached");
  // The dialogs hang below this control, so moving it into the tree later takes them along and the
  // two pointers stay valid.
  DialogOverlay* conf = UIUtils::create_confirm_dialog(detached.get(), "", "Sure?", "YES", "NO", true, {}, {});
  DialogOverlay* msg = UIUtils::create_message_dialog(detached.get(), "", "Done.");
  ASSERT_TRUE(conf && msg);
  EXPECT_EQ(conf->font_size(), 12);
  EXPECT_EQ(msg->font_size(), 28);

  // Once it joins a tree it takes that screen's sizes.
  SceneTree tree;
  widgets::setup_app_tree(tree);
  tree.set_viewport_size({1000, 900});
  tree.root()->add_child(std::move(detached));
  // 0.03 of 900 is 27, inside both ranges. The sizes are right straight after joining, with no
  // frame stepped, whereas the focus has to wait for one.
  EXPECT_EQ(conf->font_size(), 27);
  EXPECT_EQ(msg->font_size(), 27);
  EXPECT_EQ(tree.focus_owner(), nullptr);
  tree.step(kFrame);
  EXPECT_EQ(tree.focus_owner(), msg->confirm_button()) << "the first focus waits for the tree; the last dialog wins";
}

TEST(DialogSizes, NoParentGivesNoDialog) {
  EXPECT_EQ(UIUtils::create_confirm_dialog(nullptr, "", "x", "Y", "N", true, {}, {}), nullptr);
  EXPECT_EQ(UIUtils::create_message_dialog(nullptr, "", "x"), nullptr);
  EXPECT_EQ(widgets::create_quit_overlay(nullptr, {}), nullptr);
}

// --- Frame and layout ---

TEST_F(DialogTest, FrameLayout) {
  DialogOverlay* d = confirm();
  frame();
  EXPECT_EQ(d->name(), "CustomConfirmDialog");
  EXPECT_EQ(d->global_rect(), (Rect{0, 0, 1280, 720}));
  EXPECT_EQ(d->backdrop()->global_rect(), (Rect{0, 0, 1280, 720}));

  Rect panel = d->panel()->global_rect();
  EXPECT_GE(panel.w, 800);
  EXPECT_NEAR(panel.x + panel.w / 2, 640, 1);
  EXPECT_NEAR(panel.y + panel.h / 2, 360, 1);
  const StyleBox& frame_style = d->panel()->style();
  EXPECT_EQ(frame_style.background, Color(0.1f, 0.1f, 0.1f, 1));
  EXPECT_EQ(frame_style.border, Color::white());
  EXPECT_EQ(frame_style.border_width, gfx::Sides::all(4));
  // The frame takes no layout space: it expands 10 px beyond the panel's rectangle, and its 4 px
  // border lies at the outer edge of that.
  EXPECT_EQ(frame_style.expand, gfx::Sides::all(10));

  // 40 px inside the panel, 40 px between the text and the buttons.
  Rect text = d->text_label()->global_rect();
  Rect row = d->button_row()->global_rect();
  EXPECT_EQ(text.x, panel.x + 40);
  EXPECT_EQ(text.w, panel.w - 80);
  EXPECT_EQ(text.y, panel.y + 40);
  EXPECT_EQ(row.y, text.y + text.h + 40);
  EXPECT_EQ(row.y + row.h, panel.y + panel.h - 40);
  EXPECT_TRUE(d->text_label()->wraps());
  EXPECT_EQ(d->text_label()->align(), HAlign::CENTER);
  EXPECT_NEAR(row.x + row.w / 2, panel.x + panel.w / 2, 1) << "the row is centred";

  // Cancel first, then confirm, spaced int(1.25 × 21).
  Rect cancel = d->cancel_button()->global_rect();
  Rect conf = d->confirm_button()->global_rect();
  EXPECT_EQ(d->cancel_button()->text(), "KEEP");
  EXPECT_EQ(d->confirm_button()->text(), "DELETE");
  EXPECT_EQ(conf.x - (cancel.x + cancel.w), 26);
}

TEST_F(DialogTest, LongTextWrapsInsideThePanel) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word ";
  DialogOverlay* d = UIUtils::create_message_dialog(screen, "", text);
  frame();
  Rect panel = d->panel()->global_rect();
  // The label has 800 - 80 = 720 px, far less than 60 words need at font size 21, so it must break
  // the text. The panel would otherwise grow past its minimum width.
  EXPECT_EQ(panel.w, 800) << "the text wraps instead of widening the panel";
  EXPECT_GT(d->text_label()->size().y, 2.5f * float(d->font_size())) << "several lines";
  EXPECT_LE(panel.y + panel.h, 720);
}

TEST_F(DialogTest, TitleIsNotDrawnAndTheOverlayDrawsAboveLaterContent) {
  // Opened before the rival panel, so tree order alone would put the dialog below; its z of 4096
  // against 100 is what lifts it.
  DialogOverlay* d = confirm();
  // Content of the same parent added afterwards, with a raised draw order of its own.
  auto* later = screen->make_child<Panel>("Later", StyleBox::flat(Color(0.5f, 0.25f, 0.75f, 1)));
  later->set_rect({0, 0, 100, 100});
  later->set_z(100);
  frame();
  EXPECT_EQ(d->z(), 4096);

  gfx::NullRenderer r;
  // The null renderer lists the draw calls in order, so a larger index means drawn later and on
  // top. Below, -1 marks a call that has not been seen.
  r.begin_frame(1280, 720);
  tree->draw(r);
  r.end_frame();
  int later_at = -1, backdrop_at = -1, outline_at = -1;
  bool title = false, text = false;
  for (std::size_t i = 0; i < r.items().size(); ++i) {
    const auto& it = r.items()[i];
    if (it.kind == gfx::NullRenderer::Kind::FillRect && it.color == Color(0.5f, 0.25f, 0.75f, 1)) later_at = int(i);
    if (it.kind == gfx::NullRenderer::Kind::FillRect && it.color == Color(0, 0, 0, 0.8f)) backdrop_at = int(i);
    // The focused button also has a white outline, so only the first white one, the panel's, is
    // kept.
    if (it.kind == gfx::NullRenderer::Kind::RectOutline && it.color == Color::white() && outline_at < 0) {
      outline_at = int(i);
      Rect p = d->panel()->global_rect();
      EXPECT_EQ(it.rect, (Rect{p.x - 10, p.y - 10, p.w + 20, p.h + 20})) << "the border lies 10 px outside";
    }
    if (it.kind == gfx::NullRenderer::Kind::Text) {
      title = title || it.text == "Title";
      text = text || it.text == "Delete the cart?";
    }
  }
  ASSERT_GE(later_at, 0);
  ASSERT_GE(backdrop_at, 0);
  ASSERT_GE(outline_at, 0);
  EXPECT_GT(backdrop_at, later_at);
  EXPECT_TRUE(text);
  EXPECT_FALSE(title);
}

TEST_F(DialogTest, OpenedFromADrawingLayerTheOverlayDrawsAboveIt) {
  auto* layer = tree->root()->make_child<Layer>("Top", 5);
  DialogOverlay* d = confirm(true, true, layer);
  frame();
  EXPECT_GT(d->layer_number(), 5);
  EXPECT_EQ(d->global_rect(), (Rect{0, 0, 1280, 720}));
  EXPECT_EQ(tree->top_modal_window(), d);
  // It goes with the node it was opened for.
  layer->queue_free();
  // Removal is queued and happens with the frame; the dialog is a child of the layer and is
  // removed with it.
  frame();
  EXPECT_FALSE(open("CustomConfirmDialog"));
}

TEST_F(DialogTest, CoversTheScreenUnderAnOffsetParentAndFollowsResizes) {
  auto* box = screen->make_child<Control>("Box");
  box->set_rect({100, 50, 200, 100});
  DialogOverlay* d = confirm(true, true, box);
  frame();
  // The parent starts at 100, 50 and is only 200 by 100, so the overlay has to undo the offset and
  // ignore the parent's size.
  EXPECT_EQ(d->global_rect(), (Rect{0, 0, 1280, 720}));

  tree->push_event(pin::WindowResizedEvent{480, 800});
  frame();
  EXPECT_EQ(d->global_rect(), (Rect{0, 0, 480, 800}));
  // The shorter side is now 480: 0.03 * 480 = 14.4 gives 14, and 0.8 * 480 gives the 384 below.
  EXPECT_EQ(d->font_size(), 14);
  EXPECT_EQ(d->panel()->custom_minimum_size().x, 384);
  Rect panel = d->panel()->global_rect();
  EXPECT_NEAR(panel.x + panel.w / 2, 240, 1);
  EXPECT_NEAR(panel.y + panel.h / 2, 400, 1);
  EXPECT_LE(panel.w, 480);

  // The parent moves: the overlay still covers the screen by the next frame.
  box->set_position({300, 300});
  frame();
  EXPECT_EQ(d->global_rect(), (Rect{0, 0, 480, 800}));
}

// --- Pointer input ---

TEST_F(DialogTest, BackdropAndPanelSwallowEveryPointerEvent) {
  DialogOverlay* d = confirm();
  frame();
  Rect panel = d->panel()->global_rect();
  const Vec2 outside{20, 20};
  const Vec2 on_panel{panel.x + 5, panel.y + 5};
  const Vec2 on_text = mid(d->text_label());
  for (Vec2 p : {outside, on_panel, on_text}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_TRUE(tap(p));
    EXPECT_TRUE(click(p));
    EXPECT_TRUE(tree->push_event(pin::make_mouse_motion(p, {1, 1})));
    EXPECT_TRUE(tree->push_event(pin::WheelEvent{{0, 1}, p, 0}));
    EXPECT_TRUE(tree->push_event(pin::make_touch_drag(0, p, {2, 2})));
  }
  // gtest evaluates the streamed part only on failure, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_TRUE(unhandled.empty()) << unhandled.front();
  EXPECT_NE(focus(), behind);
  EXPECT_TRUE(open("CustomConfirmDialog")) << "a press outside the panel does not close the dialog";

  // Without the dialog the same tap reaches the button behind.
  d->hide();
  tap(outside);
  EXPECT_EQ(log, (std::vector<std::string>{"behind"}));
}

TEST_F(DialogTest, TouchAndMousePressTheButtons) {
  DialogOverlay* d = confirm();
  frame();
  EXPECT_TRUE(tap(mid(d->confirm_button())));
  EXPECT_TRUE(click(mid(d->cancel_button())));
  EXPECT_EQ(log, (std::vector<std::string>{"confirm", "cancel"}));
  frame();
  EXPECT_TRUE(open("CustomConfirmDialog")) << "the buttons leave closing to their actions";
  EXPECT_EQ(focus(), d->cancel_button()) << "a press moves the focus";
}

// --- Focus ---

TEST_F(DialogTest, FocusArrivesOnTheNextFrame) {
  struct Case {
    bool confirm_focus;
    bool confirm_button;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    // The focus is parked on the button behind so the check before the frame can tell that opening
    // the dialog has not moved it yet.
    behind->grab_focus();
    DialogOverlay* d = confirm(c.confirm_focus);
    EXPECT_EQ(focus(), behind) << "not at once";
    frame();
    EXPECT_EQ(focus(), c.confirm_button ? d->confirm_button() : d->cancel_button());
    d->close();
    frame();
  }
  behind->grab_focus();
  DialogOverlay* m = UIUtils::create_message_dialog(screen, "", "Saved.");
  EXPECT_EQ(focus(), behind);
  frame();
  EXPECT_EQ(focus(), m->confirm_button());
  EXPECT_EQ(m->confirm_button()->text(), "OK");
}

TEST_F(DialogTest, ShowingAgainRefocusesThePreferredButton) {
  for (bool confirm_focus : {true, false}) {
    DialogOverlay* d = confirm(confirm_focus);
    Button* preferred = confirm_focus ? d->confirm_button() : d->cancel_button();
    Button* other = confirm_focus ? d->cancel_button() : d->confirm_button();
    frame();
    ASSERT_EQ(focus(), preferred);
    // Focus is moved to the wrong button first, so landing on the preferred one after show()
    // cannot be a leftover.
    other->grab_focus();
    d->hide();
    // Hiding drops the focus altogether; it does not go back to a control behind.
    EXPECT_EQ(focus(), nullptr);
    frame();
    d->show();
    frame();
    EXPECT_EQ(focus(), preferred);
    // Something else grabbing the focus in the showing frame does not keep it.
    d->hide();
    d->show();
    // The grab comes after show(), so the preferred button wins only if the dialog sets the focus
    // again during the frame.
    other->grab_focus();
    frame();
    EXPECT_EQ(focus(), preferred);
    d->close();
    frame();
  }

  DialogOverlay* m = UIUtils::create_message_dialog(screen, "", "Saved.");
  frame();
  m->hide();
  behind->grab_focus();
  m->show();
  frame();
  EXPECT_EQ(focus(), m->confirm_button());
}

// --- Controller ---

TEST_F(DialogTest, ControllerConfirmAndCancelFollowTheSwap) {
  struct Case {
    // Without the swap A confirms and B cancels; with it they trade places. Confirm presses the
    // focused button, so with the focus on KEEP it logs "cancel", while cancel runs the cancel
    // action even with the focus on DELETE.
    bool swap;
    bool focus_on_confirm;
    const char* button;
    std::vector<std::string> log;
  } cases[] = {
      {false, true, "a", {"confirm"}},
      {false, false, "a", {"cancel"}},  // presses the focused button, whichever it is
      {false, true, "b", {"cancel"}},
      {true, true, "b", {"confirm"}},
      {true, false, "b", {"cancel"}},
      {true, true, "a", {"cancel"}},
      {false, true, "x", {}},
      {true, true, "y", {}},
      {false, true, "start", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.swap ? "swap " : "") + c.button + (c.focus_on_confirm ? " on confirm" : " on cancel"));
    ::input::set_swap_zx_enabled(c.swap);
    log.clear();
    unhandled.clear();
    DialogOverlay* d = confirm(c.focus_on_confirm);
    frame();
    // The dialog is modal: every button stops there, used or not.
    EXPECT_TRUE(pad(c.button));
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(unhandled.empty());
    // Releases are not presses: they do nothing, and do not reach the console either.
    log.clear();
    EXPECT_TRUE(pad(c.button, false));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(unhandled.empty());
    d->close();
    frame();
  }
}

TEST_F(DialogTest, ConfirmPressesOnlyButtonsInsideTheDialog) {
  confirm();
  frame();
  // An explicit grab can still take the focus out of a modal dialog. Confirm then finds no focused
  // button inside it and presses nothing, and the button behind stays unpressed.
  behind->grab_focus();
  EXPECT_TRUE(pad("a")) << "consumed even with nothing to press";
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(DialogTest, CancelWithoutACancelActionRemovesTheConfirmDialog) {
  DialogOverlay* d = confirm(false, false);
  frame();
  // KEEP has an empty action, so pressing it changes nothing. The controller's cancel takes
  // another path: with no cancel action it closes the dialog.
  EXPECT_TRUE(tap(mid(d->cancel_button())));
  frame();
  EXPECT_TRUE(open("CustomConfirmDialog")) << "the cancel button without an action does nothing";
  EXPECT_TRUE(pad("b"));
  frame();
  EXPECT_FALSE(open("CustomConfirmDialog"));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(pad("b")) << "gone: the controller's buttons reach the console again";
}

TEST_F(DialogTest, DpadMovesTheFocusBetweenTheButtons) {
  DialogOverlay* d = confirm();
  frame();
  EXPECT_TRUE(pad("dpleft"));
  EXPECT_EQ(focus(), d->cancel_button());
  // The release makes the next dpleft a new press, not a repeat of a held button.
  EXPECT_TRUE(pad("dpleft", false));
  EXPECT_TRUE(pad("dpleft"));
  EXPECT_EQ(focus(), d->cancel_button()) << "nothing further left inside the dialog";
  EXPECT_TRUE(pad("dpright"));
  EXPECT_EQ(focus(), d->confirm_button());
  // The button behind fills the screen and would be a candidate for moving down if the search were
  // not kept to the dialog.
  EXPECT_TRUE(pad("dpdown"));
  EXPECT_EQ(focus(), d->confirm_button()) << "the button behind is not reached";
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(DialogTest, KeyboardWorksLikeTheController) {
  DialogOverlay* d = confirm();
  frame();
  EXPECT_TRUE(key("Left"));
  EXPECT_EQ(focus(), d->cancel_button());
  EXPECT_TRUE(key("Enter"));
  // Tab goes on from KEEP to DELETE, and the next one wraps round, as there are two buttons. Enter
  // and Space press whichever has the focus, which is why the log reads cancel, confirm; the last
  // cancel comes from Escape.
  EXPECT_TRUE(key("Tab"));
  EXPECT_EQ(focus(), d->confirm_button());
  EXPECT_TRUE(key("Tab"));
  EXPECT_EQ(focus(), d->cancel_button()) << "Tab stays among the dialog's buttons";
  EXPECT_TRUE(key("Right"));
  EXPECT_TRUE(key("Space"));
  EXPECT_TRUE(key("Escape"));
  EXPECT_EQ(log, (std::vector<std::string>{"cancel", "confirm", "cancel"}));
  EXPECT_TRUE(unhandled.empty());
  // Other keys are not the dialog's, and they do not reach the console either.
  EXPECT_TRUE(key("A"));
  EXPECT_TRUE(unhandled.empty());
}

// --- Message dialog ---

TEST_F(DialogTest, MessageButtonRunsTheActionThenCloses) {
  struct Case {
    bool with_action;
    bool by_controller;
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.with_action ? "action" : "no action") + (c.by_controller ? " pad" : " tap"));
    log.clear();
    widgets::DialogAction action;
    if (c.with_action) action = [this] { log.push_back("ok"); };
    DialogOverlay* d = UIUtils::create_message_dialog(screen, "", "Saved.", "FINE", action);
    frame();
    EXPECT_EQ(d->confirm_button()->text(), "FINE");
    if (c.by_controller)
      EXPECT_TRUE(pad("a"));
    else
      EXPECT_TRUE(tap(mid(d->confirm_button())));
    // Checked before the frame: the action has run by the time the press returns. The dialog is
    // looked for only after the frame, when its removal is done.
    EXPECT_EQ(log.size(), c.with_action ? 1u : 0u);
    frame();
    EXPECT_FALSE(open("CustomMessageDialog"));
  }
}

TEST_F(DialogTest, MessageWithoutButtonClosesOnlyByControllerCancel) {
  DialogOverlay* d = UIUtils::create_message_dialog(screen, "", "Working...", "");
  frame();
  // An empty button text builds no row at all, so both accessors return null and there is nothing
  // to focus. Code that reads them has to allow for that.
  EXPECT_EQ(d->button_row(), nullptr);
  EXPECT_EQ(d->confirm_button(), nullptr);
  EXPECT_EQ(focus(), nullptr);
  Rect panel = d->panel()->global_rect();
  EXPECT_EQ(d->text_label()->global_rect().y + d->text_label()->size().y, panel.y + panel.h - 40)
      << "no empty row below the text";

  tap({10, 10});
  tap(mid(d->panel()));
  click(mid(d->text_label()));
  key("Enter");
  key("Space");
  pad("a");
  pad("x");
  pad("start");
  frame();
  EXPECT_TRUE(open("CustomMessageDialog"));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(pad("b"));
  frame();
  EXPECT_FALSE(open("CustomMessageDialog"));

  // With the swap on, the cancel button is A.
  ::input::set_swap_zx_enabled(true);
  UIUtils::create_message_dialog(screen, "", "Working...", "");
  frame();
  pad("b");
  frame();
  EXPECT_TRUE(open("CustomMessageDialog"));
  pad("a");
  frame();
  EXPECT_FALSE(open("CustomMessageDialog"));
}

TEST_F(DialogTest, MessageCancelRunsTheActionInsteadOfClosing) {
  // Cancel here stands in for the button's action but not for its closing: the button runs the
  // action and then closes, cancel runs it and leaves the dialog up. An action that should end the
  // dialog on cancel has to close it itself.
  UIUtils::create_message_dialog(screen, "", "Saved.", "OK", [this] { log.push_back("ok"); });
  frame();
  EXPECT_TRUE(pad("b"));
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
  EXPECT_TRUE(open("CustomMessageDialog")) << "the action decides";
}

TEST_F(DialogTest, HiddenDialogLetsInputPass) {
  DialogOverlay* d = confirm();
  frame();
  d->hide();
  EXPECT_FALSE(pad("a"));
  EXPECT_FALSE(pad("b"));
  tap({10, 10});
  EXPECT_EQ(log, (std::vector<std::string>{"behind"}));
  // The two pad presses count; the tap does not, because the button behind used it.
  EXPECT_EQ(unhandled.size(), 2u) << "both presses reach the console";
}

TEST_F(DialogTest, StackedDialogsAnswerTopMostFirst) {
  DialogOverlay* first = confirm();
  // Both have the same parent, so the one opened later is on top. It takes the focus and the first
  // press; once it is gone, cancel reaches the confirm dialog below.
  DialogOverlay* second = UIUtils::create_message_dialog(screen, "", "Second", "OK", [this] { log.push_back("ok"); });
  frame();
  EXPECT_EQ(focus(), second->confirm_button());
  pad("a");
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
  EXPECT_FALSE(open("CustomMessageDialog"));
  ASSERT_TRUE(open("CustomConfirmDialog"));
  pad("b");
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel"}));
  (void)first;
}

// --- Quit question ---

TEST_F(DialogTest, QuitOverlayYesNoAndCancel) {
  int yes = 0;
  // The counter is captured by reference, so the checks below can tell hiding the question from
  // answering it.
  DialogOverlay* q = widgets::create_quit_overlay(screen, [&] { ++yes; });
  ASSERT_NE(q, nullptr);
  frame();
  EXPECT_FALSE(q->is_visible()) << "built hidden";
  EXPECT_NE(focus(), q->confirm_button());
  EXPECT_EQ(q->text_label()->text(), "RETURN TO LAUNCHER?");
  EXPECT_EQ(q->confirm_button()->text(), "YES");
  EXPECT_EQ(q->cancel_button()->text(), "NO");
  EXPECT_LT(q->cancel_button()->global_rect().x, q->confirm_button()->global_rect().x) << "NO first";
  EXPECT_FALSE(pad("a")) << "hidden: the controller is the console's";

  // NO hides it; showing again focuses YES at once.
  q->show();
  // Checked without a frame in between, unlike a newly opened dialog, which gets its focus with
  // the next frame.
  EXPECT_EQ(focus(), q->confirm_button());
  tap(mid(q->cancel_button()));
  EXPECT_FALSE(q->is_visible());
  frame();
  // The question goes by the confirm dialog's node name, and open() counts hidden nodes, so this
  // shows that NO kept it for reuse.
  ASSERT_TRUE(open("CustomConfirmDialog")) << "hidden, not removed";

  // A controller's cancel hides it, with and without the swap.
  for (bool swap : {false, true}) {
    ::input::set_swap_zx_enabled(swap);
    q->show();
    frame();
    q->cancel_button()->grab_focus();
    EXPECT_TRUE(pad(::input::get_cancel_button()));
    EXPECT_FALSE(q->is_visible());
    frame();
    EXPECT_TRUE(open("CustomConfirmDialog"));
  }
  EXPECT_EQ(yes, 0);

  // YES after showing again, on the controller's confirm.
  q->show();
  // The loop leaves the swap on, so the confirm button here is B. No frame is needed after show(),
  // since YES already has the focus.
  EXPECT_TRUE(pad(::input::get_confirm_button()));
  EXPECT_EQ(yes, 1);
}

}  // namespace
