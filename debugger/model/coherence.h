#pragma once
// The framed report that a failed coherence check writes to the standard error stream.
//
// Classes with invariants give themselves three members: doCoherenceCheck (tests each invariant
// and calls coherenceCheckFailure with the invariant's text), coherenceCheck (runs
// doCoherenceCheck; called last by constructors and changing operations with their own file and
// line) and coherenceCheckFailure (writes this report, then raises or goes on as the class
// requires).
#include <iosfwd>

namespace dbgmodel {

// checkName is the failed check as the report names it, e.g. "SimpleName::coherenceCheck()";
// expression may be null ("unknown" is written then).
void writeCoherenceReport(const char* checkName, const char* expression, const char* file,
                          long line);
void writeCoherenceReport(std::ostream& out, const char* checkName, const char* expression,
                          const char* file, long line);

}  // namespace dbgmodel
