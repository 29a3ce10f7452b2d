#pragma once
// The base of every class of the request engine and the engine's own exceptions.
//
// Every failure a command finds travels as an OstrelException: a DbgException that also carries
// the return code the front end receives. The request boundary (E_BrentaCooperativeDebugger)
// turns it into the reply's return code and the message numbered by its identifier, with
// messageText() as the one insert. Raise by value, catch by reference, OstrelException before
// DbgException.
#include <cstdint>
#include <string>

#include "model/dbg_exception.h"
#include "model/watchable.h"

class Ostrel : public Watchable {
public:
    Ostrel() = default;
    Ostrel(const Ostrel&) = default;
    Ostrel& operator=(const Ostrel&) = default;
    ~Ostrel() override = default;

    // Every class of the engine has nothing to check; derived classes may add checks.
    virtual void validate_coherency() const {}
    void copy(const Ostrel&) {}
};

class OstrelException : public DbgException {
public:
    OstrelException(const char* message, const char* className, const char* file, long line,
                    std::uint16_t id, std::uint32_t returnCode, unsigned char flag = 1);

    std::uint32_t return_code() const { return returnCode_; }

private:
    std::uint32_t returnCode_;
};

// Identifier 301, return code 1; the message stays in the exception.
class OstrelProcessingException : public OstrelException {
public:
    OstrelProcessingException(const char* message, const char* file, long line);
};

// "Ran out of memory": identifier 327, return code 302.
class OstrelMemoryException : public OstrelException {
public:
    OstrelMemoryException(const char* file, long line);
};

// A request the command cannot use: identifier 303 with the raiser's return code; the message
// is "<command code>,<failure number>". Failure number 0 is the engine's own: the request is
// shorter than the fields its command reads, or points past its end.
class OstrelFrontEndException : public OstrelException {
public:
    static constexpr std::uint32_t shortRequest = 0;

    OstrelFrontEndException(std::uint32_t commandCode, std::uint32_t failureNumber,
                            std::uint32_t returnCode, const char* file, long line);

    std::uint32_t command_code() const { return commandCode_; }
    std::uint32_t failure_number() const { return failureNumber_; }

private:
    std::uint32_t commandCode_;
    std::uint32_t failureNumber_;
};

// Carries a model exception to the front end with the command's return code: the carried
// identifier, flag and messageText() reach the front end unchanged, and the named event that a
// plain DbgException signals is not signalled.
class OstrelDbgAPIException : public OstrelException {
public:
    OstrelDbgAPIException(const std::string& text, std::uint32_t returnCode, const char* file,
                          long line, std::uint16_t id, unsigned char flag);
    // The usual adapter: OstrelDbgAPIException(caught, rc, __FILE__, __LINE__).
    OstrelDbgAPIException(const DbgException& carried, std::uint32_t returnCode,
                          const char* file, long line);

    std::string messageText() const override { return text_; }

private:
    std::string text_;
};
