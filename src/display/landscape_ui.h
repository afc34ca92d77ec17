#pragma once
// The landscape controls ("LandscapeUI"): the pads beside the picture ("Control/LeftPad" with the
// d-pad, "Control/RightPad" with O and X, "Control/SystemButtons" with Escape and Pause), the
// corner buttons ("CornerButtons/Left" with the keyboard and settings buttons,
// "CornerButtons/Right" with the audio button), and the PocketCHIP keyboard's halves
// "kb_pocketchip_left" and "kb_pocketchip_right". It covers the window in arranger units (the
// arranger's base scale) and shows only in landscape.
//
// The screen description: the picture takes the middle 128 units of the 248-unit fit, leaving
// 60 units on each side; each pad is a 58 × 124 unit column, centred vertically against its edge;
// the system buttons sit under the right pad's buttons; the corner buttons are 12-unit squares in
// the top corners.
#include <memory>

#include "display/arranger.h"
#include "platform/ui/control.h"
#include "platform/ui/node_ref.h"

namespace display {

class LandscapeUI : public platform::ui::Control {
 public:
  static constexpr const char* NODE_NAME = "LandscapeUI";
  static constexpr platform::Vec2 PAD_SIZE{58, 124};
  static constexpr float CORNER_BUTTON = 12;

  struct Hooks {
    std::function<bool()> full_keyboard;  // the keyboard type is not GAMING
  };
  // The controls it holds, made by the main screen; a piece left out is an empty holder.
  struct Pieces {
    std::unique_ptr<platform::ui::Control> left_pad, right_pad, system_buttons;
    std::unique_ptr<platform::ui::Control> keyboard_left, keyboard_right;
  };
  LandscapeUI(Arranger* arranger, Hooks hooks, Pieces pieces = {});

  platform::ui::Control* controls() const { return controls_; }
  platform::ui::Control* left_pad() const { return left_pad_; }
  platform::ui::Control* right_pad() const { return right_pad_; }
  platform::ui::Control* system_buttons() const { return system_buttons_; }
  platform::ui::Control* corner_left() const { return corner_left_; }
  platform::ui::Control* corner_right() const { return corner_right_; }
  platform::ui::Control* corner_buttons() const { return corner_buttons_; }

  // Lays itself out for the current window, display state and keyboard type.
  void relayout();

 protected:
  void on_ready() override;
  void process(double dt) override;

 private:
  platform::ui::NodeRef<Arranger> arranger_;
  Hooks hooks_;
  platform::ui::Control* controls_ = nullptr;
  platform::ui::Control* left_pad_ = nullptr;
  platform::ui::Control* right_pad_ = nullptr;
  platform::ui::Control* system_buttons_ = nullptr;
  platform::ui::Control* corner_buttons_ = nullptr;
  platform::ui::Control* corner_left_ = nullptr;
  platform::ui::Control* corner_right_ = nullptr;
  platform::Vec2 half_design_scale_left_{0, 0}, half_design_scale_right_{0, 0};
};

}  // namespace display
