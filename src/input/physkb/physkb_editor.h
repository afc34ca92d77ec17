#pragma once
// The remapping editor ("PhysKbEditor"): a full-screen window with the engine's two modes and
// the help switch, then one collapsible section per group of actions, each action on a row with
// its label (and, for a PICO-8 shortcut, its own combination), "↺" back to the default, the bind
// button and "✖" to clear it, and a warning line when another action uses the same combination.
//
// Tapping a bind button captures the next key combination for its action: modifiers may be held
// first; the back request cancels. A change of screen size builds the window anew (the scroll
// position stays, a capture is cancelled). Key input to PICO-8 is blocked while it is open.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/ui/button.h"
#include "platform/ui/collapsible_section.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/window.h"

namespace widgets {
class SelectorRow;
class SwitchRow;
class DialogOverlay;
}  // namespace widgets

namespace input {

class PhysKb;

class PhysKbEditor : public platform::ui::Window {
 public:
  static constexpr const char* NODE_NAME = "PhysKbEditor";
  static constexpr const char* CAPTURE_TEXT = "press…";
  static constexpr const char* RESET_TEXT = "RESET ALL KEY BINDINGS?";

  explicit PhysKbEditor(PhysKb* engine);

  struct Row {
    platform::ui::Label* label = nullptr;
    platform::ui::Label* native = nullptr;  // shortcuts only
    platform::ui::Button* def = nullptr;    // "↺"
    platform::ui::Button* bind = nullptr;
    platform::ui::Button* clear = nullptr;  // "✖"
    platform::ui::Label* warning = nullptr;
  };
  // Null for an unknown id.
  const Row* row(std::string_view id) const;
  platform::ui::CollapsibleSection* section(std::string_view group) const;
  bool is_collapsed(std::string_view group) const;

  // The action waiting for a combination, empty for none.
  const std::string& capturing() const { return _capturing; }
  // Starts capturing for `id` (moving a capture from another row), or stops.
  void start_capture(const std::string& id);
  void stop_capture();

  int font() const { return _font; }
  float scale() const { return _scale; }
  platform::ui::ScrollContainer* scroll() const { return scroll_; }
  platform::ui::Button* reset_button() const { return reset_; }
  platform::ui::Button* close_button() const { return close_btn_; }
  platform::ui::Label* no_keyboard_warning() const { return no_keyboard_; }
  widgets::SelectorRow* remap_row() const { return remap_row_; }
  widgets::SelectorRow* game_keys_row() const { return game_keys_row_; }
  widgets::SwitchRow* help_row() const { return help_row_; }
  // Opens the confirmation of resetting every binding, unless one is open.
  void open_reset_dialog();

 protected:
  void on_ready() override;
  void on_exit_tree() override;
  bool input(const platform::ui::InputEvent& e) override;

 private:
  void build();
  void rebuild();
  void refresh();
  bool capture_key(const platform::input::KeyEvent& k);
  platform::ui::Label* add_label(platform::ui::Node* parent, const std::string& name, const std::string& text,
                                 const char* type, float font_factor, bool wrap);
  void add_group(platform::ui::Node* parent, const std::string& group_id, const std::string& title,
                 const std::string& hint);
  void add_action_row(platform::ui::Node* parent, const std::string& id);

  platform::ui::NodeRef<PhysKb> engine_;
  std::map<std::string, Row, std::less<>> _rows;
  std::map<std::string, bool, std::less<>> _collapsed;
  std::map<std::string, platform::ui::CollapsibleSection*, std::less<>> sections_;
  std::string _capturing;
  std::set<int> capture_pressed_;  // keys pressed during the capture (their releases are eaten)
  int _font = 12;
  float _scale = 1.2f;

  platform::ui::Control* body_ = nullptr;
  platform::ui::ScrollContainer* scroll_ = nullptr;
  platform::ui::Button* reset_ = nullptr;
  platform::ui::Button* close_btn_ = nullptr;
  platform::ui::Label* no_keyboard_ = nullptr;
  widgets::SelectorRow* remap_row_ = nullptr;
  widgets::SelectorRow* game_keys_row_ = nullptr;
  widgets::SwitchRow* help_row_ = nullptr;
  platform::ui::NodeRef<widgets::DialogOverlay> reset_dialog_;
};

}  // namespace input
