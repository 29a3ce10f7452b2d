#include "platform/system/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace ps = platform::system;

TEST(LocalTime, FieldsAndTexts) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 2026-03-04 05:06:07 UTC, a Wednesday.
  auto t = ps::toLocalTime(1772600767, 89);
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 4);
  EXPECT_EQ(t.hour, 5);
  EXPECT_EQ(t.minute, 6);
  EXPECT_EQ(t.second, 7);
  EXPECT_EQ(t.millisecond, 89);
  EXPECT_EQ(t.weekday, 3);
  EXPECT_EQ(ps::secondsSinceMidnight(t), 5 * 3600 + 6 * 60 + 7);
  EXPECT_EQ(ps::formatLocalTime("%m-%d-%Y  %H:%M:%S", t), "03-04-2026  05:06:07");
  EXPECT_EQ(ps::formatLocalTime("", t), "");
  EXPECT_EQ(ps::twoDigits(7), "07");
  EXPECT_EQ(ps::twoDigits(7, false), "7");
  EXPECT_EQ(ps::twoDigits(12), "12");
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  EXPECT_EQ(ps::toLocalTime(1772600767).hour, 0);  // local, not UTC
  ::unsetenv("TZ");
  ::tzset();
  long s = ps::secondsSinceMidnight();
  EXPECT_GE(s, 0);
  EXPECT_LE(s, 86400);
}
