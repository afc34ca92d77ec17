// Node structure, lookup, groups, freeing, signals and deferred calls.
#include <gtest/gtest.h>

#include "platform/sys/clock.h"
#include "platform/ui/button.h"
#include "platform/ui/scene_tree.h"
#include "ui_fixture.h"

namespace {

using namespace uitest;

// root/Main/Arranger/kbanchor/SettingsBtn, root/Main/OptionsMenu, root/Main/LandscapeUI/Control/LeftPad
struct AppShape {
  // Members initialise in declaration order, so the tree must stay first and each parent must
  // precede its children. The pointers own nothing: the tree owns the nodes, and they dangle once
  // a node is freed.
  std::unique_ptr<SceneTree> tree = make_tree();
  Node* main = tree->root()->make_child<Node>("Main");
  Node* arranger = main->make_child<Node>("Arranger");
  Node* kbanchor = arranger->make_child<Node>("kbanchor");
  Node* settings = kbanchor->make_child<Node>("SettingsBtn");
  Node* options = main->make_child<Node>("OptionsMenu");
  Node* landscape = main->make_child<Node>("LandscapeUI");
  Node* pad = landscape->make_child<Node>("Control")->make_child<Node>("LeftPad");
};

// Every case starts from a chosen node. A leading slash restarts at the root whatever the start,
// an empty path gives the start itself, and both a missing name and a climb past the root give
// null.
TEST(NodeLookup, RelativeAndRootedPaths) {
  AppShape s;
  struct Case {
    Node* from;
    const char* path;
    Node* expected;
  } cases[] = {
      {s.main, "Arranger/kbanchor/SettingsBtn", s.settings},
      {s.settings, "../../../OptionsMenu", s.options},
      {s.settings, "..", s.kbanchor},
      {s.kbanchor, "./SettingsBtn", s.settings},
      {s.pad, "/Main/Arranger/kbanchor", s.kbanchor},
      {s.main, "", s.main},
      {s.main, "Arranger/nothing", nullptr},
      {s.main, "LandscapeUI/Control/LeftPad/..", s.landscape->child(0)},
      {s.main, "../../..", nullptr},  // past the root
  };
  // The path is printed on failure because the loop reports the same line for every case.
  for (const auto& c : cases) EXPECT_EQ(c.from->find(c.path), c.expected) << c.path;
}

TEST(NodeLookup, AncestorsDescendantsAndPathText) {
  AppShape s;
  EXPECT_EQ(s.pad->find_ancestor("LandscapeUI"), s.landscape);
  // Arranger exists in the tree, but in another branch, so this shows the search climbs parents
  // only and doesn't scan the tree.
  EXPECT_EQ(s.pad->find_ancestor("Arranger"), nullptr);
  EXPECT_EQ(s.pad->find_ancestor("LeftPad"), nullptr) << "the node itself is not its ancestor";
  EXPECT_EQ(s.main->find_descendant("LeftPad"), s.pad);
  EXPECT_TRUE(s.main->is_ancestor_of(s.pad));
  EXPECT_FALSE(s.pad->is_ancestor_of(s.main));
  // The root adds no name of its own: the text begins with a slash and then Main, the same form
  // that find() accepts as a rooted path.
  EXPECT_EQ(s.settings->path(), "/Main/Arranger/kbanchor/SettingsBtn");
}

TEST(NodeGroups, FoundInTreeOrderAndLeftOnRemoval) {
  AppShape s;
  // LeftPad joins before SettingsBtn on purpose. The expected list has them the other way round,
  // because Arranger's branch was created before LandscapeUI's and the tree's order decides, not
  // the order of joining.
  s.pad->add_to_group("closes_on_back");
  s.settings->add_to_group("closes_on_back");
  s.settings->add_to_group("closes_on_back");  // twice is once
  s.options->add_to_group("other");
  EXPECT_EQ(s.tree->nodes_in_group("closes_on_back"), (std::vector<Node*>{s.settings, s.pad}));
  EXPECT_EQ(s.tree->first_in_group("other"), s.options);
  s.settings->remove_from_group("closes_on_back");
  EXPECT_EQ(s.tree->nodes_in_group("closes_on_back"), (std::vector<Node*>{s.pad}));
  // The returned pointer has to be kept: it now owns the whole LandscapeUI branch. Dropping it
  // would destroy LeftPad, and the last check would read a dead node through s.pad.
  std::unique_ptr<Node> gone = s.main->remove_child(s.landscape);
  EXPECT_TRUE(s.tree->nodes_in_group("closes_on_back").empty()) << "detached nodes are not in the tree's groups";
  EXPECT_FALSE(gone->is_inside_tree());
  EXPECT_FALSE(s.pad->is_inside_tree());
}

TEST(NodeVisibility, VisibleInTreeNeedsEveryAncestor) {
  AppShape s;
  EXPECT_TRUE(s.settings->is_visible_in_tree());
  s.arranger->hide();
  EXPECT_TRUE(s.settings->is_visible()) << "its own flag is untouched";
  EXPECT_FALSE(s.settings->is_visible_in_tree());
  // OptionsMenu is a sibling of the hidden Arranger, not below it, so hiding one branch mustn't
  // reach it.
  EXPECT_TRUE(s.options->is_visible_in_tree());
  s.arranger->show();
  EXPECT_TRUE(s.settings->is_visible_in_tree());
}

TEST(NodeLifecycle, ChildOrderMovesAndEnterExitHooks) {
  auto tree = make_tree();
  std::vector<std::string> log;
  auto n = std::make_unique<Node>("A");
  // The hooks are subscribed while A is still outside the tree. Subscribing after add_child would
  // miss the entry, which happens during that call.
  n->tree_entered.subscribe(forever(), [&] { log.push_back("A in"); });
  n->tree_exiting.subscribe(forever(), [&] { log.push_back("A out"); });
  Node* b = n->make_child<Node>("B");
  b->tree_entered.subscribe(forever(), [&] { log.push_back("B in"); });
  b->tree_exiting.subscribe(forever(), [&] { log.push_back("B out"); });
  Node* a = tree->root()->add_child(std::move(n));
  Node* c = tree->root()->make_child<Node>("C");
  // C is added at index 1 and moves to 0, which pushes A from 0 to 1.
  tree->root()->move_child(c, 0);
  EXPECT_EQ(tree->root()->child(0), c);
  EXPECT_EQ(a->index_in_parent(), 1u);
  a->queue_free();
  tree->step(0);
  // Children report before their parent both on entering and on leaving, so a parent's hook can
  // count on its children having been told already.
  EXPECT_EQ(log, (std::vector<std::string>{"B in", "A in", "B out", "A out"}));
  EXPECT_EQ(tree->root()->child_count(), 1u);
}

TEST(NodeFreeing, QueueFreeWaitsForTheEndOfTheStep) {
  auto tree = make_tree();
  Node* a = tree->root()->make_child<Node>("A");
  // After the step, a is a dangling pointer. The weak pointer lets the test see the node's end
  // without touching it.
  std::weak_ptr<const void> life = a->lifetime();
  a->queue_free();
  EXPECT_FALSE(life.expired()) << "not freed while the caller still holds it";
  EXPECT_TRUE(a->is_queued_for_deletion());
  tree->step(0.016);
  EXPECT_TRUE(life.expired());
  EXPECT_EQ(tree->root()->find("A"), nullptr);
}

// A node that frees itself and its sibling from its own process() and from a signal.
class SelfFreeing : public Node {
 public:
  using Node::Node;
  // May be null, in which case only the node itself is freed. The counter below has no such check,
  // so it must be set before the first step that processes the node.
  Node* sibling = nullptr;
  int* runs = nullptr;

 protected:
  void process(double) override {
    ++*runs;
    // The node goes on using its own members after this call, which works only because
    // queue_free() marks it and leaves the deletion to the end of the step.
    queue_free();
    if (sibling) sibling->queue_free();
  }
};

TEST(NodeFreeing, FreeingDuringProcessAndSignalsIsSafe) {
  auto tree = make_tree();
  auto* a = tree->root()->make_child<SelfFreeing>("A");
  Node* b = tree->root()->make_child<Node>("B");
  int runs = 0;
  a->sibling = b;
  a->runs = &runs;
  // The grandchild makes the freed sibling a parent, so its removal has to take a subtree along.
  b->make_child<Node>("Grandchild");
  tree->step(0.016);
  EXPECT_EQ(runs, 1);  // processed this frame, gone at its end
  EXPECT_EQ(tree->root()->child_count(), 0u);

  // A button whose pressed signal frees the button and a second observer's owner.
  auto* screen = add_screen(*tree);
  auto* btn = screen->make_child<Button>("Btn", "Go");
  auto* other = screen->make_child<Node>("Other");
  int later = 0;
  // The first observer queues the owners of both subscriptions, its own included. The second must
  // still run in the same emit, since neither owner is gone until the step below.
  btn->pressed.subscribe(btn, [&] {
    btn->queue_free();
    other->queue_free();
  });
  btn->pressed.subscribe(other, [&] { ++later; });
  btn->press();
  EXPECT_EQ(later, 1) << "owners still exist until the frame ends";
  std::weak_ptr<const void> blife = btn->lifetime();
  tree->step(0.016);
  EXPECT_TRUE(blife.expired());
  EXPECT_EQ(screen->child_count(), 0u);
}

TEST(Signals, DeliveredInOrderSkippingGoneOwners) {
  Signal<int> sig;
  std::vector<std::string> got;
  auto a = std::make_unique<Node>("a");
  auto b = std::make_unique<Node>("b");
  sig.subscribe(a.get(), [&](int v) { got.push_back("a" + std::to_string(v)); });
  sig.subscribe(b.get(), [&](int v) { got.push_back("b" + std::to_string(v)); });
  sig.subscribe(forever(), [&](int v) { got.push_back("f" + std::to_string(v)); });
  sig.emit(1);
  // Nothing unsubscribes b by hand. The second emit finds its owner dead, skips it and drops the
  // entry, taking the size from 3 to 2.
  b.reset();
  sig.emit(2);
  EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "f1", "a2", "f2"}));
  EXPECT_EQ(sig.size(), 2u) << "the gone observer was dropped";
}

TEST(Signals, ReentrantChangesDuringEmit) {
  Signal<> sig;
  std::vector<int> got;
  auto owner = std::make_unique<Node>("o");
  // Declared before the first observer, which captures it by reference, and filled in once the
  // second is subscribed. The first emit therefore sees the real id.
  std::uint64_t second = 0;
  sig.subscribe(forever(), [&] {
    got.push_back(1);
    // The second emit runs this again with an id that is already gone, so unsubscribing twice has
    // to be harmless.
    sig.unsubscribe(second);                         // a later observer goes away
    sig.subscribe(forever(), [&] { got.push_back(9); });  // waits for the next emit
  });
  second = sig.subscribe(forever(), [&] { got.push_back(2); });
  sig.subscribe(owner.get(), [&] {
    got.push_back(3);
    owner.reset();  // the owner dies inside its own callback
  });
  sig.emit();
  EXPECT_EQ(got, (std::vector<int>{1, 3}));
  got.clear();
  sig.emit();
  // Observer 1 runs, 2 was unsubscribed and 3 lost its owner. One 9 comes from the subscription
  // made in the first emit; the one added during this emit is still waiting.
  EXPECT_EQ(got, (std::vector<int>{1, 9}));

  // A signal destroyed by one of its observers stops delivering.
  auto holder = std::make_unique<Signal<>>();
  int after = 0;
  // The callback destroys the signal that is calling it, so emit() can't touch the signal's
  // members after it returns.
  holder->subscribe(forever(), [&] { holder.reset(); });
  holder->subscribe(forever(), [&] { ++after; });
  holder->emit();
  EXPECT_EQ(after, 0);
}

TEST(DeferredCalls, RunAtTheStartOfTheNextStepInOrder) {
  auto tree = make_tree();
  std::vector<std::string> log;
  struct Proc : Node {
    std::vector<std::string>* log = nullptr;
    SceneTree* t = nullptr;
    int frame = 0;
    void process(double) override {
      log->push_back("process" + std::to_string(++frame));
      // The call captures this and is queued without an owner, so the node has to live until the
      // next step.
      if (frame == 1) t->call_deferred([this] { log->push_back("deferred from process"); });
    }
  };
  auto* p = tree->root()->make_child<Proc>();
  p->log = &log;
  p->t = tree.get();
  tree->call_deferred([&] {
    log.push_back("first");
    tree->call_deferred([&] { log.push_back("queued while running"); });
  });
  tree->call_deferred([&] { log.push_back("second"); });
  auto owner = std::make_unique<Node>("gone");
  // Tied to an owner that is destroyed before the step, so the call is dropped instead of run.
  tree->call_deferred(owner.get(), [&] { log.push_back("never"); });
  owner.reset();
  EXPECT_TRUE(log.empty()) << "nothing runs before a step";
  tree->step(0.016);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "process1"}));
  log.clear();
  tree->step(0.016);
  // Calls keep their queue order across phases: the first was queued while step one ran its
  // deferred calls, the second later, while it processed nodes. Both run before the second
  // process().
  EXPECT_EQ(log, (std::vector<std::string>{"queued while running", "deferred from process", "process2"}));
}

TEST(Timers, FireOnceAfterTheirTime) {
  auto tree = make_tree();
  int fired = 0, cancelled = 0, owned = 0;
  tree->create_timer(0.05, [&] { ++fired; });
  auto c = tree->create_timer(0.05, [&] { ++cancelled; });
  auto owner = std::make_unique<Node>("o");
  // Due at 0.01 s, well inside the first step, so only the owner's death can explain why it
  // doesn't fire.
  tree->create_timer(owner.get(), 0.01, [&] { ++owned; });
  owner.reset();
  c->cancel();
  tree->step(0.03);
  EXPECT_EQ(fired, 0);
  // The steps add up: 0.03 s is short of 0.05, 0.06 s is past it.
  tree->step(0.03);
  EXPECT_EQ(fired, 1);
  // A further full second shows that a fired timer doesn't repeat and a cancelled one doesn't come
  // back.
  tree->step(1.0);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(owned, 0);
  EXPECT_EQ(tree->pending_timers(), 0u);
}

TEST(Timers, StepByClockUsesTheProcessClock) {
  platform::ManualClock manual;
  platform::set_clock(&manual);
  auto tree = make_tree();
  int fired = 0;
  tree->create_timer(0.1, [&] { ++fired; });
  tree->step_by_clock();  // first call: dt 0
  manual.advance_ms(60);
  tree->step_by_clock();
  EXPECT_EQ(fired, 0);
  manual.advance_ms(60);
  // The tree has now seen 60 + 60 = 120 ms, past the timer's 100 ms.
  tree->step_by_clock();
  EXPECT_EQ(fired, 1);
  EXPECT_NEAR(tree->time(), 0.12, 1e-9);
  // The clock setting is process-wide and points at a local, so it must be cleared before manual
  // goes out of scope.
  platform::set_clock(nullptr);
}

}  // namespace
