/*
 * Loads packaged pictures as textures and keeps them in a cache for the life of the process,
 * failures included.
 */
#include "input/packaged_images.h"

#include <map>
#include <string>
#include <utility>

#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

namespace input {

platform::gfx::TexturePtr packaged_texture(std::string_view file_name, platform::gfx::Filter filter) {
  // Keyed by the full path, so a test that points the assets folder elsewhere reads anew.
  static std::map<std::pair<std::string, platform::gfx::Filter>, platform::gfx::TexturePtr> cache;
  const std::string path = platform::paths::assets_folder() + "/" + std::string(file_name);
  // The entry goes in as null before loading. A missing or broken file therefore leaves a cached
  // null, and later calls return it without touching the disk or logging again. The same picture
  // with another filter is a separate entry.
  auto [it, inserted] = cache.try_emplace({path, filter});
  if (!inserted) return it->second;
  if (!platform::fs::exists(path)) {
    platform::log("Key: no packaged image " + path + ", drawing a plain box");
    return nullptr;
  }
  std::string error;
  if (auto image = platform::media::load_png(path, &error))
    it->second = platform::gfx::Texture::create(image->width, image->height, image->pixels, filter);
  else
    platform::log("Key: cannot load " + path + ": " + error);
  return it->second;
}

}  // namespace input
