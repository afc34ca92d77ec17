#pragma once
// Play statistics from PICO-8's activity log: how often each cart was launched and how long it
// was played, kept in the app's own statistics file and updated incrementally once per start.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace library {

struct PlayCounts {
  std::int64_t launches = 0;
  std::int64_t seconds = 0;
  bool operator==(const PlayCounts&) const = default;
};

struct CartEntry {
  std::int64_t launches = 0;  // always the sums over sub_carts
  std::int64_t seconds = 0;
  std::map<std::string, PlayCounts, std::less<>> sub_carts;  // by file name as logged
  bool operator==(const CartEntry&) const = default;
};

struct ActivityStats {
  std::int64_t last_analyzed_time = 0;   // Unix seconds of the newest counted log stamp
  std::map<std::string, CartEntry, std::less<>> carts;  // by base key
  bool operator==(const ActivityStats&) const = default;
};

using FileLookup = std::map<std::string, std::string, std::less<>>;  // sub-cart file name -> base key

// Reads the log in pieces of any size and adds what is newer than `last_analyzed_time` to the
// statistics. Memory stays bounded whatever the length of the log or of one line.
class ActivityLogScanner {
 public:
  static constexpr size_t DEFAULT_MAX_LINE = 64 * 1024;
  // Lines longer than `max_line` (at least 32) are not held whole: an activity line is counted
  // piece by piece, a timestamp line that long names no cart.
  ActivityLogScanner(ActivityStats& stats, std::int64_t last_analyzed_time, size_t max_line = DEFAULT_MAX_LINE);
  void feed(std::string_view data);
  // The end of the log (its last line may lack its line feed): what was counted goes into the
  // statistics here.
  void finish();
  // Time of the last timestamp line read so far, 0 before the first.
  std::int64_t last_line_time() const { return last_line_time_; }

 private:
  void line(std::string_view l);
  void timestamp_line(std::string_view l, bool whole);
  void begin_activity();
  // Counts the characters of an activity line up to its end ("\n") or the piece's; returns where
  // it stopped.
  size_t activity(std::string_view piece);
  void end_activity();
  void piece_of_long_line();
  std::string_view without_cr(std::string_view s);
  bool find_cart(std::string_view file);

  // A file name seen in this log, with what this analysis counted for it so far: the sums go
  // into the statistics when the log is finished, so that counting touches one small, dense
  // table instead of tree nodes all over the heap.
  struct Known {
    std::string name;
    CartEntry* cart;
    PlayCounts* sub_cart;
    std::int64_t launches = 0;
    std::int64_t seconds = 0;
  };
  struct Hash {
    using is_transparent = void;
    // File names are short: three words of them and the length, mixed, instead of every byte.
    size_t operator()(std::string_view s) const;
  };

  ActivityStats& stats_;
  const std::int64_t since_;
  const size_t max_line_;
  std::int64_t last_line_time_ = 0;
  Known* cart_ = nullptr;  // the loaded cart while it is counted, else null
  bool in_play_run_ = false;
  // Per activity line.
  bool counting_ = false;
  bool seen_text_ = false;
  bool pending_space_ = false;
  std::int64_t units_ = 0;
  // A line cut by the end of a piece, and a long line being streamed.
  std::string carry_;
  std::string scratch_;
  bool piece_has_cr_ = false;
  // File names already seen in this log, so a relaunch costs one hash lookup: open addressing
  // in a power-of-two table of hashes kept at most half full (no division, no node to chase).
  // Entries live in a deque, where they never move.
  struct KnownSlot {
    std::uint64_t hash = 0;
    Known* known = nullptr;
  };
  std::vector<KnownSlot> known_slots_ = std::vector<KnownSlot>(256);
  std::deque<Known> known_;
  KnownSlot& known_slot(std::string_view file, std::uint64_t hash);
  void add_counted();
  // The date of the last stamp and its day number: stamps of one day parse only their time.
  char last_date_[10] = {};
  std::int64_t last_days_seconds_ = -1;
  std::int64_t stamp_seconds(std::string_view stamp);
  enum class Long { NONE, ACTIVITY, SKIP } long_ = Long::NONE;
};

class ActivityLogAnalyzer {
 public:
  static constexpr const char* STATS_FILE = "activity_stats.json";
  static constexpr std::int64_t UNIT_SECONDS = 3;

  // One complete analysis, synchronously on the calling (UI) thread; starts the metadata
  // enrichment when the log could be read.
  static void perform_analysis(bool force_reset = false);
  // Launches and play time of the whole cart entry a favourites record or a cart names; zeros
  // when nothing matches.
  static PlayCounts get_cart_stats(std::string_view cart_id, std::string_view filename,
                                   std::string_view base_key = {});
  // celeste-2.p8.png -> celeste, jelpi-3-1.p8 -> jelpi-3, mycart-2b.p8 -> mycart-2b.
  static std::string _get_base_cart_name(std::string_view file_name);

  // The statistics in use: null until the first analysis (no statistics at all).
  static std::shared_ptr<const ActivityStats> cached_data();
  static void set_cached_data(std::shared_ptr<const ActivityStats> stats);
  static std::shared_ptr<const FileLookup> file_lookup();  // never null
  // Deletes the statistics file and starts over from empty statistics.
  static void reset_statistics();

  static std::string stats_file_path();
  static std::string log_file_path();

  // Statistics file format.
  // Bad text gives empty stats; `damaged` (when given) tells whether the text was no JSON object.
  static ActivityStats stats_from_json_text(std::string_view text, bool* damaged = nullptr);
  static std::string stats_to_json_text(const ActivityStats& stats);
  // Reads the log at `path` in one pass; nullopt (and a log line) when it cannot be read,
  // else the time of its last timestamp line. A large log is read in `parts` parts at once
  // (0: one per 8 MiB, at most one more than the shared worker pool has threads).
  static std::optional<std::int64_t> _analyze_log(const std::string& path, ActivityStats& stats,
                                                  std::int64_t last_analyzed_time, int parts = 0);
 private:
  static std::optional<std::int64_t> analyze_in_parts(const std::string& path, const std::vector<std::uint64_t>& starts,
                                                      ActivityStats& stats, std::int64_t since);
};

}  // namespace library
