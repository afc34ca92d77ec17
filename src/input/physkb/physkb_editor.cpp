#include "input/physkb/physkb_editor.h"

#include <algorithm>
#include <cmath>

#include "input/physkb/physkb.h"
#include "input/physkb/physkb_actions.h"
#include "platform/android/bridge.h"
#include "platform/input/keys.h"
#include "platform/ui/scene_tree.h"
#include "runtime/video_streamer.h"
#include "widgets/setting_rows.h"
#include "widgets/ui_utils.h"

namespace input {

namespace ui = platform::ui;
namespace pi = platform::input;
using namespace physkb;

namespace {

void set_blocked(bool on) {
  if (runtime::PicoVideoStreamer* hub = runtime::PicoVideoStreamer::instance) hub->set_input_blocked(on);
}

const std::vector<std::string> kModes = {"Auto", "Always", "Off"};

}  // namespace

PhysKbEditor::PhysKbEditor(PhysKb* engine) : Window(NODE_NAME), engine_(engine) {
  set_theme_type("PhysKbEditor");
  set_closes_on_back(true);
  for (const char* g : {"chars", "shortcuts", "app"}) _collapsed[g] = true;
  for (const char* g : {"game", "keys"}) _collapsed[g] = false;
  if (engine) engine->changed.subscribe(this, [this] { refresh(); });
}

const PhysKbEditor::Row* PhysKbEditor::row(std::string_view id) const {
  auto it = _rows.find(id);
  return it == _rows.end() ? nullptr : &it->second;
}

ui::CollapsibleSection* PhysKbEditor::section(std::string_view group) const {
  auto it = sections_.find(group);
  return it == sections_.end() ? nullptr : it->second;
}

bool PhysKbEditor::is_collapsed(std::string_view group) const {
  auto it = _collapsed.find(group);
  return it != _collapsed.end() && it->second;
}

void PhysKbEditor::on_ready() {
  set_blocked(true);
  if (ui::SceneTree* t = tree()) {
    if (ui::Control* f = t->focus_owner(); f && !is_ancestor_of(f)) t->release_focus();
    t->viewport_size_changed.subscribe(this, [this](platform::Vec2) { rebuild(); });
  }
  build();
}

void PhysKbEditor::on_exit_tree() {
  set_blocked(false);
  Window::on_exit_tree();
}

// --- layout ---

ui::Label* PhysKbEditor::add_label(ui::Node* parent, const std::string& name, const std::string& text,
                                   const char* type, float font_factor, bool wrap) {
  auto* l = parent->make_child<ui::Label>(name, text);
  if (type) l->set_theme_type(type);
  l->set_font_size(std::max(1, int(std::round(font_factor * float(_font)))));
  l->set_wrap(wrap);
  l->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  return l;
}

void PhysKbEditor::build() {
  ui::SceneTree* t = tree();
  PhysKb* engine = engine_.get();
  if (!t || !engine) return;
  const platform::Vec2 screen = t->viewport_size();
  _font = std::max(12, int(std::min(screen.x, screen.y) * 0.03f));
  _scale = std::clamp(float(_font) / 10.0f, 1.2f, 3.0f);
  _rows.clear();
  sections_.clear();

  auto* body = make_child<ui::MarginContainer>("Body");
  body->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  body->set_margins(std::round(0.06f * screen.x), std::round(0.08f * screen.y), std::round(0.06f * screen.x),
                    std::round(0.08f * screen.y));
  body_ = body;
  auto* column = body->make_child<ui::VBox>("Column");
  column->set_separation(std::round(6 * _scale));

  auto* bar = column->make_child<ui::HBox>("TitleBar");
  bar->set_separation(std::round(6 * _scale));
  add_label(bar, "Title", "⌨ KEYBOARD MAPPING", nullptr, 1.1f, false);
  reset_ = bar->add_child(widgets::UIUtils::create_pixel_button("Reset all", _font));
  reset_->set_name("ResetBtn");
  reset_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  reset_->pressed.subscribe(this, [this] { open_reset_dialog(); });
  close_btn_ = bar->add_child(widgets::UIUtils::create_pixel_button("Close", _font));
  close_btn_->set_name("CloseBtn");
  close_btn_->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  close_btn_->pressed.subscribe(this, [this] { close(); });

  scroll_ = column->make_child<ui::ScrollContainer>("Scroll");
  scroll_->set_size_flags_v(ui::SIZE_FILL | ui::SIZE_EXPAND);
  scroll_->set_follow_focus(true);
  auto* content = scroll_->make_child<ui::VBox>("Content");
  content->set_separation(std::round(4 * _scale));

  no_keyboard_ = nullptr;
  auto* bridge = platform::android::bridge();
  if (!bridge || !bridge->has_physical_keyboard())
    no_keyboard_ = add_label(content, "NoKeyboardWarning",
                             "No physical keyboard detected. If you have one, set Remap keys to Always.",
                             "PhysKbWarning", 1.0f, true);

  auto mode_row = [&](const char* name, const char* caption, const char* option, int value, const char* tip) {
    widgets::SelectorRow::Params p;
    p.caption_name = std::string(name) + "Caption";
    p.selector_name = std::string(name) + "Selector";
    p.row_name = std::string(name) + "Row";
    p.caption = caption;
    p.items = kModes;
    auto* r = content->make_child<widgets::SelectorRow>(p);
    r->select_no_signal(value);
    r->control()->set_tooltip(tip);
    r->apply_ui_scale(_font, _scale);
    const std::string key = option;
    r->changed.subscribe(this, [this, key](int id) {
      if (PhysKb* e = engine_.get()) e->set_option(key, id);
    });
    return r;
  };
  remap_row_ = mode_row("Remap", "Remap keys", "remap_mode", int(engine->remap_mode()),
                        "Auto: when a physical keyboard is detected. Applies to everything below");
  game_keys_row_ = mode_row("GameKeys", "Game keys", "game_keys_mode", int(engine->game_keys_mode()),
                            "Auto: in Splore and in game (needs PICO-8 0.2.7 to detect them)");
  add_label(content, "ToggleHint", "Double-tap Shift to switch the game keys off and on, e.g. to type in the Splore search.",
            "PhysKbHint", 0.7f, true);
  widgets::SwitchRow::Params sp;
  sp.caption_name = "ShowHelpCaption";
  sp.switch_name = "ShowHelpSwitch";
  sp.row_name = "ShowHelpRow";
  sp.caption = "Show help";
  help_row_ = content->make_child<widgets::SwitchRow>(sp);
  help_row_->set_on_no_signal(engine->show_help());
  help_row_->set_tooltip("Explain the keys when a keyboard is connected");
  help_row_->apply_ui_scale(_font, _scale);
  help_row_->changed.subscribe(this, [this](bool on) {
    if (PhysKb* e = engine_.get()) e->set_option("show_help", on);
  });
  add_label(content, "BindHint", "Tap a key box, then press the keys. ✖ clears it, ↺ restores the default.",
            "PhysKbHint", 0.7f, true);

  for (const Group& g : physkb::groups()) add_group(content, g.id, g.title, g.hint);

  set_default_focus(remap_row_->caption());
  refresh();
}

void PhysKbEditor::add_group(ui::Node* parent, const std::string& group_id, const std::string& title,
                             const std::string& hint) {
  auto* s = parent->make_child<ui::CollapsibleSection>("Section_" + group_id, title, !is_collapsed(group_id));
  s->set_marks("🔽 ", "▶\uFE0F ");
  s->header()->set_theme_type("PhysKbGroupHeader");
  s->header()->set_font_size(std::max(1, int(std::round(1.1f * float(_font)))));
  s->toggled.subscribe(this, [this, group_id](bool open) { _collapsed[group_id] = !open; });
  sections_[group_id] = s;
  auto* indent = s->body()->make_child<ui::MarginContainer>("Indent");
  indent->set_margins(std::round(15 * _scale), 0, 0, 0);
  auto* rows = indent->make_child<ui::VBox>("Rows");
  rows->set_separation(std::round(4 * _scale));
  if (!hint.empty()) add_label(rows, "Hint", hint, "PhysKbHint", 0.7f, true);
  for (const Action& a : actions())
    if (a.group == group_id) add_action_row(rows, a.id);
}

void PhysKbEditor::add_action_row(ui::Node* parent, const std::string& id) {
  const Action* a = find_action(id);
  if (!a) return;
  const int small = std::max(1, int(std::round(0.8f * float(_font))));
  Row r;
  auto* box = parent->make_child<ui::VBox>("Row_" + id);
  box->set_separation(2);
  auto* line = box->make_child<ui::HBox>("Line");
  line->set_separation(std::round(4 * _scale));
  auto* labels = line->make_child<ui::VBox>("Labels");
  labels->set_separation(0);
  labels->set_size_flags_h(ui::SIZE_FILL | ui::SIZE_EXPAND);
  labels->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
  r.label = add_label(labels, "Label", a->label, "PhysKbRowText", 0.8f, false);
  // Clipped: a long label never pushes the buttons off the row.
  r.label->set_clip_text(true);
  r.label->set_autosize(false);
  r.label->set_custom_minimum_size({0, r.label->text_size().y});
  if (a->native)
    r.native = add_label(labels, "Native", "PICO-8: " + combo_text(a->native), "PhysKbHint", 0.6f, false);

  auto small_button = [&](const char* name, const std::string& text, const char* tip) {
    auto* b = line->add_child(widgets::UIUtils::create_pixel_button(text, small));
    b->set_name(name);
    b->set_tooltip(tip);
    b->set_size_flags_v(ui::SIZE_SHRINK_CENTER);
    return b;
  };
  r.def = small_button("Default", "↺", "Back to the default");
  r.bind = small_button("Bind", "-", "Tap, then press the key combination");
  r.bind->set_toggle_mode(true);
  r.bind->set_custom_minimum_size({std::round(7.5f * float(_font)), 0});
  r.clear = small_button("Clear", "✖", "Clear this binding");
  r.warning = add_label(box, "Warning", "", "PhysKbWarning", 0.7f, true);
  r.warning->hide();

  r.def->pressed.subscribe(this, [this, id] {
    const Action* act = find_action(id);
    if (PhysKb* e = engine_.get(); e && act) e->set_binding(id, act->def);
  });
  r.clear->pressed.subscribe(this, [this, id] {
    if (PhysKb* e = engine_.get()) e->set_binding(id, 0);
  });
  r.bind->toggled.subscribe(this, [this, id](bool on) {
    if (on)
      start_capture(id);
    else if (_capturing == id)
      stop_capture();
  });
  r.def->set_focus_neighbour(ui::Side::RIGHT, r.bind);
  r.bind->set_focus_neighbour(ui::Side::LEFT, r.def);
  r.bind->set_focus_neighbour(ui::Side::RIGHT, r.clear);
  r.clear->set_focus_neighbour(ui::Side::LEFT, r.bind);
  _rows[id] = r;
}

void PhysKbEditor::rebuild() {
  if (!body_) return;
  const platform::Vec2 kept = scroll_ ? scroll_->scroll() : platform::Vec2{0, 0};
  _capturing.clear();
  capture_pressed_.clear();
  // The old frame goes at the end of the frame; it no longer answers to its names.
  body_->hide();
  body_->set_name("");
  body_->queue_free();
  body_ = nullptr;
  build();
  if (ui::SceneTree* t = tree()) {
    t->update_layout();
    if (scroll_) scroll_->set_scroll(kept);
  }
}

// --- state ---

void PhysKbEditor::refresh() {
  PhysKb* engine = engine_.get();
  if (!engine) return;
  for (auto& [id, r] : _rows) {
    const Action* a = find_action(id);
    if (!a) continue;
    const int c = engine->get_binding(id);
    const bool capturing = _capturing == id;
    r.bind->set_pressed_no_signal(capturing);
    r.bind->set_text(capturing ? CAPTURE_TEXT : combo_text(c));
    r.def->set_visible(c != a->def);
    r.clear->set_disabled(c == 0);
    const std::vector<std::string> others = engine->conflicts(id);
    r.bind->set_theme_type(others.empty() ? "PixelButton" : "PhysKbConflict");
    if (others.empty()) {
      r.warning->hide();
      r.warning->set_text("");
    } else {
      std::string text = "⚠ also used by: ";
      for (std::size_t i = 0; i < others.size(); ++i) text += (i ? ", " : "") + others[i];
      r.warning->set_text(text);
      r.warning->show();
    }
  }
}

void PhysKbEditor::start_capture(const std::string& id) {
  if (!_rows.count(id)) return;
  _capturing = id;
  capture_pressed_.clear();
  refresh();
}

void PhysKbEditor::stop_capture() {
  _capturing.clear();
  capture_pressed_.clear();
  refresh();
}

void PhysKbEditor::open_reset_dialog() {
  ui::SceneTree* t = tree();
  if (!t) return;
  for (ui::Window* w : t->windows())
    if (w->name() == widgets::CONFIRM_DIALOG_NAME && w->is_visible() && !w->is_closing()) return;
  auto close_dialog = [this] {
    if (widgets::DialogOverlay* d = reset_dialog_.get()) d->close();
  };
  reset_dialog_ = widgets::UIUtils::create_confirm_dialog(
      this, "", RESET_TEXT, "YES", "NO", false,
      [this, close_dialog] {
        close_dialog();
        if (PhysKb* e = engine_.get()) e->reset_all();
      },
      close_dialog);
}

// --- input ---

bool PhysKbEditor::input(const ui::InputEvent& e) {
  if (is_closing()) return false;
  if (!_capturing.empty()) {
    if (pi::is<pi::BackRequestEvent>(e)) {
      stop_capture();
      return true;
    }
    if (const auto* k = pi::as<pi::KeyEvent>(e)) return capture_key(*k);
    return false;
  }
  const auto a = ui_action(e);
  if (a && a->action == ui::UIAction::CANCEL) {
    if (a->pressed && !a->echo) close();
    return true;
  }
  return false;
}

bool PhysKbEditor::capture_key(const pi::KeyEvent& k) {
  // The back key's own event: the back request that follows it cancels.
  if (pi::is_system_back_key(k.keycode)) return true;
  const int token = PhysKb::event_key(k);
  if (!k.pressed) {
    // A key let go that was pressed before the capture (the Enter that started it) goes on to
    // the control that saw its press.
    return capture_pressed_.erase(token) > 0;
  }
  if (k.echo || token == 0) return true;
  if (is_modifier_key(token)) {
    capture_pressed_.insert(token);
    return true;
  }
  PhysKb* engine = engine_.get();
  const std::string id = _capturing;
  _capturing.clear();
  capture_pressed_.clear();
  if (engine) engine->set_binding(id, combo(engine->event_mods(k), token));
  refresh();
  return true;
}

}  // namespace input
