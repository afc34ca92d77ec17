// Activity log scanning and the statistics file reader.
// The scanner must count what the plain rules count, give the same statistics however the log is
// cut into pieces, keep every cart's counts equal to the sums of its sub-carts, and the statistics
// file must read back what it wrote.
#include "library/activity_log_analyzer.h"
#include "library/favourites_item.h"
#include "platform/media/timestamp.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using library::ActivityLogAnalyzer;
using library::ActivityLogScanner;
using library::ActivityStats;

namespace {

ActivityStats scan(std::string_view log, size_t piece, size_t max_line, std::int64_t since, std::int64_t& last) {
  ActivityStats stats;
  ActivityLogScanner scanner(stats, since, max_line);
  for (size_t i = 0; i < log.size(); i += piece) scanner.feed(log.substr(i, piece));
  scanner.finish();
  last = scanner.last_line_time();
  return stats;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// The counting rules written out plainly, line by line, for lines of any length.
ActivityStats reference(std::string_view log, std::int64_t since, std::int64_t& last) {
  ActivityStats st;
  library::CartEntry* cart = nullptr;
  library::PlayCounts* sub = nullptr;
  bool run = false;
  last = 0;
  size_t start = 0;
  while (start <= log.size()) {
    size_t nl = log.find('\n', start);
    if (nl == std::string_view::npos) nl = log.size();
    std::string line(log.substr(start, nl - start));
    start = nl + 1;
    std::erase(line, '\r');
    if (library::trim(line).empty()) continue;
    if (line.size() > 19 && line[4] == '-' && line[13] == ':') {
      last = platform::media::stamp_to_unix_seconds(std::string_view(line).substr(0, 19)).value_or(0);
      cart = nullptr;
      run = false;
      std::vector<std::string> fields;
      size_t p = 0;
      while (fields.size() < 3) {
        while (p < line.size() && line[p] == ' ') ++p;
        if (p == line.size()) break;
        size_t end = fields.size() < 2 ? line.find(' ', p) : line.size();
        if (end == std::string::npos) end = line.size();
        fields.push_back(line.substr(p, end - p));
        p = end;
      }
      if (fields.size() < 3) continue;
      std::string path(library::trim(fields[2]));
      const size_t sep = path.find_last_of("/\\");
      const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
      const std::string base = ActivityLogAnalyzer::_get_base_cart_name(name);
      if (name == "untitled.p8" || name.empty() || base.empty() || last <= since) continue;
      cart = &st.carts[base];
      sub = &cart->sub_carts[name];
      ++cart->launches;
      ++sub->launches;
      continue;
    }
    if (!cart) continue;
    for (char c : line) {
      if (c == 'p' || c == 'r' || (c == '_' && run)) {  // PICO-8 0.2.7 writes "r" for "p"
        run = true;
        cart->seconds += ActivityLogAnalyzer::UNIT_SECONDS;
        sub->seconds += ActivityLogAnalyzer::UNIT_SECONDS;
      } else {
        run = false;
      }
    }
  }
  return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t piece = 1 + data[0] % 61;
  const size_t max_line = 32 + data[1] % 97;
  const std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);

  // Lines up to the usual limit: the scanner counts what the plain rules count.
  for (std::int64_t since : {std::int64_t{0}, std::int64_t{1706724309}}) {
    std::int64_t ref_last = 0, last = 0;
    const ActivityStats ref = reference(log, since, ref_last);
    check(scan(log, piece, ActivityLogScanner::DEFAULT_MAX_LINE, since, last) == ref);
    check(last == ref_last);
  }

  std::int64_t whole_last = 0, cut_last = 0;
  const ActivityStats whole = scan(log, log.size() + 1, max_line, 0, whole_last);
  const ActivityStats cut = scan(log, piece, max_line, 0, cut_last);
  check(whole == cut);
  check(whole_last == cut_last);
  for (const auto& [key, cart] : whole.carts) {
    std::int64_t launches = 0, seconds = 0;
    for (const auto& [file, counts] : cart.sub_carts) {
      launches += counts.launches;
      seconds += counts.seconds;
    }
    check(!key.empty() && !cart.sub_carts.empty());
    check(cart.launches == launches && cart.seconds == seconds);
    check(cart.seconds % ActivityLogAnalyzer::UNIT_SECONDS == 0);
  }
  // Counting again from the time the first pass ended at adds nothing.
  std::int64_t again_last = 0;
  const ActivityStats again = scan(log, piece, max_line, whole_last, again_last);
  check(again_last == whole_last);
  if (whole_last > 0) {
    for (const auto& [key, cart] : again.carts) check(cart.launches <= whole.carts.at(key).launches);
  }

  // The statistics file: whatever is read once is written and read back unchanged.
  const ActivityStats read = ActivityLogAnalyzer::stats_from_json_text(log);
  const ActivityStats normal = ActivityLogAnalyzer::stats_from_json_text(ActivityLogAnalyzer::stats_to_json_text(read));
  check(ActivityLogAnalyzer::stats_from_json_text(ActivityLogAnalyzer::stats_to_json_text(normal)) == normal);
  check(ActivityLogAnalyzer::stats_from_json_text(ActivityLogAnalyzer::stats_to_json_text(whole)).carts.size() <=
        whole.carts.size());
  return 0;
}
