/*
 * Checks the cart metadata cache: how .nfo text is parsed, in which folder a cart's .nfo is looked
 * for, and what an enrichment run adds, keeps, publishes and saves. Most tests write .nfo files
 * and perhaps an earlier cache file, run the enrichment for a set of cart keys, and compare the
 * published map with the JSON on disk. The work happens on the shared worker pool, so they wait
 * until it is idle before reading a result. The last test instead keeps reading the map while the
 * worker is busy.
 */
#include "library/favourites_item.h"
#include "library/metadata_cache.h"
#include "library_fixture.h"
#include "platform/sys/log.h"
#include "platform/sys/ui_queue.h"
#include "platform/sys/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using library::ActivityStats;
using library::CartMetadata;
using library::MetadataCache;
using library::MetadataMap;

TEST(NfoText, PairsSplitAtFirstColonAndTrimmed) {
  // The first colon ends the key, so "title: a: b" keeps "a: b", and trimming also removes the
  // carriage return. The line without a colon and the blank line add nothing, while ":anonymous"
  // is stored under an empty key, which makes six entries.
  const auto f = MetadataCache::_parse_nfo_text(
      "title: a: b\r\n  author :  Bar \r\nno colon here\nmid:1\nmid: 2\nts:\n\nextra: kept\n:anonymous");
  EXPECT_EQ(f.at("title"), "a: b");
  EXPECT_EQ(f.at("author"), "Bar");
  EXPECT_EQ(f.at("mid"), "2");  // a later line replaces the earlier value
  EXPECT_EQ(f.at("ts"), "");
  EXPECT_EQ(f.at("extra"), "kept");
  EXPECT_EQ(f.at(""), "anonymous");
  EXPECT_EQ(f.size(), 6u);
  EXPECT_TRUE(MetadataCache::_parse_nfo_text("").empty());
  EXPECT_TRUE(MetadataCache::_parse_nfo("/nonexistent/x.nfo").empty());
}

class MetadataTest : public librarytest::LibraryTest {
 protected:
  // The path ends with a slash, so the tests append relative names to it directly.
  std::string bbs() { return MetadataCache::get_pico8_data_path(); }
  std::string cache_path() { return appdata() + "/cart_metadata.json"; }
  // Gives each key the same activity numbers, since the tests look only at which keys are present.
  static std::shared_ptr<const ActivityStats> stats_of(std::initializer_list<const char*> keys) {
    auto s = std::make_shared<ActivityStats>();
    for (const char* k : keys) s->carts[k] = {1, 3, {}};
    return s;
  }
  // Runs one enrichment to its end. Reading before the pool is idle could return the map from
  // before the run. The result is a copy, so a later run cannot change what a test holds.
  MetadataMap enrich(std::shared_ptr<const ActivityStats> stats) {
    MetadataCache::run_enrichment_async(stats);
    platform::WorkerPool::shared().wait_idle();
    return *MetadataCache::cached_metadata();
  }
};

TEST_F(MetadataTest, BbsFolderIsInPico8DataFolder) { EXPECT_EQ(bbs(), data_folder() + "/bbs/"); }

TEST_F(MetadataTest, NfoFoundInTheKeysSubfolder) {
  // The folder follows the key as for the carts themselves: five digits use the first digit,
  // shorter numbers "0", other text "carts". The "temp-" file is used only when the cart's own
  // .nfo is absent, and a file in another folder is not found.
  struct Case {
    const char* key;
    std::vector<std::pair<std::string, std::string>> files;  // relative to the BBS folder
    const char* title;                                        // nullptr: nothing found
  } cases[] = {
      {"12345", {{"1/12345.nfo", "title: In one"}}, "In one"},
      {"42", {{"0/42.nfo", "title: In zero"}}, "In zero"},
      {"celeste", {{"carts/celeste.nfo", "title: In carts"}}, "In carts"},
      {"celeste", {{"carts/temp-celeste.nfo", "title: Temp"}}, "Temp"},
      {"celeste", {{"carts/celeste.nfo", "title: Own"}, {"carts/temp-celeste.nfo", "title: Temp"}}, "Own"},
      {"42", {{"4/42.nfo", "title: Wrong folder"}}, nullptr},
      {"12345", {{"carts/12345.nfo", "title: Wrong folder"}}, nullptr},
  };
  for (const auto& c : cases) {
    // Keys repeat between cases, so a leftover file would decide the next one: an old
    // "carts/celeste.nfo" would hide the "temp-" file.
    std::filesystem::remove_all(bbs());
    for (const auto& [rel, text] : c.files) write(bbs() + rel, text);
    auto nfo = MetadataCache::_find_local_nfo(bbs(), c.key);
    if (c.title) {
      EXPECT_EQ(nfo["title"], c.title) << c.key;
    } else {
      EXPECT_TRUE(nfo.empty()) << c.key;
    }
  }
}

TEST_F(MetadataTest, CompleteEntryIsNotLookedUpAgain) {
  write(bbs() + "1/12345.nfo", "title: Foo\nauthor: Bar\nmid: 12345\n");
  platform::LogCapture capture;
  MetadataMap map = enrich(stats_of({"12345"}));
  // The .nfo has no lid, so the entry's lid is the cart key itself.
  EXPECT_EQ(map.at("12345"), (CartMetadata{"12345", "12345", "Foo", "Bar", std::nullopt, std::nullopt}));
  EXPECT_TRUE(capture.contains("MetadataCache: Queueing enrichment task..."));
  EXPECT_TRUE(capture.contains("MetadataCache: Enriched 12345 -> Foo"));
  EXPECT_TRUE(capture.contains("MetadataCache: Saved updated metadata."));

  const std::string bytes = read(cache_path());
  // Set back five hours so that even a rewrite with the same bytes would show up in the file time.
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(5);
  std::filesystem::last_write_time(cache_path(), old_time);
  write(bbs() + "1/12345.nfo", "title: Changed\nmid: 12345\n");
  // The first run's "Enriched" message would otherwise make the check for its absence fail.
  capture.clear();
  map = enrich(stats_of({"12345"}));
  EXPECT_EQ(map.at("12345").title, "Foo");
  EXPECT_TRUE(capture.contains("MetadataCache: No metadata changes."));
  EXPECT_FALSE(capture.contains("MetadataCache: Enriched"));
  EXPECT_EQ(read(cache_path()), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(cache_path()), old_time);
}

TEST_F(MetadataTest, EntryWithoutMidIsLookedUpAndSavedOnEveryRun) {
  // Without a mid the entry never counts as complete, so the second run looks it up and saves it
  // again although nothing differs. The lid given here replaces the cart key, and unknown names
  // are not stored.
  write(bbs() + "carts/celeste.nfo", "title: Celeste\nlid: celeste-7\nfoo: ignored\n");
  for (int run = 0; run < 2; ++run) {
    platform::LogCapture capture;
    MetadataMap map = enrich(stats_of({"celeste"}));
    EXPECT_EQ(map.at("celeste"), (CartMetadata{"celeste-7", std::nullopt, "Celeste", std::nullopt, std::nullopt,
                                               std::nullopt}));
    EXPECT_EQ(capture.count("MetadataCache: Enriched celeste -> Celeste"), 1) << run;
    EXPECT_TRUE(capture.contains("MetadataCache: Saved updated metadata.")) << run;
  }
}

TEST_F(MetadataTest, NewKeysGetEmptyEntriesAndOldEntriesStay) {
  // "gone" is not among the keys of this run and must survive it, while "broken" is not an object
  // and is dropped without spoiling the rest.
  write(cache_path(), R"({"gone": {"lid": "gone", "mid": "9", "title": "Old", "author": null, "ts": null, "catsub": null},
                          "broken": 5})");
  write(bbs() + "0/42.nfo", "author: Someone\n");  // no title
  platform::LogCapture capture;
  MetadataMap map = enrich(stats_of({"fresh", "42"}));
  EXPECT_EQ(map.at("gone"), (CartMetadata{"gone", "9", "Old", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(map.at("fresh"), (CartMetadata{"fresh", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt}));
  EXPECT_EQ(map.at("42").author, "Someone");
  EXPECT_FALSE(map.contains("broken"));
  EXPECT_TRUE(capture.contains("MetadataCache: Enriched 42 -> Unknown"));
  // What was published is what the file holds, written one tab per level.
  const std::string text = read(cache_path());
  EXPECT_EQ(MetadataCache::metadata_from_json_text(text), map);
  // Missing values are written as null, not left out, and the names come in alphabetical order.
  EXPECT_NE(text.find("\n\t\"fresh\": {\n\t\t\"author\": null,\n\t\t\"catsub\": null,\n\t\t\"lid\": \"fresh\","),
            std::string::npos)
      << text;
}

TEST_F(MetadataTest, UnreadableCacheStartsEmptyAndIsReplaced) {
  // Valid JSON but an array at the top level, so there are no entries to take over.
  write(cache_path(), "[not an object]");
  MetadataMap map = enrich(stats_of({"a"}));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(MetadataCache::metadata_from_json_text(read(cache_path())), map);
}

TEST_F(MetadataTest, NonUtf8NfoValuesStillSave) {
  // The byte \xe9 is not valid UTF-8 on its own, which JSON text requires. The map in memory keeps
  // it unchanged; in the file only the mid is checked, to show that the entry was saved.
  write(bbs() + "carts/odd.nfo", "title: caf\xe9\nmid: 1\n");
  MetadataMap map = enrich(stats_of({"odd"}));
  EXPECT_EQ(map.at("odd").title, "caf\xe9");
  EXPECT_EQ(MetadataCache::metadata_from_json_text(read(cache_path())).at("odd").mid, "1");
}

// The UI thread reads the shared map while a worker enriches a few hundred carts: every map it
// sees must be one that was published whole and never changes afterwards.
TEST_F(MetadataTest, UiThreadSeesOnlyWholeMaps) {
  constexpr int CARTS = 400;
  auto stats = std::make_shared<ActivityStats>();
  std::vector<std::string> keys;
  for (int i = 0; i < CARTS; ++i) {
    // Rotates through three kinds of key so that all the folder rules are used: 0 gives "10000" in
    // folder "1", 1 gives "1" in "0", and 2 gives "cart2" in "carts".
    std::string key = i % 3 == 0 ? std::to_string(10000 + i) : i % 3 == 1 ? std::to_string(i) : "cart" + std::to_string(i);
    keys.push_back(key);
    stats->carts[key] = {1, 3, {}};
    write(bbs() + library::bbs_subfolder(key) + "/" + key + ".nfo",
          "title: Title " + key + "\nauthor: Author " + key + "\nmid: " + std::to_string(i) + "\n");
  }
  // A cache from an earlier start: a third of the carts, none complete yet.
  MetadataMap earlier;
  for (int i = 0; i < CARTS; i += 3) earlier[keys[i]] = {keys[i], std::nullopt, "Stale", std::nullopt, std::nullopt, std::nullopt};
  write(cache_path(), MetadataCache::metadata_to_json_text(earlier));

  const auto before = MetadataCache::cached_metadata();
  // The cache is reached through static calls and the fixture clears only folders, so this map may
  // still hold what an earlier test published.
  const MetadataMap before_copy = *before;
  struct Seen {
    // Holding the pointer keeps the map alive, so its address cannot be reused and comparing
    // pointers reliably detects a new map.
    std::shared_ptr<const MetadataMap> map;
    MetadataMap copy;  // its content when first seen
  };
  std::vector<Seen> seen;

  MetadataCache::run_enrichment_async(stats);
  // Turns a run that never publishes into a failure instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    platform::drain_ui_queue();
    auto now = MetadataCache::cached_metadata();
    ASSERT_TRUE(now);
    if (seen.empty() || seen.back().map != now) seen.push_back({now, *now});
    // The size alone could also match a map whose entries were not yet looked up, so a filled mid
    // is required too.
    if (now->size() == static_cast<size_t>(CARTS) && now->begin()->second.mid) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  }
  platform::WorkerPool::shared().wait_idle();
  const auto final_map = MetadataCache::cached_metadata();

  ASSERT_EQ(final_map->size(), static_cast<size_t>(CARTS));
  for (int i = 0; i < CARTS; ++i) {
    const CartMetadata& e = final_map->at(keys[i]);
    EXPECT_EQ(e.title, "Title " + keys[i]);
    EXPECT_EQ(e.mid, std::to_string(i));
  }
  for (const auto& s : seen) {
    EXPECT_EQ(*s.map, s.copy) << "a published map changed";
    // Only three contents are legal: the map from before the run, the one loaded from the cache
    // file, and the finished one. A half-enriched map, with some titles still "Stale", equals none
    // of them, and this is also why at most three maps may be seen.
    const bool known = s.copy == before_copy || s.copy == earlier || s.copy == *final_map;
    EXPECT_TRUE(known) << "saw a map of " << s.copy.size() << " entries that was never published whole";
  }
  EXPECT_LE(seen.size(), 3u);
}

}  // namespace
