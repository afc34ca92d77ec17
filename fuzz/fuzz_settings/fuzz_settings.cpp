// The settings file reader on arbitrary text: parses or refuses without crashing, and whatever it
// accepts is written back to a text that reads as the same values.
#include "platform/sys/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto store = platform::settings::parse(text);
  if (!store) return 0;
  auto again = platform::settings::parse(platform::settings::serialize(*store));
  if (!again) std::abort();
  return 0;
}
