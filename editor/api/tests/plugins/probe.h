#pragma once
// What the test plug-ins were called with, one line per call, for the test to read back.
#include <string>

void probeRecord(const std::string& line);
// Everything recorded since the last call, lines ended by "\n".
std::string probeTake();

// A step the test gives a plug-in to run from inside one of its calls (none: nothing runs).
void probeSetHook(void (*hook)());
void probeRunHook();
