#pragma once
// Addresses on the BBS: the cart lister's search request and a post's page. The host is a build
// setting (TINDRAL_BBS_HOST); tests point it at a server of their own.
#include <string>
#include <string_view>

namespace library {

// "https://www.lexaloffle.com" unless the build says otherwise; no trailing "/".
std::string& bbs_host();
// The cart lister, on the host.
std::string bbs_base_url();

// Percent-encoding of a query value: letters, digits and "-_.~" stay, every other byte is %XX.
std::string percent_encode(std::string_view value);

inline constexpr int BBS_PAGE_SIZE = 32;
// max=32&start_index=<offset>&cat=7&search=<type>:<user>&version=000207r&cfil=0
std::string listing_request_url(std::string_view type, std::string_view user, int offset);
// The BBS page of a post (its id encoded as a query value); empty without an id.
std::string post_page_url(std::string_view post_id);

}  // namespace library
