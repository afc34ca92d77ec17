/*
 * Unpacks a theme archive into a staging folder beside the target and renames it as the last step,
 * so the target appears only when complete. Refused entries are left out without failing the run,
 * but one that cannot be read or written throws the whole result away. The staging name depends on
 * the target alone, so two runs for one theme must not overlap.
 */
#include "display/theme_zip_install.h"

#include <algorithm>

#include "platform/media/zip.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"

namespace display {

namespace fs = platform::fs;

namespace {

// Relative, and no step climbs: joined to a folder, the name stays inside it.
bool stays_inside(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  std::size_t start = 0;
  // Looks at whole steps between slashes: "a/../b" is refused, while "a..b/c" passes. Without a
  // further slash, the minimum turns "not found" into the name's end, and the start then moves
  // past it and ends the loop.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool install_theme_zip(const std::string& zip_path, const std::string& theme_dir) {
  platform::log("ThemeManager: Extracting theme zip: " + zip_path);
  // Hidden by its dot, so the theme list never shows it.
  const std::string staging = fs::join(fs::parent_dir(theme_dir), "." + fs::file_name(theme_dir) + ".partial");
  fs::remove_all(staging);  // what an interrupted run left
  std::string why;
  if (!fs::make_dirs(staging, &why)) {
    platform::log("ThemeManager: Failed to create theme dir: " + why);
    return false;
  }
  auto discard = [&] {
    fs::remove_all(staging);
    return false;
  };
  auto archive = platform::media::ZipArchive::open(zip_path, &why);
  if (!archive) {
    platform::log("ThemeManager: Failed to open zip: " + why);
    return discard();
  }

  bool complete = true;
  const auto& entries = archive->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    if (entry.is_dir) continue;
    if (!stays_inside(entry.name)) {
      platform::log("ThemeManager: Skipping zip entry outside the theme folder: " + entry.name);
      continue;
    }
    if (entry.is_symlink) {
      platform::log("ThemeManager: Skipping symbolic link in zip: " + entry.name);
      continue;
    }
    auto data = archive->read(static_cast<int>(i));  // a damaged entry is logged by the archive
    // The loop carries on after a bad entry, so one run logs the other problems as well.
    if (!data) {
      complete = false;
      continue;
    }
    if (data->empty()) continue;
    const std::string target = fs::join(staging, entry.name);
    if (!fs::make_dirs(fs::parent_dir(target)) || !fs::write_bytes(target, *data)) {
      platform::log("ThemeManager: Failed to write file: " + target);
      complete = false;
    }
  }
  archive.reset();

  if (!complete) {
    platform::log("ThemeManager: Extraction failed, theme not installed: " + zip_path);
    return discard();
  }
  // Theme selection calls this only while the target is not a folder, so there is no older copy to
  // replace here.
  if (!fs::rename(staging, theme_dir, &why)) {
    platform::log("ThemeManager: Failed to create theme dir: " + why);
    return discard();
  }
  platform::log("ThemeManager: Extraction complete.");
  return true;
}

}  // namespace display
