/*
 * Drops the carts whose ids the favourites file already lists, gathers lines for the rest and
 * writes them in front of the old text in a single rewrite. The steps run in the order filter,
 * backup, write, and the first one that cannot go on decides the result. A failure sets the
 * imported count back to 0, since none of the lines counted so far were added.
 */
#include "library/favourites_import.h"

#include <set>

#include "library/favourites_manager.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"

namespace library {

namespace fs = platform::fs;

std::string favourites_line(const CartRecord& cart) {
  // Post id 123, base name foo, author bob and title Foo without a file name give
  // "|123|foo||bob||Foo", which FavouriteItem::from_line() splits back into the same values.
  return "|" + cart.post_id + "|" + cart.basename + "||" + cart.author + "|" + cart.filename.value_or("") + "|" +
         cart.title;
}

ImportOutcome import_into_favourites(const std::vector<const CartRecord*>& carts) {
  ImportOutcome out;
  std::set<std::string, std::less<>> listed;
  for (const FavouriteItem& item : FavouritesManager::load_favourites()) listed.insert(item.cart_id);
  std::string new_lines;
  for (const CartRecord* cart : carts) {
    if (cart->post_id.empty() || listed.contains(cart->post_id)) {
      ++out.already_listed;
      continue;
    }
    new_lines += favourites_line(*cart) + "\n";
    ++out.imported;
  }
  if (out.imported == 0) {
    out.kind = ImportOutcome::Kind::NOTHING_NEW;
    return out;
  }

  const std::string path = FavouritesManager::get_favourites_file_path();
  const bool existed = fs::exists(path);
  if (existed) {
    std::string error;
    if (!fs::copy_file(path, path + ".bak", &error, &out.error_code)) {
      platform::log("SploreImporter: could not back up " + path + ": " + error);
      out.kind = ImportOutcome::Kind::BACKUP_FAILED;
      out.imported = 0;
      return out;
    }
  }
  std::string old_text;
  if (existed) old_text = fs::read_text(path).value_or("");
  fs::make_dirs(fs::parent_dir(path));
  std::string error;
  if (!FavouritesManager::rewrite_file(path, new_lines + old_text, &error)) {
    platform::log("SploreImporter: could not write " + path + ": " + error);
    out.kind = ImportOutcome::Kind::WRITE_FAILED;
    out.imported = 0;
    return out;
  }
  out.kind = ImportOutcome::Kind::IMPORTED;
  return out;
}

}  // namespace library
