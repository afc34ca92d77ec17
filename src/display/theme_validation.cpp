// ThemeManager::validate_theme: a theme's "bezel_size" against the bezel picture it describes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "display/theme_manager.h"
#include "platform/media/json.h"
#include "platform/media/png.h"
#include "platform/media/zip.h"
#include "platform/sys/files.h"

namespace display {

namespace fs = platform::fs;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A file at the top level of the theme, or nothing.
using ReadTopLevel = std::function<std::optional<Bytes>(const std::string& name)>;

// The bezel names are tried in order: the picture made for the orientation wins, and "bezel.png"
// serves both orientations as the fallback.
struct Orientation {
  const char* label;
  const char* layout_file;
  const char* bezel_files[2];
};
constexpr Orientation ORIENTATIONS[] = {
    {"Landscape", "layout_landscape.json", {"bezel_landscape.png", "bezel.png"}},
    {"Portrait", "layout_portrait.json", {"bezel_portrait.png", "bezel.png"}},
};

// Fractions cut off; values beyond an int's range are held at its ends.
int whole(double v) {
  // The clamp has to come before the cast, because converting a double outside int's range is
  // undefined. 1e12 becomes 2147483647, and 320.9 becomes 320.
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(std::clamp(v, lo, hi)));
}

// Gives a message only for a mismatch it could measure. A missing or unreadable layout, a
// "bezel_size" without two leading numbers, or no picture that decodes all count as nothing to
// compare.
std::optional<std::string> check(const std::string& theme, const Orientation& o, const ReadTopLevel& read) {
  auto layout_bytes = read(o.layout_file);
  if (!layout_bytes || layout_bytes->empty()) return std::nullopt;
  auto layout = platform::media::parse_json(std::string(layout_bytes->begin(), layout_bytes->end()));
  if (!layout || !layout->is_object()) return std::nullopt;
  const auto size = layout->find("bezel_size");
  if (size == layout->end() || !size->is_array() || size->size() < 2 || !(*size)[0].is_number() ||
      !(*size)[1].is_number())
    return std::nullopt;
  const double want_w = (*size)[0].get<double>(), want_h = (*size)[1].get<double>();

  for (const char* candidate : o.bezel_files) {
    auto png = read(candidate);
    if (!png) continue;
    auto image = platform::media::decode_png(*png);
    if (!image) continue;
    // Compared without rounding, so 320.5 does not match a picture 320 wide; whole numbers are
    // made only for the message. The first picture that decodes decides, and a mismatch there does
    // not lead on to the next candidate.
    if (image->width == want_w && image->height == want_h) return std::nullopt;
    return "Theme '" + theme + "' (" + o.label + "): Bezel size mismatch.\nSpecified: " + std::to_string(whole(want_w)) +
           "x" + std::to_string(whole(want_h)) + ", Actual: " + std::to_string(image->width) + "x" +
           std::to_string(image->height) + " (" + candidate + ")";
  }
  return std::nullopt;
}

// Goes on after a mismatch, so one call can report both orientations.
ThemeValidation check_all(const std::string& theme, const ReadTopLevel& read) {
  ThemeValidation result;
  for (const auto& o : ORIENTATIONS) {
    auto message = check(theme, o, read);
    if (!message) continue;
    if (!result.error.empty()) result.error += "\n";
    result.error += *message;
    result.is_valid = false;
  }
  return result;
}

}  // namespace

// The folder wins over a zip of the same name, as it does when a theme is selected. The two
// readers hide the source from the check. A zip that does not open makes the theme invalid, while
// a file missing inside it does not.
ThemeValidation ThemeManager::validate_theme(const std::string& theme_name) {
  const std::string folder = fs::join(get_themes_dir(), theme_name);
  if (fs::is_dir(folder)) {
    return check_all(theme_name, [&](const std::string& name) -> std::optional<Bytes> {
      const std::string path = fs::join(folder, name);
      return fs::is_file(path) ? fs::read_bytes(path) : std::nullopt;
    });
  }
  std::string why;
  auto zip = platform::media::ZipArchive::open(folder + ".zip", &why);
  if (!zip) return {false, "Could not open ZIP: " + why};
  return check_all(theme_name, [&](const std::string& name) -> std::optional<Bytes> {
    return zip->contains(name) ? zip->read(name) : std::nullopt;
  });
}

}  // namespace display
