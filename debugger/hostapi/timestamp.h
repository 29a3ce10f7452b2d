#pragma once
// The time stamp of a view as the host gives it: exactly 13 characters, any byte values.
#include <cstddef>
#include <string>

class TimeStamp {
public:
    static constexpr std::size_t MaxDateLength = 13;

    // Takes exactly 13 characters of the host's field, zero bytes included.
    explicit TimeStamp(const char* field);
    TimeStamp(const TimeStamp& other);
    TimeStamp& operator=(const TimeStamp& other) = default;

    const std::string& str() const { return xdate; }
    std::size_t len() const { return xdate.size(); }

    // A length other than 13 is reported and raises InternalErrorException.
    void coherenceCheck(const char* file, long line) const;

private:
    std::string xdate;
};
