/*
 * Appends lines to one shared log under a mutex; taking the log swaps it out, so the next take
 * starts from an empty one.
 */
#include "probe.h"

#include <mutex>

namespace {
std::mutex m;
std::string log;
}  // namespace

void probeRecord(const std::string& line) {
  std::lock_guard<std::mutex> g(m);
  log += line;
  log += '\n';
}

std::string probeTake() {
  std::lock_guard<std::mutex> g(m);
  std::string out;
  out.swap(log);
  return out;
}

namespace {
void (*hookFn)() = nullptr;
}  // namespace

void probeSetHook(void (*hook)()) { hookFn = hook; }

void probeRunHook() {
  if (hookFn) hookFn();
}
