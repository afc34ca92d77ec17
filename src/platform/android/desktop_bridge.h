#pragma once
// The desktop stand-in for the Android bridge: launch data from the command line and from later
// starts of the program, .desktop launchers as home-screen shortcuts, the file manager as the
// settings page, storage always granted.
#include "platform/android/bridge.h"
#include "platform/android/instance_socket.h"

#include <atomic>
#include <functional>
#include <string>

namespace platform::android {

// Vibration goes to whatever the input layer registers (rumble on the first game controller);
// without a hook it does nothing. Empty function: removed.
using RumbleHook = std::function<void(int duration_ms, float amplitude)>;
void set_rumble_hook(RumbleHook hook);
// Hiding the on-screen keyboard is the UI toolkit's job (text input off); it registers here.
using HideKeyboardHook = std::function<void()>;
void set_hide_keyboard_hook(HideKeyboardHook hook);

class DesktopBridge final : public Bridge {
 public:
  // `launch_data`: the program's command-line argument (a relative path is made absolute).
  explicit DesktopBridge(const std::string& launch_data = "");
  ~DesktopBridge() override;

  // Listens for launch data handed over by later starts; each message becomes a launch data notice
  // on the UI thread. False when another instance listens already or the socket cannot be made.
  bool start_instance_listener(const std::string& socket_path = instance_socket_path());

  // The program a shortcut starts (default: the tindral beside this program, else "tindral").
  void set_program_path(const std::string& path) { program_path_ = path; }
  const std::string& program_path() const { return program_path_; }
  // The system keyboard never covers the desktop window; tests set a height.
  void set_keyboard_height(int height) { keyboard_height_ = height; }
  // Where the last shortcut went (empty when none was written).
  const std::string& last_shortcut_file() const { return last_shortcut_file_; }

  bool create_shortcut(const std::string& label, const std::string& cart_path, const std::string& icon_path) override;
  bool open_app_settings() override;
  bool has_physical_keyboard() override { return true; }
  bool is_gesture_navigation() override { return false; }
  void hide_keyboard() override;
  int keyboard_height() override { return keyboard_height_; }
  void vibrate(int duration_ms, float amplitude) override;
  std::vector<std::string> granted_permissions() override;
  void request_storage_permissions() override {}

 private:
  InstanceListener listener_;
  std::string program_path_;
  std::atomic<int> keyboard_height_{0};
  std::string last_shortcut_file_;
};

}  // namespace platform::android
