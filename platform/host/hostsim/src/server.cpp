#include "hostsim/server.h"
#include "hostsim/log.h"

#include "hostsim/endpoint.h"
#include "hostsim/line.h"
#include "hostsim/records.h"

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace hostsim {

namespace {
// The procedures the debug server exports; the five evaluation and watch procedures and
// "Continue" only on the interrupt line, the three session procedures only on the service line.
const char* const kBothLines[] = {
    "Ping", "CallStack", "ListJobs", "EndSourceDebug", "IsMoxPgmType", "R7KRetrievePgmInfo",
    "BndPgmTermNotify", "ResolveLibrary", "QteSetDebugAttribute", "QteRetrieveDebugAttribute",
    "QteRetrieveModuleViews", "QteRegisterDebugView", "QteRemoveDebugView",
    "QteRetrieveStoppedPosition", "QteRetrieveViewText", "QteRetrieveStmtView",
    "QteRetrieveViewFile", "QteMapViewPosition", "QteSubmitDebugCommand",
    "QteRetrieveViewLineInformation", "QteStep", "QteRemoveAllBreakpoints", "QteRemoveBreakpoint",
    "QteAddBreakpoint", "StackHeadings"};
const char* const kInterruptOnly[] = {"EvaluateExpr", "ChangeVariable", "SetWatch", "ClearWatch",
                                      "ClearAllWatches", "Continue"};
const char* const kServiceOnly[] = {"Shut_Down", "StartRemoteDebug", "EndRemoteDebug"};

// The reply kind of each request.
const std::map<std::string, int>& kinds() {
  static const std::map<std::string, int> k = {
      {"Continue", 1}, {"CallStack", 2}, {"ListJobs", 3}, {"StartRemoteDebug", 4},
      {"EndRemoteDebug", 5}, {"Ping", 6}, {"ResolveLibrary", 7}, {"EndSourceDebug", 11},
      {"QteRetrieveDebugAttribute", 12}, {"QteSetDebugAttribute", 13},
      {"QteRetrieveModuleViews", 14}, {"QteRegisterDebugView", 15}, {"QteRemoveDebugView", 16},
      {"QteRetrieveStoppedPosition", 17}, {"QteRetrieveViewText", 18},
      {"QteMapViewPosition", 19}, {"QteSubmitDebugCommand", 20}, {"R7KRetrievePgmInfo", 22},
      {"QteRetrieveViewLineInformation", 23}, {"QteRetrieveViewFile", 24},
      {"BndPgmTermNotify", 25}, {"QteRetrieveStmtView", 26}, {"QteStep", 27},
      {"QteRemoveAllBreakpoints", 28}, {"QteRemoveBreakpoint", 29}, {"Shut_Down", 35},
      {"IsMoxPgmType", 48}, {"QteAddBreakpoint", 60}, {"EvaluateExpr", 61},
      {"ChangeVariable", 62}, {"StackHeadings", 63}, {"SetWatch", 64}, {"ClearWatch", 65},
      {"ClearAllWatches", 66}};
  return k;
}

int kindOf(const std::string& name) {
  auto it = kinds().find(name);
  return it == kinds().end() ? 0 : it->second;
}

std::string hex(const std::string& bytes) {
  std::string s;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    s += buf;
  }
  return s;
}

// Bounds the lists a peer announces by count before it sends them.
int checkedCount(int n, int most, const char* what) {
  if (n < 0 || n > most)
    throw WireError(2, std::string(what) + " count " + std::to_string(n) + " outside 0 to " +
                           std::to_string(most));
  return n;
}

struct Outgoing {
  Endpoint* ep;
  std::string proc;
  Datums args;
};

Outgoing success(Endpoint& ep, int kind, Datums values = {}) {
  Datums args{Datum::integer(kind)};
  args.insert(args.end(), values.begin(), values.end());
  return {&ep, "SuccessCallback", std::move(args)};
}

Outgoing failure(Endpoint& ep, int kind, const std::string& id, const std::string& text,
                 Datums extra = {}) {
  Datums args{Datum::integer(kind)};
  if (failureCarriesErrorCode(kind)) appendErrorCode(args, id, text);
  args.insert(args.end(), extra.begin(), extra.end());
  return {&ep, "FailureCallback", std::move(args)};
}

const int kHostKeyBase = 1;
}  // namespace

namespace {
// What a session's requests change: its programs and their views, breakpoints, watches and
// attributes, and where the running program stands.
struct SessionState {
  std::map<std::string, Program> programs;
  std::string running;
  struct ViewReg {
    std::string program, module;
    int kind = 0;
  };
  std::map<int, ViewReg> views;
  int nextView = 1;
  std::set<std::tuple<std::string, std::string, int>> breaks;
  std::map<int, std::string> watches;
  int nextWatch = 1;
  std::map<std::string, std::string> attributes;
  int current = 0;
  bool ended = false;
  int pendingStep = 0;  // a step asked for at a stop: the next "Continue" carries it out
  bool endReported = true;  // "BndPgmTermNotify" 0 withdraws the report of the program's end
  std::optional<std::vector<StackRow>> stackRows;  // the "stack" directive's rows, else the default

  const Program* runningProgram() const {
    auto it = programs.find(running);
    if (it != programs.end()) return &it->second;
    return programs.empty() ? nullptr : &programs.begin()->second;
  }
};
}  // namespace

struct Simulator::Session : SessionState {
  std::string user;
  std::unique_ptr<Line> serviceLine, interruptLine;
  std::unique_ptr<Endpoint> service, interrupt;
  std::mutex m;
};

namespace {
using Session = Simulator::Session;

struct Reply {
  std::vector<Outgoing> calls;
  std::vector<Action> events;  // stop events sent on the interrupt line after the reply
  bool none = false;           // the request is not answered
};

const Session::ViewReg& viewOf(Session& s, int id, int kind, const Program*& p, const Module*& m) {
  auto it = s.views.find(id);
  if (it != s.views.end()) {
    auto pit = s.programs.find(it->second.program);
    if (pit != s.programs.end()) {
      p = &pit->second;
      m = p->module(it->second.module);
      if (m) return it->second;
    }
  }
  throw kind;  // caught by the handler: answered as a failure of the request
}

std::vector<StackRow> stackAt(const Program& p, const Module& m, int stmt) {
  std::vector<StackRow> rows;
  const Procedure* pr = m.procedureOf(stmt);
  StackRow r;
  r.level = 1;
  r.hostKey = kHostKeyBase;
  r.entryId = pr ? pr->dictId : 0;
  r.statement = stmt;
  r.program = p.name;
  r.library = p.library;
  r.module = m.name;
  r.procedure = pr ? pr->name : "";
  rows.push_back(r);
  // The host's own debug handler sits above the stopped procedure, as on the real host.
  StackRow h;
  h.level = 2;
  h.hostKey = kHostKeyBase + 1;
  h.program = "QTEDBGS";
  h.library = "QSYS";
  h.module = "QTEDBGS";
  h.procedure = "QteDebugHandler";
  rows.push_back(h);
  return rows;
}

// The rows sent with a stop or a CallStack reply: the script's, else the default ones.
std::vector<StackRow> rowsAt(const Session& s, const Program& p, const Module& m, int stmt) {
  return s.stackRows ? *s.stackRows : stackAt(p, m, stmt);
}

// "stack default", "stack none" or rows separated by ";" words, each
// LEVEL KEY DICT STMT PROGRAM LIBRARY MODULE TYPE PROCEDURE ("-" for an empty name).
std::string setStackRows(Session& s, const std::vector<std::string>& w) {
  std::lock_guard<std::mutex> hold(s.m);
  if (w.size() == 2 && w[1] == "default") {
    s.stackRows.reset();
    return "";
  }
  std::vector<StackRow> rows;
  if (!(w.size() == 2 && w[1] == "none")) {
    size_t i = 1;
    while (i < w.size()) {
      size_t stop = i;
      while (stop < w.size() && w[stop] != ";") ++stop;
      if (stop - i != 9) return "a stack row reads: LEVEL KEY DICT STMT PROGRAM LIBRARY MODULE TYPE PROCEDURE";
      StackRow r;
      int* numbers[] = {&r.level, &r.hostKey, &r.entryId, &r.statement};
      for (int k = 0; k < 4; ++k) {
        char* end = nullptr;
        long v = std::strtol(w[i + static_cast<size_t>(k)].c_str(), &end, 10);
        if (!end || *end) return "a stack row's first four words are numbers";
        *numbers[k] = static_cast<int>(v);
      }
      auto name = [&](size_t k) { return w[i + k] == "-" ? std::string() : w[i + k]; };
      r.program = name(4);
      r.library = name(5);
      r.module = name(6);
      r.programKind = std::atoi(w[i + 7].c_str());
      r.procedure = name(8);
      rows.push_back(r);
      i = stop + 1;
    }
  }
  s.stackRows = rows;
  return "";
}

// The datums of one stop event of the running program, or false when there is none to stop.
bool buildEvent(Session& s, const Action& e, std::string& proc, Datums& out) {
  if (e.text == "raw") {
    proc = e.callback;
    out = e.datums;
    return true;
  }
  if (e.text == "ended") {
    proc = "Bound_Program_Ended";
    s.ended = true;
    return true;
  }
  if (e.text == "message") {
    proc = "Message";
    out = e.datums;
    return true;
  }
  const Program* p = s.runningProgram();
  const Module* m = p ? p->mainModule() : nullptr;
  if (!m) return false;
  // An execution stop may name its statement; the others stop where the program stands.
  int stmt = e.text == "execution" && !e.numbers.empty() && e.numbers[0] > 0 ? e.numbers[0]
                                                                             : std::max(1, s.current);
  if (e.text == "execution") s.current = stmt;
  std::vector<int> lines = e.ownStatements ? e.statements : std::vector<int>{stmt};
  auto tail = [&] {
    out.push_back(Datum::integer(stmt));
    out.push_back(Datum::integer(e.textLine >= 0 ? e.textLine : m->lineOf(kTextView, stmt)));
    out.push_back(Datum::integer(e.listingLine >= 0 ? e.listingLine : m->lineOf(kListingView, stmt)));
  };
  if (e.text == "execution") {
    proc = "Execution_Stop";
    appendStopRecord(out, *p, *m, e.detail, lines);
    tail();
  } else if (e.text == "watch") {
    proc = "Watch_Stop";
    appendWatchRecord(out, *p, *m, e.numbers[0], e.numbers[1], e.numbers[2], lines);
    tail();
  } else {
    proc = "UnMonitored_Exception_Stop";
    appendStopRecord(out, *p, *m, "1000000000", lines);
    appendMessageData(out, e.detail, "", e.datums.empty() ? "" : e.datums[0].str());
  }
  appendStack(out, rowsAt(s, *p, *m, stmt));
  return true;
}

Action stopAt(const char* flags, int stmt) {
  Action a;
  a.kind = Action::Event;
  a.text = "execution";
  a.detail = flags;
  a.numbers = {stmt};
  return a;
}

Action endOfProgram() {
  Action a;
  a.kind = Action::Event;
  a.text = "ended";
  return a;
}

void ranOut(Session& s, Reply& r);

// One request of a debug server line: what the handler reads and the reply it builds.
struct Request {
  Session& s;
  Endpoint& ep;
  const std::string& name;
  const ProgramStore& store;
  int kind;
  Reply r;
  const Program* p = nullptr;
  const Module* m = nullptr;
  void ok(Datums v = {}) { r.calls.push_back(success(ep, kind, std::move(v))); }
  void refuse(const std::string& id, const std::string& text, Datums extra = {}) {
    r.calls.push_back(failure(ep, kind, id, text, std::move(extra)));
  }
};

// Requests answered with their kind alone.
void onPlain(Request& q) { q.ok(); }

void onCallStack(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  ep.paramInt();
  Datums v;
  std::lock_guard<std::mutex> hold(s.m);
  const Program* rp = s.runningProgram();
  const Module* rm = rp ? rp->mainModule() : nullptr;
  if (rm && s.current > 0 && !s.ended)
    appendStack(v, rowsAt(s, *rp, *rm, s.current));
  else
    appendStack(v, {});
  q.ok(v);
}

void onListJobs(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  ep.param(kStr);
  ep.param(kStr);
  Datums v;
  appendJobList(v, {{"QPADEV0001", s.user, "123456", "*ACTIVE"},
                    {"QZRCSRVS", "QUSER", "123457", "*ACTIVE"}});
  q.ok(v);
}

// The end of source debugging: the host forgets the session's breakpoints and watches, and a
// step asked for at the stop, so that the program runs on freely.
void onEndSourceDebug(Request& q) {
  auto& s = q.s;
  std::lock_guard<std::mutex> hold(s.m);
  s.breaks.clear();
  s.watches.clear();
  s.pendingStep = 0;
  q.ok();
}

void onStartRemoteDebug(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  for (int i = 0; i < 4; ++i) ep.param(kStr);
  q.ok();
}

void onResolveLibrary(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  std::string lib, pgm;
  for (int i = 0; i < 6; ++i) {
    std::string t = ep.paramStr();
    if (i == 3) lib = t;
    if (i == 4) pgm = t;
  }
  std::string why;
  auto found = store.find(lib, pgm, why);
  if (found) {
    r.calls.push_back(success(ep, kind));
    r.calls.back().args.push_back(Datum::field(found->library, 10));
  } else {
    q.refuse("HSM0002", "Program " + upper(trimRight(pgm)) + " not found.");
  }
}

void onQteSetDebugAttribute(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  std::string attr = trimRight(ep.paramStr()), value = ep.paramStr();
  std::lock_guard<std::mutex> hold(s.m);
  s.attributes[attr] = value;
  q.ok();
}

void onQteRetrieveDebugAttribute(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  std::string attr = trimRight(ep.paramStr());
  std::lock_guard<std::mutex> hold(s.m);
  auto it = s.attributes.find(attr);
  q.ok({Datum::field(it == s.attributes.end() ? "*NO" : it->second, 10)});
}

void onQteRetrieveModuleViews(Request& q) {
  q.ok({Datum::integer(12), Datum::integer(12), Datum::integer(0), Datum::field("", 10)});
}

void onQteRetrieveStoppedPosition(Request& q) {
  Datums v;
  appendPositions(v, {});
  q.ok(v);
}

void onR7KRetrievePgmInfo(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  std::string pgm = ep.paramStr(), lib = ep.paramStr();
  ep.param(kStr);
  std::string why;
  auto found = store.find(lib, pgm, why);
  if (!found) {
    logLine("hostsim: R7KRetrievePgmInfo: %s\n", why.c_str());
    q.refuse("CPFAC08", "Program " + upper(trimRight(pgm)) + " has no debug data.");
  } else {
    Datums v;
    appendProgramInfo(v, *found);
    std::lock_guard<std::mutex> hold(s.m);
    s.programs[found->name] = *found;
    q.ok(v);
  }
}

void onBndPgmTermNotify(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int notify = ep.paramInt();
  std::string lib = ep.paramStr(), pgm = upper(trimRight(ep.paramStr()));
  std::lock_guard<std::mutex> hold(s.m);
  if (notify == 0) {
    s.endReported = false;
    q.ok();
  } else {
    s.running = pgm;
    s.current = 0;
    s.ended = false;
    s.endReported = true;
    const Program* rp = s.runningProgram();
    // The start time stamp: the first 12 characters of the program's time stamp.
    r.calls.push_back(success(ep, kind));
    r.calls.back().args.push_back(
        Datum::text((rp ? rp->timestamp : std::string("1261226120000")).substr(0, 12)));
  }
}

void onQteRegisterDebugView(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  std::string pgm = upper(trimRight(ep.paramStr())), lib = ep.paramStr();
  ep.param(kStr);
  std::string mod = ep.paramStr();
  int number = ep.paramInt();
  ep.param(kStr);
  std::lock_guard<std::mutex> hold(s.m);
  auto pit = s.programs.find(pgm);
  if (pit == s.programs.end()) {
    std::string why;
    auto found = store.find(lib, pgm, why);
    if (found) pit = s.programs.emplace(found->name, *found).first;
  }
  m = pit == s.programs.end() ? nullptr : pit->second.module(mod);
  if (!m || number < kTextView || number > kStatementView || !m->hasView(number)) {
    q.refuse("HSM0003", "View " + std::to_string(number) + " of module " + upper(trimRight(mod)) +
                          " not found.");
  } else {
    int id = s.nextView++;
    s.views[id] = {pit->second.name, m->name, number};
    q.ok({Datum::integer(id), Datum::integer(m->lineCount(number)), Datum::field(m->name, 10),
        Datum::field(pit->second.timestamp, 13)});
  }
}

void onQteRemoveDebugView(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt();
  std::lock_guard<std::mutex> hold(s.m);
  s.views.erase(id);
  q.ok();
}

void onQteRetrieveViewText(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt(), start = ep.paramInt(), count = ep.paramInt(), length = ep.paramInt();
  std::lock_guard<std::mutex> hold(s.m);
  const auto& v = viewOf(s, id, kind, p, m);
  Datums d;
  appendViewText(d, *m, v.kind, start, count, std::min(length, 4096));
  q.ok(d);
}

void onQteRetrieveStmtView(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt();
  std::lock_guard<std::mutex> hold(s.m);
  viewOf(s, id, kind, p, m);
  Datums d{Datum::integer(static_cast<int32_t>(m->procedures.size()))};
  for (const Procedure& pr : m->procedures)
    for (int v : {pr.dictId, pr.firstStmt, pr.lastStmt}) d.push_back(Datum::integer(v));
  q.ok(d);
}

void onQteRetrieveViewFile(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  ep.param(kStr);
  int id = ep.paramInt();
  std::lock_guard<std::mutex> hold(s.m);
  const auto& v = viewOf(s, id, kind, p, m);
  Datums d;
  appendViewFile(d, *m, v.kind);
  q.ok(d);
}

void onQteMapViewPosition(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt(), line = ep.paramInt();
  ep.paramInt();
  int n = checkedCount(ep.paramInt(), 64, "target view");
  std::vector<int> targets;
  for (int i = 0; i < n; ++i) targets.push_back(ep.paramInt());
  std::lock_guard<std::mutex> hold(s.m);
  const auto& v = viewOf(s, id, kind, p, m);
  int stmt = m->statementAt(v.kind, line);
  std::vector<std::pair<int, int>> pairs;
  for (int t : targets) {
    auto tv = s.views.find(t);
    int mapped = tv == s.views.end() ? 0 : m->lineOf(tv->second.kind, stmt);
    pairs.emplace_back(mapped, mapped ? 1 : 0);
  }
  Datums d;
  appendPositions(d, pairs);
  q.ok(d);
}

void onQteSubmitDebugCommand(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt();
  std::string command = ep.paramStr();
  ep.param(kOpaque);
  std::lock_guard<std::mutex> hold(s.m);
  const auto& v = viewOf(s, id, kind, p, m);
  auto w = splitWords(command);
  std::string verb = w.empty() ? "" : upper(w[0]);
  int line = 0;
  bool numbered = w.size() >= 2 && std::sscanf(w[1].c_str(), "%d", &line) == 1 && line > 0;
  bool when = w.size() == 2 || (w.size() >= 4 && upper(w[2]) == "WHEN");
  Datums d;
  if (verb == "QUAL" && numbered && w.size() == 2) {
    appendResults(d, {{10, line, 0}}, "");
    q.ok(d);
  } else if (verb == "BREAK" && numbered && when) {
    int stmt = m->statementAt(v.kind, line);
    if (stmt) s.breaks.emplace(p->name, m->name, stmt);
    appendResults(d, {{2, 1, 0}, {5, line, 0}}, "");
    q.ok(d);
  } else if (verb == "CLEAR" && numbered && w.size() == 2) {
    s.breaks.erase({p->name, m->name, m->statementAt(v.kind, line)});
    appendResults(d, {{3, line, 0}}, "");
    q.ok(d);
  } else {
    q.refuse("HSM0004", "Debug command " + command + " not understood.");
  }
}

void onQteRetrieveViewLineInformation(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt(), first = ep.paramInt(), count = ep.paramInt();
  ep.param(kStr);
  std::lock_guard<std::mutex> hold(s.m);
  const auto& v = viewOf(s, id, kind, p, m);
  clampWindow(m->lineCount(v.kind), first, count);
  std::string block;
  for (int l = first; l < first + count; ++l) block.push_back(m->executable(v.kind, l) ? '1' : '0');
  Datums d{Datum::integer(count), Datum::integer(1)};
  // The element block travels only when it holds bytes.
  if (!block.empty()) d.push_back(Datum::text(block));
  q.ok(d);
}

// The program runs out: its end is reported unless the engine withdrew the request.
void ranOut(Session& s, Reply& r) {
  if (s.endReported)
    r.events.push_back(endOfProgram());
  else
    s.ended = true;
}

void onQteStep(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  ep.paramInt();
  int count = ep.paramInt();
  ep.param(kStr);
  std::lock_guard<std::mutex> hold(s.m);
  q.ok();
  const Program* rp = s.runningProgram();
  const Module* rm = rp ? rp->mainModule() : nullptr;
  if (&ep == s.interrupt.get() && s.current > 0) {
    // The program stands at a stop: the step runs with the next "Continue".
    s.pendingStep = std::max(1, count);
    return;
  }
  if (rm && !s.ended) {
    long long next = static_cast<long long>(s.current) + std::max(1, count);
    if (next > static_cast<long long>(rm->statements.size()))
      ranOut(s, r);
    else
      r.events.push_back(stopAt("0010000000", static_cast<int>(next)));
  }
}

void onContinue(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  ep.paramInt();
  ep.paramInt();
  std::lock_guard<std::mutex> hold(s.m);
  q.ok();
  const Program* rp = s.runningProgram();
  const Module* rm = rp ? rp->mainModule() : nullptr;
  if (rm && !s.ended && s.pendingStep) {
    long long next = static_cast<long long>(s.current) + s.pendingStep;
    s.pendingStep = 0;
    if (next > static_cast<long long>(rm->statements.size()))
      ranOut(s, r);
    else
      r.events.push_back(stopAt("0010000000", static_cast<int>(next)));
    return;
  }
  if (rm && !s.ended) {
    int hit = 0;
    for (int st = s.current + 1; st <= static_cast<int>(rm->statements.size()) && !hit; ++st)
      if (s.breaks.count({rp->name, rm->name, st})) hit = st;
    if (hit)
      r.events.push_back(stopAt("0100000000", hit));
    else
      ranOut(s, r);
  }
}

void onBreakpoint(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt(), line = ep.paramInt();
  ep.paramInt();
  std::lock_guard<std::mutex> hold(s.m);
  const auto& v = viewOf(s, id, kind, p, m);
  int stmt = m->statementAt(v.kind, line);
  if (name == "QteAddBreakpoint" && stmt)
    s.breaks.emplace(p->name, m->name, stmt);
  else
    s.breaks.erase({p->name, m->name, stmt});
  q.ok();
}

void onQteRemoveAllBreakpoints(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt();
  std::lock_guard<std::mutex> hold(s.m);
  viewOf(s, id, kind, p, m);
  for (auto it = s.breaks.begin(); it != s.breaks.end();)
    it = std::get<0>(*it) == p->name && std::get<1>(*it) == m->name ? s.breaks.erase(it) : ++it;
  q.ok();
}

// The nodes of an evaluation: nine numbers each (first child, next sibling, name offset and
// length, data type, kind, value offset, or an array's number of items, value length, unused),
// in the order they are added, their names and values gathered in two texts.
struct NodeArray {
  std::vector<std::array<int, 9>> nodes;
  std::string names, values;

  // Adds the variable and, below it, its members; answers its index.
  int add(const Variable& v) {
    int at = static_cast<int>(nodes.size());
    std::array<int, 9> n{0, 0, static_cast<int>(names.size()), static_cast<int>(v.name.size()), v.dataType,
                         v.kind, 0, 0, 0};
    names += v.name;
    if (v.kind == Variable::array) {
      n[6] = v.items;
    } else if (v.kind == Variable::scalar || v.kind == Variable::pointer) {
      n[6] = static_cast<int>(values.size());
      n[7] = static_cast<int>(v.value.size());
      values += v.value;
    }
    nodes.push_back(n);
    int previous = -1;
    for (const Variable& member : v.members) {
      int c = add(member);
      if (previous < 0)
        nodes[at][0] = c;
      else
        nodes[previous][1] = c;
      previous = c;
    }
    return at;
  }
  // Further top-level variables follow the first as its siblings.
  void addAll(const std::vector<Variable>& vars) {
    int previous = -1;
    for (const Variable& v : vars) {
      int at = add(v);
      if (previous >= 0) nodes[previous][1] = at;
      previous = at;
    }
  }
  Datums datums() const {
    Datums d{Datum::integer(static_cast<int>(nodes.size()))};
    for (const auto& n : nodes)
      for (int v : n) d.push_back(Datum::integer(v));
    d.push_back(Datum::text(names));
    d.push_back(Datum::text(values));
    return d;
  }
};

void onEvaluateExpr(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int n = checkedCount(ep.paramInt(), 1000, "evaluator");
  ep.paramInt();
  struct Ask {
    int view;
    std::string expr;
  };
  std::vector<Ask> asks;
  for (int i = 0; i < n; ++i) {
    Ask a;
    a.view = ep.paramInt();
    ep.param(kStr);
    a.expr = trimRight(ep.paramStr());
    ep.param(kOpaque);
    int reps = checkedCount(ep.paramInt(), 64, "representation");
    for (int k = 0; k < reps; ++k) ep.paramInt();
    asks.push_back(a);
  }
  std::lock_guard<std::mutex> hold(s.m);
  for (const Ask& a : asks) {
    NodeArray answer;
    bool known = false;
    try {
      viewOf(s, a.view, kind, p, m);
      if (a.expr == "%LOCALVARS") {
        // Every variable of the module the view belongs to, each a top-level item.
        answer.addAll(m->variables);
        known = true;
      } else if (const Variable* v = m->variable(a.expr)) {
        answer.add(*v);
        known = true;
      }
    } catch (int) {
    }
    if (!known) {
      // The engine stops at the first failed evaluation: send no reply after it.
      q.refuse("HSM0101", "Variable " + a.expr + " not found.");
      break;
    }
    q.ok(answer.datums());
  }
}

void onChangeVariable(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int id = ep.paramInt();
  std::string var = ep.paramStr(), value = ep.paramStr();
  ep.param(kStr);
  ep.paramInt();
  ep.param(kOpaque);
  std::lock_guard<std::mutex> hold(s.m);
  viewOf(s, id, kind, p, m);
  // The session's own copy of the program holds the values that changes leave.
  Variable* target = const_cast<Module*>(m)->variable(var);
  if (target) {
    target->value = value;
    q.ok();
  } else {
    std::string why = "Variable " + trimRight(var) + " not found.";
    q.refuse("HSM0101", why, {Datum::text(why)});
  }
}

void onStackHeadings(Request& q) {
  Datums d;
  for (const char* h : {"Level", "Key", "Program", "Procedure", "Statement", "Type", "Library",
                        "Module"})
    d.push_back(Datum::text(h));
  q.ok(d);
}

void onSetWatch(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  ep.param(kStr);
  ep.paramInt();
  ep.paramInt();
  int length = ep.paramInt();
  ep.param(kOpaque);
  std::lock_guard<std::mutex> hold(s.m);
  int number = s.nextWatch++;
  s.watches[number] = "";
  char address[40];
  std::snprintf(address, sizeof address, "SPP:0000000000%06X", 0x1000 * number);
  q.ok({Datum::integer(number), Datum::integer(length), Datum::integer(0), Datum::text(address)});
}

void onClearWatch(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  int number = ep.paramInt();
  ep.paramInt();
  ep.param(kOpaque);
  std::lock_guard<std::mutex> hold(s.m);
  s.watches.erase(number);
  q.ok();
}

void onClearAllWatches(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  ep.paramInt();
  ep.param(kOpaque);
  std::lock_guard<std::mutex> hold(s.m);
  s.watches.clear();
  q.ok();
}

void onShutDown(Request& q) {
  auto& [s, ep, name, store, kind, r, p, m] = q;
  r.none = true;
}

// The requests a debug server line answers, by procedure name.
struct HandlerRow {
  const char* name;
  void (*handler)(Request&);
};
const HandlerRow kHandlers[] = {
    {"Ping", onPlain},
    {"EndSourceDebug", onEndSourceDebug},
    {"IsMoxPgmType", onPlain},
    {"EndRemoteDebug", onPlain},
    {"CallStack", onCallStack},
    {"ListJobs", onListJobs},
    {"StartRemoteDebug", onStartRemoteDebug},
    {"ResolveLibrary", onResolveLibrary},
    {"QteSetDebugAttribute", onQteSetDebugAttribute},
    {"QteRetrieveDebugAttribute", onQteRetrieveDebugAttribute},
    {"QteRetrieveModuleViews", onQteRetrieveModuleViews},
    {"QteRetrieveStoppedPosition", onQteRetrieveStoppedPosition},
    {"R7KRetrievePgmInfo", onR7KRetrievePgmInfo},
    {"BndPgmTermNotify", onBndPgmTermNotify},
    {"QteRegisterDebugView", onQteRegisterDebugView},
    {"QteRemoveDebugView", onQteRemoveDebugView},
    {"QteRetrieveViewText", onQteRetrieveViewText},
    {"QteRetrieveStmtView", onQteRetrieveStmtView},
    {"QteRetrieveViewFile", onQteRetrieveViewFile},
    {"QteMapViewPosition", onQteMapViewPosition},
    {"QteSubmitDebugCommand", onQteSubmitDebugCommand},
    {"QteRetrieveViewLineInformation", onQteRetrieveViewLineInformation},
    {"QteStep", onQteStep},
    {"Continue", onContinue},
    {"QteAddBreakpoint", onBreakpoint},
    {"QteRemoveBreakpoint", onBreakpoint},
    {"QteRemoveAllBreakpoints", onQteRemoveAllBreakpoints},
    {"EvaluateExpr", onEvaluateExpr},
    {"ChangeVariable", onChangeVariable},
    {"StackHeadings", onStackHeadings},
    {"SetWatch", onSetWatch},
    {"ClearWatch", onClearWatch},
    {"ClearAllWatches", onClearAllWatches},
    {"Shut_Down", onShutDown},
};

// Reads the parameters of one request of a debug server line and builds its default reply.
Reply handle(Session& s, Endpoint& ep, const std::string& name, const ProgramStore& store) {
  Request q{s, ep, name, store, kindOf(name), {}};
  try {
    for (const HandlerRow& row : kHandlers)
      if (name == row.name) {
        row.handler(q);
        break;
      }
  } catch (int) {
    q.refuse("HSM0005", "No registered view has that id.");
  }
  return q.r;
}
}  // namespace

Simulator::Simulator(Options options)
    : opt_(std::move(options)), store_(opt_.hostDir), version_(opt_.version) {
  if (!opt_.recordPath.empty()) recordFile_.open(opt_.recordPath, std::ios::app);
}

Simulator::~Simulator() { stop(); }

int Simulator::start(std::string& error) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    error = std::string("socket error - ") + std::strerror(errno);
    return -1;
  }
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(opt_.port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 ||
      ::listen(listenFd_, 128) < 0) {
    error = "can't listen on 127.0.0.1:" + std::to_string(opt_.port) + " - " + std::strerror(errno);
    ::close(listenFd_);
    listenFd_ = -1;
    return -1;
  }
  socklen_t len = sizeof sa;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
  return port_;
}

void Simulator::stop() {
  if (stopping_.exchange(true)) return;
  if (acceptor_.joinable()) acceptor_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  std::list<Worker> workers;
  // Workers may still spawn (a session starting); take them until none is left.
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (int fd : liveFds_) ::shutdown(fd, SHUT_RDWR);
      workers.splice(workers.end(), workers_);
    }
    if (workers.empty()) break;
    for (auto& w : workers) w.thread.join();
    workers.clear();
  }
}

bool Simulator::sameUser(int fd, const char* line) {
  // A logon carries the user's password and the lines carry the user's programs: a peer of
  // another user of this machine is refused.
  long owner = Line::peerOwner(fd);
  if (owner < 0 || owner == static_cast<long>(::getuid())) return true;
  ::close(fd);
  record({line, "!error", "", {"2", "peer of user " + std::to_string(owner) + " refused"}});
  return false;
}

void Simulator::acceptLoop() {
  while (!stopping_) {
    pollfd pfd{listenFd_, POLLIN, 0};
    if (::poll(&pfd, 1, 100) <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!sameUser(fd, "router")) continue;
    spawn([this, fd] { serveRouter(fd); });
  }
}

void Simulator::spawn(std::function<void()> work) {
  std::lock_guard<std::mutex> hold(lock_);
  // Workers that have ended are joined here, so that many short connections leave no threads.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([work = std::move(work), done] {
                        work();
                        done->store(true);
                      }),
                      done});
}

void Simulator::record(CallRecord r) {
  std::lock_guard<std::mutex> hold(lock_);
  if (recordFile_.is_open()) {
    recordFile_ << r.line << '\t' << r.name << '\t' << r.handle;
    for (const auto& d : r.datums) recordFile_ << '\t' << d;
    recordFile_ << '\n';
    recordFile_.flush();
  }
  if (opt_.keepCalls > 0) {
    // The oldest half goes at once when the record is full, so that keeping it bounded costs
    // little per call.
    if (calls_.size() >= 2 * opt_.keepCalls)
      calls_.erase(calls_.begin(), calls_.end() - static_cast<std::ptrdiff_t>(opt_.keepCalls - 1));
    calls_.push_back(std::move(r));
  }
  changed_.notify_all();
}

std::vector<CallRecord> Simulator::calls() const {
  std::lock_guard<std::mutex> hold(lock_);
  return calls_;
}

bool Simulator::waitFor(const std::function<bool(const std::vector<CallRecord>&)>& test,
                        int ms) const {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return test(calls_); });
}

std::shared_ptr<Simulator::Session> Simulator::latestSession() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = sessions_.rbegin(); it != sessions_.rend(); ++it)
    if (auto s = it->lock()) return s;
  return nullptr;
}

namespace {
// Registers a connection's socket for stop() while it is served.
struct LiveFd {
  std::mutex& lock;
  std::vector<int>& fds;
  std::atomic<int>& open;
  int fd;
  LiveFd(std::mutex& l, std::vector<int>& f, std::atomic<int>& o, int d, const std::atomic<bool>& stopping)
      : lock(l), fds(f), open(o), fd(d) {
    std::lock_guard<std::mutex> hold(lock);
    fds.push_back(fd);
    ++open;
    if (stopping) ::shutdown(fd, SHUT_RDWR);  // stop() may have passed already
  }
  ~LiveFd() {
    std::lock_guard<std::mutex> hold(lock);
    fds.erase(std::find(fds.begin(), fds.end(), fd));
    --open;
  }
};

bool softError(int number) { return number == 107 || number == 108 || number == 111; }

void sleepBounded(int ms, const std::atomic<bool>& stopping) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
}  // namespace

std::string Simulator::command(const std::string& line) {
  auto w = splitWords(line);
  if (w.empty() || w[0][0] == '#') return "";
  if (w[0] == "on") return script_.addRule(w);
  if (w[0] == "version") {
    std::lock_guard<std::mutex> hold(lock_);
    // The text after the directive's own word, as written: searched for past that word, so
    // that a text made of its letters ("n", "on") is not found inside it.
    size_t at = w.size() > 1 ? line.find(w[1], line.find(w[0]) + w[0].size()) : std::string::npos;
    version_ = at == std::string::npos ? "" : line.substr(at);
    return "";
  }
  if (w[0] == "signon" && w.size() >= 2 && w[1] == "oneline") {
    std::string which = w.size() > 2 ? w[2] : "service";
    if (which != "service" && which != "interrupt") return "oneline takes service or interrupt";
    std::lock_guard<std::mutex> hold(lock_);
    oneLine_ = which;
    return "";
  }
  if (w[0] == "signon" && w.size() >= 2 && w[1] == "refuse") {
    int n = w.size() > 2 ? std::atoi(w[2].c_str()) : 1;
    std::lock_guard<std::mutex> hold(lock_);
    refuseSignons_ = std::max(0, n);
    return "";
  }
  if (w[0] == "stack") {
    auto s = latestSession();
    if (!s) return "no session is signed on";
    return setStackRows(*s, w);
  }
  if (w[0] == "event") {
    std::string error;
    auto e = parseEvent(w, 1, error);
    if (!e) return error;
    auto s = latestSession();
    if (!s) return "no session is signed on";
    std::string proc;
    Datums d;
    {
      std::lock_guard<std::mutex> hold(s->m);
      if (!buildEvent(*s, *e, proc, d)) return "no program is running";
    }
    try {
      s->interrupt->call(proc, d);
    } catch (const WireError& err) {
      return err.what();
    }
    return "";
  }
  return "unknown directive \"" + w[0] + "\"";
}

namespace {
// Sends a reply, or what the script puts in its place, then the stop events that follow it.
void answer(const std::optional<std::vector<Action>>& actions, Endpoint& ep, Endpoint* interrupt,
            Session* session, const std::string& name, Reply reply, const std::atomic<bool>& stopping) {
  std::vector<Action> events = reply.events;
  bool replaced = false;
  bool scriptedEvents = false;
  if (actions) {
    events.clear();
    for (const Action& a : *actions) {
      switch (a.kind) {
        case Action::Message: ep.call("Message", {Datum::text(a.text)}); break;
        case Action::Delay: sleepBounded(a.number, stopping); break;
        case Action::Event:
          events.push_back(a);
          scriptedEvents = true;
          break;
        case Action::Call: ep.call(a.callback, a.datums); break;
        case Action::Reply: ep.call(a.callback, a.datums); replaced = true; break;
        case Action::WrongKind: ep.call("SuccessCallback", {Datum::integer(a.number)}); replaced = true; break;
        case Action::Failure: {
          int kind = kindOf(name);
          Outgoing f = failure(ep, kind, a.text, a.detail,
                               kind == 62 ? Datums{Datum::text(a.detail)} : Datums{});
          ep.call(f.proc, f.args);
          replaced = true;
          break;
        }
        case Action::Drop: ep.line().shutdown(); return;
        case Action::Silent: replaced = true; break;
      }
    }
    // Scripted events stand in for the usual ones; otherwise an unanswered request sends none.
    if (!replaced && !scriptedEvents) events = reply.events;
  }
  if (!replaced && !reply.none)
    for (const Outgoing& o : reply.calls) o.ep->call(o.proc, o.args);
  if (!session || !interrupt) return;
  for (const Action& e : events) {
    std::string proc;
    Datums d;
    {
      std::lock_guard<std::mutex> hold(session->m);
      if (!buildEvent(*session, e, proc, d)) continue;
    }
    interrupt->call(proc, d);
  }
}
}  // namespace

void Simulator::serveRouter(int fd) {
  // The line is made first so that it closes its socket only after the socket has left the
  // list stop() shuts down: a number closed and taken again by another connection is never hit.
  Line line(fd, opt_.timeoutMs);
  LiveFd live(lock_, liveFds_, open_, fd, stopping_);
  Endpoint ep(line, "router");
  ep.exportProc("Connect");
  ep.exportProc("Start_MOX_Debugger_Server");
  ep.importProc("ExchangeAttr");
  ep.importProc("SignonComplete");
  serveCalls(ep, [&](const std::string& name, CallRecord& rec) {
    Reply reply;
    std::string serviceLoc, interruptLoc, user;
    bool signedOn = false;
    if (name == "Connect") {
      ep.param(kStr);
      reply.calls.push_back({&ep, "ExchangeAttr", {Datum::text("V7R1M0"), Datum::integer(37)}});
    } else {
      ep.paramInt();
      serviceLoc = ep.paramStr();
      interruptLoc = ep.paramStr();
      user = ep.paramStr();
      ep.param(kStr);
      ep.paramInt();
      {
        std::lock_guard<std::mutex> hold(lock_);
        signedOn = refuseSignons_ == 0;
        if (!signedOn) --refuseSignons_;
      }
      reply.calls.push_back({&ep, "SignonComplete", {Datum::integer(signedOn ? 1 : 0)}});
    }
    recordCall(rec, ep);
    answer(script_.take(name), ep, nullptr, nullptr, name, reply, stopping_);
    if (signedOn && !stopping_)
      spawn([this, serviceLoc, interruptLoc, user] { startSession(serviceLoc, interruptLoc, user); });
  });
}

void Simulator::recordCall(CallRecord& rec, const Endpoint& ep) {
  for (size_t i = 0; i < ep.params().size(); ++i)
    rec.datums.push_back(rec.name == "Start_MOX_Debugger_Server" && i == 4
                             ? "str:<masked>"
                             : describe(ep.params()[i]));
  record(rec);
  rec.name.clear();  // recorded: a later failure of the answer is recorded on its own
}

void Simulator::serveCalls(Endpoint& ep,
                           const std::function<void(const std::string&, CallRecord&)>& onCall) {
  for (;;) {
    CallRecord rec{ep.label(), "", "", {}};
    try {
      Endpoint::Incoming in = ep.next();
      if (in.event == Endpoint::Event::Closed) break;
      if (in.event != Endpoint::Event::Call) continue;
      rec.name = in.name;
      rec.handle = hex(in.handle);
      onCall(in.name, rec);
    } catch (const WireError& e) {
      // A call cut short is recorded with the parameters read before the failure.
      if (!rec.name.empty()) recordCall(rec, ep);
      record({ep.label(), "!error", "", {std::to_string(e.number), e.what()}});
      if (!softError(e.number)) break;
    }
  }
}

void Simulator::connectOneLine(const std::string& location, const std::string& label) {
  // Only this line is taken; it stays open, unused, until the engine closes it or the time
  // limit passes, so that the engine's wait for the other line is what ends the logon.
  std::string error;
  int fd = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(opt_.timeoutMs);
  while (fd < 0 && !stopping_ && std::chrono::steady_clock::now() < deadline) {
    bool refused = false;
    fd = Line::connectLoopback(location, opt_.timeoutMs, error, &refused);
    if (fd < 0 && !refused) break;
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd < 0) {
    record({label, "!error", "", {"2", error}});
    return;
  }
  {
    // The socket leaves the list stop() shuts down before it is closed.
    LiveFd live(lock_, liveFds_, open_, fd, stopping_);
    char buf[512];
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
      pollfd pfd{fd, POLLIN, 0};
      int n = ::poll(&pfd, 1, 100);
      if (n < 0 || (n == 1 && ::recv(fd, buf, sizeof buf, 0) <= 0)) break;
    }
  }
  ::close(fd);
}

void Simulator::startSession(std::string serviceLoc, std::string interruptLoc, std::string user) {
  auto s = std::make_shared<Session>();
  // The signed-on user owns the session's interactive job.
  s->user = std::move(user);
  std::string error;
  std::string only;
  {
    std::lock_guard<std::mutex> hold(lock_);
    only.swap(oneLine_);
  }
  if (!only.empty()) {
    connectOneLine(only == "service" ? serviceLoc : interruptLoc, only);
    return;
  }
  // The engine listens on its lines only once the router's logon is over, and accepts them in
  // an order of its own: both are tried until each is taken, within the line's time limit.
  int sfd = -1, ifd = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(opt_.timeoutMs);
  bool failed = false;
  while ((sfd < 0 || ifd < 0) && !failed && !stopping_) {
    for (auto [loc, fd] : {std::pair<const std::string*, int*>{&interruptLoc, &ifd},
                           std::pair<const std::string*, int*>{&serviceLoc, &sfd}}) {
      if (*fd >= 0 || failed) continue;
      bool refused = false;
      *fd = Line::connectLoopback(*loc, opt_.timeoutMs, error, &refused);
      if (*fd < 0 && !refused) failed = true;
    }
    if (std::chrono::steady_clock::now() > deadline) failed = true;
    if ((sfd < 0 || ifd < 0) && !failed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (sfd < 0 || ifd < 0) {
    if (sfd >= 0) ::close(sfd);
    if (ifd >= 0) ::close(ifd);
    record({"service", "!error", "", {"2", error}});
    return;
  }
  if (!sameUser(sfd, "service")) {
    ::close(ifd);
    return;
  }
  if (!sameUser(ifd, "interrupt")) {
    ::close(sfd);
    return;
  }
  LiveFd liveS(lock_, liveFds_, open_, sfd, stopping_);
  LiveFd liveI(lock_, liveFds_, open_, ifd, stopping_);
  s->serviceLine = std::make_unique<Line>(sfd, opt_.timeoutMs);
  s->interruptLine = std::make_unique<Line>(ifd, opt_.timeoutMs);
  // An idle debug server line waits for the engine as long as the session lasts.
  s->serviceLine->setTimeout(24 * 3600 * 1000);
  s->interruptLine->setTimeout(24 * 3600 * 1000);
  s->service = std::make_unique<Endpoint>(*s->serviceLine, "service");
  s->interrupt = std::make_unique<Endpoint>(*s->interruptLine, "interrupt");
  for (const char* n : kBothLines) {
    s->service->exportProc(n);
    s->interrupt->exportProc(n);
  }
  for (const char* n : kServiceOnly) s->service->exportProc(n);
  for (const char* n : kInterruptOnly) s->interrupt->exportProc(n);
  std::string version;
  {
    std::lock_guard<std::mutex> hold(lock_);
    sessions_.push_back(s);
    version = version_;
  }
  auto serve = [this, s](Endpoint& ep) {
    serveCalls(ep, [&](const std::string& name, CallRecord& rec) {
      auto actions = script_.take(name);
      bool replaced = actions && std::any_of(actions->begin(), actions->end(),
                                             [](const Action& a) { return a.terminal(); });
      // A request the script answers in place of the host (refused, ignored, dropped) leaves
      // the session as it was: a refused breakpoint is not set, a refused change not made.
      SessionState before;
      if (replaced) {
        std::lock_guard<std::mutex> hold(s->m);
        before = *s;
      }
      Reply reply = handle(*s, ep, name, store_);
      if (replaced) {
        std::lock_guard<std::mutex> hold(s->m);
        static_cast<SessionState&>(*s) = std::move(before);
      }
      recordCall(rec, ep);
      answer(actions, ep, s->interrupt.get(), s.get(), name, reply, stopping_);
      bool silenced = actions && std::any_of(actions->begin(), actions->end(),
                                             [](const Action& a) { return a.kind == Action::Silent; });
      if (name == "Shut_Down" && !silenced) {
        // The server ends: both lines are closed from this side (unless the script keeps
        // them open, to test a client that waits for the close).
        s->interrupt->sendClosing();
        s->service->sendClosing();
      }
    });
  };
  try {
    s->service->call("ConnectComplete", {Datum::text(version)});
  } catch (const WireError& e) {
    record({"service", "!error", "", {std::to_string(e.number), e.what()}});
    return;
  }
  std::mutex doneLock;
  std::condition_variable doneChanged;
  bool interruptDone = false;
  std::thread interruptThread([&] {
    serve(*s->interrupt);
    std::lock_guard<std::mutex> hold(doneLock);
    interruptDone = true;
    doneChanged.notify_all();
  });
  serve(*s->service);
  // The service line has ended: the interrupt line goes with it. One this side is closing
  // (after "Shut_Down") gets a moment for the peer's answer, which is on its way.
  if (s->interrupt->closing()) {
    std::unique_lock<std::mutex> hold(doneLock);
    doneChanged.wait_for(hold, std::chrono::seconds(2), [&] { return interruptDone; });
  }
  s->interruptLine->shutdown();
  interruptThread.join();
}

}  // namespace hostsim
