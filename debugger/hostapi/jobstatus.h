#pragma once
// The status of a host job as the host spells it: exactly ten characters, blank-padded and
// upper-cased, so that a status from a host record and one the engine names compare equal.
#include <cstddef>
#include <string>

class JobStatus {
public:
    static constexpr std::size_t MaxStatusLength = 10;

    // Empty (a job not listed by the host).
    JobStatus() = default;
    // The first ten characters of a host record's field (fewer when a NUL comes first, then
    // padded), upper-cased.
    explicit JobStatus(const char* field);
    // A longer text raises TooLongEcp; a shorter one is blank-padded.
    JobStatus(const std::string& text);

    const std::string& str() const { return xstatus; }
    const char* text() const { return xstatus.c_str(); }
    bool operator==(const JobStatus& o) const { return xstatus == o.xstatus; }

    void coherenceCheck(const char* file, long line) const;

private:
    std::string xstatus;
};
