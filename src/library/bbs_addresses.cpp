/*
 * Builds request addresses by joining text to one shared host, taken from the build setting on
 * first use. bbs_host() gives out a reference to it, and the address builders ask for it at every
 * call, so a host assigned later takes effect with the next address.
 */
#include "library/bbs_addresses.h"

#ifndef TINDRAL_BBS_HOST
#define TINDRAL_BBS_HOST "https://www.lexaloffle.com"
#endif

namespace library {

std::string& bbs_host() {
  static std::string host = [] {
    std::string h = TINDRAL_BBS_HOST;
    while (!h.empty() && h.back() == '/') h.pop_back();
    return h;
  }();
  return host;
}

std::string bbs_base_url() { return bbs_host() + "/bbs/cpost_lister3.php"; }

std::string percent_encode(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // Bytes are read as unsigned, so one from 0x80 up gives a table index of 8 to 15, not a negative
  // one: 0xE9 becomes %E9.
  for (unsigned char c : value) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~';
    if (keep) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string listing_request_url(std::string_view type, std::string_view user, int offset) {
  return bbs_base_url() + "?max=" + std::to_string(BBS_PAGE_SIZE) + "&start_index=" + std::to_string(offset) +
         "&cat=7&search=" + std::string(type) + ":" + percent_encode(user) + "&version=000207r&cfil=0";
}

std::string post_page_url(std::string_view post_id) {
  if (post_id.empty()) return {};
  return bbs_host() + "/bbs/?pid=" + percent_encode(post_id);
}

}  // namespace library
