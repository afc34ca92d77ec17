/*
 * Keeps the list of open SDL game controllers and answers queries about them by device number,
 * which is SDL's joystick instance id. Controllers enter the list through open_index and leave
 * through close_device or close_all; the other calls look the handle up again each time instead of
 * storing it. New mappings go to SDL through add_one, after which rescan queues device-added
 * events, so a newly recognised controller reaches open_index by the same event path as one just
 * plugged in.
 */
#include "platform/input/gamepads.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/sys/log.h"

namespace platform::input {

namespace {

// Each entry holds one SDL reference to its controller, given back by SDL_GameControllerClose in
// close_device or close_all.
struct Open {
  int device;
  SDL_GameController* controller;
};

// Connection order. UI thread only.
std::vector<Open>& open_list() {
  static std::vector<Open> list;
  return list;
}

// The handle stays usable only until the device is closed, so callers fetch it anew and treat null
// as not open.
SDL_GameController* find(int device) {
  for (const auto& o : open_list()) {
    if (o.device == device) return o.controller;
  }
  return nullptr;
}

std::string guid_string(SDL_JoystickGUID g) {
  // 32 hex digits plus the terminating NUL.
  char buf[33] = {};
  SDL_JoystickGetGUIDString(g, buf, sizeof buf);
  return buf;
}

// Returns a view into the caller's text, so it must not outlive that text. Stripping '\r' lets
// CRLF files pass.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::string GamepadInfo::info() const {
  return "guid=" + guid + " vendor=" + std::to_string(vendor) + " product=" + std::to_string(product) +
         " name=" + name;
}

std::vector<GamepadInfo> Gamepads::connected() {
  std::vector<GamepadInfo> out;
  out.reserve(open_list().size());
  for (const auto& o : open_list()) out.push_back(info(o.device));
  return out;
}

bool Gamepads::is_connected(int device) { return find(device) != nullptr; }

GamepadInfo Gamepads::info(int device) {
  GamepadInfo i;
  i.device = device;
  SDL_GameController* c = find(device);
  // An unknown device still gets its number back, with the other fields at their defaults.
  if (!c) return i;
  const char* name = SDL_GameControllerName(c);
  i.name = name ? name : "";
  SDL_Joystick* j = SDL_GameControllerGetJoystick(c);
  if (j) i.guid = guid_string(SDL_JoystickGetGUID(j));
  i.vendor = SDL_GameControllerGetVendor(c);
  i.product = SDL_GameControllerGetProduct(c);
  return i;
}

bool Gamepads::button_down(int device, std::string_view button) {
  SDL_GameController* c = find(device);
  if (!c) return false;
  // SDL needs a NUL-terminated string, which a string_view does not promise.
  std::string name(button);
  SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
  if (b == SDL_CONTROLLER_BUTTON_INVALID) return false;
  return SDL_GameControllerGetButton(c, b) != 0;
}

float Gamepads::axis(int device, std::string_view axis) {
  SDL_GameController* c = find(device);
  if (!c) return 0.0f;
  std::string name(axis);
  SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
  if (a == SDL_CONTROLLER_AXIS_INVALID) return 0.0f;
  // SDL's range is lopsided: -32768 / 32767 is slightly below -1, so the clamp brings it back to
  // -1.
  return std::clamp(float(SDL_GameControllerGetAxis(c, a)) / 32767.0f, -1.0f, 1.0f);
}

namespace {
// Leaves the rescan to its callers, so a text with many mappings causes one rescan instead of one
// per line.
int add_one(std::string_view line) {
  std::string m(trim(line));
  if (m.empty() || m.find(',') == std::string::npos) {
    platform::log("Gamepads: not a mapping line: " + m);
    return -1;
  }
  int r = SDL_GameControllerAddMapping(m.c_str());
  if (r < 0) {
    platform::log("Gamepads: mapping refused (" + std::string(SDL_GetError()) + "): " + m);
    return -1;
  }
  return r;
}
}  // namespace

int Gamepads::add_mapping(std::string_view line) {
  int r = add_one(line);
  if (r >= 0) rescan();
  return r;
}

int Gamepads::rescan() {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return 0;
  int queued = 0;
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i) {
    if (!SDL_IsGameController(i)) continue;
    // i is a position in SDL's current device list, while open_list is keyed by instance id, hence
    // the conversion.
    if (find(SDL_JoystickGetDeviceInstanceID(i))) continue;
    // Not yet announced: one notice per device, even when several mappings arrive at once.
    bool pending = false;
    SDL_Event queued_events[64];
    // Peeking leaves the events in the queue. An error gives a negative k, and the loop below then
    // does nothing.
    int k = SDL_PeepEvents(queued_events, 64, SDL_PEEKEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEADDED);
    for (int q = 0; q < k; ++q) pending |= queued_events[q].cdevice.which == i;
    if (pending) continue;
    SDL_Event e{};
    e.type = SDL_CONTROLLERDEVICEADDED;
    e.cdevice.which = i;
    // SDL_PushEvent returns 1 when queued, 0 when an event filter dropped it and a negative number
    // on error.
    if (SDL_PushEvent(&e) == 1) ++queued;
  }
  return queued;
}

int Gamepads::add_mappings_from_text(std::string_view text) {
  int accepted = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // A last line without a newline leaves an empty view, which ends the loop.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // Skipped here, before add_one would log them as bad mapping lines.
    if (line.empty() || line.front() == '#' || line.find(',') == std::string_view::npos) continue;
    if (add_one(line) >= 0) ++accepted;
  }
  if (accepted > 0) rescan();
  return accepted;
}

std::string Gamepads::mapping_for_guid(std::string_view guid) {
  std::string g(guid);
  char* m = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(g.c_str()));
  if (!m) return {};
  std::string out(m);
  // SDL allocated the string for the caller, so it is freed once copied.
  SDL_free(m);
  return out;
}

bool Gamepads::rumble(float low, float high, int duration_ms) {
  // Maps 0..1 to SDL's 16-bit range: 0.5 gives 32767.5, rounded to 32768.
  auto strength = [](float v) { return Uint16(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); };
  if (open_list().empty()) return false;
  SDL_GameController* first = open_list().front().controller;
  if (!SDL_GameControllerHasRumble(first)) return false;
  // A negative duration would turn into a huge unsigned one, so it becomes 0.
  return SDL_GameControllerRumble(first, strength(low), strength(high), Uint32(std::max(0, duration_ms))) == 0;
}

int Gamepads::open_index(int joystick_index) {
  if (!SDL_IsGameController(joystick_index)) return -1;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(joystick_index);
  if (id >= 0 && find(id)) return id;  // already open (SDL may announce a device twice)
  SDL_GameController* c = SDL_GameControllerOpen(joystick_index);
  if (!c) {
    platform::log("Gamepads: cannot open controller " + std::to_string(joystick_index) + ": " + SDL_GetError());
    return -1;
  }
  // The id is read again from the opened controller, as the lookup by index may have failed.
  int device = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  if (find(device)) {
    SDL_GameControllerClose(c);  // drop the extra reference
    return device;
  }
  open_list().push_back({device, c});
  return device;
}

bool Gamepads::close_device(int device) {
  auto& list = open_list();
  auto it = std::find_if(list.begin(), list.end(), [device](const Open& o) { return o.device == device; });
  if (it == list.end()) return false;
  SDL_GameControllerClose(it->controller);
  // Erasing keeps the order of the rest, so the next oldest controller becomes the one that
  // rumbles.
  list.erase(it);
  return true;
}

void Gamepads::close_all() {
  for (auto& o : open_list()) SDL_GameControllerClose(o.controller);
  open_list().clear();
}

}  // namespace platform::input
