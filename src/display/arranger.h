#pragma once
// The arranger ("Arranger"): where the console's picture and the portrait controls sit. It is
// scaled by the whole-app base scale, so its children are laid out in arranger units. It holds
// the picture holder "displayContainer", the portrait controls' anchor "kbanchor", and the
// layout customization tools: the zoom panel, the reset and done buttons and the red selection
// outline (on a drawing layer of their own, above the bezel).
//
// The screen description: the portrait content is a 128 × 240 unit area; the picture sits
// 12 units below its top, the anchor "kbanchor" at its bottom edge (0, 240), and the controls
// hang above the anchor (negative y): the gaming keyboard in (0, −98)–(128, −14), the keyboard,
// audio and settings buttons in the strip (0, −13)–(128, −2).
#include <functional>
#include <optional>
#include <string>

#include "display/layout_pass.h"
#include "display/movable_layout.h"
#include "display/picture_holder.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/node.h"
#include "platform/ui/node_ref.h"

namespace display {

class Arranger : public platform::ui::Control {
 public:
  static constexpr const char* NODE_NAME = "Arranger";
  static constexpr platform::Rect ACTIVE_AREA{0, 0, 128, 240};
  static constexpr platform::Vec2 KBANCHOR_POS{0, 240};
  static constexpr double ZOOM_REPEAT_INITIAL_DELAY = 0.4;
  static constexpr double ZOOM_REPEAT_MIN_DELAY = 0.02;
  static constexpr double ZOOM_REPEAT_ACCEL = 0.8;

  // What the arranger needs of the rest of the main screen.
  struct Hooks {
    std::function<bool()> full_keyboard;              // the keyboard type is FULL
    std::function<bool()> controller_connected;       // a real game controller
    std::function<void()> release_input_locks;        // the system keyboard has closed
    std::function<void()> exit_layout_customization;  // the done button
    std::function<void(bool is_landscape)> reset_display_layout;  // the reset button
    std::function<void(float)> set_bezel_opacity;     // 0.4 while a finger is down when customizing
  };

  explicit Arranger(Hooks hooks = {});

  // --- State ---
  bool dirty = true;
  platform::Vec2 last_screensize{0, 0};
  int cached_kb_height = 0;
  bool cached_controller_connected = false;
  int cached_internal_kb_type = -1;
  int frames_rendered = 0;
  std::optional<platform::Rect> active_area = ACTIVE_AREA;
  bool center_y = false;
  bool auto_show = true;

  PictureHolder* display_container() const { return holder_; }
  platform::ui::Control* kbanchor() const { return kbanchor_; }
  float base_scale() const { return last_.base_scale; }
  const LayoutResult& last_layout() const { return last_; }

  // --- Operations ---
  // One layout pass (with the system keyboard's height, else the height the tree reports).
  void run_layout_pass(std::optional<int> keyboard_height = std::nullopt);
  void set_keyboard_active(bool active);
  void update_controller_state();
  // The picture's rectangle on the screen.
  platform::Rect get_display_rect() const;

  // --- Layout customization ---
  platform::ui::Control* selected_control() const { return selected_.get(); }
  // Raises control_selected.
  void set_selected_control(platform::ui::Control* c);
  // A zoom button's step: the picture's zoom factor, or a selected control's scale factor.
  void zoom_step(float delta);
  // The selection's factor as "%.2fx", empty without a selection.
  std::string zoom_label_text() const;
  platform::ui::Control* zoom_panel() const { return zoom_panel_; }
  platform::ui::Control* zoom_inner() const { return zoom_inner_; }
  platform::ui::Button* zoom_minus() const { return zoom_minus_; }
  platform::ui::Button* zoom_plus() const { return zoom_plus_; }
  platform::ui::Button* reset_button() const { return reset_; }
  platform::ui::Button* done_button() const { return done_; }
  platform::ui::Control* selection_outline() const { return outline_; }
  // The pointer that drags the picture, −1 for none.
  int dragging_pointer() const { return dragging_pointer_; }

  platform::ui::Signal<platform::ui::Control*> control_selected;
  platform::ui::Signal<> layout_updated;
  // The pass moved the picture's place; a control that follows a bezel lays itself out again.
  Hooks& hooks() { return hooks_; }

 protected:
  void on_ready() override;
  void process(double dt) override;
  bool input(const platform::ui::InputEvent& e) override;

 private:
  void window_size_check();
  bool on_unhandled(const platform::ui::InputEvent& e);
  void track_customization(const platform::ui::InputEvent& e);
  float selection_factor() const;
  static MovableLayout* movable_of(platform::ui::Control* c);
  bool selection_valid() const;
  void refresh_zoom_label();
  void update_outline();
  void update_reset_button();
  void zoom_repeat(double dt);
  platform::Rect selection_screen_rect() const;
  bool landscape() const;

  Hooks hooks_;
  LayoutResult last_;
  PictureHolder* holder_ = nullptr;
  platform::ui::Control* kbanchor_ = nullptr;
  platform::ui::Control* zoom_panel_ = nullptr;
  platform::ui::Control* zoom_inner_ = nullptr;
  platform::ui::Label* zoom_label_ = nullptr;
  platform::ui::Button* zoom_minus_ = nullptr;
  platform::ui::Button* zoom_plus_ = nullptr;
  platform::ui::Button* reset_ = nullptr;
  platform::ui::Button* done_ = nullptr;
  platform::ui::Control* outline_ = nullptr;
  platform::ui::NodeRef<platform::ui::Control> selected_;

  // Touches seen in customization mode: pointer index -> position.
  struct Touch {
    int index;
    platform::Vec2 pos;
  };
  std::vector<Touch> touches_;
  int dragging_pointer_ = -1;
  float pinch_start_distance_ = 0;
  float pinch_start_factor_ = 1;
  platform::Vec2 pocketchip_design_scale_{0, 0};  // taken the first time the keyboard is placed
  bool zoom_minus_held_ = false, zoom_plus_held_ = false;
  double zoom_timer_ = 0, zoom_delay_ = 0;
};

}  // namespace display
