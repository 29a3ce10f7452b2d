#include "model/dbg_exception.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "model/coherence.h"

namespace {
std::string text(const char* s) { return s ? std::string(s) : std::string(); }
}  // namespace

// ---- DbgException ----------------------------------------------------------------------------

DbgException::DbgException(const char* message, const char* className, const char* file,
                           long line, std::uint16_t id, unsigned char flag, unsigned char)
    : flag_(flag), className_(text(className)), file_(file ? file : ""), line_(line), id_(id) {
    setErrorMessage(message);
}

DbgException::~DbgException() = default;

const char* DbgException::errorMessage() { return storedMessage(); }
unsigned char DbgException::flag() const { return flag_; }
const char* DbgException::exceptionName() const { return className_.c_str(); }
long DbgException::lineNumber() const { return line_; }
const char* DbgException::fileName() const { return file_.c_str(); }
std::uint16_t DbgException::exceptionID() const { return id_; }

std::string DbgException::messageText() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld", line_);
    return "(" + className_ + ", " + file_ + ", " + buf + ")";
}

void DbgException::setErrorMessage(const char* t) {
    if (t && *t)
        message_ = std::string(t);
    else
        message_.reset();
}

void DbgException::appendErrorMessage(const char* t) {
    if (!t) return;
    if (message_)
        *message_ += t;
    else
        message_ = std::string(t);
}

const char* DbgException::what() const noexcept {
    const char* m = storedMessage();
    return m ? m : className_.c_str();
}

// ---- MoxDebuggerException --------------------------------------------------------------------

MoxDebuggerException::MoxDebuggerException(const std::string& message,
                                           const std::string& className, const char* file,
                                           long line, std::uint16_t id, unsigned char flag,
                                           unsigned char unused)
    : DebuggerException(message.c_str(), className.c_str(), file, line, id, flag, unused) {
    // Its own check tests nothing; derived classes run theirs once they are complete.
    MoxDebuggerException::doCoherenceCheck(__FILE__, __LINE__);
}

void MoxDebuggerException::doCoherenceCheck(const char*, long) const {}

void MoxDebuggerException::coherenceCheckFailure(const char* expression, const char* file,
                                                 long line) const {
    std::string name = std::string(checkClassName()) + "::coherenceCheck()";
    dbgmodel::writeCoherenceReport(name.c_str(), expression, file, line);
}

// ---- the back end's exceptions ---------------------------------------------------------------

InternalErrorException::InternalErrorException(const char* condition, const char* file,
                                               long line, unsigned char flag)
    : MoxDebuggerException("INTERNAL ERROR: Failure by the condition:  \"" + text(condition) +
                               "\" in " + text(file) + ", line " + std::to_string(line) + ".",
                           "InternalErrorException", file, line, 305, flag) {}

UnimplementedEcp::UnimplementedEcp(const char* what, const char* file, long line)
    : MoxDebuggerException("The " + text(what) + " is not implemented.", "UnimplementedEcp",
                           file, line, 306) {}

AlreadyIsEcp::AlreadyIsEcp(const char* kind, const char* name, const char* state,
                           const char* file, long line)
    : MoxDebuggerException("The " + text(kind) + " " + text(name) + " is already " +
                               text(state) + ".",
                           "AlreadyIsEcp", file, line, 307) {}

InterruptEcp::InterruptEcp(const char* file, long line)
    : MoxDebuggerException("Interrupt Exception was thrown.", "InterruptEcp", file, line, 320) {}

NoSuchItemEcp::NoSuchItemEcp(const char* kind, const char* name, const char* file, long line)
    : MoxDebuggerException("The " + text(kind) + " named " + text(name) + " doesn't exist.",
                           "NoSuchItemEcp.", file, line, 321) {}

NoItemsEcp::NoItemsEcp(const char* items, const char* containerKind, const char* containerName,
                       const char* file, long line)
    : MoxDebuggerException("There are no " + text(items) + " in " + text(containerKind) + " " +
                               text(containerName) + ".",
                           "NoItemsEcp.", file, line, 322) {}

NotInDebugEcp::NotInDebugEcp(const char* kind, const char* name, const char* file, long line)
    : MoxDebuggerException("The " + text(kind) + " " + text(name) + " is not in debug.",
                           "NotInDebugEcp", file, line, 323) {}

StillIsExp::StillIsExp(const char* kind, const char* name, const char* state, const char* file,
                       long line)
    : MoxDebuggerException("The " + text(kind) + " " + text(name) + " is still in " +
                               text(state) + ".",
                           "StillIsExp", file, line, 324) {}

TooLongEcp::TooLongEcp(const char* name, const char* file, long line)
    : MoxDebuggerException("The name " + text(name) + " is too long.", "TooLongEcp", file, line,
                           325) {}

RangeErrorEcp::RangeErrorEcp(long firstLine, long lineCount, const char* file, long line)
    : MoxDebuggerException("The request starting at " + std::to_string(firstLine) + " for  " +
                               std::to_string(lineCount) + " lines is out of range.",
                           "RangeErrorEcp", file, line, 326) {}

ProgramEndedEcp::ProgramEndedEcp(const char* file, long line)
    : MoxDebuggerException("Program terminated", "ProgramEndedEcp", file, line, 328) {}

NoDebugDataEcp::NoDebugDataEcp(const char* programName, const char* file, long line)
    : MoxDebuggerException("Program: " + text(programName) + "  does not have debug data",
                           "NoDebugDataEcp", file, line, 329),
      programName_(text(programName)) {}

// ---- BackendErrorEcp -------------------------------------------------------------------------

std::string HostErrorBlock::messageId() const {
    const char* id = reinterpret_cast<const char*>(code + 8);
    return std::string(id, strnlen(id, 7));
}

HostErrorBlock HostErrorBlock::make(const char* messageId, const char* t) {
    HostErrorBlock b;
    std::string id = text(messageId).substr(0, 7);
    std::string data = text(t).substr(0, 64);
    std::memcpy(b.code + 8, id.data(), id.size());
    std::memcpy(b.code + 16, data.data(), data.size());
    b.messageText = data;
    return b;
}

BackendErrorEcp::BackendErrorEcp(const HostErrorBlock* error, KarnBackend* backend,
                                 const char* file, long line, std::uint16_t id)
    : MoxDebuggerException("", "BackendErrorEcp", file, line, id),
      hasError_(error != nullptr),
      backend_(backend) {
    if (error) error_ = *error;
    coherenceCheck(__FILE__, __LINE__);
}

void BackendErrorEcp::doCoherenceCheck(const char* file, long line) const {
    if (!hasError_) coherenceCheckFailure("xerror!=NULL", file, line);
}

void BackendErrorEcp::coherenceCheckFailure(const char* expression, const char* file,
                                            long line) const {
    MoxDebuggerException::coherenceCheckFailure(expression, file, line);
    throw InternalErrorException(expression, file, line);
}

const char* BackendErrorEcp::errorMessage() {
    std::string m = "ERROR_CODE:\n  ExceptionID: " + error_.messageId() + "\n" +
                    "  Description: " + error_.messageText.value_or("") + "\n";
    setErrorMessage(m.c_str());
    return storedMessage();
}

std::string BackendErrorEcp::messageText() const {
    return error_.messageId() + " " + dbgmodel::oemToAnsi(error_.messageText.value_or(""));
}

bool BackendErrorEcp::msgIdIs(const char* id) const {
    if (!id) return false;
    // Up to 7 characters, the terminating NUL of a shorter identifier included.
    return std::strncmp(reinterpret_cast<const char*>(error_.code + 8), id, 7) == 0;
}

// ---- ConnectionEcp ---------------------------------------------------------------------------

ConnectionEcp::ConnectionEcp(int kind, const char* hostName, const char* file, long line)
    : MoxDebuggerException("", "ConnectionEcp", file, line, static_cast<std::uint16_t>(kind)),
      kind_(kind),
      hostName_(text(hostName)) {
    coherenceCheck(__FILE__, __LINE__);
}

void ConnectionEcp::doCoherenceCheck(const char* file, long line) const {
    // Reported and passed over: a connection failure must still reach the user.
    if (!(hostName_.size() > 0)) coherenceCheckFailure("xhostName.len() > 0", file, line);
    if (!(hostName_.size() < 2000)) coherenceCheckFailure("xhostName.len() < 2000", file, line);
}

const char* ConnectionEcp::errorMessage() {
    if (const char* m = storedMessage()) return m;
    const char* before = "Unknown connection problem with ";
    const char* after = ".";
    switch (kind_) {
    case 310: before = "There already is a connection to "; break;
    case 311: before = "Timed out while trying to connect to "; break;
    case 312: before = "The connection to "; after = " dropped unexpectly."; break;
    case 313:
        before = "Connection to ";
        after = " refused by host.  Maybe the Brunnet subsystem is not running on host.  Please "
                "contact your system administer to start the Brunnet subsystem for you.";
        break;
    case 314: before = "There is no connection to "; break;
    case 315: before = "Unable to locate the host "; break;
    case 316: before = "The connection (Interrupt line) to "; after = " dropped unexpectly."; break;
    case 317: before = "The connection (Service line) to "; after = " dropped unexpectly."; break;
    case 318: before = "Brunnet is not compatible with the version of the debug server on "; break;
    default: break;
    }
    setErrorMessage((before + hostName_ + after).c_str());
    return storedMessage();
}

// ---- code pages ------------------------------------------------------------------------------

namespace dbgmodel {

std::string oemToAnsi(const std::string& in) {
    // One table of 256 bytes, made once: characters that the ANSI page lacks stay as they are.
    static std::array<unsigned char, 256> table;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
        iconv_t cd = iconv_open("CP1252", "CP437");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (int i = 0x80; i < 256; ++i) {
            char src = static_cast<char>(i), dst[8];
            char* s = &src;
            char* d = dst;
            size_t sl = 1, dl = sizeof dst;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &s, &sl, &d, &dl) != static_cast<size_t>(-1) && d - dst == 1)
                table[i] = static_cast<unsigned char>(dst[0]);
        }
        iconv_close(cd);
    });
    std::string out(in);
    for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace dbgmodel
