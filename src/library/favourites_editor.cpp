/*
 * Fills the shared list editor with favourites, each joined with its play counts, and writes them
 * back in the order they are held in. Sorting works on _all_items, while a drag changes
 * current_items and then has the base class take the data from what is on the screen. Any move
 * also switches the sort to "Manual". Saving and making a shortcut report their result through
 * button captions that change for a moment, or through a dialog.
 */
#include "library/favourites_editor.h"

#include <algorithm>

#include "library/activity_log_analyzer.h"
#include "library/favourites_manager.h"
#include "library/record_order.h"
#include "platform/android/bridge.h"
#include "platform/sys/files.h"
#include "platform/ui/scene_tree.h"
#include "widgets/ui_utils.h"

namespace library {

using ui::Side;

namespace {

// The cast is unchecked: it relies on _load_items_from_source() putting nothing but
// FavouriteRecord objects into the list.
const FavouriteItem& item_of(const RecordPtr& r) { return static_cast<const FavouriteRecord&>(*r).item; }

}  // namespace

FavouritesEditor::FavouritesEditor() : ListEditorBase(NAME) {
  title_label()->set_text("★ Favourites");
  save_ = footer()->add_child(widgets::UIUtils::create_pixel_button(SAVE_CAPTION, 16));
  save_->set_name("BtnSave");
  shortcut_ = footer()->add_child(widgets::UIUtils::create_pixel_button(SHORTCUT_CAPTION, 16));
  shortcut_->set_name("BtnShortcut");
  save_->pressed.subscribe(this, [this] { _on_save_pressed(); });
  shortcut_->pressed.subscribe(this, [this] { _on_shortcut_pressed(); });
  watch_fixed_control(save_);
  watch_fixed_control(shortcut_);

  // The path must match the node names that FavouritesItemRow gives itself and its children, or
  // the handle is not found.
  list()->set_drag_handle("FavouritesItem/Content/DragHandle");
  list()->set_live_reorder(true);
  list()->drag_started.subscribe(this, [this](int entry) { on_drag_started(entry); });
  list()->record_moved.subscribe(this, [this](int from, int to) { on_live_reorder(from, to); });
  list()->drag_ended.subscribe(this, [this] { on_drop(); });
}

void FavouritesEditor::_setup_sort_options() {
  ui::Selector* s = sort_control();
  s->clear();
  s->add_item("Manual", MANUAL);
  s->add_item("Name", NAME_SORT);
  s->add_item("Author", AUTHOR);
  s->add_item("Launches", LAUNCHES);
  s->add_item("Play Time", PLAY_TIME);
  // select() takes a position while _apply_sort() reads the id. The two are equal only because the
  // entries are added in the order of the Sort values, and select(MANUAL) in the drag code relies
  // on this as well.
  s->select(0);
  is_ascending = true;
  direction_button()->set_text(ASCENDING_CAPTION);
}

RecordList FavouritesEditor::_load_items_from_source() {
  RecordList records;
  for (FavouriteItem& item : FavouritesManager::load_favourites()) {
    // The counts are fetched once per load and kept in the item, so sorting by them needs no
    // further lookups.
    const PlayCounts counts = ActivityLogAnalyzer::get_cart_stats(item.cart_id, item.filename, item.key);
    item._sort_launches = double(counts.launches);
    item._sort_seconds = double(counts.seconds);
    records.push_back(std::make_shared<FavouriteRecord>(std::move(item)));
  }
  return records;
}

void FavouritesEditor::_apply_sort() {
  const int sort = sort_control()->item_id(sort_control()->selected());
  const bool asc = is_ascending;
  auto name = [](const RecordPtr& r) { return order::lower(item_of(r).name); };
  auto author = [](const RecordPtr& r) { return order::lower(item_of(r).author); };
  // The name sort hands its direction on to the tie-break by author. The other sorts break ties by
  // ascending name whichever way they run, so carts with equal launches stay in alphabetical
  // order.
  switch (sort) {
    case NAME_SORT:
      order::sort_by(_all_items, asc, name, [&](const RecordPtr& a, const RecordPtr& b) {
        return order::in_direction(author(a), author(b), asc);
      });
      break;
    case AUTHOR:
      order::sort_by(_all_items, asc, author, order::ascending(name));
      break;
    case LAUNCHES:
      order::sort_by(_all_items, asc, [](const RecordPtr& r) { return item_of(r)._sort_launches; },
                     order::ascending(name));
      break;
    case PLAY_TIME:
      order::sort_by(_all_items, asc, [](const RecordPtr& r) { return item_of(r)._sort_seconds; },
                     order::ascending(name));
      break;
    default:
      // Manual order has no key to sort by, so it is copied back from the cache; descending is the
      // same list reversed.
      _all_items = _manual_order_cache;
      if (!asc) std::reverse(_all_items.begin(), _all_items.end());
      break;
  }
}

std::unique_ptr<ListEditorRow> FavouritesEditor::_instantiate_item() {
  return std::make_unique<FavouritesItemRow>(true);
}

std::string FavouritesEditor::_get_background_image_path(const RecordPtr& record) {
  const FavouriteItem& item = item_of(record);
  return local_cart_path(item.cart_id, item.filename);
}

void FavouritesEditor::_apply_subclass_footer_sizes(int size) {
  save_->set_font_size(size);
  shortcut_->set_font_size(size);
}

void FavouritesEditor::_apply_subclass_static_focus() {
  // Going right leads from save to shortcut to the sort control, and left from the sort control
  // leads back to save. The close button is above both footer buttons.
  set_focus_link(sort_control(), Side::LEFT, save_);
  set_focus_link(close_button(), Side::BOTTOM, save_);
  set_focus_link(close_button(), Side::RIGHT, save_);
  set_focus_link(save_, Side::TOP, close_button());
  set_focus_link(save_, Side::LEFT, close_button());
  set_focus_link(save_, Side::RIGHT, shortcut_);
  set_focus_link(shortcut_, Side::TOP, close_button());
  set_focus_link(shortcut_, Side::LEFT, save_);
  set_focus_link(shortcut_, Side::RIGHT, sort_control());
}

void FavouritesEditor::_apply_empty_list_boundary_focus() {
  // Without rows there is no entry to step onto, so the sort controls and the close button link
  // straight to each other.
  set_focus_link(sort_control(), Side::BOTTOM, close_button());
  set_focus_link(direction_button(), Side::BOTTOM, close_button());
  set_focus_link(direction_button(), Side::RIGHT, close_button());
  set_focus_link(close_button(), Side::TOP, sort_control());
  set_focus_link(close_button(), Side::LEFT, direction_button());
}

void FavouritesEditor::_apply_subclass_boundary_focus(int last_entry) {
  set_focus_link_entry(close_button(), Side::TOP, last_entry);
  set_focus_link_entry(close_button(), Side::LEFT, last_entry);
}

// --- Dragging ---

void FavouritesEditor::on_drag_started(int entry) {
  // The flag is set even when the entry has no row at the moment; the casts then give null and
  // nothing is lifted.
  is_dragging_item = true;
  if (auto* e = dynamic_cast<ListEntry*>(list()->row_for_record(entry)))
    if (auto* row = dynamic_cast<FavouritesItemRow*>(e->row())) row->lift_for_drag();
}

void FavouritesEditor::on_live_reorder(int from, int to) {
  const int rows = int(current_items.size());
  if (from == to || from < 0 || to < 0 || from >= rows || to >= rows) return;
  // `to` is the position after the removal. Moving 1 to 3 in A B C D first leaves A C D, and the
  // insertion at 3 then gives A C D B.
  RecordPtr moved = current_items[std::size_t(from)];
  current_items.erase(current_items.begin() + from);
  current_items.insert(current_items.begin() + to, moved);
  // "Manual" first, so that the manual order is the order now on the screen.
  sort_control()->select(MANUAL);
  _take_data_from_visual_order();
  _rebuild_focus_chain_range(from, to);
}

void FavouritesEditor::on_drop() {
  sort_control()->select(MANUAL);
  _take_data_from_visual_order();
  is_dragging_item = false;
  // Every row is told, not just the one dropped; end_drag() returns at once for rows that are
  // neither lifted nor grabbed.
  for (std::size_t i = 0; i < list()->content()->child_count(); ++i)
    if (auto* e = dynamic_cast<ListEntry*>(list()->content()->child(i)))
      if (auto* row = dynamic_cast<FavouritesItemRow*>(e->row())) row->end_drag();
}

// --- Save and shortcut ---

void FavouritesEditor::flash_caption(ui::Button* button, const char* caption, const char* restore) {
  button->set_text(caption);
  if (ui::SceneTree* t = tree()) {
    // The button may be gone when the timer fires, hence the reference that is asked again. The
    // text is put back only if it is still `caption`, so an "Error!" set in the meantime survives.
    // Both captions are captured as bare pointers and must outlive the timer, as literals and
    // static constants do. Without a tree there is no timer, and the caption stays.
    ui::NodeRef<ui::Button> ref(button);
    t->create_timer(button, CAPTION_SECONDS, [ref, caption, restore] {
      if (ui::Button* b = ref.get(); b && b->text() == caption) b->set_text(restore);
    });
  }
}

void FavouritesEditor::_on_save_pressed() {
  std::vector<FavouriteItem> items;
  items.reserve(_all_items.size());
  // Lines are saved in the present order of _all_items, so a save made while the list is sorted by
  // name stores the name order.
  for (const RecordPtr& r : _all_items) items.push_back(item_of(r));
  if (FavouritesManager::save_favourites(items)) {
    // A later save that succeeds still marks the editor dirty, although the error caption stays.
    _is_dirty = true;
    if (!save_failed_) flash_caption(save_, "Saved!", SAVE_CAPTION);
  } else {
    save_failed_ = true;  // the caption stays until the editor closes
    save_->set_text("Error!");
  }
}

void FavouritesEditor::_on_shortcut_pressed() {
  auto* bridge = platform::android::bridge();
  if (!bridge || !_last_focused_item || !_last_focused_record) return;
  const auto* record = dynamic_cast<const FavouriteRecord*>(_last_focused_record.get());
  if (!record) return;
  const FavouriteItem& item = record->item;
  // The id serves as a check that there is something to start, and as the label of a cart without
  // a name. It prefers the file name, whereas the path below prefers the cart id.
  const std::string id = item.filename.empty() ? item.cart_id : item.filename;
  if (id.empty()) return;
  const std::string label = item.name.empty() ? id : item.name;
  // The path is handed over even if no such file exists yet; only the icon depends on the file
  // being there.
  const std::string path = local_cart_path(item.cart_id, item.filename);
  // The cart's own picture makes the launcher's icon when it is on this device.
  const std::string icon = platform::fs::is_file(path) ? path : std::string();
  if (!bridge->create_shortcut(label, path, icon)) {
    auto* dialog = widgets::UIUtils::create_message_dialog(
        this, "Shortcut not created",
        "Your default home app does not support shortcuts.\n\nSet a different home app in the Android settings and "
        "try again.",
        "OK");
    if (dialog) dialog->set_return_focus(shortcut_);
    return;
  }
  flash_caption(shortcut_, "Created!", SHORTCUT_CAPTION);
}

}  // namespace library
