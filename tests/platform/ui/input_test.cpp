// The road of an input event: windows first, then controls, then the unconsumed listeners.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// One log shared by every stage an event can pass: the window's handler, the probe and two
// listeners. The log is declared first because the probe is given its address, and so it also
// outlives the tree. The lambdas hold this, so a Road must not be copied or moved.
struct Road {
  std::vector<std::string> log;
  std::unique_ptr<SceneTree> tree = make_tree();
  Control* screen = add_screen(*tree);
  Probe* target = screen->make_child<Probe>("Target", Rect{100, 100, 200, 100}, &log);
  // Owned by the tree; this only points at it.
  Window* window = nullptr;
  // The two flags are read when an event arrives, so a test may set them after construction.
  bool window_consumes = false;
  bool first_listener_consumes = false;

  Road() {
    target->set_focus_mode(FocusMode::ALL);
    auto w = std::make_unique<Window>("Win", /*modal=*/false);
    w->set_pointer_filter(PointerFilter::IGNORE);  // lets presses through to what is under it
    // Hears events wherever they land, including a press outside the window and keys.
    w->set_input_handler([this](const InputEvent&) {
      log.push_back("window");
      return window_consumes;
    });
    window = tree->add_window(std::move(w));
    tree->add_unhandled_listener(forever(), [this](const InputEvent&) {
      log.push_back("listener1");
      return first_listener_consumes;
    });
    tree->add_unhandled_listener(forever(), [this](const InputEvent&) {
      log.push_back("listener2");
      // Consumes everything, so it marks the end of the road; listeners are asked in the order
      // they were added.
      return true;
    });
    // Rectangles have to be settled before a press is tested against them.
    tree->update_layout();
  }
};

// Each row opens the road one stage further, and the log must end at the stage that consumes the
// press.
TEST(InputRoad, EachStageInOrderAndAConsumedEventGoesNoFurther) {
  struct Case {
    const char* what;
    bool window_consumes;
    bool target_consumes;
    bool first_listener_consumes;
    bool on_target;  // the press lands on the target (else on empty space)
    std::vector<std::string> expected;
  } cases[] = {
      {"window consumes", true, true, false, true, {"window"}},
      {"target consumes", false, true, false, true, {"window", "Target:press"}},
      {"target passes, listeners in order", false, false, false, true,
       {"window", "Target:press", "listener1", "listener2"}},
      {"first listener consumes", false, false, true, true, {"window", "Target:press", "listener1"}},
      {"nothing under the pointer", false, true, false, false, {"window", "listener1", "listener2"}},
  };
  for (const auto& c : cases) {
    Road r;
    r.window_consumes = c.window_consumes;
    r.first_listener_consumes = c.first_listener_consumes;
    r.target->consume_ = c.target_consumes;
    // With STOP a press would end at the target even when unused, and the rows that expect the
    // listeners would fail.
    r.target->set_pointer_filter(PointerFilter::PASS);  // unused presses go on
    // The target covers x 100 to 300 and y 100 to 200.
    Vec2 at = c.on_target ? Vec2{150, 150} : Vec2{500, 500};
    touch_down(*r.tree, at);
    EXPECT_EQ(r.log, c.expected) << c.what;
  }
}

TEST(InputRoad, KeysGoToTheFocusedControlThenItsAncestors) {
  Road r;
  // Inner does not consume, so the key climbs to its parent. Target does consume, which is why no
  // listener appears in the first expected log.
  auto* inner = r.target->make_child<Probe>("Inner", Rect{0, 0, 10, 10}, &r.log, false);
  inner->set_focus_mode(FocusMode::ALL);
  inner->grab_focus();
  r.tree->push_event(input::make_key("A", true));
  EXPECT_EQ(r.log, (std::vector<std::string>{"window", "Inner:key", "Target:key"}));
  r.log.clear();
  r.tree->release_focus();
  r.tree->push_event(input::make_key("A", true));
  EXPECT_EQ(r.log, (std::vector<std::string>{"window", "listener1", "listener2"})) << "no focus: no control";
}

TEST(InputRoad, HiddenWindowsAndGoneListenersAreSkipped) {
  Road r;
  // A hidden window's handler is not asked. As nothing has the focus either, the key goes straight
  // to the listeners.
  r.window->hide();
  auto owner = std::make_unique<Node>("owner");
  r.tree->add_unhandled_listener(owner.get(), [&](const InputEvent&) {
    r.log.push_back("listener3");
    return true;
  });
  owner.reset();
  r.tree->push_event(input::make_key("A", true));
  EXPECT_EQ(r.log, (std::vector<std::string>{"listener1", "listener2"}));
}

TEST(InputRoad, TopMostWindowFirst) {
  auto tree = make_tree();
  std::vector<std::string> log;
  for (const char* name : {"Lower", "Upper"}) {
    auto w = std::make_unique<Window>(name, /*modal=*/false);
    // Copied into the lambda, because the handler runs long after this turn of the loop has ended.
    std::string n = name;
    w->set_input_handler([&log, n](const InputEvent&) {
      log.push_back(n);
      // Not consumed, so the event goes on to the window below and both names reach the log.
      return false;
    });
    tree->add_window(std::move(w));
  }
  // The first window added is the root's first child.
  auto* lower = tree->root()->child(0)->as_item();
  tree->push_event(input::make_key("A", true));
  EXPECT_EQ(log, (std::vector<std::string>{"Upper", "Lower"}));
  log.clear();
  // Z outranks the order in which the windows were added.
  lower->set_z(5);  // raised above the other
  tree->push_event(input::make_key("A", true));
  EXPECT_EQ(log, (std::vector<std::string>{"Lower", "Upper"}));
}

TEST(PointerRoad, TopMostControlGetsThePressAndKeepsTheGesture) {
  auto tree = make_tree();
  std::vector<std::string> log;
  Control* screen = add_screen(*tree);
  auto* below = screen->make_child<Probe>("Below", Rect{0, 0, 300, 300}, &log);
  auto* above = screen->make_child<Probe>("Above", Rect{50, 50, 100, 100}, &log);
  // The point (60, 60) is inside both probes, so only the drawing order decides which one is hit.
  below->set_z(1);  // drawn above despite coming first
  touch_down(*tree, {60, 60});
  EXPECT_EQ(log, (std::vector<std::string>{"Below:press"}));
  log.clear();
  // With equal z the later sibling is on top again. Finger 0 is still down and stays with Below,
  // although Above would now win its press.
  below->set_z(0);
  touch_down(*tree, {60, 60}, 1);  // second finger
  EXPECT_EQ(log, (std::vector<std::string>{"Above:press"}));
  log.clear();
  // Each finger's motion and release go to the control that took its press, wherever they are.
  touch_move(*tree, {60, 60}, {250, 250}, 1);
  // The point (250, 250) is outside Above and inside Below, yet Above hears the release: where the
  // press went decides, not where the finger is.
  touch_up(*tree, {250, 250}, 1);
  touch_up(*tree, {5, 5}, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"Above:pointer", "Above:release", "Below:release"}));
  // The release ends the capture, so the finger's next press is free to hit another control.
  EXPECT_EQ(tree->pointer_capture(1), nullptr);
  (void)above;
}

// The press at (20, 20) is inside both probes. STOP ends it at Top even when unused, PASS hands an
// unused press to the parent, and IGNORE skips Top although it would have consumed. Where the
// press reaches the parent it is consumed there, so no row expects the listener to hear it.
TEST(PointerRoad, StopPassIgnoreFilters) {
  struct Case {
    PointerFilter top_filter;
    bool top_consumes;
    std::vector<std::string> expected;
    bool reaches_listener;
  } cases[] = {
      {PointerFilter::STOP, false, {"Top:press"}, false},
      {PointerFilter::PASS, false, {"Top:press", "Parent:press"}, false},
      {PointerFilter::PASS, true, {"Top:press"}, false},
      {PointerFilter::IGNORE, true, {"Parent:press"}, false},
  };
  for (const auto& c : cases) {
    auto tree = make_tree();
    std::vector<std::string> log;
    Control* screen = add_screen(*tree);
    auto* parent = screen->make_child<Probe>("Parent", Rect{0, 0, 200, 200}, &log);
    auto* top = parent->make_child<Probe>("Top", Rect{10, 10, 50, 50}, &log, c.top_consumes);
    top->set_pointer_filter(c.top_filter);
    bool heard = false;
    // The assignment is also the return value: it notes the event and consumes it.
    tree->add_unhandled_listener(forever(), [&](const InputEvent&) { return heard = true; });
    tree->update_layout();
    touch_down(*tree, {20, 20});
    EXPECT_EQ(log, c.expected) << int(c.top_filter);
    EXPECT_EQ(heard, c.reaches_listener);
  }
}

TEST(PointerRoad, ClippedAwayChildrenAreNotHit) {
  auto tree = make_tree();
  std::vector<std::string> log;
  Control* screen = add_screen(*tree);
  auto* clip = screen->make_child<Probe>("Clip", Rect{0, 0, 100, 100}, &log);
  clip->set_clip_children(true);
  clip->make_child<Probe>("Child", Rect{50, 50, 200, 200}, &log);
  // The child reaches to (250, 250) but can only be hit where it shows, within the clip's 100 by
  // 100. This press logs nothing; the one entry comes from the second finger.
  touch_down(*tree, {150, 150}, 0);  // inside the child, outside the clip
  touch_down(*tree, {60, 60}, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"Child:press"}));
}

TEST(ButtonInput, TouchEmulatedMouseAndKeys) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* btn = screen->make_child<Button>("Btn", "Press");
  btn->set_rect({100, 100, 120, 40});
  int presses = 0;
  btn->pressed.subscribe(btn, [&] { ++presses; });
  bool heard = false;
  tree->add_unhandled_listener(forever(), [&](const InputEvent&) { return heard = true; });
  tree->update_layout();

  // The platform reports the first finger as a mouse too: one press, nothing leaks past it.
  auto m_down = input::make_mouse_button(input::MouseButton::Left, true, {110, 110}, input::MASK_LEFT);
  // Marks the mouse event as an echo of the touch. The echo and the touch are interleaved below,
  // and together they may count as one press only.
  m_down.from_touch = true;
  auto m_up = input::make_mouse_button(input::MouseButton::Left, false, {110, 110}, 0);
  m_up.from_touch = true;
  tree->push_event(m_down);
  touch_down(*tree, {110, 110});
  tree->push_event(m_up);
  touch_up(*tree, {110, 110});
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(heard);
  EXPECT_TRUE(btn->has_focus()) << "a touch gives the focus";

  // Released outside: no press.
  touch_down(*tree, {110, 110});
  touch_move(*tree, {110, 110}, {400, 400});
  // Being held depends on the gesture, not on the pointer's place; the place matters at the
  // release.
  EXPECT_TRUE(btn->is_held_down()) << "still held, only outside";
  touch_up(*tree, {400, 400});
  EXPECT_EQ(presses, 1);

  // A real mouse click, then Enter and Space while focused, then disabled.
  click(*tree, {150, 120});
  key(*tree, "Enter");
  key(*tree, "Space");
  // The one press from the touch, plus the click, Enter and Space. The keys reach the button
  // because it has the focus.
  EXPECT_EQ(presses, 4);
  btn->set_disabled(true);
  click(*tree, {150, 120});
  // A disabled button refuses activation from code as well, and says so by returning false.
  EXPECT_FALSE(btn->activate());
  EXPECT_EQ(presses, 4);
}

TEST(ButtonInput, ToggleModeFlipsAndReportsState) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* btn = screen->make_child<Button>("Toggle", "Mode");
  btn->set_rect({0, 0, 100, 40});
  btn->set_toggle_mode(true);
  std::vector<bool> toggles;
  int presses = 0;
  btn->toggled.subscribe(btn, [&](bool on) { toggles.push_back(on); });
  btn->pressed.subscribe(btn, [&] { ++presses; });
  tap(*tree, {10, 10});
  EXPECT_TRUE(btn->is_pressed());
  // Counts as a real press: it flips the state back to off and sends both signals, hence two
  // toggles and two presses at the end.
  btn->press();
  EXPECT_FALSE(btn->is_pressed());
  // Changes the state silently, so set_pressed(true) finds it already on and has nothing to
  // report.
  btn->set_pressed_no_signal(true);
  btn->set_pressed(true);  // no change, no signal
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  EXPECT_EQ(presses, 2);
}

}  // namespace

namespace {

TEST(ButtonInput, HidingAHeldButtonEndsTheHold) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* btn = screen->make_child<Button>("Key", "Z");
  btn->set_rect({0, 0, 100, 40});
  int downs = 0, ups = 0, presses = 0;
  btn->button_down.subscribe(btn, [&] { ++downs; });
  btn->button_up.subscribe(btn, [&] { ++ups; });
  btn->pressed.subscribe(btn, [&] { ++presses; });
  touch_down(*tree, {10, 10});
  // The finger is still down. Hiding must end the hold at once and send button_up, or a key held
  // through it would never be let go.
  btn->hide();
  EXPECT_FALSE(btn->is_held_down());
  EXPECT_EQ(ups, 1);
  touch_up(*tree, {10, 10});
  EXPECT_EQ(presses, 0) << "the release after hiding does not press";
  btn->show();
  tap(*tree, {10, 10});
  EXPECT_EQ(presses, 1) << "and the button works again";
  touch_down(*tree, {10, 10});
  // Losing the app's focus ends a hold too, since the release may never arrive.
  tree->push_event(input::FocusEvent{false});  // the app goes to the background
  EXPECT_FALSE(btn->is_held_down());
  EXPECT_EQ(downs, 3);
  // Three holds, each ended once: by hiding, by the tap's own release and by the loss of focus.
  // The late release after hiding adds no second button_up.
  EXPECT_EQ(ups, 3);
}

TEST(Tooltips, ShownAfterHoveringForTheDelay) {
  auto tree = make_tree();
  Control* screen = add_screen(*tree);
  auto* btn = screen->make_child<Button>("Audio", "Audio");
  btn->set_rect({100, 100, 100, 40});
  btn->set_tooltip("Audio backend locked on External Storage");
  auto look = std::make_shared<Theme>();
  look->set_constant("Tooltip", "delay", 0.5f);
  // Set on the root so that it covers the whole tree; the short delay fixes the times stepped
  // below.
  tree->root()->set_theme(look);
  gfx::NullRenderer r;
  // Draws a fresh frame and looks for the full tooltip text. The button's own caption, "Audio",
  // differs from it and cannot match by mistake.
  auto tooltip_drawn = [&] {
    r.begin_frame(800, 600);
    tree->draw(r);
    r.end_frame();
    for (const auto& it : r.items())
      if (it.kind == gfx::NullRenderer::Kind::Text && it.text == btn->tooltip()) return true;
    return false;
  };
  tree->push_event(input::make_mouse_motion({120, 110}, {1, 1}));
  EXPECT_EQ(tree->hovered(), btn);
  // Hovering adds up over steps: 0.3 is short of the 0.5 delay, and the next step brings it to
  // 0.6.
  tree->step(0.3);
  EXPECT_FALSE(tooltip_drawn());
  tree->step(0.3);
  EXPECT_TRUE(tooltip_drawn());
  // Moving off the button takes the tooltip away at once, with no step needed.
  tree->push_event(input::make_mouse_motion({500, 500}, {1, 1}));
  EXPECT_FALSE(tooltip_drawn());
}

TEST(Viewport, ResizeEventSetsTheSizeAndTellsObservers) {
  auto tree = make_tree(800, 600);
  std::vector<Vec2> seen;
  tree->viewport_size_changed.subscribe(forever(), [&](Vec2 v) { seen.push_back(v); });
  tree->push_event(input::WindowResizedEvent{1280, 720});
  // The same size again is no change, so the observers are told only once.
  tree->push_event(input::WindowResizedEvent{1280, 720});
  EXPECT_EQ(seen, (std::vector<Vec2>{{1280, 720}}));
  EXPECT_EQ(tree->viewport_size(), (Vec2{1280, 720}));
}

}  // namespace
