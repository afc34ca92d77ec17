/*
 * Shows the three setup panels and turns their buttons, dropped files and gained focus into calls
 * on flow_, which answers through the BootView overrides by choosing a panel, setting texts,
 * opening the picker or asking for the main screen. The constructor builds and hides the panels,
 * and on_ready places them before it starts the flow. Each frame first lets the flow step and then
 * refits progress text that changed. A path comes from either picker_ or a drop, and panel_
 * decides whether it is still wanted.
 */
#include "runtime/boot/boot_screen.h"

#include <algorithm>

#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "platform/ui/style.h"
#include "runtime/boot/boot_style.h"
#include "runtime/boot/zip_chooser.h"
#include "widgets/ui_utils.h"

namespace runtime {

namespace ui = platform::ui;
namespace pin = platform::input;

namespace {

// A panel: a framed box of PANEL_W × PANEL_H units whose controls sit at fixed places in it.
class PanelBox : public ui::Control {
 public:
  explicit PanelBox(std::string name) : ui::Control(std::move(name)) {
    set_pointer_filter(ui::PointerFilter::PASS);
    set_size({BootScreen::PANEL_W, BootScreen::PANEL_H});
  }

 protected:
  std::string_view default_theme_type() const override { return "BootPanel"; }
  // The look is fetched here and kept, so draw needs no theme lookup of its own.
  void on_theme_changed() override { style_ = get_theme_stylebox("panel"); }
  void draw(ui::DrawContext& ctx) override { style_.draw(ctx.renderer, local_rect(), ctx.modulate); }

 private:
  ui::StyleBox style_;
};

ui::Label* add_label(ui::Control* parent, const std::string& name, const std::string& text, platform::Rect r,
                     int font_size, const char* look) {
  auto* l = parent->make_child<ui::Label>(name, text);
  l->set_font_size(font_size);
  l->set_theme_type(look);
  l->set_wrap(true);
  l->set_autosize(false);
  l->set_align(ui::HAlign::CENTER);
  l->set_rect(r);
  return l;
}

ui::Button* add_button(ui::Control* parent, const std::string& name, const std::string& text, platform::Rect r) {
  auto* b = parent->add_child(widgets::UIUtils::create_pixel_button(text, 16));
  b->set_name(name);
  b->set_rect(r);
  return b;
}

}  // namespace

// flow_ gets this object while the members declared after it, picker_ and the panel pointers among
// them, are not yet initialised. BootFlow's constructor may therefore keep the reference but must
// not call back through it; on_ready starts the flow once the controls exist.
BootScreen::BootScreen() : ui::Window(NODE_NAME), flow_(*this) {
  // The app's first screen, at the bottom of the stack.
  clear_draw_layer();
  set_pointer_filter(ui::PointerFilter::IGNORE);
  set_theme(boot_style::theme());

  const char* ink = "BootText";
  const char* grey = "BootHint";
  const char* yellow = "BootTitle";

  permission_ = make_child<PanelBox>("AllFileAccessContainer");
  add_label(permission_, "Title", "Storage access", {20, 14, 440, 30}, 22, yellow);
  add_label(permission_, "Message",
            "Tindral needs access to your Documents/pico8 folder to find your PICO-8 zip and to keep "
            "carts, saves and screenshots where PICO-8 can see them.",
            {24, 54, 432, 120}, 16, ink);
  grant_ = add_button(permission_, "GrantButton", "Allow access", {60, 196, 170, 40});
  deny_ = add_button(permission_, "DenyButton", "Not now", {250, 196, 170, 40});
  grant_->pressed.subscribe(this, [this] { flow_.on_grant_pressed(); });
  deny_->pressed.subscribe(this, [this] { flow_.on_deny_pressed(); });

  zip_ = make_child<PanelBox>("SelectPicoZip");
  add_label(zip_, "Title", "Select your PICO-8 Raspberry Pi zip (pico-8_x.y.z_raspi.zip)", {20, 14, 440, 56}, 20,
            yellow);
  add_label(zip_, "Hint",
            "It is copied into your Documents/pico8 folder. You can also drop the zip file on this window.",
            {24, 74, 432, 44}, 14, grey);
  open_picker_ = add_button(zip_, "OpenPickerButton", "Choose zip file...", {130, 128, 220, 40});
  open_picker_->pressed.subscribe(this, [this] { flow_.on_open_picker_pressed(); });
  status_ = add_label(zip_, "Label", "", {20, 186, 440, 70}, 16, ink);

  progress_ = make_child<PanelBox>("UnpackProgressContainer");
  add_label(progress_, "Title", "Setting up PICO-8", {20, 12, 440, 28}, 20, yellow);
  progress_text_ = add_label(progress_, "UnpackProgress", "", {24, 48, 432, 208}, 15, ink);
  progress_text_->set_align(ui::HAlign::LEFT);
  progress_text_->set_valign(ui::VAlign::TOP);
  // The text only grows while its box stays 208 units high, so what does not fit is cut off here
  // and fit_progress_text picks which end stays visible.
  progress_text_->set_clip_text(true);

  // Nothing shows until the flow decides.
  permission_->hide();
  zip_->hide();
  progress_->hide();
}

BootScreen::~BootScreen() = default;

void BootScreen::on_ready() {
  place_panels();
  flow_.start();
}

void BootScreen::on_resized() { place_panels(); }

void BootScreen::place_panels() {
  const platform::Vec2 s = size();
  if (s.x <= 0 || s.y <= 0) return;
  // A small border of the window stays free around the panel.
  const float scale = std::max(0.05f, 0.94f * std::min(s.x / PANEL_W, s.y / PANEL_H));
  // At 1920 × 1080 both ratios are 4, so the scale is 3.76, the panel measures 1804.8 × 1015.2 and
  // its corner lands at (57.6, 32.4).
  const platform::Vec2 pos{(s.x - PANEL_W * scale) / 2, (s.y - PANEL_H * scale) / 2};
  for (ui::Control* p : {permission_, zip_, progress_}) {
    p->set_scale(scale);
    p->set_position(pos);
  }
}

ui::Control* BootScreen::panel_node(BootPanel p) const {
  switch (p) {
    case BootPanel::PERMISSION: return permission_;
    case BootPanel::ZIP_SELECTION: return zip_;
    case BootPanel::PROGRESS: return progress_;
    case BootPanel::NONE: break;
  }
  return nullptr;
}

ui::Button* BootScreen::first_button(BootPanel p) const {
  if (p == BootPanel::PERMISSION) return grant_;
  if (p == BootPanel::ZIP_SELECTION) return open_picker_;
  return nullptr;
}

bool BootScreen::focus_is_inside() const {
  const ui::Control* f = tree() ? tree()->focus_owner() : nullptr;
  return f && is_ancestor_of(f);
}

// Works before the screen is in a tree too: visibility and default focus are set at once, and only
// the steps that need the tree's current focus are left out.
void BootScreen::show_panel(BootPanel panel) {
  panel_ = panel;
  permission_->set_visible(panel == BootPanel::PERMISSION);
  zip_->set_visible(panel == BootPanel::ZIP_SELECTION);
  progress_->set_visible(panel == BootPanel::PROGRESS);
  if (panel == BootPanel::PROGRESS) picker_.close();
  set_default_focus(first_button(panel));
  if (!tree()) return;
  if (ui::Button* b = first_button(panel)) {
    // While the in-app chooser is up the focus belongs there, and taking it would send keys to a
    // button behind it.
    if (!picker_.chooser()) b->grab_focus();
  } else if (focus_is_inside()) {
    // Only focus held inside this screen is dropped, for instance on a button just hidden; another
    // window keeps its own.
    tree()->release_focus();
  }
}

void BootScreen::set_zip_status(const std::string& text) { status_->set_text(text); }

void BootScreen::append_progress(const std::string& text) {
  progress_text_->set_text(progress_text_->text() + text);
  // Several appends in one frame cost a single layout pass, since process does the fitting.
  progress_dirty_ = true;
}

// The newest lines matter most: while the text fits it starts at the top, once it is taller than
// its box the box shows its end.
void BootScreen::fit_progress_text() {
  progress_dirty_ = false;
  if (tree()) tree()->update_layout();
  const bool overflows = progress_text_->text_size().y > progress_text_->size().y;
  progress_text_->set_valign(overflows ? ui::VAlign::BOTTOM : ui::VAlign::TOP);
}

bool BootScreen::open_file_picker(const std::string& mime_type) {
  const bool ok = picker_.open(tree(), mime_type, [this](const std::string& path) {
    // The answer can come long after the call, so the panel is checked when it arrives, not when
    // the dialog opens.
    if (panel_ == BootPanel::ZIP_SELECTION) flow_.on_file_picked(path);
  });
  return ok;
}

void BootScreen::switch_to_main_screen() {
  picker_.close();
  if (switch_queued_) return;
  // Stays set for good, so repeated requests lead to one call of on_switch_to_main.
  switch_queued_ = true;
  if (!tree()) {
    if (on_switch_to_main) on_switch_to_main();
    return;
  }
  // The flow may still be running on the call stack here, and the handler may destroy this screen
  // with it, so the call waits.
  tree()->call_deferred(this, [this] {
    if (on_switch_to_main) on_switch_to_main();
  });
}

void BootScreen::process(double dt) {
  (void)dt;
  // The step comes first so that lines it appends are fitted in the same frame.
  flow_.frame_step();
  if (progress_dirty_) fit_progress_text();
}

// Keys and controllers reach the panel's buttons through the tree: the first press with the
// focus elsewhere brings it to the panel's first button, the d-pad and arrows move it, accept
// presses the focused button.
bool BootScreen::input(const ui::InputEvent& e) {
  if (const auto* f = pin::as<pin::FocusEvent>(e)) {
    if (f->gained) flow_.on_focus_gained();
    return false;
  }
  if (const auto* d = pin::as<pin::FileDroppedEvent>(e)) {
    if (panel_ != BootPanel::ZIP_SELECTION) {
      platform::log("PicoBootManager: dropped file ignored: " + d->path);
      return false;
    }
    // A dialog still open would otherwise be able to hand over a second file after this one.
    picker_.close();
    flow_.on_file_picked(d->path);
    return true;
  }
  return false;
}

}  // namespace runtime
