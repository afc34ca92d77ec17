#pragma once
// A list view: any number of records shown through a small fixed set of row nodes. The records
// are the caller's: it says how many there are and binds a row node to a record index; its
// factory makes the rows, all of one height (the list's row height; a row taller than that
// overlaps the next). There are as many rows as fit the view plus three; as the list scrolls, a
// row that leaves the view is moved and bound to the record that comes in, so a thousand records
// cost what twenty do.
//
// Scrolling is the scroll area's (drag with fling, wheel, scroll_to), vertical only, plus
// scroll_to_record().
// While one of its rows has the focus, the actions UP, DOWN, PAGE_UP and PAGE_DOWN move the
// current record; the focus stays on the row bound to it, and it scrolls into view. At the first
// or last record UP or DOWN is left to the tree, so the focus can leave the list.
//
// Reordering: a press on a row's handle (set_drag_handle) picks the record up. The row follows
// the pointer (drawn at the theme's "dragged_row_opacity"), the drop indicator (theme "ListView": "drop_indicator", "drop_indicator_width")
// marks where it will land, and holding it near the top or bottom edge scrolls. Letting go
// raises record_moved(from, to): the caller moves its record there, and the list binds its rows
// again. In live mode the records move while the drag goes on: each time the dragged record
// passes another row, record_moved(from, to) is raised at once, the rows in between close up
// under the finger, and letting go (or a cancelled drag) leaves the record where it is then. A
// press anywhere else on a row scrolls by dragging or presses the row, as in a scroll area.
//
// A row node may stand for one of several controls (a record's row, or a button at the list's
// end): set_row_focus names the control inside it that takes the focus when the list gives the
// row the focus.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/containers.h"
#include "platform/ui/node_ref.h"

namespace platform::ui {

class ListView : public ScrollContainer {
 public:
  using RowFactory = std::function<std::unique_ptr<Control>()>;
  using RowBinder = std::function<void(Control& row, int record)>;
  // The control that holds the focus for a row node (the node itself, or one of its children).
  using RowFocus = std::function<Control*(Control& row)>;

  ListView(std::string name, float row_height, RowFactory make_row, RowBinder bind_row);

  // --- The records ---
  int record_count() const { return count_; }
  // Binds every shown row again (the records may all have changed).
  void set_record_count(int n);
  // The records changed in place: binds every shown row again.
  void refresh();
  float row_height() const { return row_height_; }
  void set_row_height(float h);

  // --- Rows ---
  // The row bound to `record` now, or null when it has none (scrolled away).
  Control* row_for_record(int record) const;
  // The record of the row that is or holds `node`, or -1.
  int record_of(const Control* node) const;
  // Row nodes made so far (it grows with the view's height, never with the records).
  std::size_t pool_size() const { return slots_.size(); }
  // Row nodes then keep the focus mode they were made with (set it on the controls inside).
  void set_row_focus(RowFocus focus) { row_focus_ = std::move(focus); }

  // --- The current record ---
  // -1 while there is none (no record focused since the records were set).
  int focused_record() const { return focused_; }
  // Makes `record` current: its row takes the focus and it scrolls into view.
  void focus_record(int record, double seconds = 0.2);
  // Scrolls the least that shows `record` whole; seconds 0 moves at once.
  void scroll_to_record(int record, double seconds = 0);
  // The caller moved a record from `from` to `to` in its list: every row keeps its record (the
  // row of `from` now stands at `to`, those in between close up, and rows are bound again for
  // their new indices), and the current record goes with the moved one when it was that one.
  void move_record(int from, int to);

  // --- Reordering ---
  // Where a row's handle is: the path from the row to the control a press on which picks the
  // record up (a hidden handle does not). Empty (the default): records cannot be dragged.
  void set_drag_handle(std::string path_from_row);
  bool is_reordering() const { return drag_record_ >= 0; }
  int dragged_record() const { return drag_record_; }
  // Where the dragged record would land if let go now, -1 when nothing is dragged.
  int drop_position() const { return is_reordering() ? drop_ : -1; }
  // Picks `record` up with the pointer held down on the list (a long press that becomes a drag,
  // from anywhere on the row). False when no pointer is held there or it is scrolling.
  bool pick_up(int record);
  // Records move as the drag passes rows (see the top of this file); no drop indicator.
  void set_live_reorder(bool on) { live_reorder_ = on; }
  bool live_reorder() const { return live_reorder_; }
  // from, to: raised once on letting go somewhere else (live mode: at every step of the drag)
  Signal<int, int> record_moved;
  Signal<int> drag_started;
  Signal<> drag_ended;  // after record_moved, or when the drag was cancelled

 protected:
  std::string_view default_theme_type() const override { return "ListView"; }
  void on_theme_changed() override;
  void layout_children() override;
  void on_scroll_changed() override;
  bool intercept_pointer(const PointerEvent& p) override;
  bool on_pointer(const PointerEvent& p) override;
  bool on_input(const InputEvent& event) override;
  void process(double dt) override;
  void on_enter_tree() override;

 private:
  class DropIndicator;
  struct Slot {
    NodeRef<Control> row;
    NodeRef<Control> handle;
    int record = -1;
    float placed_y = -1;  // where the row was last put (content units), -1: not placed
  };

  // Grows the pool to what the view needs.
  void ensure_pool();
  // Binds rows to the records in view (and to the current and dragged records) and places them.
  void place_rows();
  Slot* slot_of(int record);
  const Slot* slot_of(int record) const;
  int handle_at(Vec2 window_pos) const;
  void begin_drag(int record, int pointer, Vec2 window_pos);
  // Follows the pointer: the dragged row's place, the drop position and the indicator.
  void update_drag();
  void end_drag(bool drop);
  // Live mode: the dragged record takes the place under the pointer now.
  void apply_live_move();
  void shift_rows(int from, int to);
  Control* focus_target(Control* row) const;
  bool holds_focus(const Control* row) const;
  void focus_row(Control* row);
  void edge_scroll(double dt);
  bool pointer_held_here() const;
  void resize_content();

  Control* rows_ = nullptr;  // the scrolled content: the row nodes and the indicator
  DropIndicator* indicator_ = nullptr;
  RowFactory make_row_;
  RowBinder bind_row_;
  std::vector<Slot> slots_;
  int count_ = 0;
  float row_height_;
  float placed_width_ = -1;
  std::string handle_path_;
  int focused_ = -1;
  bool focusing_ = false;  // focus_record() is moving the focus (it scrolls itself)
  std::uint64_t focus_sub_ = 0;
  RowFocus row_focus_;
  bool live_reorder_ = false;

  // The gesture that drags a record.
  int drag_pointer_ = -1;
  int drag_record_ = -1;
  int drop_ = -1;
  Vec2 drag_pos_{0, 0};  // window pixels
  float grab_dy_ = 0;     // from the row's top to the pointer, content units
  float drag_y_ = 0;      // the dragged row's top, content units
  Vec2 held_pos_{0, 0};   // the last position of the pointer held on the list

  float indicator_width_ = 3;
  float drag_opacity_ = 1;
};

}  // namespace platform::ui
