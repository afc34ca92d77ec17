#pragma once
// A selector: a button showing the chosen item that opens a drop-down list as a popup at the top
// level. In the list the up and down actions (keys, d-pad, stick) move the highlight, accept
// picks, cancel closes; a tap picks an item, a press outside closes. The list's look is the
// theme type "SelectorList" (colours "highlight", "selected", "scrollbar", "font_color") on the
// popup's "panel".
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/node_ref.h"
#include "platform/ui/popup_button.h"
#include "platform/ui/window.h"

namespace platform::ui {

class Selector;

// The list shown by an open selector.
class SelectorList : public Control {
 public:
  SelectorList(Selector* owner, int font_size, float row_height, float width, float max_height);

  int highlighted() const { return highlighted_; }
  void set_highlighted(int i);
  // Moves the highlight by `delta` rows (clamped) and keeps it in view.
  void move_highlight(int delta);
  // Picks the highlighted item: the selector chooses it and the list closes.
  void pick_highlighted();
  int item_count() const;
  float row_height() const { return row_h_; }
  float scroll() const { return scroll_; }
  // Row under a point in local units, or -1.
  int row_at(Vec2 local) const;

 protected:
  std::string_view default_theme_type() const override { return "SelectorList"; }
  void on_theme_changed() override;
  void draw(DrawContext& ctx) override;
  bool on_pointer(const PointerEvent& p) override;
  Vec2 content_minimum_size() const override;

 private:
  void keep_in_view();
  Selector* owner() const { return owner_.get(); }

  NodeRef<Selector> owner_;
  StyleBox panel_;
  Color highlight_, selected_, scrollbar_, font_color_;
  int font_size_;
  float row_h_;
  float width_;
  float max_h_;
  int highlighted_ = 0;
  float scroll_ = 0;
  int press_row_ = -1;
  int press_pointer_ = -1;
  Vec2 press_pos_{0, 0};
  float press_scroll_ = 0;
  bool dragging_ = false;
  std::vector<gfx::CachedText> texts_;
};

class SelectorPopup : public Popup {
 public:
  SelectorPopup(Selector* owner, int font_size, float row_height, float width, float max_height);
  SelectorList* list() const { return list_; }
  bool confirm() override;

 protected:
  bool input(const InputEvent& e) override;

 private:
  SelectorList* list_;
};

class Selector : public PopupButton {
 public:
  explicit Selector(std::string name = {});

  void add_item(std::string text, int id = -1);
  void set_item_text(int index, std::string text);
  void remove_item(int index);
  void clear();
  int item_count() const { return int(items_.size()); }
  const std::string& item_text(int index) const;
  int item_id(int index) const;
  int index_of_id(int id) const;

  // The chosen item, -1 for none.
  int selected() const { return selected_; }
  // Shows item `index` as chosen without a signal (-1: none).
  void select(int index);
  // Chooses as the user does: selects and emits item_selected (also when it was chosen already).
  void choose(int index);
  std::string selected_text() const;

  void open_list() { open_popup(); }
  void close_list() { close_popup(); }
  bool is_list_open() const { return is_popup_open(); }
  SelectorPopup* popup() const { return static_cast<SelectorPopup*>(popup_window()); }

  // Font size of the list rows (0: the button's).
  void set_list_font_size(int px) { list_font_size_ = px; }

  Signal<int> item_selected;

 protected:
  std::string_view default_theme_type() const override { return "Selector"; }
  std::unique_ptr<Popup> make_popup() override;
  void popup_opened(Popup& popup) override;
  void draw(DrawContext& ctx) override;
  Vec2 content_minimum_size() const override;

 private:
  friend class SelectorList;
  struct Item {
    std::string text;
    int id;
  };
  void refresh_text();

  std::vector<Item> items_;
  int selected_ = -1;
  int list_font_size_ = 0;
};

}  // namespace platform::ui
