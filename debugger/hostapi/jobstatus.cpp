#include "hostapi/jobstatus.h"

#include <cctype>
#include <cstring>

#include "model/coherence.h"
#include "model/dbg_exception.h"

namespace {
void upperCase(std::string& s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
}  // namespace

JobStatus::JobStatus(const char* field)
    : xstatus(field ? field : "", field ? strnlen(field, MaxStatusLength) : 0) {
    // A record field cut short by a NUL is padded like a given text.
    xstatus.resize(MaxStatusLength, ' ');
    upperCase(xstatus);
    coherenceCheck(__FILE__, __LINE__);
}

JobStatus::JobStatus(const std::string& text) : xstatus(text) {
    if (xstatus.size() > MaxStatusLength) throw TooLongEcp(text.c_str(), __FILE__, __LINE__);
    xstatus.resize(MaxStatusLength, ' ');
    upperCase(xstatus);
    coherenceCheck(__FILE__, __LINE__);
}

void JobStatus::coherenceCheck(const char* file, long line) const {
    if (xstatus.size() == MaxStatusLength) return;
    dbgmodel::writeCoherenceReport("JobStatus::coherenceCheck()", "xstatus.len() == MaxStatusLength",
                                   file, line);
    throw TooLongEcp(xstatus.c_str(), file, line);
}
