/*
 * Builds a centred window that lists the present game key bindings and blocks the hub's key input
 * while it is up. The constructor makes the nodes and reads the bindings once, so a binding
 * changed later does not show in an open window. Sizes wait for on_ready(), since they need the
 * tree's viewport. OK and the dialog handler's callback both go through close(), which reads the
 * check.
 */
#include "input/physkb/physkb_help.h"

#include <algorithm>

#include "input/physkb/physkb.h"
#include "platform/ui/scene_tree.h"
#include "runtime/video_streamer.h"
#include "widgets/dialog_handler.h"
#include "widgets/ui_utils.h"

namespace input {

namespace ui = platform::ui;
using namespace physkb;

namespace {

// Without a hub there is nothing to block, so the call does nothing.
void set_blocked(bool on) {
  if (runtime::PicoVideoStreamer* hub = runtime::PicoVideoStreamer::instance) hub->set_input_blocked(on);
}

}  // namespace

PhysKbHelp::PhysKbHelp(PhysKb* engine) : Window(NODE_NAME), engine_(engine) {
  set_theme_type("PhysKbHelp");
  auto* centre = make_child<ui::CenterContainer>("Center");
  centre->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  centre->set_pointer_filter(ui::PointerFilter::IGNORE);
  panel_ = centre->make_child<ui::Panel>("Panel");
  panel_->set_theme_type("DialogPanel");
  auto* margin = panel_->make_child<ui::MarginContainer>("Margin", 20);
  auto* column = margin->make_child<ui::VBox>("Column");
  column->set_separation(10);

  // Records the label in labels_ as well: apply_screen_size() sets the font through that list, so
  // a label made any other way would miss a change of screen size.
  auto add_label = [this](ui::Node* parent, const char* name, const std::string& text, const char* type) {
    auto* l = parent->make_child<ui::Label>(name, text);
    if (type) l->set_theme_type(type);
    labels_.push_back(l);
    return l;
  };
  add_label(column, "Title", "⌨ KEYBOARD GAME KEYS", nullptr)->set_align(ui::HAlign::CENTER);
  add_label(column, "Intro", "In Splore and while a cart runs, your keyboard plays PICO-8:", nullptr)->set_wrap(true);

  // Joins the bindings in the order of the ids, one space between them. Without an engine each id
  // shows the text of combination 0.
  auto binding_text = [engine](std::initializer_list<const char*> ids) {
    std::string out;
    for (const char* id : ids) {
      if (!out.empty()) out += ' ';
      out += combo_text(engine ? engine->get_binding(id) : 0);
    }
    return out;
  };
  struct Field {
    const char* name;
    const char* caption;
    std::string value;
  };
  // The first string is the key that field() looks up, and it also names the row's node
  // ("Field_move").
  const Field fields[] = {
      {"move", "Move", binding_text({"game_up", "game_left", "game_down", "game_right"})},
      {"o", "O button", binding_text({"game_o"})},
      {"x", "X button", binding_text({"game_x"})},
      {"pause", "Pause menu", binding_text({"game_pause"})},
  };
  auto* grid = column->make_child<ui::VBox>("Fields");
  for (const Field& f : fields) {
    auto* row = grid->make_child<ui::HBox>(std::string("Field_") + f.name);
    add_label(row, "Caption", f.caption, "PhysKbHint")->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
    fields_.emplace_back(f.name, add_label(row, "Value", f.value, nullptr));
  }
  add_label(column, "Toggle", "Double-tap Shift to switch the game keys off and on, e.g. to type in the Splore search.",
            "PhysKbHint")
      ->set_wrap(true);
  add_label(column, "Where", "Change the keys in the options menu: keyboard mapping.", "PhysKbHint")->set_wrap(true);

  check_ = column->add_child(widgets::UIUtils::create_pixel_button("", 12));
  check_->set_name("DontShowAgain");
  check_->set_toggle_mode(true);
  check_->set_size_flags_h(ui::SIZE_SHRINK_CENTER);
  check_->toggled.subscribe(this, [this](bool) { refresh_check(); });
  ok_ = column->add_child(widgets::UIUtils::create_pixel_button("OK", 12));
  ok_->set_name("OkBtn");
  ok_->set_size_flags_h(ui::SIZE_SHRINK_CENTER);
  ok_->pressed.subscribe(this, [this] { close(); });
  check_->set_focus_neighbour(ui::Side::BOTTOM, ok_);
  ok_->set_focus_neighbour(ui::Side::TOP, check_);
  set_default_focus(ok_);
  // The check was made with an empty caption; this gives it its first text.
  refresh_check();
  widgets::DialogHandler::attach(this, [this] { close(); });
}

// The result is a reference, so an unknown name gets a static empty string rather than a
// temporary.
const std::string& PhysKbHelp::field(const std::string& name) const {
  static const std::string none;
  for (const auto& [n, label] : fields_)
    if (n == name) return label->text();
  return none;
}

void PhysKbHelp::refresh_check() { check_->set_text(std::string(check_->is_pressed() ? "[X]" : "[ ]") + " Don't show again"); }

// The font is 3 % of the shorter side, cut to a whole number and at least 12: a 1080 × 1920 screen
// gives 32. There the panel is at least min(918, 2112) = 918 wide; turned to 1920 × 1080 it is
// min(1632, 1188) = 1188. The minimum height of 0 leaves the height to the content.
void PhysKbHelp::apply_screen_size() {
  ui::SceneTree* t = tree();
  if (!t) return;
  const platform::Vec2 screen = t->viewport_size();
  font_size_ = std::max(12, int(std::min(screen.x, screen.y) * 0.03f));
  for (ui::Label* l : labels_) l->set_font_size(font_size_);
  widgets::UIUtils::apply_pixel_style(*check_, font_size_);
  widgets::UIUtils::apply_pixel_style(*ok_, font_size_);
  panel_->set_custom_minimum_size({std::min(0.85f * screen.x, 1.1f * screen.y), 0});
}

void PhysKbHelp::on_ready() {
  set_blocked(true);
  if (ui::SceneTree* t = tree()) t->viewport_size_changed.subscribe(this, [this](platform::Vec2) { apply_screen_size(); });
  // The subscription reports only later changes, so the first sizing is done by hand.
  apply_screen_size();
}

// Unblocked here rather than in close(), so that leaving the tree in another way gives the keys
// back too.
void PhysKbHelp::on_exit_tree() {
  set_blocked(false);
  Window::on_exit_tree();
}

void PhysKbHelp::close(int result) {
  // A second request while the window is closing must not store the option again.
  if (is_closing()) return;
  // Only a ticked check writes the option; an unticked one leaves it as it was. The engine may be
  // gone by now, and then nothing is stored.
  if (check_->is_pressed())
    if (PhysKb* engine = engine_.get()) engine->set_option("show_help", false);
  Window::close(result);
}

}  // namespace input
