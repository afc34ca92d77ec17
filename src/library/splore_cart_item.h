#pragma once
// A row of the BBS importer: a mark, the cart's title and author, and a button that opens the
// cart's post on the BBS. A tap (shorter than 400 ms, moving less than 25 pixels) or a confirm
// press marks or unmarks it.
//
// Look (theme type "SploreCartItem" over "Panel"): "panel", colours "focused", "marked",
// "separator" and "name".
#include "library/cart_record.h"
#include "library/list_editor_base.h"

namespace library {

class SploreCartItem : public ListEditorRow {
 public:
  static constexpr int SHORT_PRESS_THRESHOLD_MS = 400;
  static constexpr float MOVE_THRESHOLD = 25.0f;
  static constexpr const char* MARKED = "☑︎";
  static constexpr const char* UNMARKED = "⬜";

  SploreCartItem();

  // A record that is not a cart shows as an empty cart.
  void setup(const RecordPtr& record, int index) override;
  void set_font_size(int size) override;

  const CartRecord& cart() const;
  bool is_selected = false;
  void set_selected(bool on);

  ui::Label* name_label() const { return name_; }
  ui::Label* author_label() const { return author_; }
  ui::Label* mark_label() const { return mark_; }
  ui::Button* open_bbs_button() const { return open_bbs_; }

  // A tap or a confirm press (raised on the next frame).
  ui::Signal<SploreCartItem*> item_action;

 protected:
  std::string_view default_theme_type() const override { return "SploreCartItem"; }
  bool on_pointer(const ui::PointerEvent& p) override;
  bool on_input(const ui::InputEvent& e) override;
  void on_focus_changed(bool gained) override;
  void on_enter_tree() override;
  void draw(ui::DrawContext& ctx) override;

 private:
  void restyle();
  void raise_action_next_frame();

  ui::Label* mark_ = nullptr;
  ui::MarginContainer* info_ = nullptr;
  ui::Label* name_ = nullptr;
  ui::Label* author_ = nullptr;
  ui::Button* open_bbs_ = nullptr;
  std::shared_ptr<CartRecord> empty_;
  bool pressing_ = false;
  double press_time_ = 0;
  platform::Vec2 press_pos_{0, 0};
  platform::Color separator_;
  bool show_separator_ = false;
};

}  // namespace library
