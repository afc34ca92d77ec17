/*
 * Checks how PICO-8 activity logs become launch counts and play seconds per cart, from a string
 * fed to the scanner up to a whole analysis on disk. AnalyzerTest writes a log and, where needed,
 * a statistics file, runs the analysis, then reads back the cached statistics and the saved file;
 * LookupTest builds on it to query carts. The scanner and part tests go without that fixture and
 * compare a log read in pieces with the same log read in one pass. Statistics are mostly compared
 * as JSON text. The cached statistics are reached through static functions, so they outlast a
 * single analysis and a test has to fill or replace them before relying on them.
 */
#include "library/activity_log_analyzer.h"
#include "library/activity_log_parts.h"
#include "library/metadata_cache.h"
#include "library_fixture.h"
#include "platform/sys/log.h"
#include "platform/sys/worker_pool.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace {

using library::ActivityLogAnalyzer;
using library::ActivityLogScanner;
using library::ActivityStats;
using library::CartEntry;
using library::PlayCounts;

// One expected sub-cart: base key, file name, launches, seconds.
struct Sub {
  // The base key is the cart's key in the statistics; several files may share one, as
  // celeste-2.p8.png and celeste-3.p8.png share "celeste".
  std::string base, file;
  // These belong to this file alone; the totals of the base cart are summed from them.
  std::int64_t launches, seconds;
};

// Builds statistics the way a count should leave them: cart totals are the sums over its files.
// The last analyzed time keeps its default, so a result that carries a real time must have it
// zeroed before the two are compared.
ActivityStats expected_stats(const std::vector<Sub>& subs) {
  ActivityStats s;
  for (const auto& sub : subs) {
    CartEntry& cart = s.carts[sub.base];
    cart.launches += sub.launches;
    cart.seconds += sub.seconds;
    // Assigned, not added: a file listed twice would raise the cart totals twice but keep only its
    // last sub-cart entry, so list each file once.
    cart.sub_carts[sub.file] = {sub.launches, sub.seconds};
  }
  return s;
}

// Comparing the JSON texts checks the time, the carts and their sub-carts in one step, and a
// failed expectation prints both sides in readable form.
std::string describe(const ActivityStats& s) { return ActivityLogAnalyzer::stats_to_json_text(s); }

class AnalyzerTest : public librarytest::LibraryTest {
 protected:
  std::string log_path() { return data_folder() + "/activity_log.txt"; }
  std::string stats_path() { return appdata() + "/activity_stats.json"; }
  void write_log(const std::string& text) { write(log_path(), text); }
  // Opened in binary mode so that line ends reach the log exactly as the test spells them; the log
  // must stay open-ended for later appends, as it is when PICO-8 goes on writing.
  void append_log(const std::string& text) {
    std::ofstream out(log_path(), std::ios::app | std::ios::binary);
    out << text;
  }
  // An analysis as the app runs it; the enrichment it starts is waited for.
  void analyze(bool force_reset = false) {
    ActivityLogAnalyzer::perform_analysis(force_reset);
    // Without this wait the enrichment could still be running while the test reads the metadata or
    // the captured log, or after the test has ended.
    platform::WorkerPool::shared().wait_idle();
  }
  // Hands out a copy, and empty statistics when none are cached. A test that must tell "none" from
  // "empty" asks cached_data itself.
  ActivityStats current() {
    auto data = ActivityLogAnalyzer::cached_data();
    return data ? *data : ActivityStats{};
  }
};

// ---------------------------------------------------------------------------------------------
// Counting one log from empty statistics.

struct CountCase {
  const char* name;
  std::string log;
  // An empty list means that the log must leave no cart at all, not even one with zero counts.
  std::vector<Sub> expected;
};

// Both stamps end in the space that separates stamp and path. That space matters: the 19
// characters alone are read as activity, not as a stamp.
const std::string T1 = "2024-01-31 18:05:09 ";
const std::string T2 = "2024-01-31 18:20:00 ";

// One unit is three seconds. A "p" or "r" starts or continues a run, "_" counts only inside a run,
// and other characters end it. In "ppp__e_p" the first five characters count, "e" ends the run,
// the next "_" counts nothing and the last "p" counts one: 6 units, 18 seconds.
const CountCase COUNT_CASES[] = {
    {"jelpi", T1 + "/home/pico/carts/jelpi-3.p8\nppp__e_p", {{"jelpi", "jelpi-3.p8", 1, 18}}},
    {"run_goes_on_over_lines_and_blank_lines", T1 + "/c/a.p8\npp\n   \n\n__\n", {{"a", "a.p8", 1, 12}}},
    {"leading_space_ends_the_run", T1 + "/c/a.p8\npp\n __\n", {{"a", "a.p8", 1, 6}}},
    {"underscore_before_p_counts_nothing", T1 + "/c/a.p8\n__p_x_\n", {{"a", "a.p8", 1, 6}}},
    // PICO-8 0.2.7 marks running time with "r" where earlier versions wrote "p".
    {"r_counts_as_p", T1 + "/c/a.p8\n__r_p_rx_r\n", {{"a", "a.p8", 1, 18}}},
    {"r_and_p_mixed_past_a_word", T1 + "/c/a.p8\nprprpr_p_r\n", {{"a", "a.p8", 1, 30}}},
    {"untitled_stops_counting", T1 + "/c/a.p8\np\n" + T2 + "/home/untitled.p8\nppp\n", {{"a", "a.p8", 1, 3}}},
    {"stamp_without_path_stops_counting", T1 + "/c/a.p8\np\n" + T2 + "\nppp\n", {{"a", "a.p8", 1, 3}}},
    {"nineteen_char_stamp_is_activity", T1 + "/c/a.p8\npp\n2024-01-31 18:06:00\npp\n", {{"a", "a.p8", 1, 12}}},
    {"sub_carts_share_a_base",
     T1 + "/c/celeste-2.p8.png\np\n" + T2 + "/c/celeste-3.p8.png\npp\n",
     {{"celeste", "celeste-2.p8.png", 1, 3}, {"celeste", "celeste-3.p8.png", 1, 6}}},
    {"carriage_returns_dropped_everywhere", T1 + "/c/a.p8\r\np\r_\r\n", {{"a", "a.p8", 1, 6}}},
    {"backslash_paths", T1 + "C:\\pico\\carts\\b-12.p8\np\n", {{"b", "b-12.p8", 1, 3}}},
    {"spaces_in_path_and_between_fields",
     "2024-01-31 18:05:09    /Users/x/Application Support/Pico8 AGD Y1/bodo_agd_y1.p8  \t\npp\n",
     {{"bodo_agd_y1", "bodo_agd_y1.p8", 1, 6}}},
    {"activity_before_any_stamp_is_ignored", "pppp\n" + T1 + "/c/a.p8\np\n", {{"a", "a.p8", 1, 3}}},
    {"relaunch_counts_each_stamp", T1 + "/c/a.p8\np\n" + T2 + "/c/a.p8\np\n", {{"a", "a.p8", 2, 6}}},
    {"path_ending_in_separator_names_no_cart", T1 + "/c/carts/\npp\n", {}},
    {"impossible_date_counts_nothing", "2024-02-30 10:00:00 /c/b.p8\npp\n" + T1 + "/c/a.p8\np\n", {{"a", "a.p8", 1, 3}}},
    {"empty_base_key_names_no_cart", T1 + "/c/-3.p8\npp\n" + T2 + "/c/.p8.png\npp\n", {}},
};

class CountTest : public AnalyzerTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, CountsLaunchesAndPlayUnits) {
  write_log(GetParam().log);
  analyze();
  const ActivityStats got = current();
  // The time is replaced by 0 because expected_stats sets none; only the carts are under test
  // here.
  EXPECT_EQ(describe(expected_stats(GetParam().expected)), describe(ActivityStats{0, got.carts}));
  // What is counted is also what the statistics file holds.
  EXPECT_EQ(describe(ActivityLogAnalyzer::stats_from_json_text(read(stats_path()))), describe(got));
}

// The case name becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Logs, CountTest, ::testing::ValuesIn(COUNT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyzerTest, JelpiLogGivesStampTimeAndTabIndentedFile) {
  write_log(T1 + "/home/pico/carts/jelpi-3.p8\nppp__e_p\n");
  analyze();
  // The stamp is converted as UTC: 18:05:09 on 2024-01-31 is 1706724309, whatever the time zone of
  // the machine.
  EXPECT_EQ(current().last_analyzed_time, 1706724309);
  const std::string text = read(stats_path());
  // Pins the layout as well as the values: one tab per level and a space after the colon.
  EXPECT_NE(text.find("\n\t\"carts\": {\n\t\t\"jelpi\": {\n\t\t\t\"launches\": 1,"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\t\"last_analyzed_time\": 1706724309"), std::string::npos) << text;
}

TEST_F(AnalyzerTest, LastAnalyzedTimeIsTheLastStampNotTheLargest) {
  // The second stamp is a month older than the first. It still becomes the saved time, 1704067200
  // for 2024-01-01 00:00:00, and both carts are counted, since within one run stamps are compared
  // with the saved time and not with each other.
  write_log("2024-02-01 10:00:00 /c/a.p8\np\n2024-01-01 00:00:00 /c/b.p8\np\n");
  analyze();
  EXPECT_EQ(current().last_analyzed_time, 1704067200);
  EXPECT_EQ(current().carts.size(), 2u);
}

TEST(StampConversion, DatesAcrossLeapYearsAndCenturies) {
  struct Case {
    const char* stamp;
    // Seconds since 1970 in UTC. The first case is one day and one second, 86400 + 1; the second
    // lies one second before the year 2000; the third needs 2000 to be a leap year, which the rule
    // for years divisible by 400 makes it.
    std::int64_t unix;
  } cases[] = {{"1970-01-02 00:00:01", 86401},
               {"1999-12-31 23:59:59", 946684799},
               {"2000-02-29 12:00:00", 951825600},
               {"2026-04-15 14:03:11", 1776261791}};
  for (const auto& c : cases) {
    ActivityStats stats;
    ActivityLogScanner scanner(stats, -1);
    // The table holds bare 19-character stamps, so the separating space is added here; without it
    // the line would not be a stamp.
    scanner.feed(std::string(c.stamp) + " /c/a.p8\n");
    scanner.finish();
    EXPECT_EQ(scanner.last_line_time(), c.unix) << c.stamp;
  }
}

// ---------------------------------------------------------------------------------------------
// Incremental analyses.

TEST_F(AnalyzerTest, SecondRunOnUnchangedLogAddsNothingAndLeavesTheFile) {
  write_log(T1 + "/c/jelpi-3.p8\nppp__e_p\n" + T2 + "/c/celeste-2.p8.png\npp\n");
  analyze();
  const ActivityStats first = current();
  const std::string bytes = read(stats_path());
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(5);
  // Moving the file's time five hours back makes any rewrite visible, even one that writes the
  // same bytes within the clock resolution of the file system.
  std::filesystem::last_write_time(stats_path(), old_time);

  // The saved time now equals the last stamp, T2. Only later stamps are new, so neither cart is
  // counted again.
  analyze();
  EXPECT_EQ(describe(current()), describe(first));
  EXPECT_EQ(read(stats_path()), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(stats_path()), old_time);
}

TEST_F(AnalyzerTest, ActivityAppendedUnderCountedStampIsNeverCounted) {
  write_log(T1 + "/c/a.p8\npp\n");
  analyze();
  ASSERT_EQ(current().carts.at("a").seconds, 6);

  // These units follow the stamp T1, which the first run has already counted. Progress is kept as
  // a stamp time, so everything under T1 is passed over and the total stays at 6 seconds instead
  // of growing to 18.
  append_log("pppp\n");
  analyze();
  EXPECT_EQ(current().carts.at("a").seconds, 6);
  EXPECT_EQ(current().carts.at("a").launches, 1);

  // T2 is later than the saved time, so counting starts again here: the base "a" gains a second
  // file and reaches 2 launches and 9 seconds.
  append_log(T2 + "/c/a-2.p8\np\n");
  analyze();
  EXPECT_EQ(describe(ActivityStats{0, current().carts}),
            describe(expected_stats({{"a", "a.p8", 1, 6}, {"a", "a-2.p8", 1, 3}})));
  EXPECT_EQ(current().last_analyzed_time, 1706725200);
}

TEST_F(AnalyzerTest, ResetCountsTheWholeLogAfresh) {
  write_log(T1 + "/c/a.p8\npp\n");
  analyze();
  // The reset removes the file and leaves empty statistics in the cache instead of none. The
  // lookup below goes by file name, so it would also show an index that still answered from the
  // old counts.
  ActivityLogAnalyzer::reset_statistics();
  EXPECT_FALSE(std::filesystem::exists(stats_path()));
  ASSERT_TRUE(ActivityLogAnalyzer::cached_data());
  EXPECT_TRUE(ActivityLogAnalyzer::cached_data()->carts.empty());
  EXPECT_EQ(ActivityLogAnalyzer::get_cart_stats("", "a.p8", "a"), PlayCounts{});

  // With the saved time gone, the stamp T1 counts as new again, which brings back the same 1
  // launch and 6 seconds.
  analyze();
  EXPECT_EQ(current().carts.at("a").launches, 1);
  EXPECT_EQ(current().carts.at("a").seconds, 6);
}

TEST_F(AnalyzerTest, ForceResetIgnoresSavedStatistics) {
  // The saved time equals the stamp T1. Were this file used, the log would hold nothing new and
  // "old" would remain; the expected result has only "a", so both the carts and the time must have
  // been ignored.
  write(stats_path(), R"({"last_analyzed_time": 1706724309, "carts": {"old": {"launches": 9, "seconds": 9}}})");
  write_log(T1 + "/c/a.p8\npp\n");
  platform::LogCapture capture;
  analyze(true);
  EXPECT_TRUE(capture.contains("ActivityLogAnalyzer: FORCE RESET is ON. Ignoring saved stats."));
  EXPECT_EQ(describe(ActivityStats{0, current().carts}), describe(expected_stats({{"a", "a.p8", 1, 6}})));
}

// ---------------------------------------------------------------------------------------------
// Statistics file contents and failures.

struct LoadCase {
  const char* name;
  std::string file;
  std::int64_t last_analyzed_time;
  std::int64_t launches;  // of cart "a", -1 when it must be absent
  std::int64_t seconds;
  size_t sub_carts;
};

// A count is taken only from a whole number that fits 64 signed bits: 5.0 reads as 5, while 5.5,
// the string "6", 18446744073709551615 and 1e300 read as 0. A bad value costs only itself, so the
// cart stays present with zeros, and text that is no JSON object gives empty statistics.
const LoadCase LOAD_CASES[] = {
    {"not_json", "{\"carts\": ", 0, -1, 0, 0},
    {"top_level_array", "[1, 2]", 0, -1, 0, 0},
    {"integers", R"({"last_analyzed_time": 5, "carts": {"a": {"launches": 2, "seconds": 6, "sub_carts": {"a.p8": {"launches": 2, "seconds": 6}}}}})", 5, 2, 6, 1},
    {"reals_with_zero_fraction", R"({"last_analyzed_time": 5.0, "carts": {"a": {"launches": 2.0, "seconds": 6.0}}})", 5, 2, 6, 0},
    {"reals_with_fraction_read_as_zero", R"({"last_analyzed_time": 5.5, "carts": {"a": {"launches": 2.5, "seconds": "6"}}})", 0, 0, 0, 0},
    {"missing_counts_and_bad_sub_carts", R"({"carts": {"a": {"sub_carts": [1]}}})", 0, 0, 0, 0},
    {"huge_counts_are_not_wrapped", R"({"carts": {"a": {"launches": 18446744073709551615, "seconds": 1e300}}})", 0, 0, 0, 0},
    {"carts_not_an_object", R"({"last_analyzed_time": 7, "carts": 3})", 7, -1, 0, 0},
};

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, ReadsWhatTheFileHolds) {
  const auto& c = GetParam();
  ActivityStats s = ActivityLogAnalyzer::stats_from_json_text(c.file);
  EXPECT_EQ(s.last_analyzed_time, c.last_analyzed_time);
  // A negative count in the table stands for "no such cart", which differs from a cart that is
  // present with zero counts.
  if (c.launches < 0) {
    EXPECT_FALSE(s.carts.contains("a"));
  } else {
    ASSERT_TRUE(s.carts.contains("a"));
    EXPECT_EQ(s.carts.at("a").launches, c.launches);
    EXPECT_EQ(s.carts.at("a").seconds, c.seconds);
    EXPECT_EQ(s.carts.at("a").sub_carts.size(), c.sub_carts);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadTest, ::testing::ValuesIn(LOAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged statistics file is kept aside (an earlier one is never replaced) and logged, and the
// analysis starts from empty.
TEST_F(AnalyzerTest, BrokenStatisticsFileIsKeptAsideAndCountingStartsAfresh) {
  // Collects the paths of the files set aside so far. It is called after the loop, when both
  // rounds have left theirs.
  auto kept = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(appdata()))
      if (e.path().filename().string().rfind("activity_stats.json.bad-", 0) == 0) names.push_back(e.path().string());
    return names;
  };
  // Two kinds of damage: the first is not JSON at all, the second is valid JSON whose top level is
  // not an object. In the first literal the "g" ends the hex escape, so the string starts with the
  // single byte 1.
  for (const std::string damage : {"\x01garbage", "[\"a top-level array\"]"}) {
    SCOPED_TRACE(damage);
    write(stats_path(), damage);
    write_log(T1 + "/c/a.p8\np\n");
    platform::LogCapture log;
    analyze();
    EXPECT_EQ(current().carts.at("a").seconds, 3);
    EXPECT_EQ(ActivityLogAnalyzer::stats_from_json_text(read(stats_path())).carts.at("a").seconds, 3);
    EXPECT_TRUE(log.contains("ActivityLogAnalyzer: activity_stats.json is damaged, kept as " + stats_path() + ".bad-"));
  }
  const auto names = kept();
  ASSERT_EQ(names.size(), 2u) << "the second damaged file replaced the first";
  std::vector<std::string> contents = {read(names[0]), read(names[1])};
  // A directory is listed in no set order, so the contents are sorted before they are compared.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"\x01garbage", "[\"a top-level array\"]"}));
}

TEST_F(AnalyzerTest, CountsNearTheLimitDoNotOverflow) {
  // The file holds no time, so the log's stamp counts as new. One launch on top of the maximum,
  // and 9 seconds on top of the maximum less one, would both overflow; the sums must stop at the
  // maximum instead of wrapping to negative values.
  write(stats_path(), R"({"carts": {"a": {"launches": 9223372036854775807, "seconds": 9223372036854775806,
        "sub_carts": {"a.p8": {"launches": 9223372036854775807, "seconds": 9223372036854775806}}}}})");
  write_log(T1 + "/c/a.p8\nppp\n");
  analyze();
  EXPECT_EQ(current().carts.at("a").launches, INT64_MAX);
  EXPECT_EQ(current().carts.at("a").seconds, INT64_MAX);
}

TEST_F(AnalyzerTest, MissingLogKeepsLoadedStatisticsAndStartsNoEnrichment) {
  // The text is on one line, unlike the tab-indented form that a save produces, so comparing bytes
  // at the end shows even a rewrite with equal values.
  const std::string file = R"({"last_analyzed_time": 3, "carts": {"a": {"launches": 1, "seconds": 3}}})";
  write(stats_path(), file);
  platform::LogCapture capture;
  analyze();
  EXPECT_TRUE(capture.contains("ActivityLogAnalyzer: Log file not found at: " + log_path()));
  EXPECT_FALSE(capture.contains("MetadataCache: Queueing enrichment task..."));
  EXPECT_EQ(current().carts.at("a").launches, 1);
  EXPECT_EQ(read(stats_path()), file);
}

TEST_F(AnalyzerTest, UnopenableLogIsReported) {
  // The path exists, so this takes another way than a missing log: the open fails, with its own
  // message. Even so the cache must hold statistics afterwards, and no statistics file may be
  // written.
  std::filesystem::create_directories(log_path());  // a folder where the log should be
  platform::LogCapture capture;
  analyze();
  EXPECT_TRUE(capture.contains("ActivityLogAnalyzer: Failed to open log file."));
  EXPECT_FALSE(capture.contains("--- PICO-8 Activity Report ---"));
  ASSERT_TRUE(ActivityLogAnalyzer::cached_data());
  EXPECT_FALSE(std::filesystem::exists(stats_path()));
}

TEST_F(AnalyzerTest, FailedSaveKeepsCountsAndNextRunCountsTheSameLinesOnce) {
  write_log(T1 + "/c/a.p8\npp\n");
  // The data directory cannot be created: a file stands in its way.
  std::filesystem::create_directories(std::filesystem::path(appdata()).parent_path());
  // A plain file at the directory's path makes the save fail after the counting is done, so the
  // counts live only in memory.
  write(appdata(), "in the way");
  analyze();
  EXPECT_EQ(current().carts.at("a").seconds, 6);

  std::filesystem::remove(appdata());
  // No statistics file exists at this point, so the whole log is read again. Adding it to the
  // counts still in memory would give 12 seconds and 2 launches.
  analyze();
  EXPECT_EQ(current().carts.at("a").seconds, 6);
  EXPECT_EQ(current().carts.at("a").launches, 1);
}

TEST_F(AnalyzerTest, SuccessfulAnalysisReportsAndStartsEnrichment) {
  write_log(T1 + "/c/jelpi-3.p8\np\n");
  platform::LogCapture capture;
  analyze();
  EXPECT_TRUE(capture.contains("ActivityLogAnalyzer: Starting analysis..."));
  EXPECT_TRUE(capture.contains("--- PICO-8 Activity Report ---"));
  EXPECT_TRUE(capture.contains("MetadataCache: Queueing enrichment task..."));
  // Can be read at once because analyze waits for the worker pool, where the enrichment runs.
  auto meta = library::MetadataCache::cached_metadata();
  ASSERT_TRUE(meta->contains("jelpi"));
  EXPECT_EQ(meta->at("jelpi").lid, "jelpi");
}

// ---------------------------------------------------------------------------------------------
// Base keys and lookups.

TEST(BaseCartName, StripsSuffixThenOneNumberedHyphen) {
  // One suffix is removed, then one hyphen followed only by digits. "jelpi-3-1.p8" loses ".p8" and
  // "-1" and keeps "-3"; "mycart-2b" and "cart-" have no purely numeric ending and stay. The
  // suffix is matched by case, and "-3.p8" leaves an empty key, which the counting takes as no
  // cart.
  const std::pair<const char*, const char*> cases[] = {
      {"jelpi-3.p8", "jelpi"},     {"jelpi-3-1.p8", "jelpi-3"}, {"celeste-2.p8.png", "celeste"},
      {"12345.p8.png", "12345"},   {"mycart-2b.p8", "mycart-2b"}, {"cart-007.p8", "cart"},
      {"cart-.p8", "cart-"},       {"a.P8", "a.P8"},           {"x.p8.png.p8", "x.p8.png"},
      {"foo.png", "foo.png"},      {"celeste-2", "celeste"},   {"-3.p8", ""},
      {"", ""},
  };
  for (const auto& [file, base] : cases) EXPECT_EQ(ActivityLogAnalyzer::_get_base_cart_name(file), base) << file;
}

// Starts from saved statistics plus a log with one stamp already counted and one new, so lookups
// meet loaded and freshly counted carts together. "odd.p8" and "777" have no sub-carts, so they
// can be found only as keys of the cart table.
class LookupTest : public AnalyzerTest {
 protected:
  void SetUp() override {
    AnalyzerTest::SetUp();
    write(stats_path(), R"({"last_analyzed_time": 1706724309, "carts": {
      "celeste": {"launches": 3, "seconds": 30, "sub_carts": {
          "celeste-2.p8.png": {"launches": 2, "seconds": 20}, "celeste-3.p8.png": {"launches": 1, "seconds": 10}}},
      "12345": {"launches": 1, "seconds": 6, "sub_carts": {"12345.p8.png": {"launches": 1, "seconds": 6}}},
      "odd.p8": {"launches": 5, "seconds": 50},
      "777": {"launches": 7, "seconds": 70}}})");
    // T1 equals the saved time, so its celeste launch is not added and celeste stays at 3 launches
    // and 30 seconds. T2 is later and brings in newcart with 1 launch and 6 seconds.
    write_log(T1 + "/c/celeste-2.p8.png\n" + T2 + "/c/newcart-4.p8\npp\n");
    analyze();
  }
};

// A file or cart id only leads to the cart; the answer is the cart's total. celeste-3.p8.png has 1
// launch and 10 seconds of its own, yet asking for it gives 3 and 30. A rule that finds nothing
// passes on to the next, and when none matches the answer is zeros.
TEST_F(LookupTest, FirstMatchingRuleAnswersForTheWholeCart) {
  struct Case {
    const char *cart_id, *filename, *base_key;
    PlayCounts want;
  } cases[] = {
      {"", "", "celeste", {3, 30}},                       // base key
      {"", "celeste-3.p8.png", "", {3, 30}},              // file name through the index, whole cart
      {"", "/sdcard/x/celeste-3.p8.png", "", {3, 30}},    // only the last path component
      {"", "C:\\x\\celeste-3.p8.png", "", {3, 30}},
      {"12345", "", "", {1, 6}},                          // cart id + .p8.png through the index
      {"", "odd.p8", "", {5, 50}},                        // file name as a key
      {"777", "", "", {7, 70}},                           // cart id as a key
      {"777", "celeste-2.p8.png", "odd.p8", {5, 50}},     // base key comes first
      {"777", "celeste-2.p8.png", "nokey", {3, 30}},      // then the file name
      {"12345", "unknown.p8", "", {1, 6}},                // then the cart id
      {"", "newcart-4.p8", "", {1, 6}},                   // counted by this analysis, found at once
      {"", "", "missing", {0, 0}},
      {"99", "nothing.p8", "nokey", {0, 0}},
      {"", "", "", {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ActivityLogAnalyzer::get_cart_stats(c.cart_id, c.filename, c.base_key), c.want)
        << c.cart_id << " / " << c.filename << " / " << c.base_key;
}

TEST_F(LookupTest, NoStatisticsAnswersZeros) {
  // No statistics at all must answer like empty ones, since a lookup may come before the first
  // analysis.
  ActivityLogAnalyzer::set_cached_data(nullptr);
  EXPECT_EQ(ActivityLogAnalyzer::get_cart_stats("", "", "celeste"), PlayCounts{});
  EXPECT_EQ(ActivityLogAnalyzer::get_cart_stats("", "celeste-2.p8.png"), PlayCounts{});
  ActivityLogAnalyzer::set_cached_data(std::make_shared<const ActivityStats>());
  EXPECT_EQ(ActivityLogAnalyzer::get_cart_stats("777", ""), PlayCounts{});
  // Statistics replaced behind the index: it still names celeste, which they no longer hold.
  ActivityLogAnalyzer::set_cached_data(std::make_shared<const ActivityStats>(expected_stats({{"zzz", "zzz.p8", 1, 3}})));
  EXPECT_EQ(ActivityLogAnalyzer::get_cart_stats("", "celeste-2.p8.png"), PlayCounts{});
  // A base key is looked up in the statistics themselves, so it finds the new cart although the
  // index was built for the old ones.
  EXPECT_EQ(ActivityLogAnalyzer::get_cart_stats("", "", "zzz"), (PlayCounts{1, 3}));
}

// ---------------------------------------------------------------------------------------------
// Reading in pieces, long lines and PICO-8's own log.

const std::string MIXED_LOG =
    "\n" + T1 + "/c/jelpi-3.p8\r\nppp__e_p\r\n  \n__pp\n" + T2 + "/home/untitled.p8\nppp\n" +
    "2024-01-31 18:30:00 /x y/celeste-2.p8.png\n_p_p__ x_p\n2024-01-31 18:31:00\n2024-01-31 18:32:00 \np\n" +
    "2024-01-31 18:33:00 C:\\c\\celeste-3.p8.png\n" + std::string(300, 'p') + "\n" + "pp_r";

// Feeds the log to a fresh scanner in pieces of the given size, which must be at least 1 or the
// loop would not advance. Only stamps later than "since" are counted.
ActivityStats scan(const std::string& log, size_t piece, std::int64_t since, size_t max_line,
                   std::int64_t* last = nullptr) {
  ActivityStats stats;
  ActivityLogScanner scanner(stats, since, max_line);
  // The view's substr shortens the last piece when less than a full one is left, so the size need
  // not divide the log's length.
  for (size_t i = 0; i < log.size(); i += piece) scanner.feed(std::string_view(log).substr(i, piece));
  // Needed for a log without a final line feed: MIXED_LOG ends in "pp_r", which might otherwise
  // stay pending as an unfinished line.
  scanner.finish();
  if (last) *last = scanner.last_line_time();
  return stats;
}

TEST(ScannerPieces, ResultDoesNotDependOnHowTheLogIsCut) {
  // With line feeds only, activity lines take the road that counts and finds the line's end in
  // one pass; a piece holding a carriage return takes the other.
  std::string lf_only = MIXED_LOG;
  std::erase(lf_only, '\r');
  for (const std::string* log : std::initializer_list<const std::string*>{&MIXED_LOG, &lf_only}) {
    for (size_t max_line : {size_t{32}, size_t{64}, ActivityLogScanner::DEFAULT_MAX_LINE}) {
      std::int64_t whole_last = 0;
      // Taken anew for each limit, because the limit on line length can decide whether a stamp
      // line still names its cart. Only the size of the pieces must make no difference.
      const ActivityStats whole = scan(*log, log->size(), 0, max_line, &whole_last);
      // Size 1 cuts at every position; 19 and 20 are the lengths of a stamp without and with its
      // space, so cuts fall right where a line is recognised.
      for (size_t piece : {1, 2, 3, 7, 19, 20, 64, 333}) {
        std::int64_t last = 0;
        EXPECT_EQ(describe(scan(*log, piece, 0, max_line, &last)), describe(whole))
            << "piece " << piece << " max_line " << max_line << (log == &lf_only ? " LF only" : " CRLF");
        EXPECT_EQ(last, whole_last);
      }
    }
  }
  // Both roads count the same.
  EXPECT_EQ(describe(scan(lf_only, lf_only.size(), 0, ActivityLogScanner::DEFAULT_MAX_LINE)),
            describe(scan(MIXED_LOG, MIXED_LOG.size(), 0, ActivityLogScanner::DEFAULT_MAX_LINE)));
  // Checked by hand: jelpi has 6 units in "ppp__e_p" and 4 in "__pp", whose run is carried over
  // the blank line, so 30 seconds. celeste-2 has 5 units, then 1 after the "x", so 18. celeste-3
  // has 300 + 4 units, so 912. The untitled cart and the stamp without a path add nothing.
  ActivityStats whole = scan(MIXED_LOG, MIXED_LOG.size(), 0, ActivityLogScanner::DEFAULT_MAX_LINE);
  EXPECT_EQ(describe(ActivityStats{0, whole.carts}),
            describe(expected_stats({{"jelpi", "jelpi-3.p8", 1, 30},
                                     {"celeste", "celeste-2.p8.png", 1, 18},
                                     {"celeste", "celeste-3.p8.png", 1, 912}})));  // "pp_r": r runs on too
}

TEST(ScannerPieces, LongActivityLineIsCountedWholeAndLongStampNamesNoCart) {
  // The 200000 "p" and 100000 "_" form one run of 300000 units; "x" ends it, so the two
  // underscores after it count nothing. The line spans many pieces, so the run has to survive from
  // one feed to the next.
  const std::string long_run = std::string(200000, 'p') + std::string(100000, '_') + "x__";
  ActivityStats stats = scan(T1 + "/c/a.p8\n" + long_run + "\n", 4096, 0, ActivityLogScanner::DEFAULT_MAX_LINE);
  EXPECT_EQ(stats.carts.at("a").seconds, 300000 * 3);

  std::int64_t last = 0;
  // Too long to name a cart, but still a stamp: it ends the counting for "a", whose seconds stay
  // at 3 although "pp" follows, and it still sets the last time to T2.
  const std::string long_stamp = T2 + "/" + std::string(100000, 'd') + "/b.p8";
  stats = scan(T1 + "/c/a.p8\np\n" + long_stamp + "\npp\n", 4096, 0, ActivityLogScanner::DEFAULT_MAX_LINE, &last);
  EXPECT_EQ(describe(ActivityStats{0, stats.carts}), describe(expected_stats({{"a", "a.p8", 1, 3}})));
  EXPECT_EQ(last, 1706725200);
}

// The counting works on 32, 16 and 8 characters at a time and then one by one: random lines of
// every length against the rule applied character by character; and enough carts (with dates
// changing between stamps) that the table of known names grows several times.
TEST(ScannerPieces, WideCountingMatchesTheRuleCharacterByCharacter) {
  // The standard fixes this engine's output for a given seed, so every run tests the same log and
  // a failure can be repeated.
  std::mt19937 rng(7);
  const char chars[] = "pr_x _\tp";
  std::string log;
  std::map<std::string, std::int64_t> expected;  // file -> seconds
  std::int64_t day = 1;
  for (int cart = 0; cart < 2000; ++cart) {
    char stamp[32];
    // Days stay within 1 to 28, so each date exists in its month; an impossible date would make
    // its cart count nothing and break the comparison.
    std::snprintf(stamp, sizeof stamp, "2024-%02d-%02d 1%d:00:00 ", int(1 + (day / 28) % 12), int(1 + day % 28),
                  cart % 10);
    if (cart % 7 == 0) ++day;
    const std::string file = "c" + std::to_string(cart) + ".p8";
    log += std::string(stamp) + "/carts/" + file + "\n";
    bool run = false;
    std::int64_t units = 0;
    for (int l = 0; l < 2; ++l) {
      // Lengths run from 1 to 97, that is up to three blocks of 32 and one character more, so each
      // block width and the one-by-one tail come into play.
      const int len = 1 + int(rng() % 97);
      std::string line = "p";  // never a line of white space alone
      for (int i = 1; i < len; ++i) line += chars[rng() % (sizeof chars - 1)];
      for (char c : line) {
        // The plain form of the rule: "pr_x_" gives 3 units, because "x" ends the run and the
        // second "_" finds none to continue.
        run = c == 'p' || c == 'r' || (c == '_' && run);
        units += run;
      }
      log += line + "\n";
    }
    expected[file] = units * ActivityLogAnalyzer::UNIT_SECONDS;
  }
  const ActivityStats stats = scan(log, 4096, 0, ActivityLogScanner::DEFAULT_MAX_LINE);
  ASSERT_EQ(stats.carts.size(), expected.size());
  for (const auto& [file, seconds] : expected) {
    // Dropping the three characters of ".p8" gives the base key, as these names have no hyphen and
    // number.
    const std::string base = file.substr(0, file.size() - 3);
    ASSERT_TRUE(stats.carts.count(base)) << file;
    EXPECT_EQ(stats.carts.at(base).seconds, seconds) << file;
    EXPECT_EQ(stats.carts.at(base).launches, 1) << file;
  }
}

TEST(RealLog, Pico8_0_2_7LogWithSpacesInPaths) {
  const std::string path = testsupport::shared_testdata("userdata/ud_1glizda_activity_log.txt");
  ActivityStats stats;
  // The last stamp comes back as the result; the time inside the statistics is left alone, which
  // is why they can be compared below without zeroing it.
  auto last = ActivityLogAnalyzer::_analyze_log(path, stats, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, 1776261791);  // 2026-04-15 14:03:11, the last stamp
  // This PICO-8 writes "r" for running time (with "_", "i", "c", "m", "t" and ".") and never "p":
  // 151 units of play, each line's leading space ending the run before it.
  EXPECT_EQ(describe(stats), describe(expected_stats({{"bodo_agd_y1", "bodo_agd_y1.p8", 11, 453}})));

  // From the stamp 2026-04-15 13:29:19 on, only the four later launches and their play are new.
  ActivityStats later;
  // The given time is itself a stamp in the log and counts as already seen; only later stamps are
  // new. Their 60 seconds are 20 units.
  ASSERT_TRUE(ActivityLogAnalyzer::_analyze_log(path, later, 1776259759));
  EXPECT_EQ(later.carts.at("bodo_agd_y1").launches, 4);
  EXPECT_EQ(later.carts.at("bodo_agd_y1").seconds, 60);
}

}  // namespace

// A large log is read in parts at once, cut before stamp lines: the sums, the saved totals they
// add to and the last stamp are those of one pass, wherever the cuts fall. The log mixes what
// cuts must respect: CRLF lines, runs carried over blank lines, stamp-like lines that hold a
// carriage return or are too short, stamps already counted, lines longer than a read.
TEST(LogParts, PartsCountAsOnePass) {
  std::mt19937 rng(11);
  const char chars[] = "pr_x _p.";
  std::string log;
  for (int i = 0; i < 3000; ++i) {
    char stamp[32];
    // Month, day, hour and minute are all derived from i, so these stamps rise steadily and the
    // dates exist. For i = 1080 the result is 2024-04-25 18:00:00.
    std::snprintf(stamp, sizeof stamp, "2024-%02d-%02d %02d:%02d:00", 1 + i / 280, 1 + (i / 10) % 28, (i / 60) % 24, i % 60);
    const std::string eol = i % 5 == 0 ? "\r\n" : "\n";
    log += std::string(stamp) + " /carts/c" + std::to_string(rng() % 40) + (i % 3 ? ".p8" : "-2.p8.png") + eol;
    // Lines that look like stamps to a careless cut: too short; a stamp's "-" and ":" only
    // before the scanner drops its carriage return; and one that is a stamp only after it.
    if (i % 3 == 0) log += "1234-67890123:56789\n";
    // In the raw bytes the "-" is at offset 4 and the ":" at 13, as in a stamp. Once the carriage
    // return is dropped the ":" moves to 12 and the line is activity.
    if (i % 3 == 1) log += "1234-\r7890123:56789012345 /c/x.p8\n";
    // The reverse case: the raw line starts one byte early, but without the carriage return it is
    // a full stamp for "y". Its January date also makes the times in the log go backwards.
    if (i % 3 == 2) log += "\r2024-01-31 12:00:00 /c/y.p8\n";
    for (int l = 0, lines = int(rng() % 3); l <= lines; ++l) {
      // Every 500th stamp gets lines of 70000 characters, the others lines of 1 to 120.
      const int len = i % 500 == 0 ? 70000 : 1 + int(rng() % 120);
      std::string line = i % 7 == 0 ? " " : "";
      for (int k = 0; k < len; ++k) line += chars[rng() % (sizeof chars - 1)];
      // After every second line a blank one follows, over which a run must be carried, also when a
      // cut falls nearby.
      log += line + (l % 2 ? "\n\n" : eol);
    }
  }
  const std::string path = testsupport::make_temp_dir("parts") + "/activity_log.txt";
  testsupport::write_file(path, log);

  // 1714000000 is 2024-04-24 23:06:40, so of the steadily rising stamps those from i = 1080 on are
  // new, and parts that begin in the old stretch must leave their activity out.
  for (std::int64_t since : {std::int64_t{0}, std::int64_t{1714000000}}) {
    // These totals must enter the sum once. If each part started from them, the launches and
    // seconds of c1 would grow with the number of parts.
    ActivityStats one = expected_stats({{"c1", "c1.p8", 5, 30}});  // saved totals to add to
    const auto one_last = ActivityLogAnalyzer::_analyze_log(path, one, since, 1);
    ASSERT_TRUE(one_last);
    // Guards the comparison against passing on nearly empty results.
    ASSERT_GT(one.carts.size(), 30u);
    for (int parts : {2, 3, 5, 8, 64}) {
      ActivityStats split = expected_stats({{"c1", "c1.p8", 5, 30}});
      const auto last = ActivityLogAnalyzer::_analyze_log(path, split, since, parts);
      EXPECT_EQ(last, one_last) << parts << " parts, since " << since;
      EXPECT_EQ(describe(split), describe(one)) << parts << " parts, since " << since;
    }
  }
}

TEST(LogParts, CutsFallBeforeStampLinesOnly) {
  const std::string dir = testsupport::make_temp_dir("cuts");
  const std::string stamps = dir + "/stamps.txt", none = dir + "/none.txt";
  std::string log;
  // Each round is 28 bytes of stamp line and 41 of activity, 138000 bytes in all, so four parts
  // have plenty of stamps to start at.
  for (int i = 0; i < 2000; ++i) log += "2024-01-31 18:05:09 /c/a.p8\n" + std::string(40, 'p') + "\n";
  testsupport::write_file(stamps, log);
  testsupport::write_file(none, std::string(200000, 'p') + "\n");
  const auto starts = library::log_parts::part_starts(stamps, log.size(), 4);
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[0], 0u);
  // The first part starts at 0 whatever stands there. Each later start must follow a line feed and
  // lie on a stamp, so that a part knows its cart without the text before it, and rising starts
  // leave no part empty.
  for (size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GT(starts[i], starts[i - 1]);
    EXPECT_EQ(log[starts[i] - 1], '\n');
    EXPECT_EQ(log.substr(starts[i], 20), "2024-01-31 18:05:09 ");
  }
  // A log without stamps is not cut.
  EXPECT_EQ(library::log_parts::part_starts(none, 200001, 4), (std::vector<std::uint64_t>{0}));
}
