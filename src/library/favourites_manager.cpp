#include "library/favourites_manager.h"

#include "library/storage_paths.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"

namespace library {

std::string FavouritesManager::get_favourites_file_path() {
  return storage::public_folder() + "/data/" + FAVOURITES_FILENAME;
}

std::vector<FavouriteItem> FavouritesManager::parse_favourites(std::string_view text) {
  std::vector<FavouriteItem> items;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view raw = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    line.clear();
    for (char c : raw)
      if (c != '\r') line.push_back(c);
    if (auto item = FavouriteItem::from_line(line)) items.push_back(std::move(*item));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return items;
}

std::vector<FavouriteItem> FavouritesManager::load_favourites() {
  const std::string path = get_favourites_file_path();
  if (!platform::fs::exists(path)) {
    platform::log("FavouritesManager: File not found at: " + path);
    return {};
  }
  std::string error;
  auto text = platform::fs::read_text(path, &error);
  if (!text) {
    platform::log("FavouritesManager: Failed to open file: " + error);
    return {};
  }
  return parse_favourites(*text);
}

bool FavouritesManager::save_favourites(const std::vector<FavouriteItem>& items) {
  const std::string path = get_favourites_file_path();
  std::string content;
  for (const auto& item : items) {
    content += item.raw_line;
    content += '\n';
  }

  // A safe copy of the old file must exist before anything may empty it.
  bool old_file_safe = true;
  if (platform::fs::exists(path)) {
    std::string error;
    if (!platform::fs::copy_file(path, path + ".bak", &error)) {
      platform::log("FavouritesManager: Warning - Failed to create backup: " + error);
      old_file_safe = false;
    }
  }

  std::string error;
  if (!rewrite_file(path, content, &error, old_file_safe)) {
    platform::log("FavouritesManager: Failed to write file: " + error);
    return false;
  }
  return true;
}

bool FavouritesManager::rewrite_file(const std::string& path, std::string_view content, std::string* error,
                                     bool in_place_allowed) {
  // Temporary file and rename: a crash mid-write leaves the old file. A link stays a link, so it
  // is written through instead of being replaced.
  std::string why;
  if (!platform::fs::is_symlink(path)) {
    if (platform::fs::write_atomic(path, content, &why)) return true;
  } else {
    why = "no backup of the linked file";
  }
  if (!in_place_allowed) {
    if (error) *error = why;
    return false;
  }
  // Folders that refuse new files (the rename route) may still let the file itself be rewritten.
  return platform::fs::write_text(path, content, error);
}

}  // namespace library
