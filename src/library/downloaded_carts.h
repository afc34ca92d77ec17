#pragma once
// The carts PICO-8 has already downloaded from the BBS, found by the .nfo files in the
// subfolders of its BBS folder: the newest first, one per cart (a cart's "temp-" file and its
// final one count once).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/cart_record.h"

namespace library {

inline constexpr int NFO_LISTED = 100;  // newest .nfo files looked at
inline constexpr int NFO_KEPT = 50;     // carts kept of them

// ls -1t '<bbs folder>'*/*.nfo | head -n 100 (the folder quoted, the pattern not).
std::string nfo_listing_command(const std::string& bbs_folder);
// The listing's paths, one per cart name (the file name without ".nfo" and a leading "temp-"),
// the first (newest) of each, at most 50.
std::vector<std::string> newest_nfo_paths(const std::string& listing);
// Runs the listing through the shell (on the calling thread): no files when it fails.
std::vector<std::string> list_nfo_paths(const std::string& bbs_folder);

// The cart of an .nfo file: nullopt when the file gives nothing. The thumbnail is the cart's
// picture beside it when that exists and loads.
std::optional<CartRecord> downloaded_cart(const std::string& nfo_path);
// The cart's picture beside its .nfo: "<basename>.p8.png" when the base name is an integer and
// the post id is not, else "<post id>.p8.png". Empty without a post id, without an .nfo, or for a
// name that is not a plain file name.
std::string downloaded_cart_picture(const CartRecord& cart);

}  // namespace library
