#pragma once
// The debugger's exception family. Every failure inside the engine travels as one of these; the
// request boundary turns it into a return code and a message of the engine's message file, whose
// number is the exception's identifier and whose insert is messageText().
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

class KarnBackend;

class DbgException : public std::exception {
public:
    // message may be null or empty (no message); file is usually __FILE__ (a copy is kept, so
    // that a built name may be given too).
    DbgException(const char* message, const char* className, const char* file, long line,
                 std::uint16_t id, unsigned char flag = 0, unsigned char unused = 0);
    DbgException(const DbgException&) = default;
    DbgException& operator=(const DbgException&) = default;
    ~DbgException() override;

    // The message, or null when none is set.
    virtual const char* errorMessage();
    virtual unsigned char flag() const;
    virtual const char* exceptionName() const;
    virtual long lineNumber() const;
    virtual const char* fileName() const;
    virtual std::uint16_t exceptionID() const;
    // The insert for the identifier's message; the base gives "(class, file, line)".
    virtual std::string messageText() const;

    void setErrorMessage(const char* text);
    void appendErrorMessage(const char* text);

    const char* what() const noexcept override;

protected:
    const char* storedMessage() const { return message_ ? message_->c_str() : nullptr; }

private:
    std::optional<std::string> message_;
    unsigned char flag_;
    std::string className_;
    std::string file_;
    long line_;
    std::uint16_t id_;
};

class DebuggerException : public DbgException {
public:
    using DbgException::DbgException;
};

class MoxDebuggerException : public DebuggerException {
public:
    MoxDebuggerException(const std::string& message, const std::string& className,
                         const char* file, long line, std::uint16_t id, unsigned char flag = 0,
                         unsigned char unused = 0);
    void coherenceCheck(const char* file, long line) const { doCoherenceCheck(file, line); }
    virtual void doCoherenceCheck(const char* file, long line) const;
    virtual void coherenceCheckFailure(const char* expression, const char* file,
                                       long line) const;

protected:
    // The name the framed report gives ("<name>::coherenceCheck()").
    virtual const char* checkClassName() const { return "MoxDebuggerException"; }
};

class InternalErrorException : public MoxDebuggerException {
public:
    InternalErrorException(const char* condition, const char* file, long line,
                           unsigned char flag = 1);
};

class UnimplementedEcp : public MoxDebuggerException {
public:
    UnimplementedEcp(const char* what, const char* file, long line);
};

class AlreadyIsEcp : public MoxDebuggerException {
public:
    AlreadyIsEcp(const char* kind, const char* name, const char* state, const char* file,
                 long line);
};

// Our own copy of the host's expanded error code: 80 bytes of fixed data (the 7-character message
// identifier at byte 8, the replacement data from byte 16), the host message text and a second
// text (the replacement data as text), each present or not.
struct HostErrorBlock {
    unsigned char code[80] = {};
    std::optional<std::string> messageText;
    std::optional<std::string> secondText;

    // The 7 characters of the message identifier (shorter when it holds NULs).
    std::string messageId() const;
    // A block with the identifier and text filled as the host's error code holds them.
    static HostErrorBlock make(const char* messageId, const char* text);
};

class BackendErrorEcp : public MoxDebuggerException {
public:
    // error may not be null: a null block fails the coherence check, which raises
    // InternalErrorException("xerror!=NULL", ...). The block is copied whole.
    BackendErrorEcp(const HostErrorBlock* error, KarnBackend* backend, const char* file,
                    long line, std::uint16_t id = 308);
    BackendErrorEcp(const BackendErrorEcp&) = default;

    // Rebuilt on every call from the host message identifier and text.
    const char* errorMessage() override;
    // The identifier, a blank and the host text turned from the OEM to the ANSI code page.
    std::string messageText() const override;

    bool msgIdIs(const char* id) const;
    const HostErrorBlock& error() const { return error_; }
    KarnBackend* backend() const { return backend_; }

    void doCoherenceCheck(const char* file, long line) const override;
    void coherenceCheckFailure(const char* expression, const char* file,
                               long line) const override;

protected:
    const char* checkClassName() const override { return "BackendErrorEcp"; }

private:
    HostErrorBlock error_;
    bool hasError_ = false;
    KarnBackend* backend_;
};

class ConnectionEcp : public MoxDebuggerException {
public:
    // kind is one of 310..319 and is also the identifier.
    ConnectionEcp(int kind, const char* hostName, const char* file, long line);

    // Built from the kind and the host name on the first call, then kept.
    const char* errorMessage() override;
    std::string messageText() const override { return hostName_; }

    int failureKind() const { return kind_; }
    const std::string& hostName() const { return hostName_; }

    void doCoherenceCheck(const char* file, long line) const override;

protected:
    const char* checkClassName() const override { return "ConnectionEcp"; }

private:
    int kind_;
    std::string hostName_;
};

class InterruptEcp : public MoxDebuggerException {
public:
    InterruptEcp(const char* file, long line);
};

class NoSuchItemEcp : public MoxDebuggerException {
public:
    NoSuchItemEcp(const char* kind, const char* name, const char* file, long line);
};

class NoItemsEcp : public MoxDebuggerException {
public:
    NoItemsEcp(const char* items, const char* containerKind, const char* containerName,
               const char* file, long line);
};

class NotInDebugEcp : public MoxDebuggerException {
public:
    NotInDebugEcp(const char* kind, const char* name, const char* file, long line);
};

class StillIsExp : public MoxDebuggerException {
public:
    StillIsExp(const char* kind, const char* name, const char* state, const char* file,
               long line);
};

class TooLongEcp : public MoxDebuggerException {
public:
    TooLongEcp(const char* name, const char* file, long line);
};

class RangeErrorEcp : public MoxDebuggerException {
public:
    RangeErrorEcp(long firstLine, long lineCount, const char* file, long line);
};

class ProgramEndedEcp : public MoxDebuggerException {
public:
    ProgramEndedEcp(const char* file, long line);
};

class NoDebugDataEcp : public MoxDebuggerException {
public:
    NoDebugDataEcp(const char* programName, const char* file, long line);
    std::string messageText() const override { return programName_; }
    const std::string& programName() const { return programName_; }

private:
    std::string programName_;
};

namespace dbgmodel {
// Host texts arrive in the OEM code page (437); the user interface shows the ANSI one (1252).
std::string oemToAnsi(const std::string& text);
}
