/*
 * Shows the cached play statistics as a sortable list, with a reset and a window of figures by
 * file. Loading turns the statistics and metadata into StatItem records, and _apply_sort orders
 * them by the figures stored in them. The metadata is kept in metadata_ after loading because the
 * detail window, opened by a long press on a row, looks up the author there. A reset clears the
 * stored statistics and then everything the list holds of them.
 */
#include "library/stats_editor.h"

#include <algorithm>
#include <cmath>

#include "library/favourites_item.h"
#include "library/favourites_item_row.h"
#include "library/record_order.h"
#include "platform/ui/scene_tree.h"

namespace library {

using ui::Side;

namespace {

// Unchecked cast: the record must be a StatItem, as are all that _load_items_from_source makes.
const StatItem& stat_of(const RecordPtr& r) { return static_cast<const StatItem&>(*r); }

}  // namespace

StatsEditor::StatsEditor() : ListEditorBase(NAME) {
  title_label()->set_text("📊 Play Statistics");
  reset_ = footer()->add_child(widgets::UIUtils::create_pixel_button("🗑 Reset", 16));
  reset_->set_name("BtnReset");
  reset_->pressed.subscribe(this, [this] { _on_reset_pressed(); });
  watch_fixed_control(reset_);
}

void StatsEditor::_setup_sort_options() {
  ui::Selector* s = sort_control();
  s->clear();
  s->add_item("Name", NAME_SORT);
  s->add_item("Launches", LAUNCHES);
  s->add_item("Play Time", PLAY_TIME);
  // Position 2 is "Play Time"; with descending order the most played cart comes first. The caption
  // is set by hand to agree with is_ascending.
  s->select(2);
  is_ascending = false;
  direction_button()->set_text(DESCENDING_CAPTION);
}

RecordList StatsEditor::_load_items_from_source() {
  const auto stats = ActivityLogAnalyzer::cached_data();
  metadata_ = MetadataCache::cached_metadata();
  RecordList records;
  for (StatItem& item : make_stat_items(stats.get(), metadata_.get()))
    records.push_back(std::make_shared<StatItem>(std::move(item)));
  return records;
}

void StatsEditor::_apply_sort() {
  const bool asc = is_ascending;
  // Names compare in lower case, so case does not affect the order.
  auto name = [](const RecordPtr& r) { return order::lower(stat_of(r).name); };
  switch (sort_control()->item_id(sort_control()->selected())) {
    case NAME_SORT:
      // Equal names are ordered by play time, in the chosen direction.
      order::sort_by(_all_items, asc, name, [asc](const RecordPtr& a, const RecordPtr& b) {
        return order::in_direction(stat_of(a)._sort_seconds, stat_of(b)._sort_seconds, asc);
      });
      break;
    case LAUNCHES:
      // Equal counts are ordered by name, ascending whichever direction is chosen; play time below
      // does the same.
      order::sort_by(_all_items, asc, [](const RecordPtr& r) { return stat_of(r)._sort_launches; },
                     order::ascending(name));
      break;
    case PLAY_TIME:
      order::sort_by(_all_items, asc, [](const RecordPtr& r) { return stat_of(r)._sort_seconds; },
                     order::ascending(name));
      break;
    default: break;
  }
}

std::unique_ptr<ListEditorRow> StatsEditor::_instantiate_item() {
  auto row = std::make_unique<FavouritesItemRow>(false);
  FavouritesItemRow* raw = row.get();
  raw->item_long_pressed.subscribe(raw, [this](FavouritesItemRow* r) { _open_detail_window(r); });
  return row;
}

void StatsEditor::_connect_item_signals(ListEditorRow* row) {
  ListEditorBase::_connect_item_signals(row);
  // The order comes from the sort, so rows show no drag handle.
  if (auto* handle = row->find_as<ui::Control>("Content/DragHandle")) handle->hide();
}

std::string StatsEditor::_get_background_image_path(const RecordPtr& record) {
  const StatItem& item = stat_of(record);
  return local_cart_path(item.cart_id, item.filename);
}

void StatsEditor::_apply_subclass_footer_sizes(int size) { reset_->set_font_size(size); }

// These links hold with or without entries; the two boundary methods below add those that depend
// on the list.
void StatsEditor::_apply_subclass_static_focus() {
  set_focus_link(sort_control(), Side::LEFT, close_button());
  set_focus_link(close_button(), Side::BOTTOM, sort_control());
  set_focus_link(close_button(), Side::RIGHT, reset_);
  set_focus_link(reset_, Side::BOTTOM, sort_control());
  set_focus_link(reset_, Side::LEFT, close_button());
  set_focus_link(reset_, Side::RIGHT, sort_control());
}

void StatsEditor::_apply_empty_list_boundary_focus() {
  set_focus_link(sort_control(), Side::BOTTOM, reset_);
  set_focus_link(direction_button(), Side::BOTTOM, close_button());
  set_focus_link(direction_button(), Side::RIGHT, close_button());
  set_focus_link(close_button(), Side::TOP, sort_control());
  set_focus_link(close_button(), Side::LEFT, direction_button());
  set_focus_link(reset_, Side::TOP, sort_control());
}

void StatsEditor::_apply_subclass_boundary_focus(int last_entry) {
  set_focus_link_entry(close_button(), Side::TOP, last_entry);
  set_focus_link_entry(close_button(), Side::LEFT, last_entry);
  set_focus_link_entry(reset_, Side::TOP, last_entry);
}

// --- Reset ---

void StatsEditor::_on_reset_pressed() {
  // One dialog at a time: further presses do nothing while it exists.
  if (reset_dialog_) return;
  auto* dialog = widgets::UIUtils::create_confirm_dialog(
      this, "Confirm Reset", "Clear all play stats?\nThis cannot be undone.", "OK", "Cancel", false,
      [this] { confirm_reset(); },
      [this] {
        if (auto* d = reset_dialog_.get()) d->close();
      });
  if (!dialog) return;
  dialog->set_return_focus(reset_);
  reset_dialog_ = dialog;
}

void StatsEditor::confirm_reset() {
  if (auto* d = reset_dialog_.get()) d->close();
  ActivityLogAnalyzer::reset_statistics();
  // The records are dropped from every list that could bring them back, including the manual
  // order.
  _all_items.clear();
  _manual_order_cache.clear();
  current_items.clear();
  _loaded_count = 0;
  clear_end_button();
  refresh_entries();
  _rebuild_focus_chain();
  // These would otherwise still refer to a row and a record that are gone from the list.
  _last_focused_item = nullptr;
  _last_focused_record = nullptr;
  _set_item_background(nullptr);
}

// --- The figures by file ---

void StatsEditor::_open_detail_window(ListEditorRow* row) {
  // A second long press does nothing while a detail window exists.
  if (!row || detail_ || !tree()) return;
  const auto* item = dynamic_cast<const StatItem*>(row->item_data.get());
  if (!item) return;
  const platform::Vec2 view = tree()->viewport_size();
  StatsDetailWindow::Details d;
  // The font is 3% of the shorter side, but at least 14: 720 gives 21, while 400 would give 12 and
  // is raised to 14.
  d.font_size = int(std::max(14.0f, std::min(view.x, view.y) * 0.03f));
  d.sub_carts = item->sub_carts;
  // Without figures by file, the cart's totals show as a single line under its file name.
  if (d.sub_carts.empty()) d.sub_carts[item->filename] = PlayCounts{item->_sort_launches, item->_sort_seconds};
  // The author comes from the metadata, because the item's own author field holds the statistics
  // text.
  d.author = "Unknown";
  if (metadata_)
    if (auto it = metadata_->find(item->base_key); it != metadata_->end() && it->second.author)
      d.author = *it->second.author;
  d.title = item->name;
  // The window enters the tree before setup, which ends by taking the focus.
  auto* window = tree()->push_window(std::make_unique<StatsDetailWindow>());
  window->set_return_focus(row);
  window->setup(d);
  detail_ = window;
}

}  // namespace library
