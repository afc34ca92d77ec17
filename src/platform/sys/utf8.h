#pragma once
// UTF-8 helpers. Decoding turns invalid bytes into U+FFFD.
#include <string>
#include <string_view>

namespace platform {

std::u32string utf8_to_u32(std::string_view utf8);
void append_utf8(std::string& out, char32_t cp);
// Strictly well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s);

}  // namespace platform
