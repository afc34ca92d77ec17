#pragma once
// Control: a rectangular item that takes pointer input, can hold the focus and is laid out by
// anchors or by a container.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/node.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_action.h"

namespace platform::ui {

enum class FocusMode {
  NONE,   // never takes the focus
  CLICK,  // takes it from a pointer press only
  ALL,    // from a press, from keys and gamepad navigation, and from grab_focus()
};

// What a control does with pointer events that land on it.
enum class PointerFilter {
  STOP,    // handles them and nothing under it sees them (a press is consumed even if unused)
  PASS,    // handles them; unused ones go on to the parent controls
  IGNORE,  // is not a target; events fall through to what is under it
};

enum SizeFlags : int {
  SIZE_FILL = 1,           // takes the whole space the container gives
  SIZE_EXPAND = 2,         // shares the container's spare space along its axis
  SIZE_SHRINK_CENTER = 4,  // without FILL: centred at its minimum size
  SIZE_SHRINK_END = 8,     // without FILL: at the end at its minimum size
};

enum class AnchorPreset {
  TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT,
  CENTER_LEFT, CENTER_TOP, CENTER_RIGHT, CENTER_BOTTOM, CENTER,
  LEFT_WIDE, TOP_WIDE, RIGHT_WIDE, BOTTOM_WIDE, VCENTER_WIDE, HCENTER_WIDE,
  FULL_RECT,
};

// A touch or mouse event as controls see it. Pointer 0 is the mouse; pointer 1 + i is touch
// slot i. Emulated events are the platform's mouse report of the first finger: they reach
// controls (and are consumed like any other) but widgets act on the finger's own touch events.
struct PointerEvent {
  enum class Kind { PRESS, RELEASE, MOTION, WHEEL, CANCEL };
  Kind kind = Kind::MOTION;
  int pointer = 0;
  input::MouseButton button = input::MouseButton::Left;
  Vec2 position;  // window pixels
  Vec2 local;     // in the receiving control's units
  Vec2 relative;  // motion since the previous event of this pointer, window pixels
  Vec2 wheel;     // wheel steps
  int button_mask = 0;
  std::uint16_t modifiers = 0;
  bool touch = false;
  bool emulated = false;
  bool double_click = false;

  bool is_press() const { return kind == Kind::PRESS; }
  bool is_release() const { return kind == Kind::RELEASE; }
  bool is_motion() const { return kind == Kind::MOTION; }
  // A press or release of the left button or a finger (not emulated).
  bool is_primary() const { return !emulated && button == input::MouseButton::Left; }
};

// Pointer view of an input event; empty for keys, text, gamepads and window events.
std::optional<PointerEvent> pointer_event_of(const InputEvent& event);

class Control : public Item {
 public:
  explicit Control(std::string name = {});
  ~Control() override;

  // --- Rectangle ---
  Vec2 size() const { return size_; }
  // Never below the minimum size. On an anchored control the offsets follow.
  void set_size(Vec2 size);
  void set_position(Vec2 p) override;
  void set_rect(const Rect& r) {
    set_position(r.position());
    set_size(r.size());
  }
  Rect rect() const { return {position(), size_}; }
  Rect local_rect() const override { return {0, 0, size_.x, size_.y}; }
  // In window pixels.
  Rect global_rect() const;
  // Sets the rectangle as layout does, without touching anchors or offsets (for containers).
  void set_layout_rect(const Rect& r);

  Vec2 custom_minimum_size() const { return custom_min_; }
  void set_custom_minimum_size(Vec2 s);
  // The larger of the custom minimum and what the content needs.
  Vec2 minimum_size() const;
  // Asks the tree for a layout pass (containers re-place their children).
  void queue_layout();

  // --- Anchors: the rectangle follows the parent's (or the viewport's) size ---
  void set_anchors(float left, float top, float right, float bottom);
  void set_offsets(float left, float top, float right, float bottom);
  // Point presets keep the current size; wide presets stretch, `margin` in from the edges.
  void set_anchors_preset(AnchorPreset preset, float margin = 0);
  bool uses_anchors() const { return anchored_; }
  void clear_anchors() { anchored_ = false; }

  // --- In containers ---
  int size_flags_h() const { return size_flags_h_; }
  int size_flags_v() const { return size_flags_v_; }
  void set_size_flags_h(int flags);
  void set_size_flags_v(int flags);
  float stretch_ratio() const { return stretch_ratio_; }
  void set_stretch_ratio(float r);

  // --- Focus ---
  FocusMode focus_mode() const { return focus_mode_; }
  void set_focus_mode(FocusMode mode);
  // Inside a tree, visible there and with focus mode ALL.
  bool can_take_focus() const;
  bool has_focus() const;
  // Takes the focus when the focus mode allows it (NONE never).
  void grab_focus();
  void release_focus();
  // Explicit neighbours per side and for next/previous (Tab). Held weakly: a freed neighbour
  // counts as none.
  void set_focus_neighbour(Side side, Control* neighbour);
  Control* focus_neighbour(Side side) const;
  void set_focus_next(Control* c);
  void set_focus_previous(Control* c);
  Control* focus_next() const;
  Control* focus_previous() const;
  // What a confirm press does on this control when it has the focus (press a button, open a
  // list, flip a switch). Returns whether it did something.
  virtual bool activate() { return false; }

  // --- Pointer ---
  PointerFilter pointer_filter() const { return pointer_filter_; }
  void set_pointer_filter(PointerFilter f) { pointer_filter_ = f; }
  // Whether a point in local units is inside (default: the rectangle).
  virtual bool hit_test(Vec2 local) const;
  bool is_hovered() const;

  // --- Look (see theme.h) ---
  // The theme type this control reads its entries under; empty: its class's own type. A look
  // variation names a type whose base is the class's type ("PixelButton" over "Button").
  void set_theme_type(std::string type);
  std::string_view theme_type() const;
  // Entries by name, for this control's type (overrides first), or for another `type` as the
  // themes above this control define it (overrides left out).
  StyleBox get_theme_stylebox(std::string_view name, std::string_view type = {}) const;
  Color get_theme_color(std::string_view name, std::string_view type = {}) const;
  int get_theme_font_size(std::string_view name, std::string_view type = {}) const;
  const gfx::FontChain* get_theme_font(std::string_view name, std::string_view type = {}) const;
  float get_theme_constant(std::string_view name, std::string_view type = {}) const;
  // This control's own entries, above every theme.
  void add_theme_stylebox_override(std::string_view name, StyleBox box);
  void add_theme_color_override(std::string_view name, Color c);
  void add_theme_font_size_override(std::string_view name, int px);
  void add_theme_font_override(std::string_view name, const gfx::FontChain* font);
  void add_theme_constant_override(std::string_view name, float v);
  void remove_theme_overrides();

  // --- UI actions (see ui_action.h) ---
  // What an event means to the UI: the tree's answer while it routes the event (axes with their
  // threshold state), else the default table's.
  std::optional<ActionEvent> ui_action(const InputEvent& event) const;

  const std::string& tooltip() const { return tooltip_; }
  void set_tooltip(std::string text) { tooltip_ = std::move(text); }

  // Input handler without subclassing: called before on_pointer / on_input; true consumes.
  // `pointer` is set (in local units) for pointer events.
  using GuiHandler = std::function<bool(const InputEvent&, const PointerEvent* pointer)>;
  void set_gui_handler(GuiHandler handler) { gui_handler_ = std::move(handler); }

  Signal<> resized;
  Signal<> focus_entered;
  Signal<> focus_exited;
  Signal<> pointer_entered;
  Signal<> pointer_exited;

 protected:
  friend class SceneTree;
  // Pointer input in local units; true consumes.
  virtual bool on_pointer(const PointerEvent& p) {
    (void)p;
    return false;
  }
  // Keys, text and gamepad events, first for the focused control, then its ancestors.
  virtual bool on_input(const InputEvent& event) {
    (void)event;
    return false;
  }
  // A descendant's press is about to be handled: an ancestor that returns true takes the
  // pointer over (the descendant gets a CANCEL). Asked only when wants_pointer_intercept().
  virtual bool intercept_pointer(const PointerEvent& p) {
    (void)p;
    return false;
  }
  bool wants_pointer_intercept() const { return wants_intercept_; }
  void set_wants_pointer_intercept(bool on) { wants_intercept_ = on; }

  virtual Vec2 content_minimum_size() const { return {0, 0}; }
  // The class's own theme type ("Button", "Label", ...).
  virtual std::string_view default_theme_type() const { return "Control"; }
  // The look may have changed (entered a tree, an override, any theme change): read the entries
  // the control draws with. Called lazily through ensure_theme(), before measuring or drawing.
  virtual void on_theme_changed() {}
  void ensure_theme() const;
  void mark_theme_stale() { theme_stale_ = true; }
  virtual void on_resized() {}
  virtual void on_focus_changed(bool gained) { (void)gained; }
  virtual void on_hover_changed(bool hovered) { (void)hovered; }
  // Containers place their children here (called by the layout pass).
  virtual void layout_children() {}
  virtual bool places_children() const { return false; }
  void on_visibility_changed() override { queue_layout(); }
  void on_child_added(Node*) override { queue_layout(); }
  void on_child_removed(Node*) override { queue_layout(); }
  void on_child_moved() override { queue_layout(); }
  void on_enter_tree() override { queue_layout(); }

 private:
  void apply_anchors(Vec2 parent_size);
  template <class T, class Find>
  T lookup(std::string_view type, std::string_view name, T fallback, Find find) const;

  Vec2 size_{0, 0};
  Vec2 custom_min_{0, 0};
  bool anchored_ = false;
  float anchors_[4] = {0, 0, 0, 0};
  float offsets_[4] = {0, 0, 0, 0};
  int size_flags_h_ = SIZE_FILL;
  int size_flags_v_ = SIZE_FILL;
  float stretch_ratio_ = 1.0f;
  FocusMode focus_mode_ = FocusMode::NONE;
  PointerFilter pointer_filter_ = PointerFilter::STOP;
  NodeRef<Control> neighbours_[4];
  NodeRef<Control> next_, previous_;
  std::string theme_type_;
  std::unique_ptr<ThemeOverrides> overrides_;
  mutable std::uint64_t theme_generation_ = 0;
  mutable bool theme_stale_ = true;
  std::string tooltip_;
  GuiHandler gui_handler_;
  bool wants_intercept_ = false;
};

}  // namespace platform::ui
