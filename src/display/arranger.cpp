/*
 * Places the console's picture and the portrait controls for the current window, and runs the mode
 * in which the player drags and zooms them. Most changes only raise a dirty flag, here or in
 * DisplayState, and process() answers it with run_layout_pass(), which gathers the inputs, lets
 * compute_layout() do the arithmetic and applies the result to the nodes. Pointer events come by
 * two ways: input() watches them first and keeps the list of touches, then on_unhandled() decides
 * whether a press on the picture selects it and starts a drag. Both ways, the zoom buttons and the
 * outline share the one selection in selected_.
 */
#include "display/arranger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/android/bridge.h"
#include "platform/ui/containers.h"
#include "platform/ui/scene_tree.h"
#include "widgets/ui_utils.h"

namespace display {

namespace ui = platform::ui;
namespace pin = platform::input;
using platform::Rect;
using platform::Vec2;

namespace {

// Without a bridge the height reads 0, the same as a closed keyboard, so callers need no case of
// their own for it.
int system_keyboard_height() {
  auto* b = platform::android::bridge();
  return b ? b->keyboard_height() : 0;
}

// The customization tools draw above the picture, the controls and the bezel, below windows.
constexpr int TOOLS_LAYER = 50;
constexpr float ZOOM_FONT = 7;
// Design size of the zoom panel in arranger units (scaled by the base scale from its bottom-left).
constexpr Vec2 ZOOM_PANEL_SIZE{64, 14};

float round_to_step(float v) { return std::round(v / ZOOM_STEP) * ZOOM_STEP; }

// The red selection outline: a 2-pixel frame that takes no pointer input.
class SelectionOutline : public ui::Control {
 public:
  SelectionOutline() : Control("SelectionOutline") { set_pointer_filter(ui::PointerFilter::IGNORE); }

 protected:
  std::string_view default_theme_type() const override { return "SelectionOutline"; }
  // The colour is looked up when the theme changes and kept, so drawing a frame needs no lookup.
  void on_theme_changed() override { color_ = get_theme_color("outline"); }
  void draw(ui::DrawContext& ctx) override {
    ctx.renderer.draw_rect_outline(local_rect(), platform::gfx::Sides::all(2), color_ * ctx.modulate);
  }

 private:
  platform::Color color_;
};

}  // namespace

// Builds the whole set of children once; later code only shows, hides, scales and moves them. The
// raw pointers kept here refer to nodes handed over to the tree.
Arranger::Arranger(Hooks hooks) : Control(NODE_NAME), hooks_(std::move(hooks)) {
  set_pointer_filter(ui::PointerFilter::IGNORE);
  set_input_enabled(true);
  hide();  // shown by the first layout pass

  holder_ = make_child<PictureHolder>();
  kbanchor_ = make_child<ui::Control>("kbanchor");
  kbanchor_->set_pointer_filter(ui::PointerFilter::IGNORE);
  kbanchor_->set_position(KBANCHOR_POS);

  // The tools do not share the arranger's scale or position: run_layout_pass() gives each its own
  // base scale and a place in window pixels. A tool added here needs the same treatment there.
  auto* tools = make_child<ui::Layer>("CustomizeTools", TOOLS_LAYER);
  auto* panel = tools->make_child<ui::Panel>("ZoomPanel");
  panel->set_theme_type("ZoomPanel");
  panel->set_size(ZOOM_PANEL_SIZE);
  zoom_panel_ = panel;
  auto* inner = panel->make_child<ui::HBox>("Inner");
  inner->set_separation(2);
  zoom_inner_ = inner;
  zoom_minus_ = inner->add_child(widgets::UIUtils::create_pixel_button("-", int(ZOOM_FONT)));
  zoom_minus_->set_name("ZoomMinus");
  zoom_label_ = inner->make_child<ui::Label>("ZoomLabel", "");
  zoom_label_->set_font_size(int(ZOOM_FONT));
  zoom_label_->set_align(ui::HAlign::CENTER);
  zoom_label_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  zoom_plus_ = inner->add_child(widgets::UIUtils::create_pixel_button("+", int(ZOOM_FONT)));
  zoom_plus_->set_name("ZoomPlus");
  for (ui::Button* b : {zoom_minus_, zoom_plus_}) {
    const bool plus = b == zoom_plus_;
    b->set_focus_mode(ui::FocusMode::NONE);
    // Acting on the press rather than the click gives the first step at once; holding the button
    // then leaves the repeats to zoom_repeat(), which waits out the initial delay first.
    b->button_down.subscribe(this, [this, plus] {
      (plus ? zoom_plus_held_ : zoom_minus_held_) = true;
      zoom_delay_ = zoom_timer_ = ZOOM_REPEAT_INITIAL_DELAY;
      zoom_step(plus ? ZOOM_STEP : -ZOOM_STEP);
    });
    b->button_up.subscribe(this, [this, plus] { (plus ? zoom_plus_held_ : zoom_minus_held_) = false; });
    // A pointer that slides off the button ends the repeat too, so the zoom does not run on while
    // the finger is elsewhere.
    b->pointer_exited.subscribe(this, [this, plus] { (plus ? zoom_plus_held_ : zoom_minus_held_) = false; });
  }
  panel->hide();

  reset_ = tools->add_child(widgets::UIUtils::create_pixel_button("RESET", int(ZOOM_FONT)));
  reset_->set_name("ResetBtn");
  reset_->set_focus_mode(ui::FocusMode::NONE);
  // Hooks may be left empty, and calling an empty std::function throws, so each hook is tested
  // before its call.
  reset_->pressed.subscribe(this, [this] {
    if (hooks_.reset_display_layout) hooks_.reset_display_layout(landscape());
  });
  reset_->hide();
  done_ = tools->add_child(widgets::UIUtils::create_pixel_button("DONE", int(ZOOM_FONT)));
  done_->set_name("DoneBtn");
  done_->set_focus_mode(ui::FocusMode::NONE);
  done_->pressed.subscribe(this, [this] {
    if (hooks_.exit_layout_customization) hooks_.exit_layout_customization();
  });
  done_->hide();

  outline_ = tools->add_child(std::make_unique<SelectionOutline>());
  outline_->hide();
  control_selected.subscribe(this, [this](ui::Control*) { update_outline(); });
}

// Before the first layout pass no size is stored yet, so the viewport's is asked for; afterwards
// the answer matches the size the last pass used.
bool Arranger::landscape() const {
  const Vec2 w = last_screensize == Vec2{0, 0} && tree() ? tree()->viewport_size() : last_screensize;
  return is_system_landscape(w);
}

// The first size check comes before the subscription, so there is a layout even if the window's
// size does not change again.
void Arranger::on_ready() {
  update_controller_state();
  window_size_check();
  if (ui::SceneTree* t = tree()) {
    t->viewport_size_changed.subscribe(this, [this](Vec2) { window_size_check(); });
    t->add_unhandled_listener(this, [this](const ui::InputEvent& e) { return on_unhandled(e); });
  }
  DisplayState::controls_mode_changed().subscribe(this, [this](ControlsMode) { dirty = true; });
}

// Lays out only when the size differs from the stored one, so repeated reports of one size cost
// nothing.
void Arranger::window_size_check() {
  ui::SceneTree* t = tree();
  if (!t) return;
  const Vec2 now = t->viewport_size();
  if (now == last_screensize) return;
  last_screensize = now;
  run_layout_pass();
}

// process() does not poll the controller: a connection or a loss reaches the layout through this
// call, and only a real change asks for a pass.
void Arranger::update_controller_state() {
  const bool now = hooks_.controller_connected ? hooks_.controller_connected() : false;
  if (now != cached_controller_connected) {
    cached_controller_connected = now;
    dirty = true;
  }
}

// An active keyboard that still reports height 0 changes nothing here; process() compares the
// height on later frames and lays out once it is known.
void Arranger::set_keyboard_active(bool active) {
  const int h = system_keyboard_height();
  if (active) {
    if (h > 0) {
      cached_kb_height = h;
      dirty = true;
    }
  } else if (cached_kb_height > 0) {
    cached_kb_height = 0;
    dirty = true;
  }
}

void Arranger::process(double dt) {
  ui::SceneTree* t = tree();
  if (!t) return;
  // The early return also puts off the keyboard check, the customization tools and the zoom repeat
  // until ten frames have passed.
  if (frames_rendered < 10) {
    // The window settles during the first frames: lay out on each of them.
    ++frames_rendered;
    window_size_check();
    run_layout_pass();
    return;
  }
  const int kb = system_keyboard_height();
  if (kb != cached_kb_height) {
    cached_kb_height = kb;
    // The locks are released only when the height drops to 0, not when an open keyboard merely
    // changes its size.
    if (kb == 0 && hooks_.release_input_locks) hooks_.release_input_locks();
    run_layout_pass(kb);
  }
  // The cached type starts at −1, which is neither 0 nor 1, so the first comparison always asks
  // for a pass.
  const int type = hooks_.full_keyboard && hooks_.full_keyboard() ? 1 : 0;
  if (type != cached_internal_kb_type) {
    cached_internal_kb_type = type;
    dirty = true;
  }
  // Taking the flag also clears it, so it is taken even when dirty is already set. Joined to dirty
  // with a short-circuiting ||, it could stay up and cause a second pass on the next frame.
  if (DisplayState::take_dirty()) dirty = true;
  if (dirty) run_layout_pass(kb);

  // The customization tools follow the mode.
  const bool customizing = DisplayState::display_drag_enabled;
  // The panel's visibility doubles as the memory of the previous mode. Leaving the mode drops the
  // selection, and the signal this raises hides the outline.
  if (customizing != zoom_panel_->is_visible()) {
    zoom_panel_->set_visible(customizing);
    if (!customizing && selected_) set_selected_control(nullptr);
  }
  if (customizing) refresh_zoom_label();
  // The selected item can move or grow with a layout pass or a drag, so a visible outline is
  // fitted again on each frame.
  if (outline_->is_visible()) update_outline();
  zoom_repeat(dt);
}

void Arranger::run_layout_pass(std::optional<int> keyboard_height) {
  // Cleared at the start, so that a change raised during the pass, for instance by a subscriber of
  // layout_updated, still gets a pass of its own.
  dirty = false;
  ui::SceneTree* t = tree();
  if (last_screensize == Vec2{0, 0} && t) last_screensize = t->viewport_size();
  const Vec2 window = last_screensize;
  const bool L = is_system_landscape(window);

  LayoutInput in;
  in.window = window;
  in.controller_connected = cached_controller_connected;
  in.integer_scaling = DisplayState::integer_scaling_enabled;
  // Zoom and drag offset are stored separately for landscape and portrait, so L has to be the same
  // for reading here and for writing back below.
  in.zoom = DisplayState::get_display_scale_modifier(L);
  in.active_area = active_area;
  in.center_y = center_y;
  in.keyboard_height = keyboard_height ? *keyboard_height : system_keyboard_height();
  in.drag_offset = DisplayState::get_display_drag_offset(L);
  in.full_keyboard = hooks_.full_keyboard && hooks_.full_keyboard();
  in.controls_mode = DisplayState::controls_mode;
  auto* pocketchip = kbanchor_->find_as<ui::Control>("kb_pocketchip");
  if (pocketchip) {
    in.pocketchip_size = pocketchip->size();
    // The scale found the first time is kept as the design scale. This pass overwrites the node's
    // scale further down, and reading that back would feed a result in again as an input.
    in.pocketchip_design_scale = pocketchip_design_scale_.x > 0 ? pocketchip_design_scale_ : pocketchip->scale();
    if (pocketchip_design_scale_.x <= 0) pocketchip_design_scale_ = pocketchip->scale();
    in.pocketchip_saved_pos = DisplayState::get_control_pos("kb_pocketchip", false);
    in.pocketchip_saved_factor = DisplayState::get_control_scale("kb_pocketchip", false);
  }
  last_ = compute_layout(in);
  const float B = last_.base_scale;

  set_scale(B);
  // The size is in the arranger's own units, so that size times scale covers the window: 1080
  // pixels at scale 5 are 216 units.
  set_size(window / B);
  zoom_panel_->set_scale(B);
  // The panel stands on the window's bottom edge, so its scaled height is taken off: in a window
  // 1000 high at scale 4, y is 1000 − 14 · 4 = 944.
  zoom_panel_->set_position({0, window.y - ZOOM_PANEL_SIZE.y * B});
  const float tools_y = 4 * B;
  reset_->set_scale(B);
  done_->set_scale(B);
  // The two buttons flank the window's middle, each 4 units away from it. With a window 800 wide,
  // scale 4 and a RESET 30 wide, RESET runs from 264 to 384 and DONE starts at 416.
  reset_->set_position({std::floor(window.x / 2 - (reset_->size().x + 4) * B), tools_y});
  done_->set_position({std::floor(window.x / 2 + 4 * B), tools_y});
  if (auto* dpad = kbanchor_->find_as<ui::Item>("kb_gaming/dpad")) dpad->set_scale(DisplayState::get_control_scale("dpad", L));
  if (auto_show && !is_visible()) show();
  if (ui::Node* frame = holder_->find("DisplayFrame")) frame->hide();

  kbanchor_->set_visible(last_.portrait_controls_visible);
  // The saved position and factor were read for portrait, so the result is applied in portrait
  // only, and only with the full keyboard.
  if (pocketchip && !L && in.full_keyboard) {
    pocketchip->set_position(last_.pocketchip_position);
    pocketchip->set_scale(last_.pocketchip_scale);
  }
  set_position(last_.arranger_position);

  holder_->set_centered(last_.holder_centered);
  holder_->set_scale(last_.holder_scale);
  update_reset_button();
  // The layout may limit the offset. Storing the limited value makes the next drag start from
  // where the picture really is, not from a distance built up beyond the limit.
  if (!(last_.drag_offset == in.drag_offset)) {
    DisplayState::set_display_drag_offset(last_.drag_offset, L);
    DisplayState::take_dirty();  // stored as clamped; nothing further to lay out for it
  }
  holder_->set_position(last_.holder_position);
  // Raised last, so that subscribers read the final positions and scales.
  layout_updated.emit();
}

Rect Arranger::get_display_rect() const {
  if (!holder_) return {};
  return holder_->global_transform().apply(holder_->picture_rect());
}

// --- Layout customization ---

void Arranger::set_selected_control(ui::Control* c) {
  // Stored before the signal goes out, because the outline's subscriber reads selected_ and not
  // the signal's argument.
  selected_ = c;
  control_selected.emit(c);
  refresh_zoom_label();
}

// Only the picture and Movable controls can be zoomed. Another control can still be selected and
// outlined, but the zoom steps and the pinch pass over it.
bool Arranger::selection_valid() const {
  ui::Control* s = selected_.get();
  return s && (s == holder_ || movable_of(s));
}

// A dynamic_cast of null gives null, so a lost or empty selection may be passed in without a test.
MovableLayout* Arranger::movable_of(ui::Control* c) {
  auto* m = dynamic_cast<Movable*>(c);
  return m ? &m->movable_layout() : nullptr;
}

float Arranger::selection_factor() const {
  ui::Control* s = selected_.get();
  if (s && s == holder_) return DisplayState::get_display_scale_modifier(landscape());
  if (MovableLayout* m = movable_of(s)) return m->factor();
  return 1.0f;
}

void Arranger::zoom_step(float delta) {
  if (!selection_valid()) return;
  const bool L = landscape();
  if (selected_.get() == holder_) {
    // The picture's factor is limited here before it is stored; a control's is handed to its own
    // set_factor().
    const float f = std::clamp(DisplayState::get_display_scale_modifier(L) + delta, ZOOM_MIN, ZOOM_MAX);
    DisplayState::set_display_scale_modifier(f, L);
  } else if (MovableLayout* m = movable_of(selected_.get())) {
    m->set_factor(m->factor() + delta);
  }
  update_outline();
  refresh_zoom_label();
}

std::string Arranger::zoom_label_text() const {
  if (!selection_valid()) return {};
  char buf[16];
  // Two decimals and an x: a factor of 1.25 reads "1.25x".
  std::snprintf(buf, sizeof buf, "%.2fx", double(selection_factor()));
  return buf;
}

void Arranger::refresh_zoom_label() {
  const bool valid = selection_valid();
  // Hides the buttons together with the label; the panel around them stays as long as the mode
  // lasts.
  zoom_inner_->set_visible(valid);
  zoom_label_->set_text(zoom_label_text());
}

Rect Arranger::selection_screen_rect() const {
  ui::Control* s = selected_.get();
  if (!s) return {};
  // The picture is only a part of its holder's space, so its outline comes from the picture's
  // rectangle and not from the node's own.
  if (s == holder_) return get_display_rect();
  return s->global_rect();
}

void Arranger::update_outline() {
  if (!selected_) {
    outline_->hide();
    return;
  }
  const Rect r = selection_screen_rect();
  outline_->set_rect(r);
  outline_->show();
}

// Called from the layout pass, so these two buttons change with the next pass, while process()
// itself switches the zoom panel.
void Arranger::update_reset_button() {
  reset_->set_visible(DisplayState::display_drag_enabled);
  done_->set_visible(DisplayState::display_drag_enabled);
}

// Each repeat shortens the wait to 0.8 of the last: 0.4 s, then 0.32, 0.256 and so on down to
// 0.02. The timer is set anew rather than carried over, so a long frame gives one step and not a
// burst.
void Arranger::zoom_repeat(double dt) {
  if (!zoom_minus_held_ && !zoom_plus_held_) return;
  zoom_timer_ -= dt;
  if (zoom_timer_ > 0) return;
  if (zoom_minus_held_) zoom_step(-ZOOM_STEP);
  if (zoom_plus_held_) zoom_step(ZOOM_STEP);
  zoom_delay_ = std::max(ZOOM_REPEAT_MIN_DELAY, zoom_delay_ * ZOOM_REPEAT_ACCEL);
  zoom_timer_ = zoom_delay_;
}

bool Arranger::input(const ui::InputEvent& e) {
  track_customization(e);
  return false;  // only watched: the controls see every event after this
}

void Arranger::track_customization(const ui::InputEvent& e) {
  // Runs on each way out of the method, after touches_ is up to date, so the bezel gets its full
  // opacity back when the last finger lifts or the mode ends.
  auto set_opacity = [this] {
    if (hooks_.set_bezel_opacity)
      hooks_.set_bezel_opacity(DisplayState::display_drag_enabled && !touches_.empty() ? 0.4f : 1.0f);
  };
  // Touches are forgotten outside the mode, because their releases are not followed there and
  // would leave stale entries behind.
  if (!is_visible() || !DisplayState::display_drag_enabled) {
    touches_.clear();
    dragging_pointer_ = -1;
    set_opacity();
    return;
  }
  auto find = [this](int index) {
    return std::find_if(touches_.begin(), touches_.end(), [index](const Touch& t) { return t.index == index; });
  };
  // The first finger and a real mouse's left button are pointer 0 (the mouse's reports of a
  // finger are left out: the finger's own events count).
  int index = -1;
  bool down = false, up = false, moved = false;
  Vec2 pos, rel;
  if (const auto* t = pin::as<pin::TouchEvent>(e)) {
    index = t->index;
    // A canceled touch counts as a release, whatever its pressed flag says.
    down = t->pressed && !t->canceled;
    up = !down;
    pos = t->position;
  } else if (const auto* d = pin::as<pin::TouchDragEvent>(e)) {
    index = d->index;
    moved = true;
    pos = d->position;
    rel = d->relative;
  } else if (const auto* b = pin::as<pin::MouseButtonEvent>(e); b && !b->from_touch && b->button == pin::MouseButton::Left) {
    index = 0;
    down = b->pressed;
    up = !b->pressed;
    pos = b->position;
  } else if (const auto* m = pin::as<pin::MouseMotionEvent>(e); m && !m->from_touch && (m->button_mask & pin::MASK_LEFT)) {
    index = 0;
    moved = true;
    pos = m->position;
    rel = m->relative;
  }
  if (index < 0) {
    set_opacity();
    return;
  }
  if (down) {
    // A press of a known pointer updates its entry, so touches_ has one entry per pointer and its
    // size is the number of fingers down.
    if (auto it = find(index); it != touches_.end())
      it->pos = pos;
    else
      touches_.push_back({index, pos});
    // The second finger sets the pinch's reference: the distance and the factor at that moment.
    if (touches_.size() == 2) {
      const Vec2 d = touches_[0].pos - touches_[1].pos;
      pinch_start_distance_ = std::sqrt(d.x * d.x + d.y * d.y);
      pinch_start_factor_ = selection_factor();
    }
  } else if (up) {
    if (auto it = find(index); it != touches_.end()) touches_.erase(it);
    if (index == dragging_pointer_) dragging_pointer_ = -1;
    // A distance of 0 marks that no pinch is running, and the test for it below also keeps the
    // division from a zero divisor.
    if (touches_.size() < 2) pinch_start_distance_ = 0;
  } else if (moved) {
    auto it = find(index);
    if (it != touches_.end()) it->pos = pos;
    const bool L = landscape();
    if (touches_.size() == 2 && pinch_start_distance_ > 0 && selection_valid()) {
      const Vec2 d = touches_[0].pos - touches_[1].pos;
      const float distance = std::sqrt(d.x * d.x + d.y * d.y);
      // Measured from the pinch's start and not from the last event, so rounding errors do not add
      // up. Fingers that go from 200 to 300 apart turn a factor of 1.0 into 1.5, before the limits
      // and the rounding.
      const float f = round_to_step(std::clamp(pinch_start_factor_ * distance / pinch_start_distance_, ZOOM_MIN, ZOOM_MAX));
      if (selected_.get() == holder_)
        DisplayState::set_display_scale_modifier(f, L);
      else if (MovableLayout* m = movable_of(selected_.get()))
        m->set_factor(f);
      refresh_zoom_label();
    } else if (touches_.size() == 1 && index == dragging_pointer_ && it != touches_.end()) {
      // Only the pointer that on_unhandled() accepted moves the picture, and only while it is
      // alone. As that method sees the press after this one, the drag begins with the next motion.
      DisplayState::set_display_drag_offset(DisplayState::get_display_drag_offset(L) + rel, L);
    }
  }
  set_opacity();
}

bool Arranger::on_unhandled(const ui::InputEvent& e) {
  if (!DisplayState::display_drag_enabled || !is_visible()) return false;
  int index = -1;
  Vec2 pos;
  if (const auto* t = pin::as<pin::TouchEvent>(e); t && t->pressed && !t->canceled) {
    index = t->index;
    pos = t->position;
  } else if (const auto* b = pin::as<pin::MouseButtonEvent>(e);
             b && b->pressed && !b->from_touch && b->button == pin::MouseButton::Left) {
    index = 0;
    pos = b->position;
  }
  if (index < 0) {
    // The rest of a picture drag is the customization's too, not the console's.
    if (dragging_pointer_ >= 0 && (pin::is<pin::TouchDragEvent>(e) || pin::is<pin::TouchEvent>(e) ||
                                   pin::is<pin::MouseMotionEvent>(e) || pin::is<pin::MouseButtonEvent>(e)))
      return true;
    return false;
  }
  // A press beside the picture, or while it is hidden, is left to others and keeps the selection
  // as it was.
  if (!holder_->is_visible_in_tree() || !get_display_rect().contains(pos)) return false;
  set_selected_control(holder_);
  dragging_pointer_ = index;
  return true;
}

}  // namespace display
