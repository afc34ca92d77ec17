#pragma once
// The BBS importer: lists the carts PICO-8 has already downloaded, or searches the BBS for the
// carts a user liked, a user's favourites or the carts by an author (a page of 32 at a time),
// and adds the marked carts to PICO-8's favourites or copies the marked downloaded carts into a
// folder. An import marks the editor dirty, so closing it restarts PICO-8.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/cart_record.h"
#include "library/list_editor_base.h"
#include "library/splore_cart_item.h"
#include "platform/net/http.h"
#include "runtime/boot/zip_picker.h"

namespace library {

class SploreImporter : public ListEditorBase {
 public:
  static constexpr const char* NAME = "SploreImporter";
  static constexpr int PAGE_SIZE = 32;
  static constexpr const char* NETWORK_LOAD_MORE = "NetworkLoadMoreBtn";
  static constexpr const char* SEARCH_CAPTION = "🔍";
  static constexpr const char* BUSY_CAPTION = "⏳";
  // The type entries (ids = positions): the search types "like", "fav" and "by".
  enum Type { LIKED = 0, FAVOURITES = 1, BY_AUTHOR = 2 };

  static SploreImporter* open(ui::SceneTree& tree) { return open_editor<SploreImporter>(tree); }

  SploreImporter();

  std::string _current_username;
  std::string _current_type;
  int _current_offset = 0;
  bool _is_loading_more = false;

  ui::Label* user_label() const { return user_label_; }
  ui::TextField* username_field() const { return username_; }
  ui::Selector* type_control() const { return sort_control(); }
  ui::Button* search_button() const { return search_; }
  ui::Button* import_button() const { return import_; }
  ui::Button* copy_button() const { return copy_; }
  ui::Button* clear_button() const { return clear_; }
  const platform::HttpRequest& request() const { return request_; }  // "SploreRequest"
  runtime::ZipPicker& folder_picker() { return picker_; }

  // The marked records, in list order.
  std::vector<const CartRecord*> marked_records() const;
  bool is_marked(const ListRecord* record) const { return marked_.contains(record); }
  void toggle_mark(const ListRecord* record);

  void _load_downloaded_carts();
  void _on_search();
  void _request_page(const std::string& user, const std::string& type, int offset);
  void _on_import_selected();
  void _on_copy_to_folder();
  void _on_clear_selection();

 protected:
  RecordList _load_items_from_source() override { return _all_items; }
  std::unique_ptr<ListEditorRow> _instantiate_item() override;
  void _set_item_background(const RecordPtr& record) override;
  void _grab_initial_focus() override;
  void _on_item_request_move_step(int direction, ListEditorRow* row) override;
  void _on_end_button_pressed() override;
  void _on_row_bound(ListEditorRow* row) override;
  void _on_rows_rebuilt() override;
  void _apply_subclass_footer_sizes(int size) override;
  void _apply_subclass_static_focus() override;
  void _apply_empty_list_boundary_focus() override;
  void _apply_subclass_boundary_focus(int last_entry) override;
  void _update_focus_for_index(int index) override;
  void _opened() override;

 private:
  void on_downloaded_listed(const std::vector<std::string>& paths);
  void on_response(platform::HttpResponse response);
  void append_page(std::vector<CartRecord> carts);
  void on_type_selected(int index);
  void set_search_busy(bool busy);
  void hide_keyboard();
  void copy_marked_to(const std::string& folder);
  void show_message(const std::string& title, const std::string& text);

  ui::Label* user_label_ = nullptr;
  ui::TextField* username_ = nullptr;
  ui::Button* search_ = nullptr;
  ui::Button* clear_ = nullptr;
  ui::Button* import_ = nullptr;
  ui::Button* copy_ = nullptr;
  platform::HttpRequest request_;
  runtime::ZipPicker picker_;
  std::set<const ListRecord*> marked_;
};

}  // namespace library
