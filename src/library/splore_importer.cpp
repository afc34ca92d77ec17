/*
 * Lists carts from two sources: the files PICO-8 has already downloaded, read on a worker thread,
 * and BBS listing pages fetched over HTTP. Both fill _all_items, which _load_items_from_source
 * hands to the base list. _current_offset, _current_username and _current_type carry a search from
 * one page to the next. Marks are kept as record pointers in marked_, apart from the rows, and are
 * turned back into carts through current_items when the user imports or copies.
 */
#include "library/splore_importer.h"

#include <cstdio>

#include "library/bbs_addresses.h"
#include "library/downloaded_carts.h"
#include "library/favourites_import.h"
#include "library/favourites_item.h"
#include "library/listing_sheet.h"
#include "library/metadata_cache.h"
#include "platform/android/bridge.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "widgets/ui_utils.h"

namespace library {

namespace fs = platform::fs;
using ui::Side;

namespace {

// The cast is unchecked, so the record must be non-null and a CartRecord, as are those this class
// puts into its lists.
const CartRecord& cart_of(const RecordPtr& r) { return static_cast<const CartRecord&>(*r); }

// The default covers LIKED and any id that is not listed.
const char* type_name(int id) {
  switch (id) {
    case SploreImporter::FAVOURITES: return "fav";
    case SploreImporter::BY_AUTHOR: return "by";
    default: return "like";
  }
}

std::string remove_all(std::string s, const std::string& what) {
  for (std::size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
  return s;
}

// Where the folder chooser starts without a remembered folder: the device's shared storage (on
// the desktop the chooser's own start, the documents folder, as "/sdcard" is not there).
constexpr const char* DEFAULT_COPY_START = "/sdcard";

}  // namespace

SploreImporter::SploreImporter() : ListEditorBase(NAME) {
  _items_per_page = PAGE_SIZE;
  title_label()->set_text("🌐 BBS Importer");

  // The header: the user name, the search type (the list's sort control) and the search.
  sort_label()->hide();
  direction_button()->hide();
  // Positions 0 and 1 put the label and the field ahead of the controls already in the row.
  user_label_ = sort_buttons()->add_child(std::make_unique<ui::Label>("LabelUser", "User:"), 0);
  user_label_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  username_ = sort_buttons()->add_child(std::make_unique<ui::TextField>("InputUsername"), 1);
  username_->set_placeholder("Username");
  username_->set_focus_mode(ui::FocusMode::ALL);
  ui::Selector* type = type_control();
  type->add_item("Liked by", LIKED);
  type->add_item("Favourites of", FAVOURITES);
  type->add_item("By author", BY_AUTHOR);
  type->select(0);
  search_ = sort_buttons()->add_child(widgets::UIUtils::create_pixel_button(SEARCH_CAPTION, 16));
  search_->set_name("BtnSearch");

  clear_ = footer()->add_child(widgets::UIUtils::create_pixel_button("Clear", 16));
  clear_->set_name("BtnClearSelection");
  import_ = footer()->add_child(widgets::UIUtils::create_pixel_button("★ Import", 16));
  import_->set_name("BtnImportSelected");
  copy_ = footer()->add_child(widgets::UIUtils::create_pixel_button("📁 Copy", 16));
  copy_->set_name("BtnCopyToFolder");

  search_->pressed.subscribe(this, [this] { _on_search(); });
  import_->pressed.subscribe(this, [this] { _on_import_selected(); });
  copy_->pressed.subscribe(this, [this] { _on_copy_to_folder(); });
  clear_->pressed.subscribe(this, [this] { _on_clear_selection(); });
  username_->text_submitted.subscribe(this, [this](const std::string&) { _on_search(); });
  username_->focus_exited.subscribe(this, [this] { hide_keyboard(); });
  // Focus by any road is a tap on the field: the caret at the end (the field asks for the keyboard).
  username_->focus_entered.subscribe(this, [this] { username_->set_caret(username_->length()); });
  type->item_selected.subscribe(this, [this](int i) { on_type_selected(i); });
  for (ui::Control* c : {static_cast<ui::Control*>(username_), static_cast<ui::Control*>(search_),
                         static_cast<ui::Control*>(clear_), static_cast<ui::Control*>(import_),
                         static_cast<ui::Control*>(copy_)})
    watch_fixed_control(c);
  set_default_focus(username_);
}

// An empty _current_username means that no search has been made, so the downloaded carts are
// listed; otherwise the search results stay.
void SploreImporter::_opened() {
  if (_current_username.empty()) _load_downloaded_carts();
}

// The handler changes the set first and then shows what the set says, so the row and marked_
// cannot drift apart.
std::unique_ptr<ListEditorRow> SploreImporter::_instantiate_item() {
  auto row = std::make_unique<SploreCartItem>();
  row->item_action.subscribe(row.get(), [this](SploreCartItem* r) {
    toggle_mark(r->item_data.get());
    r->set_selected(is_marked(r->item_data.get()));
  });
  return row;
}

// A row's is_selected is only a copy of the mark, so it is set again from marked_ for the record
// the row now shows.
void SploreImporter::_on_row_bound(ListEditorRow* row) {
  if (auto* item = dynamic_cast<SploreCartItem*>(row)) item->set_selected(is_marked(row->item_data.get()));
}

// The set holds bare pointers that do not keep records alive. A pointer left from an old list
// could match a new record at the same address.
void SploreImporter::_on_rows_rebuilt() { marked_.clear(); }

void SploreImporter::toggle_mark(const ListRecord* record) {
  if (!record) return;
  // erase returns the number of entries removed, so 0 means the record was unmarked and has to be
  // added.
  if (!marked_.erase(record)) marked_.insert(record);
}

// Walking current_items instead of the set gives list order and never follows a pointer from
// marked_. The results are valid only as long as the list holds its records.
std::vector<const CartRecord*> SploreImporter::marked_records() const {
  std::vector<const CartRecord*> out;
  for (const RecordPtr& r : current_items)
    if (marked_.contains(r.get())) out.push_back(&cart_of(r));
  return out;
}

// A null record, a record of another type and a cart without a thumbnail all clear the background.
void SploreImporter::_set_item_background(const RecordPtr& record) {
  const auto* cart = dynamic_cast<const CartRecord*>(record.get());
  show_background(cart && cart->thumbnail ? texture_of(*cart->thumbnail) : nullptr);
}

void SploreImporter::_grab_initial_focus() { simulate_tap(username_); }

void SploreImporter::_on_item_request_move_step(int direction, ListEditorRow* row) {
  (void)direction;
  (void)row;  // the order is the BBS's
}

// This changes captions only; the type takes effect when _on_search reads the selector.
void SploreImporter::on_type_selected(int index) {
  const bool by = type_control()->item_id(index) == BY_AUTHOR;
  username_->set_placeholder(by ? "Author" : "Username");
  user_label_->set_text(by ? "Author:" : "User:");
}

// Asks both the scene tree and the Android bridge, as either may be absent.
void SploreImporter::hide_keyboard() {
  if (ui::SceneTree* t = tree()) t->request_text_input(false, "");
  if (auto* bridge = platform::android::bridge()) bridge->hide_keyboard();
}

void SploreImporter::set_search_busy(bool busy) {
  search_->set_disabled(busy);
  search_->set_text(busy ? BUSY_CAPTION : SEARCH_CAPTION);
}

// --- The downloaded carts ---

void SploreImporter::_load_downloaded_carts() {
  // The list is emptied at once, together with the marks that point into it, and stays empty until
  // on_downloaded_listed delivers the carts.
  set_search_busy(true);
  _all_items.clear();
  current_items.clear();
  _loaded_count = 0;
  marked_.clear();
  clear_end_button();
  refresh_entries();
  _rebuild_focus_chain();
  const std::string folder = MetadataCache::get_pico8_data_path();
  // The editor may be destroyed while the files are being listed. The worker uses only its copy of
  // the folder and passes "this" on untouched; the lifetime is checked on the UI thread before the
  // editor is called.
  std::weak_ptr<const void> life = lifetime();
  platform::WorkerPool::shared().submit([this, life, folder] {
    std::vector<std::string> paths = list_nfo_paths(folder);
    platform::post_to_ui([this, life, paths = std::move(paths)] {
      if (!life.expired()) on_downloaded_listed(paths);
    });
  });
}

// Runs on the UI thread. A path that yields no cart is skipped, so the list can be shorter than
// paths.
void SploreImporter::on_downloaded_listed(const std::vector<std::string>& paths) {
  RecordList carts;
  for (const std::string& path : paths)
    if (auto cart = downloaded_cart(path)) carts.push_back(std::make_shared<CartRecord>(std::move(*cart)));
  _all_items = std::move(carts);
  _current_offset = int(_all_items.size());
  set_search_busy(false);
  _load_data();
}

// --- Searching ---

void SploreImporter::_on_search() {
  const std::string user(trim(username_->text()));
  if (user.empty()) return;
  hide_keyboard();
  // The user and type are stored here because "Load More" continues this search, even if the field
  // or the selector has changed since.
  _current_username = user;
  _current_type = type_name(type_control()->item_id(type_control()->selected()));
  // The offset and _all_items start afresh for the first page. current_items still holds the old
  // records, so marks on them stay valid while the request runs.
  _current_offset = 0;
  _is_loading_more = false;
  _all_items.clear();
  copy_->set_disabled(true);  // network carts have no files here
  _request_page(_current_username, _current_type, 0);
}

void SploreImporter::_request_page(const std::string& user, const std::string& type, int offset) {
  const std::string url = listing_request_url(type, user, offset);
  set_search_busy(true);
  if (request_.in_flight()) {
    platform::log("SploreImporter: cannot send " + url + ": a request is in flight");
    set_search_busy(false);
    return;
  }
  request_ = platform::http_get(url, [this](platform::HttpResponse r) { on_response(std::move(r)); });
  // A request that could not start ends the busy state here instead of in on_response.
  if (!request_.started()) {
    platform::log("SploreImporter: cannot send " + url + ": " + request_.start_error());
    request_.cancel();
    set_search_busy(false);
  }
}

void SploreImporter::on_response(platform::HttpResponse r) {
  set_search_busy(false);
  if (r.result != platform::HttpResult::SUCCESS || r.status != 200) {
    char line[96];
    std::snprintf(line, sizeof line, "BBS request failed. Result: %d, HTTP: %d", int(r.result), int(r.status));
    platform::log(line);
    return;
  }
  // The span only borrows the bytes of r.body, which lives until this method returns.
  std::vector<CartRecord> carts = decode_listing_sheet(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r.body.data()), r.body.size()));
  // Counted before append_page takes the vector, because the full-page test below needs the
  // number.
  const std::size_t received = carts.size();
  if (_is_loading_more) {
    append_page(std::move(carts));
  } else {
    // _on_search has emptied _all_items, so the first page becomes the whole list.
    for (CartRecord& c : carts) _all_items.push_back(std::make_shared<CartRecord>(std::move(c)));
    _current_offset += int(received);
    _load_data();
  }
  _is_loading_more = false;
  // A full page means there may be more. With 70 results the pages hold 32, 32 and 6 carts, the
  // offset goes 0, 32, 64, 70, and the button shows after the first two. With exactly 64 it shows
  // after the second page too, and the empty third page removes it.
  if (received == std::size_t(PAGE_SIZE)) {
    // This must follow append_page, which clears the button of the same name.
    set_end_button(NETWORK_LOAD_MORE, "⬇ Load More", false, true);
    refresh_entries();
    _rebuild_focus_chain();
  }
}

// Extends the list in place instead of loading it again, so the records already shown, and the
// marks pointing to them, remain. Both lists share each new record.
void SploreImporter::append_page(std::vector<CartRecord> carts) {
  if (end_button_name() == NETWORK_LOAD_MORE) clear_end_button();
  _current_offset += int(carts.size());
  for (CartRecord& c : carts) {
    auto record = std::make_shared<CartRecord>(std::move(c));
    _all_items.push_back(record);
    current_items.push_back(record);
  }
  // Every record is already in current_items, so the whole list counts as loaded.
  _loaded_count = int(_all_items.size());
  refresh_entries();
  _rebuild_focus_chain();
}

void SploreImporter::_on_end_button_pressed() {
  // Any other end button belongs to the base list and its own handling.
  if (end_button_name() != NETWORK_LOAD_MORE) {
    ListEditorBase::_on_end_button_pressed();
    return;
  }
  set_end_button(NETWORK_LOAD_MORE, "⏳ Loading...", true, true);
  refresh_entries();
  // Tells on_response to append the page instead of treating it as the first one of a search.
  _is_loading_more = true;
  _request_page(_current_username, _current_type, _current_offset);
}

// --- Marks, import and copy ---

void SploreImporter::_on_clear_selection() {
  marked_.clear();
  // Each row keeps its own copy of the mark, so emptying the set alone would leave the old marks
  // on screen.
  list()->refresh();
}

void SploreImporter::show_message(const std::string& title, const std::string& text) {
  if (auto* dialog = widgets::UIUtils::create_message_dialog(this, title, text, "OK"))
    dialog->set_return_focus(close_button());
}

void SploreImporter::_on_import_selected() {
  const std::vector<const CartRecord*> selection = marked_records();
  if (selection.empty()) {
    show_message("None Selected", "No carts selected");
    return;
  }
  const ImportOutcome out = import_into_favourites(selection);
  char text[160];
  switch (out.kind) {
    case ImportOutcome::Kind::NOTHING_NEW:
      show_message("No Action", "✓ Already in list");
      break;
    case ImportOutcome::Kind::BACKUP_FAILED:
      std::snprintf(text, sizeof text, "❌ Could not create backup of favourites.txt (error %d).\nImport aborted.",
                    out.error_code);
      show_message("Backup Failed", text);
      break;
    case ImportOutcome::Kind::WRITE_FAILED:
      show_message("Failed", "❌ Could not open favourites.txt for writing.");
      break;
    case ImportOutcome::Kind::IMPORTED:
      // Set only when new entries were written; the other outcomes leave the flag as it was.
      _is_dirty = true;
      std::snprintf(text, sizeof text, "✓ Imported %d!\n Already in list: %d", out.imported, out.already_listed);
      show_message("Imported carts", text);
      break;
  }
}

void SploreImporter::_on_copy_to_folder() {
  // The method is public, so it checks for itself that copying is enabled, which a search turns
  // off.
  if (copy_->is_disabled() || !tree()) return;
  std::string start = runtime::PicoBootManager::get_setting("settings", "target_copy_path", "").as_string();
  if (start.empty()) start = DEFAULT_COPY_START;
  // The chooser answers later, when the editor may already be gone.
  std::weak_ptr<const void> life = lifetime();
  picker_.open_folder(tree(), "Select Target Folder", start, [this, life](const std::string& chosen) {
    if (life.expired()) return;
    const std::string folder = remove_all(runtime::PicoBootManager::sanitize_uri(chosen), "file://");
    // Remembered before copying, so the next chooser starts here even if nothing was marked or a
    // copy failed.
    runtime::PicoBootManager::set_setting("settings", "target_copy_path", folder);
    copy_marked_to(folder);
  });
}

// The marks are read when the folder has been chosen, not when the chooser opens. A cart that
// fails is counted and the rest still go ahead.
void SploreImporter::copy_marked_to(const std::string& folder) {
  const std::vector<const CartRecord*> selection = marked_records();
  if (selection.empty()) {
    show_message("None Selected", "No carts selected");
    return;
  }
  int copied = 0, failed = 0;
  for (const CartRecord* cart : selection) {
    const std::string source = downloaded_cart_picture(*cart);
    // A cart without a local picture file counts as failed, without a log line.
    if (source.empty() || !fs::is_file(source)) {
      ++failed;
      continue;
    }
    const std::string target = fs::join(folder, fs::file_name(source));
    std::string error;
    int code = 0;
    if (fs::copy_file(source, target, &error, &code)) {
      ++copied;
    } else {
      ++failed;
      platform::log("SploreImporter: copy of " + source + " to " + target + " failed (error " + std::to_string(code) +
                    "): " + error);
    }
  }
  char text[96];
  std::snprintf(text, sizeof text, "Copied: %d\n Failed %d\n", copied, failed);
  show_message("Copy Results", text);
}

// --- Sizes and focus ---

void SploreImporter::_apply_subclass_footer_sizes(int size) {
  // Everything scales with the font size: at 20 the buttons are at least 30 high, the name field
  // 240 by 36, and the type and search controls 50 wide.
  for (ui::Button* b : {close_button(), clear_, import_, copy_}) {
    b->set_font_size(size);
    b->set_custom_minimum_size({0, float(size) * 1.5f});
  }
  user_label_->set_font_size(size);
  username_->set_font_size(size);
  username_->set_custom_minimum_size({float(size) * 12.0f, float(size) * 1.8f});
  type_control()->set_font_size(size);
  type_control()->set_list_font_size(size);
  type_control()->set_custom_minimum_size({float(size) * 2.5f, 0});
  search_->set_font_size(size);
  search_->set_custom_minimum_size({float(size) * 2.5f, 0});
}

// Going right leads from the name field through type to search, and from the close button through
// clear, import and copy back to the name field. The footer's TOP links here suit a list without
// entries; _apply_subclass_boundary_focus points them at the last entry.
void SploreImporter::_apply_subclass_static_focus() {
  set_focus_link(username_, Side::LEFT, copy_);
  set_focus_link(username_, Side::RIGHT, type_control());
  set_focus_link(type_control(), Side::LEFT, username_);
  set_focus_link(type_control(), Side::RIGHT, search_);
  set_focus_link(search_, Side::LEFT, type_control());
  set_focus_link(close_button(), Side::TOP, username_);
  set_focus_link(close_button(), Side::LEFT, search_);
  set_focus_link(close_button(), Side::RIGHT, clear_);
  set_focus_link(clear_, Side::TOP, search_);
  set_focus_link(clear_, Side::LEFT, close_button());
  set_focus_link(clear_, Side::RIGHT, import_);
  set_focus_link(import_, Side::TOP, search_);
  set_focus_link(import_, Side::LEFT, clear_);
  set_focus_link(import_, Side::RIGHT, copy_);
  set_focus_link(copy_, Side::TOP, search_);
  set_focus_link(copy_, Side::LEFT, import_);
  set_focus_link(copy_, Side::RIGHT, username_);
}

// With no entries between them, the header leads straight down to the close button.
void SploreImporter::_apply_empty_list_boundary_focus() {
  for (ui::Control* c : {static_cast<ui::Control*>(username_), static_cast<ui::Control*>(type_control()),
                         static_cast<ui::Control*>(search_)})
    set_focus_link(c, Side::BOTTOM, close_button());
}

// Down from the header enters the list at entry 0, and up from the footer enters it at the last
// entry.
void SploreImporter::_apply_subclass_boundary_focus(int last_entry) {
  for (ui::Control* c : {static_cast<ui::Control*>(username_), static_cast<ui::Control*>(type_control()),
                         static_cast<ui::Control*>(search_)})
    set_focus_link_entry(c, Side::BOTTOM, 0);
  for (ui::Control* c : {clear_, import_, copy_}) set_focus_link_entry(c, Side::TOP, last_entry);
  set_focus_link_entry(close_button(), Side::TOP, last_entry);
  set_focus_link_entry(close_button(), Side::LEFT, last_entry);
}

void SploreImporter::_update_focus_for_index(int index) {
  // The base sets its links first, so the ones below replace them.
  ListEditorBase::_update_focus_for_index(index);
  if (ui::Control* c = entry_control(index)) {
    c->set_focus_neighbour(Side::LEFT, search_);
    // Only the first entry leads up into the header; the others keep the base's link.
    if (index == 0) c->set_focus_neighbour(Side::TOP, type_control());
  }
}

}  // namespace library
