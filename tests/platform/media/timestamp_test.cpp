/*
 * Checks stamp_to_unix_seconds from three sides: a table of chosen dates with their known seconds,
 * a day-by-day sweep against gmtime_r and timegm, and a list of impossible or misshapen stamps
 * that must give no value and a log line. The tests share no state and can run in any order.
 */
#include "platform/media/timestamp.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>

#include "platform/sys/log.h"

namespace {

using platform::media::stamp_to_unix_seconds;

TEST(Timestamp, ValidStampsAreUtcSeconds) {
  const struct {
    const char* stamp;
    std::int64_t seconds;
  } cases[] = {
      {"1970-01-01 00:00:00", 0},
      {"2024-01-31 18:05:09", 1706724309},
      {"2024-02-29 12:00:00", 1709208000},  // leap day
      {"2000-02-29 00:00:00", 951782400},   // divisible by 400: leap
      {"2023-12-31 23:59:59", 1704067199},
      {"1969-12-31 23:59:59", -1},
      {"2038-01-19 03:14:08", 2147483648},  // past 32-bit time
      {"1600-03-01 00:00:00", -11670912000},
      {"0000-01-01 00:00:00", -62167219200},
      {"9999-12-31 23:59:59", 253402300799},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    // -1 is a genuine answer, for the last second of 1969, so the presence of a result is tested
    // apart from its value.
    const auto got = stamp_to_unix_seconds(c.stamp);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.seconds);
  }
}

// Every day from 1900 to 2200 at a changing time of day, against the C library's own UTC conversion.
TEST(Timestamp, AgreesWithTimegmOverThreeCenturies) {
  int checked = 0;
  for (std::int64_t day = -25567; day < 84006; ++day) {
    // The remainder takes the sign of day, so the offset is added after 1970 and subtracted before
    // it: day 1 gives 94319 (1970-01-02 02:11:59), day -1 gives -94319 (1969-12-30 21:48:01).
    const time_t t = static_cast<time_t>(day * 86400 + (day * 7919) % 86400);
    tm parts{};
    ASSERT_TRUE(gmtime_r(&t, &parts));
    // Six ints of at most 11 characters, five separators and the NUL come to 72 bytes, so snprintf
    // cannot cut the stamp.
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    const auto got = stamp_to_unix_seconds(stamp);
    ASSERT_TRUE(got) << stamp;
    ASSERT_EQ(*got, static_cast<std::int64_t>(timegm(&parts))) << stamp;
    ++checked;
  }
  EXPECT_EQ(checked, 84006 + 25567);
}

TEST(Timestamp, AnythingElseIsRefusedWithALogLine) {
  const char* cases[] = {
      "2023-02-29 00:00:00",   // not a leap year
      "1900-02-29 00:00:00",   // century, not divisible by 400
      "2024-02-30 00:00:00",
      "2024-04-31 00:00:00",
      "2024-13-01 00:00:00",
      "2024-00-10 00:00:00",
      "2024-01-00 00:00:00",
      "2024-01-01 24:00:00",
      "2024-01-01 23:60:00",
      "2024-01-01 23:59:60",   // no leap seconds
      "2024-1-01 00:00:00",
      "2024-01-01 0:00:00",
      "2024-01-01  0:00:00",
      "2024/01/01 00:00:00",
      "2024-01-01T00:00:00",
      "2024-01-01 00:00:00 ",  // nothing may follow
      "2024-01-01 00:00:0",
      "2024-01-01 00:00:0a",
      "+024-01-01 00:00:00",
      " 024-01-01 00:00:00",
      "2024-01-01 -0:00:00",
      "",
      "not a date at all, but long enough",
  };
  // Several of these have the right 19 characters, so a length check alone would let them through.
  for (const char* stamp : cases) {
    SCOPED_TRACE(stamp);
    platform::LogCapture log;
    EXPECT_FALSE(stamp_to_unix_seconds(stamp));
    EXPECT_TRUE(log.contains("Timestamp: not a date-time stamp"));
  }
  // A stamp with a NUL inside is refused too, not cut short.
  EXPECT_FALSE(stamp_to_unix_seconds(std::string_view("2024-01-01 00:00:0\0", 19)));
}

}  // namespace
