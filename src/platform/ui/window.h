#pragma once
// Full-screen windows: added at the top level while open, they cover the viewport, take every
// pointer event that lands on them and see input before the controls. Popups are small windows
// (a drop-down list, a colour picker) that close on a press outside their content or on Escape
// and give the focus back to the control that opened them.
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/style.h"

namespace platform::ui {

// Windows of this group are closed by the back request (the app's options toggle).
inline constexpr const char* GROUP_CLOSES_ON_BACK = "closes_on_back";

// Drawing layers of windows and popups: above the screens and their own layers.
inline constexpr int WINDOW_LAYER = 100;
inline constexpr int POPUP_LAYER = 1000;

class Window : public Control {
 public:
  explicit Window(std::string name = "Window");

  // Raises `closed`, then frees the window at the end of the frame.
  virtual void close();
  bool is_closing() const { return closing_; }
  Signal<> closed;

  void set_closes_on_back(bool on);
  bool closes_on_back() const { return is_in_group(GROUP_CLOSES_ON_BACK); }

  // Filled behind the window's children (transparent by default).
  void set_background(Color c) { background_ = c; }
  Color background() const { return background_; }

 protected:
  void draw(DrawContext& ctx) override;

 private:
  Color background_ = Color::transparent();
  bool closing_ = false;
};

class Popup : public Window {
 public:
  explicit Popup(std::string name = "Popup");

  // The part of the popup that is its content; a press outside it closes the popup.
  Control* content() const { return content_; }
  // Puts the content next to `anchor` (window pixels): below it when it fits, else above, kept
  // inside the viewport.
  void place_near(const Rect& anchor, float gap = 2);
  // The control that gets the focus back when the popup closes.
  void set_return_focus(Control* c);
  void close() override;
  // What a caller's confirm press does while this popup is on top (a list picks its
  // highlighted row). False: nothing of its own; the focused control is activated instead.
  virtual bool confirm() { return false; }

  StyleBox& panel_style() { return panel_style_; }

 protected:
  bool on_pointer(const PointerEvent& p) override;
  bool on_input(const InputEvent& e) override;
  bool input(const InputEvent& e) override;
  void set_content(Control* c) { content_ = c; }

 private:
  Control* content_ = nullptr;
  std::weak_ptr<const void> return_life_;
  Control* return_focus_ = nullptr;
  StyleBox panel_style_;
};

}  // namespace platform::ui
