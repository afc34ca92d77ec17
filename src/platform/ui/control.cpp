/*
 * Turns touch, mouse and wheel events into one pointer form, and gives a control its rectangle,
 * focus and look. A new size comes either from set_size(), which also shifts the offsets of an
 * anchored control, or from set_layout_rect(), which layout uses and which leaves them alone; both
 * hold it at or above minimum_size(). Setters record state and ask the tree for a layout pass,
 * where apply_anchors() works out the rectangle. Theme setters mark the look stale, and
 * ensure_theme() refreshes it on the next measurement. The focus owner is kept by the tree, so
 * focus queries answer false outside one.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

// Tries each event type in turn and fills in what that type carries; the rest keeps the defaults
// of PointerEvent. Mouse and wheel events therefore stay on pointer 0, and touches keep the Left
// button, which makes them count as primary.
std::optional<PointerEvent> pointer_event_of(const InputEvent& event) {
  using namespace input;
  PointerEvent p;
  if (const auto* t = as<TouchEvent>(event)) {
    // A cancelled touch is tested first, so it is never reported as an ordinary release that could
    // complete a click.
    p.kind = t->canceled ? PointerEvent::Kind::CANCEL
                         : (t->pressed ? PointerEvent::Kind::PRESS : PointerEvent::Kind::RELEASE);
    // Slot 0 becomes pointer 1, because 0 is the mouse. The clamp keeps the result within
    // 1..MAX_POINTERS - 1 for whatever index the platform sends.
    p.pointer = 1 + std::clamp(t->index, 0, SceneTree::MAX_POINTERS - 2);
    p.position = t->position;
    p.touch = true;
    p.double_click = t->double_tap;
    p.button_mask = t->pressed ? MASK_LEFT : 0;
    return p;
  }
  if (const auto* d = as<TouchDragEvent>(event)) {
    p.kind = PointerEvent::Kind::MOTION;
    // Must map the index exactly as the press does, so that a finger's motion carries the same
    // pointer number as its press.
    p.pointer = 1 + std::clamp(d->index, 0, SceneTree::MAX_POINTERS - 2);
    p.position = d->position;
    p.relative = d->relative;
    p.touch = true;
    p.button_mask = MASK_LEFT;
    return p;
  }
  if (const auto* b = as<MouseButtonEvent>(event)) {
    p.kind = b->pressed ? PointerEvent::Kind::PRESS : PointerEvent::Kind::RELEASE;
    p.button = b->button;
    p.position = b->position;
    p.button_mask = b->button_mask;
    p.modifiers = b->modifiers;
    p.emulated = b->from_touch;
    p.double_click = b->double_click;
    return p;
  }
  if (const auto* m = as<MouseMotionEvent>(event)) {
    p.kind = PointerEvent::Kind::MOTION;
    p.position = m->position;
    p.relative = m->relative;
    p.button_mask = m->button_mask;
    p.modifiers = m->modifiers;
    p.emulated = m->from_touch;
    return p;
  }
  if (const auto* w = as<WheelEvent>(event)) {
    p.kind = PointerEvent::Kind::WHEEL;
    p.position = w->position;
    p.wheel = w->delta;
    p.modifiers = w->modifiers;
    return p;
  }
  return std::nullopt;
}

Control::Control(std::string name) : Item(std::move(name)) { control_ = this; }

Control::~Control() = default;

void Control::set_size(Vec2 s) {
  Vec2 m = minimum_size();
  // A request under the minimum is raised before the comparison, so asking again for a too small
  // size changes nothing and emits nothing.
  s = max_of(s, m);
  if (s == size_) return;
  // Moves the right and bottom offsets by the growth so that the next anchor pass arrives at the
  // same size. With a right offset of 100, going from width 80 to 120 makes it 140.
  if (anchored_) {
    offsets_[2] += s.x - size_.x;
    offsets_[3] += s.y - size_.y;
  }
  // Stored before the hook and the signal run, so both see the new size.
  size_ = s;
  on_resized();
  resized.emit();
  queue_layout();
}

void Control::set_position(Vec2 p) {
  Vec2 old = position();
  if (p == old) return;
  // Opposite offsets shift by the same amount, which moves the rectangle without changing the size
  // the anchors give.
  if (anchored_) {
    offsets_[0] += p.x - old.x;
    offsets_[2] += p.x - old.x;
    offsets_[1] += p.y - old.y;
    offsets_[3] += p.y - old.y;
  }
  Item::set_position(p);
}

void Control::set_layout_rect(const Rect& r) {
  // Calls the base version on purpose: the override in this class would shift the offsets on every
  // layout pass.
  Item::set_position(r.position());
  Vec2 s = max_of(r.size(), minimum_size());
  // A pure move ends here, with the position already applied but no resize hook, signal or layout
  // request.
  if (s == size_) return;
  size_ = s;
  on_resized();
  resized.emit();
  queue_layout();
}

Rect Control::global_rect() const { return global_transform().apply(local_rect()); }

void Control::set_custom_minimum_size(Vec2 s) {
  if (s == custom_min_) return;
  custom_min_ = s;
  // Grows at once rather than waiting for the layout pass. Lowering the minimum does not shrink
  // the control here.
  if (size_.x < s.x || size_.y < s.y) set_layout_rect({position(), max_of(size_, s)});
  queue_layout();
}

Vec2 Control::minimum_size() const {
  // Has to come first: content_minimum_size() may measure with entries that on_theme_changed()
  // caches, as Panel does with its style.
  ensure_theme();
  return max_of(custom_min_, content_minimum_size());
}

// Requests are dropped while a pass runs, since placing children resizes them and would mark the
// layout dirty again. Outside a tree nothing is recorded either; the default on_enter_tree() asks
// again.
void Control::queue_layout() {
  if (SceneTree* t = tree(); t && !t->is_laying_out()) t->mark_layout_dirty();
}

// Takes effect at the next layout pass. Offsets keep their values, so the rectangle becomes the
// anchor points plus whatever was set before.
void Control::set_anchors(float left, float top, float right, float bottom) {
  anchors_[0] = left;
  anchors_[1] = top;
  anchors_[2] = right;
  anchors_[3] = bottom;
  anchored_ = true;
  queue_layout();
}

void Control::set_offsets(float left, float top, float right, float bottom) {
  offsets_[0] = left;
  offsets_[1] = top;
  offsets_[2] = right;
  offsets_[3] = bottom;
  anchored_ = true;
  queue_layout();
}

// Reads the current size, so set the size before choosing a point preset. The margin has no effect
// along an axis where the control is centred.
void Control::set_anchors_preset(AnchorPreset preset, float m) {
  const float w = size_.x, h = size_.y;
  float a[4] = {0, 0, 0, 0};
  // Starting point for each case: pinned to the parent's top left, m in, at the current size. The
  // cases overwrite just the edges that differ.
  float o[4] = {m, m, w + m, h + m};
  switch (preset) {
    case AnchorPreset::TOP_LEFT:
      break;
    case AnchorPreset::TOP_RIGHT:
      a[0] = a[2] = 1;
      // With w = 100 and m = 10 the offsets are -110 and -10, so in a parent 800 wide the control
      // spans 690 to 790.
      o[0] = -w - m; o[2] = -m;
      break;
    case AnchorPreset::BOTTOM_LEFT:
      a[1] = a[3] = 1;
      o[1] = -h - m; o[3] = -m;
      break;
    case AnchorPreset::BOTTOM_RIGHT:
      a[0] = a[1] = a[2] = a[3] = 1;
      o[0] = -w - m; o[2] = -m; o[1] = -h - m; o[3] = -m;
      break;
    case AnchorPreset::CENTER_LEFT:
      a[1] = a[3] = 0.5f;
      o[1] = -h / 2; o[3] = h / 2;
      break;
    case AnchorPreset::CENTER_TOP:
      a[0] = a[2] = 0.5f;
      o[0] = -w / 2; o[2] = w / 2;
      break;
    case AnchorPreset::CENTER_RIGHT:
      a[0] = a[2] = 1;
      a[1] = a[3] = 0.5f;
      o[0] = -w - m; o[2] = -m; o[1] = -h / 2; o[3] = h / 2;
      break;
    case AnchorPreset::CENTER_BOTTOM:
      a[0] = a[2] = 0.5f;
      a[1] = a[3] = 1;
      o[0] = -w / 2; o[2] = w / 2; o[1] = -h - m; o[3] = -m;
      break;
    case AnchorPreset::CENTER:
      a[0] = a[1] = a[2] = a[3] = 0.5f;
      // Half the size on either side of the midpoint: a width of 100 in a parent of 800 spans 350
      // to 450.
      o[0] = -w / 2; o[2] = w / 2; o[1] = -h / 2; o[3] = h / 2;
      break;
    case AnchorPreset::LEFT_WIDE:
      a[3] = 1;
      o[3] = -m;
      break;
    case AnchorPreset::TOP_WIDE:
      a[2] = 1;
      o[2] = -m;
      break;
    case AnchorPreset::RIGHT_WIDE:
      a[0] = a[2] = a[3] = 1;
      o[0] = -w - m; o[2] = -m; o[3] = -m;
      break;
    case AnchorPreset::BOTTOM_WIDE:
      a[1] = a[2] = a[3] = 1;
      o[1] = -h - m; o[2] = -m; o[3] = -m;
      break;
    case AnchorPreset::VCENTER_WIDE:
      a[1] = a[3] = 0.5f;
      a[2] = 1;
      o[1] = -h / 2; o[3] = h / 2; o[2] = -m;
      break;
    case AnchorPreset::HCENTER_WIDE:
      a[0] = a[2] = 0.5f;
      a[3] = 1;
      o[0] = -w / 2; o[2] = w / 2; o[3] = -m;
      break;
    case AnchorPreset::FULL_RECT:
      a[2] = a[3] = 1;
      // Left and top keep m from the starting values; in a parent 800 wide with m = 10 the control
      // spans 10 to 790.
      o[2] = -m; o[3] = -m;
      break;
  }
  set_anchors(a[0], a[1], a[2], a[3]);
  set_offsets(o[0], o[1], o[2], o[3]);
}

void Control::apply_anchors(Vec2 parent) {
  // Without anchors the position is left as it is, and the size changes only when it has fallen
  // below the minimum.
  if (!anchored_) {
    Vec2 m = minimum_size();
    if (size_.x < m.x || size_.y < m.y) set_layout_rect({position(), size_});
    return;
  }
  float l = anchors_[0] * parent.x + offsets_[0];
  float t = anchors_[1] * parent.y + offsets_[1];
  float r = anchors_[2] * parent.x + offsets_[2];
  float b = anchors_[3] * parent.y + offsets_[3];
  // If the edges come out closer than the minimum size, or crossed, set_layout_rect() raises the
  // size and the control extends right and down from l, t.
  set_layout_rect({l, t, r - l, b - t});
}

void Control::set_size_flags_h(int flags) {
  size_flags_h_ = flags;
  queue_layout();
}

void Control::set_size_flags_v(int flags) {
  size_flags_v_ = flags;
  queue_layout();
}

void Control::set_stretch_ratio(float r) {
  // Negative ratios become 0.
  stretch_ratio_ = std::max(0.0f, r);
  queue_layout();
}

void Control::set_focus_mode(FocusMode mode) {
  focus_mode_ = mode;
  // Only NONE gives up a focus already held; changing to CLICK keeps it.
  if (mode == FocusMode::NONE && has_focus()) release_focus();
}

// Stricter than having a focus mode other than NONE: a CLICK control answers false here.
bool Control::can_take_focus() const {
  return tree() && focus_mode_ == FocusMode::ALL && is_visible_in_tree() && !is_going_away();
}

bool Control::has_focus() const { return tree() && tree()->focus_owner() == this; }

void Control::grab_focus() {
  if (tree() && focus_mode_ != FocusMode::NONE) tree()->set_focus(this);
}

void Control::release_focus() {
  if (has_focus()) tree()->release_focus();
}

void Control::set_focus_neighbour(Side side, Control* n) { neighbours_[static_cast<int>(side)].reset(n); }

Control* Control::focus_neighbour(Side side) const { return neighbours_[static_cast<int>(side)].get(); }

void Control::set_focus_next(Control* c) { next_.reset(c); }
void Control::set_focus_previous(Control* c) { previous_.reset(c); }
Control* Control::focus_next() const { return next_.get(); }
Control* Control::focus_previous() const { return previous_.get(); }

bool Control::hit_test(Vec2 local) const { return local_rect().contains(local); }

// --- Look ---

void Control::set_theme_type(std::string type) {
  if (type == theme_type_) return;
  theme_type_ = std::move(type);
  theme_stale_ = true;
  mark_changed();
  queue_layout();
}

// The view points into theme_type_ when that is set, so it must not be kept across
// set_theme_type().
std::string_view Control::theme_type() const {
  return theme_type_.empty() ? default_theme_type() : std::string_view(theme_type_);
}

void Control::ensure_theme() const {
  const std::uint64_t g = Theme::generation();
  // Stale covers changes to this control; the generation number covers changes to themes, with no
  // need to notify each control.
  if (!theme_stale_ && theme_generation_ == g) return;
  // Both marks are updated before the hook, so a hook that measures the control comes back through
  // here without calling itself again.
  theme_stale_ = false;
  theme_generation_ = g;
  const_cast<Control*>(this)->on_theme_changed();
}

// Builds the list of type names first, then searches it from most specific to most general. `find`
// returns an empty optional for "no entry", which lets a found value equal the fallback.
template <class T, class Find>
T Control::lookup(std::string_view type, std::string_view name, T fallback, Find find) const {
  // The type chain: this control's type, then each base type as the nearest theme declares it.
  constexpr int kMaxChain = 8;
  std::string_view chain[kMaxChain];
  int n = 0;
  chain[n++] = type.empty() ? theme_type() : type;
  const std::string_view own = default_theme_type();
  bool has_own = chain[0] == own;
  // The length limit also ends the walk if themes declare base types in a circle.
  while (n < kMaxChain) {
    std::string_view base;
    for (const Node* a = this; a && base.empty(); a = a->parent())
      if (a->theme()) base = a->theme()->base_type(chain[n - 1]);
    if (base.empty()) base = Theme::builtin().base_type(chain[n - 1]);
    // A variation no theme here knows falls back to the class's own look.
    if (base.empty() && !has_own && type.empty()) base = own;
    if (base.empty()) break;
    has_own = has_own || base == own;
    chain[n++] = base;
  }
  // Type outranks nearness: a PixelButton entry in a distant ancestor's theme, or in the built-in
  // one, wins over a Button entry in this control's own theme.
  for (int i = 0; i < n; ++i) {
    for (const Node* a = this; a; a = a->parent())
      if (a->theme())
        if (auto v = find(*a->theme(), chain[i], name)) return *v;
    if (auto v = find(Theme::builtin(), chain[i], name)) return *v;
  }
  return fallback;
}

StyleBox Control::get_theme_stylebox(std::string_view name, std::string_view type) const {
  // Naming a type skips the overrides, even when it is the control's own type.
  if (overrides_ && type.empty())
    if (auto it = overrides_->boxes.find(name); it != overrides_->boxes.end()) return it->second;
  return lookup<StyleBox>(type, name, StyleBox{}, [](const Theme& t, std::string_view ty, std::string_view nm) {
    const StyleBox* b = t.find_stylebox(ty, nm);
    return b ? std::optional<StyleBox>(*b) : std::nullopt;
  });
}

Color Control::get_theme_color(std::string_view name, std::string_view type) const {
  if (overrides_ && type.empty())
    if (auto it = overrides_->colors.find(name); it != overrides_->colors.end()) return it->second;
  // White is the answer when no theme has the entry.
  return lookup<Color>(type, name, Color::white(), [](const Theme& t, std::string_view ty, std::string_view nm) {
    const Color* c = t.find_color(ty, nm);
    return c ? std::optional<Color>(*c) : std::nullopt;
  });
}

int Control::get_theme_font_size(std::string_view name, std::string_view type) const {
  if (overrides_ && type.empty())
    if (auto it = overrides_->font_sizes.find(name); it != overrides_->font_sizes.end()) return it->second;
  return lookup<int>(type, name, 16, [](const Theme& t, std::string_view ty, std::string_view nm) {
    const int* v = t.find_font_size(ty, nm);
    return v ? std::optional<int>(*v) : std::nullopt;
  });
}

const gfx::FontChain* Control::get_theme_font(std::string_view name, std::string_view type) const {
  if (overrides_ && type.empty())
    if (auto it = overrides_->fonts.find(name); it != overrides_->fonts.end()) return it->second;
  return lookup<const gfx::FontChain*>(type, name, nullptr, [](const Theme& t, std::string_view ty, std::string_view nm) {
    const gfx::FontChain* f = nullptr;
    // The result and the font come back separately, so an entry that holds a null font still
    // counts as found and ends the search.
    return t.find_font(ty, nm, &f) ? std::optional<const gfx::FontChain*>(f) : std::nullopt;
  });
}

float Control::get_theme_constant(std::string_view name, std::string_view type) const {
  if (overrides_ && type.empty())
    if (auto it = overrides_->constants.find(name); it != overrides_->constants.end()) return it->second;
  return lookup<float>(type, name, 0.0f, [](const Theme& t, std::string_view ty, std::string_view nm) {
    const float* v = t.find_constant(ty, nm);
    return v ? std::optional<float>(*v) : std::nullopt;
  });
}

namespace {
// Created on the first override; until then the pointer is null, which the getters check for.
ThemeOverrides& overrides_of(std::unique_ptr<ThemeOverrides>& o) {
  if (!o) o = std::make_unique<ThemeOverrides>();
  return *o;
}
}  // namespace

void Control::add_theme_stylebox_override(std::string_view name, StyleBox box) {
  overrides_of(overrides_).boxes.insert_or_assign(std::string(name), std::move(box));
  theme_stale_ = true;
  mark_changed();
  queue_layout();
}

// Unlike the other overrides this asks for no layout, as a colour does not affect measurements.
void Control::add_theme_color_override(std::string_view name, Color c) {
  overrides_of(overrides_).colors.insert_or_assign(std::string(name), c);
  theme_stale_ = true;
  mark_changed();
}

void Control::add_theme_font_size_override(std::string_view name, int px) {
  overrides_of(overrides_).font_sizes.insert_or_assign(std::string(name), px);
  theme_stale_ = true;
  mark_changed();
  queue_layout();
}

// The pointer is stored without ownership, so the font has to outlive the override.
void Control::add_theme_font_override(std::string_view name, const gfx::FontChain* font) {
  overrides_of(overrides_).fonts.insert_or_assign(std::string(name), font);
  theme_stale_ = true;
  mark_changed();
  queue_layout();
}

void Control::add_theme_constant_override(std::string_view name, float v) {
  overrides_of(overrides_).constants.insert_or_assign(std::string(name), v);
  theme_stale_ = true;
  mark_changed();
  queue_layout();
}

void Control::remove_theme_overrides() {
  // Nothing to drop means no redraw and no layout pass.
  if (!overrides_) return;
  overrides_.reset();
  theme_stale_ = true;
  mark_changed();
  queue_layout();
}

// --- UI actions ---

std::optional<ActionEvent> Control::ui_action(const InputEvent& e) const {
  // Prefers the tree, whose action mapping may differ from the defaults; a control outside a tree
  // gets the default table.
  if (SceneTree* t = tree()) return t->action_of(e);
  return SceneTree::action_by_table(UIActionMap::defaults(), e);
}

bool Control::is_hovered() const { return tree() && tree()->hovered() == this; }

}  // namespace platform::ui
