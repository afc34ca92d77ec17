#pragma once
// The controller test window: what one controller sends (its buttons with their numbers and
// timing, its axes) and which keys any keyboard sends, so that a user can write a mapping line.
// It shows the events without taking them: the dialog below it still answers the controller.
#include <deque>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace input {

class ControllerTestDialog : public platform::ui::Window {
 public:
  static constexpr const char* NODE_NAME = "ControllerTestDialog";
  static constexpr int BTN_HISTORY_MAX = 5;

  ControllerTestDialog();
  void setup(int device);

  const std::string& button_line() const { return button_->text(); }
  const std::string& axis_line() const { return axis_->text(); }
  const std::string& key_line() const { return key_->text(); }
  platform::ui::Button* close_button() const { return close_; }
  int font_size() const { return font_size_; }

 protected:
  bool input(const platform::ui::InputEvent& e) override;
  void on_resized() override { fit(); }

 private:
  void fit();
  // Milliseconds since the previous shown event (and the first one clears "Waiting...").
  long shown_event();
  static std::string device_name(int device);

  int device_ = -1;
  bool waiting_ = true;
  std::int64_t last_event_ms_ = 0;
  std::deque<std::string> history_;
  int font_size_ = 16;
  platform::ui::Control* panel_ = nullptr;
  platform::ui::Label* header_ = nullptr;
  platform::ui::Label* subheader_ = nullptr;
  platform::ui::Label* button_ = nullptr;
  platform::ui::Label* axis_ = nullptr;
  platform::ui::Label* key_ = nullptr;
  platform::ui::Button* close_ = nullptr;
};

}  // namespace input
