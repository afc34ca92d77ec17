/*
 * Turns the play statistics into list records, one for each cart entry, and formats their times
 * and counts as text. make_stat_items takes titles from the metadata where it has them and keeps
 * the raw figures beside the text for sorting.
 */
#include "library/stat_item.h"

#include <cstdio>

#include "library/favourites_item.h"

namespace library {

std::string activity_time_fmt(std::int64_t seconds) {
  // A negative time counts as zero and gives "00m:00s".
  if (seconds < 0) seconds = 0;
  const long long h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  char text[48];
  // From one hour on the seconds are dropped: 3599 gives "59m:59s", 3600 gives "1h:00m".
  if (h > 0) std::snprintf(text, sizeof text, "%lldh:%02lldm", h, m);
  else std::snprintf(text, sizeof text, "%02lldm:%02llds", m, s);
  return text;
}

std::string stats_text(std::int64_t seconds, std::int64_t launches) {
  char count[32];
  std::snprintf(count, sizeof count, "%3lld", static_cast<long long>(launches));
  return activity_time_fmt(seconds) + "|" + count;
}

namespace {

// celeste-2.p8.png -> celeste-2: at most two extensions go.
std::string without_two_extensions(std::string name) {
  for (int i = 0; i < 2; ++i) {
    const auto dot = name.rfind('.');
    // A dot at the front is kept, so a name such as ".p8" does not become empty.
    if (dot == std::string::npos || dot == 0) break;
    name.erase(dot);
  }
  return name;
}

}  // namespace

std::vector<StatItem> make_stat_items(const ActivityStats* stats, const MetadataMap* metadata) {
  std::vector<StatItem> items;
  if (!stats) return items;
  items.reserve(stats->carts.size());
  for (const auto& [key, entry] : stats->carts) {
    StatItem item;
    item.base_key = key;
    item.name = key;
    // A missing or empty title leaves the cart key as the name.
    if (metadata)
      if (auto it = metadata->find(key); it != metadata->end() && it->second.title && !it->second.title->empty())
        item.name = *it->second.title;
    item._sort_seconds = entry.seconds;
    item._sort_launches = entry.launches;
    item.author = stats_text(entry.seconds, entry.launches);
    item.sub_carts = entry.sub_carts;
    // The map is sorted, so this is the lowest file name.
    item.filename = entry.sub_carts.empty() ? key : entry.sub_carts.begin()->first;
    item.cart_id = is_integer_text(key) ? key : without_two_extensions(item.filename);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace library
