/*
 * Places child controls inside their parent: in a row or column, within margins, centred, in a
 * styled panel or in a scrolled view. The two halves of the work are content_minimum_size(), which
 * adds up what the children need, and layout_children(), which hands out the size actually given;
 * apart from the centring and scrolling containers, the slots go through fit_child(). Scrolling
 * keeps its offset in scroll_, and drags, flings, the wheel and focus changes reach it through
 * move_scroll(), which clamps it and reports changes.
 */
#include "platform/ui/containers.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

Container::Container(std::string name) : Control(std::move(name)) { set_pointer_filter(PointerFilter::PASS); }

// Turns a slot into the child's rectangle, each axis by its own size flags. Without SIZE_FILL the
// child gets its minimum, cut to the slot, and stays at the start unless a shrink flag moves it: a
// minimum of 30 in a slot of 100 lands at 35 when centred and at 70 when at the end.
void Container::fit_child(Control* c, const Rect& slot) {
  Vec2 m = c->minimum_size();
  Rect r = slot;
  int fh = c->size_flags_h(), fv = c->size_flags_v();
  if (!(fh & SIZE_FILL)) {
    r.w = std::min(m.x, slot.w);
    if (fh & SIZE_SHRINK_CENTER) r.x = slot.x + std::floor((slot.w - r.w) / 2);
    else if (fh & SIZE_SHRINK_END) r.x = slot.x + slot.w - r.w;
  }
  if (!(fv & SIZE_FILL)) {
    r.h = std::min(m.y, slot.h);
    if (fv & SIZE_SHRINK_CENTER) r.y = slot.y + std::floor((slot.h - r.h) / 2);
    else if (fv & SIZE_SHRINK_END) r.y = slot.y + slot.h - r.h;
  }
  c->set_layout_rect(r);
}

// --- Boxes ---

BoxContainer::BoxContainer(std::string name, bool vertical) : Container(std::move(name)), vertical_(vertical) {}

void BoxContainer::set_separation(float s) {
  mark_changed();
  separation_ = s;
  queue_layout();
}

void BoxContainer::set_alignment(Align a) {
  mark_changed();
  align_ = a;
  queue_layout();
}

Vec2 BoxContainer::content_minimum_size() const {
  float along = 0, across = 0;
  int n = 0;
  for_each_placed([&](Control* c) {
    Vec2 m = c->minimum_size();
    along += vertical_ ? m.y : m.x;
    across = std::max(across, vertical_ ? m.x : m.y);
    ++n;
  });
  // Gaps lie only between children, so three children add two separations and a single child adds
  // none.
  if (n > 1) along += separation_ * float(n - 1);
  return vertical_ ? Vec2{across, along} : Vec2{along, across};
}

void BoxContainer::layout_children() {
  auto& kids = scratch_children_;
  auto& sizes = scratch_sizes_;
  auto& active = scratch_active_;
  // The scratch lists are members and still hold the last layout's entries. The three are filled
  // in the same order, so one index means the same child in each.
  kids.clear();
  sizes.clear();
  active.clear();
  for_each_placed([&](Control* c) { kids.push_back(c); });
  if (kids.empty()) return;
  const std::size_t n = kids.size();
  const float length = vertical_ ? size().y : size().x;
  const float across = vertical_ ? size().x : size().y;
  const float avail = length - separation_ * float(n - 1);

  float fixed = 0, total_min = 0;
  bool any_expand = false;
  for (Control* c : kids) {
    Vec2 m = c->minimum_size();
    float mm = vertical_ ? m.y : m.x;
    bool expand = (vertical_ ? c->size_flags_v() : c->size_flags_h()) & SIZE_EXPAND;
    sizes.push_back(mm);
    active.push_back(expand ? 1 : 0);
    total_min += mm;
    if (expand) any_expand = true;
    else fixed += mm;
  }
  // Without spare room the children keep their minimums, and together they may run past the end of
  // the box.
  if (any_expand && avail > total_min) {
    // Expanding children share what the others leave; one whose share is below its minimum
    // keeps its minimum and leaves the sharing.
    float pool = avail - fixed;
    // A child that leaves takes its minimum out of the pool, so the shares of the rest must be
    // tested again. With 300 to share, equal ratios and minimums of 20 and 200, the second child's
    // 150 is too little; it keeps 200, and the next pass gives the first one 100. Each repeat
    // drops at least one child, so the loop ends.
    for (bool changed = true; changed;) {
      changed = false;
      float ratio_sum = 0;
      for (std::size_t i = 0; i < n; ++i)
        if (active[i]) ratio_sum += kids[i]->stretch_ratio();
      // Covers both no child left and ratios that sum to zero; it avoids a division by zero and
      // leaves the sizes as they are.
      if (ratio_sum <= 0) break;
      for (std::size_t i = 0; i < n; ++i) {
        if (!active[i]) continue;
        float share = pool * kids[i]->stretch_ratio() / ratio_sum;
        if (share < sizes[i]) {
          active[i] = 0;
          pool -= sizes[i];
          changed = true;
        }
      }
      if (!changed) {
        for (std::size_t i = 0; i < n; ++i)
          if (active[i]) sizes[i] = pool * kids[i]->stretch_ratio() / ratio_sum;
      }
    }
  }
  float used = separation_ * float(n - 1);
  for (float s : sizes) used += s;
  float pos = 0;
  // Alignment matters only when no child expands.
  if (!any_expand && used < length) {
    if (align_ == Align::CENTER) pos = std::floor((length - used) / 2);
    else if (align_ == Align::END) pos = length - used;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Positions advance by the rounded sizes, so neighbouring slots stay exactly one separation
    // apart.
    float s = std::round(sizes[i]);
    Rect slot = vertical_ ? Rect{0, pos, across, s} : Rect{pos, 0, s, across};
    fit_child(kids[i], slot);
    pos += s + separation_;
  }
}

// --- Margin ---

MarginContainer::MarginContainer(std::string name, float margin) : Container(std::move(name)) {
  for (float& m : margins_) m = margin;
}

void MarginContainer::set_margins(float left, float top, float right, float bottom) {
  mark_changed();
  margins_[0] = left;
  margins_[1] = top;
  margins_[2] = right;
  margins_[3] = bottom;
  queue_layout();
}

void MarginContainer::set_margin(Side side, float v) {
  mark_changed();
  // The values of Side must follow the order set_margins() uses: left, top, right, bottom.
  margins_[static_cast<int>(side)] = v;
  queue_layout();
}

Vec2 MarginContainer::content_minimum_size() const {
  Vec2 m{0, 0};
  for_each_placed([&](Control* c) { m = max_of(m, c->minimum_size()); });
  return {m.x + margins_[0] + margins_[2], m.y + margins_[1] + margins_[3]};
}

void MarginContainer::layout_children() {
  // Margins wider than the container give an empty slot, not a negative one: a width of 10 with 8
  // on both sides yields 0.
  Rect inner{margins_[0], margins_[1], std::max(0.0f, size().x - margins_[0] - margins_[2]),
             std::max(0.0f, size().y - margins_[1] - margins_[3])};
  for_each_placed([&](Control* c) { fit_child(c, inner); });
}

// --- Centre ---

CenterContainer::CenterContainer(std::string name) : Container(std::move(name)) {}

Vec2 CenterContainer::content_minimum_size() const {
  Vec2 m{0, 0};
  for_each_placed([&](Control* c) { m = max_of(m, c->minimum_size()); });
  return m;
}

// Children get exactly their minimum size here, whatever their size flags say. One that is larger
// than the container sticks out on both sides: 80 in 50 starts at -15.
void CenterContainer::layout_children() {
  for_each_placed([&](Control* c) {
    Vec2 m = c->minimum_size();
    c->set_layout_rect({std::floor((size().x - m.x) / 2), std::floor((size().y - m.y) / 2), m.x, m.y});
  });
}

// --- Panel ---

Panel::Panel(std::string name) : Container(std::move(name)) { set_pointer_filter(PointerFilter::STOP); }

Panel::Panel(std::string name, StyleBox style) : Panel(std::move(name)) { set_style(std::move(style)); }

Vec2 Panel::content_minimum_size() const {
  Vec2 m{0, 0};
  for_each_placed([&](Control* c) { m = max_of(m, c->minimum_size()); });
  return m + style_.margin_size();
}

// The style's margins can exceed the panel's size, so the inner size is held at zero or more.
void Panel::layout_children() {
  Rect inner = style_.content_rect(local_rect());
  inner.w = std::max(0.0f, inner.w);
  inner.h = std::max(0.0f, inner.h);
  for_each_placed([&](Control* c) { fit_child(c, inner); });
}

void Panel::draw(DrawContext& ctx) { style_.draw(ctx.renderer, local_rect(), ctx.modulate); }

// --- Scroll ---

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
  set_clip_children(true);
  set_pointer_filter(PointerFilter::STOP);
  set_wants_pointer_intercept(true);
}

void ScrollContainer::set_scroll_enabled(bool horizontal, bool vertical) {
  scroll_h_ = horizontal;
  scroll_v_ = vertical;
  queue_layout();
}

void ScrollContainer::set_fling_enabled(bool on) {
  fling_enabled_ = on;
  if (!on) fling_.stop();
}

// Takes the first placed child as the content; further children are neither measured nor laid out
// by this container.
Control* ScrollContainer::content() const {
  Control* found = nullptr;
  for_each_placed([&](Control* c) {
    if (!found) found = c;
  });
  return found;
}

Vec2 ScrollContainer::content_minimum_size() const {
  Control* c = content();
  if (!c) return {0, 0};
  Vec2 m = c->minimum_size();
  // A scrolling axis asks for nothing, which lets the view be smaller than its content; the other
  // axis must show the content whole.
  return {scroll_h_ ? 0.0f : m.x, scroll_v_ ? 0.0f : m.y};
}

void ScrollContainer::layout_children() {
  Control* c = content();
  if (!c) return;
  Vec2 m = c->minimum_size();
  Vec2 s{scroll_h_ ? std::max(m.x, size().x) : size().x, scroll_v_ ? std::max(m.y, size().y) : size().y};
  // The content must have its new size before the clamp below, as max_scroll() reads that size. If
  // content shrinks from 500 to 300 in a view of 200, a scroll of 250 falls back to 100. This
  // correction does not emit scrolled.
  c->set_layout_rect({Vec2{0, 0} - scroll_, s});
  Vec2 clamped = min_of(max_of(scroll_, {0, 0}), max_scroll());
  if (!(clamped == scroll_)) {
    scroll_ = clamped;
    apply_scroll();
  }
}

Vec2 ScrollContainer::max_scroll() const {
  Control* c = content();
  if (!c) return {0, 0};
  Vec2 cs = c->size();
  return {scroll_h_ ? std::max(0.0f, cs.x - size().x) : 0.0f, scroll_v_ ? std::max(0.0f, cs.y - size().y) : 0.0f};
}

void ScrollContainer::apply_scroll() {
  if (Control* c = content()) c->Item::set_position(Vec2{0, 0} - scroll_);
  on_scroll_changed();
}

// Clamps first and compares afterwards, so pushing against an end changes nothing and emits
// nothing.
void ScrollContainer::move_scroll(Vec2 s) {
  s = min_of(max_of(s, {0, 0}), max_scroll());
  if (s == scroll_) return;
  scroll_ = s;
  apply_scroll();
  scrolled.emit(scroll_);
}

void ScrollContainer::set_scroll(Vec2 s) {
  mark_changed();
  // A tween or fling left running would move the view away from the position set here.
  if (anim_) {
    anim_->kill();
    anim_.reset();
  }
  fling_.stop();
  move_scroll(s);
}

// Animates to the clamped target. Without a tree there is nothing to run a tween, so it jumps
// instead, as it does for a time of zero or less.
void ScrollContainer::scroll_to(Vec2 target, double seconds) {
  target = min_of(max_of(target, {0, 0}), max_scroll());
  if (seconds <= 0 || !tree()) {
    set_scroll(target);
    return;
  }
  if (anim_) anim_->kill();
  fling_.stop();
  anim_target_ = target;
  Vec2 from = scroll_;
  anim_ = tree()->create_tween(this);
  auto set_xy = [this, from, target](float k) {
    move_scroll({from.x + (target.x - from.x) * k, from.y + (target.y - from.y) * k});
  };
  anim_->to(set_xy, 0.0f, 1.0f, seconds, Ease::CUBIC_OUT);
}

void ScrollContainer::ensure_visible(const Control* c, float margin, bool animated) {
  Control* content_c = content();
  if (!c || !content_c || !content_c->is_ancestor_of(c)) return;
  // The rectangles read below are only right once pending layout work is done.
  if (tree()) tree()->update_layout();
  Transform2D t = global_transform();
  Rect r = c->global_rect();
  Vec2 origin = content_c->global_position();
  float sx = t.scale.x != 0 ? t.scale.x : 1, sy = t.scale.y != 0 ? t.scale.y : 1;
  // Goes from global to content units by removing the content's origin and the scale: a child at
  // 250 with the origin at -50 and scale 2 lies at 150.
  Rect local{(r.x - origin.x) / sx, (r.y - origin.y) / sy, r.w / sx, r.h / sy};
  Vec2 target = scroll_target();
  // Moves just far enough: a child from 150 to 170 in a view of 100 at scroll 0 gives 170 - 100 =
  // 70. A child already in view leaves the target alone.
  if (scroll_v_) {
    if (local.y - margin < target.y) target.y = local.y - margin;
    else if (local.y + local.h + margin > target.y + size().y) target.y = local.y + local.h + margin - size().y;
  }
  if (scroll_h_) {
    if (local.x - margin < target.x) target.x = local.x - margin;
    else if (local.x + local.w + margin > target.x + size().x) target.x = local.x + local.w + margin - size().x;
  }
  target = min_of(max_of(target, {0, 0}), max_scroll());
  if (target == scroll_target()) return;
  if (animated) scroll_to(target);
  else set_scroll(target);
}

void ScrollContainer::on_enter_tree() {
  Container::on_enter_tree();
  // Entering the tree again must not add a second subscription.
  if (focus_sub_) return;
  focus_sub_ = tree()->focus_changed.subscribe(this, [this](Control* c) {
    if (follow_focus_ && c && is_ancestor_of(c)) ensure_visible(c, 0, true);
  });
}

void ScrollContainer::process(double dt) {
  if (!fling_.running()) return;
  const Vec2 from = scroll_;
  // The unclamped target is kept for comparison with what move_scroll() allowed. At 490 of at most
  // 500, a step of 20 aims for 510 and stops at 500; the difference ends the fling on that axis
  // while the other may go on.
  const Vec2 target = from + fling_.advance(dt);
  move_scroll(target);
  // Stopped by an end: the fling ends there along that axis.
  fling_.stop_axis(!(scroll_.x == target.x), !(scroll_.y == target.y));
}

Vec2 ScrollContainer::pixel_scale() const {
  Transform2D t = global_transform();
  return {t.scale.x != 0 ? t.scale.x : 1, t.scale.y != 0 ? t.scale.y : 1};
}

// Measures from the press, not from the last event, so the content stays under the finger. A
// finger 30 up at scale 2 moves a scroll of 100 to 115. An axis that does not scroll keeps its
// value.
bool ScrollContainer::drag_to(const PointerEvent& p) {
  Vec2 d = p.position - press_pos_;
  Vec2 s = pixel_scale();
  Vec2 target{scroll_h_ ? press_scroll_.x - d.x / s.x : scroll_.x, scroll_v_ ? press_scroll_.y - d.y / s.y : scroll_.y};
  move_scroll(target);
  return true;
}

// Records the start that drag_to() and the dead zone test measure from, so it must run before
// either.
void ScrollContainer::watch_press(const PointerEvent& p) {
  drag_pointer_ = p.pointer;
  press_pos_ = p.position;
  press_scroll_ = scroll_;
  dragging_ = false;
  velocity_.reset(tree() ? tree()->time() : 0.0, p.position);
}

void ScrollContainer::release_drag(const PointerEvent& p) {
  // Saved before the reset, since only a real drag that ends in a release may start a fling; a tap
  // or a cancel does not.
  const bool was_dragging = dragging_;
  drag_pointer_ = -1;
  dragging_ = false;
  if (!was_dragging || !fling_enabled_ || p.kind != PointerEvent::Kind::RELEASE) return;
  velocity_.add(tree() ? tree()->time() : 0.0, p.position);
  const Vec2 v = velocity_.velocity();
  const Vec2 s = pixel_scale();
  // The content moves with the finger: the scroll runs the other way.
  fling_.start({scroll_h_ ? -v.x / s.x : 0.0f, scroll_v_ ? -v.y / s.y : 0.0f});
}

// Sees events on their way to the children. A plain press is recorded but left to the child; once
// the motion passes the dead zone and there is something to scroll, the container claims the
// pointer and on_pointer() carries on the drag.
bool ScrollContainer::intercept_pointer(const PointerEvent& p) {
  if (p.emulated) return false;
  if (p.kind == PointerEvent::Kind::PRESS && p.button == input::MouseButton::Left) {
    // A press that stops a fling only stops it: the row under it was moving away.
    const bool stopped = fling_.running();
    fling_.stop();
    watch_press(p);
    return stopped;
  }
  if (p.kind == PointerEvent::Kind::MOTION && p.pointer == drag_pointer_ && !dragging_) {
    if (tree()) velocity_.add(tree()->time(), p.position);
    Vec2 d = p.position - press_pos_;
    // Only scrolling axes count, so a sideways swipe in a vertical list does not start a drag.
    float moved = std::max(scroll_h_ ? std::fabs(d.x) : 0.0f, scroll_v_ ? std::fabs(d.y) : 0.0f);
    if (moved > deadzone_ && !(max_scroll() == Vec2{0, 0})) {
      dragging_ = true;
      return true;
    }
  }
  return false;
}

bool ScrollContainer::on_pointer(const PointerEvent& p) {
  if (p.emulated) return true;
  switch (p.kind) {
    case PointerEvent::Kind::WHEEL: {
      Vec2 before = scroll_target();
      // In an area that scrolls only sideways the ordinary vertical wheel moves it sideways;
      // otherwise each wheel axis drives its own direction.
      Vec2 step{scroll_h_ && !scroll_v_ ? -p.wheel.y * wheel_step_ : -p.wheel.x * wheel_step_,
                scroll_v_ ? -p.wheel.y * wheel_step_ : 0.0f};
      Vec2 target = min_of(max_of(before + step, {0, 0}), max_scroll());
      if (target == before) return false;  // at the end: the wheel may go to an outer area
      scroll_to(target, 0.12);
      return true;
    }
    case PointerEvent::Kind::PRESS:
      if (p.button != input::MouseButton::Left) return false;
      fling_.stop();
      watch_press(p);
      return true;
    case PointerEvent::Kind::MOTION:
      if (p.pointer != drag_pointer_) return false;
      if (tree()) velocity_.add(tree()->time(), p.position);
      if (!dragging_) {
        Vec2 d = p.position - press_pos_;
        float moved = std::max(scroll_h_ ? std::fabs(d.x) : 0.0f, scroll_v_ ? std::fabs(d.y) : 0.0f);
        // Motion within the dead zone is still consumed, but the content does not move yet.
        if (moved <= deadzone_ || max_scroll() == Vec2{0, 0}) return true;
        dragging_ = true;
      }
      return drag_to(p);
    case PointerEvent::Kind::RELEASE:
    case PointerEvent::Kind::CANCEL:
      if (p.pointer == drag_pointer_) release_drag(p);
      return true;
  }
  return false;
}

}  // namespace platform::ui
