/*
 * Runs a tree of nodes frame by frame and routes input to it. A step runs deferred calls, timers
 * and tweens, then node processing, queued frees and layout. Drawing and pointer hits share one
 * sorted order list, walked forwards to draw and backwards to find what lies on top. An event goes
 * first to nodes with input enabled, then to the pointer's or the focus's control, then to
 * listeners, and a modal window cuts that way short. Callbacks may destroy nodes, so lifetimes are
 * checked again after many of the calls out.
 */
#include "platform/ui/scene_tree.h"

#include <algorithm>

#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "platform/ui/focus_geometry.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace detail {
// Nodes queued for freeing while they belonged to no tree. The queue is not a member of a tree, so
// whichever tree runs free_queued() next drains it.
std::vector<std::pair<std::weak_ptr<const void>, Node*>>& orphan_free_queue();
}

namespace {

// The nearest ancestor that is a control.
Control* parent_control(const Node* n) {
  for (Node* p = n ? n->parent() : nullptr; p; p = p->parent())
    if (Control* c = p->as_control()) return c;
  return nullptr;
}

// Null on either side gives false, so callers can pass a focus or hover that may be empty.
bool is_self_or_ancestor(const Node* maybe_ancestor, const Node* n) {
  return maybe_ancestor && n && (maybe_ancestor == n || maybe_ancestor->is_ancestor_of(n));
}

}  // namespace

SceneTree::SceneTree() : root_(std::make_unique<Node>("root")) {
  root_->propagate_enter(this);
}

SceneTree::~SceneTree() {
  // Nodes leave the tree while the tree is still whole; gestures end without callbacks.
  tearing_down_ = true;
  // Reset here, not left to member destruction: leaving nodes still call back into node_exiting(),
  // which uses the focus, hover and order state.
  root_.reset();
}

void SceneTree::set_viewport_size(Vec2 size) {
  if (size == viewport_) return;
  viewport_ = size;
  layout_dirty_ = true;
  changed_ = true;
  viewport_size_changed.emit(size);
}

// --- Order ---

void SceneTree::collect_order(Node* n, int layer, int z, int& seq) {
  // A layer starts a fresh z count for what is below it, and an item with a draw layer of its own
  // replaces both values. Otherwise z adds up along the parents: a relative z of 3 under a parent
  // at 2 gives 5, a z that is not relative stays 3.
  if (Layer* l = n->as_layer()) {
    layer = l->layer();
    z = 0;
  }
  if (Item* it = n->as_item()) {
    if (it->has_draw_layer()) {
      layer = it->layer_number();
      z = it->z();
    } else {
      z = it->z_relative() ? z + it->z() : it->z();
    }
  }
  // Nodes that draw nothing are listed too when they take input, because route_input_phase() walks
  // this same list.
  if (n->as_item() || n->input_enabled()) order_.push_back(OrderEntry{n, n->lifetime(), layer, z, seq});
  ++seq;
  // Parents come before their children in seq, so at equal layer and z a child is drawn over its
  // parent and is asked first for input.
  for (std::size_t i = 0; i < n->children_.size(); ++i) collect_order(n->children_[i].get(), layer, z, seq);
}

void SceneTree::rebuild_order() {
  // While the list is being walked it must not change, so the dirty mark stays set and the rebuild
  // waits for the first call after the walk. Walkers may therefore meet entries of nodes that are
  // gone.
  if (!order_dirty_ || iterating_ > 0) return;
  order_dirty_ = false;
  order_.clear();
  int seq = 0;
  collect_order(root_.get(), 0, 0, seq);
  // No two entries share a seq, so the order is total and an unstable sort gives the same result
  // each time.
  std::sort(order_.begin(), order_.end(), [](const OrderEntry& a, const OrderEntry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.z != b.z) return a.z < b.z;
    return a.seq < b.seq;
  });
}

// --- Node bookkeeping ---

void SceneTree::node_entered(Node* n) {
  order_dirty_ = true;
  layout_dirty_ = true;
  changed_ = true;
  // Its ancestors' themes may differ from where it was before.
  if (Control* c = n->as_control()) c->mark_theme_stale();
}

void SceneTree::node_exiting(Node* n) {
  order_dirty_ = true;
  layout_dirty_ = true;
  changed_ = true;
  // Focus is dropped when the leaving node is the focus owner or one of its ancestors. The
  // reference is cleared before the callbacks, so they already see a tree without focus.
  if (Control* f = focus_.get(); f && is_self_or_ancestor(n, f)) {
    focus_.reset(nullptr);
    f->on_focus_changed(false);
    f->focus_exited.emit();
    focus_changed.emit(nullptr);
  }
  // Hover is cleared without the exit callbacks that set_hovered() would make.
  if (Control* h = hovered_.get(); h && is_self_or_ancestor(n, h)) hovered_.reset(nullptr);
  cancel_captures(n);
}

// Ends the gestures held by a node or its descendants; null ends all of them.
void SceneTree::cancel_captures(const Node* n) {
  if (tearing_down_) return;
  for (std::size_t slot = 0; slot < capture_.size(); ++slot) {
    Control* k = capture_[slot].get();
    if (!k || (n && !is_self_or_ancestor(n, k))) continue;
    cancel_capture(slot);
  }
}

// Moves a held pointer to another control in mid-gesture. The old holder gets a CANCEL, while the
// new one gets no PRESS and simply receives what follows. False means that the pointer is not
// held, the index is out of range, or the target is null or not in this tree.
bool SceneTree::hand_over_pointer(int pointer, Control* to) {
  if (pointer < 0 || pointer >= MAX_POINTERS || !to || to->tree() != this) return false;
  const std::size_t slot = static_cast<std::size_t>(pointer);
  Control* holder = capture_[slot].get();
  if (!holder) return false;  // not held down on anything
  if (holder == to) return true;
  // The CANCEL runs the old holder's code, which may destroy the new one, so its lifetime is taken
  // before and tested after.
  std::weak_ptr<const void> life = to->lifetime();
  cancel_capture(slot);
  if (life.expired()) return false;
  capture_[slot].reset(to);
  return true;
}

void SceneTree::cancel_capture(std::size_t slot) {
  Control* k = capture_[slot].get();
  if (!k) return;
  // Cleared before the event goes out, so code run by the CANCEL finds the slot free and cannot
  // cancel the same gesture twice.
  capture_[slot].reset(nullptr);
  PointerEvent p;
  p.kind = PointerEvent::Kind::CANCEL;
  p.pointer = int(slot);
  p.touch = slot > 0;
  p.position = last_pointer_pos_;
  // Slot 0 is the mouse and the slots above it are touches, shifted by one: slot 3 carries touch
  // index 2. The raw event is made up to match, since a gui handler sees it beside the pointer
  // event.
  InputEvent e = slot > 0 ? InputEvent(input::TouchEvent{int(slot) - 1, p.position, false, false, true})
                          : InputEvent(input::make_mouse_button(input::MouseButton::Left, false, p.position, 0));
  deliver_pointer(k, e, p);
}

void SceneTree::node_visibility_changed(Node* n) {
  layout_dirty_ = true;
  changed_ = true;
  // Becoming visible takes nothing away from anyone; only a node that is now hidden loses focus,
  // hover and captures.
  if (n->is_visible_in_tree()) return;
  if (Control* f = focus_.get(); f && is_self_or_ancestor(n, f)) set_focus(nullptr);
  if (Control* h = hovered_.get(); h && is_self_or_ancestor(n, h)) set_hovered(nullptr);
  cancel_captures(n);
}

// The node stays in the tree until free_queued() runs at the end of the step. The lifetime is
// stored with the pointer, so a node queued twice, or freed earlier with its parent, is recognised
// later without touching it.
void SceneTree::queue_free(Node* n) {
  changed_ = true;
  free_queue_.emplace_back(n->lifetime(), n);
}

void SceneTree::free_queued() {
  // Destroying nodes may queue more, and each round takes what the last one added. After 8 rounds
  // the rest waits for the next step, so nodes that keep queueing others cannot hold up the frame.
  for (int round = 0; round < 8 && !free_queue_.empty(); ++round) {
    freeing_.swap(free_queue_);
    for (auto& [life, node] : freeing_) {
      if (life.expired()) continue;  // went with a freed ancestor
      if (Node* p = node->parent()) {
        std::unique_ptr<Node> owned = p->remove_child(node);
        owned.reset();
      } else if (node == root_.get()) {
        platform::log("SceneTree: the root cannot be freed");
      }
    }
    freeing_.clear();
  }
  auto& orphans = detail::orphan_free_queue();
  if (!orphans.empty()) {
    // Swapped out before the walk, so that nodes orphaned and queued by these frees go into the
    // emptied queue and are not added to the list being walked.
    freeing_.swap(orphans);
    for (auto& [life, node] : freeing_) {
      if (life.expired()) continue;
      if (Node* p = node->parent()) {
        if (p->tree()) {
          queue_free(node);  // it has joined a tree since: freed at that tree's pace
        } else {
          std::unique_ptr<Node> owned = p->remove_child(node);
          owned.reset();
        }
      }
      // A node without parent is owned by whoever holds its unique_ptr.
    }
    freeing_.clear();
  }
}

// --- Frame ---

void SceneTree::call_deferred(std::weak_ptr<const void> owner, std::function<void()> fn) {
  // The call runs in the next step, or in this one if its deferred calls have not started yet. It
  // is skipped if the owner is gone by then, so an owner that is already expired means that it
  // never runs.
  deferred_.push_back(Deferred{std::move(owner), std::move(fn)});
}

std::shared_ptr<Timer> SceneTree::create_timer(double seconds, std::function<void()> fn,
                                               std::weak_ptr<const void> owner) {
  auto t = std::make_shared<Timer>(std::move(owner), seconds, std::move(fn));
  timers_.push_back(t);
  return t;
}

std::shared_ptr<Tween> SceneTree::create_tween(std::weak_ptr<const void> owner) {
  auto t = std::make_shared<Tween>(std::move(owner));
  tweens_.push_back(t);
  return t;
}

void SceneTree::process_node(Node* n, double dt) {
  // process() may destroy its own node or an ancestor. The lifetime is held apart from the node,
  // so it can be asked before children_ is touched again, and each level of the recursion checks
  // its own.
  std::weak_ptr<const void> life = n->lifetime();
  if (n->process_enabled_ && !n->queued_free_) {
    n->process(dt);
    if (life.expired()) return;
  }
  // By index, since processing a child may add siblings and move the vector's storage.
  for (std::size_t i = 0; i < n->children_.size(); ++i) {
    process_node(n->children_[i].get(), dt);
    if (life.expired()) return;
  }
}

void SceneTree::step(double dt) {
  if (dt < 0) dt = 0;
  ++frame_;
  time_ += dt;

  // Deferred calls, timers that fire and running tweens change what shows (conservatively: a
  // change they make through a setter marks it anyway).
  if (!deferred_.empty() || !tweens_.empty()) changed_ = true;
  // The hovered control's tooltip appears after its delay.
  if (Control* h = hovered_.get(); h && !h->tooltip().empty()) {
    // Marks a change just in the step that crosses the delay. With hover since 10.0 and a delay of
    // 0.5, a step from 10.25 to 10.5 marks it, while the next one, starting at 10.5, does not.
    const double delay = double(h->get_theme_constant("delay", "Tooltip"));
    if (time_ - dt < hover_since_ + delay && time_ >= hover_since_ + delay) changed_ = true;
  }
  // Calls queued from here on wait for the next step.
  deferred_running_.swap(deferred_);
  // The owner is checked right before each call, since an earlier call in the same batch may have
  // destroyed it.
  for (auto& d : deferred_running_)
    if (!d.owner.expired() && d.fn) d.fn();
  deferred_running_.clear();

  // The count is fixed at the start, so a timer created by a callback first advances in the next
  // step. The copied shared_ptr keeps the timer alive if the vector grows during the call.
  for (std::size_t i = 0, n = timers_.size(); i < n && i < timers_.size(); ++i) {
    std::shared_ptr<Timer> t = timers_[i];
    const bool was_pending = t->is_pending();
    t->advance(dt);
    if (was_pending && !t->is_pending()) changed_ = true;  // fired (or cancelled)
  }
  std::erase_if(timers_, [](const std::shared_ptr<Timer>& t) { return !t->is_pending(); });

  // Same walk as for the timers: a tween started from a callback waits for the next step.
  for (std::size_t i = 0, n = tweens_.size(); i < n && i < tweens_.size(); ++i) {
    std::shared_ptr<Tween> t = tweens_[i];
    t->advance(dt);
  }
  std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->is_running(); });

  process_node(root_.get(), dt);
  // Frees come after processing, when no node is being walked, and before layout, so freed
  // children take no room in this frame.
  free_queued();
  // A theme changed: sizes may follow the new look.
  if (Theme::generation() != theme_generation_) {
    theme_generation_ = Theme::generation();
    layout_dirty_ = true;
    changed_ = true;
  }
  update_layout();
  // Expired listeners are erased here and not when they are removed, because removal may happen
  // inside a listener while route_unhandled() walks the list.
  std::erase_if(listeners_, [](const Listener& l) { return l.owner.expired(); });
}

void SceneTree::step_by_clock() {
  std::int64_t now = platform::now_us();
  // The first call has no earlier reading and steps by 0. After that the microseconds become
  // seconds: 16000 apart gives 0.016.
  double dt = last_clock_us_ < 0 ? 0.0 : double(now - last_clock_us_) / 1e6;
  last_clock_us_ = now;
  step(dt);
}

// --- Layout ---

void SceneTree::layout_node(Node* n, Vec2 parent_size) {
  Vec2 inner = parent_size;
  if (Control* c = n->as_control()) {
    Control* pc = n->parent() ? n->parent()->as_control() : nullptr;
    // A child of a container is placed by that container's layout_children(), which ran just
    // before in the parent's call; applying anchors here would overwrite that place.
    if (!(pc && pc->places_children())) c->apply_anchors(parent_size);
    if (c->places_children() && c->is_visible()) c->layout_children();
    // Children are laid out in the size the control has now, so parents must be finished first.
    // Under a layer they get the whole viewport, and a node that is neither passes its parent's
    // size on.
    inner = c->size();
  } else if (n->as_layer()) {
    inner = viewport_;
  }
  for (std::size_t i = 0; i < n->children_.size(); ++i) layout_node(n->children_[i].get(), inner);
}

void SceneTree::update_layout() {
  // Layout code may ask for a layout again; the nested call returns at once. The dirty mark is
  // cleared after both passes, so marks set during them do not start another round.
  if (!layout_dirty_ || laying_out_) return;
  laying_out_ = true;
  // Two passes: text that wraps learns its width in the first and its height in the second.
  for (int pass = 0; pass < 2; ++pass) layout_node(root_.get(), viewport_);
  layout_dirty_ = false;
  laying_out_ = false;
}

// --- Drawing ---

Rect SceneTree::clip_of(const Item* item) const {
  Rect clip{0, 0, -1, -1};  // negative: no clip
  // Walks up to the nearest layer, where clipping ends, and intersects the clipping ancestors.
  // Spans of 0 to 100 and 60 to 200 leave 60 to 100. The item's own clip flag does not count here,
  // since it acts on its children only.
  for (const Node* n = item->parent(); n && !n->as_layer(); n = n->parent()) {
    const Item* it = n->as_item();
    if (!it || !it->clips_children()) continue;
    Rect r = it->global_transform().apply(it->local_rect());
    clip = clip.w < 0 ? r : clip.intersection(r);
  }
  return clip;
}

// The same walk as clip_of(), but for one point, so it can stop at the first ancestor that does
// not contain it.
bool SceneTree::inside_clip(const Item* item, Vec2 p) const {
  for (const Node* n = item->parent(); n && !n->as_layer(); n = n->parent()) {
    const Item* it = n->as_item();
    if (!it || !it->clips_children()) continue;
    if (!it->global_transform().apply(it->local_rect()).contains(p)) return false;
  }
  return true;
}

void SceneTree::draw(gfx::Renderer& r) {
  update_layout();
  rebuild_order();
  // Keeps rebuild_order() from changing order_ while items draw.
  ++iterating_;
  Rect current{0, 0, -1, -1};
  bool pushed = false;
  for (const OrderEntry& e : order_) {
    Item* it = e.node->as_item();
    if (!it || !it->is_visible_in_tree()) continue;
    Color mod = it->effective_modulate();
    if (mod.a <= 0.0f) continue;
    Rect clip = clip_of(it);
    if (clip.w >= 0) {
      if (clip.empty()) continue;
      // Skip items whose own rectangle lies wholly outside the clip (their children are
      // entries of their own).
      Rect own = it->local_rect();
      if (!own.empty() && it->global_transform().apply(own).intersection(clip).empty()) continue;
    }
    // Neighbours in the order often share a clip, so the renderer's clip is changed only when the
    // rectangle differs. At most one is pushed at a time, because clip_of() already gives the full
    // intersection.
    if (!(clip == current)) {
      if (pushed) r.pop_clip();
      pushed = clip.w >= 0;
      if (pushed) r.push_clip(clip);
      current = clip;
    }
    if (Control* c = it->as_control()) c->ensure_theme();
    Transform2D t = it->global_transform();
    r.push_transform(t);
    // The larger axis scale is handed on, without its sign, so a mirrored item reports a positive
    // one.
    DrawContext ctx{r, mod * it->self_modulate(), std::max(std::abs(t.scale.x), std::abs(t.scale.y))};
    const bool with_program = it->material() != nullptr;
    if (with_program) r.push_program(it->material().get());
    it->draw(ctx);
    if (with_program) r.pop_program();
    r.pop_transform();
  }
  if (pushed) r.pop_clip();
  draw_tooltip(r);
  --iterating_;
}

void SceneTree::draw_tooltip(gfx::Renderer& r) {
  Control* h = hovered_.get();
  if (!h || h->tooltip().empty()) return;
  // Together with the check in step() this makes the tooltip show in the first frame after the
  // delay. While a pointer is held on a control it stays away.
  if (time_ - hover_since_ < double(h->get_theme_constant("delay", "Tooltip"))) return;
  for (const auto& c : capture_)
    if (c.get()) return;
  if (!tooltip_text_) tooltip_text_ = std::make_unique<gfx::CachedText>();
  const StyleBox panel = h->get_theme_stylebox("panel", "Tooltip");
  gfx::TextStyle style;
  style.size_px = h->get_theme_font_size("font_size", "Tooltip");
  style.color = h->get_theme_color("font_color", "Tooltip");
  tooltip_text_->set(h->tooltip(), style);
  const Vec2 ts = tooltip_text_->size();
  const Vec2 m = panel.margin_size();
  Rect box{last_pointer_pos_.x + 16, last_pointer_pos_.y + 20, ts.x + m.x, ts.y + m.y};
  // Kept inside the viewport once its size is known. With a viewport of 800 by 600, the pointer at
  // (780, 590) and a box of 100 by 30, x goes from 796 to 700, and y, where 610 would run over the
  // bottom, flips above the pointer to 552.
  if (viewport_.x > 0) box.x = std::clamp(box.x, 0.0f, std::max(0.0f, viewport_.x - box.w));
  if (viewport_.y > 0 && box.y + box.h > viewport_.y) box.y = std::max(0.0f, last_pointer_pos_.y - 8 - box.h);
  panel.draw(r, box, Color::white());
  r.draw_text(*tooltip_text_, {box.x + panel.content_margin.left, box.y + panel.content_margin.top}, Color::white());
}

// --- Focus ---

Control* SceneTree::focus_owner() const { return focus_.get(); }

void SceneTree::set_focus(Control* c) {
  // A control that cannot hold the focus leaves it where it is; null passes this check and clears
  // it.
  if (c && (c->tree() != this || c->focus_mode() == FocusMode::NONE || !c->is_visible_in_tree() ||
            c->is_going_away()))
    return;
  Control* old = focus_.get();
  if (old == c) return;
  changed_ = true;
  // The new owner is stored before the callbacks, so both controls see the final state.
  focus_.reset(c);
  if (old) {
    old->on_focus_changed(false);
    old->focus_exited.emit();
  }
  // The old owner's callbacks may have moved the focus or destroyed the new control. Reading
  // focus_ again catches both, and the signal below reports who really has it.
  if (c && focus_.get() == c) {
    c->on_focus_changed(true);
    c->focus_entered.emit();
  }
  focus_changed.emit(focus_.get());
}

Node* SceneTree::focus_scope(const Control* c) const {
  // The nearest window around the control bounds navigation, so moving the focus does not leave an
  // open dialog.
  for (const Node* n = c; n; n = n->parent())
    if (dynamic_cast<const Window*>(n)) return const_cast<Node*>(n);
  if (!c) {
    // Without a focus owner: the top-most open window, else everything.
    std::vector<Window*> ws = windows();
    for (auto it = ws.rbegin(); it != ws.rend(); ++it)
      if ((*it)->is_visible() && !(*it)->is_closing()) return *it;
  }
  return root_.get();
}

void SceneTree::collect_focusable(Node* n, std::vector<Control*>& out) const {
  if (!n->is_visible() || n->is_queued_for_deletion()) return;
  // Only mode ALL is reached by navigation. set_focus() refuses just NONE, so a control with
  // another mode can still get the focus from a press or from code.
  if (Control* c = n->as_control(); c && c->focus_mode() == FocusMode::ALL)
    out.push_back(c);
  for (std::size_t i = 0; i < n->children_.size(); ++i) {
    Node* ch = n->children_[i].get();
    if (dynamic_cast<Window*>(ch)) continue;  // another window is another focus scope
    collect_focusable(ch, out);
  }
}

Control* SceneTree::focus_candidate(Side side) const {
  Control* from = focus_.get();
  if (!from) return nullptr;
  // A neighbour set by hand wins over geometry, but only while it is in this tree and can take the
  // focus; otherwise the search goes on as if none were set.
  if (Control* n = from->focus_neighbour(side); n && n->tree() == this && n->can_take_focus()) return n;
  auto& cands = focus_scratch_;
  auto& rects = rect_scratch_;
  cands.clear();
  rects.clear();
  Node* scope = focus_scope(from);
  if (!scope->is_visible_in_tree()) return nullptr;
  collect_focusable(scope, cands);
  std::erase(cands, from);
  // Both lists run in parallel, so the index found among the rectangles names the control. The
  // present owner is taken out first, or it could be weighed against itself.
  for (Control* c : cands) rects.push_back(c->global_rect());
  int i = nearest_on_side(from->global_rect(), side, rects);
  return i >= 0 ? cands[static_cast<std::size_t>(i)] : nullptr;
}

bool SceneTree::move_focus(Side side) {
  if (!focus_.get()) return focus_next();
  Control* c = focus_candidate(side);
  if (!c) return false;
  set_focus(c);
  return focus_.get() == c;
}

bool SceneTree::focus_next() { return step_focus(true); }

bool SceneTree::focus_previous() { return step_focus(false); }

bool SceneTree::step_focus(bool forward) {
  Control* from = focus_.get();
  if (from) {
    Control* n = forward ? from->focus_next() : from->focus_previous();
    if (n && n->tree() == this && n->can_take_focus()) {
      set_focus(n);
      return true;
    }
  }
  focus_scratch_.clear();
  Node* scope = focus_scope(from);
  if (!scope->is_visible_in_tree()) return false;
  collect_focusable(scope, focus_scratch_);
  if (focus_scratch_.empty()) return false;
  // Steps in tree order and wraps round: among A, B and C, forward from C gives A and backward
  // from A gives C. Without an owner in the list, forward starts at the first and backward at the
  // last.
  auto it = std::find(focus_scratch_.begin(), focus_scratch_.end(), from);
  Control* to;
  if (forward)
    to = it == focus_scratch_.end() || it + 1 == focus_scratch_.end() ? focus_scratch_.front() : *(it + 1);
  else
    to = it == focus_scratch_.end() || it == focus_scratch_.begin() ? focus_scratch_.back() : *(it - 1);
  if (to == from) return false;
  set_focus(to);
  return focus_.get() == to;
}

// --- Input ---

std::uint64_t SceneTree::add_unhandled_listener(std::weak_ptr<const void> owner, InputListener fn) {
  std::uint64_t id = ++last_listener_id_;
  listeners_.push_back(Listener{id, std::move(owner), std::make_shared<InputListener>(std::move(fn))});
  return id;
}

void SceneTree::remove_unhandled_listener(std::uint64_t id) {
  // Only the owner is dropped, which stops further calls at once. The entry stays until the next
  // step, so indices and a listener that removes itself while running are not disturbed.
  for (auto& l : listeners_)
    if (l.id == id) l.owner.reset();
}

Control* SceneTree::control_at(Vec2 pos) {
  update_layout();
  rebuild_order();
  // Backwards through the draw order, so the first hit is what the user sees on top.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    if (it->life.expired()) continue;
    Control* c = it->node->as_control();
    if (!c || c->pointer_filter() == PointerFilter::IGNORE) continue;
    if (!c->is_visible_in_tree() || c->is_going_away()) continue;
    if (!c->hit_test(c->to_local(pos))) continue;
    // The part of a control that a scroll area or another clipping ancestor cuts off takes no
    // pointer, though its rectangle contains it.
    if (!inside_clip(c, pos)) continue;
    return c;
  }
  return nullptr;
}

Control* SceneTree::pointer_capture(int pointer) const {
  if (pointer < 0 || pointer >= MAX_POINTERS) return nullptr;
  return capture_[static_cast<std::size_t>(pointer)].get();
}

void SceneTree::set_hovered(Control* c) {
  Control* old = hovered_.get();
  if (old == c) return;
  changed_ = true;
  hovered_.reset(c);
  hover_since_ = time_;
  if (old) {
    old->on_hover_changed(false);
    old->pointer_exited.emit();
  }
  // As with the focus, the old control's callbacks may have changed the hover or destroyed the new
  // control, so it is told only if it is still the hovered one.
  if (c && hovered_.get() == c) {
    c->on_hover_changed(true);
    c->pointer_entered.emit();
  }
}

void SceneTree::update_hover(Vec2 pos) {
  last_pointer_pos_ = pos;
  set_hovered(control_at(pos));
}

bool SceneTree::deliver_pointer(Control* c, const InputEvent& e, PointerEvent p) {
  // The event is passed by value, so each control on the way gets its own local position and the
  // shared one stays intact.
  p.local = c->to_local(p.position);
  if (c->gui_handler_) {
    std::weak_ptr<const void> life = c->lifetime();
    if (c->gui_handler_(e, &p)) return true;
    // A handler may destroy its control. That counts as used, since there is nothing left to give
    // the event to.
    if (life.expired()) return true;
  }
  return c->on_pointer(p);
}

bool SceneTree::deliver_input(Control* c, const InputEvent& e) {
  if (c->gui_handler_) {
    std::weak_ptr<const void> life = c->lifetime();
    if (c->gui_handler_(e, nullptr)) return true;
    if (life.expired()) return true;
  }
  return c->on_input(e);
}

bool SceneTree::route_input_phase(const InputEvent& e, Window* modal) {
  bool below_modal = false;
  for (std::size_t k = order_.size(); k-- > 0;) {
    // A handler may have shortened the list, so the index is tested again before use.
    if (k >= order_.size()) continue;
    const OrderEntry& entry = order_[k];
    if (entry.life.expired()) continue;
    Node* n = entry.node;
    // Nothing under a modal window sees what it does not use.
    if (below_modal && !modal->is_ancestor_of(n)) continue;
    // Set when the walk reaches the modal window itself. Entries drawn above it were already
    // asked, and from here on only its descendants are.
    if (n == modal) below_modal = true;
    if (!n->input_enabled_ || !n->is_visible_in_tree() || n->is_going_away()) continue;
    if (n->input(e)) return true;
  }
  return false;
}

bool SceneTree::route_pointer(const InputEvent& e, const PointerEvent& p, Window* modal) {
  const std::size_t slot = static_cast<std::size_t>(std::clamp(p.pointer, 0, MAX_POINTERS - 1));
  if (p.pointer == 0 && !p.emulated) last_pointer_pos_ = p.position;

  if (p.kind == PointerEvent::Kind::WHEEL) {
    // Wheel steps go up the chain until a control uses them.
    for (Control* c = control_at(p.position); c; c = parent_control(c)) {
      if (c->pointer_filter() == PointerFilter::IGNORE) continue;
      std::weak_ptr<const void> life = c->lifetime();
      if (deliver_pointer(c, e, p)) return true;
      if (life.expired()) return true;
    }
    return false;
  }

  // A held pointer belongs to its holder wherever it moves. A new PRESS is let through to be aimed
  // afresh, as when a second mouse button goes down.
  if (Control* cap = capture_[slot].get(); cap && p.kind != PointerEvent::Kind::PRESS) {
    if (p.kind == PointerEvent::Kind::MOTION) {
      // An ancestor (a scroll area) may take over the gesture.
      std::array<Control*, 16> chain{};
      std::size_t count = 0;
      for (Control* a = parent_control(cap); a && count < chain.size(); a = parent_control(a))
        if (a->wants_pointer_intercept()) chain[count++] = a;
      // The chain was gathered from the inside out and is asked from the end, so the outermost of
      // the gathered ancestors decides first. It holds 16, and those further out are not asked.
      for (std::size_t k = count; k-- > 0;) {
        Control* a = chain[k];
        PointerEvent q = p;
        q.local = a->to_local(p.position);
        if (a->intercept_pointer(q)) {
          PointerEvent cancel = p;
          cancel.kind = PointerEvent::Kind::CANCEL;
          std::weak_ptr<const void> alife = a->lifetime();
          // The old holder must learn that its gesture ended before the ancestor receives the
          // motion, or a button could stay drawn as pressed. This call may also destroy the
          // ancestor, hence the check after it.
          deliver_pointer(cap, e, cancel);
          if (alife.expired()) return true;
          capture_[slot].reset(a);
          deliver_pointer(a, e, p);
          return true;
        }
      }
    }
    deliver_pointer(cap, e, p);
    // A mouse capture lasts until the last button is up: with left and right held, releasing one
    // leaves the mask non-zero and the capture in place. A touch ends with its release. Hover
    // stood still meanwhile and is brought up to date afterwards.
    if (p.kind == PointerEvent::Kind::CANCEL || (p.kind == PointerEvent::Kind::RELEASE && (p.touch || p.button_mask == 0))) {
      capture_[slot].reset(nullptr);
      if (!p.touch && !p.emulated) update_hover(p.position);
    }
    return true;
  }

  if (p.kind == PointerEvent::Kind::MOTION && !p.touch && !p.emulated) update_hover(p.position);
  if (p.kind == PointerEvent::Kind::CANCEL) return false;

  Control* target = control_at(p.position);
  // Under a modal window nothing takes a pointer: the press ends there.
  if (modal && target && target != modal && !modal->is_ancestor_of(target)) return true;
  // A press on empty space is used up when a modal window is open, and free for others when none
  // is.
  if (!target) return modal != nullptr;

  if (p.kind == PointerEvent::Kind::PRESS) {
    // Scroll areas and the like see the press first and may take it.
    std::array<Control*, 16> chain{};
    std::size_t count = 0;
    for (Control* a = parent_control(target); a && count < chain.size(); a = parent_control(a))
      if (a->wants_pointer_intercept()) chain[count++] = a;
    for (std::size_t k = count; k-- > 0;) {
      Control* a = chain[k];
      PointerEvent q = p;
      q.local = a->to_local(p.position);
      if (a->intercept_pointer(q)) {
        // The interceptor becomes the first target, so the control under the pointer does not see
        // this press.
        target = a;
        break;
      }
    }
  }

  for (Control* c = target; c; c = parent_control(c)) {
    if (c->pointer_filter() == PointerFilter::IGNORE) continue;
    std::weak_ptr<const void> life = c->lifetime();
    bool used = deliver_pointer(c, e, p);
    if (life.expired()) return true;
    // STOP ends the climb even if the control made no use of the event, while other filters let
    // the parent try.
    if (used || c->pointer_filter() == PointerFilter::STOP) {
      if (p.kind == PointerEvent::Kind::PRESS) {
        // The control that took the press holds the pointer from here on, and releases and motion
        // come to it through the capture branch above. An emulated press captures but leaves the
        // focus alone.
        capture_[slot].reset(c);
        if (c->focus_mode() != FocusMode::NONE && !p.emulated && c->tree() == this) set_focus(c);
      }
      return true;
    }
  }
  return false;
}

bool SceneTree::inside_window(const Control* c) const {
  for (const Node* n = c; n; n = n->parent())
    if (dynamic_cast<const Window*>(n)) return true;
  return false;
}

bool SceneTree::navigate(const ActionEvent& a) {
  switch (a.action) {
    case UIAction::UP: if (a.pressed) move_focus(Side::TOP); return true;
    case UIAction::DOWN: if (a.pressed) move_focus(Side::BOTTOM); return true;
    case UIAction::LEFT: if (a.pressed) move_focus(Side::LEFT); return true;
    case UIAction::RIGHT: if (a.pressed) move_focus(Side::RIGHT); return true;
    case UIAction::NEXT: if (a.pressed) focus_next(); return true;
    case UIAction::PREVIOUS: if (a.pressed) focus_previous(); return true;
    default: return false;
  }
}

bool SceneTree::route_focus(const InputEvent& e, Window* modal) {
  Control* f = focus_.get();
  const std::optional<ActionEvent>& a = routing_action_;
  const bool gamepad = input::is<input::GamepadButtonEvent>(e) || input::is<input::GamepadAxisEvent>(e);
  // A game controller's input reaches the focused control only inside windows (or where the app
  // asks for it everywhere): on the main screen it is the console's.
  if (gamepad && f && !gamepad_navigation_ && !inside_window(f)) f = nullptr;
  if (modal && (!f || (f != modal && !modal->is_ancestor_of(f)))) {
    // The focus lies outside the modal window: the first press that means something to the UI
    // brings it into the window.
    if (a && a->pressed && !a->echo && a->action != UIAction::MENU)
      if (Control* target = modal->default_focus_target()) set_focus(target);
    return false;
  }
  // The focused control and then its ancestors may use the raw input before it is read as a UI
  // action, so a text field can keep the arrow keys for itself.
  for (Control* c = f; c; c = parent_control(c)) {
    std::weak_ptr<const void> life = c->lifetime();
    if (deliver_input(c, e)) return true;
    if (life.expired()) return true;
  }
  if (!f || !a) return false;
  if (a->from_gamepad()) {
    // Accept activates the focused control (a button presses, a selector opens its list).
    if (a->action == UIAction::ACCEPT) {
      // Echoes and releases of accept are used up without effect, so one press activates once. An
      // open popup may confirm its choice first.
      if (a->pressed && !a->echo) {
        if (Popup* p = top_popup(); p && p->confirm()) return true;
        f->activate();
      }
      return true;
    }
  } else if (!keyboard_navigation_) {
    return false;
  }
  // Reports the navigation actions as used even on release or when nothing could take the focus,
  // so half of a key press does not reach the listeners.
  return navigate(*a);
}

bool SceneTree::route_unhandled(const InputEvent& e) {
  bool used = false;
  // Listeners added during the walk wait for the next event. The owner is locked and the function
  // shared for the length of the call, so neither goes away if the listener removes itself.
  for (std::size_t i = 0, n = listeners_.size(); i < n && i < listeners_.size(); ++i) {
    if (listeners_[i].owner.expired()) continue;
    std::shared_ptr<const void> keep = listeners_[i].owner.lock();
    std::shared_ptr<InputListener> fn = listeners_[i].fn;
    if (fn && *fn && (*fn)(e)) {
      used = true;
      break;
    }
  }
  return used;
}

// --- UI actions ---

std::optional<ActionEvent> SceneTree::action_by_table(const UIActionMap& map, const InputEvent& e) {
  if (const auto* k = input::as<input::KeyEvent>(e)) {
    auto a = map.key_action(*k);
    if (!a) return std::nullopt;
    return ActionEvent{*a, k->pressed, k->echo, ActionSource::KEY};
  }
  if (const auto* g = input::as<input::GamepadButtonEvent>(e)) {
    auto a = map.button_action(g->button);
    if (!a) return std::nullopt;
    return ActionEvent{*a, g->pressed, false, ActionSource::GAMEPAD_BUTTON};
  }
  if (const auto* x = input::as<input::GamepadAxisEvent>(e)) {
    auto a = map.axis_action(x->axis, x->value);
    if (!a) return std::nullopt;
    return ActionEvent{*a, true, false, ActionSource::GAMEPAD_AXIS};
  }
  if (input::is<input::BackRequestEvent>(e) && map.back_request_is_menu)
    return ActionEvent{UIAction::MENU, true, false, ActionSource::SYSTEM};
  return std::nullopt;
}

std::optional<ActionEvent> SceneTree::action_of(const InputEvent& e) const {
  // The event being routed is known by its address and gets the tracked action, which knows echoes
  // and releases. The plain table has no memory: for an axis it reports a fresh press each time.
  if (&e == routing_event_) return routing_action_;
  return action_by_table(actions_, e);
}

bool SceneTree::is_action_held(UIAction a) const {
  for (const HeldInput& h : held_)
    if (h.action == a) return true;
  return false;
}

std::optional<ActionEvent> SceneTree::track_action(const InputEvent& e) {
  auto find_held = [this](ActionSource src, int device, std::string_view name) {
    return std::find_if(held_.begin(), held_.end(), [&](const HeldInput& h) {
      return h.source == src && h.device == device && h.name == name;
    });
  };
  if (const auto* x = input::as<input::GamepadAxisEvent>(e)) {
    if (!actions_.has_axis(x->axis)) return std::nullopt;
    // An axis sends values, not presses, so held_ remembers what it last meant. The first value
    // that maps to an action is a press, further ones with the same action are echoes, and the
    // first that maps to none is the release.
    auto now = actions_.axis_action(x->axis, x->value);
    auto it = find_held(ActionSource::GAMEPAD_AXIS, x->device, x->axis);
    if (it != held_.end()) {
      const UIAction was = it->action;
      if (now && *now == was) return ActionEvent{was, true, true, ActionSource::GAMEPAD_AXIS};
      held_.erase(it);
      if (!now) return ActionEvent{was, false, false, ActionSource::GAMEPAD_AXIS};
    }
    if (!now) return std::nullopt;
    held_.push_back(HeldInput{ActionSource::GAMEPAD_AXIS, x->device, x->axis, *now});
    return ActionEvent{*now, true, false, ActionSource::GAMEPAD_AXIS};
  }
  std::optional<ActionEvent> a = action_by_table(actions_, e);
  if (!a || a->source == ActionSource::SYSTEM) return a;
  const int device = input::is<input::GamepadButtonEvent>(e) ? input::as<input::GamepadButtonEvent>(e)->device : -1;
  const std::string& name = input::is<input::KeyEvent>(e) ? input::as<input::KeyEvent>(e)->name
                                                           : input::as<input::GamepadButtonEvent>(e)->button;
  auto it = find_held(a->source, device, name);
  // Repeated presses of a held key find their entry and add no second one, so a single release
  // clears it. Device and name are both compared, which keeps the same button on two controllers
  // apart.
  if (a->pressed && it == held_.end()) held_.push_back(HeldInput{a->source, device, name, a->action});
  if (!a->pressed && it != held_.end()) held_.erase(it);
  return a;
}

// --- Routing ---

namespace {

// What a person does with keys, pointers and controllers (a modal window ends its road), as
// opposed to what the system reports (sizes, focus, devices, dropped files).
bool is_user_input(const InputEvent& e) {
  return input::is_pointer_event(e) || input::is<input::KeyEvent>(e) || input::is<input::TextInputEvent>(e) ||
         input::is<input::GamepadButtonEvent>(e) || input::is<input::GamepadAxisEvent>(e) ||
         input::is<input::BackRequestEvent>(e);
}

}  // namespace

bool SceneTree::push_event(const InputEvent& e) {
  if (const auto* g = input::as<input::GamepadButtonEvent>(e); g && button_swap_ && !g->swapped) {
    // The event is const and the caller's own, so the swap works on a copy. One already marked as
    // swapped goes on unchanged.
    InputEvent swapped = e;
    button_swap_(std::get<input::GamepadButtonEvent>(swapped));
    return route(swapped);
  }
  return route(e);
}

bool SceneTree::route(const InputEvent& e) {
  // Input may change anything on screen (hover, presses, the widgets' own state).
  changed_ = true;
  if (const auto* r = input::as<input::WindowResizedEvent>(e)) set_viewport_size({float(r->width), float(r->height)});
  if (const auto* f = input::as<input::FocusEvent>(e); f && !f->gained) {
    // Losing the app's focus ends every gesture: no button stays held down.
    cancel_captures(nullptr);
    // The releases may never arrive once the app is in the background, so held actions are
    // forgotten here.
    held_.clear();
  }
  update_layout();
  rebuild_order();
  // A handler may push another event while this one is routed. The outer event and its action are
  // put back at the end, so action_of() answers correctly again for the outer one.
  const InputEvent* outer_event = routing_event_;
  std::optional<ActionEvent> outer_action = routing_action_;
  routing_event_ = &e;
  routing_action_ = track_action(e);
  Window* modal = is_user_input(e) ? top_modal_window() : nullptr;

  // Freezes the order list for this routing and for nested ones, which is why it is a counter and
  // not a flag. It is lowered before the unhandled listeners run.
  ++iterating_;
  bool used = route_input_phase(e, modal);
  if (!used) {
    if (auto p = pointer_event_of(e))
      used = route_pointer(e, *p, modal);
    else if (input::is<input::KeyEvent>(e) || input::is<input::TextInputEvent>(e) ||
             input::is<input::GamepadButtonEvent>(e) || input::is<input::GamepadAxisEvent>(e))
      used = route_focus(e, modal);
  }
  --iterating_;
  if (!used) {
    // A modal window swallows what it leaves unused; the back request goes on to the app's rule.
    const bool menu = routing_action_ && routing_action_->action == UIAction::MENU;
    if (modal && !menu)
      used = true;
    else
      used = route_unhandled(e);
  }
  routing_event_ = outer_event;
  routing_action_ = outer_action;
  return used;
}

// --- Windows, groups, text input ---

std::vector<Window*> SceneTree::windows() const {
  std::vector<Window*> out;
  // root_ already reads null while its nodes are being destroyed, and they may still ask for
  // windows then.
  if (!root_) return out;
  // Only direct children of the root count as windows here; one nested deeper is not found.
  for (const auto& c : root_->children_)
    if (auto* w = dynamic_cast<Window*>(c.get())) out.push_back(w);
  return out;
}

std::vector<Window*> SceneTree::window_stack() const {
  std::vector<Window*> out = windows();
  std::erase_if(out, [](Window* w) { return !w->is_visible() || w->is_closing() || w->is_queued_for_deletion(); });
  // Draw order: layer, then z, then tree order (stable).
  std::stable_sort(out.begin(), out.end(), [](const Window* a, const Window* b) {
    if (a->layer_number() != b->layer_number()) return a->layer_number() < b->layer_number();
    return a->effective_z() < b->effective_z();
  });
  return out;
}

Window* SceneTree::top_window() const {
  std::vector<Window*> ws = window_stack();
  return ws.empty() ? nullptr : ws.back();
}

Window* SceneTree::top_modal_window() const {
  // Walked without building the stack: this runs for every input event.
  Window* best = nullptr;
  if (!root_) return best;
  for (const auto& c : root_->children_) {
    auto* w = dynamic_cast<Window*>(c.get());
    if (!w || !w->is_modal() || !w->is_visible() || w->is_closing() || w->is_queued_for_deletion()) continue;
    // The comparison includes equality, so at the same layer and z the later sibling wins, as in
    // the draw order.
    if (!best || w->layer_number() > best->layer_number() ||
        (w->layer_number() == best->layer_number() && w->effective_z() >= best->effective_z()))
      best = w;
  }
  return best;
}

Popup* SceneTree::top_popup() const {
  Popup* best = nullptr;
  int best_layer = 0, best_z = 0;
  for (const auto& c : root_->children_) {
    auto* p = dynamic_cast<Popup*>(c.get());
    if (!p || p->is_closing() || !p->is_visible()) continue;
    int layer = p->layer_number(), z = p->effective_z();
    // Same tie rule as for modal windows: the popup drawn last is on top.
    if (!best || layer > best_layer || (layer == best_layer && z >= best_z)) {
      best = p;
      best_layer = layer;
      best_z = z;
    }
  }
  return best;
}

void SceneTree::restore_focus(Window* w, Control* saved) {
  if (tearing_down_) return;
  Control* f = focus_.get();
  // Acts only if the focus is still in the closing window or nowhere, so a control that a callback
  // has focused meanwhile keeps it.
  if (f && f != w && !w->is_ancestor_of(f)) return;  // the focus already moved on
  auto usable = [w](Control* c) {
    return c && c->can_take_focus() && c != w && !w->is_ancestor_of(c);
  };
  Window* top = nullptr;
  // The stack runs from bottom to top, so the last window other than the closing one stays in top.
  for (Window* cand : window_stack())
    if (cand != w) top = cand;
  // The saved control gets the focus back unless a modal window now on top does not contain it.
  // Then that window's default target is tried, and failing that the focus is cleared.
  if (usable(saved) && (!top || !top->is_modal() || saved == top || top->is_ancestor_of(saved))) {
    set_focus(saved);
    return;
  }
  if (top)
    if (Control* d = top->default_focus_target(); usable(d)) {
      set_focus(d);
      return;
    }
  set_focus(nullptr);
}

bool SceneTree::close_top_window() {
  // Popups go first, whatever windows lie above them. After that the topmost window that closes on
  // back is taken, passing over those that do not. False means that nothing was closed, so the
  // caller can act on the back request itself.
  if (Popup* p = top_popup()) {
    p->close();
    return true;
  }
  std::vector<Window*> ws = window_stack();
  for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
    if (!(*it)->closes_on_back()) continue;
    (*it)->close();
    return true;
  }
  return false;
}

namespace {
// Parents before children, in tree order, so the first node collected is the one find_group()
// returns; that one stops at its first match.
void collect_group(Node* n, std::string_view g, std::vector<Node*>& out) {
  if (n->is_in_group(g)) out.push_back(n);
  for (std::size_t i = 0; i < n->child_count(); ++i) collect_group(n->child(i), g, out);
}
Node* find_group(Node* n, std::string_view g) {
  if (n->is_in_group(g)) return n;
  for (std::size_t i = 0; i < n->child_count(); ++i)
    if (Node* f = find_group(n->child(i), g)) return f;
  return nullptr;
}
}  // namespace

std::vector<Node*> SceneTree::nodes_in_group(std::string_view group) const {
  std::vector<Node*> out;
  collect_group(root_.get(), group, out);
  return out;
}

Node* SceneTree::first_in_group(std::string_view group) const { return find_group(root_.get(), group); }

void SceneTree::request_text_input(bool show, const std::string& text) {
  // Without a hook the request does nothing.
  if (text_input_hook_) text_input_hook_(show, text);
}

}  // namespace platform::ui
