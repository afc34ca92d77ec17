#pragma once
// The play statistics editor: how often and how long each cart was played, with titles from the
// metadata cache, sorted by name, launches or play time. A long press on a row opens the cart's
// figures by file; the reset button clears all statistics after a confirmation. Rows are
// favourites rows without their drag handle; nothing here changes PICO-8's files.
#include <memory>
#include <string>

#include "library/list_editor_base.h"
#include "library/metadata_cache.h"
#include "library/stat_item.h"
#include "library/stats_detail_window.h"
#include "widgets/ui_utils.h"

namespace library {

class StatsEditor : public ListEditorBase {
 public:
  static constexpr const char* NAME = "StatsEditor";
  enum Sort { NAME_SORT = 1, LAUNCHES = 3, PLAY_TIME = 4 };

  static StatsEditor* open(ui::SceneTree& tree) { return open_editor<StatsEditor>(tree); }

  StatsEditor();

  ui::Button* reset_button() const { return reset_; }
  widgets::DialogOverlay* reset_dialog() const { return reset_dialog_.get(); }
  StatsDetailWindow* detail_window() const { return detail_.get(); }
  void _on_reset_pressed();
  // Opens the figures by file of a row's record.
  void _open_detail_window(ListEditorRow* row);

 protected:
  void _setup_sort_options() override;
  RecordList _load_items_from_source() override;
  void _apply_sort() override;
  std::unique_ptr<ListEditorRow> _instantiate_item() override;
  void _connect_item_signals(ListEditorRow* row) override;
  std::string _get_background_image_path(const RecordPtr& record) override;
  void _apply_subclass_footer_sizes(int size) override;
  void _apply_subclass_static_focus() override;
  void _apply_empty_list_boundary_focus() override;
  void _apply_subclass_boundary_focus(int last_entry) override;

 private:
  void confirm_reset();

  ui::Button* reset_ = nullptr;
  ui::NodeRef<widgets::DialogOverlay> reset_dialog_;
  ui::NodeRef<StatsDetailWindow> detail_;
  // The metadata as read when the list was loaded, for the detail window.
  std::shared_ptr<const MetadataMap> metadata_;
};

}  // namespace library
