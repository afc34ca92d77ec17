#pragma once
// Containers place their child controls: boxes in a row or column, margins, centring, a panel
// with a background, and a scrolling area.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/kinetic.h"
#include "platform/ui/style.h"
#include "platform/ui/tween.h"

namespace platform::ui {

class Container : public Control {
 public:
  explicit Container(std::string name = {});

 protected:
  bool places_children() const override { return true; }
  // Places `c` inside `slot` by its size flags: FILL takes the slot, else the minimum size at the
  // start, centre or end.
  static void fit_child(Control* c, const Rect& slot);
  // The children the container places: visible controls that are not going away.
  template <class F>
  void for_each_placed(F&& f) const {
    for (std::size_t i = 0; i < child_count(); ++i) {
      Node* n = child(i);
      Control* c = n->as_control();
      if (c && c->is_visible() && !c->is_queued_for_deletion()) f(c);
    }
  }
};

class BoxContainer : public Container {
 public:
  enum class Align { BEGIN, CENTER, END };
  BoxContainer(std::string name, bool vertical);

  bool is_vertical() const { return vertical_; }
  float separation() const { return separation_; }
  void set_separation(float s);
  // Where the children sit along the axis when none of them expands.
  Align alignment() const { return align_; }
  void set_alignment(Align a);

 protected:
  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  bool vertical_;
  float separation_ = 4;
  Align align_ = Align::BEGIN;
  std::vector<Control*> scratch_children_;
  std::vector<float> scratch_sizes_;
  std::vector<char> scratch_active_;
};

class VBox : public BoxContainer {
 public:
  explicit VBox(std::string name = {}) : BoxContainer(std::move(name), true) {}
};

class HBox : public BoxContainer {
 public:
  explicit HBox(std::string name = {}) : BoxContainer(std::move(name), false) {}
};

class MarginContainer : public Container {
 public:
  explicit MarginContainer(std::string name = {}, float margin = 0);
  void set_margins(float left, float top, float right, float bottom);
  void set_margin(Side side, float v);
  float margin(Side side) const { return margins_[static_cast<int>(side)]; }

 protected:
  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  float margins_[4];
};

// Children at their minimum size, centred.
class CenterContainer : public Container {
 public:
  explicit CenterContainer(std::string name = {});

 protected:
  Vec2 content_minimum_size() const override;
  void layout_children() override;
};

// A box drawn with a style (theme type "Panel", box "panel": background colour, border,
// nine-patch); children fill its content rectangle (inside the style's content margins).
class Panel : public Container {
 public:
  explicit Panel(std::string name = {});
  // With its own box instead of the theme's.
  Panel(std::string name, StyleBox style);
  const StyleBox& style() const {
    ensure_theme();
    return style_;
  }
  void set_style(StyleBox s) { add_theme_stylebox_override("panel", std::move(s)); }

 protected:
  std::string_view default_theme_type() const override { return "Panel"; }
  void on_theme_changed() override {
    style_ = get_theme_stylebox("panel");
    queue_layout();
  }
  Vec2 content_minimum_size() const override;
  void layout_children() override;
  void draw(DrawContext& ctx) override;

 private:
  StyleBox style_;
};

// Shows its first child control through a window that scrolls: by dragging (touch or mouse), by
// the wheel, and in code (at once or animated). The child is clipped to the area. A drag let go
// while moving flings on and slows to a stop (kinetic.h); a fling stops at either end (the
// scroll never passes the content) and at the next press, which then presses nothing under it.
class ScrollContainer : public Container {
 public:
  explicit ScrollContainer(std::string name = {});

  void set_scroll_enabled(bool horizontal, bool vertical);
  bool scrolls_horizontally() const { return scroll_h_; }
  bool scrolls_vertically() const { return scroll_v_; }

  Vec2 scroll() const { return scroll_; }
  // Clamped to 0..max_scroll(); stops a running scroll animation or fling.
  void set_scroll(Vec2 s);
  // Animated move (cubic ease out); seconds 0 moves at once. Stops a fling.
  void scroll_to(Vec2 target, double seconds = 0.25);
  Vec2 max_scroll() const;
  // The scroll animation's target while it runs, else the current position.
  Vec2 scroll_target() const { return animating() ? anim_target_ : scroll_; }
  bool animating() const { return anim_ && anim_->is_running(); }
  // Scrolls so that `c` (a descendant) lies inside the area, `margin` more where possible.
  void ensure_visible(const Control* c, float margin = 0, bool animated = true);
  // Scrolls to the focused descendant whenever the focus moves into or within the area.
  void set_follow_focus(bool on) { follow_focus_ = on; }
  bool follows_focus() const { return follow_focus_; }

  // How far a press must move before it becomes a drag (window pixels).
  void set_drag_deadzone(float px) { deadzone_ = px; }
  // Pixels per wheel step.
  void set_wheel_step(float px) { wheel_step_ = px; }
  bool is_dragging() const { return dragging_; }

  // Kinetic scrolling (on by default).
  void set_fling_enabled(bool on);
  bool is_flinging() const { return fling_.running(); }
  // Of the running fling, in the content's units per second (positive: the scroll grows).
  Vec2 fling_velocity() const { return fling_.velocity(); }
  void stop_fling() { fling_.stop(); }

  Control* content() const;
  Signal<Vec2> scrolled;

 protected:
  Vec2 content_minimum_size() const override;
  void layout_children() override;
  bool on_pointer(const PointerEvent& p) override;
  bool intercept_pointer(const PointerEvent& p) override;
  void on_enter_tree() override;
  void process(double dt) override;
  // The scroll position changed, for whatever reason (a subclass places what follows it).
  virtual void on_scroll_changed() {}
  // Moves without stopping an animation or fling (clamped); raises `scrolled` when it moved.
  void move_scroll(Vec2 s);
  // The pointer whose press the area saw last (-1: none since the last release it saw).
  int watched_pointer() const { return drag_pointer_; }

 private:
  void apply_scroll();
  bool drag_to(const PointerEvent& p);
  void watch_press(const PointerEvent& p);
  void release_drag(const PointerEvent& p);
  // Window pixels per content unit along each axis.
  Vec2 pixel_scale() const;

  bool scroll_h_ = false;
  bool scroll_v_ = true;
  Vec2 scroll_{0, 0};
  std::shared_ptr<Tween> anim_;
  Vec2 anim_target_{0, 0};
  bool follow_focus_ = false;
  float deadzone_ = 8;
  float wheel_step_ = 48;
  // The gesture being watched or dragged.
  int drag_pointer_ = -1;
  Vec2 press_pos_{0, 0};
  Vec2 press_scroll_{0, 0};
  bool dragging_ = false;
  bool fling_enabled_ = true;
  VelocityTracker velocity_;
  Fling fling_;
  std::uint64_t focus_sub_ = 0;
};

}  // namespace platform::ui
