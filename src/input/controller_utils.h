#pragma once
// ControllerUtils: which connected input devices count as game controllers, and as which player.
// Roles are keyed by the device's lower-cased name, so identical pads share one. Shared by the
// whole app; the options menu loads and stores the two settings.
#include <map>
#include <string>
#include <vector>

#include "platform/input/gamepads.h"

namespace input {

class ControllerUtils {
 public:
  static constexpr int ROLE_AUTO = -1;
  static constexpr int ROLE_P1 = 0;
  static constexpr int ROLE_P2 = 1;
  static constexpr int ROLE_DISABLED = 2;

  // Parts of names of devices that are never controllers (sensors, styluses, virtual devices).
  static const std::vector<std::string>& ignored_devices();
  // Lower-cased name -> role (setting `controller_assignments`).
  static std::map<std::string, int> controller_assignments;
  // Lower-cased names the user switched off (setting `ignored_devices_by_user`).
  static std::vector<std::string> ignored_devices_by_user;

  static std::string key_of(const std::string& device_name);
  static bool is_system_ignored(const platform::input::GamepadInfo& device);
  static int get_controller_role(const platform::input::GamepadInfo& device);
  static bool is_controller_enabled(const platform::input::GamepadInfo& device);
  static void set_controller_role(const platform::input::GamepadInfo& device, int role);

  // Over the connected devices (or the given ones, for tests).
  static bool is_real_controller_connected();
  static bool is_real_controller_connected(const std::vector<platform::input::GamepadInfo>& devices);
  // Neither system devices nor disabled: ROLE_P1 first, then ROLE_AUTO, then ROLE_P2, each in
  // connection order.
  static std::vector<platform::input::GamepadInfo> get_real_controllers();
  static std::vector<platform::input::GamepadInfo> get_real_controllers(
      const std::vector<platform::input::GamepadInfo>& devices);
};

}  // namespace input
