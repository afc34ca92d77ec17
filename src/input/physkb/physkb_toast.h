#pragma once
// The toast: a short message at the top of the main screen (whether the game keys are on). It
// shows for SHOW_SECONDS, fades out over FADE_SECONDS and hides; a new message restarts that.
// Lives under the hub. Look: theme type "PhysKbToast" (over "Panel").
#include <memory>
#include <string>

#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/tween.h"

namespace input {

class PhysKbToast : public platform::ui::Panel {
 public:
  static constexpr const char* NODE_NAME = "PhysKbToast";
  static constexpr double SHOW_SECONDS = 2.0;
  static constexpr double FADE_SECONDS = 0.4;

  PhysKbToast();

  void show_message(const std::string& text);
  const std::string& text() const { return label_->text(); }
  platform::ui::Label* label() const { return label_; }

 protected:
  std::string_view default_theme_type() const override { return "PhysKbToast"; }

 private:
  platform::ui::Label* label_;
  std::shared_ptr<platform::ui::Tween> fade_;
};

}  // namespace input
