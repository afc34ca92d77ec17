/*
 * Shows one cart as a row that can be moved by a long press or by holding confirm on a controller.
 * Pointer events only record the start of a press; process() then decides, frame by frame, whether
 * it has become a long press, and runs the controller's grab and repeated steps. The row does not
 * reorder anything itself: it asks the list to pick it up or emits a step. The flags is_grabbed
 * and lifted_ hold its state, and restyle() draws the row from them.
 */
#include "library/favourites_item_row.h"

#include <cmath>

#include "platform/ui/scene_tree.h"

namespace library {

using platform::Vec2;

namespace {

bool ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

std::string title_case(std::string_view name) {
  std::string spaced;
  spaced.reserve(name.size() + 4);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // The test reads the original name, so only a capital right after a small letter starts a
    // word: "myCart_two" becomes "my Cart two" here and "My Cart Two" below, while "ABC" ends as
    // "Abc".
    if (ascii_upper(c) && i > 0 && ascii_lower(name[i - 1])) spaced.push_back(' ');
    spaced.push_back(c == '_' ? ' ' : c);
  }
  bool word_start = true;
  for (char& c : spaced) {
    if (c == ' ') {
      word_start = true;
      continue;
    }
    if (ascii_upper(c)) c = char(c - 'A' + 'a');
    // Only a letter uses up the start of a word, so digits are passed over and "3d_cart" becomes
    // "3D Cart".
    if (word_start && ascii_lower(c)) {
      c = char(c - 'a' + 'A');
      word_start = false;
    }
  }
  return spaced;
}

FavouritesItemRow::FavouritesItemRow(bool drag) : ListEditorRow("FavouritesItem"), drag_enabled(drag) {
  set_clip_children(true);
  content_ = make_child<ui::HBox>("Content");
  content_->set_separation(8);
  // The containers and labels ignore the pointer so that presses reach the row itself.
  content_->set_pointer_filter(ui::PointerFilter::IGNORE);
  handle_ = content_->make_child<ui::Label>("DragHandle", HANDLE);
  handle_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  handle_->set_pointer_filter(ui::PointerFilter::IGNORE);
  texts_ = content_->make_child<ui::VBox>("Texts");
  texts_->set_separation(0);
  texts_->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  texts_->set_alignment(ui::BoxContainer::Align::CENTER);
  texts_->set_pointer_filter(ui::PointerFilter::IGNORE);
  name_ = texts_->make_child<ui::Label>("LabelName");
  name_->set_pointer_filter(ui::PointerFilter::IGNORE);
  author_ = texts_->make_child<ui::Label>("LabelAuthor");
  author_->set_pointer_filter(ui::PointerFilter::IGNORE);
}

void FavouritesItemRow::on_enter_tree() {
  ListEditorRow::on_enter_tree();
  // The screen's density is known only inside a tree. The limit is a fifth of an inch, 32 pixels
  // at 160 dpi, and is set on the first entry only.
  if (!threshold_set_ && tree()) {
    threshold_set_ = true;
    _long_press_move_threshold = tree()->screen_dpi() * 0.2f;
  }
  restyle();  // the theme of the screen it is on
}

void FavouritesItemRow::setup(const RecordPtr& record, int index) {
  ListEditorRow::setup(record, index);
  const auto* named = dynamic_cast<const NamedRecord*>(record.get());
  name_->set_text(named ? title_case(named->row_name()) : std::string());
  author_->set_text(named ? named->row_author() : std::string());
}

void FavouritesItemRow::set_font_size(int size) {
  _current_font_size = size;
  name_->set_font_size(size);
  // Size 20 gives an author line of 12, a handle of 24 and a row at least 50 high.
  author_->set_font_size(int(float(size) * 0.6f));
  handle_->set_font_size(int(float(size) * 1.2f));
  set_custom_minimum_size({0, float(size) * 2.5f});
  if (is_inside_tree()) restyle();
}

void FavouritesItemRow::restyle() {
  // Everything is set afresh in both directions, so callers change the flags first and then call
  // this; a grab takes precedence over focus for the colour.
  ui::StyleBox box = get_theme_stylebox("panel", default_theme_type());
  const platform::Color name_colour = get_theme_color("name");
  const platform::Color author_colour = get_theme_color("author");
  handle_->set_modulate(get_theme_color("handle_tint"));
  author_->set_visible(!lifted_);
  content_->set_separation(lifted_ ? 10 : 8);
  if (is_grabbed || has_focus()) {
    const platform::Color c = get_theme_color(is_grabbed ? "grabbed" : "focused");
    box.with_border(c, 2);
    name_->set_color(c);
    author_->set_color(c);
    handle_->set_color(c);
  } else {
    box.border_width = {};
    name_->set_color(name_colour);
    author_->set_color(author_colour);
    handle_->set_color(name_colour);
  }
  if (is_grabbed) {
    handle_->set_text(GRABBED_HANDLE);
    handle_->set_font(get_theme_font("grab_font"));
  } else {
    handle_->set_text(HANDLE);
    handle_->set_font(nullptr);
  }
  if (lifted_) {
    // The drag preview.
    box.background = get_theme_color("preview_background");
    const int fs = _current_font_size;
    // At font size 20 the margins are 8 and 3; before a size is set, 10 and 5 are used.
    const float mx = fs > 0 ? std::floor(float(fs) * 0.4f) : 10.0f;
    const float my = fs > 0 ? std::floor(float(fs) * 0.15f) : 5.0f;
    box.content_margin = {mx, my, mx, my};
    box.margin_em = {};
  }
  set_style(box);
}

void FavouritesItemRow::lift_for_drag() {
  is_grabbed = true;
  lifted_ = true;
  // Ends a long-press check still under way, so that it cannot pick the row up a second time.
  checking_ = false;
  restyle();
}

void FavouritesItemRow::end_drag() {
  if (!lifted_ && !is_grabbed) return;
  lifted_ = false;
  // A controller that still holds the row keeps it grabbed after the drag.
  if (!_grabbed_by_controller) is_grabbed = false;
  restyle();
}

void FavouritesItemRow::on_focus_changed(bool gained) {
  ListEditorRow::on_focus_changed(gained);
  if (!gained) {
    is_grabbed = lifted_;  // a row lifted by a drag stays grabbed until the drag ends
    if (_grabbed_by_controller) _grabbed_by_controller = false;
    // With this cleared, confirm still held when the focus comes back counts as a new grab.
    was_held_ = false;
    last_direction_ = 0;
    repeat_timer_ = 0;
  }
  restyle();
}

bool FavouritesItemRow::on_pointer(const ui::PointerEvent& p) {
  // Long presses are for real touches only; mouse and emulated events go straight to the base
  // class.
  if (p.touch && !p.emulated) {
    switch (p.kind) {
      case ui::PointerEvent::Kind::PRESS:
        if (p.is_primary()) {
          checking_ = true;
          press_time_ = tree() ? tree()->time() : 0;
          press_pos_ = p.position;
          // The row's own place is kept too, because scrolling can move the row while the finger
          // stays still.
          press_row_pos_ = global_position();
        }
        break;
      case ui::PointerEvent::Kind::MOTION:
        if (checking_ && distance(p.position, press_pos_) > _long_press_move_threshold) checking_ = false;
        break;
      case ui::PointerEvent::Kind::RELEASE:
      case ui::PointerEvent::Kind::CANCEL:
        checking_ = false;
        break;
      default: break;
    }
  }
  return ListEditorRow::on_pointer(p);
}

bool FavouritesItemRow::on_input(const ui::InputEvent& e) {
  // While confirm is held on the row, up and down move the row, not the focus.
  if (has_focus() && tree() && tree()->is_action_held(ui::UIAction::ACCEPT)) {
    // Only the focus move is swallowed here; the steps come from controller_grab(), which reads
    // the held state in each frame.
    const auto a = ui_action(e);
    if (a && (a->action == ui::UIAction::UP || a->action == ui::UIAction::DOWN)) return true;
  }
  return ListEditorRow::on_input(e);
}

void FavouritesItemRow::process(double dt) {
  ListEditorRow::process(dt);
  ui::SceneTree* t = tree();
  if (!t || !is_visible_in_tree()) return;
  auto* list = find_ancestor_of_type<ui::ListView>();
  // While a reorder runs, a pending long press is dropped and the controller's state is left as it
  // is.
  if (list && list->is_reordering()) {
    checking_ = false;
    return;
  }
  if (checking_) {
    if (distance(global_position(), press_row_pos_) > LONG_PRESS_SCROLL_LIMIT) {
      checking_ = false;
    } else if ((t->time() - press_time_) * 1000.0 > LONG_PRESS_DURATION_MS) {
      // Cleared before acting, so one press triggers one pick-up or one signal.
      checking_ = false;
      if (!drag_enabled) {
        item_long_pressed.emit(this);
        return;
      }
      if (list) list->pick_up(list->record_of(this));
    }
  }
  controller_grab(dt);
}

void FavouritesItemRow::release_controller_grab() {
  if (!_grabbed_by_controller) return;
  _grabbed_by_controller = false;
  // A row lifted by a drag stays grabbed when the controller lets go.
  is_grabbed = lifted_;
  restyle();
}

void FavouritesItemRow::controller_grab(double dt) {
  ui::SceneTree* t = tree();
  if (!drag_enabled || !has_focus()) {
    release_controller_grab();
    was_held_ = false;
    return;
  }
  const bool held = t->is_action_held(ui::UIAction::ACCEPT);
  // Comparing with the last frame finds the moment of pressing or letting go, so the grab starts
  // and ends once per hold.
  if (held && !was_held_) {
    _grabbed_by_controller = true;
    is_grabbed = true;
    restyle();
  } else if (!held && was_held_) {
    release_controller_grab();
  }
  was_held_ = held;
  if (!held) {
    last_direction_ = 0;
    repeat_timer_ = 0;
    return;
  }
  int direction = 0;
  // Up wins when both directions are held.
  if (t->is_action_held(ui::UIAction::UP)) direction = -1;
  else if (t->is_action_held(ui::UIAction::DOWN)) direction = 1;
  if (direction == 0) {
    last_direction_ = 0;
    repeat_timer_ = 0;
    return;
  }
  // A new direction steps at once and then waits for the longer first pause. With a delay of 0.4
  // and an interval of 0.1, steps would come at about 0, 0.4, 0.5 and 0.6.
  if (direction != last_direction_) {
    last_direction_ = direction;
    repeat_timer_ = _repeat_delay;
    request_move_step.emit(direction);
    return;
  }
  repeat_timer_ -= dt;
  // The small tolerance absorbs rounding from the repeated subtraction, which could delay a step
  // by a frame. The timer is set anew rather than added to, so a long frame gives one step, not
  // several.
  if (repeat_timer_ <= 1e-9) {
    repeat_timer_ = _repeat_interval;
    request_move_step.emit(direction);
  }
}

}  // namespace library
