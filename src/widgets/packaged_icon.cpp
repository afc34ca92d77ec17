/*
 * Loads an asset with the decoder its suffix selects, makes a linearly filtered texture of it and
 * caches that by file and pixel size.
 */
#include "widgets/packaged_icon.h"

#include <map>
#include <utility>

#include "platform/media/png.h"
#include "platform/media/svg.h"
#include "platform/sys/log.h"
#include "platform/sys/paths.h"

namespace widgets {

platform::gfx::TexturePtr packaged_icon(const std::string& file, int px) {
  static std::map<std::pair<std::string, int>, platform::gfx::TexturePtr> cache;
  const auto key = std::make_pair(file, px);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  const std::string path = platform::paths::assets_folder() + "/" + file;
  std::string error;
  // The suffix match is case-sensitive, and a bare ".svg" is too short to count.
  const bool svg = file.size() > 4 && file.compare(file.size() - 4, 4, ".svg") == 0;
  auto image = svg ? platform::media::load_svg(path, px, px, &error) : platform::media::load_png(path, &error);
  platform::gfx::TexturePtr tex;
  if (image)
    tex = platform::gfx::Texture::create(image->width, image->height, image->pixels, platform::gfx::Filter::Linear);
  else
    platform::log("Icon: cannot load " + path + ": " + error);
  // A failed load is cached as null too, so it is logged once per key and not retried.
  cache[key] = tex;
  return tex;
}

}  // namespace widgets
