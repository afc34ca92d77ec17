#pragma once
// Adding BBS carts to PICO-8's favourites file: new lines go on top, in the order given, and
// every line already there stays exactly as it was (blank lines too). The file is backed up
// first; without a backup of an existing file nothing is written.
#include <string>
#include <vector>

#include "library/cart_record.h"

namespace library {

struct ImportOutcome {
  enum class Kind { IMPORTED, NOTHING_NEW, BACKUP_FAILED, WRITE_FAILED };
  Kind kind = Kind::NOTHING_NEW;
  int imported = 0;
  int already_listed = 0;  // no post id, or one the file lists already
  int error_code = 0;      // of a failed backup
};

// "|" post id "|" basename "||" author "|" filename "|" title
std::string favourites_line(const CartRecord& cart);
ImportOutcome import_into_favourites(const std::vector<const CartRecord*>& carts);

}  // namespace library
