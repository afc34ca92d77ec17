#include "library/activity_log_analyzer.h"

#include "library/activity_log_parts.h"
#include "library/favourites_item.h"
#include "library/metadata_cache.h"
#include "library/storage_paths.h"
#include "platform/media/timestamp.h"
#include "platform/sys/files.h"
#include "platform/sys/log.h"
#include "platform/sys/worker_pool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace library {

namespace {

constexpr std::string_view NO_CART_FILE = "untitled.p8";
constexpr size_t READ_CHUNK = 64 * 1024;

void add_saturating(std::int64_t& total, std::int64_t n) {
  if (n > 0 && total > std::numeric_limits<std::int64_t>::max() - n)
    total = std::numeric_limits<std::int64_t>::max();
  else
    total += n;
}

// Bits set in a byte (std::popcount is a library call on baseline x86-64).
constexpr auto BITS_SET = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(std::popcount(i));
  return t;
}();

// Bit i set when byte i of x (in memory order, on a little-endian machine) equals c.
inline unsigned byte_mask(std::uint64_t x, unsigned char c) {
  constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t v = x ^ (0x0101010101010101ULL * c);
  const std::uint64_t zero_high = ~(((v & LOW7) + LOW7) | v) & ~LOW7;
  return static_cast<unsigned>(((zero_high >> 7) * 0x0102040810204080ULL) >> 56);
}

// Where the file name of a path starts: after its last "/" or "\\". File names are short, so
// the path's end is searched a block at a time rather than a character at a time, whose loop
// ends where no branch predictor can guess.
size_t after_last_separator(std::string_view path) {
  size_t end = path.size();
#if defined(__SSE2__)
  const __m128i slash = _mm_set1_epi8('/'), backslash = _mm_set1_epi8('\\');
  while (end >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path.data() + end - 16));
    const unsigned hits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, slash), _mm_cmpeq_epi8(v, backslash))));
    if (hits) return end - 16 + static_cast<size_t>(31 - __builtin_clz(hits)) + 1;
    end -= 16;
  }
#endif
  while (end > 0 && path[end - 1] != '/' && path[end - 1] != '\\') --end;
  return end;
}

bool is_timestamp_line(std::string_view l) { return l.size() > 19 && l[4] == '-' && l[13] == ':'; }

std::string_view base_name(std::string_view name) {
  if (name.ends_with(".p8.png"))
    name.remove_suffix(7);
  else if (name.ends_with(".p8"))
    name.remove_suffix(3);
  size_t i = name.size();
  while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
  if (i < name.size() && i > 0 && name[i - 1] == '-') name = name.substr(0, i - 1);
  return name;
}

void append_without_cr(std::string& to, std::string_view s) {
  if (std::memchr(s.data(), '\r', s.size()) == nullptr) {
    to.append(s);
    return;
  }
  for (char c : s)
    if (c != '\r') to.push_back(c);
}

// Process-wide values. Never destroyed: a worker may still read them while the program exits.
struct Shared {
  std::mutex mutex;
  std::shared_ptr<const ActivityStats> data;
  std::shared_ptr<const FileLookup> lookup = std::make_shared<const FileLookup>();
};
Shared& shared() {
  static Shared* s = new Shared;
  return *s;
}

std::shared_ptr<const FileLookup> build_lookup(const ActivityStats& stats) {
  auto lookup = std::make_shared<FileLookup>();
  for (const auto& [key, cart] : stats.carts)
    for (const auto& [file, counts] : cart.sub_carts) (*lookup)[file] = key;
  return lookup;
}

void publish(std::shared_ptr<const ActivityStats> stats, std::shared_ptr<const FileLookup> lookup) {
  std::lock_guard lock(shared().mutex);
  shared().data = std::move(stats);
  if (lookup) shared().lookup = std::move(lookup);
}

// Counts as the file may hold them: integers, or reals with no fraction; anything else is 0.
std::int64_t count_of(const nlohmann::json& obj, const char* name) {
  auto it = obj.find(name);
  if (it == obj.end()) return 0;
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(v);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    double d = it->get<double>();
    if (std::isfinite(d) && d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ActivityLogScanner::ActivityLogScanner(ActivityStats& stats, std::int64_t last_analyzed_time, size_t max_line)
    : stats_(stats), since_(last_analyzed_time), max_line_(max_line < 32 ? 32 : max_line) {}

std::string_view ActivityLogScanner::without_cr(std::string_view s) {
  if (!piece_has_cr_ || std::memchr(s.data(), '\r', s.size()) == nullptr) return s;
  scratch_.clear();
  append_without_cr(scratch_, s);
  return scratch_;
}

void ActivityLogScanner::feed(std::string_view data) {
  piece_has_cr_ = std::memchr(data.data(), '\r', data.size()) != nullptr;
  size_t pos = 0;
  while (pos < data.size()) {
    // An activity line under a counted stamp is counted and its end found in one pass. A line
    // whose 5th and 14th characters are not those of a stamp is none (a shorter line is none
    // either, whatever follows it).
    if (long_ == Long::NONE && cart_ && carry_.empty() && !piece_has_cr_ && pos + 13 < data.size() &&
        !(data[pos + 4] == '-' && data[pos + 13] == ':')) {
      begin_activity();
      const size_t end = pos + activity(data.substr(pos));
      if (end < data.size()) {
        end_activity();
        pos = end + 1;
      } else {
        long_ = Long::ACTIVITY;  // it goes on in the next piece
        pos = end;
      }
      continue;
    }
    const void* hit = std::memchr(data.data() + pos, '\n', data.size() - pos);
    const size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - data.data()) : data.size();
    const std::string_view piece = data.substr(pos, end - pos);
    pos = hit ? end + 1 : data.size();

    if (long_ != Long::NONE) {
      if (long_ == Long::ACTIVITY) activity(without_cr(piece));
      if (hit) {
        if (long_ == Long::ACTIVITY) end_activity();
        long_ = Long::NONE;
      }
    } else if (hit) {
      if (carry_.empty()) {
        line(without_cr(piece));
      } else {
        append_without_cr(carry_, piece);
        line(carry_);
        carry_.clear();
      }
    } else {
      append_without_cr(carry_, piece);
      if (carry_.size() > max_line_) piece_of_long_line();
    }
  }
}

void ActivityLogScanner::finish() {
  if (long_ == Long::ACTIVITY) end_activity();
  long_ = Long::NONE;
  if (!carry_.empty()) {
    std::string last;
    last.swap(carry_);
    line(last);
  }
  add_counted();
}

// The line has outgrown the limit before its end: decide what it is from its start and stream
// the rest.
void ActivityLogScanner::piece_of_long_line() {
  if (is_timestamp_line(carry_)) {
    timestamp_line(carry_, false);
    long_ = Long::SKIP;
  } else {
    begin_activity();
    activity(carry_);
    long_ = Long::ACTIVITY;
  }
  carry_.clear();
}

void ActivityLogScanner::line(std::string_view l) {
  if (is_timestamp_line(l)) {
    timestamp_line(l, l.size() <= max_line_);
  } else {
    begin_activity();
    activity(l);
    end_activity();
  }
}

size_t ActivityLogScanner::Hash::operator()(std::string_view s) const {
  std::uint64_t a = 0, b = 0, c = 0;
  const size_t n = s.size();
  if (n >= 8) {
    std::memcpy(&a, s.data(), 8);
    std::memcpy(&b, s.data() + n - 8, 8);
    std::memcpy(&c, s.data() + n / 2 - 4, 8);
  } else {
    std::memcpy(&a, s.data(), n);
  }
  std::uint64_t h = (a ^ (n * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
  h = (h ^ b ^ (h >> 31)) * 0x94D049BB133111EBULL;
  h = (h ^ c ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL;
  return static_cast<size_t>(h ^ (h >> 32));
}

// A stamp that is no real date counts as 0. Log stamps come in time order, many to a day: when
// the date is the last one's, only the time of day is read.
std::int64_t ActivityLogScanner::stamp_seconds(std::string_view stamp) {
  auto two = [&](size_t at) -> int {
    const unsigned d0 = static_cast<unsigned char>(stamp[at]) - '0', d1 = static_cast<unsigned char>(stamp[at + 1]) - '0';
    return d0 <= 9 && d1 <= 9 ? static_cast<int>(d0 * 10 + d1) : -1;
  };
  if (last_days_seconds_ >= 0 && stamp.size() == 19 && std::memcmp(stamp.data(), last_date_, 10) == 0 &&
      stamp[10] == ' ' && stamp[13] == ':' && stamp[16] == ':') {
    const int h = two(11), m = two(14), s = two(17);
    if (h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59) return last_days_seconds_ + h * 3600 + m * 60 + s;
  }
  const auto full = platform::media::stamp_to_unix_seconds(stamp);
  if (!full) return 0;
  std::memcpy(last_date_, stamp.data(), 10);
  last_days_seconds_ = *full - (two(11) * 3600 + two(14) * 60 + two(17));
  return *full;
}

void ActivityLogScanner::timestamp_line(std::string_view l, bool whole) {
  // A stamp that is no real date counts as 0: nothing under it is counted.
  last_line_time_ = stamp_seconds(l.substr(0, 19));
  in_play_run_ = false;
  cart_ = nullptr;
  // Already counted by an earlier analysis: nothing under it counts either, so the cart it
  // names does not matter.
  if (last_line_time_ <= since_ || !whole) return;

  // Date, time and the rest: runs of spaces separate the fields. PICO-8 writes "date time path"
  // with single spaces, so the path starts at 20 unless the line says otherwise.
  const size_t n = l.size();
  size_t p = 20;
  if (n <= 20 || l[0] == ' ' || l[10] != ' ' || l[19] != ' ' || l[20] == ' ') {
    p = 0;
    auto skip_spaces = [&] {
      while (p < n && l[p] == ' ') ++p;
    };
    auto skip_word = [&] {
      while (p < n && l[p] != ' ') ++p;
    };
    skip_spaces();
    skip_word();
    skip_spaces();
    skip_word();
    skip_spaces();
  }
  if (p >= n) return;  // no path: no cart loaded

  const std::string_view path = trim(l.substr(p));
  const std::string_view file = path.substr(after_last_separator(path));
  if (file.empty() || file == NO_CART_FILE || !find_cart(file)) return;
  ++cart_->launches;
}

// Points cart_ at the entry of a logged file name, making it (and its statistics) if needed.
bool ActivityLogScanner::find_cart(std::string_view file) {
  const std::uint64_t hash = Hash{}(file);
  if (KnownSlot& k = known_slot(file, hash); k.known) {
    cart_ = k.known;
    return true;
  }
  const std::string_view base = base_name(file);
  if (base.empty()) return false;
  auto cart = stats_.carts.find(base);
  if (cart == stats_.carts.end()) cart = stats_.carts.emplace(std::string(base), CartEntry{}).first;
  auto sub = cart->second.sub_carts.find(file);
  if (sub == cart->second.sub_carts.end()) sub = cart->second.sub_carts.emplace(std::string(file), PlayCounts{}).first;
  cart_ = &known_.emplace_back(Known{std::string(file), &cart->second, &sub->second});
  if ((known_.size() + 1) * 2 > known_slots_.size()) {
    std::vector<KnownSlot> old(known_slots_.size() * 2);
    old.swap(known_slots_);
    for (const KnownSlot& o : old)
      if (o.known) known_slot(o.known->name, o.hash) = o;
  }
  known_slot(file, hash) = KnownSlot{hash, cart_};
  return true;
}

// The slot that holds `file`, else the free slot where it would go.
ActivityLogScanner::KnownSlot& ActivityLogScanner::known_slot(std::string_view file, std::uint64_t hash) {
  const size_t mask = known_slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    KnownSlot& k = known_slots_[i];
    if (!k.known || (k.hash == hash && k.known->name == file)) return k;
  }
}

// What was counted goes into the statistics (once: the sums start again from zero).
void ActivityLogScanner::add_counted() {
  for (Known& k : known_) {
    add_saturating(k.cart->launches, k.launches);
    add_saturating(k.sub_cart->launches, k.launches);
    add_saturating(k.cart->seconds, k.seconds);
    add_saturating(k.sub_cart->seconds, k.seconds);
    k.launches = k.seconds = 0;
  }
}

void ActivityLogScanner::begin_activity() {
  counting_ = cart_ != nullptr;  // set only under a stamp newer than the last analysis
  seen_text_ = false;
  pending_space_ = false;
  units_ = 0;
}

size_t ActivityLogScanner::activity(std::string_view piece) {
  const char* s = piece.data();
  const size_t n = piece.size();
  if (!counting_) {
    const void* hit = std::memchr(s, '\n', n);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - s) : n;
  }
  size_t i = 0;
  if (!seen_text_) {
    // A line of white space alone changes nothing, so leading white space only counts once the
    // line turns out to hold something else.
    while (i < n && s[i] != '\n' && is_space(s[i])) {
      pending_space_ = true;
      ++i;
    }
    if (i == n || s[i] == '\n') return i;
    seen_text_ = true;
    if (pending_space_) in_play_run_ = false;
  }
  // "p" (and "r", which PICO-8 0.2.7 writes instead) starts or continues a play run, "_"
  // continues one, anything else ends it; every character inside a run is one unit. Without
  // branches: activity characters come in no predictable order. With m the characters that may
  // be in a run and p the ones that start one, adding p (and the run carried in) to m carries
  // through each stretch of m from its first p on, which marks exactly the characters inside a
  // run. The line's end is looked for in the same pass.
  unsigned run = in_play_run_ ? 1 : 0;
  std::int64_t units = 0;
  size_t stop = n;
  // The characters of a block before its first line end (all of them without one).
  auto block = [&](std::uint64_t p, std::uint64_t m, std::uint64_t nl, unsigned width) {
    if (nl) {
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(nl));
      const std::uint64_t keep = (std::uint64_t{1} << k) - 1;
      p &= keep;
      m &= keep;
      width = k;
    }
    const std::uint64_t in_run = (((m + p + run) ^ m) | p) & m;
    units += BITS_SET[in_run & 0xff] + BITS_SET[(in_run >> 8) & 0xff] + BITS_SET[(in_run >> 16) & 0xff] +
             BITS_SET[(in_run >> 24) & 0xff];
    if (width > 0) run = static_cast<unsigned>(in_run >> (width - 1)) & 1;
  };
#if defined(__SSE2__)
  {
    const __m128i P = _mm_set1_epi8('p'), R = _mm_set1_epi8('r'), U = _mm_set1_epi8('_'), NL = _mm_set1_epi8('\n');
    auto masks = [&](const char* at, std::uint64_t& p, std::uint64_t& m, std::uint64_t& nl) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      p = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, P), _mm_cmpeq_epi8(v, R))));
      m = p | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, U)));
      nl = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, NL)));
    };
    for (; i + 32 <= n; i += 32) {
      std::uint64_t p0, m0, nl0, p1, m1, nl1;
      masks(s + i, p0, m0, nl0);
      masks(s + i + 16, p1, m1, nl1);
      const std::uint64_t nl = nl0 | (nl1 << 16);
      block(p0 | (p1 << 16), m0 | (m1 << 16), nl, 32);
      if (nl) {
        stop = i + static_cast<size_t>(__builtin_ctzll(nl));
        goto done;
      }
    }
    for (; i + 16 <= n; i += 16) {
      std::uint64_t p, m, nl;
      masks(s + i, p, m, nl);
      block(p, m, nl, 16);
      if (nl) {
        stop = i + static_cast<size_t>(__builtin_ctzll(nl));
        goto done;
      }
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x;
      std::memcpy(&x, s + i, 8);
      const unsigned p = byte_mask(x, 'p') | byte_mask(x, 'r');
      const unsigned nl = byte_mask(x, '\n');
      block(p, p | byte_mask(x, '_'), nl, 8);
      if (nl) {
        stop = i + static_cast<size_t>(__builtin_ctz(nl));
        goto done;
      }
    }
  }
  for (; i < n; ++i) {
    const unsigned c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      stop = i;
      break;
    }
    run = static_cast<unsigned>(c == 'p' || c == 'r') | (static_cast<unsigned>(c == '_') & run);
    units += run;
  }
done:
  in_play_run_ = run != 0;
  units_ += units;
  return stop;
}

void ActivityLogScanner::end_activity() {
  if (counting_ && units_ > 0) {
    const std::int64_t secs = units_ * ActivityLogAnalyzer::UNIT_SECONDS;
    add_saturating(cart_->seconds, secs);
  }
  counting_ = false;
  units_ = 0;
}

// ---------------------------------------------------------------------------------------------

std::string ActivityLogAnalyzer::_get_base_cart_name(std::string_view file_name) {
  return std::string(base_name(file_name));
}

std::string ActivityLogAnalyzer::stats_file_path() {
  return platform::fs::join(storage::appdata_folder(), STATS_FILE);
}

std::string ActivityLogAnalyzer::log_file_path() { return PICO8_DATA_PATH() + "/activity_log.txt"; }

std::shared_ptr<const ActivityStats> ActivityLogAnalyzer::cached_data() {
  std::lock_guard lock(shared().mutex);
  return shared().data;
}

void ActivityLogAnalyzer::set_cached_data(std::shared_ptr<const ActivityStats> stats) {
  publish(std::move(stats), nullptr);
}

std::shared_ptr<const FileLookup> ActivityLogAnalyzer::file_lookup() {
  std::lock_guard lock(shared().mutex);
  return shared().lookup;
}

void ActivityLogAnalyzer::reset_statistics() {
  const std::string path = stats_file_path();
  if (platform::fs::exists(path)) {
    std::string error;
    if (!platform::fs::remove(path, &error))
      platform::log("ActivityLogAnalyzer: Failed to delete " + path + ": " + error);
  }
  set_cached_data(std::make_shared<const ActivityStats>());
}

ActivityStats ActivityLogAnalyzer::stats_from_json_text(std::string_view text, bool* damaged) {
  ActivityStats stats;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (damaged) *damaged = j.is_discarded() || !j.is_object();
  if (j.is_discarded() || !j.is_object()) return stats;
  stats.last_analyzed_time = count_of(j, "last_analyzed_time");
  auto carts = j.find("carts");
  if (carts == j.end() || !carts->is_object()) return stats;
  for (const auto& [key, value] : carts->items()) {
    if (!value.is_object()) continue;
    CartEntry entry;
    entry.launches = count_of(value, "launches");
    entry.seconds = count_of(value, "seconds");
    auto subs = value.find("sub_carts");
    if (subs != value.end() && subs->is_object()) {
      for (const auto& [file, counts] : subs->items()) {
        if (!counts.is_object()) continue;
        entry.sub_carts[file] = PlayCounts{count_of(counts, "launches"), count_of(counts, "seconds")};
      }
    }
    stats.carts[key] = std::move(entry);
  }
  return stats;
}

std::string ActivityLogAnalyzer::stats_to_json_text(const ActivityStats& stats) {
  nlohmann::json carts = nlohmann::json::object();
  for (const auto& [key, entry] : stats.carts) {
    nlohmann::json subs = nlohmann::json::object();
    for (const auto& [file, counts] : entry.sub_carts)
      subs[file] = {{"launches", counts.launches}, {"seconds", counts.seconds}};
    carts[key] = {{"launches", entry.launches}, {"seconds", entry.seconds}, {"sub_carts", std::move(subs)}};
  }
  nlohmann::json j = {{"last_analyzed_time", stats.last_analyzed_time}, {"carts", std::move(carts)}};
  // Names come from a file PICO-8 wrote: bytes that are not UTF-8 must not stop the save.
  return j.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::int64_t> ActivityLogAnalyzer::_analyze_log(const std::string& path, ActivityStats& stats,
                                                             std::int64_t last_analyzed_time, int parts) {
  std::FILE* f = platform::fs::is_dir(path) ? nullptr : std::fopen(path.c_str(), "rb");
  if (!f) {
    platform::log("ActivityLogAnalyzer: Failed to open log file.");
    return std::nullopt;
  }
  const std::uint64_t size = platform::fs::file_size(path).value_or(0);
  if (parts <= 0) parts = static_cast<int>(std::min<std::uint64_t>(3, size / log_parts::MIN_PART_BYTES));
  if (parts > 1) {
    const std::vector<std::uint64_t> starts = log_parts::part_starts(path, size, parts);
    if (starts.size() > 1) {
      std::fclose(f);
      return analyze_in_parts(path, starts, stats, last_analyzed_time);
    }
  }
  ActivityLogScanner scanner(stats, last_analyzed_time);
  std::vector<char> buffer(READ_CHUNK);
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) scanner.feed({buffer.data(), n});
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    platform::log("ActivityLogAnalyzer: Failed to read log file.");
    return std::nullopt;
  }
  scanner.finish();
  return scanner.last_line_time();
}

// Each part on the shared pool's threads and on this one, which takes any part nobody has
// started, so the analysis ends even when the pool is busy.
std::optional<std::int64_t> ActivityLogAnalyzer::analyze_in_parts(const std::string& path,
                                                                  const std::vector<std::uint64_t>& starts,
                                                                  ActivityStats& stats, std::int64_t since) {
  // Shared with the pool's tasks, which may start after every part was taken (they then touch
  // nothing but the counter) or after this call returned.
  struct Job {
    std::string path;
    std::vector<std::uint64_t> starts;
    std::int64_t since = 0;
    std::vector<ActivityStats> results;
    std::vector<std::optional<std::int64_t>> lasts;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable done_cv;
    size_t done = 0;
    void work() {
      for (size_t i; (i = next.fetch_add(1)) < starts.size();) {
        // The last part reads on to the end, as a single pass would if the log grew meanwhile.
        const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : std::numeric_limits<std::uint64_t>::max();
        lasts[i] = log_parts::scan_part(path, starts[i], end, results[i], since);
        std::lock_guard lock(mutex);
        if (++done == starts.size()) done_cv.notify_all();
      }
    }
  };
  auto job = std::make_shared<Job>();
  job->path = path;
  job->starts = starts;
  job->since = since;
  job->results.resize(starts.size());
  job->lasts.resize(starts.size());
  for (size_t i = 1; i < starts.size(); ++i) platform::WorkerPool::shared().submit([job] { job->work(); });
  job->work();
  {
    std::unique_lock lock(job->mutex);
    job->done_cv.wait(lock, [&] { return job->done == job->starts.size(); });
  }
  for (const auto& last : job->lasts) {
    if (last) continue;
    platform::log("ActivityLogAnalyzer: Failed to read log file.");
    return std::nullopt;
  }
  for (const ActivityStats& part : job->results) log_parts::add_part(stats, part);
  // Every part after the first begins with a stamp line: the last part's last stamp is the log's.
  return job->lasts.back();
}

void ActivityLogAnalyzer::perform_analysis(bool force_reset) {
  platform::log("ActivityLogAnalyzer: Starting analysis...");

  auto loaded = std::make_shared<ActivityStats>();
  if (force_reset) {
    platform::log("ActivityLogAnalyzer: FORCE RESET is ON. Ignoring saved stats.");
  } else if (auto text = platform::fs::read_text(stats_file_path())) {
    bool damaged = false;
    *loaded = stats_from_json_text(*text, &damaged);
    // The next save would replace it: the damaged file is kept, under a name of its own.
    if (damaged) {
      std::string error;
      auto aside = platform::fs::keep_aside(stats_file_path(), &error);
      platform::log("ActivityLogAnalyzer: " + std::string(STATS_FILE) + " is damaged, " +
                    (aside ? "kept as " + *aside : "and could not be kept aside: " + error) + "; starting afresh");
    }
  }
  publish(loaded, build_lookup(*loaded));

  const std::string path = log_file_path();
  if (!platform::fs::exists(path)) {
    platform::log("ActivityLogAnalyzer: Log file not found at: " + path);
    return;
  }
  // Counted into a copy, so a log that fails half way leaves the loaded statistics in use.
  auto stats = std::make_shared<ActivityStats>(*loaded);
  const auto last_line_time = _analyze_log(path, *stats, loaded->last_analyzed_time);
  if (!last_line_time) return;

  if (*last_line_time > loaded->last_analyzed_time) {
    stats->last_analyzed_time = *last_line_time;
    std::string error;
    // A failed save is harmless: the next start counts the same lines again.
    if (!platform::fs::make_dirs(storage::appdata_folder(), &error) ||
        !platform::fs::write_atomic(stats_file_path(), stats_to_json_text(*stats), &error))
      platform::log("ActivityLogAnalyzer: Failed to save " + stats_file_path() + ": " + error);
  }
  // Sub-carts first counted now are found by file name right away, not only after the next start.
  publish(stats, build_lookup(*stats));
  platform::log("--- PICO-8 Activity Report ---");
  MetadataCache::run_enrichment_async(stats);
}

PlayCounts ActivityLogAnalyzer::get_cart_stats(std::string_view cart_id, std::string_view filename,
                                                std::string_view base_key) {
  std::shared_ptr<const ActivityStats> data;
  std::shared_ptr<const FileLookup> lookup;
  {
    std::lock_guard lock(shared().mutex);
    data = shared().data;
    lookup = shared().lookup;
  }
  if (!data || data->carts.empty()) return {};
  const auto& carts = data->carts;

  auto in_lookup = [&](std::string_view file) -> std::optional<std::string> {
    auto it = lookup->find(file);
    if (it == lookup->end()) return std::nullopt;
    return it->second;
  };
  std::optional<std::string> key;
  if (!base_key.empty() && carts.contains(base_key)) key = std::string(base_key);
  if (!key && !filename.empty()) {
    const size_t sep = filename.find_last_of("/\\");
    key = in_lookup(sep == std::string_view::npos ? filename : filename.substr(sep + 1));
  }
  if (!key && !cart_id.empty()) key = in_lookup(std::string(cart_id) + ".p8.png");
  if (!key && !filename.empty() && carts.contains(filename)) key = std::string(filename);
  if (!key && !cart_id.empty() && carts.contains(cart_id)) key = std::string(cart_id);
  if (!key) return {};
  auto it = carts.find(*key);
  if (it == carts.end()) return {};
  return {it->second.launches, it->second.seconds};
}

}  // namespace library
