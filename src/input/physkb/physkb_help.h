#pragma once
// The help window the engine opens the first time game keys apply in a run: the keys that move,
// press O and X and open the pause menu (as they are bound now), a "Don't show again" check and
// OK. A controller's cancel closes it too. Key input to PICO-8 is blocked while it is open.
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/window.h"

namespace input {

class PhysKb;

class PhysKbHelp : public platform::ui::Window {
 public:
  static constexpr const char* NODE_NAME = "PhysKbHelp";

  explicit PhysKbHelp(PhysKb* engine);

  // Stores "show_help" off when the check is ticked.
  void close(int result = 0) override;

  // What a field shows, e.g. "W A S D" for "move" with the default bindings.
  const std::string& field(const std::string& name) const;
  platform::ui::Button* check_button() const { return check_; }
  platform::ui::Button* ok_button() const { return ok_; }
  platform::ui::Panel* panel() const { return panel_; }
  int font_size() const { return font_size_; }

 protected:
  void on_ready() override;
  void on_exit_tree() override;

 private:
  void apply_screen_size();
  void refresh_check();

  platform::ui::NodeRef<PhysKb> engine_;
  platform::ui::Panel* panel_ = nullptr;
  platform::ui::Button* check_ = nullptr;
  platform::ui::Button* ok_ = nullptr;
  std::vector<platform::ui::Label*> labels_;
  std::vector<std::pair<std::string, platform::ui::Label*>> fields_;
  int font_size_ = 12;
};

}  // namespace input
