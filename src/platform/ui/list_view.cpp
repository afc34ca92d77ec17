/*
 * Shows a long list through a small pool of row controls that are bound to other records as the
 * view scrolls. ensure_pool() makes the rows, place_rows() chooses which records get one and where
 * it sits, and refresh() binds those in use again. A slot's `record` links the two, with -1 for a
 * free slot, so a reorder can renumber slots without moving controls. A drag goes from
 * begin_drag() through update_drag() and place_rows() to end_drag(), with the record moved either
 * on the drop or, when live, along the way.
 */
#include "platform/ui/list_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

namespace {
// Rows made beyond those that fit the view: a scrolled view shows one more (cut at both edges),
// and two keep the current and the dragged record bound while they are scrolled away.
constexpr int SPARE_ROWS = 3;
// Holding a dragged record this close to an edge (at most a third of the view) scrolls, faster
// the nearer the edge, up to EDGE_SPEED rows a second at it or beyond.
constexpr float EDGE_ZONE_ROWS = 1.0f;
constexpr float EDGE_SPEED = 12.0f;
// Above the rows, and the indicator above a dragged row.
constexpr int DRAGGED_Z = 1;
constexpr int INDICATOR_Z = 2;
}  // namespace

// The line where a dragged record will land; its colour is the list's.
class ListView::DropIndicator : public Control {
 public:
  DropIndicator() : Control("DropIndicator") {
    set_pointer_filter(PointerFilter::IGNORE);
    set_z(INDICATOR_Z);
    // begin_drag() shows it, unless the list reorders live.
    hide();
  }
  Color color;

 protected:
  void draw(DrawContext& ctx) override { ctx.fill_rect(local_rect(), color); }
};

// The row height stays at 1 or more here and in set_row_height(), because view heights and scroll
// offsets are divided by it.
ListView::ListView(std::string name, float row_height, RowFactory make_row, RowBinder bind_row)
    : ScrollContainer(std::move(name)),
      make_row_(std::move(make_row)),
      bind_row_(std::move(bind_row)),
      row_height_(std::max(1.0f, row_height)) {
  rows_ = make_child<Control>("Rows");
  rows_->set_pointer_filter(PointerFilter::IGNORE);
  indicator_ = rows_->add_child(std::make_unique<DropIndicator>());
}

void ListView::on_theme_changed() {
  ScrollContainer::on_theme_changed();
  indicator_->color = get_theme_color("drop_indicator");
  indicator_width_ = std::max(1.0f, get_theme_constant("drop_indicator_width"));
  drag_opacity_ = get_theme_constant("dragged_row_opacity");
  // Zero or less would make the dragged row vanish, so it counts as fully opaque.
  if (drag_opacity_ <= 0) drag_opacity_ = 1;
  if (is_reordering()) update_drag();
}

void ListView::on_enter_tree() {
  ScrollContainer::on_enter_tree();
  if (focus_sub_) return;
  focus_sub_ = tree()->focus_changed.subscribe(this, [this](Control* c) {
    const int r = c ? record_of(c) : -1;
    // Focus that goes elsewhere leaves focused_ alone, so the list remembers its current record.
    if (r < 0) return;
    focused_ = r;
    // Focus that follows a press stays where the finger is; focus that came by keys shows.
    if (!focusing_ && !pointer_held_here() && !is_reordering()) scroll_to_record(r, 0.2);
  });
}

// --- Records ---

void ListView::resize_content() {
  const float h = float(count_) * row_height_;
  rows_->set_custom_minimum_size({0, h});
  // At once, so that clamping and scrolling see the new length before the next layout.
  rows_->set_layout_rect({rows_->position(), {size().x, std::max(h, size().y)}});
  // Moving to the present offset clamps it to the new length.
  move_scroll(scroll());
}

void ListView::set_record_count(int n) {
  mark_changed();
  n = std::max(0, n);
  // The drag's indices refer to the old records, so it ends without a drop before the count
  // changes.
  if (is_reordering()) end_drag(false);
  // Asked before the rows are placed again, as that may unbind or hide the row that holds the
  // focus.
  const bool had_focus = tree() && tree()->focus_owner() && record_of(tree()->focus_owner()) >= 0;
  count_ = n;
  // An empty list gives -1, which means no current record.
  if (focused_ >= count_) focused_ = count_ - 1;
  resize_content();
  ensure_pool();
  place_rows();
  // place_rows() binds only the slots that change record; those that keep their index may stand
  // for new data.
  refresh();
  if (had_focus && focused_ >= 0)
    if (Control* row = row_for_record(focused_); row && !holds_focus(row)) focus_row(row);
}

void ListView::refresh() {
  for (Slot& s : slots_)
    if (Control* row = s.row.get(); row && s.record >= 0 && bind_row_) bind_row_(*row, s.record);
}

void ListView::set_row_height(float h) {
  mark_changed();
  h = std::max(1.0f, h);
  if (h == row_height_) return;
  row_height_ = h;
  // Real positions are zero or more, so -1 forces a new rectangle. Row 0 needs this: its y stays 0
  // while its height changes.
  for (Slot& s : slots_) s.placed_y = -1;
  resize_content();
  ensure_pool();
  place_rows();
  queue_layout();
}

// --- Rows ---

void ListView::ensure_pool() {
  // The pool only grows. A view 250 high with rows of 40 fits 7, so 10 rows are made, or one per
  // record if there are fewer.
  const int fit = int(std::ceil(size().y / row_height_));
  const std::size_t want = std::size_t(std::max(0, std::min(count_, fit + SPARE_ROWS)));
  while (slots_.size() < want && make_row_) {
    std::unique_ptr<Control> made = make_row_();
    // A factory may return nothing; place_rows() then makes do with the rows there are.
    if (!made) break;
    // Without row_focus_ the row itself takes the focus, so it has to accept it.
    if (!row_focus_ && made->focus_mode() == FocusMode::NONE) made->set_focus_mode(FocusMode::ALL);
    made->hide();
    // The index keeps the rows in pool order ahead of the indicator, which was added first.
    Control* row = rows_->add_child(std::move(made), std::ptrdiff_t(slots_.size()));
    Slot s;
    s.row = row;
    if (!handle_path_.empty())
      if (Node* h = row->find(handle_path_)) s.handle = h->as_control();
    slots_.push_back(std::move(s));
  }
}

ListView::Slot* ListView::slot_of(int record) {
  for (Slot& s : slots_)
    if (s.record == record) return &s;
  return nullptr;
}

const ListView::Slot* ListView::slot_of(int record) const {
  for (const Slot& s : slots_)
    if (s.record == record) return &s;
  return nullptr;
}

Control* ListView::row_for_record(int record) const {
  // Free slots hold -1, so looking up a negative record would return one of them.
  if (record < 0) return nullptr;
  const Slot* s = slot_of(record);
  return s ? s->row.get() : nullptr;
}

// Climbs from a node at any depth to the direct child of rows_ and looks that up among the slots.
// The result is -1 for null, for nodes outside the rows, for the indicator and for an unbound row.
int ListView::record_of(const Control* node) const {
  const Node* n = node;
  while (n && n->parent() != rows_) n = n->parent();
  if (!n) return -1;
  for (const Slot& s : slots_)
    if (s.row.get() == n) return s.record;
  return -1;
}

// Chooses the wanted records, frees the slots of the others, binds what is still without a row,
// then positions the rows. A slot whose record stays wanted is not bound again, so plain scrolling
// costs one bind per record that comes in.
void ListView::place_rows() {
  if (slots_.empty()) return;
  const int pool = int(slots_.size());
  // Records kept bound wherever they are: the current one and the dragged one.
  int pins[2] = {-1, -1};
  int npins = 0;
  if (focused_ >= 0 && focused_ < count_) pins[npins++] = focused_;
  if (drag_record_ >= 0 && drag_record_ < count_ && drag_record_ != focused_) pins[npins++] = drag_record_;
  // A window of records from the first in view, as long as the pool allows with the pinned
  // records that lie outside it, ending at the end.
  const int top = int(std::floor(scroll().y / row_height_));
  int span = std::min(count_, pool), first = 0;
  // With 100 records, a pool of 10, top = 20 and record 3 current, a span of 10 would need 11
  // rows. It shrinks to 9, and records 20 to 28 and 3 are bound.
  for (;;) {
    first = std::clamp(top, 0, std::max(0, count_ - span));
    int outside = 0;
    for (int i = 0; i < npins; ++i) outside += pins[i] < first || pins[i] >= first + span;
    if (span + outside <= pool || span == 0) break;
    --span;
  }
  auto wanted = [&](int r) { return (r >= first && r < first + span) || r == pins[0] || r == pins[1]; };

  // Slots are freed before binding starts, or a record coming in might find none.
  for (Slot& s : slots_)
    if (s.record >= 0 && (s.record >= count_ || !wanted(s.record))) s.record = -1;
  // Binding never frees a slot, so the search can go on from where it stopped.
  std::size_t free_at = 0;
  auto bind = [&](int r) {
    if (r < 0 || slot_of(r)) return;
    while (free_at < slots_.size() && slots_[free_at].record >= 0) ++free_at;
    if (free_at >= slots_.size()) return;
    Slot& s = slots_[free_at];
    s.record = r;
    s.placed_y = -1;
    if (Control* row = s.row.get(); row && bind_row_) bind_row_(*row, r);
  };
  for (int r = first; r < first + span; ++r) bind(r);
  // bind() skips the unused -1 entries and pins that already got a row within the window.
  for (int p : pins) bind(p);

  const float width = rows_->size().x;
  // A new width has to reach the rows whose y is unchanged too.
  const bool relayout = width != placed_width_;
  placed_width_ = width;
  for (Slot& s : slots_) {
    Control* row = s.row.get();
    if (!row) continue;
    if (s.record < 0) {
      if (row->is_visible()) row->hide();
      s.placed_y = -1;
      continue;
    }
    // The dragged row follows the pointer, while the others stay at index times height and leave
    // its place open.
    const float y = s.record == drag_record_ ? drag_y_ : float(s.record) * row_height_;
    if (relayout || y != s.placed_y) {
      row->set_layout_rect({0, y, width, row_height_});
      s.placed_y = y;
    }
    if (!row->is_visible()) row->show();
  }
}

void ListView::layout_children() {
  ScrollContainer::layout_children();
  ensure_pool();
  place_rows();
  if (is_reordering()) update_drag();
}

void ListView::on_scroll_changed() {
  // The pointer may rest while the content moves under it, so the dragged row's y is worked out
  // again before the rows are placed.
  if (is_reordering()) update_drag();
  place_rows();
}

// --- The current record ---

void ListView::scroll_to_record(int record, double seconds) {
  if (record < 0 || record >= count_) return;
  // Settles a pending layout, so that size() is current for the sums below.
  if (tree()) tree()->update_layout();
  const float top = float(record) * row_height_, bottom = top + row_height_;
  // Measured from where the scroll is heading, not from where it is, so that calls during a
  // running scroll build on each other.
  const Vec2 at = scroll_target();
  float y = at.y;
  // Moves no further than needed: with a view of 100 at offset 0 and rows of 40, record 3 spans
  // 120 to 160 and gives y = 60.
  if (top < y) y = top;
  else if (bottom > y + size().y) y = bottom - size().y;
  if (y == at.y) return;
  scroll_to({at.x, y}, seconds);
}

void ListView::focus_record(int record, double seconds) {
  if (record < 0 || record >= count_) return;
  focused_ = record;
  place_rows();  // the record is pinned now: it has a row even outside the view
  if (Control* row = row_for_record(record)) focus_row(row);
  scroll_to_record(record, seconds);
}

bool ListView::on_input(const InputEvent& event) {
  const std::optional<ActionEvent> a = ui_action(event);
  if (!a || count_ == 0 || focused_ < 0) return false;
  // A view lower than one row still pages by one record.
  const int page = std::max(1, int(size().y / row_height_));
  int step = 0;
  switch (a->action) {
    case UIAction::UP: step = -1; break;
    case UIAction::DOWN: step = 1; break;
    case UIAction::PAGE_UP: step = -page; break;
    case UIAction::PAGE_DOWN: step = page; break;
    default: return false;
  }
  if (!a->pressed) return false;
  // A stick held past its threshold repeats nothing; a dragged record keeps its place.
  if ((a->echo && a->source == ActionSource::GAMEPAD_AXIS) || is_reordering()) return true;
  // A page step near an end lands on the last or first record.
  const int to = std::clamp(focused_ + step, 0, count_ - 1);
  if (to == focused_) return false;  // at an end: the tree may move the focus out
  focus_record(to);
  return true;
}

// --- Pointer ---

bool ListView::pointer_held_here() const {
  if (!tree()) return false;
  for (int i = 0; i < SceneTree::MAX_POINTERS; ++i)
    if (Control* c = tree()->pointer_capture(i); c && (c == this || is_ancestor_of(c))) return true;
  return false;
}

int ListView::handle_at(Vec2 pos) const {
  // Bound rows can lie outside the view, and a handle there must not answer a press.
  if (!global_rect().contains(pos)) return -1;
  for (const Slot& s : slots_) {
    const Control* h = s.handle.get();
    if (s.record < 0 || !h || !h->is_visible_in_tree()) continue;
    if (h->global_rect().contains(pos)) return s.record;
  }
  return -1;
}

bool ListView::intercept_pointer(const PointerEvent& p) {
  if (p.kind == PointerEvent::Kind::PRESS && p.is_primary() && !is_reordering()) {
    const int r = handle_at(p.position);
    // The scroll area watches every press; one that stops a fling it takes.
    const bool taken = ScrollContainer::intercept_pointer(p);
    // Kept for pick_up(), which has no event to take a position from.
    held_pos_ = p.position;
    // A single record has nowhere to go.
    if (r >= 0 && count_ > 1) {
      begin_drag(r, p.pointer, p.position);
      return true;
    }
    return taken;
  }
  if (p.pointer == watched_pointer() && !p.emulated) held_pos_ = p.position;
  return ScrollContainer::intercept_pointer(p);
}

bool ListView::on_pointer(const PointerEvent& p) {
  // Wheel events and other pointers still reach the scroll area during a drag.
  if (is_reordering() && p.pointer == drag_pointer_ && p.kind != PointerEvent::Kind::WHEEL) {
    switch (p.kind) {
      case PointerEvent::Kind::MOTION:
        drag_pos_ = p.position;
        // The order matters: this sets drag_y_, which place_rows() reads, and drop_, which
        // apply_live_move() reads.
        update_drag();
        place_rows();
        apply_live_move();
        break;
      case PointerEvent::Kind::RELEASE: end_drag(true); break;
      case PointerEvent::Kind::CANCEL: end_drag(false); break;
      default: break;
    }
    return true;
  }
  if (p.pointer == watched_pointer() && !p.emulated) held_pos_ = p.position;
  return ScrollContainer::on_pointer(p);
}

// Turns a press already held by the list or a control inside it into a drag of `record`. The list
// must take over the pointer first, because the drag is moved and ended in on_pointer().
bool ListView::pick_up(int record) {
  if (!tree() || is_reordering() || is_dragging() || record < 0 || record >= count_ || count_ < 2) return false;
  const int pointer = watched_pointer();
  Control* holder = tree()->pointer_capture(pointer);
  if (!holder || !(holder == this || is_ancestor_of(holder))) return false;
  if (!tree()->hand_over_pointer(pointer, this)) return false;
  begin_drag(record, pointer, held_pos_);
  return true;
}

// --- Dragging a record ---

void ListView::set_drag_handle(std::string path) {
  handle_path_ = std::move(path);
  // Covers the rows made so far; ensure_pool() looks the handle up in later ones.
  for (Slot& s : slots_) {
    Node* h = handle_path_.empty() || !s.row ? nullptr : s.row->find(handle_path_);
    s.handle = h ? h->as_control() : nullptr;
  }
}

void ListView::begin_drag(int record, int pointer, Vec2 pos) {
  ensure_theme();
  // A running fling would go on moving the content under the dragged row.
  stop_fling();
  drag_pointer_ = pointer;
  drag_record_ = record;
  drag_pos_ = pos;
  // Where the row was grabbed, held constant so that it does not jump to the pointer: y = 130 on
  // record 3 with rows of 40 gives 10.
  grab_dy_ = rows_->to_local(pos).y - float(record) * row_height_;
  focused_ = record;
  // Pins the record, so that the lookup below finds a row even for one out of view. drag_y_ is not
  // set until update_drag(), hence the second placing after it.
  place_rows();
  if (Control* row = row_for_record(record)) {
    row->set_z(DRAGGED_Z);
    row->set_opacity(drag_opacity_);
    focus_row(row);
  }
  if (!live_reorder_) indicator_->show();
  update_drag();
  place_rows();
  drag_started.emit(record);
}

void ListView::update_drag() {
  const float last_top = float(std::max(0, count_ - 1)) * row_height_;
  drag_y_ = std::clamp(rows_->to_local(drag_pos_).y - grab_dy_, 0.0f, last_top);
  // Adding a half picks the nearest place: with rows of 40, drag_y_ = 59 gives 1 and 60 gives 2.
  drop_ = std::clamp(int(std::floor(drag_y_ / row_height_ + 0.5f)), 0, std::max(0, count_ - 1));
  // The line goes in the gap the record will fill: above the record it displaces upwards,
  // below it downwards.
  const int gap = drop_ <= drag_record_ ? drop_ : drop_ + 1;
  // With record 2 dragged, a drop at 4 puts the line in gap 5, below record 4, and a drop at 1
  // puts it in gap 1, above record 1.
  const float w = indicator_width_;
  // Centred on the gap, but pulled inside at both ends so that the full width of the line shows.
  const float y = std::clamp(float(gap) * row_height_ - w / 2, 0.0f, std::max(0.0f, rows_->size().y - w));
  indicator_->set_layout_rect({0, y, rows_->size().x, w});
}

void ListView::end_drag(bool drop) {
  // Copied because the drag's fields are reset before the signals go out.
  const int from = drag_record_, to = drop_;
  if (Control* row = row_for_record(from)) {
    row->set_z(0);
    row->set_opacity(1);
  }
  drag_pointer_ = -1;
  drag_record_ = -1;
  drop_ = -1;
  indicator_->hide();
  // A record_moved handler may destroy the list, after which no member may be touched.
  std::weak_ptr<const void> life = lifetime();
  // A live reorder has usually moved the record by now, which leaves `from` equal to `to` and
  // nothing more to report.
  if (drop && to >= 0 && to != from) {
    const bool had_focus = tree() && tree()->focus_owner() && record_of(tree()->focus_owner()) >= 0;
    focused_ = to;
    record_moved.emit(from, to);
    if (life.expired()) return;
    place_rows();
    // The slots kept their indices here, so the rows between the two places have to be bound to
    // the records now at those indices.
    refresh();
    if (had_focus)
      if (Control* row = row_for_record(to)) focus_row(row);
  } else {
    place_rows();
  }
  drag_ended.emit();
}

void ListView::edge_scroll(double dt) {
  const float y = to_local(drag_pos_).y;
  // A view of 90 with rows of 40 has a zone of 30. The pointer at y = 15 is halfway in, so depth
  // is -0.5 and the list scrolls up 6 rows a second.
  const float zone = std::min(row_height_ * EDGE_ZONE_ROWS, size().y / 3);
  if (zone <= 0) return;
  float depth = 0;
  if (y < zone) depth = -(zone - y) / zone;
  else if (y > size().y - zone) depth = (y - (size().y - zone)) / zone;
  depth = std::clamp(depth, -1.0f, 1.0f);
  if (depth == 0) return;
  move_scroll({scroll().x, scroll().y + depth * EDGE_SPEED * row_height_ * float(dt)});
}

void ListView::apply_live_move() {
  if (!live_reorder_ || !is_reordering() || drop_ < 0 || drop_ == drag_record_) return;
  const int from = drag_record_, to = drop_;
  // Slots and indices take the new order before the signal, so a handler that asks for a row gets
  // the right one.
  shift_rows(from, to);
  drag_record_ = to;
  focused_ = to;
  std::weak_ptr<const void> life = lifetime();
  record_moved.emit(from, to);
  // A handler may destroy the list or end the drag, as set_record_count() does.
  if (life.expired() || !is_reordering()) return;
  update_drag();
  place_rows();
  refresh();  // the rows' records are the same, their indices are not
}

void ListView::shift_rows(int from, int to) {
  // Every row keeps its record: the moved one goes to its new place, those it passed close up.
  for (Slot& s : slots_) {
    // Moving 2 to 5 turns 2 into 5 and 3, 4, 5 into 2, 3, 4. Free slots at -1 fall outside both
    // ranges.
    if (s.record == from) s.record = to;
    else if (from < to && s.record > from && s.record <= to) --s.record;
    else if (from > to && s.record >= to && s.record < from) ++s.record;
  }
}

// Follows a move made outside the list, without emitting record_moved. The caller's data must
// already be in the new order, because rows are bound by their new indices here.
void ListView::move_record(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= count_ || to >= count_ || is_reordering()) return;
  shift_rows(from, to);
  // The current record is renumbered by the same rule as the slots, so it stays with its data.
  if (focused_ == from) focused_ = to;
  else if (from < to && focused_ > from && focused_ <= to) --focused_;
  else if (from > to && focused_ >= to && focused_ < from) ++focused_;
  place_rows();
  refresh();
}

Control* ListView::focus_target(Control* row) const {
  if (!row) return nullptr;
  if (!row_focus_) return row;
  // May be a control within the row, or null, in which case focus_row() leaves the focus where it
  // is.
  return row_focus_(*row);
}

bool ListView::holds_focus(const Control* row) const {
  const Control* f = tree() ? tree()->focus_owner() : nullptr;
  return f && (f == row || row->is_ancestor_of(f));
}

void ListView::focus_row(Control* row) {
  Control* target = focus_target(row);
  if (!target) return;
  // The flag stops the focus_changed handler from scrolling, since that is up to the caller:
  // focus_record() scrolls with its own duration.
  focusing_ = true;
  target->grab_focus();
  focusing_ = false;
}

void ListView::process(double dt) {
  ScrollContainer::process(dt);
  if (is_reordering()) {
    // Scrolling under a resting pointer can change drop_ with no motion event, so a live move is
    // tried here as well.
    edge_scroll(dt);
    apply_live_move();
  }
}

}  // namespace platform::ui
