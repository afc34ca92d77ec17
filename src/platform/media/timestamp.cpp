/*
 * Turns a fixed-width date-time text into Unix seconds by checking its shape, then its calendar
 * values, and only then doing the arithmetic; a rejected stamp is logged.
 */
#include "platform/media/timestamp.h"

#include <string>

#include "platform/sys/log.h"

namespace platform::media {

namespace {

// Reads n decimal digits starting at `at` without a bounds check, so the caller must have checked
// the length first.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar (H. Hinnant's algorithm).
std::int64_t days_from_civil(int y, int m, int d) {
  // Years count from March, which puts the leap day last: 2000-03-01 has yoe 0 and doy 0, giving 5
  // * 146097 - 719468 = 11017.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

std::optional<std::int64_t> stamp_to_unix_seconds(std::string_view stamp) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const bool shaped = stamp.size() == 19 && stamp[4] == '-' && stamp[7] == '-' && stamp[10] == ' ' &&
                      stamp[13] == ':' && stamp[16] == ':' && digits(stamp, 0, 4, year) &&
                      digits(stamp, 5, 2, month) && digits(stamp, 8, 2, day) && digits(stamp, 11, 2, hour) &&
                      digits(stamp, 14, 2, minute) && digits(stamp, 17, 2, second);
  // The order matters: month is known to be 1 to 12 before days_in_month() uses it as an index.
  // The time needs no lower bound, as digits() accepts no sign.
  const bool valid = shaped && month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month) &&
                     hour <= 23 && minute <= 59 && second <= 59;
  if (!valid) {
    std::string shown(stamp.substr(0, 40));
    for (auto& c : shown)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';  // keep the log line one printable line
    platform::log("Timestamp: not a date-time stamp: \"" + shown + "\"");
    return std::nullopt;
  }
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace platform::media
