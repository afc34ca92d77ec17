#include "platform/ui/window.h"

#include <algorithm>

#include "platform/ui/scene_tree.h"

namespace platform::ui {

Window::Window(std::string name) : Control(std::move(name)) {
  set_anchors_preset(AnchorPreset::FULL_RECT);
  set_pointer_filter(PointerFilter::STOP);
  set_draw_layer(WINDOW_LAYER);
  set_input_enabled(true);
}

void Window::close() {
  if (closing_) return;
  closing_ = true;
  closed.emit();
  queue_free();
}

void Window::set_closes_on_back(bool on) {
  if (on)
    add_to_group(GROUP_CLOSES_ON_BACK);
  else
    remove_from_group(GROUP_CLOSES_ON_BACK);
}

void Window::draw(DrawContext& ctx) {
  if (background_.a > 0) ctx.fill_rect(local_rect(), background_);
}

// --- Popup ---

Popup::Popup(std::string name) : Window(std::move(name)) {
  set_draw_layer(POPUP_LAYER);
  panel_style_ = StyleBox::flat(Color(0.12f, 0.12f, 0.15f, 0.98f), 4).with_border(Color(0.45f, 0.45f, 0.5f, 1), 1);
}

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

void Popup::set_return_focus(Control* c) {
  return_focus_ = c;
  return_life_ = c ? c->lifetime() : std::weak_ptr<const void>();
}

void Popup::close() {
  if (is_closing()) return;
  Control* back = return_life_.expired() ? nullptr : return_focus_;
  SceneTree* t = tree();
  Window::close();
  if (t && back && back->tree() == t) {
    // The window is still in the tree until the frame ends: leave its scope now.
    if (Control* f = t->focus_owner(); !f || is_ancestor_of(f) || f == this) back->grab_focus();
  }
}

bool Popup::on_pointer(const PointerEvent& p) {
  // Presses that reach the popup itself missed its content.
  if (p.kind == PointerEvent::Kind::PRESS) close();
  return true;
}

bool Popup::on_input(const InputEvent& e) {
  (void)e;
  return false;
}

bool Popup::input(const InputEvent& e) {
  if (is_closing()) return false;
  if (const auto* k = input::as<input::KeyEvent>(e); k && k->name == "Escape") {
    if (k->pressed) close();
    return true;
  }
  return Window::input(e);
}

}  // namespace platform::ui
