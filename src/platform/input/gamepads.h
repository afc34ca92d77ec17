#pragma once
// Game controllers through SDL's game-controller layer: the open controllers in connection
// order, their state, the mapping database and rumble. UI thread only; the event translator
// opens and closes controllers as SDL reports them.
#include <string>
#include <string_view>
#include <vector>

namespace platform::input {

struct GamepadInfo {
  int device = 0;  // device number, the same as in the gamepad events
  std::string name;
  std::string guid;  // 32 hex digits
  int vendor = 0;
  int product = 0;
  // The device information text: "guid=... vendor=... product=... name=...".
  std::string info() const;
};

class Gamepads {
 public:
  // Open controllers, first connected first.
  static std::vector<GamepadInfo> connected();
  static bool is_connected(int device);
  // Info of a connected device; empty name and guid when unknown.
  static GamepadInfo info(int device);
  // Current state by SDL mapping name ("a", "dpleft", ...; "leftx", "lefttrigger", ...).
  // False / 0 for an unknown device or name.
  static bool button_down(int device, std::string_view button);
  static float axis(int device, std::string_view axis);

  // Adds one SDL mapping line ("GUID,name,a:b0,...,"), replacing an earlier mapping of the same
  // GUID. Returns 1 when added, 0 when it replaced one, -1 when SDL refused it (logged).
  // A connected joystick that becomes a game controller through it is announced (rescan).
  static int add_mapping(std::string_view line);
  // Adds every mapping line of a text: lines starting with '#' after trimming and lines without
  // a comma are skipped. Returns the number of lines SDL accepted.
  static int add_mappings_from_text(std::string_view text);
  // The mapping SDL uses for a GUID, empty when none.
  static std::string mapping_for_guid(std::string_view guid);

  // Rumbles the first connected controller when it can rumble; false otherwise. Strength 0..1.
  static bool rumble(float low_frequency, float high_frequency, int duration_ms);

  // Opens the controller at an SDL joystick index (from a device-added notice). Returns the
  // device number, or -1 when it is not a game controller or cannot be opened (logged).
  static int open_index(int joystick_index);
  // Closes a device after its removal notice; false when it was not open.
  static bool close_device(int device);
  // Queues a device-added notice for every connected joystick that SDL now sees as a game
  // controller but that is not open yet (SDL announces only devices that had a mapping when they
  // appeared). Returns how many were queued.
  static int rescan();
  // Closes everything (before SDL shuts down).
  static void close_all();
};

}  // namespace platform::input
