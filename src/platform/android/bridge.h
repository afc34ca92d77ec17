#pragma once
// The Android bridge: what the app asks of the Android side (launch data from intents and app links,
// home-screen shortcuts, the app's settings page, keyboard and navigation facts, vibration,
// permissions, named pipes). On the desktop a DesktopBridge stands in for it; tests may set their
// own. The app copes with no bridge at all: bridge() then answers nullptr.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::android {

inline constexpr const char* PERMISSION_MANAGE_EXTERNAL_STORAGE = "android.permission.MANAGE_EXTERNAL_STORAGE";
inline constexpr const char* PERMISSION_READ_EXTERNAL_STORAGE = "android.permission.READ_EXTERNAL_STORAGE";
inline constexpr const char* PERMISSION_WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";

class Bridge {
 public:
  Bridge();
  virtual ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // --- Launch data (UI thread unless noted) ---
  // The stored launch data: what the app was opened with, later the newest runtime data.
  std::string get_launch_data() const;
  void set_launch_data(const std::string& data);
  // What the launcher last acted on, as it records it.
  std::string last_delivered_data() const;
  void set_last_delivered_data(const std::string& data);

  using LaunchDataListener = std::function<void(const std::string& data)>;
  // Listeners are called in subscription order for each runtime launch data notice.
  // The id returned unsubscribes.
  int subscribe_launch_data(LaunchDataListener listener);
  void unsubscribe_launch_data(int id);
  // Any thread: queues a notice for the UI thread. A notice that arrives after the bridge is gone
  // is dropped.
  void post_launch_data(const std::string& data);
  // UI thread: stores the data as the launch data and tells every listener at once.
  void deliver_launch_data(const std::string& data);

  // --- Platform facilities ---
  // Puts a launcher for the cart on the home screen; false when the home screen refused.
  virtual bool create_shortcut(const std::string& label, const std::string& cart_path,
                               const std::string& icon_path) = 0;
  // Opens the system's settings page of this app.
  virtual bool open_app_settings() = 0;
  virtual bool has_physical_keyboard() = 0;
  virtual bool is_gesture_navigation() = 0;
  virtual void hide_keyboard() = 0;
  // Height in pixels of the system on-screen keyboard, 0 when hidden.
  virtual int keyboard_height() = 0;
  // amplitude 0..1.
  virtual void vibrate(int duration_ms, float amplitude) = 0;
  virtual std::vector<std::string> granted_permissions() = 0;
  virtual void request_storage_permissions() = 0;

  // --- Named pipes (blocking opens, as platform::pipes) ---
  virtual int open_pipe_read(const std::string& path);
  virtual int open_pipe_write(const std::string& path);
  // Up to n bytes: the count, 0 when nothing is there now, -1 on error.
  virtual long read_pipe(int handle, std::uint8_t* buffer, std::size_t n);
  virtual bool write_pipe(int handle, const std::uint8_t* data, std::size_t n);
  virtual void close_pipe(int handle);

  struct Notices;

 private:
  std::shared_ptr<Notices> notices_;
};

// The process-wide bridge, nullptr when none is set. The caller of set_bridge keeps ownership and
// clears it (set_bridge(nullptr)) before the bridge goes away.
Bridge* bridge();
void set_bridge(Bridge* b);

}  // namespace platform::android
