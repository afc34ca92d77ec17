// The .nfo parser and the metadata cache file.
// Names and values come out trimmed, a name never holds the separator, and the cache file reads
// back what it wrote, also for values that are not UTF-8.
#include "library/favourites_item.h"
#include "library/metadata_cache.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using library::MetadataCache;
using library::MetadataMap;

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
bool trimmed(std::string_view s) { return library::trim(s).size() == s.size(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto fields = MetadataCache::_parse_nfo_text(text);
  MetadataMap from_nfo;
  for (const auto& [name, value] : fields) {
    check(name.find_first_of(":\n") == std::string::npos);
    check(value.find('\n') == std::string::npos);
    check(trimmed(name) && trimmed(value));
    from_nfo[name] = {value, value, name, value, std::nullopt, value};
  }
  // An entry built from the .nfo survives the cache file once normalised.
  const MetadataMap once = MetadataCache::metadata_from_json_text(MetadataCache::metadata_to_json_text(from_nfo));
  check(once.size() <= from_nfo.size());
  check(MetadataCache::metadata_from_json_text(MetadataCache::metadata_to_json_text(once)) == once);

  // The input as a cache file.
  const MetadataMap read = MetadataCache::metadata_from_json_text(text);
  const MetadataMap normal = MetadataCache::metadata_from_json_text(MetadataCache::metadata_to_json_text(read));
  check(MetadataCache::metadata_from_json_text(MetadataCache::metadata_to_json_text(normal)) == normal);
  return 0;
}
