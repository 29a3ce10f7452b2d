#pragma once
// The REXX interpreter (Regina), bound by name at run time through the SAA application
// interface: no link-time dependency, and a missing interpreter is an ordinary state (the
// editor then runs without macros, as with "-NOREXX").
//
// Two levels:
// - `saa`: the interface's own types, constants and procedure types, for callers that bind the
//   procedures themselves (the editor binds the DLLs "REXX" and "rexxcall" by name: this module
//   builds librexx.so and librexxcall.so in the library directory, which lead to Regina).
// - `platform::rexx` functions: run a macro from a file or from memory with arguments,
//   subcommand environments, the variable pool, and SAY and trace output captured by an exit.
//
// All calls into the interpreter belong on one thread; handlers run nested inside a run, on it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rexx {

namespace saa {
// A counted string; strptr need not end with a NUL.
struct RXSTRING {
  unsigned long strlength;
  char* strptr;
};

// One request to the variable pool; requests may be chained through shvnext.
struct SHVBLOCK {
  SHVBLOCK* shvnext;
  RXSTRING shvname;
  RXSTRING shvvalue;
  unsigned long shvnamelen;   // size of the shvname buffer (for RXSHV_NEXTV)
  unsigned long shvvaluelen;  // size of the shvvalue buffer (for fetches)
  unsigned char shvcode;
  unsigned char shvret;
};

// One entry of the exit list given to RexxStart; the list ends with code RXENDLST.
struct RXSYSEXIT {
  const char* sysexit_name;
  long sysexit_code;
};

// Parameter blocks of the RXSIO exit.
struct RXSIOSAY_PARM { RXSTRING rxsio_string; };   // SAY output
struct RXSIOTRC_PARM { RXSTRING rxsio_string; };   // trace and error output
struct RXSIOTRD_PARM { RXSTRING rxsiotrd_retc; };  // terminal read (PULL from the terminal)
struct RXSIODTR_PARM { RXSTRING rxsiodtr_retc; };  // interactive debug read

// Call types of RexxStart.
constexpr long RXCOMMAND = 0;
constexpr long RXSUBROUTINE = 1;
constexpr long RXFUNCTION = 2;

// Flags a subcommand handler sets.
constexpr unsigned short RXSUBCOM_OK = 0;
constexpr unsigned short RXSUBCOM_ERROR = 1;
constexpr unsigned short RXSUBCOM_FAILURE = 2;
// Results of the registration procedures.
constexpr unsigned long RXSUBCOM_ISREG = 1;
constexpr unsigned long RXSUBCOM_DUP = 10;
constexpr unsigned long RXSUBCOM_NOTREG = 30;
constexpr unsigned long RXEXIT_ISREG = 1;
constexpr unsigned long RXEXIT_DUP = 10;
constexpr unsigned long RXEXIT_NOTREG = 30;

// Variable pool request codes.
constexpr unsigned char RXSHV_SET = 0x00;
constexpr unsigned char RXSHV_FETCH = 0x01;
constexpr unsigned char RXSHV_DROPV = 0x02;
constexpr unsigned char RXSHV_SYSET = 0x03;
constexpr unsigned char RXSHV_SYFET = 0x04;
constexpr unsigned char RXSHV_SYDRO = 0x05;
constexpr unsigned char RXSHV_NEXTV = 0x06;
constexpr unsigned char RXSHV_PRIV = 0x07;
constexpr unsigned char RXSHV_EXIT = 0x08;
// Variable pool result bits (shvret, and or-ed together as the procedure's result).
constexpr unsigned char RXSHV_OK = 0x00;
constexpr unsigned char RXSHV_NEWV = 0x01;
constexpr unsigned char RXSHV_LVAR = 0x02;
constexpr unsigned char RXSHV_TRUNC = 0x04;
constexpr unsigned char RXSHV_BADN = 0x08;
constexpr unsigned char RXSHV_MEMFL = 0x10;
constexpr unsigned char RXSHV_BADF = 0x80;
constexpr unsigned long RXSHV_NOAVL = 0x90;  // no macro is running

// Exit functions and subfunctions.
constexpr long RXENDLST = 0;
constexpr long RXFNC = 2;
constexpr long RXCMD = 3;
constexpr long RXMSQ = 4;
constexpr long RXSIO = 5;
constexpr long RXHLT = 7;
constexpr long RXTRC = 8;
constexpr long RXINI = 9;
constexpr long RXTER = 10;
constexpr long RXSIOSAY = 1;
constexpr long RXSIOTRC = 2;
constexpr long RXSIOTRD = 3;
constexpr long RXSIODTR = 4;
// Results of an exit handler.
constexpr long RXEXIT_HANDLED = 0;
constexpr long RXEXIT_NOT_HANDLED = 1;
constexpr long RXEXIT_RAISE_ERROR = -1;

// The procedures (C calling convention).
extern "C" {
using SubcomHandler = unsigned long(RXSTRING* command, unsigned short* flags,
                                    RXSTRING* returnString);
using ExitHandler = long(long exitNumber, long subfunction, void* parameterBlock);
using RexxStartFn = long(long argCount, RXSTRING* argList, const char* programName,
                         RXSTRING* instore, const char* envName, long callType,
                         RXSYSEXIT* exits, short* returnCode, RXSTRING* result);
using RexxVariablePoolFn = unsigned long(SHVBLOCK* requests);
using RexxRegisterSubcomExeFn = unsigned long(const char* envName, SubcomHandler* handler,
                                              unsigned char* userArea);
using RexxDeregisterSubcomFn = unsigned long(const char* envName, const char* dllName);
using RexxRegisterExitExeFn = unsigned long(const char* exitName, ExitHandler* handler,
                                            unsigned char* userArea);
using RexxDeregisterExitFn = unsigned long(const char* exitName, const char* dllName);
using RexxSetHaltFn = unsigned long(long pid, long tid);
using RexxAllocateMemoryFn = void*(unsigned long size);
using RexxFreeMemoryFn = unsigned long(void* memory);
using RexxSetProcessMessagesFn = unsigned long(unsigned long flag);
using RexxShutDownAPIFn = unsigned long();
}
}  // namespace saa

// The bound procedures; an entry the interpreter lacks is nullptr (RexxSetProcessMessages and
// RexxShutDownAPI are not in Regina: callers treat them as optional).
struct Api {
  saa::RexxStartFn* RexxStart = nullptr;
  saa::RexxVariablePoolFn* RexxVariablePool = nullptr;
  saa::RexxRegisterSubcomExeFn* RexxRegisterSubcomExe = nullptr;
  saa::RexxDeregisterSubcomFn* RexxDeregisterSubcom = nullptr;
  saa::RexxRegisterExitExeFn* RexxRegisterExitExe = nullptr;
  saa::RexxDeregisterExitFn* RexxDeregisterExit = nullptr;
  saa::RexxSetHaltFn* RexxSetHalt = nullptr;
  saa::RexxAllocateMemoryFn* RexxAllocateMemory = nullptr;
  saa::RexxFreeMemoryFn* RexxFreeMemory = nullptr;
  saa::RexxSetProcessMessagesFn* RexxSetProcessMessages = nullptr;
  saa::RexxShutDownAPIFn* RexxShutDownAPI = nullptr;
};

// Binds the interpreter on first use (later calls answer at once); nullptr when it is missing
// or lacks one of the procedures every run needs, with the reason in unavailableReason().
const Api* api();
bool available();
const std::string& unavailableReason();

// ---- Running macros ---------------------------------------------------------------------------
struct RunOptions {
  std::vector<std::string> arguments;  // none, or one string for a command call
  std::string environment = "QUIL";    // the initial ADDRESS environment
  long callType = saa::RXCOMMAND;
  // SAY and trace lines as the macro writes them; without a function they are only collected
  // in the outcome. Nothing reaches the terminal either way.
  std::function<void(std::string_view line)> say;
  std::function<void(std::string_view line)> trace;
  // A line for PULL from the terminal (trace: false) or interactive trace input (trace: true);
  // without a function, or when it gives nothing, the macro reads an empty line.
  std::function<std::optional<std::string>(bool trace)> read;
};

struct Outcome {
  bool ran = false;          // RexxStart was called
  long startResult = 0;      // RexxStart's result: 0, or negative: the REXX error number
  int returnCode = 0;        // the macro's return code (the numeric result, else 0)
  std::optional<std::string> result;  // the string the macro returned, when any
  std::string output;        // SAY lines, each followed by "\n"
  std::string traceOutput;   // trace and error lines, each followed by "\n"
  std::string error;         // why the macro did not run (no interpreter, unreadable file)
  bool ok() const { return ran && startResult == 0; }
};

Outcome runFile(const std::string& path, const RunOptions& options = {});
// Runs source text held in memory; `name` is what PARSE SOURCE reports.
Outcome runSource(std::string_view source, std::string_view name, const RunOptions& options = {});

// A program kept in storage between runs: its source until the first run, then the image the
// interpreter made of it, which later runs use alone.
struct StoredProgram {
  std::string source;
  std::string image;
};
Outcome runStored(StoredProgram& program, std::string_view name, const RunOptions& options = {});

// ---- Subcommand environments ----------------------------------------------------------------------
struct CommandResult {
  enum class Condition { None, Error, Failure };
  long rc = 0;  // becomes the macro's variable RC
  Condition condition = Condition::None;
  // Built from a result code as the toolset's environments do: 0 none, > 0 error, < 0 failure.
  static CommandResult fromCode(long rc) {
    return {rc, rc == 0 ? Condition::None : rc > 0 ? Condition::Error : Condition::Failure};
  }
};
using CommandHandler = std::function<CommandResult(std::string_view command)>;

// Registers (or replaces) the handler of an environment for `address NAME 'command'`; false when
// there is no interpreter or no room (at most 16 environments).
bool registerEnvironment(const std::string& name, CommandHandler handler);
void deregisterEnvironment(const std::string& name);

// ---- The variable pool of the running macro (from a handler or exit during a run) -------------
// Symbolic names: "RC", "STEM.I" with the usual substitution of the tail.
std::optional<std::string> getVariable(std::string_view name);
bool setVariable(std::string_view name, std::string_view value);
bool dropVariable(std::string_view name);
// Asks the running macro to stop at its next clause (the HALT condition).
bool haltRunning();

}  // namespace platform::rexx
