#pragma once
// Titles and authors of the carts in the play statistics, taken from the .nfo files PICO-8 keeps
// beside its BBS downloads, cached in the app's data directory and filled in on a worker thread.
#include "library/activity_log_analyzer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace library {

struct CartMetadata {
  std::string lid;  // the cart key until an .nfo names it
  std::optional<std::string> mid, title, author, ts, catsub;  // nullopt until an .nfo supplies it
  bool operator==(const CartMetadata&) const = default;
};
using MetadataMap = std::map<std::string, CartMetadata, std::less<>>;  // by cart key
using NfoFields = std::map<std::string, std::string, std::less<>>;

class MetadataCache {
 public:
  static constexpr const char* METADATA_FILE = "cart_metadata.json";

  // Queues one enrichment task on the worker pool and returns at once. Tasks run one at a time.
  static void run_enrichment_async(std::shared_ptr<const ActivityStats> stats);
  // The whole map as last published (never null, never changed once published): empty until the
  // first task has loaded the cache file, then the loaded map, then the enriched one.
  static std::shared_ptr<const MetadataMap> cached_metadata();

  // PICO-8's BBS folder, with a trailing "/".
  static std::string get_pico8_data_path();
  static std::string metadata_file_path();

  // Name-to-value pairs of an .nfo file; empty when it cannot be read.
  static NfoFields _parse_nfo(const std::string& path);
  static NfoFields _parse_nfo_text(std::string_view text);
  // The .nfo of a cart key in its BBS subfolder (<key>.nfo, else temp-<key>.nfo), or nothing.
  static NfoFields _find_local_nfo(const std::string& bbs_folder, std::string_view key);

  // One enrichment task, run on the calling thread.
  static void _run_enrichment(const ActivityStats* stats);

  // Cache file format.
  static MetadataMap metadata_from_json_text(std::string_view text);  // bad text gives an empty map
  static std::string metadata_to_json_text(const MetadataMap& map);
};

}  // namespace library
