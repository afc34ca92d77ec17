#pragma once
// The pictures the app ships for its on-screen controls, read from the packaged assets folder.
#include <string_view>

#include "platform/gfx/texture.h"

namespace input {

// The packaged picture `file_name` ("keycap.png"), decoded once per path and filter and shared by
// every control that shows it; null when the file is missing or does not decode (logged once),
// and the control draws a plain box from its theme instead.
platform::gfx::TexturePtr packaged_texture(std::string_view file_name, platform::gfx::Filter filter);

}  // namespace input
