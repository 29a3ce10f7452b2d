// Host jobs, programs, commands and the test hooks.
#include "host/programs.h"

#include "host/convert.h"

#include "find_commands.h"
#include "system_programs.h"

#include "platform/system/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace platform::host {
namespace {

// Guards the map of jobs, not the jobs: a job's own state is under its own mutex. The map holds
// pointers, so a Job keeps its address while others are added.
std::mutex g_jobsMutex;
std::map<std::string, std::unique_ptr<Job>, std::less<>> g_jobs;

// Guards the registry's map. callProgram holds it just long enough to copy a handler out, not
// while the handler runs.
std::mutex g_registryMutex;
std::map<std::string, ProgramHandler, std::less<>>& registry();

std::string trimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

// Counts from 0 over the parameters of type 3 alone, so other parameters in between do not shift
// the position. With too few of them the text is empty.
std::string inputText(const std::vector<Parameter>& params, int ccsid, std::size_t which) {
  std::size_t seen = 0;
  for (const auto& p : params) {
    if (p.type != 3) continue;
    if (seen++ == which)
      return trimRight(fromHostText(
          std::string_view(reinterpret_cast<const char*>(p.data), p.size), ccsid));
  }
  return {};
}

// The map is filled with the built-in handlers at the first call. registerProgram writes into the
// same map later, so a handler registered under a built-in name replaces it.
std::map<std::string, ProgramHandler, std::less<>>& registry() {
  static std::map<std::string, ProgramHandler, std::less<>> r = [] {
    std::map<std::string, ProgramHandler, std::less<>> m;
    // Joins the bytes of the type 3 parameters and copies the start of that into each type 2
    // parameter. Inputs "AB" and "CD" give "ABC" in a 3-byte output; in a 6-byte one the last two
    // bytes stay as they were.
    m["ECHO"] = [](Job&, std::vector<Parameter>& params) {
      std::string in;
      for (const auto& p : params)
        if (p.type == 3) in.append(reinterpret_cast<const char*>(p.data), p.size);
      for (auto& p : params)
        if (p.type == 2) std::copy_n(in.begin(), std::min(in.size(), p.size), p.data);
      return Outcome::normal();
    };
    m["FAIL"] = [](Job& job, std::vector<Parameter>& params) {
      return Outcome::escape("CPF9898", inputText(params, job.ccsid(), 0));
    };
    m["WARN"] = [](Job& job, std::vector<Parameter>& params) {
      return Outcome::diagnostic("CPF9897", inputText(params, job.ccsid(), 0));
    };
    emulated::addSystemPrograms(m);
    return m;
  }();
  return r;
}

// Empty with no store, as every name of the store is.
std::string logPath(std::string_view server) {
  std::string dir = serverDirectory(server);
  return dir.empty() ? dir : dir + "/calls.log";
}
std::string faultPath(std::string_view server) {
  std::string dir = serverDirectory(server);
  return dir.empty() ? dir : dir + "/faults";
}

// Log fields must not hold the separators.
std::string field(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

std::string statusOf(const Outcome& o) {
  switch (o.kind) {
    case Outcome::Escape: return "ESCAPE " + o.messageId;
    case Outcome::Diagnostic: return "DIAG " + o.messageId;
    default: return "NORMAL";
  }
}

// Logs the request and returns its result, so an exit can do both in one statement. The status
// comes from the outcome unless the caller names one, as it does when no handler has run.
CallResult finish(std::string_view server, CallLogEntry entry, CallResult result,
                  std::string status = {}) {
  entry.code = result.code;
  entry.status = status.empty() ? statusOf(result.outcome) : status;
  logCall(server, entry);
  return result;
}

// Checks the server and the fault rules shared by programs and commands; a code ends the request.
std::optional<std::int32_t> precheck(std::string_view server, Job*& job,
                                     std::initializer_list<std::string_view> targets) {
  // The order decides which code wins: unknown server, then unreachable, then a fault rule, with
  // the targets tried in the order given. The job comes last, so a refused request does not create
  // one.
  if (server.empty() || !validServerName(server)) return kRcUnknownServer;
  auto config = loadServer(server);
  if (!config) return kRcUnknownServer;
  if (!config->reachable) return kRcUnreachable;
  for (auto t : targets)
    if (auto f = fault(server, t)) return *f;
  job = jobFor(server);
  if (!job) return kRcUnknownServer;
  return std::nullopt;
}

// ---- CL commands ------------------------------------------------------------------------------
struct ParsedCommand {
  std::string word;
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> keywords;
};

// Command word, then positional values and keyword(value) pairs separated by blanks. Values may
// be blank-padded inside the parentheses; quotes and nesting are not accepted.
std::optional<ParsedCommand> parseCommand(std::string_view text) {
  ParsedCommand c;
  std::size_t i = 0, n = text.size();
  auto skip = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  // For " addlible LIB( mylib )" the word becomes ADDLIBLE and the one keyword is LIB with the
  // value MYLIB. Word, names and values are all upper-cased, so later comparisons can be exact.
  skip();
  while (i < n && text[i] != ' ') c.word += text[i++];
  c.word = upper(c.word);
  if (!validName(c.word)) return std::nullopt;
  for (skip(); i < n; skip()) {
    std::string token;
    while (i < n && text[i] != ' ' && text[i] != '(' && text[i] != ')') token += text[i++];
    if (i < n && text[i] == '(') {
      // The value ends at the first closing parenthesis. A nested one therefore shows up as an
      // opening parenthesis inside the value, which is refused below.
      std::size_t close = text.find(')', i);
      if (close == std::string_view::npos || token.empty()) return std::nullopt;
      std::string value(text.substr(i + 1, close - i - 1));
      if (value.find('(') != std::string::npos || value.find('\'') != std::string::npos)
        return std::nullopt;
      // A value of blanks alone becomes the empty string, so PARM( ) counts as PARM() in
      // runCommand.
      std::size_t a = value.find_first_not_of(' ');
      value = a == std::string::npos ? std::string() : trimRight(value.substr(a));
      c.keywords.emplace_back(upper(token), upper(value));
      i = close + 1;
      if (i < n && text[i] != ' ') return std::nullopt;
    } else {
      // Leaving here on an empty token also keeps the loop finite: the scan stops at ')' without
      // stepping over it, so going on would meet the same character again.
      if (token.empty() || !c.keywords.empty()) return std::nullopt;  // ')' or a value after keywords
      c.positional.push_back(upper(token));
    }
  }
  return c;
}

// Takes the library either as the single positional value or as LIB(...), not both and with no
// other keyword.
Outcome addLibraryListEntry(Job& job, const ParsedCommand& c) {
  std::string lib;
  if (c.positional.size() == 1 && c.keywords.empty()) lib = c.positional[0];
  else if (c.positional.empty() && c.keywords.size() == 1 && c.keywords[0].first == "LIB")
    lib = c.keywords[0].second;
  else return Outcome::escape("CPF0006", "ADDLIBLE");
  if (!validName(lib)) return Outcome::escape("CPF0006", "ADDLIBLE");
  // QTEMP is exempt from the lookup in the store because its objects live in the job's qtemp map.
  if (lib != "QTEMP" && !libraryExists(job.server().name, lib))
    return Outcome::escape("CPF2110", lib);
  if (job.libraryList.contains(lib)) return Outcome::escape("CPF2103", lib);
  // The new library goes to the front of the user part, ahead of the entries already there.
  job.libraryList.user.insert(job.libraryList.user.begin(), lib);
  return Outcome::normal();
}

Outcome duplicateObject(Job& job, const ParsedCommand& c) {
  if (!c.positional.empty()) return Outcome::escape("CPF0006", "CRTDUPOBJ");
  std::map<std::string, std::string> k;
  for (const auto& [key, value] : c.keywords) {
    static const char* known[] = {"OBJ", "FROMLIB", "OBJTYPE", "TOLIB", "NEWOBJ", "DATA"};
    // A repeated keyword is refused like an unknown one; otherwise the later value would silently
    // replace the earlier.
    if (std::find(std::begin(known), std::end(known), key) == std::end(known) || k.count(key))
      return Outcome::escape("CPF0006", "CRTDUPOBJ");
    k[key] = value;
  }
  // Indexing yields an empty string for a keyword that was not given. A missing OBJTYPE then fails
  // the length test below, and a missing FROMLIB resolves to no library and ends as CPF2105.
  std::string obj = k["OBJ"], from = k["FROMLIB"], type = k["OBJTYPE"];
  std::string to = k.count("TOLIB") ? k["TOLIB"] : "*FROMLIB";
  std::string newName = k.count("NEWOBJ") && k["NEWOBJ"] != "*OBJ" ? k["NEWOBJ"] : obj;
  if (!validName(obj) || type.size() < 2 || type[0] != '*' || !validName(newName) ||
      (k.count("DATA") && k["DATA"] != "*YES" && k["DATA"] != "*NO"))
    return Outcome::escape("CPF0006", "CRTDUPOBJ");
  std::string lib = job.resolve(from, obj, type);
  if (lib.empty()) return Outcome::escape("CPF2105", obj);  // object not found
  if (to != "QTEMP") return Outcome::escape("CPF2182", to);  // only QTEMP takes copies here
  // The key is name, blank, type, the same form Job::resolve looks up, so a copy is found as soon
  // as it is stored. Objects of one name but different types can coexist.
  std::string key = newName + " " + type;
  if (job.qtemp.count(key)) return Outcome::escape("CPF2130", newName);
  job.qtemp[key] = TempObject{newName, type, lib, {}};
  return Outcome::normal();
}
}  // namespace

Job::Job(ServerConfig config) : server_(std::move(config)) {
  libraryList = server_.initialLibraryList;
}

// Returns the library that holds the object, or an empty string. With *LIBL the first hit in
// search order wins, so a library earlier in the list hides the same object in later ones. *CURLIB
// with no current library finds nothing.
std::string Job::resolve(std::string_view lib, std::string_view name, std::string_view type) const {
  auto has = [&](const std::string& l) {
    if (l == "QTEMP") return qtemp.count(std::string(name) + " " + std::string(type)) > 0;
    return findObject(server_.name, l, name, type).has_value();
  };
  if (lib == "*LIBL") {
    for (const auto& l : libraryList.searchOrder())
      if (has(l)) return l;
    return {};
  }
  std::string l = lib == "*CURLIB" ? libraryList.current : std::string(lib);
  return !l.empty() && has(l) ? l : std::string();
}

// Creates the server's job on first use and hands out the same one afterwards. The lock stays held
// while the configuration loads, so two first callers cannot build two jobs. The map keeps
// ownership; callers must not delete the pointer.
Job* jobFor(std::string_view server) {
  std::lock_guard lock(g_jobsMutex);
  if (auto it = g_jobs.find(server); it != g_jobs.end()) return it->second.get();
  auto config = loadServer(server);
  if (!config) return nullptr;
  auto job = std::make_unique<Job>(std::move(*config));
  Job* j = job.get();
  g_jobs.emplace(std::string(server), std::move(job));
  return j;
}

// Destroys the jobs, so no pointer from an earlier jobFor may still be in use. The next jobFor
// starts afresh, with the configured library list and without the changes made by ADDLIBLE or
// CRTDUPOBJ.
void resetJobs() {
  std::lock_guard lock(g_jobsMutex);
  g_jobs.clear();
}

// The name is upper-cased because callProgram looks handlers up by the program object's
// upper-cased attribute, not by the program's name.
void registerProgram(const std::string& handler, ProgramHandler program) {
  std::lock_guard lock(g_registryMutex);
  registry()[upper(handler)] = std::move(program);
}

CallResult callProgram(std::string_view server, std::string_view qualifiedName,
                       std::vector<Parameter>& parameters, std::string_view descriptorText,
                       std::string_view inputBytes) {
  CallLogEntry entry{"PGM", std::string(qualifiedName), std::string(descriptorText), {}, 0, {}};
  static const char* hex = "0123456789ABCDEF";
  // Input bytes are logged as two hex digits each, so 0xC1 becomes "C1" and a tab or newline byte
  // cannot disturb the log line.
  for (unsigned char b : inputBytes) {
    entry.input += hex[b >> 4];
    entry.input += hex[b & 15];
  }
  std::string name = upper(qualifiedName);
  auto slash = name.find('/');
  std::string lib = slash == std::string::npos ? std::string() : name.substr(0, slash);
  std::string pgm = slash == std::string::npos ? std::string() : name.substr(slash + 1);
  Job* job = nullptr;
  // A fault rule may name LIB/PGM or just PGM, and the qualified name is tried first. This happens
  // before the program is looked up, so a rule also works for one that does not exist.
  if (auto rc = precheck(server, job, {name, pgm})) {
    // The log lies in the server's own directory, so a refusal is logged only for a server that
    // has a configuration.
    if (validServerName(server) && loadServer(server))
      return finish(server, entry, {*rc, {}}, "REFUSED");
    return {*rc, {}};
  }
  if (!validName(pgm) || !(validName(lib) || lib == "*LIBL" || lib == "*CURLIB"))
    return finish(server, entry, {kRcBadProgramName, {}}, "REFUSED");
  // Held until the handler has returned, so calls in one job run one after another and a handler
  // may change the job's state without locking.
  std::lock_guard lock(job->mutex);
  // Checked ahead of the lookup so that a missing library gets its own code instead of the one for
  // a missing program.
  if (lib != "*LIBL" && lib != "*CURLIB" && !libraryExists(server, lib))
    return finish(server, entry, {kRcLibraryNotFound, {}}, "REFUSED");
  std::string where = job->resolve(lib, pgm, "*PGM");
  if (where.empty()) return finish(server, entry, {kRcProgramNotFound, {}}, "REFUSED");
  auto object = findObject(server, where, pgm, "*PGM");
  ProgramHandler handler;
  {
    // The handler is copied and this lock released before the call, so a long-running program does
    // not hold up registerProgram or the lookups of other jobs.
    std::lock_guard rl(g_registryMutex);
    auto it = object ? registry().find(upper(object->attribute)) : registry().end();
    if (it != registry().end()) handler = it->second;
  }
  if (!handler) return finish(server, entry, {kRcProgramNotFound, {}}, "NO HANDLER");
  Outcome o = handler(*job, parameters);
  std::int32_t code = o.kind == Outcome::Escape       ? kRcEscape
                      : o.kind == Outcome::Diagnostic ? kRcWarning
                                                      : kRcOk;
  return finish(server, entry, {code, o});
}

CallResult runCommand(std::string_view server, std::string_view command) {
  CallLogEntry entry{"CMD", std::string(command), {}, {}, 0, {}};
  // "?" before a command asks for its prompt, which this host has not: the command just runs.
  std::string_view text = command;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '?') text.remove_prefix(1);
  // The find commands take quoted strings and value lists: they parse their own keywords.
  const bool find = emulated::isFindCommand(emulated::commandWord(text));
  auto parsed = find ? std::nullopt : parseCommand(text);
  std::string word = find ? emulated::commandWord(text) : parsed ? parsed->word : std::string();
  Job* job = nullptr;
  // The command word is the fault target. For a command that did not parse it is empty and matches
  // no rule, but the server checks still apply.
  if (auto rc = precheck(server, job, {word})) {
    if (validServerName(server) && loadServer(server))
      return finish(server, entry, {*rc, {}}, "REFUSED");
    return {*rc, {}};
  }
  if (parsed && word == "CALL") {
    // CALL PGM(LIB/PGM) with no parameters: PARM() or none.
    std::string pgm;
    // PGM may appear once and PARM only empty. Any other form of CALL falls through to the end of
    // the chain below and is answered with CPD0030.
    bool ok = parsed->positional.empty();
    for (const auto& [k, v] : parsed->keywords) {
      if (k == "PGM" && pgm.empty()) pgm = v;
      else if (!(k == "PARM" && v.empty())) ok = false;
    }
    if (ok && !pgm.empty()) {
      if (pgm.find('/') == std::string::npos) pgm = "*LIBL/" + pgm;
      // A CALL leaves two log lines, this one of kind CMD and then callProgram's of kind PGM, so
      // callCount sees it under both kinds. The code here is 0 whatever the program returns.
      logCall(server, {"CMD", std::string(command), {}, {}, 0, "CALL"});
      std::vector<Parameter> none;
      return callProgram(server, pgm, none, "0,0", {});
    }
  }
  // Taken only after the CALL branch, because callProgram locks the same mutex itself.
  std::lock_guard lock(job->mutex);
  Outcome o;
  if (find) o = emulated::runFindCommand(*job, text);
  else if (!parsed) o = Outcome::escape("CPF0006", std::string(command.substr(0, 100)));
  else if (word == "ADDLIBLE") o = addLibraryListEntry(*job, *parsed);
  else if (word == "CRTDUPOBJ") o = duplicateObject(*job, *parsed);
  else o = Outcome::escape("CPD0030", word);  // command not found
  // Unlike in callProgram, a diagnostic outcome counts as success here; it shows only in the
  // outcome and the logged status.
  std::int32_t code = o.kind == Outcome::Escape ? kRcEscape : kRcOk;
  return finish(server, entry, {code, o});
}

// Writes the six fields in the order parseCallLogLine expects. A log that cannot be opened is
// passed over, so logging does not change the result of the request.
void logCall(std::string_view server, const CallLogEntry& e) {
  std::string line = field(e.kind) + "\t" + field(e.name) + "\t" + field(e.descriptor) + "\t" +
                     field(e.input) + "\t" + std::to_string(e.code) + "\t" + field(e.status) + "\n";
  if (!validServerName(server)) return;
  int fd = ::open(logPath(server).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write: lines of concurrent writers do not interleave.
  [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

std::optional<CallLogEntry> parseCallLogLine(std::string_view line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Running one step past the end emits the last field too, even when it is empty: "a", tab gives
  // "a" and "".
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      parts.emplace_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  // Eleven characters is the length of "-2147483648", the longest 32-bit value, so the conversion
  // below cannot overflow a long long.
  if (parts.size() != 6 || parts[0].empty() || parts[4].empty() || parts[4].size() > 11)
    return std::nullopt;
  const std::string& c = parts[4];
  std::size_t digits = c[0] == '-' ? 1 : 0;
  // Refuses a lone minus sign and anything but digits after it.
  if (digits == c.size() || !std::all_of(c.begin() + static_cast<long>(digits), c.end(),
                                         [](char ch) { return ch >= '0' && ch <= '9'; }))
    return std::nullopt;
  long long code = std::strtoll(c.c_str(), nullptr, 10);
  if (code < INT32_MIN || code > INT32_MAX) return std::nullopt;
  return CallLogEntry{parts[0], parts[1], parts[2], parts[3], static_cast<std::int32_t>(code),
                      parts[5]};
}

// Lines that do not parse are left out, so the result can be shorter than the file.
std::vector<CallLogEntry> callLog(std::string_view server) {
  std::vector<CallLogEntry> out;
  if (!validServerName(server)) return out;
  auto text = readWholeFile(logPath(server));
  if (!text) return out;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line))
    if (auto e = parseCallLogLine(line)) out.push_back(*e);
  return out;
}

std::size_t callCount(std::string_view server, std::string_view kind) {
  auto log = callLog(server);
  return static_cast<std::size_t>(
      std::count_if(log.begin(), log.end(), [&](const CallLogEntry& e) { return e.kind == kind; }));
}

void clearCallLog(std::string_view server) {
  if (validServerName(server)) ::unlink(logPath(server).c_str());
}

bool setFault(std::string_view server, std::string_view target, std::int32_t code) {
  // A target with a blank would read back as more than two words, and fault() would pass over the
  // rule.
  if (!loadServer(server) || target.empty() || target.find_first_of(" \t\n") != std::string_view::npos)
    return false;
  std::string text = readWholeFile(faultPath(server)).value_or("");
  // Target "lib/pgm" with code 8 adds the line "LIB/PGM 8". Since fault() takes the first match,
  // an earlier rule for the same target stays in force until clearFaults.
  text += upper(target) + " " + std::to_string(code) + "\n";
  return platform::system::replaceFile(faultPath(server), text);
}

bool clearFaults(std::string_view server) {
  if (!validServerName(server)) return false;
  ::unlink(faultPath(server).c_str());
  return true;
}

std::optional<std::int32_t> fault(std::string_view server, std::string_view target) {
  if (!validServerName(server) || target.empty()) return std::nullopt;
  auto text = readWholeFile(faultPath(server));
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string line;
  std::string want = upper(target);
  // Line by line: a status rule ("PGM:CODE status N") is not a code rule.
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string t, c, more;
    if (!(words >> t >> c) || (words >> more) || t != want) continue;
    char* end = nullptr;
    long long code = std::strtoll(c.c_str(), &end, 10);
    // A code such as "8x" stops the conversion early and is skipped, as is one beyond 32 bits; the
    // search then goes on with the next line.
    if (*end == '\0' && code >= INT32_MIN && code <= INT32_MAX) return static_cast<std::int32_t>(code);
  }
  return std::nullopt;
}

namespace {
// Fault rules are lines "PGM:REQUEST kind value [more]" in the server's fault file.
bool addFaultRule(std::string_view server, std::string_view program, unsigned request,
                  const std::string& rule) {
  std::string text = readWholeFile(faultPath(server)).value_or("");
  text += upper(program) + ":" + std::to_string(request) + " " + rule + "\n";
  return platform::system::replaceFile(faultPath(server), text);
}

// The first rule of the kind for the program and request with a value of 0 to 65535 (and, when
// `bare`, nothing after it): the value and the words after it.
std::optional<std::pair<unsigned, std::string>> findFaultRule(std::string_view server,
                                                              std::string_view program,
                                                              unsigned request, const char* kind,
                                                              bool bare = false) {
  if (!validServerName(server)) return std::nullopt;
  auto text = readWholeFile(faultPath(server));
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string line, want = upper(program) + ":" + std::to_string(request);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string t, word;
    long value = -1;
    // "PGM:2 status 5 CPF1234" gives the value 5 and the rest "CPF1234". The two-word code rules
    // in the same file never match, since three words are needed.
    if (words >> t >> word >> value && t == want && word == kind && value >= 0 && value <= 65535) {
      std::string rest, w;
      while (words >> w) rest += (rest.empty() ? "" : " ") + w;
      // Moves on instead of giving up, so a well-formed rule further down can still apply.
      if (bare && !rest.empty()) continue;
      return std::make_pair(static_cast<unsigned>(value), rest);
    }
  }
  return std::nullopt;
}
}  // namespace

bool setStatusFault(std::string_view server, std::string_view program, unsigned request,
                    unsigned status, std::string_view messageId) {
  // The identifier must have seven characters, the length statusFault requires before it uses the
  // stored one.
  if (!loadServer(server) || !validName(upper(program)) || status > 65535 || messageId.size() != 7 ||
      !validName(upper(messageId)))
    return false;
  return addFaultRule(server, program, request, "status " + std::to_string(status) + " " + upper(messageId));
}

std::optional<unsigned> statusFault(std::string_view server, std::string_view program,
                                    unsigned request, std::string* messageId) {
  auto rule = findFaultRule(server, program, request, "status");
  if (!rule) return std::nullopt;
  // Only the first word after the status is the message identifier. Without a blank, find returns
  // npos and the whole rest is taken; a wrong length falls back to CPF9899.
  const std::string id = rule->second.substr(0, rule->second.find(' '));
  if (messageId) *messageId = id.size() == 7 ? id : "CPF9899";
  return rule->first;
}

bool setEntriesFault(std::string_view server, std::string_view program, unsigned request,
                     unsigned entries) {
  if (!loadServer(server) || !validName(upper(program)) || entries > 65535) return false;
  return addFaultRule(server, program, request, "entries " + std::to_string(entries));
}

std::optional<unsigned> entriesFault(std::string_view server, std::string_view program,
                                     unsigned request) {
  // A rule with words after its number is no rule.
  auto rule = findFaultRule(server, program, request, "entries", true);
  if (!rule) return std::nullopt;
  return rule->first;
}

}  // namespace platform::host
