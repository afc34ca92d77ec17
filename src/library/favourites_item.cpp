/*
 * Splits a favourites line into trimmed fields and works out where a cart's file belongs from its
 * id or file name. The path functions only build text and do not look at the disk, so callers
 * check for the file themselves.
 */
#include "library/favourites_item.h"

#include "library/storage_paths.h"

#include <vector>

namespace library {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  // The result points into the caller's text, which must outlive it.
  return s.substr(b, e - b);
}

std::string PICO8_DATA_PATH() { return storage::public_folder() + "/data"; }

bool is_integer_text(std::string_view k) {
  size_t i = (!k.empty() && (k[0] == '+' || k[0] == '-')) ? 1 : 0;
  // An empty text or a lone sign has no digits and is no integer.
  if (i == k.size()) return false;
  for (; i < k.size(); ++i)
    if (k[i] < '0' || k[i] > '9') return false;
  return true;
}

std::string bbs_subfolder(std::string_view k) {
  if (!is_integer_text(k)) return "carts";
  // A sign counts as a character: "12345" gives "1" and "1234" gives "0", but "-1234" gives "-".
  if (k.size() >= 5) return std::string(1, k[0]);
  return "0";
}

std::string local_cart_path(std::string_view cart_id, std::string_view filename) {
  if (!cart_id.empty())
    return PICO8_DATA_PATH() + "/bbs/" + bbs_subfolder(cart_id) + "/" + std::string(cart_id) + ".p8.png";
  if (!filename.empty()) return PICO8_DATA_PATH() + "/carts/" + std::string(filename);
  return {};
}

std::optional<FavouriteItem> FavouriteItem::from_line(std::string_view line) {
  if (trim(line).empty()) return std::nullopt;
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    fields.push_back(trim(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  FavouriteItem item;
  item.raw_line = std::string(line);
  auto field = [&](size_t i) { return i < fields.size() ? std::string(fields[i]) : std::string(); };
  item.cart_id = field(1);
  item.key = field(2);
  item.author = field(4);
  item.filename = field(5);
  // A line without any "|" has one field and gets no name. In "|7|" the last field is empty, and
  // so is the name.
  if (fields.size() >= 2) item.name = std::string(fields.back());
  return item;
}

std::string FavouriteItem::to_string() const { return name + " by " + author; }

}  // namespace library
