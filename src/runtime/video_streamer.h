#pragma once
// The hub of the main screen (node "Main"): the console's picture, the link to the shim, the
// keys by name, the pointer roads (touch, mouse, trackpad), the display state's operations, the
// arranger and the launcher under it, the quit confirmation and the stream metrics overlay.
#include "display/arranger.h"
#include "display/bezel_overlay.h"
#include "display/display_state.h"
#include "display/landscape_ui.h"
#include "display/layout_helper.h"
#include "display/main_screen.h"
#include "display/screen_effects.h"
#include "input/key_events.h"
#include "platform/gfx/texture.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/node_ref.h"
#include "runtime/metrics_log.h"
#include "runtime/run_pico_cmd.h"
#include "runtime/video_link.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace runtime {

template <class... A>
using ui_signal_t = platform::ui::Signal<A...>;

class AudioStreamer;
class DebugGraph;
class RunPicoCmdNode;

class PicoVideoStreamer : public platform::ui::Control, public LauncherHub, public display::MainScreen {
 public:
  static inline const std::vector<std::string> KEYBOARD_BTN_PATHS = {"Arranger/kbanchor/Keyboard Btn",
                                                                     "LandscapeUI/CornerButtons/Left/Keyboard Btn"};
  static inline const std::vector<std::string> SETTINGS_BTN_PATHS = {"Arranger/kbanchor/SettingsBtn",
                                                                     "LandscapeUI/CornerButtons/Left/SettingsBtn"};
  static inline const std::vector<std::string> AUDIO_BTN_PATHS = {"Arranger/kbanchor/AudioBtn",
                                                                  "LandscapeUI/CornerButtons/Right/AudioBtn"};
  static constexpr const char* STARTING_TEXT = "⏳ Starting PICO-8...";
  static constexpr const char* DOWNLOADING_TEXT = "⏳ Downloading the cart... (Esc to cancel)";

  // The corner buttons' packaged icons: the keyboard button shows the other keyboard's.
  static constexpr const char* KEYBOARD_ICON = "keyboard.svg";
  static constexpr const char* FULL_KEYBOARD_ICON = "dpad+ab.svg";
  static constexpr const char* VOLUME_UP_ICON = "volume_up.svg";
  static constexpr const char* VOLUME_OFF_ICON = "volume_off.svg";
  static constexpr const char* SETTINGS_ICON = "settings.svg";

  struct Options {
    std::string package_dir;       // holds tmp/ with the pipes
    std::string launch_data;       // what the app was opened with
    bool development_build = false;
    std::function<void()> quit_app;
    std::function<void(const std::string&)> open_url;
    // Shows a message dialog (the launcher's start failure); the app supplies it.
    std::function<void(const std::string& text, const std::string& button, std::function<void()> on_close)>
        show_message;
    bool start_launcher = true;    // tests may drive the link without a console
  };

  // The one hub while the main screen exists.
  static PicoVideoStreamer* instance;

  explicit PicoVideoStreamer(Options options);
  ~PicoVideoStreamer() override;

  // --- the launcher's view (LauncherHub) ---
  void hold_connection() override { link_.hold_connection(); }
  void allow_connection() override { link_.allow_connection(); }
  void block_reconnect() override { link_.block_reconnect(); }
  bool is_pipe_reset_complete() override { return link_.is_pipe_reset_complete(); }
  bool has_pico_started() override { return link_.has_pico_started(); }
  void send_key(int scancode, bool pressed, bool repeat, int modifiers) override {
    link_.send_key(scancode, pressed, repeat, modifiers);
  }
  void send_input(int code) { link_.send_input(code); }

  // --- keys by name ---
  void vkb_setstate(std::string_view id, bool down, int unicode = 0, bool echo = false) {
    keys_.vkb_setstate(id, down, unicode, echo);
  }
  const std::vector<std::string>& held_keys() const { return keys_.held_keys(); }
  void set_input_blocked(bool blocked) { keys_.set_input_blocked(blocked); }
  bool input_blocked() const { return keys_.input_blocked(); }

  // --- display state (the whole app's; see display_state.h) ---
  static bool is_system_landscape(platform::Vec2 window) { return display::is_system_landscape(window); }
  bool is_system_landscape() const;
  static void set_integer_scaling_enabled(bool on);
  static bool get_integer_scaling_enabled() { return display::DisplayState::integer_scaling_enabled; }
  static void set_orientation_mode(int mode);
  static int get_orientation_mode() { return int(display::DisplayState::orientation_mode); }
  // Asks the window for the orientation of the mode.
  static void apply_orientation();
  static void set_controls_mode(int mode);
  static int get_controls_mode() { return int(display::DisplayState::controls_mode); }
  static void set_display_drag_offset(platform::Vec2 offset, bool is_landscape) {
    display::DisplayState::set_display_drag_offset(offset, is_landscape);
  }
  static platform::Vec2 get_display_drag_offset(bool is_landscape) {
    return display::DisplayState::get_display_drag_offset(is_landscape);
  }
  static void set_display_scale_modifier(float factor, bool is_landscape) {
    display::DisplayState::set_display_scale_modifier(factor, is_landscape);
  }
  static float get_display_scale_modifier(bool is_landscape) {
    return display::DisplayState::get_display_scale_modifier(is_landscape);
  }
  static void set_display_drag_enabled(bool on);
  static bool get_display_drag_enabled() { return display::DisplayState::display_drag_enabled; }
  // Ends layout customization and tells the options menu (its switch, then storing everything).
  void exit_layout_customization();
  void reset_display_layout(bool is_landscape);
  // The picture's rectangle on the screen (the hub's coordinates).
  platform::Rect get_display_rect() const;
  display::Arranger* arranger() const override { return arranger_; }

  // --- the movable controls' layouts per orientation (see display_state.h) ---
  static void set_control_layout_data(const std::string& name, platform::Vec2 pos, float new_scale, bool is_landscape) {
    display::DisplayState::set_control_layout_data(name, pos, new_scale, is_landscape);
  }
  static std::optional<platform::settings::Value> get_control_layout_data(const std::string& name, bool is_landscape) {
    return display::DisplayState::get_control_layout_data(name, is_landscape);
  }
  static std::optional<platform::Vec2> get_control_pos(const std::string& name, bool is_landscape) {
    return display::DisplayState::get_control_pos(name, is_landscape);
  }
  static float get_control_scale(const std::string& name, bool is_landscape) {
    return display::DisplayState::get_control_scale(name, is_landscape);
  }
  static platform::Vec2 transform_theme_pos(platform::Vec2 theme_pos, platform::Vec2 theme_bezel_size,
                                            platform::Rect actual_bezel_rect) {
    return display::LayoutHelper::transform_theme_pos(theme_pos, theme_bezel_size, actual_bezel_rect);
  }

  // --- bezel ---
  static void set_bezel_enabled(bool on);
  static bool get_bezel_enabled() { return display::DisplayState::bezel_enabled; }
  // The overlay's rectangle on the screen while a bezel is loaded, else empty.
  platform::Rect get_current_bezel_rect() const override;
  display::BezelOverlay* bezel_overlay() const { return bezel_overlay_; }
  // bezel_layout_updated and layout_reset are the main screen's (main_screen.h).
  // The options menu's hooks (it arrives later; until then nothing).
  std::function<void()> sync_reposition_toggle;
  std::function<void()> persist_settings;
  std::function<void(bool)> sync_input_mode_toggle;
  // The options menu's toggle (until the menu exists, nothing happens).
  std::function<void()> toggle_menu;
  // Sees each physical key event before the default road (the physical keyboard engine's
  // "PhysKbInput" filter); true takes the key.
  std::function<bool(const platform::input::KeyEvent&)> physical_key_filter;

  // --- gamepads (gamepad_roads.cpp) ---
  static constexpr int PHANTOM_WINDOW_MS = 150;
  bool _select_pressed = false, _start_pressed = false;
  bool _combo_phantom_mode = false;
  bool _phantom_select_up = false, _phantom_start_up = false;
  std::int64_t _phantom_first_up_time = 0;
  bool _r1_held = false, _r1_used_as_modifier = false;
  bool _dpad_mouse_mode_active = false;
  float _dpad_mouse_held_time = 0;
  // Player 1 or 2 of a device, 0 for a system device or a disabled one.
  int _player_of(int device) const;

  // The options menu, once it exists: whether it is open, and whether an edge swipe opens it.
  std::function<bool()> menu_is_open;
  std::function<bool()> menu_swipe_enabled;
  // The back request is dropped when it would do nothing the user meant (gesture navigation
  // with the settings buttons in view).
  bool _back_request_ignored() const;

  // --- main screen commands ---
  void _send_mute();
  void _send_quick_pause();
  void _toggle_options_menu();
  void _on_keyboard_toggle_pressed();
  // Every keyboard button shows the keyboard it switches to.
  void _update_keyboard_icons();
  display::LandscapeUI* landscape_ui() const { return landscape_ui_; }

  // --- pointer: MOUSE points absolutely, TRACKPAD moves a cursor ---
  enum class InputMode { MOUSE = 0, TRACKPAD = 1 };
  static InputMode input_mode;
  static float trackpad_sensitivity;
  static constexpr float SWIPE_DISTANCE_RATIO = 0.05f;
  static constexpr float SWIPE_EDGE_RATIO = 0.15f;
  void set_input_mode(bool trackpad);
  static InputMode get_input_mode() { return input_mode; }
  static void set_trackpad_sensitivity(float s) { trackpad_sensitivity = s; }
  static float get_trackpad_sensitivity() { return trackpad_sensitivity; }
  // Switches through the options menu's toggle when there is one, else directly.
  void _sync_input_mode_ui(bool is_trackpad);
  ui_signal_t<bool> input_mode_changed;
  void release_input_locks();

  struct IntPair {
    int x = 0, y = 0;
    bool operator==(const IntPair&) const = default;
  };
  IntPair current_screen_pos;
  bool is_mouse_inside_display = false;
  platform::Vec2 virtual_cursor_pos{64, 64};
  int _virtual_mouse_mask = 0;
  bool _trackpad_second_touch_is_right_click = false;
  platform::Vec2 touch_start_pos{0, 0}, touch_last_pos{0, 0};
  bool is_touching = false;
  bool _touch_started_inside_display = false;
  // Screen position -> PICO-8 pixel (current_screen_pos, is_mouse_inside_display).
  void _update_mouse_from_event(platform::Vec2 position);
  void set_virtual_mouse_mask(int mask);

  // --- screen effects (the whole app's; see display/screen_effects.h) ---
  static void set_shader_type(int type);
  static int get_shader_type() { return int(display::EffectState::current_shader_type); }
  static void set_shader_opacity(float strength);
  static float get_shader_opacity() { return display::EffectState::current_shader_opacity; }
  static void set_saturation(float saturation);
  static float get_saturation() { return display::EffectState::current_saturation; }
  static void set_button_hue(float degrees);
  static float get_button_hue() { return display::EffectState::current_button_hue; }
  static void set_button_saturation(float saturation);
  static float get_button_saturation() { return display::EffectState::current_button_saturation; }
  static void set_button_lightness(float lightness);
  static float get_button_lightness() { return display::EffectState::current_button_lightness; }
  static platform::gfx::ShaderProgramPtr load_external_shader(const std::string& file_name);

  // --- update notice (hub_updates.cpp) ---
  // Asks the release feed once a day at most; opens the update dialog for a newer release.
  void _check_for_updates();
  static bool _is_version_newer(const std::string& local, const std::string& remote);

  // --- overlays ---
  void toggle_metrics();
  bool metrics_visible() const { return !graphs_.empty(); }
  void set_advanced_features_enabled(bool on) { advanced_features_enabled_ = on; }
  static bool get_advanced_features_enabled();
  bool quit_overlay_visible() const;
  void show_quit_overlay();

  // --- state for other parts and tests ---
  VideoLink& link() { return link_; }
  RunPicoCmd* launcher();
  bool is_intent_session = false;
  const platform::gfx::TexturePtr& picture() const { return picture_; }
  struct MouseState {
    int x = 0, y = 0, mask = 0;
    bool operator==(const MouseState&) const = default;
  };
  MouseState last_mouse_state;
  int current_mouse_mask = 0;
  bool loading_visible() const;
  const std::string& debug_text() const;
  const MetricsLog& metrics_log() const { return metrics_log_; }
  bool frame_had_new_picture() const { return new_picture_; }
  // The "stream" backend's client; none with "sles".
  AudioStreamer* audio_streamer() const { return audio_.get(); }

 protected:
  void on_ready() override;
  void process(double dt) override;
  void on_resized() override { _layout_loading_indicator(); }

 private:
  // Start-up steps that belong to screens not built yet.
  void _apply_orientation_and_shader();
  void _setup_bezel_overlay();
  void _refit_bezel();
  void _connect_buttons();
  void _build_buttons();
  void _run_update_check() { _check_for_updates(); }
  // The "stream" backend's client, stepped once per frame.
  void _start_audio_client();
  // Per-frame steps.
  void _present();
  void _update_debug_label(double dt);
  void _automatic_input_mode();
  void _update_mute_icon();
  void _mouse_step(double dt);
  void _metrics_step(double dt);
  void _layout_loading_indicator();
  bool _on_unhandled(const platform::input::InputEvent& e);
  // The pointer roads (pointer_roads.cpp).
  bool _pointer_road(const platform::input::InputEvent& e);
  void _mouse_button_mask(const platform::input::MouseButtonEvent& b);
  void _swipe_test(platform::Vec2 release);
  void _trigger_keyboard();
  void _hide_system_keyboard();
  bool _on_picture(platform::Vec2 position) const;
  void _switch_to_full_keyboard();
  bool _gamepad_button(platform::input::GamepadButtonEvent e);
  bool _gamepad_axis(const platform::input::GamepadAxisEvent& e);
  void _gamepad_pointer_step(double dt);
  void _gamepad_device(const platform::input::GamepadDeviceEvent& e);
  void _clear_combo_state();
  bool _pointer_driving() const;
  std::string _escape_key() const;
  bool _cancel_download_on(const platform::input::InputEvent& e);
  void _update_loading_text();

  Options options_;
  VideoLink link_;
  input::KeyEvents keys_;
  platform::gfx::TexturePtr picture_;
  display::Arranger* arranger_ = nullptr;
  display::LandscapeUI* landscape_ui_ = nullptr;
  display::BezelOverlay* bezel_overlay_ = nullptr;
  bool pointer_hidden_ = false;
  platform::ui::Label* loading_ = nullptr;
  bool loading_shows_download_ = false;
  platform::ui::Label* debug_label_ = nullptr;
  platform::ui::NodeRef<platform::ui::Control> quit_overlay_;
  platform::ui::Control* metrics_box_ = nullptr;
  std::array<DebugGraph*, 4> graph_slots_{};
  std::vector<DebugGraph*> graphs_;
  RunPicoCmdNode* runcmd_ = nullptr;
  std::unique_ptr<AudioStreamer> audio_;
  MetricsLog metrics_log_;
  double fps_timer_ = 0;
  bool new_picture_ = false;
  bool advanced_features_enabled_ = true;
  bool _prev_has_devkit = false, _prev_is_paused_flag = false, _prev_is_editor = false, _prev_is_muted = false;
  std::string empty_;
};

}  // namespace runtime
