#pragma once
// SVG pictures drawn at the pixel size they are shown, so icons stay sharp at any screen density.
// The drawing fills the requested size as the file's own viewBox and preserveAspectRatio say
// (by default: scaled to fit, centred). The result has straight alpha, like decoded PNGs. Every
// failure (unreadable file, broken XML, not an SVG, a size image_size_allowed refuses) gives
// nullopt, writes a log line, and sets *error to a short reason when asked.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/media/image.h"

namespace platform::media {

std::optional<Image> render_svg(std::span<const std::uint8_t> data, int width, int height, std::string* error = nullptr);
std::optional<Image> load_svg(const std::string& path, int width, int height, std::string* error = nullptr);

}  // namespace platform::media
