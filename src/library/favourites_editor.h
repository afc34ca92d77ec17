#pragma once
// The favourites editor: PICO-8's favourites in a list that can be sorted (manual order, name,
// author, launches, play time), reordered by dragging or with a controller, saved back to
// favourites.txt, and turned into a launcher for one cart on the home screen (on the desktop a
// .desktop file that starts tindral on the cart). Saving marks the editor dirty, so closing it
// restarts PICO-8.
#include <memory>
#include <string>

#include "library/favourites_item.h"
#include "library/favourites_item_row.h"
#include "library/list_editor_base.h"

namespace library {

// A favourites line as a list record.
struct FavouriteRecord : NamedRecord {
  explicit FavouriteRecord(FavouriteItem i) : item(std::move(i)) {}
  FavouriteItem item;
  std::string row_name() const override { return item.name; }
  std::string row_author() const override { return item.author; }
};

class FavouritesEditor : public ListEditorBase {
 public:
  static constexpr const char* NAME = "FavouritesEditor";
  static constexpr const char* SAVE_CAPTION = "💾 Save";
  static constexpr const char* SHORTCUT_CAPTION = "📌 Shortcut";
  static constexpr double CAPTION_SECONDS = 1.0;
  // Sort entries (their ids are their positions).
  enum Sort { MANUAL = 0, NAME_SORT = 1, AUTHOR = 2, LAUNCHES = 3, PLAY_TIME = 4 };

  // Opens the editor (or gives the one already open).
  static FavouritesEditor* open(ui::SceneTree& tree) { return open_editor<FavouritesEditor>(tree); }

  FavouritesEditor();

  ui::Button* save_button() const { return save_; }
  ui::Button* shortcut_button() const { return shortcut_; }
  void _on_save_pressed();
  void _on_shortcut_pressed();

 protected:
  void _setup_sort_options() override;
  RecordList _load_items_from_source() override;
  void _apply_sort() override;
  std::unique_ptr<ListEditorRow> _instantiate_item() override;
  std::string _get_background_image_path(const RecordPtr& record) override;
  void _apply_subclass_footer_sizes(int size) override;
  void _apply_subclass_static_focus() override;
  void _apply_empty_list_boundary_focus() override;
  void _apply_subclass_boundary_focus(int last_entry) override;

 private:
  void on_drag_started(int entry);
  void on_live_reorder(int from, int to);
  void on_drop();
  void flash_caption(ui::Button* button, const char* caption, const char* restore);

  ui::Button* save_ = nullptr;
  ui::Button* shortcut_ = nullptr;
  bool save_failed_ = false;
};

}  // namespace library
