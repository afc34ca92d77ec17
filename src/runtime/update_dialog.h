#pragma once
// The update notice ("UpdateDialog"): a modal window on the screen stack with the new version,
// a button that opens the release page, a toggle to ignore this release and a close button,
// in a centred panel that grows in when it opens and shrinks and fades when it closes.
//
// While it is open it takes every key, controller and text event and the back request, so that
// nothing reaches the hub or the console. Its controls answer the UI actions of keys and
// controllers alike: up and down follow the focus neighbours (to the close button when nothing
// has the focus), left and right do nothing, accept presses the focused button (a toggle flips
// first), cancel closes.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/tween.h"
#include "platform/ui/window.h"

namespace runtime {

class UpdateDialog : public platform::ui::Window {
 public:
  static constexpr const char* NODE_NAME = "UpdateDialog";
  static constexpr const char* TITLE_TEXT = "UPDATE AVAILABLE";
  static constexpr const char* LINK_TEXT = "OPEN RELEASE PAGE";
  static constexpr const char* CLOSE_TEXT = "CLOSE";
  static constexpr const char* IGNORE_ON_TEXT = "[X] IGNORE THIS UPDATE";
  static constexpr const char* IGNORE_OFF_TEXT = "[ ] IGNORE THIS UPDATE";
  static constexpr float START_SCALE = 0.8f;
  static constexpr double OPEN_SECONDS = 0.2;
  static constexpr double CLOSE_STEP_SECONDS = 0.15;
  static constexpr float FIT_MARGIN = 40;

  // Opens the release page (the system's URL handler); unset: platform::open_url.
  using UrlOpener = std::function<void(const std::string&)>;
  explicit UpdateDialog(UrlOpener open_url = {});

  // Shows "v" and the tag in the version label and gives the close button the focus.
  void setup(const std::string& tag, const std::string& link);
  // Stores the tag as ignored when the toggle is on, animates out, then closes (raising `closed`).
  void close_dialog();

  const std::string& tag() const { return tag_; }
  const std::string& link() const { return link_; }
  float target_scale() const { return target_scale_; }
  bool is_animating() const { return anim_ && anim_->is_running(); }

  platform::ui::Panel* panel() const { return panel_; }
  platform::ui::Label* title() const { return title_; }
  platform::ui::Label* version_label() const { return version_; }
  platform::ui::Button* link_button() const { return link_button_; }
  platform::ui::Button* ignore_button() const { return ignore_; }
  platform::ui::Button* close_button() const { return close_; }

  // The layout's sizes for a screen.
  static float panel_width(platform::Vec2 screen);
  static int base_font_size(platform::Vec2 screen);
  // The scale that fits a panel of `panel` size on `screen` (40 px to spare), never above 1.
  static float fit_scale(platform::Vec2 panel, platform::Vec2 screen);

 protected:
  bool input(const platform::ui::InputEvent& e) override;
  void process(double dt) override;
  void on_enter_tree() override;
  void on_exit_tree() override;

 private:
  void apply_screen_size();
  void place_panel();
  void fit_and_animate();
  void set_panel_scale(float s);
  void update_ignore_text();

  UrlOpener open_url_;
  std::string tag_;
  std::string link_;
  float target_scale_ = 1.0f;
  float panel_scale_ = 1.0f;
  int fit_countdown_ = -1;  // frames until the fit; -1: none pending
  bool opened_ = false;     // the opening animation has started
  bool leaving_ = false;
  std::shared_ptr<platform::ui::Tween> anim_;
  platform::ui::Control* backdrop_ = nullptr;
  platform::ui::Panel* panel_ = nullptr;
  platform::ui::Label* title_ = nullptr;
  platform::ui::Label* version_ = nullptr;
  platform::ui::Button* link_button_ = nullptr;
  platform::ui::Button* ignore_ = nullptr;
  platform::ui::Button* close_ = nullptr;
  platform::ui::SceneTree* subscribed_tree_ = nullptr;
  std::uint64_t viewport_sub_ = 0;
};

}  // namespace runtime
