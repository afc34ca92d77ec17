#include "menu/options_menu.h"

#include <algorithm>
#include <cmath>

#include "input/kb_toggler.h"
#include "platform/input/events.h"
#include "platform/ui/scene_tree.h"
#include "runtime/boot/zip_picker.h"
#include "runtime/video_streamer.h"

namespace menu {

namespace ui = platform::ui;
namespace pi = platform::input;
using platform::Rect;
using platform::Vec2;

namespace {
// The d-pads an edge swipe must leave alone (the swipe strip stops short of them).
constexpr const char* kPortraitDpad = "Arranger/kbanchor/kb_gaming/dpad";
constexpr const char* kLandscapeDpad = "LandscapeUI/Control/LeftPad/dpad";
}  // namespace

OptionsMenu::OptionsMenu(runtime::PicoVideoStreamer* hub, Hooks hooks)
    : Window(NODE_NAME, /*modal=*/false), hub_(hub), hooks_(std::move(hooks)) {
  // Closed, it lets everything through; open, it is modal and takes what lands beside the panel.
  set_pointer_filter(ui::PointerFilter::IGNORE);
  build();
}

OptionsMenu::~OptionsMenu() = default;

ui::CollapsibleSection* OptionsMenu::section(const std::string& name) const {
  for (auto* s : sections_)
    if (s->name() == name) return s;
  return nullptr;
}

float OptionsMenu::panel_x() const { return is_open ? 0.0f : -panel_width_; }

void OptionsMenu::on_ready() {
  if (runtime::PicoVideoStreamer* hub = hub_.get()) {
    hub->toggle_menu = [this] { toggle(); };
    hub->menu_is_open = [this] { return is_open; };
    hub->menu_swipe_enabled = [this] { return swipe_menu_enabled; };
    hub->sync_reposition_toggle = [this] { sync_reposition_toggle(); };
    hub->persist_settings = [this] { persist_settings(); };
    hub->sync_input_mode_toggle = [this](bool trackpad) { set_input_mode_programmatically(trackpad); };
  }
  // The keyboard button switches the keyboard too: the switch follows without acting.
  input::KBMan::subscribe(this, [this](bool full) { full_keyboard_->set_on_no_signal(full); });
  load_config();
  layout_pass();
  if (ui::SceneTree* t = tree()) {
    t->call_deferred(this, [this] {
      layout_pass();
      frame_->set_position({panel_x(), 0});
      for (const char* name : {"Controls", "Audio", "Offline"})
        if (auto* s = section(name)) s->set_open(false, false);
    });
  }
}

void OptionsMenu::on_exit_tree() {
  if (runtime::PicoVideoStreamer* hub = hub_.get()) {
    hub->toggle_menu = nullptr;
    hub->menu_is_open = nullptr;
    hub->menu_swipe_enabled = nullptr;
    hub->sync_reposition_toggle = nullptr;
    hub->persist_settings = nullptr;
    hub->sync_input_mode_toggle = nullptr;
  }
  Window::on_exit_tree();
}

void OptionsMenu::process(double) {
  // The menu belongs to the main screen.
  if (!hub_) {
    close();
    return;
  }
  // The swipe strip depends on where the d-pads stand: laid out again when their surfaces show
  // or hide.
  if (runtime::PicoVideoStreamer* hub = hub_.get()) {
    const bool arranger = hub->arranger() && hub->arranger()->is_visible_in_tree();
    const bool landscape = hub->landscape_ui() && hub->landscape_ui()->is_visible_in_tree();
    if (arranger != arranger_shown_ || landscape != landscape_shown_) {
      arranger_shown_ = arranger;
      landscape_shown_ = landscape;
      layout_due_ = true;
    } else if (layout_due_) {
      layout_due_ = false;
      layout_pass();
    }
  }
}

// --- Opening and closing ---

void OptionsMenu::slide_to(float x, ui::Ease curve) {
  if (slide_) slide_->kill();
  ui::SceneTree* t = tree();
  if (!t) {
    frame_->set_position({x, 0});
    return;
  }
  slide_ = t->create_tween(this);
  slide_->to([this] { return frame_->position().x; }, [this](float v) { frame_->set_position({v, 0}); }, x,
             ANIM_DURATION, curve);
}

void OptionsMenu::open_menu() {
  is_open = true;
  set_modal(true);
  set_pointer_filter(ui::PointerFilter::STOP);
  slide_to(0, ui::Ease::CUBIC_OUT);
  focus_start();
  set_hub_input(false);
}

void OptionsMenu::close_menu() {
  is_open = false;
  set_modal(false);
  set_pointer_filter(ui::PointerFilter::IGNORE);
  _persist_all();
  slide_to(-panel_width_, ui::Ease::CUBIC_IN);
  if (ui::SceneTree* t = tree(); t && !controllers_dialog_) {
    if (ui::Control* f = t->focus_owner(); f && is_ancestor_of(f)) t->release_focus();
  }
  set_hub_input(true);
}

void OptionsMenu::focus_start() {
  ui::SceneTree* t = tree();
  if (!t) return;
  // The favourites button, or while its section is closed the first section's header: a
  // controller always has somewhere to start.
  ui::Control* target = favourites_ && favourites_->is_visible_in_tree() ? favourites_ : sections_.front()->header();
  t->set_focus(target);
}

void OptionsMenu::set_hub_input(bool on) {
  // Open, the menu is a modal window: what it does not use stops there, so nothing reaches the
  // console. The hub only has to forget what its roads were in the middle of.
  if (runtime::PicoVideoStreamer* hub = hub_.get(); hub && !on) hub->release_input_locks();
}

// --- Input ---

bool OptionsMenu::input(const ui::InputEvent& e) {
  if (is_closing()) return false;
  // The app going to the background with the menu open keeps what was changed.
  if (const auto* f = pi::as<pi::FocusEvent>(e); f && !f->gained && is_open) _persist_all();
  return is_open ? handle_open_input(e) : handle_closed_input(e);
}

ui::Control* OptionsMenu::shown_dpad(const std::string& path) const {
  runtime::PicoVideoStreamer* hub = hub_.get();
  auto* d = hub ? hub->find_as<ui::Control>(path) : nullptr;
  return d && d->is_visible_in_tree() ? d : nullptr;
}

bool OptionsMenu::handle_closed_input(const ui::InputEvent& e) {
  if (!swipe_menu_enabled) {
    edge_dragging_ = false;
    return false;
  }
  if (ui::SceneTree* t = tree())
    for (ui::Window* w : t->windows())
      if (w->name() == "FavouritesEditor" && !w->is_closing()) return false;
  if (const auto* touch = pi::as<pi::TouchEvent>(e)) {
    if (touch->pressed && !touch->canceled) {
      const Vec2 p = touch->position;
      bool on_dpad = false;
      for (const char* path : {kPortraitDpad, kLandscapeDpad})
        if (ui::Control* d = shown_dpad(path); d && d->global_rect().contains(p)) on_dpad = true;
      if (edge_->global_rect().contains(p) && !on_dpad) {
        edge_dragging_ = true;
        edge_pointer_ = touch->index;
        edge_start_ = p;
      }
    } else if (touch->index == edge_pointer_) {
      edge_dragging_ = false;
    }
    return false;
  }
  if (const auto* drag = pi::as<pi::TouchDragEvent>(e); drag && edge_dragging_ && drag->index == edge_pointer_) {
    if (drag->position.x - edge_start_.x > swipe_threshold) {
      edge_dragging_ = false;
      open_menu();
      return true;
    }
  }
  return false;
}

bool OptionsMenu::handle_open_input(const ui::InputEvent& e) {
  ui::SceneTree* t = tree();
  if (!t) return false;
  // A drop-down list or the colour picker above the menu answers first.
  if (ui::Window* top = t->top_modal_window(); top && top != this) return false;
  // Ignored while the controllers dialog (opened from here) is up.
  if (controllers_dialog_) return false;

  if (const auto* axis = pi::as<pi::GamepadAxisEvent>(e)) {
    if (axis->axis == "lefty" && std::fabs(axis->value) > 0.5f) {
      move_focus(axis->value < 0 ? ui::Side::TOP : ui::Side::BOTTOM);
      return true;
    }
    return false;
  }
  const auto a = ui_action(e);
  if (!a || !a->pressed) return false;
  switch (a->action) {
    case ui::UIAction::CANCEL:
    case ui::UIAction::MENU:
      if (!a->echo) close_menu();
      return true;
    case ui::UIAction::UP:
    case ui::UIAction::DOWN:
    case ui::UIAction::LEFT:
    case ui::UIAction::RIGHT: {
      ui::Control* f = t->focus_owner();
      if (f && is_ancestor_of(f)) return false;  // the focused control and the tree's navigation
      focus_start();
      return true;
    }
    default:
      return false;
  }
}

void OptionsMenu::move_focus(ui::Side side) {
  ui::SceneTree* t = tree();
  if (!t) return;
  ui::Control* f = t->focus_owner();
  if (!f || !is_ancestor_of(f)) {
    focus_start();
    return;
  }
  t->move_focus(side);
}

bool OptionsMenu::on_pointer(const ui::PointerEvent& p) {
  // Open, a press beside the panel closes the menu; nothing under it sees the press.
  if (!is_open) return false;
  if (p.is_press() && !p.emulated && p.position.x >= frame_->global_rect().end().x) close_menu();
  return true;
}

// --- Slider focus mode ---

void OptionsMenu::enter_focus_mode(widgets::SliderRow* row) {
  if (focus_active || !row) return;
  focus_active = true;
  // Everything beside the row's line of ancestors up to the panel, and the panel's own box.
  faded_.clear();
  for (ui::Node* n = row; n && n != frame_; n = n->parent()) {
    ui::Node* parent = n->parent();
    if (!parent) break;
    for (std::size_t i = 0; i < parent->child_count(); ++i)
      if (auto* item = dynamic_cast<ui::Item*>(parent->child(i)); item && parent->child(i) != n) faded_.push_back(item);
  }
  if (fade_) fade_->kill();
  ui::SceneTree* t = tree();
  if (!t) return;
  fade_ = t->create_tween(this);
  fade_->to([this] { return frame_->self_modulate().a; }, [this](float a) {
    platform::Color c = frame_->self_modulate();
    c.a = a;
    frame_->set_self_modulate(c);
    for (ui::Item* item : faded_) item->set_opacity(a);
  }, 0.0f, 0.2);
}

void OptionsMenu::leave_focus_mode() {
  if (!focus_active) return;
  focus_active = false;
  if (fade_) fade_->kill();
  ui::SceneTree* t = tree();
  auto set = [this](float a) {
    platform::Color c = frame_->self_modulate();
    c.a = a;
    frame_->set_self_modulate(c);
    for (ui::Item* item : faded_) item->set_opacity(a);
  };
  if (!t) {
    set(1);
    return;
  }
  fade_ = t->create_tween(this);
  fade_->to([this] { return frame_->self_modulate().a; }, set, 1.0f, 0.2);
}

// --- Layout ---

void OptionsMenu::layout_pass() {
  ui::SceneTree* t = tree();
  if (!t) return;
  const Vec2 V = t->viewport_size();
  set_rect({0, 0, V.x, V.y});

  // The swipe strip along the left edge, short of a d-pad standing in the window's left half.
  float strip = std::max(60.0f, V.x * 0.1f);
  for (const char* path : {kPortraitDpad, kLandscapeDpad}) {
    if (ui::Control* d = shown_dpad(path)) {
      const float left = d->global_rect().x;
      if (left < V.x / 2) strip = std::min(strip, std::max(30.0f, left - 20));
    }
  }
  edge_->set_rect({0, 0, strip, V.y});
  swipe_threshold = std::max(50.0f, V.x * 0.05f);

  font_size_ = int(std::max(12.0f, std::min(V.x, V.y) * 0.03f));
  k_ = std::clamp(float(font_size_) / 10.0f, 1.2f, 3.0f);
  const int F = font_size_;
  for (widgets::SettingRow* r : rows_) r->apply_ui_scale(F, k_);
  for (ui::Button* b : buttons_) b->set_font_size(F);
  for (ui::CollapsibleSection* s : sections_) s->header()->set_font_size(int(std::round(1.1f * float(F))));
  if (bg_caption_) bg_caption_->set_font_size(F);
  if (root_label_) root_label_->set_font_size(std::max(1, int(0.7f * float(F))));
  version_->set_font_size(std::max(10, int(0.8f * float(F))));
  title_->set_font_size(F);
  if (auto* icon = find_as<ui::Control>("Frame/SlidePanel/Margin/Content/Header/Icon"))
    icon->set_custom_minimum_size({std::round(1.3f * float(F)), std::round(1.3f * float(F))});
  if (bg_color_) {
    bg_color_->set_picker_scale(std::min({k_, 0.4f * V.x / ui::ColorPickerPopup::DESIGN_WIDTH,
                                          0.4f * V.y / ui::ColorPickerPopup::DESIGN_HEIGHT}));
    bg_color_->set_custom_minimum_size({std::round(40 * k_), std::round(20 * k_)});
  }
  if (auto* m = find_as<ui::MarginContainer>("Frame/SlidePanel/Margin")) {
    const float mk = std::round(10 * k_);
    m->set_margins(mk, mk, mk, mk);
  }
  measure_width();
  frame_->set_size({panel_width_, V.y});
  if (!slide_ || !slide_->is_running()) frame_->set_position({panel_x(), 0});
}

void OptionsMenu::measure_width() {
  ui::SceneTree* t = tree();
  if (!t) return;
  // Wide enough for every section open, so the panel keeps its width as sections open and close.
  std::vector<bool> was_open;
  for (auto* s : sections_) {
    was_open.push_back(s->is_open());
    if (!s->is_open()) s->set_open(true, false);
  }
  t->update_layout();
  const float w = content_->minimum_size().x;
  for (std::size_t i = 0; i < sections_.size(); ++i)
    if (!was_open[i]) sections_[i]->set_open(false, false);
  const Vec2 V = t->viewport_size();
  panel_width_ = std::round(std::max(w + 40, std::min(500.0f, V.x * 0.5f)));
}

}  // namespace menu
