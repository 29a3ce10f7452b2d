// The simulator's log lines on standard error, rate-limited: a peer that sends a flood of bad
// datums must not make the simulator spend its time (and the test's log) writing about them.
// A burst of kLogBurst lines goes out at once, then kLogPerSecond lines a second; the lines
// left out meanwhile are counted and said with the next line that goes out.
#pragma once

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace hostsim {

inline constexpr double kLogBurst = 20;
inline constexpr double kLogPerSecond = 10;

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void logLine(const char* format, ...) {
  using Clock = std::chrono::steady_clock;
  static std::mutex lock;
  static double tokens = kLogBurst;
  static Clock::time_point last = Clock::now();
  static unsigned long leftOut = 0;
  std::lock_guard<std::mutex> hold(lock);
  const Clock::time_point now = Clock::now();
  tokens += std::chrono::duration<double>(now - last).count() * kLogPerSecond;
  if (tokens > kLogBurst) tokens = kLogBurst;
  last = now;
  if (tokens < 1) {
    ++leftOut;
    return;
  }
  tokens -= 1;
  if (leftOut) {
    std::fprintf(stderr, "hostsim: %lu log lines left out\n", leftOut);
    leftOut = 0;
  }
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

}  // namespace hostsim
