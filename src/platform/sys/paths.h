#pragma once
// Storage locations of the desktop build, read from HOME and the XDG variables at each call
// (tests point them at temporary folders).
#include <string>

namespace platform::paths {

// The app's private data directory: $XDG_DATA_HOME/tindral (default ~/.local/share/tindral),
// absolute, without a trailing "/".
std::string appdata_folder();
// The folder shared with PICO-8: $XDG_DOCUMENTS_DIR/pico8 (default ~/Documents/pico8).
std::string public_folder();
// Folder of the system's own sh, tar, chmod, mkdir.
std::string bin_path();
// Folder of the running program (for packaged assets next to it).
std::string executable_dir();
// The packaged asset folder: $TINDRAL_ASSETS when set, else <executable_dir>/../assets.
std::string assets_folder();

}  // namespace platform::paths
