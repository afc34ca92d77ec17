#pragma once
// One line of PICO-8's favourites file, and the rules by which the cart library finds a cart's
// local files (BBS subfolder, local picture path).
#include <optional>
#include <string>
#include <string_view>

namespace library {

// PICO-8's data folder inside the public folder (carts, bbs, favourites, activity log).
std::string PICO8_DATA_PATH();

// Decimal digits, optionally after one leading "+" or "-" (the cart ids the BBS numbers).
bool is_integer_text(std::string_view k);

// The subfolder of PICO-8's BBS folder that holds cart id or key `k`: its first character for an
// integer of 5 or more characters, "0" for a shorter integer, "carts" for anything else.
std::string bbs_subfolder(std::string_view k);

// The cart picture on this device for a cart id and a file name (either may be empty): the BBS
// download when there is a cart id, else the file in the carts folder; empty when both are empty.
std::string local_cart_path(std::string_view cart_id, std::string_view filename);

struct FavouriteItem {
  std::string raw_line;  // the line as read, without its line end: the only thing written back
  std::string cart_id;   // field 1
  std::string key;       // field 2, the cart's base name
  std::string author;    // field 4
  std::string filename;  // field 5
  std::string name;      // the last field, whatever its position
  double _sort_launches = 0;
  double _sort_seconds = 0;

  // A record of a line (carriage returns already removed); nullopt for a blank line.
  static std::optional<FavouriteItem> from_line(std::string_view line);
  // "<name> by <author>"
  std::string to_string() const;
};

// White space as the library's text files use it.
bool is_space(char c);
std::string_view trim(std::string_view s);

}  // namespace library
