#pragma once
// The hub of the main screen (node "Main"): the console's picture, the link to the shim, the
// keys by name, the launcher under it, the quit confirmation and the stream metrics overlay.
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

class DebugGraph;
class RunPicoCmdNode;

class PicoVideoStreamer : public platform::ui::Control, public LauncherHub {
 public:
  static inline const std::vector<std::string> KEYBOARD_BTN_PATHS = {"Arranger/kbanchor/Keyboard Btn",
                                                                     "LandscapeUI/CornerButtons/Left/Keyboard Btn"};
  static inline const std::vector<std::string> SETTINGS_BTN_PATHS = {"Arranger/kbanchor/SettingsBtn",
                                                                     "LandscapeUI/CornerButtons/Left/SettingsBtn"};
  static inline const std::vector<std::string> AUDIO_BTN_PATHS = {"Arranger/kbanchor/AudioBtn",
                                                                  "LandscapeUI/CornerButtons/Right/AudioBtn"};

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
  const platform::Rect& picture_rect() const { return picture_rect_; }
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

 protected:
  void on_ready() override;
  void process(double dt) override;
  void draw(platform::ui::DrawContext& ctx) override;
  bool on_pointer(const platform::ui::PointerEvent& p) override;
  void on_resized() override { _layout_picture(); }

 private:
  // Start-up steps that belong to screens not built yet.
  void _apply_orientation_and_shader() {}
  void _setup_bezel_overlay() {}
  void _connect_buttons() {}
  void _run_update_check() {}
  void _start_audio_client() {}
  // Per-frame steps.
  void _present();
  void _update_debug_label(double dt);
  void _automatic_input_mode();
  void _update_mute_icon();
  void _mouse_step();
  void _metrics_step(double dt);
  void _layout_picture();
  bool _on_unhandled(const platform::input::InputEvent& e);

  Options options_;
  VideoLink link_;
  input::KeyEvents keys_;
  platform::gfx::TexturePtr picture_;
  platform::Rect picture_rect_;
  platform::ui::Label* loading_ = nullptr;
  platform::ui::Label* debug_label_ = nullptr;
  platform::ui::NodeRef<platform::ui::Control> quit_overlay_;
  platform::ui::Control* metrics_box_ = nullptr;
  std::array<DebugGraph*, 4> graph_slots_{};
  std::vector<DebugGraph*> graphs_;
  RunPicoCmdNode* runcmd_ = nullptr;
  MetricsLog metrics_log_;
  double fps_timer_ = 0;
  bool new_picture_ = false;
  bool advanced_features_enabled_ = true;
  bool _prev_has_devkit = false, _prev_is_paused_flag = false, _prev_is_editor = false, _prev_is_muted = false;
  bool pointer_inside_ = false;
  platform::Vec2 pointer_pos_{0, 0};
  std::string empty_;
};

}  // namespace runtime
