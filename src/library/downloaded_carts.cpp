/*
 * Turns .nfo files into cart records in two steps: a shell listing is cut down to one path per
 * cart name, and a path is then parsed into a record with its picture. The order of the listing
 * alone carries "newest first", as no file times are read here.
 */
#include "library/downloaded_carts.h"

#include <set>

#include "library/favourites_item.h"
#include "library/metadata_cache.h"
#include "platform/media/png.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"

namespace library {

namespace fs = platform::fs;

std::string nfo_listing_command(const std::string& bbs_folder) {
  return "ls -1t " + platform::process::shell_quote(bbs_folder) + "*/*.nfo | head -n " + std::to_string(NFO_LISTED);
}

std::vector<std::string> newest_nfo_paths(const std::string& listing) {
  std::vector<std::string> kept;
  std::set<std::string, std::less<>> names;
  std::size_t start = 0;
  while (start < listing.size() && int(kept.size()) < NFO_KEPT) {
    std::size_t nl = listing.find('\n', start);
    if (nl == std::string::npos) nl = listing.size();
    const std::string path(trim(std::string_view(listing).substr(start, nl - start)));
    start = nl + 1;
    if (path.empty()) continue;
    // "3/temp-12345.nfo" and "3/12345.nfo" both come down to "12345", so the second one met is
    // dropped and does not count towards the limit.
    std::string name = fs::file_name(path);
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".nfo") == 0) name.resize(name.size() - 4);
    if (name.rfind("temp-", 0) == 0) name.erase(0, 5);
    if (names.insert(name).second) kept.push_back(path);
  }
  return kept;
}

std::vector<std::string> list_nfo_paths(const std::string& bbs_folder) {
  const platform::process::Result r = platform::process::run(nfo_listing_command(bbs_folder));
  // A pipeline's exit code is that of its last command, so an ls that matches nothing shows up
  // only as empty output.
  if (!r.started || r.exit_code != 0 || r.out.empty()) return {};
  return newest_nfo_paths(r.out);
}

namespace {

// A value from a file or the network used as one component of a path.
bool plain_file_name(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

std::string value_or(const NfoFields& f, const char* key, const char* fallback) {
  auto it = f.find(key);
  return it == f.end() ? std::string(fallback) : it->second;
}

}  // namespace

std::string downloaded_cart_picture(const CartRecord& cart) {
  if (cart.post_id.empty() || !cart.target_path) return {};
  // A base name "12345" with the post id "my_cart-0" gives "12345.p8.png"; if both are integers,
  // the post id wins.
  const std::string& stem =
      is_integer_text(cart.basename) && !is_integer_text(cart.post_id) ? cart.basename : cart.post_id;
  if (!plain_file_name(stem + ".p8.png")) return {};
  return fs::join(fs::parent_dir(*cart.target_path), stem + ".p8.png");
}

std::optional<CartRecord> downloaded_cart(const std::string& nfo_path) {
  const NfoFields f = MetadataCache::_parse_nfo(nfo_path);
  if (f.empty()) return std::nullopt;
  CartRecord cart;
  cart.post_id = value_or(f, "lid", "");
  cart.title = value_or(f, "title", "Unknown");
  cart.author = value_or(f, "author", "Unknown");
  cart.basename = value_or(f, "mid", "");
  cart.target_path = nfo_path;
  const std::string picture = downloaded_cart_picture(cart);
  // A picture that is absent or does not load leaves the thumbnail null, and the cart is still
  // returned.
  if (!picture.empty() && fs::is_file(picture))
    if (auto image = platform::media::load_png(picture)) cart.thumbnail = std::make_shared<const platform::media::Image>(std::move(*image));
  return cart;
}

}  // namespace library
