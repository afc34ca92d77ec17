/*
 * Builds a drop-down: a button showing the selected item, and a popup list made anew from the
 * current items when one is asked for. Keys and actions reach the popup, which moves the list's
 * highlight, while pointer events are handled by the list itself. Both paths end in
 * pick_highlighted(), which closes the popup and hands the index to choose(), the step that
 * changes the selection and emits item_selected. Highlight and selection are separate: moving the
 * highlight leaves the selector untouched.
 */
#include "platform/ui/selector.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

namespace {
// item_text() returns a reference, so its out-of-range result has to be an object that outlives
// the call.
const std::string kEmpty;
constexpr float kListPad = 4;
}  // namespace

// --- List ---

SelectorList::SelectorList(Selector* owner, int font_size, float row_height, float width, float max_height)
    : Control("List"),
      owner_(owner),
      font_size_(font_size),
      row_h_(row_height),
      width_(width),
      max_h_(max_height) {
  set_pointer_filter(PointerFilter::STOP);
  texts_.resize(owner->items_.size());
  gfx::TextStyle st;
  st.size_px = font_size_;
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    texts_[i].set(owner->items_[i].text, st);
    // The widest row may push the list beyond the requested width: a 100 px text needs 124, which
    // leaves 12 on each side of it.
    width_ = std::max(width_, texts_[i].size().x + 4 * kListPad + 8);
  }
  // With nothing selected (-1) the highlight starts on row 0.
  highlighted_ = std::max(0, owner->selected());
}

void SelectorList::on_theme_changed() {
  panel_ = get_theme_stylebox("panel", "Popup");
  highlight_ = get_theme_color("highlight");
  selected_ = get_theme_color("selected");
  scrollbar_ = get_theme_color("scrollbar");
  font_color_ = get_theme_color("font_color");
  gfx::TextStyle st;
  st.size_px = font_size_;
  st.color = font_color_;
  for (auto& t : texts_) t.set_style(st);
}

int SelectorList::item_count() const { return int(texts_.size()); }

Vec2 SelectorList::content_minimum_size() const {
  float h = float(texts_.size()) * row_h_ + 2 * kListPad;
  // A max height of 0 means no limit. Ten rows of 29 ask for 298 including the padding; what the
  // limit cuts off is reached by scrolling.
  if (max_h_ > 0) h = std::min(h, max_h_);
  return {std::ceil(width_), std::ceil(h)};
}

void SelectorList::set_highlighted(int i) {
  mark_changed();
  if (texts_.empty()) return;
  // Clamped, not wrapped: moving past either end stays on the first or last row.
  highlighted_ = std::clamp(i, 0, int(texts_.size()) - 1);
  keep_in_view();
}

void SelectorList::move_highlight(int delta) { set_highlighted(highlighted_ + delta); }

// Scrolls by the least amount that shows the whole highlighted row. With a view of 100 and rows of
// 30, row 4 spans 120 to 150, so scroll_ goes from 0 to 50. It reads size(), so the result depends
// on the list's current height.
void SelectorList::keep_in_view() {
  float view = size().y - 2 * kListPad;
  float top = float(highlighted_) * row_h_;
  if (top < scroll_) scroll_ = top;
  if (top + row_h_ > scroll_ + view) scroll_ = top + row_h_ - view;
  float max_scroll = std::max(0.0f, float(texts_.size()) * row_h_ - view);
  scroll_ = std::clamp(scroll_, 0.0f, max_scroll);
}

void SelectorList::pick_highlighted() {
  Selector* s = owner();
  // Owner and index are read before close(), so nothing after it touches the list's members.
  // item_selected handlers therefore run with the popup already told to close.
  int i = highlighted_;
  if (auto* p = dynamic_cast<Popup*>(parent())) p->close();
  // Checked against the selector's present count, which may differ from the number of rows built
  // when the list was made.
  if (s && i >= 0 && i < s->item_count()) s->choose(i);
}

int SelectorList::row_at(Vec2 local) const {
  if (!local_rect().contains(local)) return -1;
  float y = local.y - kListPad + scroll_;
  // Needed because int() truncates toward zero: a point in the top padding would otherwise count
  // as row 0.
  if (y < 0) return -1;
  int r = int(y / row_h_);
  return r < int(texts_.size()) ? r : -1;
}

bool SelectorList::on_pointer(const PointerEvent& p) {
  if (p.emulated) return true;
  float view = size().y - 2 * kListPad;
  float max_scroll = std::max(0.0f, float(texts_.size()) * row_h_ - view);
  switch (p.kind) {
    case PointerEvent::Kind::WHEEL:
      // One wheel unit moves one row; a positive y goes toward the start of the list.
      scroll_ = std::clamp(scroll_ - p.wheel.y * row_h_, 0.0f, max_scroll);
      return true;
    case PointerEvent::Kind::PRESS:
      if (p.button != input::MouseButton::Left) return true;
      press_row_ = row_at(p.local);
      press_pointer_ = p.pointer;
      press_pos_ = p.position;
      // Dragging is computed from the scroll at the press, not step by step, so clamping at an end
      // adds up no error.
      press_scroll_ = scroll_;
      dragging_ = false;
      if (press_row_ >= 0) highlighted_ = press_row_;
      return true;
    case PointerEvent::Kind::MOTION:
      if (p.pointer == press_pointer_) {
        float dy = p.position.y - press_pos_.y;
        // Up to 8 px of travel still counts as a click. Once past that, the gesture stays a drag
        // even if the pointer comes back, and its release picks nothing.
        if (!dragging_ && std::fabs(dy) > 8) dragging_ = true;
        if (dragging_) scroll_ = std::clamp(press_scroll_ - dy, 0.0f, max_scroll);
      } else if (!p.touch) {
        // Hover highlighting is for pointers other than touch. It skips keep_in_view(), so the
        // list does not scroll under the pointer.
        if (int r = row_at(p.local); r >= 0) highlighted_ = r;
      }
      return true;
    case PointerEvent::Kind::RELEASE: {
      if (p.pointer != press_pointer_) return true;
      press_pointer_ = -1;
      int r = row_at(p.local);
      if (!dragging_ && r >= 0 && r == press_row_) {
        highlighted_ = r;
        // dragging_ is written after this call, so the list must outlive the close() made inside
        // it.
        pick_highlighted();
      }
      dragging_ = false;
      return true;
    }
    case PointerEvent::Kind::CANCEL:
      press_pointer_ = -1;
      dragging_ = false;
      return true;
  }
  return true;
}

void SelectorList::draw(DrawContext& ctx) {
  panel_.draw(ctx.renderer, local_rect(), ctx.modulate);
  Rect inner{kListPad, kListPad, size().x - 2 * kListPad, size().y - 2 * kListPad};
  ctx.renderer.push_clip(inner);
  Selector* s = owner();
  // Starts at the row cut by the top edge: with scroll 70 and rows of 29, row 2 is drawn at y = -8
  // and the clip trims it.
  int first = int(scroll_ / row_h_);
  for (int i = std::max(0, first); i < int(texts_.size()); ++i) {
    float y = kListPad + float(i) * row_h_ - scroll_;
    if (y > size().y) break;
    Rect row{kListPad, y, inner.w, row_h_};
    if (i == highlighted_) ctx.renderer.fill_rect(row, highlight_ * ctx.modulate);
    else if (s && i == s->selected()) ctx.renderer.fill_rect(row, selected_ * ctx.modulate);
    Vec2 ts = texts_[std::size_t(i)].size();
    ctx.renderer.draw_text(texts_[std::size_t(i)], {row.x + 2 * kListPad, row.y + std::floor((row_h_ - ts.y) / 2)},
                           ctx.modulate);
  }
  ctx.renderer.pop_clip();
  float total = float(texts_.size()) * row_h_;
  if (total > inner.h && total > 0) {
    float bar_h = std::max(12.0f, inner.h * inner.h / total);
    // Maps the scroll range onto the bar's free travel. For a view of 290 and a total of 580 the
    // bar is 145 high, and at the full scroll of 290 it ends exactly at the bottom of the view.
    float bar_y = kListPad + (inner.h - bar_h) * (scroll_ / std::max(1.0f, total - inner.h));
    ctx.renderer.fill_rect({size().x - kListPad - 3, bar_y, 3, bar_h}, scrollbar_ * ctx.modulate);
  }
}

// --- Popup ---

SelectorPopup::SelectorPopup(Selector* owner, int font_size, float row_height, float width, float max_height)
    : Popup("SelectorPopup") {
  list_ = make_child<SelectorList>(owner, font_size, row_height, width, max_height);
  set_content(list_);
}

bool SelectorPopup::confirm() {
  list_->pick_highlighted();
  return true;
}

bool SelectorPopup::input(const InputEvent& e) {
  if (is_closing()) return false;
  if (const auto* k = input::as<input::KeyEvent>(e); k && k->pressed) {
    if (k->name == "Home") list_->set_highlighted(0);
    if (k->name == "End") list_->set_highlighted(list_->item_count() - 1);
  }
  if (auto a = ui_action(e)) {
    if (a->pressed) {
      // A page is one row less than fits, so one row stays in sight as a reference; at least 1, so
      // the highlight still moves in a tiny list.
      const int page = std::max(1, int(list_->size().y / list_->row_height()) - 1);
      switch (a->action) {
        case UIAction::UP: list_->move_highlight(-1); break;
        case UIAction::DOWN: list_->move_highlight(1); break;
        case UIAction::PAGE_UP: list_->move_highlight(-page); break;
        case UIAction::PAGE_DOWN: list_->move_highlight(page); break;
        case UIAction::ACCEPT:
          // Repeats from a held input move the highlight but neither pick nor close.
          if (!a->echo) list_->pick_highlighted();
          break;
        case UIAction::CANCEL:
          if (!a->echo) close();
          break;
        default: break;
      }
    }
    // Releases are used up too. MENU is exempt, so that when it comes from something other than a
    // key it reaches Popup::input.
    if (a->action != UIAction::MENU) return true;
  }
  // The list is modal for keys and text.
  if (input::is<input::KeyEvent>(e) || input::is<input::TextInputEvent>(e)) return true;
  return Popup::input(e);
}

// --- Selector ---

Selector::Selector(std::string name) : PopupButton(std::move(name)) { set_content_align(HAlign::LEFT); }

void Selector::add_item(std::string text, int id) {
  mark_changed();
  // A negative id is replaced by the item's index at the time of adding, so the first item gets 0.
  items_.push_back(Item{std::move(text), id < 0 ? int(items_.size()) : id});
  if (selected_ < 0) select(0);
  queue_layout();
}

void Selector::set_item_text(int index, std::string text) {
  mark_changed();
  if (index < 0 || index >= item_count()) return;
  items_[std::size_t(index)].text = std::move(text);
  refresh_text();
  queue_layout();
}

void Selector::remove_item(int index) {
  mark_changed();
  if (index < 0 || index >= item_count()) return;
  items_.erase(items_.begin() + index);
  // The selection follows its item: with 3 selected, removing 1 gives 2. Removing the selected
  // item selects the one that takes its place, or the new last one, or -1 when none is left. No
  // signal is emitted.
  if (selected_ >= item_count()) selected_ = item_count() - 1;
  else if (selected_ > index) --selected_;
  refresh_text();
  queue_layout();
}

void Selector::clear() {
  mark_changed();
  items_.clear();
  selected_ = -1;
  refresh_text();
  queue_layout();
}

const std::string& Selector::item_text(int index) const {
  if (index < 0 || index >= item_count()) return kEmpty;
  return items_[std::size_t(index)].text;
}

int Selector::item_id(int index) const {
  if (index < 0 || index >= item_count()) return -1;
  return items_[std::size_t(index)].id;
}

// When several items share an id, the lowest index wins.
int Selector::index_of_id(int id) const {
  for (int i = 0; i < item_count(); ++i)
    if (items_[std::size_t(i)].id == id) return i;
  return -1;
}

// Changes the selection silently; an index out of range clears it and empties the button text.
void Selector::select(int index) {
  mark_changed();
  selected_ = (index >= 0 && index < item_count()) ? index : -1;
  refresh_text();
}

// The path for a user's pick: it emits even when the item was already selected, and ignores an
// index out of range instead of clearing the selection.
void Selector::choose(int index) {
  if (index < 0 || index >= item_count()) return;
  select(index);
  item_selected.emit(index);
}

std::string Selector::selected_text() const { return item_text(selected_); }

void Selector::refresh_text() { set_text(item_text(selected_)); }

std::unique_ptr<Popup> Selector::make_popup() {
  if (items_.empty()) return nullptr;
  SceneTree* t = tree();
  Rect g = global_rect();
  // The popup is sized from the global rectangle, so the font has to be scaled to match: size 16
  // at scale 1.5 gives 24 and rows of 43. The lower limits here keep the row height above zero,
  // which the list divides by.
  float scale = std::max(0.1f, global_transform().scale.y);
  int fs = std::max(1, int(std::lround(float(list_font_size_ > 0 ? list_font_size_ : font_size()) * scale)));
  float row_h = std::round(float(fs) * 1.8f);
  float max_h = t && t->viewport_size().y > 0 ? t->viewport_size().y * 0.8f : 0.0f;
  return std::make_unique<SelectorPopup>(this, fs, row_h, g.w, max_h);
}

void Selector::popup_opened(Popup& p) {
  // The cast relies on the popup being the one built by make_popup().
  auto& sp = static_cast<SelectorPopup&>(p);
  sp.place_near(global_rect());
  sp.list()->set_highlighted(std::max(0, selected_));
}

Vec2 Selector::content_minimum_size() const {
  // Wide enough for the longest item, plus the arrow.
  Vec2 m = Button::content_minimum_size();
  gfx::TextStyle st;
  st.size_px = font_size();
  float widest = 0;
  gfx::CachedText probe;
  for (const auto& it : items_) {
    probe.set(it.text, st);
    widest = std::max(widest, probe.size().x);
  }
  Vec2 own_text = text_and_icon_size();
  float arrow = std::round(float(font_size()) * 0.9f) + 8;
  // Swaps the shown text's width for the widest item's, so that picking another item need not
  // resize the button: 100 - 60 + 90 + 22 = 152.
  return {std::ceil(m.x - own_text.x + widest + arrow), m.y};
}

void Selector::draw(DrawContext& ctx) {
  draw_box(ctx);
  Rect content = state_box().content_rect(local_rect());
  // The arrow's size and its gap of 8 must match content_minimum_size(), or the longest item no
  // longer fits beside it.
  float arrow = std::round(float(font_size()) * 0.9f);
  Rect text_area{content.x, content.y, std::max(0.0f, content.w - arrow - 8), content.h};
  draw_text_and_icon(ctx, text_area);
  float ax = content.x + content.w - arrow, ay = content.y + content.h / 2;
  Vec2 pts[3] = {{ax, ay - arrow * 0.25f}, {ax + arrow / 2, ay + arrow * 0.25f}, {ax + arrow, ay - arrow * 0.25f}};
  Color c = is_disabled() ? style().text_disabled : style().text;
  ctx.renderer.draw_polyline(pts, c * ctx.modulate, std::max(1.5f, float(font_size()) / 8), false);
}

}  // namespace platform::ui
