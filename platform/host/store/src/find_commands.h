#pragma once
// The host's find commands, FNDSTRZEK (members of a source file) and FNDSTRPART (the parts of a
// project's group): they search the records for a string and, with PARM(*EVENTF), leave the
// hits as an events file in the member ZRNEVENT of the file ZRNEVENT in the job's current
// library. Their keywords take quoted strings and value lists, so they have a parser of their own.
#include "host/programs.h"

#include <string>
#include <string_view>

namespace emulated {
using namespace platform::host;

// The command word of a command text, upper-cased; empty when the text has none.
std::string commandWord(std::string_view text);
bool isFindCommand(std::string_view word);
// Whether the find commands' parser takes the text (its fuzz target's entry).
bool parsesAsFindCommand(std::string_view text);
// Runs FNDSTRZEK or FNDSTRPART in the job (whose mutex the caller holds).
Outcome runFindCommand(Job& job, std::string_view text);

}  // namespace emulated
