/*
 * Loads the saved map of cart entries, adds an entry for each new key in the statistics, fills
 * gaps from .nfo files and writes the result back if anything changed. Readers receive a shared
 * pointer to an immutable map and never see one being edited. A task works on its own map and
 * swaps the pointer twice, once after loading and once at the end.
 */
#include "library/metadata_cache.h"

#include "library/favourites_item.h"
#include "library/storage_paths.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/worker_pool.h"

#include <nlohmann/json.hpp>

#include <mutex>

namespace library {

namespace {

// Process-wide values. Never destroyed: a task may still run while the program exits.
struct Shared {
  // Held for a whole task, file access included. Readers take map_mutex alone, so a slow scan does
  // not hold them up.
  std::mutex task_mutex;  // one enrichment task at a time
  std::mutex map_mutex;   // guards only the pointer swap
  std::shared_ptr<const MetadataMap> map = std::make_shared<const MetadataMap>();
};
Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

// Takes the map by value: the first call in a task copies, so the task can go on editing its own
// map, and the last one moves. Readers holding the earlier pointer keep that map alive.
void publish(MetadataMap map) {
  // Declared before the lock, so the old map is freed after the lock is released.
  auto next = std::make_shared<const MetadataMap>(std::move(map));
  std::lock_guard lock(shared().map_mutex);
  shared().map.swap(next);
}

// The fields an entry holds, in the order the cache file names them.
struct Field {
  const char* name;
  std::optional<std::string> CartMetadata::*member;
};
// Loading, saving and the .nfo merge all loop over this table, so an optional member without a row
// here would be neither cached nor filled in. lid is handled apart because it is not optional.
constexpr Field OPTIONAL_FIELDS[] = {{"mid", &CartMetadata::mid},     {"title", &CartMetadata::title},
                                     {"author", &CartMetadata::author}, {"ts", &CartMetadata::ts},
                                     {"catsub", &CartMetadata::catsub}};

}  // namespace

std::string MetadataCache::get_pico8_data_path() { return PICO8_DATA_PATH() + "/bbs/"; }

std::string MetadataCache::metadata_file_path() {
  return platform::fs::join(storage::appdata_folder(), METADATA_FILE);
}

std::shared_ptr<const MetadataMap> MetadataCache::cached_metadata() {
  std::lock_guard lock(shared().map_mutex);
  return shared().map;
}

NfoFields MetadataCache::_parse_nfo_text(std::string_view text) {
  NfoFields fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // The first colon splits the line, so "title: a: b" gives "title" and "a: b". Lines without a
    // colon are skipped, and a repeated name keeps its last value.
    size_t colon = line.find(':');
    if (colon != std::string_view::npos)
      fields.insert_or_assign(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return fields;
}

NfoFields MetadataCache::_parse_nfo(const std::string& path) {
  auto text = platform::fs::read_text(path);
  if (!text) return {};
  return _parse_nfo_text(*text);
}

NfoFields MetadataCache::_find_local_nfo(const std::string& bbs_folder, std::string_view key) {
  std::string folder = bbs_folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += bbs_subfolder(key) + "/";
  const std::string own = folder + std::string(key) + ".nfo";
  // The first file that exists settles the search: if it yields no fields, the temp- file is not
  // tried.
  if (platform::fs::is_file(own)) return _parse_nfo(own);
  const std::string temp = folder + "temp-" + std::string(key) + ".nfo";
  if (platform::fs::is_file(temp)) return _parse_nfo(temp);
  return {};
}

MetadataMap MetadataCache::metadata_from_json_text(std::string_view text) {
  MetadataMap map;
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line turns into an empty map.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return map;
  for (const auto& [key, value] : j.items()) {
    if (!value.is_object()) continue;
    CartMetadata entry;
    auto lid = value.find("lid");
    entry.lid = lid != value.end() && lid->is_string() ? lid->get<std::string>() : key;
    for (const auto& f : OPTIONAL_FIELDS) {
      auto it = value.find(f.name);
      // The null that metadata_to_json_text writes for a missing value is not a string, so the
      // member stays nullopt after a round trip.
      if (it != value.end() && it->is_string()) entry.*f.member = it->get<std::string>();
    }
    map.insert_or_assign(key, std::move(entry));
  }
  return map;
}

std::string MetadataCache::metadata_to_json_text(const MetadataMap& map) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, entry] : map) {
    nlohmann::json e = {{"lid", entry.lid}};
    for (const auto& f : OPTIONAL_FIELDS) {
      const auto& v = entry.*f.member;
      e[f.name] = v ? nlohmann::json(*v) : nlohmann::json(nullptr);
    }
    j[key] = std::move(e);
  }
  // .nfo values are PICO-8's bytes: ones that are not UTF-8 must not stop the save.
  return j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
}

void MetadataCache::_run_enrichment(const ActivityStats* stats) {
  // Covers reading and writing the file, so a second task starts from what the first one saved
  // instead of overwriting it with older data.
  std::lock_guard task_lock(shared().task_mutex);

  MetadataMap map;
  if (auto text = platform::fs::read_text(metadata_file_path())) map = metadata_from_json_text(*text);
  // Published before the .nfo scan, so cached titles are available while it runs.
  publish(map);

  bool changed = false;
  if (stats) {
    for (const auto& [key, cart] : stats->carts) {
      // Known keys keep their entries and leave `changed` alone; otherwise the file would be
      // rewritten on each run.
      if (map.contains(key)) continue;
      map.emplace(key, CartMetadata{key, {}, {}, {}, {}, {}});
      changed = true;
    }
  }

  const std::string bbs = get_pico8_data_path();
  for (auto& [key, entry] : map) {
    // A present mid marks the entry as filled in. Without one the lookup is repeated on later
    // runs, which picks up an .nfo that appears afterwards.
    if (entry.mid) continue;
    const NfoFields nfo = _find_local_nfo(bbs, key);
    if (nfo.empty()) continue;
    if (auto lid = nfo.find("lid"); lid != nfo.end()) entry.lid = lid->second;
    for (const auto& f : OPTIONAL_FIELDS)
      if (auto it = nfo.find(f.name); it != nfo.end()) entry.*f.member = it->second;
    changed = true;
    auto title = nfo.find("title");
    platform::log("MetadataCache: Enriched " + key + " -> " + (title != nfo.end() ? title->second : "Unknown"));
  }

  if (changed) {
    std::string error;
    // The write is tried only once the folder exists, and `error` holds the message of whichever
    // step failed.
    if (platform::fs::make_dirs(storage::appdata_folder(), &error) &&
        platform::fs::write_atomic(metadata_file_path(), metadata_to_json_text(map), &error))
      platform::log("MetadataCache: Saved updated metadata.");
    else
      platform::log("MetadataCache: Failed to save " + metadata_file_path() + ": " + error);
  } else {
    platform::log("MetadataCache: No metadata changes.");
  }
  // Happens even when saving failed, so readers still get the new values for this session.
  publish(std::move(map));
}

void MetadataCache::run_enrichment_async(std::shared_ptr<const ActivityStats> stats) {
  platform::log("MetadataCache: Queueing enrichment task...");
  // The lambda owns a share of the statistics, keeping them alive until the task has run. A null
  // pointer is allowed: the task then works through the cached entries alone.
  platform::WorkerPool::shared().submit([stats = std::move(stats)] { _run_enrichment(stats.get()); });
}

}  // namespace library
