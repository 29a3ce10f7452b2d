#pragma once
// Local time: the clock as the workstation's user reads it.
#include <ctime>
#include <string>
#include <string_view>

namespace platform::system {

struct LocalTime {
  int year = 0;    // e.g. 2026
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-60 (a leap second)
  int millisecond = 0;
  int weekday = 0;  // 0 Sunday - 6 Saturday
  int yearDay = 0;  // 0-365
};

LocalTime localNow();
LocalTime toLocalTime(std::time_t t, int millisecond = 0);
// Seconds since local midnight, 0-86400.
long secondsSinceMidnight();
long secondsSinceMidnight(const LocalTime& t);
// The time as strftime() writes it with `format` ("%m-%d-%Y  %H:%M"); empty for an empty format.
std::string formatLocalTime(std::string_view format, const LocalTime& t);
// A number in decimal, with a leading "0" below 10 when `pad` is set (two-digit date fields).
std::string twoDigits(int n, bool pad = true);

}  // namespace platform::system
