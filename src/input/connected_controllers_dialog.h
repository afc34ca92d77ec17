#pragma once
// The connected controllers dialog: one row per game controller (its name, a role selector, a
// test button and a mapping-template export button) and a close button. While it exists key
// input to PICO-8 is blocked. A controller's accept acts on the focused control, its cancel
// closes the dialog; rows follow controllers coming and going.
#include <string>
#include <vector>

#include "platform/input/gamepads.h"
#include "platform/ui/button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/selector.h"
#include "platform/ui/window.h"

namespace input {

class ConnectedControllersDialog : public platform::ui::Window {
 public:
  static constexpr const char* NODE_NAME = "ConnectedControllersDialog";
  static constexpr int SHOWN_NAME_MAX = 20;
  static constexpr const char* MAPPING_FILE = "pico8_sdl_controllers.txt";

  ConnectedControllersDialog();
  ~ConnectedControllersDialog() override;

  // The whole dialog's scale (the options menu's font size ÷ 10, 1.2 to 3.0); refits.
  void set_scale_factor(float k);
  float scale_factor() const { return scale_factor_; }
  // Rows anew for the connected controllers (system devices left out, disabled ones kept).
  void fill_list();
  const std::vector<platform::ui::Control*>& rows() const { return rows_; }
  platform::ui::Button* close_button() const { return close_; }
  platform::ui::Label* empty_label() const { return empty_; }

  // The row's name as shown: lower case, cut to 20 characters and "..." when longer.
  static std::string shown_name(const std::string& name);
  // Appends a commented mapping template for the device to the public folder's mapping file
  // (written with its explaining header when new). Nothing when the file already names its GUID.
  static bool export_mapping_template(const platform::input::GamepadInfo& device);
  static const std::vector<std::string>& mapping_file_header();

 protected:
  void on_ready() override;
  void on_exit_tree() override;
  bool input(const platform::ui::InputEvent& e) override;
  void on_resized() override { fit(); }

 private:
  void fit();
  void open_test_window(int device);

  platform::ui::Panel* panel_ = nullptr;
  platform::ui::VBox* list_ = nullptr;
  platform::ui::Label* empty_ = nullptr;
  platform::ui::Button* close_ = nullptr;
  std::vector<platform::ui::Control*> rows_;
  float scale_factor_ = 1.0f;
};

}  // namespace input
