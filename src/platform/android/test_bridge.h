/*
 * Requests are noted in public lists and counters, and queries return public fields, so a test
 * sets the fields, runs the code that uses the bridge and then reads back what was recorded.
 * Nothing is locked, which is why all of this has to stay on one thread.
 */
#pragma once
// A bridge whose answers tests choose and whose requests it records (no keyboard, gesture
// navigation, a home screen that refuses shortcuts, ...). UI thread only.
#include "platform/android/bridge.h"

#include <string>
#include <vector>

namespace platform::android {

class TestBridge final : public Bridge {
 public:
  struct Shortcut {
    std::string label, cart_path, icon_path;
  };
  struct Vibration {
    int duration_ms;
    float amplitude;
  };

  // Answers.
  bool shortcut_accepted = true;
  bool settings_opened_ok = true;
  bool physical_keyboard = true;
  bool gesture_navigation = false;
  int system_keyboard_height = 0;
  std::vector<std::string> granted = {PERMISSION_MANAGE_EXTERNAL_STORAGE, PERMISSION_READ_EXTERNAL_STORAGE,
                                      PERMISSION_WRITE_EXTERNAL_STORAGE};
  // What was asked.
  std::vector<Shortcut> shortcuts;
  // Values are kept exactly as passed in, with no clamping and no dropping of zero durations as in
  // DesktopBridge.
  std::vector<Vibration> vibrations;
  int settings_requests = 0;
  int keyboard_hides = 0;
  int permission_requests = 0;

  bool create_shortcut(const std::string& label, const std::string& cart_path, const std::string& icon_path) override {
    // Recorded before the answer is given, so a refused shortcut shows up in the list as well.
    shortcuts.push_back({label, cart_path, icon_path});
    return shortcut_accepted;
  }
  bool open_app_settings() override {
    ++settings_requests;
    return settings_opened_ok;
  }
  bool has_physical_keyboard() override { return physical_keyboard; }
  bool is_gesture_navigation() override { return gesture_navigation; }
  void hide_keyboard() override {
    ++keyboard_hides;
    // Later keyboard_height() calls then report a closed keyboard; a test that wants it open again
    // sets the height anew.
    system_keyboard_height = 0;
  }
  int keyboard_height() override { return system_keyboard_height; }
  void vibrate(int duration_ms, float amplitude) override { vibrations.push_back({duration_ms, amplitude}); }
  std::vector<std::string> granted_permissions() override { return granted; }
  // Only counts: `granted` does not change until the test changes it.
  void request_storage_permissions() override { ++permission_requests; }
};

}  // namespace platform::android
