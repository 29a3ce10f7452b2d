#include "hostapi/timestamp.h"

#include "model/coherence.h"
#include "model/dbg_exception.h"

TimeStamp::TimeStamp(const char* field) {
    if (field) xdate.assign(field, MaxDateLength);
    coherenceCheck(__FILE__, __LINE__);
}

TimeStamp::TimeStamp(const TimeStamp& other) : xdate(other.xdate) { coherenceCheck(__FILE__, __LINE__); }

void TimeStamp::coherenceCheck(const char* file, long line) const {
    if (xdate.size() == MaxDateLength) return;
    dbgmodel::writeCoherenceReport("TimeStamp::coherenceCheck()", "xdate.len() == MaxDateLength", file, line);
    throw InternalErrorException("xdate.len() == MaxDateLength", file, line);
}
