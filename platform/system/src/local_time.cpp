#include "platform/system/local_time.h"

#include <sys/time.h>

#include <string>

namespace platform::system {
LocalTime toLocalTime(std::time_t t, int millisecond) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  LocalTime l;
  l.year = tm.tm_year + 1900;
  l.month = tm.tm_mon + 1;
  l.day = tm.tm_mday;
  l.hour = tm.tm_hour;
  l.minute = tm.tm_min;
  l.second = tm.tm_sec;
  l.millisecond = millisecond;
  l.weekday = tm.tm_wday;
  l.yearDay = tm.tm_yday;
  return l;
}

LocalTime localNow() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  return toLocalTime(tv.tv_sec, static_cast<int>(tv.tv_usec / 1000));
}

long secondsSinceMidnight(const LocalTime& t) { return t.hour * 3600L + t.minute * 60L + t.second; }
long secondsSinceMidnight() { return secondsSinceMidnight(localNow()); }

std::string formatLocalTime(std::string_view format, const LocalTime& t) {
  if (format.empty()) return {};
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.weekday;
  tm.tm_yday = t.yearDay;
  tm.tm_isdst = -1;
  std::string f(format);
  std::string out(64 + f.size() * 8, '\0');
  for (int i = 0; i < 4; ++i) {
    std::size_t n = std::strftime(out.data(), out.size(), f.c_str(), &tm);
    if (n > 0) {
      out.resize(n);
      return out;
    }
    out.resize(out.size() * 4);
  }
  return {};  // a format that writes nothing ("%p" in some locales)
}

std::string twoDigits(int n, bool pad) {
  std::string s = std::to_string(n);
  if (pad && n >= 0 && n < 10) s.insert(0, "0");
  return s;
}
}  // namespace platform::system
