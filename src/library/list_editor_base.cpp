/*
 * Shows a long record list through a small pool of reused row widgets, with sorting, paging, row
 * moves and key or controller focus. The source fills _all_items, which is sorted; current_items
 * is the part loaded so far, and an optional end button counts as one more entry behind it.
 * Changes go to these vectors first, then the list gets the new entry count, bind_entry fills the
 * widgets and the focus links are rebuilt. Because widgets are reused, links into the list are
 * kept as entry numbers and looked up on the key press. Opening blocks the console's input, and
 * leaving after on_close lifts the block with a delay.
 */
#include "library/list_editor_base.h"

#include <algorithm>
#include <cmath>

#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"
#include "platform/ui/scene_tree.h"
#include "runtime/video_streamer.h"
#include "widgets/ui_utils.h"

namespace library {

namespace pin = platform::input;
using platform::Vec2;
using ui::Side;

namespace {

// Must differ from -1, which resolve_entry gives for LAST_ENTRY on an empty list: that is still a
// link, though focus_entry then does nothing.
constexpr int NO_LINK = -2;
constexpr float UNKNOWN_FONT_BUTTON_HEIGHT = 60;
// Seconds a direction must be held before the first move step, and between the steps after it; see
// repeat_gate.
constexpr double GATE_FIRST = 0.2;
constexpr double GATE_REPEAT = 0.05;
constexpr float GATE_AXIS_RELEASE = 0.2f;
// Doubles as an identity: _on_end_button_pressed compares the end button's name with it to tell
// paging from other end buttons.
constexpr const char* LOAD_MORE_NAME = "LoadMoreBtn";

std::string load_more_caption(int remaining) {
  return "⬇ Load More (" + std::to_string(remaining) + " remaining)";
}

std::optional<Side> side_of(ui::UIAction a) {
  switch (a) {
    case ui::UIAction::UP: return Side::TOP;
    case ui::UIAction::DOWN: return Side::BOTTOM;
    case ui::UIAction::LEFT: return Side::LEFT;
    case ui::UIAction::RIGHT: return Side::RIGHT;
    default: return std::nullopt;
  }
}

}  // namespace

// --- Rows and entries ---

ListEditorRow::ListEditorRow(std::string name) : ui::Panel(std::move(name)) {
  set_focus_mode(ui::FocusMode::ALL);
  set_pointer_filter(ui::PointerFilter::STOP);
}

// Runs again whenever the widget is bound to another record. Move steps start from list_index, so
// a stale index would move the wrong record.
void ListEditorRow::setup(const RecordPtr& record, int index) {
  item_data = record;
  list_index = index;
}

// Holds a row and a button in one node, so the list can reuse it for a record or for the end
// button; bind_entry shows one and hides the other. The row may be null, which is why callers test
// row().
ListEntry::ListEntry(std::unique_ptr<ListEditorRow> row) : ui::Container("Entry") {
  set_pointer_filter(ui::PointerFilter::IGNORE);
  if (row) row_ = add_child(std::move(row));
  button_ = make_child<ui::Button>(LOAD_MORE_NAME);
  button_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  button_->hide();
}

// The button's visibility decides, so bind_entry has to hide it for a record; otherwise focus
// would land on the button instead of the row.
ui::Control* ListEntry::focus_control() const {
  if (button_->is_visible()) return button_;
  return row_;
}

// The children share one slot instead of being stacked, so the entry needs their maximum on each
// axis, not their sum.
Vec2 ListEntry::content_minimum_size() const {
  Vec2 m{0, 0};
  for_each_placed([&](ui::Control* c) { m = ui::max_of(m, c->minimum_size()); });
  return m;
}

void ListEntry::layout_children() {
  const platform::Rect slot{0, 0, size().x, size().y};
  for_each_placed([&](ui::Control* c) { fit_child(c, slot); });
}

// --- The editor ---

bool ListEditorBase::is_editor_name(const std::string& name) {
  // The delayed unblock in on_exit_tree finds other open editors by these names. An editor whose
  // name is absent here would lose its input block when an earlier editor's timer fires.
  return name == "FavouritesEditor" || name == "StatsEditor" || name == "SploreImporter";
}

ListEditorBase::ListEditorBase(std::string name) : ui::Window(std::move(name)) {
  set_theme_type("ListEditor");

  background_ = make_child<ui::TextureImage>("BackgroundArt");
  background_->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  background_->set_stretch_mode(ui::StretchMode::KEEP_ASPECT_COVERED);
  background_->set_ignore_texture_size(true);
  background_->set_pointer_filter(ui::PointerFilter::IGNORE);

  panel_ = make_child<ui::Panel>("Panel");
  panel_->set_theme_type("ListEditorPanel");
  panel_->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  margin_ = panel_->make_child<ui::MarginContainer>("Margin");
  column_ = margin_->make_child<ui::VBox>("Column");
  column_->set_separation(12);

  header_ = column_->make_child<ui::HBox>("Header");
  header_->set_separation(12);
  title_ = header_->make_child<ui::Label>("LabelTitle");
  title_->set_theme_type("ListEditorTitle");
  title_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  sort_buttons_ = header_->make_child<ui::HBox>("SortButtons");
  sort_buttons_->set_separation(8);
  sort_buttons_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  sort_label_ = sort_buttons_->make_child<ui::Label>("LabelSort", "Sort:");
  sort_ = sort_buttons_->make_child<ui::Selector>("OptionType");
  sort_->set_focus_mode(ui::FocusMode::ALL);
  direction_ = sort_buttons_->add_child(widgets::UIUtils::create_pixel_button(ASCENDING_CAPTION, 16));
  direction_->set_name("BtnAscDesc");

  list_ = column_->add_child(std::make_unique<ui::ListView>(
      "ListContainer", UNKNOWN_FONT_BUTTON_HEIGHT,
      [this]() -> std::unique_ptr<ui::Control> {
        // Signals are connected once, when the node is made, and not on binding; connecting them
        // in bind_entry would add another handler at each reuse. The handlers therefore read the
        // row's record and index when they fire.
        auto entry = std::make_unique<ListEntry>(_instantiate_item());
        ListEntry* e = entry.get();
        if (ListEditorRow* row = e->row()) _connect_item_signals(row);
        e->button()->pressed.subscribe(e, [this] { _on_end_button_pressed(); });
        ui::Button* button = e->button();
        // Controller face buttons press the end button directly only if it was set with
        // face_buttons. Pointer events are declined here.
        button->set_gui_handler([this, button](const ui::InputEvent& ev, const ui::PointerEvent* p) {
          return !p && end_button_ && end_button_->face_buttons && _on_explicit_gui_input(button, ev);
        });
        // layout() resizes only nodes that exist, so a node made later takes the current size
        // here. Zero means layout() has not worked out a size yet.
        if (current_font_size > 0) {
          if (ListEditorRow* row = e->row()) row->set_font_size(current_font_size);
          e->button()->set_font_size(current_font_size);
          e->button()->set_custom_minimum_size({0, float(current_font_size) * 2.0f});
        } else {
          e->button()->set_custom_minimum_size({0, UNKNOWN_FONT_BUTTON_HEIGHT});
        }
        return entry;
      },
      [this](ui::Control& node, int entry) { bind_entry(node, entry); }));
  list_->set_size_flags_v(ui::SIZE_FILL | ui::SIZE_EXPAND);
  list_->set_follow_focus(false);  // the list scrolls to the row that keys or a controller focus
  list_->set_row_focus([](ui::Control& node) -> ui::Control* {
    return static_cast<ListEntry&>(node).focus_control();
  });

  footer_ = column_->make_child<ui::HBox>("Footer");
  footer_->set_separation(12);
  close_ = footer_->add_child(widgets::UIUtils::create_pixel_button("✖ Close", 16));
  close_->set_name("BtnClose");
  set_default_focus(sort_);
}

// The pending page callback captures this editor and must not outlive it.
ListEditorBase::~ListEditorBase() {
  if (page_timer_) page_timer_->cancel();
}

void ListEditorBase::on_ready() {
  Window::on_ready();
  if (!opened_) open_editor();
}

// The order matters: the sort options are set up before _load_data sorts, and layout() runs before
// it so that new rows get a real font size. opened_ is set first, so on_ready does not subscribe
// the signals and load the data a second time.
void ListEditorBase::open_editor() {
  opened_ = true;
  _setup_sort_options();
  close_->pressed.subscribe(this, [this] { on_close(); });
  sort_->item_selected.subscribe(this, [this](int i) { _on_sort_selected(i); });
  direction_->pressed.subscribe(this, [this] { _toggle_direction(); });
  for (ui::Control* c : {static_cast<ui::Control*>(close_), static_cast<ui::Control*>(sort_),
                         static_cast<ui::Control*>(direction_)})
    watch_fixed_control(c);

  layout();
  if (ui::SceneTree* t = tree())
    viewport_sub_ = t->viewport_size_changed.subscribe(this, [this](Vec2) { layout(); });
  _load_data();

  if (auto* hub = runtime::PicoVideoStreamer::instance) {
    platform::log(name() + ": Disabling PICO-8 Input (Instance found)");
    hub->set_input_blocked(true);
  }
  set_process_enabled(true);
  _opened();
}

// Sizes derive from the shorter side. For 1280 x 720, 3% of 720 is 21.6, cut to font size 21; the
// margins are 76 and 57, the end button's minimum height is 42 and the row height 52 (52.5 rounded
// down). The font size never falls below 12.
void ListEditorBase::layout() {
  ui::SceneTree* t = tree();
  if (!t) return;
  const Vec2 view = t->viewport_size();
  const float w = view.x, h = view.y;
  // Written as a negation so that NaN sizes are turned away along with zero and negative ones.
  if (!(w > 0 && h > 0)) return;
  const int size = int(std::max(12.0f, std::min(w, h) * 0.03f));
  current_font_size = size;
  const float mx = std::floor(w * 0.06f), my = std::floor(h * 0.08f);
  margin_->set_margins(mx, my, mx, my);

  title_->set_font_size(int(float(size) * 1.1f));
  sort_label_->set_font_size(int(float(size) * 0.9f));
  sort_->set_font_size(int(float(size) * 0.9f));
  sort_->set_list_font_size(int(float(size) * 0.9f));
  direction_->set_font_size(size);
  close_->set_font_size(size);
  _apply_subclass_footer_sizes(size);

  for (std::size_t i = 0; i < list_->content()->child_count(); ++i) {
    auto* e = dynamic_cast<ListEntry*>(list_->content()->child(i));
    if (!e) continue;
    if (ListEditorRow* row = e->row()) row->set_font_size(size);
    e->button()->set_font_size(size);
    e->button()->set_custom_minimum_size({0, float(size) * 2.0f});
  }
  list_->set_row_height(std::floor(float(size) * 2.5f));
  // A touch may wander as far as a long press allows before the list takes it for a scroll.
  list_->set_drag_deadzone(t->screen_dpi() * 0.2f);
  queue_layout();
}

// --- Loading ---

void ListEditorBase::_load_data() {
  _all_items = _load_items_from_source();
  // Taken before sorting: the order of the source is the manual order.
  _manual_order_cache = _all_items;
  _apply_sort();
  current_items.clear();
  // Zero makes _load_next_page take its first-page branch, which replaces the list instead of
  // appending to it.
  _loaded_count = 0;
  clear_end_button();
  // A reload starts its own paging: a page still pending from before is dropped.
  if (page_timer_) page_timer_->cancel();
  page_timer_.reset();
  refresh_entries();
  _load_next_page();
  if (ui::SceneTree* t = tree()) t->call_deferred(this, [this] { _grab_initial_focus(); });
}

// Loads the records from _loaded_count up to one page further, cut at the end of the list. With
// 120 records and a page size of 50, successive calls would take 0 to 49, 50 to 99 and 100 to 119.
// An empty list takes the first-page branch with nothing to copy and sets no timer.
void ListEditorBase::_load_next_page() {
  const int total = int(_all_items.size());
  const int start = std::min(_loaded_count, total);
  const int end = std::min(start + _items_per_page, total);
  if (start == 0) {
    current_items.assign(_all_items.begin(), _all_items.begin() + end);
    _loaded_count = end;
    rebuild_all_rows();
  } else {
    // The end button's entry number is current_items.size(), so it has to go before new records
    // take that place.
    clear_end_button();
    for (int i = start; i < end; ++i) current_items.push_back(_all_items[std::size_t(i)]);
    _loaded_count = end;
    refresh_entries();
    _rebuild_focus_chain();
  }
  ui::SceneTree* t = tree();
  // Below AUTO_LOAD_LIMIT pages follow one another by timer. From the limit on, one call loads one
  // page and then offers the button for the rest.
  if (t && _loaded_count < AUTO_LOAD_LIMIT && _loaded_count < total) {
    if (page_timer_) page_timer_->cancel();
    page_timer_ = t->create_timer(this, PAGE_DELAY, [this] {
      // Dropped before the next page is loaded, since that call would otherwise cancel the timer
      // that is just firing.
      page_timer_.reset();
      if (!is_closing()) _load_next_page();
    });
  } else {
    add_load_more_if_needed();
  }
}

void ListEditorBase::add_load_more_if_needed() {
  const int remaining = int(_all_items.size()) - _loaded_count;
  if (remaining <= 0) return;
  set_end_button(LOAD_MORE_NAME, load_more_caption(remaining));
  refresh_entries();
  _rebuild_focus_chain();
}

void ListEditorBase::_on_end_button_pressed() {
  if (!end_button_ || end_button_->name != LOAD_MORE_NAME) return;
  // The button's place goes to the first row of the new page (and with it the focus).
  clear_end_button();
  _load_next_page();
}

void ListEditorBase::rebuild_all_rows() {
  _on_rows_rebuilt();
  clear_end_button();
  refresh_entries();
  _rebuild_focus_chain();
}

// Lays the newly sorted list out again with as many records as were loaded before, so a sort does
// not throw away loaded pages; if none were loaded, one page is taken. A page timer still running
// continues from _loaded_count and removes the button added here before it appends.
void ListEditorBase::_relay_sorted_list() {
  const int total = int(_all_items.size());
  int n = std::min(_loaded_count, total);
  if (n == 0 && total > 0) n = std::min(_items_per_page, total);
  current_items.assign(_all_items.begin(), _all_items.begin() + n);
  _loaded_count = n;
  rebuild_all_rows();
  add_load_more_if_needed();
}

// --- Entries ---

int ListEditorBase::entry_count() const { return int(current_items.size()) + (end_button_ ? 1 : 0); }

// Returns a reference, so the empty case needs a string that outlives the call.
const std::string& ListEditorBase::end_button_name() const {
  static const std::string none;
  return end_button_ ? end_button_->name : none;
}

const std::string& ListEditorBase::end_button_caption() const {
  static const std::string none;
  return end_button_ ? end_button_->caption : none;
}

// Only stores the description; the list shows it after refresh_entries has passed on the new
// count.
void ListEditorBase::set_end_button(std::string name, std::string caption, bool disabled, bool face_buttons) {
  end_button_ = EndButton{std::move(name), std::move(caption), disabled, face_buttons};
}

void ListEditorBase::clear_end_button() { end_button_.reset(); }

void ListEditorBase::refresh_entries() { list_->set_record_count(entry_count()); }

// Null when the list has no node for the entry, so callers must test the result.
ui::Control* ListEditorBase::entry_control(int entry) const {
  auto* e = dynamic_cast<ListEntry*>(list_->row_for_record(entry));
  return e ? e->focus_control() : nullptr;
}

int ListEditorBase::resolve_entry(int entry) const { return entry == LAST_ENTRY ? entry_count() - 1 : entry; }

void ListEditorBase::focus_entry(int entry) {
  entry = resolve_entry(entry);
  if (entry < 0 || entry >= entry_count()) return;
  list_->focus_record(entry, SCROLL_SECONDS);
}

// Entry numbers below current_items.size() are records and the next one is the end button. The
// focus rule is applied again at the end because it depends on the entry number, which changes
// when a node is reused.
void ListEditorBase::bind_entry(ui::Control& node, int entry) {
  auto& e = static_cast<ListEntry&>(node);
  ui::Button* button = e.button();
  if (entry < int(current_items.size())) {
    button->hide();
    if (ListEditorRow* row = e.row()) {
      row->show();
      row->setup(current_items[std::size_t(entry)], entry);
      _on_row_bound(row);
    }
  } else if (end_button_) {
    if (ListEditorRow* row = e.row()) row->hide();
    button->set_name(end_button_->name);
    button->set_text(end_button_->caption);
    button->set_disabled(end_button_->disabled);
    button->show();
  }
  apply_per_entry_rule(entry);
  // A row bound to another record while it keeps the focus shows that record's picture.
  if (ListEditorRow* row = e.row(); row && row->is_visible() && row->has_focus()) on_row_focused(row);
}

void ListEditorBase::_connect_item_signals(ListEditorRow* row) {
  if (row->offers_move_step())
    row->request_move_step.subscribe(row, [this, row](int direction) { _on_item_request_move_step(direction, row); });
  row->focus_entered.subscribe(row, [this, row] { on_row_focused(row); });
}

// The record is kept beside the widget because the widget may later show another record.
void ListEditorBase::on_row_focused(ListEditorRow* row) {
  _last_focused_item = row;
  _last_focused_record = row->item_data;
  _set_item_background(row->item_data);
}

void ListEditorBase::_grab_initial_focus() {
  if (entry_count() > 0) focus_entry(0);
}

// --- Background picture ---

platform::gfx::TexturePtr ListEditorBase::texture_of(const platform::media::Image& image) {
  if (!image.valid() || image.empty()) return nullptr;
  return platform::gfx::Texture::create(image.width, image.height, image.pixels, platform::gfx::Filter::Nearest);
}

const platform::gfx::TexturePtr& ListEditorBase::default_background() {
  // Loaded once on first use. A failed load is kept as null too and is not tried again.
  static const platform::gfx::TexturePtr texture = [] {
    auto image = platform::media::load_png(platform::paths::assets_folder() + "/icons/adaptive_top.png");
    if (!image) return platform::gfx::TexturePtr();
    return platform::gfx::Texture::create(image->width, image->height, image->pixels, platform::gfx::Filter::Linear);
  }();
  return texture;
}

void ListEditorBase::show_background(platform::gfx::TexturePtr texture) {
  background_->set_texture(texture ? std::move(texture) : default_background());
}

void ListEditorBase::_set_item_background(const RecordPtr& record) {
  const std::string path = record ? _get_background_image_path(record) : std::string();
  // The texture test lets a first call with an empty path through, so the default picture gets
  // set. The path is stored even if its file fails to load, so a broken picture is not read again
  // while the default stands in for it.
  if (path == background_path_ && background_->texture()) return;  // unchanged: no reload
  background_path_ = path;
  platform::gfx::TexturePtr texture;
  if (!path.empty() && platform::fs::is_file(path))
    if (auto image = platform::media::load_png(path)) texture = texture_of(*image);
  show_background(std::move(texture));
}

// --- Sorting ---

void ListEditorBase::_on_sort_selected(int index) {
  // Launches and play time start with the largest value, name and author with the smallest; any
  // other choice keeps the current direction. This has to be settled before _apply_sort.
  const std::string& text = sort_->item_text(index);
  if (text == "Launches" || text == "Play Time") {
    is_ascending = false;
    direction_->set_text(DESCENDING_CAPTION);
  } else if (text == "Name" || text == "Author") {
    is_ascending = true;
    direction_->set_text(ASCENDING_CAPTION);
  }
  _apply_sort();
  _relay_sorted_list();
}

void ListEditorBase::_toggle_direction() {
  is_ascending = !is_ascending;
  direction_->set_text(is_ascending ? ASCENDING_CAPTION : DESCENDING_CAPTION);
  _apply_sort();
  _relay_sorted_list();
}

// --- Moving rows ---

void ListEditorBase::_take_data_from_visual_order() {
  // Writes the loaded part back over the start of _all_items and leaves the rest alone. This holds
  // only while current_items is a reordering of that same part; after a removal the two would no
  // longer line up.
  for (std::size_t i = 0; i < current_items.size() && i < _all_items.size(); ++i) _all_items[i] = current_items[i];
  // Option 0 is the manual order; under another sorting the visible order must not overwrite the
  // cached one.
  if (sort_->selected() == 0) _manual_order_cache = _all_items;
  list_->refresh();  // the rows' list_index follow the order
}

void ListEditorBase::_move_row(int source, int target) {
  // The end button is not counted, so a step down from the last loaded row is refused, as is a
  // step up from the first.
  const int rows = int(current_items.size());
  if (source < 0 || source >= rows || target < 0 || target >= rows || source == target) return;
  RecordPtr moved = current_items[std::size_t(source)];
  // The target is the position after removal: moving 1 to 3 in A B C D first leaves A C D, then
  // gives A C D B.
  current_items.erase(current_items.begin() + source);
  current_items.insert(current_items.begin() + target, moved);
  list_->move_record(source, target);
  // "Manual" first, so that the manual order is the order now on the screen.
  sort_->select(0);
  _take_data_from_visual_order();
  _rebuild_focus_chain_range(source, target);
  if (ui::SceneTree* t = tree())
    t->call_deferred(this, [this, moved] {
      auto it = std::find(current_items.begin(), current_items.end(), moved);
      if (it != current_items.end()) list_->focus_record(int(it - current_items.begin()), SCROLL_SECONDS);
    });
}

void ListEditorBase::_on_item_request_move_step(int direction, ListEditorRow* row) {
  if (!row) return;
  _move_row(row->list_index, row->list_index + direction);
}

bool ListEditorBase::repeat_gate(double dt) {
  gate_timer_ += dt;
  const double threshold = gate_repeating_ ? GATE_REPEAT : GATE_FIRST;
  if (gate_timer_ + 1e-9 < threshold) return false;
  gate_timer_ = 0;
  gate_repeating_ = true;
  return true;
}

void ListEditorBase::reset_repeat_gate() {
  gate_timer_ = 0;
  gate_repeating_ = false;
}

void ListEditorBase::controller_move_step(double dt) {
  ui::SceneTree* t = tree();
  auto* row = t ? dynamic_cast<ListEditorRow*>(t->focus_owner()) : nullptr;
  // The focus owner may belong to another window, so the row must lie inside this editor. Time
  // reaches the gate only while confirm and a direction are held together.
  if (!row || !is_ancestor_of(row) || !t->is_action_held(ui::UIAction::ACCEPT)) return;
  int direction = 0;
  if (t->is_action_held(ui::UIAction::UP)) direction = -1;
  else if (t->is_action_held(ui::UIAction::DOWN)) direction = 1;
  if (direction != 0 && repeat_gate(dt)) _on_item_request_move_step(direction, row);
}

bool ListEditorBase::input(const ui::InputEvent& e) {
  bool let_go = false;
  if (const auto* k = pin::as<pin::KeyEvent>(e)) let_go = !k->pressed;
  else if (const auto* g = pin::as<pin::GamepadButtonEvent>(e)) let_go = !g->pressed;
  else if (const auto* x = pin::as<pin::GamepadAxisEvent>(e)) let_go = std::fabs(x->value) < GATE_AXIS_RELEASE;
  // The gate starts afresh only when neither direction is held any more, so releasing some other
  // key in mid-repeat does not bring back the longer first delay.
  if (let_go && tree() && !tree()->is_action_held(ui::UIAction::UP) && !tree()->is_action_held(ui::UIAction::DOWN))
    reset_repeat_gate();
  return Window::input(e);
}

void ListEditorBase::process(double dt) {
  Window::process(dt);
  if (is_closing()) return;
  controller_move_step(dt);
}

// --- Controls ---

void ListEditorBase::watch_fixed_control(ui::Control* c) {
  if (!c) return;
  fixed_controls_.emplace_back(c);
  // Returning true consumes the event. Face buttons come first, then a direction with an entry
  // link; without such a link the event is declined, leaving it to the control's ordinary
  // neighbours.
  c->set_gui_handler([this, c](const ui::InputEvent& e, const ui::PointerEvent* p) {
    if (p) return false;
    if (_on_explicit_gui_input(c, e)) return true;
    const auto a = c->ui_action(e);
    if (!a || !a->pressed) return false;
    const auto side = side_of(a->action);
    if (!side) return false;
    const int entry = focus_link_entry(c, *side);
    if (entry == NO_LINK) return false;
    // A held stick's repeats are consumed without moving the focus, so one push does not run on
    // from the control into the list.
    if (!(a->echo && a->source == ui::ActionSource::GAMEPAD_AXIS)) focus_entry(entry);
    return true;
  });
}

bool ListEditorBase::_on_explicit_gui_input(ui::Control* c, const ui::InputEvent& e) {
  // On the fixed controls a controller's confirm or cancel button, either of the two, works the
  // control as it arrives (the A/B swap maps the pair onto itself).
  const auto a = ui_action(e);
  if (!a || !a->pressed || a->source != ui::ActionSource::GAMEPAD_BUTTON ||
      (a->action != ui::UIAction::ACCEPT && a->action != ui::UIAction::CANCEL))
    return false;
  if (auto* popup_button = dynamic_cast<ui::PopupButton*>(c)) {
    if (!popup_button->is_disabled()) popup_button->open_popup();
  } else if (auto* field = dynamic_cast<ui::TextField*>(c)) {
    simulate_tap(field);
  } else if (auto* button = dynamic_cast<ui::Button*>(c)) {
    button->press();
  }
  // Consumed even when the popup is disabled or the control is of none of these kinds.
  return true;
}

void ListEditorBase::simulate_tap(ui::TextField* field) {
  if (!field || !field->tree()) return;
  field->grab_focus();
  field->set_caret(field->length());
  field->tree()->request_text_input(true, field->text());
}

bool ListEditorBase::is_shown(const ui::Control* c) const { return c && c->is_visible_in_tree(); }

// Visibility counts the parents too, so hiding the whole sort box also sends these links to the
// close button.
ui::Control* ListEditorBase::direction_or_close() const {
  return is_shown(direction_) ? static_cast<ui::Control*>(direction_) : close_;
}

ui::Control* ListEditorBase::sort_or_close() const {
  return is_shown(sort_) ? static_cast<ui::Control*>(sort_) : close_;
}

// --- Focus chains ---

void ListEditorBase::set_focus_link(ui::Control* from, Side side, ui::Control* to) {
  if (!from) return;
  // A side has either a control or an entry as its target. A leftover entry link would win,
  // because the handler in watch_fixed_control looks there first.
  std::erase_if(entry_links_, [&](const EntryLink& l) { return l.from.get() == from && l.side == side; });
  from->set_focus_neighbour(side, to);
}

void ListEditorBase::set_focus_link_entry(ui::Control* from, Side side, int entry) {
  if (!from) return;
  std::erase_if(entry_links_, [&](const EntryLink& l) { return l.from.get() == from && l.side == side; });
  from->set_focus_neighbour(side, nullptr);
  entry_links_.push_back(EntryLink{from, side, entry});
}

int ListEditorBase::focus_link_entry(ui::Control* from, Side side) const {
  // Resolved on each lookup, so a link to LAST_ENTRY follows the list as it grows.
  for (const EntryLink& l : entry_links_)
    if (l.from.get() == from && l.side == side) return resolve_entry(l.entry);
  return NO_LINK;
}

void ListEditorBase::clear_entry_links() { entry_links_.clear(); }

void ListEditorBase::apply_per_entry_rule(int i) {
  if (i < 0 || i >= entry_count()) return;
  _update_focus_for_index(i);
}

void ListEditorBase::_update_focus_for_index(int i) {
  ui::Control* c = entry_control(i);
  // An entry without a node is skipped here and gets its rule when bind_entry next fills one for
  // it.
  if (!c) return;
  const int last = entry_count() - 1;
  // Between entries the list moves the focus itself; at its ends it leads to the fixed controls.
  c->set_focus_neighbour(Side::TOP, i == 0 ? sort_or_close() : nullptr);
  c->set_focus_neighbour(Side::BOTTOM, i == last ? static_cast<ui::Control*>(close_) : nullptr);
  c->set_focus_neighbour(Side::LEFT, direction_or_close());
  c->set_focus_neighbour(Side::RIGHT, close_);
}

// Everything is cleared first, then the fixed links, the entry rules and the links into the list
// are set. The subclass's boundary hook comes last, so it can replace links set here.
void ListEditorBase::_rebuild_focus_chain() {
  clear_entry_links();
  for (const auto& ref : fixed_controls_)
    if (ui::Control* c = ref.get())
      for (Side s : {Side::LEFT, Side::TOP, Side::RIGHT, Side::BOTTOM}) c->set_focus_neighbour(s, nullptr);
  set_focus_link(sort_, Side::RIGHT, direction_);
  set_focus_link(direction_, Side::LEFT, sort_);
  _apply_subclass_static_focus();
  const int n = entry_count();
  if (n == 0) {
    _apply_empty_list_boundary_focus();
    return;
  }
  for (std::size_t k = 0; k < list_->content()->child_count(); ++k) {
    auto* e = dynamic_cast<ListEntry*>(list_->content()->child(k));
    const int r = e ? list_->record_of(e) : -1;
    if (r >= 0) apply_per_entry_rule(r);
  }
  set_focus_link_entry(sort_, Side::BOTTOM, 0);
  set_focus_link_entry(direction_, Side::RIGHT, 0);
  set_focus_link_entry(direction_, Side::BOTTOM, 0);
  _apply_subclass_boundary_focus(n - 1);
}

void ListEditorBase::_rebuild_focus_chain_range(int a, int b) {
  const int n = entry_count();
  // One entry beyond each end of the move is included, clamped to the list: a move from 2 to 5
  // refreshes 1 to 6.
  for (int i = std::max(0, std::min(a, b) - 1); i <= std::min(n - 1, std::max(a, b) + 1); ++i) apply_per_entry_rule(i);
}

// --- Closing ---

void ListEditorBase::on_close() {
  if (is_closing()) return;
  // Changed data makes the console restart, if a launcher is there. The closing test above keeps a
  // second call from restarting it again.
  if (_is_dirty)
    if (auto* hub = runtime::PicoVideoStreamer::instance)
      if (auto* launcher = hub->launcher()) launcher->restart_pico8();
  if (page_timer_) page_timer_->cancel();
  page_timer_.reset();
  // Set before close(), because on_exit_tree reads it to decide whether to schedule the unblock.
  unblock_on_exit_ = true;
  close();
}

void ListEditorBase::on_exit_tree() {
  ui::SceneTree* t = tree();
  if (t && unblock_on_exit_) {
    unblock_on_exit_ = false;
    if (viewport_sub_) t->viewport_size_changed.unsubscribe(viewport_sub_);
    // Another editor opened meanwhile keeps the block; else the console gets its keys back.
    t->create_timer(
        UNBLOCK_DELAY,
        [t] {
          // Runs after the editor has left the tree, so it captures the tree and not this. Windows
          // already closing do not count as open editors.
          for (ui::Window* w : t->windows())
            if (is_editor_name(w->name()) && !w->is_closing() && !w->is_queued_for_deletion()) return;
          if (auto* hub = runtime::PicoVideoStreamer::instance) {
            platform::log("ListEditorBase: Enabling PICO-8 Input (Timer expired)");
            hub->set_input_blocked(false);
          }
        },
        ui::forever());
  }
  Window::on_exit_tree();
}

}  // namespace library
