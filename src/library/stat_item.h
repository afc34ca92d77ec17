#pragma once
// One row of the play statistics editor: a cart entry of the play statistics with its title from
// the metadata cache, and the time texts the editor and its detail window show.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/activity_log_analyzer.h"
#include "library/favourites_item_row.h"
#include "library/metadata_cache.h"

namespace library {

// "2h:05m" with hours, else "07m:30s".
std::string activity_time_fmt(std::int64_t seconds);

struct StatItem : NamedRecord {
  std::string name;      // the metadata title, or the cart key
  std::string author;    // the statistics text: time, "|", launches right-aligned in three
  std::string cart_id;   // the cart key when it is an integer, else the file name without up to two extensions
  std::string filename;  // the first sub-cart's file name, or the cart key without sub-carts
  std::int64_t _sort_seconds = 0;
  std::int64_t _sort_launches = 0;
  std::string base_key;  // the cart key
  std::map<std::string, PlayCounts, std::less<>> sub_carts;

  bool is_stat_item() const override { return true; }
  std::string row_name() const override { return name; }
  std::string row_author() const override { return author; }
};

// "07m:30s| 12"
std::string stats_text(std::int64_t seconds, std::int64_t launches);
// One StatItem per cart entry, in the statistics' order (empty statistics: none).
std::vector<StatItem> make_stat_items(const ActivityStats* stats, const MetadataMap* metadata);

}  // namespace library
