#pragma once
// A single-line text field: a caret, typing from key characters and text-input events,
// Backspace/Delete, Left/Right/Home/End, Enter submits. Gaining the focus asks the tree's text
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
  void set_placeholder(std::string text) { placeholder_ = std::move(text); }
  // Maximum length in code points (0: none).
  void set_max_length(int n) { max_length_ = n; }
  bool is_editable() const { return editable_; }
  void set_editable(bool on) { editable_ = on; }
  void set_font_size(int px);
  int font_size() const { return font_size_; }

  // Caret position in code points, 0..length.
  int caret() const { return caret_; }
  void set_caret(int pos);
  int length() const { return int(offsets_.size()) - 1; }

  // Inserts at the caret as typing does (emits text_changed).
  void insert_text(std::string_view utf8);
  void delete_backward();
  void delete_forward();

  StyleBox normal_style;
  StyleBox focus_style;
  Color text_color = Color::white();
  Color placeholder_color = Color(0.6f, 0.6f, 0.65f, 1);
  Color caret_color = Color(0.9f, 0.9f, 1.0f, 1);

  Signal<const std::string&> text_changed;
  Signal<const std::string&> text_submitted;

 protected:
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
  float scroll_x_ = 0;
  float caret_x_ = 0;
  bool caret_x_dirty_ = true;
  double caret_blink_start_ = 0;
  gfx::CachedText text_cache_;
  gfx::CachedText placeholder_cache_;
};

}  // namespace platform::ui
