#pragma once
// A single-line text field (theme type "TextField": boxes "normal", "focus"; colours "font_color",
// "font_error_color", "placeholder_color", "caret_color"; "font_size"): a caret, typing from key
// characters and text-input events, Backspace/Delete, Left/Right/Home/End, accept submits. Gaining the focus asks the tree's text
// input hook to show the system keyboard; losing it hides it.
#include <string>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/ui/control.h"
#include "platform/ui/style.h"

namespace platform::ui {

class TextField : public Control {
 public:
  explicit TextField(std::string name = {});

  const std::string& text() const { return text_; }
  // Replaces the text without a signal; the caret goes to the end.
  void set_text(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void set_placeholder(std::string text) {
    placeholder_ = std::move(text);
    mark_changed();
  }
  // Maximum length in code points (0: none).
  void set_max_length(int n) { max_length_ = n; }
  bool is_editable() const { return editable_; }
  void set_editable(bool on) { editable_ = on; }
  void set_font_size(int px);
  int font_size() const;
  // Shows the text in the error colour (a value that does not parse).
  void set_error(bool on);
  bool has_error() const { return error_; }

  // Caret position in code points, 0..length.
  int caret() const { return caret_; }
  void set_caret(int pos);
  int length() const { return int(offsets_.size()) - 1; }

  // Inserts at the caret as typing does (emits text_changed).
  void insert_text(std::string_view utf8);
  void delete_backward();
  void delete_forward();

  Signal<const std::string&> text_changed;
  Signal<const std::string&> text_submitted;

 protected:
  // The caret blinks: each change of its phase is a change to draw.
  void process(double dt) override;
  std::string_view default_theme_type() const override { return "TextField"; }
  void on_theme_changed() override;
  Vec2 content_minimum_size() const override;
  void draw(DrawContext& ctx) override;
  bool on_pointer(const PointerEvent& p) override;
  bool on_input(const InputEvent& e) override;
  void on_focus_changed(bool gained) override;

 private:
  void reindex();
  float caret_x();
  int caret_from_x(float x);
  void changed();

  std::string text_;
  std::string placeholder_;
  std::vector<std::size_t> offsets_{0};  // byte offset of each code point, plus the end
  int caret_ = 0;
  int max_length_ = 0;
  bool editable_ = true;
  int font_size_ = 16;
  StyleBox normal_style_;
  StyleBox focus_style_;
  Color text_color_, placeholder_color_, caret_color_;
  bool error_ = false;
  float scroll_x_ = 0;
  float caret_x_ = 0;
  bool caret_x_dirty_ = true;
  double caret_blink_start_ = 0;
  bool caret_drawn_ = false;  // the caret's phase at the last draw
  bool caret_phase() const;
  gfx::CachedText text_cache_;
  gfx::CachedText placeholder_cache_;
};

}  // namespace platform::ui
