#pragma once
// Host jobs, host programs and host commands of the emulated host, with its test hooks (call
// log, counters, fault injection).
//
// One job per (process, server), made on first use from the server's configuration: its
// library list and QTEMP. Calls into one job are serialised; jobs of different servers run in
// parallel. A host program is a program object (*PGM) in a library that names a handler
// registered here by name. Host commands are parsed strictly, never passed to a shell.
#include "host/store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::host {

// Return codes of the host communication layer (hostcomm). 0 is success.
enum : std::int32_t {
  kRcOk = 0,
  kRcUnknownServer = 1,            // no such server, or an empty name
  kRcUnreachable = 4,              // the server is configured but cannot be reached
  kRcNoMemory = 7,
  kRcBadDescriptor = 8,            // count above 25, a range outside the total, an unknown type
  kRcBadArgument = 14,             // a null pointer or a name too long
  kRcConversion = 18,              // a text conversion failed (unknown CCSID)
  kRcWarning = 19,                 // the program ended normally with a diagnostic message
  kRcProgramNotFound = 805306375,  // 0x30000007: no such program (in the library list)
  kRcEscape = 805306376,           // 0x30000008: ended with an escape message (id in the block)
  kRcBadProgramName = 805306377,   // 0x30000009: the qualified name is not LIB/PGM
  kRcLibraryNotFound = 805306626,  // 0x30000102: the library of LIB/PGM does not exist
};

// A job's object in QTEMP (user spaces, duplicated files).
struct TempObject {
  std::string name, type, fromLibrary;
  std::string content;  // a user space's bytes
};

class Job {
 public:
  explicit Job(ServerConfig config);
  const ServerConfig& server() const { return server_; }
  int ccsid() const { return server_.ccsid; }
  LibraryList libraryList;
  std::map<std::string, TempObject> qtemp;  // by name and type ("NAME *USRSPC")
  std::mutex mutex;                         // held for each call into the job

  // The library that holds `name` of `type`: `lib` itself, or with "*LIBL" the first library of
  // the list that has it ("*CURLIB" the current library). Empty when none.
  std::string resolve(std::string_view lib, std::string_view name, std::string_view type) const;

 private:
  ServerConfig server_;
};

// The job of this process on `server`; null when the server is not configured.
Job* jobFor(std::string_view server);
// Forgets this process's jobs (tests: a fresh host job after the store changed).
void resetJobs();

// What a host program or command ended with. Message data is workstation text.
struct Outcome {
  enum Kind { Normal, Escape, Diagnostic } kind = Normal;
  std::string messageId;    // 7 characters
  std::string messageData;  // at most 100 characters
  static Outcome normal() { return {}; }
  static Outcome escape(std::string id, std::string data = {}) {
    return {Escape, std::move(id), std::move(data)};
  }
  static Outcome diagnostic(std::string id, std::string data = {}) {
    return {Diagnostic, std::move(id), std::move(data)};
  }
};

// One parameter as the program sees it: a range of the host's copy of the data buffer.
struct Parameter {
  std::uint8_t* data;
  std::size_t size;
  int type;  // 2 output, 3 input
};

using ProgramHandler = std::function<Outcome(Job&, std::vector<Parameter>&)>;
// Registers (or replaces) a handler under its name. Built in: "ECHO" (every output parameter
// receives the bytes of the input parameters, one after the other, cut to its size), "FAIL"
// (escape message CPF9898 whose data is the first input parameter as text), "WARN" (ends
// normally with the diagnostic CPF9897).
void registerProgram(const std::string& handler, ProgramHandler program);

struct CallResult {
  std::int32_t code = kRcOk;
  Outcome outcome;
};

// Runs "LIB/PGM" ("*LIBL/PGM" through the job's library list) with the parameters. Checks the
// server, the fault rules and the name; logs the call.
CallResult callProgram(std::string_view server, std::string_view qualifiedName,
                       std::vector<Parameter>& parameters, std::string_view descriptorText,
                       std::string_view inputBytes);
// Runs one CL command (ADDLIBLE, CRTDUPOBJ, CALL, FNDSTRZEK, FNDSTRPART).
CallResult runCommand(std::string_view server, std::string_view command);

// ---- Test hooks -------------------------------------------------------------------------------
struct CallLogEntry {
  std::string kind;        // "PGM", "CMD" or "CCSID" (a CCSID query)
  std::string name;        // the program or command
  std::string descriptor;  // "total,count;offset*length*type;..." for programs
  std::string input;       // the input bytes in hex
  std::int32_t code = 0;
  std::string status;      // "NORMAL", "ESCAPE CPF9898", "DIAG CPF9897", "REFUSED" (a fault or
                           // a name that does not resolve), "NO HANDLER", "CALL"
};
void logCall(std::string_view server, const CallLogEntry& entry);
std::vector<CallLogEntry> callLog(std::string_view server);
// One line of the log; nothing when it is not a log line.
std::optional<CallLogEntry> parseCallLogLine(std::string_view line);
// How many entries of `kind` the log holds.
std::size_t callCount(std::string_view server, std::string_view kind);
void clearCallLog(std::string_view server);

// Fault injection: a rule makes every request to `target` on the server answer `code`. A target
// is a program ("LIB/PGM" or just "PGM"), a command word ("ADDLIBLE") or an operation:
// "CCSID", "CONVERT", "GET", "PUT", "LOCK", "INFO", "CHECK", "EXECUTE", "DELETE".
bool setFault(std::string_view server, std::string_view target, std::int32_t code);
bool clearFaults(std::string_view server);
std::optional<std::int32_t> fault(std::string_view server, std::string_view target);
// Status rules of the record-access programs: every request `request` to `program` (QPKWFILE,
// QPKWDSPF) answers the status word, with the message CPF9899 in the block; a line
// "PGM:REQUEST status N" of the faults file.
// The message id (default CPF9899) goes to the block with the status; for QPKWPAPI a rule
// also leaves the receiver without its "V" header.
bool setStatusFault(std::string_view server, std::string_view program, unsigned request,
                    unsigned status, std::string_view messageId = "CPF9899");
std::optional<unsigned> statusFault(std::string_view server, std::string_view program,
                                    unsigned request, std::string* messageId = nullptr);
// List-size rules of QPKWFILE: every field or key-field request `request` reports a list of
// `entries` entries (when that is more than the format has), of which the receiver and the
// continuation space hold only the real ones, with the status 10; a line
// "PGM:REQUEST entries N" of the faults file. It lets a client meet a list larger than it takes.
bool setEntriesFault(std::string_view server, std::string_view program, unsigned request,
                     unsigned entries);
std::optional<unsigned> entriesFault(std::string_view server, std::string_view program,
                                     unsigned request);

}  // namespace platform::host
