#pragma once
// Date-time stamps as PICO-8 writes them in its logs.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::media {

// "YYYY-MM-DD HH:MM:SS" read as UTC (no time zone, no daylight saving, no locale) into seconds
// since 1970-01-01 00:00:00. Exactly that shape and a real calendar date and time of day
// (seconds 00-59), else nullopt and a log line.
std::optional<std::int64_t> stamp_to_unix_seconds(std::string_view stamp);

}  // namespace platform::media
