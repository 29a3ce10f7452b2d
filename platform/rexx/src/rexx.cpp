#include "platform/rexx/rexx.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform::rexx {
namespace {
using namespace saa;

// The interpreter takes SIGHUP, SIGINT and SIGTERM for its HALT condition when a thread first
// calls it; the program that runs macros keeps its own handling of them, so that it still ends
// on them as any program does rather than ignore them between macros.
class KeepSignals {
 public:
  KeepSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  ~KeepSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }
  KeepSignals(const KeepSignals&) = delete;
  KeepSignals& operator=(const KeepSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGHUP, SIGINT, SIGTERM};
  struct sigaction saved_[std::size(kSignals)];
};

// The interpreter's library, by the names its package installs.
constexpr const char* kLibraries[] = {"libregina.so.3", "libregina.so"};
constexpr const char* kExitName = "VANTRXIO";
constexpr std::size_t kMaxEnvironments = 16;

struct Binding {
  Api api;
  bool ok = false;
  std::string why;
  bool exitRegistered = false;
};

Binding& binding() {
  static Binding b;
  static std::once_flag once;
  std::call_once(once, [] {
    void* h = nullptr;
    std::string errors;
    for (const char* name : kLibraries) {
      h = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (h) break;
      const char* e = ::dlerror();
      errors += std::string(errors.empty() ? "" : "; ") + (e ? e : name);
    }
    if (!h) {
      b.why = "REXX interpreter not found (" + errors + ")";
      return;
    }
    auto get = [h](auto*& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(h, name));
    };
    Api& a = b.api;
    get(a.RexxStart, "RexxStart");
    get(a.RexxVariablePool, "RexxVariablePool");
    get(a.RexxRegisterSubcomExe, "RexxRegisterSubcomExe");
    get(a.RexxDeregisterSubcom, "RexxDeregisterSubcom");
    get(a.RexxRegisterExitExe, "RexxRegisterExitExe");
    get(a.RexxDeregisterExit, "RexxDeregisterExit");
    get(a.RexxSetHalt, "RexxSetHalt");
    get(a.RexxAllocateMemory, "RexxAllocateMemory");
    get(a.RexxFreeMemory, "RexxFreeMemory");
    get(a.RexxSetProcessMessages, "RexxSetProcessMessages");
    get(a.RexxShutDownAPI, "RexxShutDownAPI");
    const std::pair<const void*, const char*> needed[] = {
        {reinterpret_cast<const void*>(a.RexxStart), "RexxStart"},
        {reinterpret_cast<const void*>(a.RexxVariablePool), "RexxVariablePool"},
        {reinterpret_cast<const void*>(a.RexxRegisterSubcomExe), "RexxRegisterSubcomExe"},
        {reinterpret_cast<const void*>(a.RexxDeregisterSubcom), "RexxDeregisterSubcom"},
        {reinterpret_cast<const void*>(a.RexxRegisterExitExe), "RexxRegisterExitExe"},
        {reinterpret_cast<const void*>(a.RexxAllocateMemory), "RexxAllocateMemory"},
        {reinterpret_cast<const void*>(a.RexxFreeMemory), "RexxFreeMemory"}};
    for (const auto& [p, n] : needed)
      if (!p) {
        b.why = std::string("REXX interpreter lacks ") + n;
        return;
      }
    b.ok = true;  // the library stays loaded for the life of the process
  });
  return b;
}

// ---- The run in progress ----------------------------------------------------------------------
// The interpreter writes the errors it finds while reading a program straight to standard
// error, not through the exit. During a run, standard error goes to a scratch file that becomes
// part of the trace output; the caller's own handlers, nested in the run, get the real one back
// while they run.
class ErrorCapture {
 public:
  ErrorCapture() {
    fd_ = ::memfd_create("rexx-errors", MFD_CLOEXEC);
    saved_ = fd_ >= 0 ? ::dup(2) : -1;
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(fd_, 2);
  }
  ~ErrorCapture() { finish(); }
  void suspend() {
    if (saved_ >= 0) ::dup2(saved_, 2);
  }
  void resume() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(fd_, 2);
    }
  }
  // Restores standard error and answers what the interpreter wrote.
  std::string finish() {
    std::string text;
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
      char buf[4096];
      ssize_t n;
      off_t off = 0;
      while ((n = ::pread(fd_, buf, sizeof buf, off)) > 0) {
        text.append(buf, static_cast<std::size_t>(n));
        off += n;
      }
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return text;
  }

 private:
  int fd_ = -1;
  int saved_ = -1;
};

struct Run {
  const RunOptions* options;
  Outcome* outcome;
  ErrorCapture* errors;
};
thread_local Run* t_run = nullptr;

// Gives a handler nested in a run the real standard error while it runs.
struct CallerCode {
  ErrorCapture* errors = t_run ? t_run->errors : nullptr;
  CallerCode() {
    if (errors) errors->suspend();
  }
  ~CallerCode() {
    if (errors) errors->resume();
  }
};

std::string_view view(const RXSTRING& s) {
  return s.strptr ? std::string_view(s.strptr, s.strlength) : std::string_view();
}

// Puts `text` into an interpreter string, in its own buffer when that holds the text and the
// terminating zero (strlength is the buffer's size: a 256-byte line in a 256-byte buffer would
// put the zero past its end).
void answer(RXSTRING& out, std::string_view text) {
  const Api& a = binding().api;
  if (!out.strptr || out.strlength <= text.size()) {
    void* p = a.RexxAllocateMemory(static_cast<unsigned long>(text.size() + 1));
    if (!p) {
      out.strlength = 0;
      return;
    }
    out.strptr = static_cast<char*>(p);
  }
  if (!text.empty()) std::memcpy(out.strptr, text.data(), text.size());
  out.strptr[text.size()] = '\0';
  out.strlength = static_cast<unsigned long>(text.size());
}

extern "C" long ioExit(long function, long subfunction, void* parameters) {
  Run* run = t_run;
  if (!run || function != RXSIO || !parameters) return RXEXIT_NOT_HANDLED;
  switch (subfunction) {
    case RXSIOSAY: {
      std::string_view line = view(static_cast<RXSIOSAY_PARM*>(parameters)->rxsio_string);
      run->outcome->output.append(line).push_back('\n');
      CallerCode caller;
      if (run->options->say) run->options->say(line);
      return RXEXIT_HANDLED;
    }
    case RXSIOTRC: {
      std::string_view line = view(static_cast<RXSIOTRC_PARM*>(parameters)->rxsio_string);
      run->outcome->traceOutput.append(line).push_back('\n');
      CallerCode caller;
      if (run->options->trace) run->options->trace(line);
      return RXEXIT_HANDLED;
    }
    case RXSIOTRD:
    case RXSIODTR: {
      bool trace = subfunction == RXSIODTR;
      std::optional<std::string> line;
      if (run->options->read) {
        CallerCode caller;
        line = run->options->read(trace);
      }
      RXSTRING& out = trace ? static_cast<RXSIODTR_PARM*>(parameters)->rxsiodtr_retc
                            : static_cast<RXSIOTRD_PARM*>(parameters)->rxsiotrd_retc;
      answer(out, line ? *line : std::string());
      return RXEXIT_HANDLED;
    }
    default:
      return RXEXIT_NOT_HANDLED;
  }
}

// ---- Subcommand environments: one trampoline per slot, since the interface does not tell a
// handler which environment it was called for.
struct Slot {
  std::string name;
  CommandHandler handler;
};
std::mutex g_slotsMutex;
std::array<Slot, kMaxEnvironments> g_slots;

unsigned long dispatch(std::size_t slot, RXSTRING* command, unsigned short* flags,
                       RXSTRING* returnString) {
  CommandHandler handler;
  {
    std::lock_guard<std::mutex> l(g_slotsMutex);
    handler = g_slots[slot].handler;
  }
  CommandResult r;
  if (handler) {
    CallerCode caller;
    r = handler(command ? view(*command) : std::string_view());
  } else {
    r = {-3, CommandResult::Condition::Failure};  // the environment was removed
  }
  if (flags)
    *flags = r.condition == CommandResult::Condition::None    ? RXSUBCOM_OK
             : r.condition == CommandResult::Condition::Error ? RXSUBCOM_ERROR
                                                              : RXSUBCOM_FAILURE;
  if (returnString) answer(*returnString, std::to_string(r.rc));
  return 0;
}

template <std::size_t N>
unsigned long trampoline(RXSTRING* command, unsigned short* flags, RXSTRING* returnString) {
  return dispatch(N, command, flags, returnString);
}

template <std::size_t... I>
constexpr std::array<SubcomHandler*, sizeof...(I)> makeTrampolines(std::index_sequence<I...>) {
  return {&trampoline<I>...};
}
constexpr auto kTrampolines = makeTrampolines(std::make_index_sequence<kMaxEnvironments>());

Outcome start(const RunOptions& options, const std::string& name, RXSTRING* instore) {
  Outcome outcome;
  const Api* a = api();
  if (!a) {
    outcome.error = unavailableReason();
    return outcome;
  }
  Binding& b = binding();
  KeepSignals keep;
  if (!b.exitRegistered) {
    unsigned long rc = a->RexxRegisterExitExe(kExitName, &ioExit, nullptr);
    b.exitRegistered = rc == 0 || rc == RXEXIT_DUP;
  }
  std::vector<RXSTRING> args;
  for (const auto& s : options.arguments)
    args.push_back(RXSTRING{static_cast<unsigned long>(s.size()), const_cast<char*>(s.c_str())});
  RXSYSEXIT exits[] = {{kExitName, RXSIO}, {nullptr, RXENDLST}};
  char buffer[256];
  RXSTRING result{sizeof buffer, buffer};
  short rc = 0;
  ErrorCapture errors;
  Run run{&options, &outcome, &errors};
  Run* outer = t_run;  // a macro may run another one from a handler
  t_run = &run;
  outcome.startResult = a->RexxStart(static_cast<long>(args.size()), args.empty() ? nullptr : args.data(),
                                     name.c_str(), instore,
                                     options.environment.empty() ? nullptr : options.environment.c_str(),
                                     options.callType, b.exitRegistered ? exits : nullptr, &rc, &result);
  t_run = outer;
  std::string written = errors.finish();
  for (std::size_t pos = 0; pos < written.size();) {
    std::size_t end = written.find('\n', pos);
    if (end == std::string::npos) end = written.size();
    std::string_view line(written.data() + pos, end - pos);
    outcome.traceOutput.append(line).push_back('\n');
    if (options.trace) options.trace(line);
    pos = end + 1;
  }
  outcome.ran = true;
  outcome.returnCode = rc;
  if (outcome.startResult == 0 && result.strptr) outcome.result.emplace(view(result));
  if (result.strptr && result.strptr != buffer) a->RexxFreeMemory(result.strptr);
  return outcome;
}
}  // namespace

const Api* api() {
  Binding& b = binding();
  return b.ok ? &b.api : nullptr;
}

bool available() { return api() != nullptr; }

const std::string& unavailableReason() { return binding().why; }

Outcome runFile(const std::string& path, const RunOptions& options) {
  if (::access(path.c_str(), R_OK) != 0) {
    Outcome o;
    o.error = "cannot read macro " + path;
    return o;
  }
  return start(options, path, nullptr);
}

Outcome runSource(std::string_view source, std::string_view name, const RunOptions& options) {
  std::string text(source);
  RXSTRING instore[2] = {{static_cast<unsigned long>(text.size()), text.data()}, {0, nullptr}};
  Outcome o = start(options, std::string(name), instore);
  if (instore[1].strptr && available()) api()->RexxFreeMemory(instore[1].strptr);
  return o;
}

Outcome runStored(StoredProgram& program, std::string_view name, const RunOptions& options) {
  RXSTRING instore[2] = {{0, nullptr}, {0, nullptr}};
  if (program.image.empty())
    instore[0] = {static_cast<unsigned long>(program.source.size()), program.source.data()};
  else
    instore[1] = {static_cast<unsigned long>(program.image.size()), program.image.data()};
  Outcome o = start(options, std::string(name), instore);
  if (instore[1].strptr && instore[1].strptr != program.image.data()) {
    program.image.assign(instore[1].strptr, instore[1].strlength);
    if (available()) api()->RexxFreeMemory(instore[1].strptr);
  }
  if (!program.image.empty()) std::string().swap(program.source);
  return o;
}

bool registerEnvironment(const std::string& name, CommandHandler handler) {
  const Api* a = api();
  if (!a || name.empty() || !handler) return false;
  std::size_t slot = kMaxEnvironments;
  {
    std::lock_guard<std::mutex> l(g_slotsMutex);
    for (std::size_t i = 0; i < kMaxEnvironments; ++i)
      if (g_slots[i].name == name) {
        g_slots[i].handler = std::move(handler);  // the interpreter already knows it
        return true;
      }
    for (std::size_t i = 0; i < kMaxEnvironments && slot == kMaxEnvironments; ++i)
      if (g_slots[i].name.empty()) slot = i;
    if (slot == kMaxEnvironments) return false;
    g_slots[slot] = Slot{name, std::move(handler)};
  }
  KeepSignals keep;
  unsigned long rc = a->RexxRegisterSubcomExe(name.c_str(), kTrampolines[slot], nullptr);
  if (rc == RXSUBCOM_DUP) {
    // Someone else holds the name: ours replaces it.
    a->RexxDeregisterSubcom(name.c_str(), nullptr);
    rc = a->RexxRegisterSubcomExe(name.c_str(), kTrampolines[slot], nullptr);
  }
  if (rc != 0) {
    std::lock_guard<std::mutex> l(g_slotsMutex);
    g_slots[slot] = Slot{};
    return false;
  }
  return true;
}

void deregisterEnvironment(const std::string& name) {
  const Api* a = api();
  if (!a) return;
  bool mine = false;
  {
    std::lock_guard<std::mutex> l(g_slotsMutex);
    for (auto& s : g_slots)
      if (!s.name.empty() && s.name == name) {
        s = Slot{};
        mine = true;
      }
  }
  if (mine) {
    KeepSignals keep;
    a->RexxDeregisterSubcom(name.c_str(), nullptr);
  }
}

namespace {
unsigned long poolRequest(unsigned char code, std::string_view name, SHVBLOCK& block,
                          std::string* value) {
  const Api* a = api();
  if (!a) return RXSHV_NOAVL;
  std::string n(name);
  block = SHVBLOCK{};
  block.shvcode = code;
  block.shvname = RXSTRING{static_cast<unsigned long>(n.size()), n.data()};
  block.shvnamelen = block.shvname.strlength;
  if (value) {
    block.shvvalue = RXSTRING{static_cast<unsigned long>(value->size()), value->data()};
    block.shvvaluelen = block.shvvalue.strlength;
  }
  return a->RexxVariablePool(&block);
}
}  // namespace

std::optional<std::string> getVariable(std::string_view name) {
  SHVBLOCK block;
  // A null value buffer: the interpreter allocates one of the right size, which we free.
  unsigned long rc = poolRequest(RXSHV_SYFET, name, block, nullptr);
  std::optional<std::string> out;
  if (rc != RXSHV_NOAVL && !(block.shvret & (RXSHV_BADN | RXSHV_MEMFL | RXSHV_BADF)) &&
      !(block.shvret & RXSHV_NEWV))
    out.emplace(view(block.shvvalue));
  if (block.shvvalue.strptr && api()) api()->RexxFreeMemory(block.shvvalue.strptr);
  return out;
}

bool setVariable(std::string_view name, std::string_view value) {
  SHVBLOCK block;
  std::string v(value);
  unsigned long rc = poolRequest(RXSHV_SYSET, name, block, &v);
  return rc != RXSHV_NOAVL && (block.shvret & ~RXSHV_NEWV) == 0;
}

bool dropVariable(std::string_view name) {
  SHVBLOCK block;
  unsigned long rc = poolRequest(RXSHV_SYDRO, name, block, nullptr);
  return rc != RXSHV_NOAVL && (block.shvret & (RXSHV_BADN | RXSHV_BADF | RXSHV_MEMFL)) == 0;
}

bool haltRunning() {
  const Api* a = api();
  return a && a->RexxSetHalt && a->RexxSetHalt(static_cast<long>(::getpid()), 0) == 0;
}
}  // namespace platform::rexx
