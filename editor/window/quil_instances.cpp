// The count of host programs' editor instances alive: while one lives, the event window stays.
#include "window/standins.h"

#include <atomic>

namespace {
std::atomic<int> g_instances{0};
}

int countquilinstances() { return g_instances.load(); }
void adjustquilinstances(int delta) { g_instances += delta; }
