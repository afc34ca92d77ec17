#pragma once
// Percent-decoding and the document-URI translation shared by the settings store and the launcher.
#include <string>
#include <string_view>

namespace runtime {

// Decodes %XX escapes once; a '%' not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace runtime
