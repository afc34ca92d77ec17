#include "platform/ui/popup_button.h"

#include "platform/ui/scene_tree.h"

namespace platform::ui {

PopupButton::PopupButton(std::string name, std::string text) : Button(std::move(name), std::move(text)) {}

PopupButton::~PopupButton() { close_popup(); }

bool PopupButton::is_popup_open() const {
  Popup* p = popup_.get();
  return p && !p->is_closing();
}

void PopupButton::open_popup() {
  SceneTree* t = tree();
  if (!t || is_disabled() || is_popup_open()) return;
  release_hold();
  about_to_open.emit();
  if (!tree() || is_popup_open()) return;  // an observer may have moved or opened things
  std::unique_ptr<Popup> p = make_popup();
  if (!p) return;
  p->set_return_focus(this);
  Popup* added = t->push_window(std::move(p));
  popup_ = added;
  t->update_layout();
  popup_opened(*added);
  opened.emit(*added);
}

void PopupButton::close_popup() {
  if (Popup* p = popup_.get()) {
    // A button that goes away takes no focus back.
    if (!is_inside_tree() || is_going_away()) p->set_return_focus(nullptr);
    p->close();
  }
}

bool PopupButton::activate() {
  if (is_disabled()) return false;
  open_popup();
  return true;
}

void PopupButton::process(double) {
  // Hidden (itself or an ancestor) while open: the popup goes too.
  if (is_popup_open() && !is_visible_in_tree()) close_popup();
}

void PopupButton::on_exit_tree() {
  Button::on_exit_tree();
  if (Popup* p = popup_.get()) {
    p->set_return_focus(nullptr);
    p->close();
  }
}

}  // namespace platform::ui
