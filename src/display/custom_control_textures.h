#pragma once
// The image files that dress an on-screen control: the current theme's (or the public folder's)
// "<name>_<orientation>.png" and its "_pressed" variant, else "<name>.png" and "<name>_pressed.png".
#include <string>
#include <utility>

#include "platform/gfx/texture.h"

namespace display {

// [normal, pressed]; each null when there is no such image (or it does not decode). Read anew on
// every call.
std::pair<platform::gfx::TexturePtr, platform::gfx::TexturePtr> get_custom_textures(const std::string& control_name,
                                                                                     bool is_landscape);

}  // namespace display
