/*
 * Builds job numbers as six-character texts from a fixed-width field, a number or user text, and
 * each of these constructors ends in the same length check, which reports and then throws.
 */
#include "hostapi/jobnumber.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/coherence.h"
#include "model/dbg_exception.h"

namespace {
// Six digits is a minimum width: 42 becomes "000042", but 1234567 keeps seven and is then refused
// by coherenceCheck.
std::string zeroFilled(long number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06ld", number);
    return buf;
}
}  // namespace

JobNumber::JobNumber(const char* field)
    : xnumber(field ? field : "", field ? strnlen(field, MaxNumberLength) : 0) {
    coherenceCheck(__FILE__, __LINE__);
}

JobNumber::JobNumber(long number) : xnumber(zeroFilled(number)) { coherenceCheck(__FILE__, __LINE__); }

JobNumber::JobNumber(const std::string& text) {
    if (text.size() > MaxNumberLength) throw TooLongEcp(text.c_str(), __FILE__, __LINE__);
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The special value matches in either case and is padded with two blanks to pass the length
    // check.
    xnumber = upper == "*ALL" ? std::string("*ALL  ") : zeroFilled(std::strtol(text.c_str(), nullptr, 10));
    coherenceCheck(__FILE__, __LINE__);
}

void JobNumber::coherenceCheck(const char* file, long line) const {
    if (xnumber.size() == MaxNumberLength) return;
    dbgmodel::writeCoherenceReport("JobNumber::coherenceCheck()", "xnumber.len() == MaxNumberLength",
                                   file, line);
    throw TooLongEcp(xnumber.c_str(), file, line);
}
