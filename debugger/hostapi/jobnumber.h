#pragma once
// The number of a host job as the host spells it: exactly six characters, the decimal number
// zero-filled on the left, or "*ALL" and two blanks.
#include <cstddef>
#include <string>

class JobNumber {
public:
    static constexpr std::size_t MaxNumberLength = 6;

    // "000000".
    JobNumber() : xnumber("000000") {}
    // The first six characters of a host record's field, unchanged (fewer when a NUL comes
    // first; the check then fails).
    explicit JobNumber(const char* field);
    explicit JobNumber(long number);
    // A longer text raises TooLongEcp; "*ALL" in any case gives "*ALL  "; anything else is read
    // as strtol reads a decimal number (0 when no digit comes) and zero-filled.
    JobNumber(const std::string& text);

    const std::string& str() const { return xnumber; }
    const char* text() const { return xnumber.c_str(); }
    bool operator==(const JobNumber& o) const { return xnumber == o.xnumber; }

    void coherenceCheck(const char* file, long line) const;

private:
    std::string xnumber;
};
