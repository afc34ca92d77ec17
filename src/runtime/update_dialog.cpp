/*
 * Shows the dialog that announces a new release, with buttons to open its page, ignore it or
 * close. Entering the tree or resizing the screen sets fonts and widths for the screen; two frames
 * later the panel is scaled to fit, and the first such fit plays the opening animation. Each frame
 * the panel is centred again at its current scale. Closing stores the ignore choice, plays the
 * closing animation and only then closes the window. Keyboard and gamepad navigation is handled
 * here, while pointer events pass on to the buttons.
 */
#include "runtime/update_dialog.h"

#include <algorithm>
#include <cmath>

#include "platform/net/url_open.h"
#include "platform/sys/log.h"
#include "platform/ui/scene_tree.h"
#include "runtime/pico_boot_manager.h"
#include "runtime/update_check.h"
#include "widgets/ui_utils.h"

namespace runtime {

namespace ui = platform::ui;
namespace pi = platform::input;
using platform::Vec2;

namespace {

Vec2 screen_of(const ui::Node* n) {
  const ui::SceneTree* t = n->tree();
  return t ? t->viewport_size() : Vec2{0, 0};
}

// Events that are not the user's: they go on to whoever else needs them.
bool is_system_event(const pi::InputEvent& e) {
  return pi::is<pi::FocusEvent>(e) || pi::is<pi::WindowResizedEvent>(e) || pi::is<pi::QuitEvent>(e) ||
         pi::is<pi::GamepadDeviceEvent>(e) || pi::is<pi::FileDroppedEvent>(e);
}

}  // namespace

UpdateDialog::UpdateDialog(UrlOpener open_url) : Window(NODE_NAME), open_url_(std::move(open_url)) {
  set_z(widgets::DIALOG_Z);
  // Hidden until the first layout and fit: the opening animation starts from there.
  set_opacity(0.0f);

  auto* backdrop = make_child<ui::Panel>("Backdrop");
  backdrop->set_theme_type("DialogBackdrop");
  backdrop->set_anchors_preset(ui::AnchorPreset::FULL_RECT);
  backdrop->set_pointer_filter(ui::PointerFilter::STOP);
  backdrop_ = backdrop;

  panel_ = make_child<ui::Panel>("Panel");
  panel_->set_theme_type("DialogPanel");
  // apply_screen_size finds these two containers by the names "Margin" and "Margin/Layout", so a
  // rename must be made there too.
  auto* margin = panel_->make_child<ui::MarginContainer>("Margin");
  auto* layout = margin->make_child<ui::VBox>("Layout");

  title_ = layout->make_child<ui::Label>("Title", TITLE_TEXT);
  title_->set_theme_type("UpdateTitle");
  title_->set_align(ui::HAlign::CENTER);
  version_ = layout->make_child<ui::Label>("VersionLabel", "");
  version_->set_align(ui::HAlign::CENTER);

  link_button_ = layout->add_child(widgets::UIUtils::create_pixel_button(LINK_TEXT));
  link_button_->set_name("LinkButton");
  ignore_ = layout->add_child(widgets::UIUtils::create_pixel_button(IGNORE_OFF_TEXT));
  ignore_->set_name("IgnoreButton");
  ignore_->set_toggle_mode(true);
  close_ = layout->add_child(widgets::UIUtils::create_pixel_button(CLOSE_TEXT));
  close_->set_name("CloseButton");
  for (ui::Button* b : {link_button_, ignore_, close_}) {
    b->set_focus_mode(ui::FocusMode::ALL);
    b->set_size_flags_h(ui::SIZE_SHRINK_CENTER);
  }
  // input() moves the focus along these links only. None is set above the link button or below the
  // close button, so the focus does not wrap round.
  link_button_->set_focus_neighbour(ui::Side::BOTTOM, ignore_);
  ignore_->set_focus_neighbour(ui::Side::TOP, link_button_);
  ignore_->set_focus_neighbour(ui::Side::BOTTOM, close_);
  close_->set_focus_neighbour(ui::Side::TOP, ignore_);
  set_default_focus(close_);

  // The link is read when the button is pressed, so setup() may fill it after construction.
  link_button_->pressed.subscribe(this, [this] {
    if (link_.empty()) return;
    if (open_url_)
      open_url_(link_);
    else
      platform::open_url(link_);
  });
  // Toggling changes only the caption; the choice is stored in close_dialog.
  ignore_->toggled.subscribe(this, [this](bool) { update_ignore_text(); });
  close_->pressed.subscribe(this, [this] { close_dialog(); });
}

// A portrait screen gives the panel 90% of its width, others 50%, within limits: 1080x2400 gives
// 972, cut to 600, and 640x360 gives 320, raised to 400.
float UpdateDialog::panel_width(Vec2 screen) {
  if (screen.y > screen.x) return std::clamp(0.9f * screen.x, 300.0f, 600.0f);
  return std::clamp(0.5f * screen.x, 400.0f, 600.0f);
}

int UpdateDialog::base_font_size(Vec2 screen) {
  return std::clamp(int(0.05f * std::min(screen.x, screen.y)), 12, 36);
}

// Only shrinks, by the tighter of the two ratios: a 500x600 panel with room for 400x300 has ratios
// 0.8 and 0.5 and gets 0.5. The floor keeps the scale above zero when the screen is smaller than
// the margin or its size is unknown.
float UpdateDialog::fit_scale(Vec2 panel, Vec2 screen) {
  const float room_w = screen.x - FIT_MARGIN, room_h = screen.y - FIT_MARGIN;
  if (panel.x <= room_w && panel.y <= room_h) return 1.0f;
  float s = 1.0f;
  if (panel.x > room_w && panel.x > 0) s = std::min(s, room_w / panel.x);
  if (panel.y > room_h && panel.y > 0) s = std::min(s, room_h / panel.y);
  return std::max(s, 0.01f);
}

void UpdateDialog::setup(const std::string& tag, const std::string& link) {
  tag_ = tag;
  link_ = link;
  version_->set_text(UpdateCheck::version_label(tag));
  // Focus can be taken only inside a tree; for a setup made earlier the default focus set in the
  // constructor names the same button.
  if (is_inside_tree()) close_->grab_focus();
}

void UpdateDialog::update_ignore_text() { ignore_->set_text(ignore_->is_pressed() ? IGNORE_ON_TEXT : IGNORE_OFF_TEXT); }

void UpdateDialog::apply_screen_size() {
  const Vec2 screen = screen_of(this);
  const int base = base_font_size(screen);
  title_->set_font_size(int(1.2f * float(base)));
  version_->set_font_size(base);
  widgets::UIUtils::apply_pixel_style(*link_button_, base);
  widgets::UIUtils::apply_pixel_style(*close_, base);
  widgets::UIUtils::apply_pixel_style(*ignore_, int(0.8f * float(base)));
  auto* margin = panel_->find_as<ui::MarginContainer>("Margin");
  const float m = std::round(0.8f * float(base));
  margin->set_margins(m, m, m, m);
  panel_->find_as<ui::VBox>("Margin/Layout")->set_separation(std::round(0.5f * float(base)));
  // The height of 0 leaves it to the contents, which vary with the font size set above.
  panel_->set_custom_minimum_size({panel_width(screen), 0});
  place_panel();
  // Counted down in process(), so the fit runs on the second frame from here, once the new fonts
  // and margins have gone through layout. A further resize starts the count again.
  fit_countdown_ = 2;
}

void UpdateDialog::place_panel() {
  const Vec2 screen = screen_of(this);
  const Vec2 size = panel_->minimum_size();
  if (panel_->size() != size) panel_->set_size(size);
  // The scale pivots on the panel's centre, which stays at the screen's centre.
  panel_->set_scale(panel_scale_);
  // Uses the scaled size: a panel 400 wide at scale 0.5 on a screen 1000 wide gets x = (1000 -
  // 200) / 2 = 400. Rounding keeps it on whole pixels.
  panel_->set_position({std::round((screen.x - size.x * panel_scale_) / 2), std::round((screen.y - size.y * panel_scale_) / 2)});
}

// The position depends on the scale, so each animation step must place the panel again.
void UpdateDialog::set_panel_scale(float s) {
  panel_scale_ = s;
  place_panel();
}

void UpdateDialog::fit_and_animate() {
  target_scale_ = fit_scale(panel_->size(), screen_of(this));
  // The new target is noted, but a closing animation in progress is left to finish, since its last
  // step closes the window.
  if (leaving_) return;
  if (anim_) anim_->kill();
  ui::SceneTree* t = tree();
  // Later fits, such as after a resize, jump straight to the final size, also when they cut the
  // opening animation short.
  if (opened_ || !t) {
    set_panel_scale(target_scale_);
    set_opacity(1.0f);
    return;
  }
  opened_ = true;
  // The starting state is set at once, so the panel is not seen at another scale before the
  // tween's first step.
  set_panel_scale(START_SCALE * target_scale_);
  set_opacity(0.0f);
  anim_ = t->create_tween(this);
  anim_->to([this](float s) { set_panel_scale(s); }, START_SCALE * target_scale_, target_scale_, OPEN_SECONDS,
            ui::Ease::BACK_OUT)
      .parallel()
      .to([this](float a) { set_opacity(a); }, 0.0f, 1.0f, OPEN_SECONDS);
}

void UpdateDialog::close_dialog() {
  // A second close request during the animation would otherwise restart it and store the choice
  // again.
  if (leaving_ || is_closing()) return;
  leaving_ = true;
  // Leaving the button unpressed keeps whatever tag was ignored before.
  if (ignore_->is_pressed()) PicoBootManager::set_setting("updates", "ignored_tag", tag_);
  if (anim_) anim_->kill();
  ui::SceneTree* t = tree();
  if (!t) {
    close();
    return;
  }
  anim_ = t->create_tween(this);
  // Both steps start from the current values, read through the getters, so closing during the
  // opening animation does not jump. They run one after the other: the panel shrinks, then fades,
  // then the window closes.
  anim_->to([this] { return panel_scale_; }, [this](float s) { set_panel_scale(s); }, START_SCALE * target_scale_,
            CLOSE_STEP_SECONDS, ui::Ease::BACK_IN)
      .to([this] { return opacity(); }, [this](float a) { set_opacity(a); }, 0.0f, CLOSE_STEP_SECONDS)
      .call([this] { close(); });
}

// False lets the event travel on and true ends it here. Keys that mean nothing to the dialog also
// return true, so they do not act on what lies beneath it.
bool UpdateDialog::input(const pi::InputEvent& e) {
  if (is_closing() || is_system_event(e)) return false;
  // Presses reach the buttons under the pointer; the modal window ends the road of the rest.
  if (ui::pointer_event_of(e)) return false;
  const auto a = ui_action(e);
  if (!a || leaving_ || !a->pressed) return true;
  ui::SceneTree* t = tree();
  ui::Control* focused = t ? t->focus_owner() : nullptr;
  // Focus held by a control outside the dialog counts as none, so up or down first brings it to
  // the close button and accept cannot press a foreign button.
  if (focused && !is_ancestor_of(focused)) focused = nullptr;
  switch (a->action) {
    case ui::UIAction::UP:
    case ui::UIAction::DOWN: {
      if (!focused) {
        close_->grab_focus();
        break;
      }
      if (ui::Control* next = focused->focus_neighbour(a->action == ui::UIAction::UP ? ui::Side::TOP : ui::Side::BOTTOM))
        next->grab_focus();
      break;
    }
    case ui::UIAction::ACCEPT:
      // Repeats from a held key are dropped, so one long press does not open the page again and
      // again or flip the ignore button back and forth.
      if (a->echo) break;
      if (auto* b = dynamic_cast<ui::Button*>(focused)) b->press();
      break;
    case ui::UIAction::CANCEL:
      if (!a->echo) close_dialog();
      break;
    default:
      break;
  }
  return true;
}

void UpdateDialog::process(double dt) {
  (void)dt;
  // Must come before the fit, which reads the panel's size as set here.
  place_panel();
  if (fit_countdown_ > 0 && --fit_countdown_ == 0) {
    // Below zero means no fit is pending; apply_screen_size arms it again.
    fit_countdown_ = -1;
    fit_and_animate();
  }
}

void UpdateDialog::on_enter_tree() {
  Window::on_enter_tree();
  ui::SceneTree* t = tree();
  // Subscribes once per tree; on a move to another tree the old subscription is dropped first, so
  // one resize leads to one update.
  if (t != subscribed_tree_) {
    if (subscribed_tree_) subscribed_tree_->viewport_size_changed.unsubscribe(viewport_sub_);
    subscribed_tree_ = t;
    viewport_sub_ = t->viewport_size_changed.subscribe(this, [this](Vec2) { apply_screen_size(); });
  }
  apply_screen_size();
}

void UpdateDialog::on_exit_tree() {
  if (subscribed_tree_) subscribed_tree_->viewport_size_changed.unsubscribe(viewport_sub_);
  // Cleared so that entering the same tree again subscribes afresh.
  subscribed_tree_ = nullptr;
  viewport_sub_ = 0;
  Window::on_exit_tree();
}

}  // namespace runtime
