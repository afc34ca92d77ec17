#pragma once
// The scene tree: one root node, the frame step (deferred calls, timers, tweens, per-node
// process, layout, freeing), drawing in draw order, the focus, and the road of every input event:
//   0. a gamepad button event goes through the app's A/B swap once (it arrives marked), and the
//      event's UI action is worked out from the action table (ui_action.h);
//   1. nodes with input switched on (windows, screen roots), top-most first;
//   2. the controls: pointer events to the control under the pointer (top-most first, or the
//      one that took the press), keys, text and gamepad events to the focused control and then
//      its ancestors; then focus navigation by the direction actions (a game controller's only
//      inside windows, so that the main screen's d-pad stays the console's);
//   3. the listeners for unconsumed input, in the order they were added.
// The first handler that consumes an event ends its road.
//
// The screen stack: the top-level windows (window.h) in draw order. The top-most visible modal
// window ends the road of every user input event it does not use: nodes below it, the focus
// outside it and the listeners never see it, except the back request (the MENU action), which
// goes on to the listeners, whose back rule decides. A window takes its default focus when it
// opens or shows, and when it closes or hides the focus goes back to where it was before.
//
// The tree runs without a window: tests build nodes, push events and step frames. UI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/gfx/renderer.h"
#include "platform/input/events.h"
#include "platform/ui/control.h"
#include "platform/ui/node.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/ui_action.h"
#include "platform/ui/signal.h"
#include "platform/ui/tween.h"

namespace platform::ui {

class Window;
class Popup;

class SceneTree {
 public:
  SceneTree();
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  // The root node (named "root"); the app's screens and the full-screen windows are its children.
  Node* root() const { return root_.get(); }

  // --- Viewport ---
  Vec2 viewport_size() const { return viewport_; }
  void set_viewport_size(Vec2 size);
  Signal<Vec2> viewport_size_changed;

  // --- Frame ---
  // Routes one event (see the top of this file); returns whether something consumed it. A
  // WindowResizedEvent first sets the viewport size.
  bool push_event(const InputEvent& event);
  // One frame: deferred calls queued before this step, timers, tweens, process(dt) of every node
  // (parent first), layout, then the nodes queued for freeing.
  void step(double dt);
  // As step(), with dt the time since the previous call of this function by the process clock
  // (platform::now_us; 0 the first time).
  void step_by_clock();
  // Draws every visible item in draw order (layer, then z, then tree order) with its opacity and
  // clipping. The caller begins and ends the renderer's frame.
  void draw(gfx::Renderer& renderer);
  // Whether anything that shows may have changed since the last take_changed(): nodes added,
  // removed, moved in the draw order, shown or hidden; items moved, scaled, recoloured, restyled
  // or resized; a widget's text, picture or state changed (Node::mark_changed); an event routed,
  // a deferred call run, a timer fired, a tween running, a tooltip due, the theme or viewport
  // changed. The frame driver draws only frames for which this is true (textures and shader
  // values it watches itself). Starts true.
  bool changed() const { return changed_; }
  bool take_changed() {
    const bool c = changed_;
    changed_ = false;
    return c;
  }
  void mark_changed() { changed_ = true; }
  // Lays out now when something asked for it (also done by step, push_event and draw).
  void update_layout();
  double time() const { return time_; }
  std::uint64_t frame() const { return frame_; }

  // --- Deferred calls, timers, tweens ---
  // Runs at the start of the next frame step, in the order queued (skipped when the owner is gone).
  void call_deferred(std::function<void()> fn) { call_deferred(forever(), std::move(fn)); }
  void call_deferred(std::weak_ptr<const void> owner, std::function<void()> fn);
  void call_deferred(const Node* owner, std::function<void()> fn) {
    call_deferred(owner->lifetime(), std::move(fn));
  }
  std::shared_ptr<Timer> create_timer(double seconds, std::function<void()> fn,
                                      std::weak_ptr<const void> owner = forever());
  std::shared_ptr<Timer> create_timer(const Node* owner, double seconds, std::function<void()> fn) {
    return create_timer(seconds, std::move(fn), owner->lifetime());
  }
  std::shared_ptr<Tween> create_tween(std::weak_ptr<const void> owner = forever());
  std::shared_ptr<Tween> create_tween(const Node* owner) { return create_tween(owner->lifetime()); }
  std::size_t pending_deferred() const { return deferred_.size(); }
  std::size_t running_tweens() const { return tweens_.size(); }
  std::size_t pending_timers() const { return timers_.size(); }

  // --- Focus ---
  Control* focus_owner() const;
  // Gives the focus to `c` (null releases it). No effect for a control outside this tree or with
  // focus mode NONE.
  void set_focus(Control* c);
  void release_focus() { set_focus(nullptr); }
  // The control that moving the focus to `side` would choose: the focused control's explicit
  // neighbour when it exists, is shown and can take the focus; else the nearest focusable shown
  // control on that side (nearest_on_side) within the same window.
  Control* focus_candidate(Side side) const;
  bool move_focus(Side side);
  // Tab order: the explicit next/previous, else the next focusable control in tree order
  // (wrapping) within the same window. Without a focus owner, the first/last one.
  bool focus_next();
  bool focus_previous();
  Signal<Control*> focus_changed;

  // The direction actions move the focus, and NEXT / PREVIOUS step through it, when the focused
  // control leaves them unused (keys: on by default).
  void set_keyboard_navigation(bool on) { keyboard_navigation_ = on; }
  // The same for a game controller's actions outside windows (off by default: there the d-pad
  // and face buttons belong to the console). Inside a window they always navigate and accept.
  void set_gamepad_navigation(bool on) { gamepad_navigation_ = on; }

  // --- UI actions ---
  void set_action_map(UIActionMap map) { actions_ = std::move(map); }
  const UIActionMap& action_map() const { return actions_; }
  // The app's A/B swap, applied once to every gamepad button event as it arrives.
  using ButtonSwap = std::function<void(input::GamepadButtonEvent&)>;
  void set_button_swap(ButtonSwap swap) { button_swap_ = std::move(swap); }
  // The action of an event: exact for the event being routed (axes by their threshold state),
  // else from the table alone.
  std::optional<ActionEvent> action_of(const InputEvent& e) const;
  static std::optional<ActionEvent> action_by_table(const UIActionMap& map, const InputEvent& e);
  // An input mapped to the action is held down right now (keys, buttons, a stick past the
  // threshold).
  bool is_action_held(UIAction a) const;

  // --- Unconsumed input ---
  using InputListener = std::function<bool(const InputEvent&)>;
  std::uint64_t add_unhandled_listener(std::weak_ptr<const void> owner, InputListener fn);
  std::uint64_t add_unhandled_listener(const Node* owner, InputListener fn) {
    return add_unhandled_listener(owner->lifetime(), std::move(fn));
  }
  void remove_unhandled_listener(std::uint64_t id);

  // --- Pointer ---
  // Top-most control under a window position that takes pointer input (filter not IGNORE).
  // Lays out first when something asked for it.
  Control* control_at(Vec2 window_pos);
  Control* hovered() const { return hovered_.get(); }
  // The control that took the press of a pointer (0 mouse, 1 + slot for touch), or null.
  Control* pointer_capture(int pointer) const;
  // Gives the rest of a held gesture to `to` (a long press that turns into a drag): the holder
  // gets a CANCEL. False when nothing holds the pointer.
  bool hand_over_pointer(int pointer, Control* to);
  static constexpr int MAX_POINTERS = 11;

  // --- The screen stack ---
  // Opens a window at the top level, above what is there (see window.h).
  template <class T>
  T* add_window(std::unique_ptr<T> w) {
    return root_->add_child(std::move(w));
  }
  template <class T>
  T* push_window(std::unique_ptr<T> w) {
    return add_window(std::move(w));
  }
  // The top-level windows in tree order (the last is the top-most of equal layer and z).
  std::vector<Window*> windows() const;
  // The open (visible, not closing) top-level windows, bottom to top in draw order.
  std::vector<Window*> window_stack() const;
  Window* top_window() const;
  // The top-most open window that is modal, or null.
  Window* top_modal_window() const;
  // The top-most open popup, or null.
  Popup* top_popup() const;
  // Closes the top-most open popup, else the top-most window of the "closes_on_back" group.
  // Returns whether one was closed.
  bool close_top_window();
  // For windows: `w` is closing or hiding; the focus, when it is inside `w` or nowhere, goes back
  // to `saved` (when it still can take it), else to the new top window's default focus.
  void restore_focus(Window* w, Control* saved);
  // Nodes of a group, in tree order.
  std::vector<Node*> nodes_in_group(std::string_view group) const;
  Node* first_in_group(std::string_view group) const;

  // --- System keyboard, pointer and screen (what the window does; its height is the bridge's) ---
  // Called when a text field gains (show = true, with its text) or loses the focus, and when a
  // screen asks for the system keyboard.
  using TextInputHook = std::function<void(bool show, const std::string& text)>;
  void set_text_input_hook(TextInputHook hook) { text_input_hook_ = std::move(hook); }
  void request_text_input(bool show, const std::string& text);
  // Shows or hides the system pointer with a shape (the window's shapes, by number).
  enum class PointerShape { ARROW, POINTING_HAND, CROSSHAIR };
  using PointerHook = std::function<void(bool visible, PointerShape shape)>;
  void set_pointer_hook(PointerHook hook) { pointer_hook_ = std::move(hook); }
  void request_pointer(bool visible, PointerShape shape) {
    if (pointer_hook_) pointer_hook_(visible, shape);
  }
  // Screen orientation requests: 0 sensor, 1 landscape, 2 reversed landscape, 3 portrait,
  // 4 reversed portrait.
  using OrientationHook = std::function<void(int)>;
  void set_orientation_hook(OrientationHook hook) { orientation_hook_ = std::move(hook); }
  void request_orientation(int orientation) {
    if (orientation_hook_) orientation_hook_(orientation);
  }
  float screen_dpi() const { return screen_dpi_; }
  void set_screen_dpi(float dpi) { screen_dpi_ = dpi > 0 ? dpi : 96; }


  // --- For nodes (not for the app) ---
  void mark_order_dirty() {
    order_dirty_ = true;
    changed_ = true;
  }
  void mark_layout_dirty() {
    layout_dirty_ = true;
    changed_ = true;
  }
  void node_entered(Node* n);
  void node_exiting(Node* n);
  void node_visibility_changed(Node* n);
  void queue_free(Node* n);
  bool is_laying_out() const { return laying_out_; }

 private:
  struct HeldInput {
    ActionSource source;
    int device;
    std::string name;
    UIAction action;
  };
  struct OrderEntry {
    Node* node;
    std::weak_ptr<const void> life;
    int layer;
    int z;
    int seq;
  };
  struct Deferred {
    std::weak_ptr<const void> owner;
    std::function<void()> fn;
  };
  struct Listener {
    std::uint64_t id;
    std::weak_ptr<const void> owner;
    std::shared_ptr<InputListener> fn;
  };

  // Tab order, one step forward or back.
  bool step_focus(bool forward);
  void rebuild_order();
  void collect_order(Node* n, int layer, int z, int& seq);
  void process_node(Node* n, double dt);
  void layout_node(Node* n, Vec2 parent_size);
  bool route(const InputEvent& e);
  bool route_input_phase(const InputEvent& e, Window* modal);
  bool route_pointer(const InputEvent& e, const PointerEvent& p, Window* modal);
  bool route_focus(const InputEvent& e, Window* modal);
  bool route_unhandled(const InputEvent& e);
  bool navigate(const ActionEvent& a);
  // Works out the routed event's action and keeps the held state.
  std::optional<ActionEvent> track_action(const InputEvent& e);
  bool inside_window(const Control* c) const;
  bool deliver_pointer(Control* c, const InputEvent& e, PointerEvent p);
  bool deliver_input(Control* c, const InputEvent& e);
  void update_hover(Vec2 pos);
  // Ends every gesture held by `n` or its descendants (all of them for null): the holder gets
  // a CANCEL.
  void cancel_captures(const Node* n);
  void cancel_capture(std::size_t slot);
  void set_hovered(Control* c);
  bool inside_clip(const Item* item, Vec2 window_pos) const;
  Rect clip_of(const Item* item) const;
  Node* focus_scope(const Control* c) const;
  void collect_focusable(Node* n, std::vector<Control*>& out) const;
  void free_queued();
  void draw_tooltip(gfx::Renderer& r);

  std::unique_ptr<Node> root_;
  Vec2 viewport_{0, 0};
  double time_ = 0;
  std::uint64_t frame_ = 0;
  std::int64_t last_clock_us_ = -1;

  std::vector<OrderEntry> order_;  // draw order: items and input nodes
  bool order_dirty_ = true;
  bool changed_ = true;
  int iterating_ = 0;
  bool layout_dirty_ = true;
  bool laying_out_ = false;
  bool tearing_down_ = false;

  std::vector<Deferred> deferred_;
  std::vector<Deferred> deferred_running_;
  std::vector<std::shared_ptr<Timer>> timers_;
  std::vector<std::shared_ptr<Tween>> tweens_;
  std::vector<std::pair<std::weak_ptr<const void>, Node*>> free_queue_;
  std::vector<std::pair<std::weak_ptr<const void>, Node*>> freeing_;

  NodeRef<Control> focus_;
  NodeRef<Control> hovered_;
  std::array<NodeRef<Control>, MAX_POINTERS> capture_{};
  Vec2 last_pointer_pos_{-1e6f, -1e6f};
  double hover_since_ = 0;

  std::vector<Listener> listeners_;
  std::uint64_t last_listener_id_ = 0;
  bool keyboard_navigation_ = true;
  bool gamepad_navigation_ = false;

  UIActionMap actions_ = UIActionMap::defaults();
  ButtonSwap button_swap_;
  std::vector<HeldInput> held_;
  const InputEvent* routing_event_ = nullptr;
  std::optional<ActionEvent> routing_action_;
  std::uint64_t theme_generation_ = 0;

  TextInputHook text_input_hook_;
  PointerHook pointer_hook_;
  OrientationHook orientation_hook_;
  float screen_dpi_ = 96;
  std::unique_ptr<gfx::CachedText> tooltip_text_;
  mutable std::vector<Control*> focus_scratch_;
  mutable std::vector<Rect> rect_scratch_;
};

}  // namespace platform::ui
