// Drawing on change: the tree reports a change for every kind of change that shows, and an
// unchanged frame reports none.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gfx/renderer.h"
#include "platform/gfx/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// googletest builds a new fixture for every test, so changes made in one test don't reach another.
// Members are built in order: tree, screen, then the widgets on it.
struct RedrawFixture : ::testing::Test {
  std::unique_ptr<SceneTree> tree = make_tree();
  Control* screen = add_screen(*tree);
  Label* label = screen->make_child<Label>("Label", "text");
  TextureImage* image = screen->make_child<TextureImage>("Image");
  Button* button = screen->make_child<Button>("Button", "OK");
  Control* box = screen->make_child<Control>("Box");

  void SetUp() override {
    // Placing the button is itself a change, so the settling comes last; otherwise the first
    // checked frame would report the set-up.
    button->set_size({80, 30});
    button->set_position({300, 300});
    settle();
  }
  // Steps until the tree has nothing left to do from its set-up.
  void settle() {
    for (int i = 0; i < 3; ++i) frame_changed();
  }
  // One frame as the frame driver runs it: drawn only when something changed.
  bool frame_changed(double dt = 0.016) {
    tree->step(dt);
    // Kept in a local because the answer both decides whether to draw and is the result. The tests
    // rely on it not carrying over into the next frame.
    const bool changed = tree->take_changed();
    if (changed) {
      renderer.begin_frame(800, 600);
      tree->draw(renderer);
      renderer.end_frame();
    }
    return changed;
  }
  gfx::NullRenderer renderer;
};

TEST_F(RedrawFixture, AnUnchangedFrameReportsNoChange) {
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(frame_changed()) << "frame " << i;
  // Setting what is already there changes nothing.
  box->set_position(box->position());
  box->set_visible(true);
  label->set_align(label->align());
  EXPECT_FALSE(frame_changed());
}

TEST_F(RedrawFixture, EveryKindOfChangeIsReported) {
  auto tex = gfx::Texture::create(2, 2);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The cases run in order on one tree and their effects pile up. The second one frees label, so
  // later cases must not use it; that is why the text case goes through the button.
  const Case cases[] = {
      {"a node added", [&] { box->make_child<Control>("New"); }},
      {"a node removed", [&] { label->queue_free(); }},
      {"a node moved among its siblings", [&] { screen->move_child(box, 0); }},
      {"a node hidden", [&] { image->hide(); }},
      {"an item moved", [&] { box->set_position({5, 7}); }},
      {"an item scaled", [&] { box->set_scale(2.0f); }},
      {"an item faded", [&] { box->set_opacity(0.5f); }},
      {"an item's draw order", [&] { box->set_z(3); }},
      {"a control resized", [&] { box->set_size({40, 40}); }},
      {"a control restyled", [&] { box->add_theme_color_override("font_color", Color(1, 0, 0, 1)); }},
      {"a label's text", [&] { button->set_text("Saved!"); }},
      {"a picture set", [&] { image->set_texture(tex); }},
      {"an image recoloured", [&] { image->set_color(Color(0, 1, 0, 1)); }},
      {"a button pressed by code", [&] { button->set_pressed_no_signal(true); }},
      {"an input event", [&] { tree->push_event(input::make_key("A", true)); }},
      {"the focus moved", [&] {
         button->set_focus_mode(FocusMode::ALL);
         button->grab_focus();
       }},
      {"a deferred call", [&] { tree->call_deferred([] {}); }},
      {"the viewport resized", [&] { tree->set_viewport_size({640, 480}); }},
  };
  for (const auto& c : cases) {
    // An assertion that ends the test, because a change left over from the case before would be
    // credited to this one.
    ASSERT_FALSE(frame_changed()) << "before: " << c.what;
    c.change();
    EXPECT_TRUE(frame_changed()) << c.what;
    EXPECT_FALSE(frame_changed()) << "the frame after: " << c.what;
  }
}

TEST_F(RedrawFixture, TweensDrawWhileTheyRunAndTimersWhenTheyFire) {
  float v = 0;
  tree->create_tween()->to([&](float f) { v = f; }, 0, 1, 0.1);
  int changed = 0;
  // The tween lasts 0.1 s, which is 5 frames of 0.02 s. The other 5 frames give it room to end,
  // and the lower bound allows an extra frame at the end.
  for (int i = 0; i < 10; ++i) changed += frame_changed(0.02);
  EXPECT_GE(changed, 5) << "every frame of the tween";
  EXPECT_EQ(v, 1.0f);
  EXPECT_FALSE(frame_changed()) << "nothing once it ended";

  tree->create_timer(0.05, [] {});
  EXPECT_FALSE(frame_changed(0.02)) << "a timer that has not fired";
  EXPECT_FALSE(frame_changed(0.02));
  // The time reaches 0.06 s here, past 0.05. The callback is empty, so the firing itself counts as
  // the change.
  EXPECT_TRUE(frame_changed(0.02)) << "the frame it fires";
  EXPECT_FALSE(frame_changed(0.02));
}

TEST_F(RedrawFixture, AFocusedTextFieldRedrawsWhenItsCaretBlinks) {
  auto* field = screen->make_child<TextField>("Field");
  field->set_size({100, 30});
  field->grab_focus();
  settle();
  // The caret shows for 0.6 s of each second: two changes a second, nothing in between.
  int changes = 0;
  // 100 frames of 0.02 s are 2 s, so about 4 changes. The bounds leave one either way, as the
  // blink may start at any point of its cycle.
  for (int i = 0; i < 100; ++i) changes += frame_changed(0.02);
  EXPECT_GE(changes, 3);
  EXPECT_LE(changes, 5);
  tree->release_focus();
  // Losing the focus is a change of its own and has to be absorbed before the quiet frames are
  // counted.
  settle();
  // 60 frames make 1.2 s, longer than a whole blink cycle, so a caret still blinking would show
  // up.
  for (int i = 0; i < 60; ++i) EXPECT_FALSE(frame_changed(0.02)) << "an unfocused field does not blink";
}

}  // namespace
