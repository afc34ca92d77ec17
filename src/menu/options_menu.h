#pragma once
// The options menu ("OptionsMenu"): a panel that slides in from the left edge over the running
// game, with every user setting of the app in five collapsible sections, and the buttons that
// open the app's dialogs and editors. It is also the app's settings loader: when the main screen
// starts it reads every stored setting and hands it to its owner, and it writes them all back
// when it closes.
//
// While it is open nothing reaches the console: the hub's input handling is switched off, and
// a controller moves the focus through the panel.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/ui/collapsible_section.h"
#include "platform/ui/color_button.h"
#include "platform/ui/containers.h"
#include "platform/ui/label.h"
#include "platform/ui/node_ref.h"
#include "platform/ui/tween.h"
#include "platform/ui/window.h"
#include "widgets/setting_rows.h"

namespace runtime {
class PicoVideoStreamer;
class ZipPicker;
}

namespace menu {

class OptionsMenu : public platform::ui::Window {
 public:
  static constexpr const char* NODE_NAME = "OptionsMenu";
  static constexpr double ANIM_DURATION = 0.3;
  // Byte size of PICO-8 0.2.7's pico8_64: the advanced integrations need that version.
  static constexpr std::int64_t PICO8_0_2_7_SIZE = 1640888;

  // What the menu needs of the app around it.
  struct Hooks {
    // The colour behind everything on screen.
    std::function<void(platform::Color)> set_clear_color;
    // The maker's support page (a setting of the build); the button hides without one.
    std::string support_url;
  };

  OptionsMenu(runtime::PicoVideoStreamer* hub, Hooks hooks = {});
  ~OptionsMenu() override;  // in the .cpp, where the picker is known

  // --- state ---
  bool is_open = false;
  // The slider focus mode is on.
  bool in_focus_mode() const { return focus_active; }
  std::string audio_backend = "sles";
  std::string custom_root_path;
  bool start_with_splore = true;
  bool swipe_menu_enabled = false;
  float swipe_threshold = 50;

  void open_menu();
  void close_menu();
  void toggle() { is_open ? close_menu() : open_menu(); }
  // Reads every stored setting and applies it; runs once at set-up.
  void load_config();
  // Writes every setting.
  void persist_settings() { _persist_all(); }
  // Shows display_drag_enabled on the customize switch without acting on it.
  void sync_reposition_toggle();
  // Acts as a user's change when the input-mode switch differs.
  void set_input_mode_programmatically(bool is_trackpad);

  // --- elements, for the app and tests ---
  platform::ui::ScrollContainer* slide_panel() const { return panel_; }
  // The panel's frame (its background), which slides.
  platform::ui::Control* frame() const { return frame_; }
  platform::ui::Control* edge_strip() const { return edge_; }
  platform::ui::CollapsibleSection* section(const std::string& name) const;
  int font_size() const { return font_size_; }
  float ui_scale() const { return k_; }
  // The panel's left edge: 0 when open, minus its width when closed.
  float panel_x() const;

  // The advanced features gate: pico8_64 of the package is PICO-8 0.2.7.
  static bool _check_pico8_version();
  void _persist_all();

 protected:
  void on_ready() override;
  void on_exit_tree() override;
  void process(double dt) override;
  bool input(const platform::ui::InputEvent& e) override;
  bool on_pointer(const platform::ui::PointerEvent& p) override;
  void on_resized() override { layout_pass(); }

 private:
  void build();
  void build_display(platform::ui::VBox* body);
  void build_controls(platform::ui::VBox* body);
  void build_audio(platform::ui::VBox* body);
  void build_offline(platform::ui::VBox* body);
  void build_tools(platform::ui::VBox* body);
  platform::ui::CollapsibleSection* add_section(const std::string& name, const std::string& header_name,
                                               const std::string& body_name, const std::string& title);
  template <class Row, class... A>
  Row* add_row(platform::ui::VBox* body, A&&... args);
  platform::ui::Button* add_button(platform::ui::Node* parent, const std::string& name, const std::string& text);

  void layout_pass();
  void measure_width();
  void slide_to(float x, platform::ui::Ease curve);
  void set_hub_input(bool on);
  bool handle_open_input(const platform::ui::InputEvent& e);
  bool handle_closed_input(const platform::ui::InputEvent& e);
  void move_focus(platform::ui::Side side);
  void focus_start();
  platform::ui::Control* shown_dpad(const std::string& path) const;
  void apply_input_mode(bool trackpad);
  void refresh_root_label();
  void fill_theme_list();
  void on_theme_chosen(int index);
  void for_each_under_hub(const std::function<void(platform::ui::Node*)>& visit) const;
  void open_controllers_dialog();
  void on_audio_backend(bool stream);
  void pick_root_folder();
  void open_editor(const std::string& name);
  widgets::SliderRow* add_effect_slider(platform::ui::VBox* body, widgets::SliderRow::Params params,
                                        std::function<void(double)> apply);
  // The slider focus mode: everything but the row fades out while its slider is dragged or its
  // minus or plus is held, so the picture behind can be judged.
  void enter_focus_mode(widgets::SliderRow* row);
  void leave_focus_mode();

  platform::ui::NodeRef<runtime::PicoVideoStreamer> hub_;
  Hooks hooks_;
  platform::ui::Panel* frame_ = nullptr;
  platform::ui::Control* edge_ = nullptr;
  platform::ui::ScrollContainer* panel_ = nullptr;
  platform::ui::VBox* content_ = nullptr;
  platform::ui::Label* title_ = nullptr;
  platform::ui::Label* version_ = nullptr;
  std::vector<platform::ui::CollapsibleSection*> sections_;
  std::vector<widgets::SettingRow*> rows_;
  std::vector<platform::ui::Button*> buttons_;
  float panel_width_ = 300;
  int font_size_ = 12;
  float k_ = 1.2f;
  std::shared_ptr<platform::ui::Tween> slide_;

  // Rows and controls the menu acts on.
  widgets::SwitchRow* integer_scaling_ = nullptr;
  widgets::SwitchRow* bezel_ = nullptr;
  platform::ui::Button* bg_caption_ = nullptr;
  platform::ui::ColorButton* bg_color_ = nullptr;
  widgets::SelectorRow* orientation_ = nullptr;
  widgets::SwitchRow* reposition_ = nullptr;
  widgets::SelectorRow* theme_ = nullptr;
  widgets::SelectorRow* shader_ = nullptr;
  widgets::SliderRow* saturation_ = nullptr;
  widgets::SliderRow* shader_opacity_ = nullptr;
  widgets::SliderRow* button_hue_ = nullptr;
  widgets::SliderRow* button_saturation_ = nullptr;
  widgets::SliderRow* button_lightness_ = nullptr;
  widgets::SwitchRow* full_keyboard_ = nullptr;
  widgets::SwitchRow* haptic_ = nullptr;
  widgets::SwitchRow* swap_zx_ = nullptr;
  widgets::SelectorRow* show_controls_ = nullptr;
  widgets::SwitchRow* swipe_menu_ = nullptr;
  widgets::SwitchRow* input_mode_ = nullptr;
  widgets::SliderRow* sensitivity_ = nullptr;
  widgets::SwitchRow* audio_backend_row_ = nullptr;
  platform::ui::Button* select_root_ = nullptr;
  platform::ui::Button* clear_root_ = nullptr;
  platform::ui::Label* root_label_ = nullptr;
  platform::ui::Button* favourites_ = nullptr;
  widgets::SwitchRow* advanced_ = nullptr;
  widgets::SwitchRow* start_splore_ = nullptr;

  platform::ui::NodeRef<platform::ui::Window> controllers_dialog_;
  // An edge swipe in progress.
  bool edge_dragging_ = false;
  int edge_pointer_ = -1;
  platform::Vec2 edge_start_;
  bool layout_due_ = false;
  bool arranger_shown_ = false, landscape_shown_ = false;
  std::vector<std::string> theme_errors_;
  bool focus_active = false;
  std::vector<platform::ui::Item*> faded_;
  std::shared_ptr<platform::ui::Tween> fade_;
  std::unique_ptr<runtime::ZipPicker> picker_;
};

}  // namespace menu
