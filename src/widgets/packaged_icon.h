#pragma once
// The app's packaged icons (assets/*.svg and *.png) as textures, drawn once per file and pixel
// size and kept for the whole run: the corner buttons swap icons on every mute or keyboard change.
#include <string>

#include "platform/gfx/texture.h"

namespace widgets {

// The icon `file` of the packaged assets, drawn `px` pixels square (an SVG) or as it is (a PNG).
// Null, with a log line, when it is missing or cannot be drawn.
platform::gfx::TexturePtr packaged_icon(const std::string& file, int px = 96);

}  // namespace widgets
