// The favourites file reader and the cart path rules.
// Every record must carry its line unchanged, rebuild the same fields from it, and a file written
// from the records must read back as the same records.
#include "library/favourites_item.h"
#include "library/favourites_manager.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using library::FavouriteItem;
using library::FavouritesManager;

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
bool same_fields(const FavouriteItem& a, const FavouriteItem& b) {
  return a.raw_line == b.raw_line && a.cart_id == b.cart_id && a.key == b.key && a.author == b.author &&
         a.filename == b.filename && a.name == b.name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto items = FavouritesManager::parse_favourites(text);

  std::string written;
  for (const auto& item : items) {
    check(item.raw_line.find_first_of("\r\n") == std::string::npos);
    check(!library::trim(item.raw_line).empty());
    auto again = FavouriteItem::from_line(item.raw_line);
    check(again && same_fields(*again, item));
    if (item.raw_line.find('|') == std::string::npos)
      check(item.name.empty() && item.cart_id.empty() && item.key.empty() && item.filename.empty());
    written += item.raw_line;
    written += '\n';

    const std::string folder = library::bbs_subfolder(item.cart_id);
    check(folder == "carts" || folder == "0" || folder.size() == 1);
    const std::string path = library::local_cart_path(item.cart_id, item.filename);
    check(path.empty() == (item.cart_id.empty() && item.filename.empty()));
  }
  const auto reread = FavouritesManager::parse_favourites(written);
  check(reread.size() == items.size());
  for (size_t i = 0; i < items.size(); ++i) check(same_fields(reread[i], items[i]));
  return 0;
}
