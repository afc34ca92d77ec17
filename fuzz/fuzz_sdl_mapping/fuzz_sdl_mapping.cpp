// The user's SDL game-controller mapping lines (pico8_sdl_controllers.txt) on arbitrary text: each
// line is offered to SDL's mapping parser; nothing may crash, and no more lines can be accepted
// than the text holds.
#include "platform/input/gamepads.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  const int accepted = platform::input::Gamepads::add_mappings_from_text(text);
  if (accepted < 0 || accepted > lines) std::abort();
  return 0;
}
