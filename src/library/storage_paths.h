#pragma once
// Where the cart library keeps and finds its files. One place, so the boot manager's storage
// constants can take over later without touching the modules.
#include "platform/sys/paths.h"

#include <string>

namespace library::storage {

// The app's private data directory (statistics and metadata cache files).
inline std::string appdata_folder() { return platform::paths::appdata_folder(); }
// The folder shared with PICO-8; its "data" folder is PICO-8's own.
inline std::string public_folder() { return platform::paths::public_folder(); }

}  // namespace library::storage
