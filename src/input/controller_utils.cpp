/*
 * Decides which gamepads count as controllers and in what order they serve as players. Lookups go
 * through key_of, so the keys in both static collections must be lower-cased to match.
 * get_controller_role combines the two collections into one role, and the enabled test and both
 * list queries build on it together with the system filter.
 */
#include "input/controller_utils.h"

#include <algorithm>
#include <cctype>

namespace input {

using platform::input::GamepadInfo;

std::map<std::string, int> ControllerUtils::controller_assignments;
std::vector<std::string> ControllerUtils::ignored_devices_by_user;

const std::vector<std::string>& ControllerUtils::ignored_devices() {
  // These are matched as parts of a lower-cased name, so an entry with a capital letter would
  // never match.
  static const std::vector<std::string> names = {"accelerometer", "gyro", "sensor", "virtual",
                                                 "touch",         "keypad", "stylus", "uinput-fpc"};
  return names;
}

std::string ControllerUtils::key_of(const std::string& device_name) {
  std::string s = device_name;
  // The cast matters for bytes above 127: a negative char other than EOF is undefined behaviour in
  // tolower.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ControllerUtils::is_system_ignored(const GamepadInfo& device) {
  const std::string name = key_of(device.name);
  for (const auto& part : ignored_devices())
    if (name.find(part) != std::string::npos) return true;
  return false;
}

int ControllerUtils::get_controller_role(const GamepadInfo& device) {
  const std::string name = key_of(device.name);
  // An entry in the map wins over the user's ignore list, even when it says ROLE_AUTO. Choosing
  // Auto for a name on that list therefore enables the controller again.
  if (auto it = controller_assignments.find(name); it != controller_assignments.end()) {
    // A value the settings file should not hold counts as no choice.
    const int r = it->second;
    return r == ROLE_P1 || r == ROLE_P2 || r == ROLE_DISABLED ? r : ROLE_AUTO;
  }
  if (std::find(ignored_devices_by_user.begin(), ignored_devices_by_user.end(), name) != ignored_devices_by_user.end())
    return ROLE_DISABLED;
  return ROLE_AUTO;
}

bool ControllerUtils::is_controller_enabled(const GamepadInfo& device) {
  return get_controller_role(device) != ROLE_DISABLED;
}

void ControllerUtils::set_controller_role(const GamepadInfo& device, int role) {
  // Creates or replaces the entry. The role is not checked here, since get_controller_role reads
  // unknown values as ROLE_AUTO.
  controller_assignments[key_of(device.name)] = role;
}

bool ControllerUtils::is_real_controller_connected() {
  return is_real_controller_connected(platform::input::Gamepads::connected());
}

bool ControllerUtils::is_real_controller_connected(const std::vector<GamepadInfo>& devices) {
  return std::any_of(devices.begin(), devices.end(),
                     [](const GamepadInfo& d) { return !is_system_ignored(d) && is_controller_enabled(d); });
}

std::vector<GamepadInfo> ControllerUtils::get_real_controllers() {
  return get_real_controllers(platform::input::Gamepads::connected());
}

std::vector<GamepadInfo> ControllerUtils::get_real_controllers(const std::vector<GamepadInfo>& devices) {
  std::vector<GamepadInfo> out;
  // One pass per role gives the order. Devices A (auto), B (player 2) and C (player 1) come out as
  // C, A, B; ROLE_DISABLED is not in the list, so disabled ones drop out.
  for (int role : {ROLE_P1, ROLE_AUTO, ROLE_P2})
    for (const auto& d : devices)
      if (!is_system_ignored(d) && get_controller_role(d) == role) out.push_back(d);
  return out;
}

}  // namespace input
