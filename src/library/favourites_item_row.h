#pragma once
// The favourites row (the widget of the favourites_item module; the record it shows is the
// favourites file's FavouriteItem, or a cart's play statistics): a drag handle, the name in
// title case and an author line. A row is moved by its handle, by a long press that turns into
// a drag, or by holding confirm on it with a game controller or the keyboard and pressing up or
// down (a first step at once, the next after 0.4 s, then every 0.1 s). With dragging off (the
// play statistics) a long press is reported instead.
//
// Look (theme type "FavouritesRow" over "Panel"): its "panel" box, colours "grabbed", "focused",
// "name", "author", "handle_tint" and "preview_background", and the font "grab_font" for the
// grabbed handle. A row lifted by a drag is drawn as the drag preview.
#include <string>
#include <string_view>

#include "library/list_editor_base.h"

namespace library {

// What a favourites row shows of its record.
struct NamedRecord : ListRecord {
  virtual std::string row_name() const = 0;
  virtual std::string row_author() const = 0;
};

// Underscores become spaces, a word break is put where a lower-case letter meets an upper-case
// one, everything is made lower case and the first letter of each word upper case:
// "futari_nezumi" -> "Futari Nezumi", "sceneFile" -> "Scene File", "PICOWARE" -> "Picoware".
std::string title_case(std::string_view name);

class FavouritesItemRow : public ListEditorRow {
 public:
  static constexpr int LONG_PRESS_DURATION_MS = 700;
  // How far the row may move on the screen (the list scrolled) during a long press.
  static constexpr float LONG_PRESS_SCROLL_LIMIT = 10;
  static constexpr const char* HANDLE = " ☰ ";
  static constexpr const char* GRABBED_HANDLE = "↕️";

  explicit FavouritesItemRow(bool drag_enabled = true);

  void setup(const RecordPtr& record, int index) override;
  void set_font_size(int size) override;
  bool offers_move_step() const override { return true; }

  // The list picked the row up (by its handle, or after a long press): it is grabbed and drawn
  // as the drag preview while it follows the pointer.
  void lift_for_drag();
  // The drag is over: a grabbed row is released and restyled.
  void end_drag();

  bool drag_enabled;
  bool is_grabbed = false;
  bool _grabbed_by_controller = false;
  double _repeat_delay = 0.4;
  double _repeat_interval = 0.1;
  float _long_press_move_threshold = 20.0f;
  int _current_font_size = 0;
  bool is_lifted() const { return lifted_; }
  bool is_checking_long_press() const { return checking_; }

  ui::Label* drag_handle() const { return handle_; }
  ui::Label* name_label() const { return name_; }
  ui::Label* author_label() const { return author_; }
  ui::HBox* content() const { return content_; }

  // With dragging off: a long press on the row.
  ui::Signal<FavouritesItemRow*> item_long_pressed;

 protected:
  std::string_view default_theme_type() const override { return "FavouritesRow"; }
  bool on_pointer(const ui::PointerEvent& p) override;
  bool on_input(const ui::InputEvent& e) override;
  void on_focus_changed(bool gained) override;
  void on_enter_tree() override;
  void process(double dt) override;

 private:
  void restyle();
  void controller_grab(double dt);
  void release_controller_grab();

  ui::HBox* content_ = nullptr;
  ui::Label* handle_ = nullptr;
  ui::VBox* texts_ = nullptr;
  ui::Label* name_ = nullptr;
  ui::Label* author_ = nullptr;
  bool lifted_ = false;
  bool threshold_set_ = false;
  // Long press.
  bool checking_ = false;
  double press_time_ = 0;
  platform::Vec2 press_pos_{0, 0};
  platform::Vec2 press_row_pos_{0, 0};
  // Controller grab.
  bool was_held_ = false;
  int last_direction_ = 0;
  double repeat_timer_ = 0;
};

}  // namespace library
