#pragma once
// The app's shared widgets: pixel-style buttons and the two modal dialogs (confirm and message).
//
// A dialog is a full-screen modal window on the screen stack, above everything its parent shows
// (windows draw on their own layer, dialogs at z 4096 among them): a black backdrop at 0.8
// opacity that takes every pointer event, and a centred panel (dark grey, white 4 px border
// drawn 10 px outside it) holding the word-wrapped text above a centred row of pixel buttons. It
// goes when its parent leaves the tree. Sizes follow the viewport; the look is the app theme's
// (app_theme.h); the controller behaviour is DialogHandler's.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "widgets/dialog_handler.h"

namespace widgets {

inline constexpr const char* CONFIRM_DIALOG_NAME = "CustomConfirmDialog";
inline constexpr const char* MESSAGE_DIALOG_NAME = "CustomMessageDialog";
// Draw order of dialogs among the windows.
inline constexpr int DIALOG_Z = 4096;

class DialogOverlay : public platform::ui::Window {
 public:
  enum class Kind { CONFIRM, MESSAGE };

  DialogOverlay(Kind kind, std::string title, DialogAction cancel_action);

  Kind kind() const { return kind_; }
  const std::string& title() const { return title_; }
  int font_size() const { return font_size_; }

  platform::ui::Control* backdrop() const { return backdrop_; }
  platform::ui::Panel* panel() const { return panel_; }
  platform::ui::Label* text_label() const { return label_; }
  // The row of buttons; null for a message dialog without a button.
  platform::ui::HBox* button_row() const { return row_; }
  // Confirm dialog: both; message dialog: the one button as confirm_button(), or null.
  platform::ui::Button* confirm_button() const { return confirm_; }
  platform::ui::Button* cancel_button() const { return cancel_; }
  // The button that takes the focus when the overlay opens and each time it shows again (at once
  // and once more on the next frame).
  platform::ui::Button* focus_target() const { return focus_target_; }

  // What a controller's cancel does: the cancel action, else the overlay goes away.
  void cancel() { DialogHandler::cancel(*this, cancel_action_); }

 protected:
  void on_enter_tree() override;
  void on_exit_tree() override;
  // Pointer input that nothing inside used (the wheel, presses on the text) ends here.
  bool on_pointer(const platform::ui::PointerEvent& p) override;

 private:
  friend class UIUtils;
  // The frame, the text and, when asked for, the empty row of buttons.
  void build(const std::string& text, bool with_buttons);
  // Font sizes and the panel's minimum width for the current screen size.
  void apply_screen_size();

  Kind kind_;
  std::string title_;
  DialogAction cancel_action_;
  int font_size_ = 0;
  platform::ui::Control* backdrop_ = nullptr;
  platform::ui::Panel* panel_ = nullptr;
  platform::ui::Label* label_ = nullptr;
  platform::ui::HBox* row_ = nullptr;
  platform::ui::Button* confirm_ = nullptr;
  platform::ui::Button* cancel_ = nullptr;
  platform::ui::Button* focus_target_ = nullptr;
  platform::ui::SceneTree* subscribed_tree_ = nullptr;
  std::uint64_t viewport_sub_ = 0;
};

class UIUtils {
 public:
  // A button of the app theme's "PixelButton" look: the pixel font, the three pixel styles
  // (normal; pressed; focus and hover), inner margins int(0.4 × font size) above and below,
  // int(0.8 × font size) left and right.
  static std::unique_ptr<platform::ui::Button> create_pixel_button(const std::string& text, int font_size = 32);
  // Gives an existing button the pixel look at `font_size`.
  static void apply_pixel_style(platform::ui::Button& button, int font_size);

  // Confirm dialog "CustomConfirmDialog": cancel button first, confirm second. A button runs its
  // action and leaves the overlay open. The focus goes to the confirm button when
  // `confirm_focus`, else to the cancel button, on the next frame and each time the overlay
  // shows. A controller's cancel runs `cancel_action` (none: removes the overlay). The title is
  // not shown. Null (logged) without a parent.
  static DialogOverlay* create_confirm_dialog(platform::ui::Node* parent, const std::string& title,
                                              const std::string& text, const std::string& confirm_label,
                                              const std::string& cancel_label, bool confirm_focus,
                                              DialogAction confirm_action, DialogAction cancel_action);

  // Message dialog "CustomMessageDialog". A non-empty `button_label` gives one button that runs
  // `action` (when given) and then removes the overlay; it takes the focus on the next frame and
  // each time the overlay shows. An empty label gives no button. A controller's cancel runs
  // `action` when given, else removes the overlay. The title is not shown.
  static DialogOverlay* create_message_dialog(platform::ui::Node* parent, const std::string& title,
                                              const std::string& text, const std::string& button_label = "OK",
                                              DialogAction action = {});

  // Font sizes: int(0.03 × the smaller side of `screen`), clamped to 12..64 (confirm) and 16..64
  // (message); 12 and 28 when there is no screen size (a zero side).
  static int confirm_font_size(platform::Vec2 screen);
  static int message_font_size(platform::Vec2 screen);
  // The panel is at least this wide: min(800, 0.8 × screen width).
  static float panel_min_width(platform::Vec2 screen);

 private:
  // Wires the controller handling and opens the overlay on the parent's tree (as the parent's
  // last child while the parent is outside any tree).
  static DialogOverlay* add_overlay(platform::ui::Node* parent, std::unique_ptr<DialogOverlay> overlay);
};

}  // namespace widgets
