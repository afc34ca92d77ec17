#pragma once
// Windows: the entries of the screen stack (scene_tree.h). A window is added at the top level
// while open, covers the viewport (full-screen windows take every pointer event that lands on
// them) and sees input before the controls. A modal window (the default) ends the road of the
// input it does not use. Each window names a default focus, taken on the next frame after it
// opens and each time it shows again (then at once too); when it closes or hides, the focus goes
// back to where it was before it opened. Closing gives a result to whoever waits for it.
//
// Popups are small modal windows (a drop-down list, a colour picker) that close on a press
// outside their content or on cancel, and give the focus back to the control that opened them.
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/style.h"

namespace platform::ui {

// Windows of this group are closed by the back request (the app's options toggle).
inline constexpr const char* GROUP_CLOSES_ON_BACK = "closes_on_back";

// Drawing layers of windows and popups: above the screens and their own layers.
inline constexpr int WINDOW_LAYER = 100;
inline constexpr int POPUP_LAYER = 1000;

class Window : public Control {
 public:
  explicit Window(std::string name = "Window", bool modal = true);

  // Gives `result` to `finished`, raises `closed`, gives the focus back and frees the window at
  // the end of the frame.
  virtual void close(int result = 0);
  // Asks the window to close, as the back rule does: an editor may first save or restart what it
  // changed (by default it just closes).
  virtual void request_close() { close(); }
  bool is_closing() const { return closing_; }
  int result() const { return result_; }
  Signal<> closed;
  Signal<int> finished;

  bool is_modal() const { return modal_; }
  void set_modal(bool on) { modal_ = on; }

  // The control that takes the focus when the window opens or shows.
  void set_default_focus(Control* c) { default_focus_ = c; }
  Control* default_focus() const { return default_focus_.get(); }
  // The default focus when it can take the focus, else (for a modal window) the first control
  // inside that can.
  Control* default_focus_target() const;
  // Where the focus goes back to when this window closes or hides (set when it opens).
  void set_return_focus(Control* c) {
    return_focus_ = c;
    return_focus_given_ = true;
  }
  Control* return_focus() const { return return_focus_.get(); }

  void set_closes_on_back(bool on);
  bool closes_on_back() const { return is_in_group(GROUP_CLOSES_ON_BACK); }

  // Filled behind the window's children (the theme's "background", transparent by default).
  void set_background(Color c) { add_theme_color_override("background", c); }
  Color background() const {
    ensure_theme();
    return background_;
  }

 protected:
  std::string_view default_theme_type() const override { return "Window"; }
  void draw(DrawContext& ctx) override;
  void on_theme_changed() override { background_ = get_theme_color("background"); }
  void on_visibility_changed() override;
  void on_exit_tree() override;

 private:
  void opened();
  void take_focus_now();
  void take_focus_later();

  NodeRef<Control> default_focus_;
  NodeRef<Control> return_focus_;
  Color background_ = Color::transparent();
  bool modal_ = true;
  bool return_focus_given_ = false;
  bool entered_before_ = false;
  bool closing_ = false;
  int result_ = 0;
};

class Popup : public Window {
 public:
  explicit Popup(std::string name = "Popup");

  // The part of the popup that is its content; a press outside it closes the popup.
  Control* content() const { return content_; }
  // Puts the content next to `anchor` (window pixels): below it when it fits, else above, kept
  // inside the viewport.
  void place_near(const Rect& anchor, float gap = 2);
  // What a caller's confirm press does while this popup is on top (a list picks its
  // highlighted row). False: nothing of its own; the focused control is activated instead.
  virtual bool confirm() { return false; }

 protected:
  std::string_view default_theme_type() const override { return "Popup"; }
  bool on_pointer(const PointerEvent& p) override;
  bool input(const InputEvent& e) override;
  void set_content(Control* c) { content_ = c; }

 private:
  Control* content_ = nullptr;
};

}  // namespace platform::ui
