#include "platform/ui/window.h"

#include <algorithm>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

namespace {

Control* first_focusable(const Node* n) {
  for (std::size_t i = 0; i < n->child_count(); ++i) {
    Node* c = n->child(i);
    if (!c->is_visible() || c->is_queued_for_deletion() || dynamic_cast<Window*>(c)) continue;
    if (Control* k = c->as_control(); k && k->can_take_focus()) return k;
    if (Control* k = first_focusable(c)) return k;
  }
  return nullptr;
}

}  // namespace

Window::Window(std::string name, bool modal) : Control(std::move(name)), modal_(modal) {
  set_anchors_preset(AnchorPreset::FULL_RECT);
  set_pointer_filter(PointerFilter::STOP);
  set_draw_layer(WINDOW_LAYER);
  set_input_enabled(true);
  // After the children entered too, so the default focus can take the focus.
  tree_entered.subscribe(this, [this] { opened(); });
}

Control* Window::default_focus_target() const {
  if (Control* d = default_focus_.get(); d && d->can_take_focus()) return d;
  return modal_ ? first_focusable(this) : nullptr;
}

void Window::opened() {
  SceneTree* t = tree();
  const bool first = !entered_before_;
  entered_before_ = true;
  if (!t || !is_visible()) return;
  Control* f = t->focus_owner();
  if (!return_focus_given_ && (!f || (f != this && !is_ancestor_of(f)))) return_focus_ = f;
  // The first time on the next frame, when the code that opened the window has built it; shown
  // again, at once too, so that a press right after showing finds the focus.
  if (!first) take_focus_now();
  take_focus_later();
}

void Window::take_focus_now() {
  SceneTree* t = tree();
  if (!t || closing_ || !is_visible_in_tree()) return;
  if (!default_focus_ && !modal_) return;  // a plain screen leaves the focus to its code
  if (Control* d = default_focus_target()) t->set_focus(d);
}

void Window::take_focus_later() {
  SceneTree* t = tree();
  if (!t) return;
  t->call_deferred(this, [this] {
    SceneTree* tr = tree();
    if (!tr || closing_ || !is_visible_in_tree()) return;
    take_focus_now();
  });
}

void Window::close(int result) {
  if (closing_) return;
  closing_ = true;
  result_ = result;
  std::weak_ptr<const void> life = lifetime();
  closed.emit();
  if (life.expired()) return;
  finished.emit(result);
  if (life.expired()) return;
  if (SceneTree* t = tree()) t->restore_focus(this, return_focus_.get());
  queue_free();
}

void Window::on_visibility_changed() {
  Control::on_visibility_changed();
  SceneTree* t = tree();
  if (!t || closing_) return;
  if (is_visible()) {
    // Shown again: on top of the stack.
    if (Node* p = parent(); p && p == t->root()) p->move_child(this, p->child_count());
    opened();
  } else {
    t->restore_focus(this, return_focus_.get());
  }
}

void Window::on_exit_tree() {
  // Removed without closing: the focus must not stay behind in a window that is gone.
  if (SceneTree* t = tree(); t && !closing_) t->restore_focus(this, return_focus_.get());
  Control::on_exit_tree();
}

void Window::set_closes_on_back(bool on) {
  if (on)
    add_to_group(GROUP_CLOSES_ON_BACK);
  else
    remove_from_group(GROUP_CLOSES_ON_BACK);
}

void Window::draw(DrawContext& ctx) {
  Color bg = background();
  if (bg.a > 0) ctx.fill_rect(local_rect(), bg);
}

// --- Popup ---

Popup::Popup(std::string name) : Window(std::move(name)) { set_draw_layer(POPUP_LAYER); }

void Popup::place_near(const Rect& anchor, float gap) {
  if (!content_) return;
  Vec2 view = tree() ? tree()->viewport_size() : size();
  Vec2 s = content_->size();
  float x = anchor.x;
  float y = anchor.y + anchor.h + gap;
  if (y + s.y > view.y && anchor.y - gap - s.y >= 0) y = anchor.y - gap - s.y;
  if (y + s.y > view.y) y = std::max(0.0f, view.y - s.y);
  x = std::clamp(x, 0.0f, std::max(0.0f, view.x - s.x));
  content_->set_position(to_local({x, y}));
}

bool Popup::on_pointer(const PointerEvent& p) {
  // Presses that reach the popup itself missed its content.
  if (p.kind == PointerEvent::Kind::PRESS) close();
  return true;
}

bool Popup::input(const InputEvent& e) {
  if (is_closing()) return false;
  if (auto a = ui_action(e); a && a->action == UIAction::CANCEL) {
    if (a->pressed && !a->echo) close();
    return true;
  }
  return Window::input(e);
}

}  // namespace platform::ui
