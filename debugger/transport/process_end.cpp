/*
 * Holds one process-wide hook in an atomic pointer; ending the process calls it, and null restores
 * the immediate exit.
 */
#include "transport/process_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
void endAtOnce(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
std::atomic<ProcessEndHook> g_hook{endAtOnce};
}  // namespace

ProcessEndHook setProcessEndHook(ProcessEndHook hook) {
  return g_hook.exchange(hook ? hook : endAtOnce);
}

void endProcess(int exitCode) { g_hook.load()(exitCode); }
