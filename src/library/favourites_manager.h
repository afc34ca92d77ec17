#pragma once
// PICO-8's favourites file: read into records, written back line for line.
#include "library/favourites_item.h"

#include <string>
#include <string_view>
#include <vector>

namespace library {

class FavouritesManager {
 public:
  static constexpr const char* FAVOURITES_FILENAME = "favourites.txt";

  // <public folder>/data/favourites.txt
  static std::string get_favourites_file_path();
  // The records of the file in file order; empty when the file is missing or unreadable.
  static std::vector<FavouriteItem> load_favourites();
  // Backs the file up to favourites.txt.bak, then rewrites it with the records' raw lines in the
  // given order. False when the file could not be written.
  static bool save_favourites(const std::vector<FavouriteItem>& items);

  // Replaces a file PICO-8 also reads with `content`: through a temporary file and a rename, so
  // a crash mid-write leaves the old file; a link is written through, and a folder that refuses
  // new files gets the file itself rewritten when `in_place_allowed` (a backup exists).
  static bool rewrite_file(const std::string& path, std::string_view content, std::string* error,
                           bool in_place_allowed = true);

  // The records of a favourites file's text (line feeds end lines, carriage returns dropped).
  static std::vector<FavouriteItem> parse_favourites(std::string_view text);
};

}  // namespace library
