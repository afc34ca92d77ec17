/*
 * Builds the modal confirm and message dialogs and keeps them sized to the screen. A factory
 * creates the overlay, build() makes its node tree, the factory adds the buttons and picks the
 * focus target, and add_overlay() attaches input handling and puts it on the tree's window stack
 * or under a parent that is not in a tree yet. Entering a tree sizes the overlay and subscribes it
 * to viewport changes, which size it again; leaving drops that subscription.
 */
#include "widgets/ui_utils.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"

namespace widgets {

namespace ui = platform::ui;
using platform::Color;
using platform::Vec2;

namespace {

constexpr float kPanelMargin = 40;
constexpr float kStackSpacing = 40;

constexpr int kConfirmFontMin = 12, kConfirmFontMax = 64, kConfirmFontFallback = 12;
constexpr int kMessageFontMin = 16, kMessageFontMax = 64, kMessageFontFallback = 28;

int screen_font_size(Vec2 screen, int lo, int hi, int fallback) {
  double side = std::min(screen.x, screen.y);
  // Written as a negation so that a NaN side takes the fallback as well as zero or a negative one.
  if (!(side > 0)) return fallback;
  // A 1080 × 1920 screen gives int(32.4) = 32 for both dialog kinds; a short side of 360 gives 10,
  // raised to 12 for a confirm and 16 for a message dialog.
  return std::clamp(int(0.03 * side), lo, hi);
}

Vec2 screen_of(const ui::Node* n) {
  const ui::SceneTree* t = n ? n->tree() : nullptr;
  // Outside a tree the size is 0 × 0, which selects the fallback font size and a panel minimum
  // width of 0.
  return t ? t->viewport_size() : Vec2{0, 0};
}

}  // namespace

// --- Pixel buttons ---

void UIUtils::apply_pixel_style(ui::Button& button, int font_size) {
  button.set_theme_type("PixelButton");
  button.set_font_size(std::max(1, font_size));
}

std::unique_ptr<ui::Button> UIUtils::create_pixel_button(const std::string& text, int font_size) {
  // The text doubles as the node name; the dialog factories rename their buttons afterwards, so
  // those names do not depend on the label.
  auto b = std::make_unique<ui::Button>(text, text);
  apply_pixel_style(*b, font_size);
  return b;
}

// --- Sizes ---

int UIUtils::confirm_font_size(Vec2 screen) {
  return screen_font_size(screen, kConfirmFontMin, kConfirmFontMax, kConfirmFontFallback);
}

int UIUtils::message_font_size(Vec2 screen) {
  return screen_font_size(screen, kMessageFontMin, kMessageFontMax, kMessageFontFallback);
}

// 80% of the width, capped at 800: a width of 720 gives 576 and 1080 gives 800 instead of 864. A
// negative width counts as 0.
float UIUtils::panel_min_width(Vec2 screen) { return float(std::min(800.0, 0.8 * std::max(0.0f, screen.x))); }

// --- The overlay ---

DialogOverlay::DialogOverlay(Kind kind, std::string title, DialogAction cancel_action)
    : Window(kind == Kind::CONFIRM ? CONFIRM_DIALOG_NAME : MESSAGE_DIALOG_NAME),
      kind_(kind),
      title_(std::move(title)),
      cancel_action_(std::move(cancel_action)) {
  set_z(DIALOG_Z);
}

// Must run before apply_screen_size(), which uses label_ and panel_ unchecked, and before a
// factory adds buttons to row_, which is created just when with_buttons is set.
void DialogOverlay::build(const std::string& text, bool with_buttons) {
  auto* backdrop = make_child<ui::Panel>("Backdrop");
  backdrop->set_theme_type("DialogBackdrop");
  backdrop->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  backdrop->set_pointer_filter(ui::PointerFilter::STOP);
  backdrop_ = backdrop;

  auto* centre = make_child<ui::CenterContainer>("Center");
  centre->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  // The container covers the whole screen above the backdrop, so it ignores the pointer and lets
  // presses beside the panel reach the backdrop, which stops them.
  centre->set_pointer_filter(ui::PointerFilter::IGNORE);

  panel_ = centre->make_child<ui::Panel>("Panel");
  panel_->set_theme_type("DialogPanel");

  auto* margin = panel_->make_child<ui::MarginContainer>("Margin", kPanelMargin);
  auto* stack = margin->make_child<ui::VBox>("Stack");
  stack->set_separation(kStackSpacing);

  label_ = stack->make_child<ui::Label>("Text", text);
  label_->set_wrap(true);
  label_->set_align(ui::HAlign::CENTER);
  label_->set_size_flags_h(ui::SIZE_FILL);

  if (with_buttons) {
    row_ = stack->make_child<ui::HBox>("Buttons");
    row_->set_size_flags_h(ui::SIZE_SHRINK_CENTER);
  }
}

void DialogOverlay::apply_screen_size() {
  Vec2 screen = screen_of(this);
  font_size_ = kind_ == Kind::CONFIRM ? UIUtils::confirm_font_size(screen) : UIUtils::message_font_size(screen);
  label_->set_font_size(font_size_);
  for (ui::Button* b : {confirm_, cancel_})
    if (b) UIUtils::apply_pixel_style(*b, font_size_);
  // The gap follows the font: size 32 gives int(40.0) = 40. A message dialog has at most one
  // button and needs no gap.
  if (row_ && kind_ == Kind::CONFIRM) row_->set_separation(float(int(1.25 * font_size_)));
  panel_->set_custom_minimum_size({UIUtils::panel_min_width(screen), 0});
}

void DialogOverlay::on_enter_tree() {
  Window::on_enter_tree();
  ui::SceneTree* t = tree();
  // Entering the same tree again while subscribed must not add a second subscription; for a
  // different tree the old one is dropped first.
  if (t != subscribed_tree_) {
    if (subscribed_tree_) subscribed_tree_->viewport_size_changed.unsubscribe(viewport_sub_);
    subscribed_tree_ = t;
    viewport_sub_ = t->viewport_size_changed.subscribe(this, [this](Vec2) { apply_screen_size(); });
  }
  // Without build() there is no label or panel to size yet.
  if (label_) apply_screen_size();
}

void DialogOverlay::on_exit_tree() {
  if (subscribed_tree_) subscribed_tree_->viewport_size_changed.unsubscribe(viewport_sub_);
  // Clearing the pointer makes a later entry, even into the same tree, subscribe again, and keeps
  // a tree that may be gone from being used.
  subscribed_tree_ = nullptr;
  viewport_sub_ = 0;
  Window::on_exit_tree();
}

bool DialogOverlay::on_pointer(const ui::PointerEvent& p) {
  (void)p;
  // Consumes whatever pointer event arrives here, so it goes no further than the dialog.
  return true;
}

// --- Factories ---

DialogOverlay* UIUtils::add_overlay(ui::Node* parent, std::unique_ptr<DialogOverlay> overlay) {
  // attach() takes the action by value, so the handler holds its own copy.
  DialogHandler::attach(overlay.get(), overlay->cancel_action_);
  overlay->set_default_focus(overlay->focus_target_);
  ui::SceneTree* t = parent->tree();
  if (!t) {
    // Nothing to stack on yet: the overlay waits under its parent, sized for no screen.
    DialogOverlay* o = parent->add_child(std::move(overlay));
    // on_enter_tree() has not run in this case, so the fallback sizes are applied by hand; a later
    // entry into a tree replaces them.
    o->apply_screen_size();
    return o;
  }
  // Entering the tree sizes the overlay and gives its button the focus.
  DialogOverlay* o = t->push_window(std::move(overlay));
  // The overlay sits on the window stack, not under its parent, so it would outlive a parent that
  // leaves the tree unless removed here.
  if (parent != t->root()) parent->tree_exiting.subscribe(o, [o] { DialogHandler::remove_overlay(*o); });
  return o;
}

DialogOverlay* UIUtils::create_confirm_dialog(ui::Node* parent, const std::string& title, const std::string& text,
                                              const std::string& confirm_label, const std::string& cancel_label,
                                              bool confirm_focus, DialogAction confirm_action,
                                              DialogAction cancel_action) {
  if (!parent) {
    platform::log("UIUtils: confirm dialog without a parent: " + text);
    return nullptr;
  }
  // The overlay gets a copy of the cancel action for controller and Escape input; the original is
  // moved into the cancel button further down, so this has to come first.
  auto overlay = std::make_unique<DialogOverlay>(DialogOverlay::Kind::CONFIRM, title, cancel_action);
  overlay->build(text, true);
  ui::HBox* row = overlay->row_;
  // Cancel is added first and so stands before confirm in the row, whichever of them takes the
  // focus.
  ui::Button* cancel = row->add_child(create_pixel_button(cancel_label));
  cancel->set_name("CancelButton");
  ui::Button* confirm = row->add_child(create_pixel_button(confirm_label));
  confirm->set_name("ConfirmButton");
  // Neither button closes the dialog: the actions decide.
  if (confirm_action) confirm->pressed.subscribe(confirm, [fn = std::move(confirm_action)] { fn(); });
  if (cancel_action) cancel->pressed.subscribe(cancel, [fn = std::move(cancel_action)] { fn(); });
  overlay->confirm_ = confirm;
  overlay->cancel_ = cancel;
  overlay->focus_target_ = confirm_focus ? confirm : cancel;

  return add_overlay(parent, std::move(overlay));
}

DialogOverlay* UIUtils::create_message_dialog(ui::Node* parent, const std::string& title, const std::string& text,
                                              const std::string& button_label, DialogAction action) {
  if (!parent) {
    platform::log("UIUtils: message dialog without a parent: " + text);
    return nullptr;
  }
  auto overlay = std::make_unique<DialogOverlay>(DialogOverlay::Kind::MESSAGE, title, action);
  overlay->build(text, !button_label.empty());
  if (!button_label.empty()) {
    ui::Button* ok = overlay->row_->add_child(create_pixel_button(button_label));
    ok->set_name("OkButton");
    // The action may itself remove the dialog, so the overlay is held through a NodeRef and looked
    // up again after the action has run.
    ok->pressed.subscribe(ok, [self = ui::NodeRef<DialogOverlay>(overlay.get()), fn = action] {
      if (fn) fn();
      if (DialogOverlay* o = self.get()) DialogHandler::remove_overlay(*o);
    });
    overlay->confirm_ = ok;
    // With an empty label there is no button, and focus_target_ keeps its initial value.
    overlay->focus_target_ = ok;
  }

  return add_overlay(parent, std::move(overlay));
}

}  // namespace widgets
