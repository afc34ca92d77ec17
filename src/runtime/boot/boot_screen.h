#pragma once
// The app's first screen (node "PicoBootManager", the bottom window of the screen stack): the
// storage-permission panel, the zip-selection panel and the setup-progress panel, of which
// BootFlow shows at most one. Each panel is laid out
// in fixed units and scaled as a whole to the window, so it keeps its proportions. A zip dropped
// on the window while the zip panel shows is taken as picked.
#include <functional>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "runtime/boot/zip_picker.h"
#include "runtime/boot_flow.h"

namespace runtime {

class BootScreen : public platform::ui::Window, public BootView {
 public:
  static constexpr const char* NODE_NAME = "PicoBootManager";
  // Panel size in layout units.
  static constexpr float PANEL_W = 480;
  static constexpr float PANEL_H = 270;

  BootScreen();
  ~BootScreen() override;

  BootFlow& flow() { return flow_; }
  ZipPicker& picker() { return picker_; }
  BootPanel shown_panel() const { return panel_; }

  // Called at the start of the frame after the setup finished, outside the tree's walk, so the
  // app may replace this screen there.
  std::function<void()> on_switch_to_main;

  // BootView
  void show_panel(BootPanel panel) override;
  void set_zip_status(const std::string& text) override;
  void append_progress(const std::string& text) override;
  bool open_file_picker(const std::string& mime_type) override;
  void switch_to_main_screen() override;

 protected:
  void process(double dt) override;
  bool input(const platform::ui::InputEvent& e) override;
  void on_ready() override;
  void on_resized() override;

 private:
  platform::ui::Control* panel_node(BootPanel p) const;
  platform::ui::Button* first_button(BootPanel p) const;
  void place_panels();
  void fit_progress_text();
  bool focus_is_inside() const;

  BootFlow flow_;
  ZipPicker picker_;
  BootPanel panel_ = BootPanel::NONE;
  platform::ui::Control* permission_ = nullptr;
  platform::ui::Control* zip_ = nullptr;
  platform::ui::Control* progress_ = nullptr;
  platform::ui::Button* grant_ = nullptr;
  platform::ui::Button* deny_ = nullptr;
  platform::ui::Button* open_picker_ = nullptr;
  platform::ui::Label* status_ = nullptr;
  platform::ui::Label* progress_text_ = nullptr;
  bool progress_dirty_ = false;
  bool switch_queued_ = false;
};

}  // namespace runtime
