#pragma once
// A large activity log read in parts at once: cut just before stamp lines (where the counting
// starts afresh anyway), each part scanned on its own, the sums added together.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/activity_log_analyzer.h"

namespace library::log_parts {

// Logs smaller than this per part are read in one piece.
inline constexpr std::uint64_t MIN_PART_BYTES = 8 * 1024 * 1024;

// Where the parts of the file begin: 0, then up to `parts` − 1 offsets, each the start of a line
// the scanner reads as a stamp. Fewer when no such line lies near a cut.
std::vector<std::uint64_t> part_starts(const std::string& path, std::uint64_t size, int parts);

// Scans the bytes [begin, end) of the file into `out`; the time of its last stamp line, or
// nullopt when the file cannot be read.
std::optional<std::int64_t> scan_part(const std::string& path, std::uint64_t begin, std::uint64_t end,
                                      ActivityStats& out, std::int64_t last_analyzed_time);

// Adds the counts of `part` to `into` (saturating, as the scanner adds them).
void add_part(ActivityStats& into, const ActivityStats& part);

}  // namespace library::log_parts
