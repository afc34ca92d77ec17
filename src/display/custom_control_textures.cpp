/*
 * Finds and loads the normal and pressed pictures of a control, trying the orientation's own files
 * before the generic ones. The choice hangs on whether the normal file exists, and both pictures
 * come from the same set. Nothing is cached here.
 */
#include "display/custom_control_textures.h"

#include "display/theme_manager.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"

namespace display {

namespace {

platform::gfx::TexturePtr load(const std::string& path) {
  std::string error;
  auto img = platform::media::load_png(path, &error);
  if (!img) {
    platform::log("CustomControlTextures: cannot load " + path + ": " + error);
    return nullptr;
  }
  return platform::gfx::Texture::create(img->width, img->height, img->pixels, platform::gfx::Filter::Linear);
}

// The empty check covers a path that the theme lookup could not resolve.
bool present(const std::string& path) { return !path.empty() && platform::fs::exists(path); }

}  // namespace

std::pair<platform::gfx::TexturePtr, platform::gfx::TexturePtr> get_custom_textures(const std::string& name,
                                                                                     bool is_landscape) {
  const std::string suffix = is_landscape ? "_landscape" : "_portrait";
  const std::string specific = ThemeManager::get_resource_path(name + suffix + ".png");
  const std::string specific_pressed = ThemeManager::get_resource_path(name + suffix + "_pressed.png");
  platform::log("CustomControlTextures: Checking " + specific);
  // For "dpad" in landscape this tests dpad_landscape.png. Once it exists the generic set is not
  // consulted, even if the file fails to decode or has no pressed variant; a pressed file without
  // its normal one is ignored.
  if (present(specific)) {
    platform::log("  -> Found!");
    std::pair<platform::gfx::TexturePtr, platform::gfx::TexturePtr> out{load(specific), nullptr};
    if (present(specific_pressed)) {
      platform::log("  -> Found pressed variant too!");
      out.second = load(specific_pressed);
    }
    return out;
  }
  const std::string generic = ThemeManager::get_resource_path(name + ".png");
  if (present(generic)) {
    const std::string pressed = ThemeManager::get_resource_path(name + "_pressed.png");
    return {load(generic), present(pressed) ? load(pressed) : nullptr};
  }
  return {nullptr, nullptr};
}

}  // namespace display
