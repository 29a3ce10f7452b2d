#pragma once
// The programs every server has: the host APIs in QSYS and the toolset's host programs in QVANT.
#include "host/programs.h"

#include <map>
#include <string>
#include <string_view>

namespace emulated {
using namespace platform::host;

// True when `name` is one of the programs every server has in `lib`.
bool isSystemProgram(std::string_view lib, std::string_view name);
// Registers their handlers, each under the program's own name.
void addSystemPrograms(std::map<std::string, ProgramHandler, std::less<>>& registry);

}  // namespace emulated
