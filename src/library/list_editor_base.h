#pragma once
// The common base of the cart library's full-screen list editors (favourites, play statistics,
// BBS importer): a window named after the editor, with a title, a sort control and its direction
// button, the list of records and a close button, over a background picture of the focused
// record.
//
// The list's entries are the rows of the records loaded so far plus, at the end, at most one
// button (load more). They are shown through the toolkit's list view, which reuses a fixed pool
// of row nodes: each pool node (a ListEntry) holds one row widget and one plain button and shows
// whichever the entry it is bound to needs. Records are loaded a page at a time, automatically
// (one page a second) up to 100 rows, then one page per press of the load-more button.
//
// While an editor is open the hub's input block is on; it is lifted 0.2 s after the last editor
// has gone. An editor that changed PICO-8's files restarts PICO-8 when it closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/texture.h"
#include "platform/media/image.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/list_view.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/selector.h"
#include "platform/ui/text_field.h"
#include "platform/ui/tween.h"
#include "platform/ui/window.h"

namespace library {

namespace ui = platform::ui;

// One record of an editor's list (a favourite, a cart's statistics, a BBS cart).
struct ListRecord {
  virtual ~ListRecord() = default;
  virtual bool is_stat_item() const { return false; }
};
using RecordPtr = std::shared_ptr<ListRecord>;
using RecordList = std::vector<RecordPtr>;

// What a row widget offers the base. Rows are drawn as a themed panel.
class ListEditorRow : public ui::Panel {
 public:
  explicit ListEditorRow(std::string name);
  // Shows `record` as the row at `index` among the rows.
  virtual void setup(const RecordPtr& record, int index);
  virtual void set_font_size(int size) { (void)size; }
  // Whether request_move_step is ever raised (rows that can be moved one step).
  virtual bool offers_move_step() const { return false; }

  RecordPtr item_data;
  int list_index = -1;
  // -1 up, +1 down.
  ui::Signal<int> request_move_step;
};

// A node of the list's pool: one row widget and one plain button, one of them shown.
class ListEntry : public ui::Container {
 public:
  explicit ListEntry(std::unique_ptr<ListEditorRow> row);
  ListEditorRow* row() const { return row_; }
  ui::Button* button() const { return button_; }
  // The control that has or takes the focus for this entry.
  ui::Control* focus_control() const;
  bool shows_row() const { return row_ && row_->is_visible(); }

 protected:
  platform::Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  ListEditorRow* row_ = nullptr;
  ui::Button* button_ = nullptr;
};

class ListEditorBase : public ui::Window {
 public:
  // Editors that keep the hub's input block while one of them is open.
  static bool is_editor_name(const std::string& name);
  static constexpr int AUTO_LOAD_LIMIT = 100;
  static constexpr double PAGE_DELAY = 1.0;
  static constexpr double UNBLOCK_DELAY = 0.2;
  static constexpr double SCROLL_SECONDS = 0.2;
  // Entry numbers in focus links: the last entry of the list.
  static constexpr int LAST_ENTRY = -1;

  explicit ListEditorBase(std::string name);
  ~ListEditorBase() override;

  // The open editor of that kind, or a new one opened at the top of the screen stack (only one
  // editor of each kind is open at a time).
  template <class T>
  static T* open_editor(ui::SceneTree& tree);

  // Closes the editor as the close button does (restarting PICO-8 when it changed its files).
  void on_close();
  // The hub's back rule and the options toggle close an editor through here.
  void request_close() override { on_close(); }

  // --- State ---
  RecordList _all_items;           // every record, in the current sort order
  RecordList current_items;        // the records that have rows, in row order
  RecordList _manual_order_cache;  // the records in manual order
  int _items_per_page = 25;
  int _loaded_count = 0;
  bool is_ascending = true;
  int current_font_size = 0;
  bool _is_dirty = false;
  bool is_dragging_item = false;
  // The row that received the focus last, and the record it showed then.
  ui::NodeRef<ListEditorRow> _last_focused_item;
  RecordPtr _last_focused_record;

  // --- The screen ---
  ui::Label* title_label() const { return title_; }
  ui::HBox* header() const { return header_; }
  ui::HBox* sort_buttons() const { return sort_buttons_; }
  ui::Label* sort_label() const { return sort_label_; }
  ui::Selector* sort_control() const { return sort_; }
  ui::Button* direction_button() const { return direction_; }
  ui::Button* close_button() const { return close_; }
  ui::HBox* footer() const { return footer_; }
  ui::ListView* list() const { return list_; }
  ui::TextureImage* background_art() const { return background_; }

  // --- Entries ---
  int entry_count() const;
  // The button at the end of the list, if there is one: its name and caption.
  bool has_end_button() const { return end_button_.has_value(); }
  const std::string& end_button_name() const;
  const std::string& end_button_caption() const;
  // The control of an entry while it has a row node (scrolled away: null).
  ui::Control* entry_control(int entry) const;
  // Gives an entry the focus, binding and scrolling it into view.
  void focus_entry(int entry);

  // --- Focus links: neighbours of the fixed controls ---
  // `to` a control; or a list entry (its number, or LAST_ENTRY).
  void set_focus_link(ui::Control* from, ui::Side side, ui::Control* to);
  void set_focus_link_entry(ui::Control* from, ui::Side side, int entry);
  // The entry a fixed control leads to on that side (-2 when it leads to a control or nowhere).
  int focus_link_entry(ui::Control* from, ui::Side side) const;

  // Part of the editor's own operations, public for the options menu and tests.
  void _load_data();
  void _load_next_page();
  void _relay_sorted_list();
  void _on_sort_selected(int index);
  void _toggle_direction();
  void _take_data_from_visual_order();
  void _rebuild_focus_chain();
  void _rebuild_focus_chain_range(int a, int b);
  // Moves a record's row one place up or down (the rows keep their records).
  void _move_row(int source, int target);

  // Direction captions.
  static constexpr const char* ASCENDING_CAPTION = "⬆️";
  static constexpr const char* DESCENDING_CAPTION = "⬇️";

 protected:
  // --- Hooks for the editors ---
  virtual void _setup_sort_options() {}
  virtual RecordList _load_items_from_source() { return {}; }
  virtual void _apply_sort() {}
  // A row widget for the list's pool (records are given to it by setup).
  virtual std::unique_ptr<ListEditorRow> _instantiate_item() { return nullptr; }
  virtual std::string _get_background_image_path(const RecordPtr& record) {
    (void)record;
    return {};
  }
  virtual void _apply_subclass_footer_sizes(int size) { (void)size; }
  virtual void _apply_subclass_static_focus() {}
  virtual void _apply_empty_list_boundary_focus() {}
  virtual void _apply_subclass_boundary_focus(int last_entry) { (void)last_entry; }
  virtual void _set_item_background(const RecordPtr& record);
  virtual void _grab_initial_focus();
  virtual void _connect_item_signals(ListEditorRow* row);
  // The per-entry focus rule for an entry that has a row node now.
  virtual void _update_focus_for_index(int index);
  virtual void _on_item_request_move_step(int direction, ListEditorRow* row);
  // The end button was pressed (the load-more button by default).
  virtual void _on_end_button_pressed();
  // A row was given its record (after setup).
  virtual void _on_row_bound(ListEditorRow* row) { (void)row; }
  // Every row is made anew (what the rows held is gone).
  virtual void _on_rows_rebuilt() {}
  // After the base's opening steps.
  virtual void _opened() {}

  // The end button: `name` and `caption` (disabled when asked; `face_buttons`: either face button
  // of a controller presses it, as on the fixed controls).
  void set_end_button(std::string name, std::string caption, bool disabled = false, bool face_buttons = false);
  void clear_end_button();
  void refresh_entries();
  // Fixed controls get the controller activation and their links to entries.
  void watch_fixed_control(ui::Control* c);
  // What a controller's face button A or B does on a fixed control (see the .cpp).
  bool _on_explicit_gui_input(ui::Control* c, const ui::InputEvent& e);
  // Focus, the caret at the end and the system keyboard, as a tap on the field does.
  void simulate_tap(ui::TextField* field);
  // Shows a picture behind the list (null: the default picture).
  void show_background(platform::gfx::TexturePtr texture);
  static platform::gfx::TexturePtr texture_of(const platform::media::Image& image);
  static const platform::gfx::TexturePtr& default_background();
  ui::Control* direction_or_close() const;
  ui::Control* sort_or_close() const;
  bool is_shown(const ui::Control* c) const;

  bool input(const ui::InputEvent& e) override;
  void process(double dt) override;
  void on_ready() override;
  void on_exit_tree() override;

 private:
  struct EntryLink {
    ui::NodeRef<ui::Control> from;
    ui::Side side;
    int entry;
  };
  struct EndButton {
    std::string name;
    std::string caption;
    bool disabled = false;
    bool face_buttons = false;
  };

  void open_editor();
  void layout();
  void bind_entry(ui::Control& node, int entry);
  void on_row_focused(ListEditorRow* row);
  void rebuild_all_rows();
  void add_load_more_if_needed();
  void apply_per_entry_rule(int i);
  void clear_entry_links();
  int resolve_entry(int entry) const;
  bool repeat_gate(double dt);
  void reset_repeat_gate();
  void controller_move_step(double dt);

  ui::TextureImage* background_ = nullptr;
  ui::Panel* panel_ = nullptr;
  ui::MarginContainer* margin_ = nullptr;
  ui::VBox* column_ = nullptr;
  ui::HBox* header_ = nullptr;
  ui::Label* title_ = nullptr;
  ui::HBox* sort_buttons_ = nullptr;
  ui::Label* sort_label_ = nullptr;
  ui::Selector* sort_ = nullptr;
  ui::Button* direction_ = nullptr;
  ui::ListView* list_ = nullptr;
  ui::HBox* footer_ = nullptr;
  ui::Button* close_ = nullptr;

  std::optional<EndButton> end_button_;
  std::vector<EntryLink> entry_links_;
  std::vector<ui::NodeRef<ui::Control>> fixed_controls_;
  std::shared_ptr<ui::Timer> page_timer_;
  std::string background_path_;
  bool opened_ = false;
  bool unblock_on_exit_ = false;
  std::uint64_t viewport_sub_ = 0;
  // The repeat gate of the per-frame controller move.
  double gate_timer_ = 0;
  bool gate_repeating_ = false;
};

template <class T>
T* ListEditorBase::open_editor(ui::SceneTree& tree) {
  for (ui::Window* w : tree.windows())
    if (w->name() == T::NAME && !w->is_closing() && !w->is_queued_for_deletion())
      if (auto* open = dynamic_cast<T*>(w)) return open;
  return tree.push_window(std::make_unique<T>());
}

}  // namespace library
