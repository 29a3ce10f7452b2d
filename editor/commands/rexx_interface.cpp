// The REXX interpreter behind macros: bound by its DLL names "REXX" and "rexxcall" at start-up,
// with the editor registered as the command environment "QUIL". SAY and trace lines go to the
// message line, never to the terminal.
#include "commands/interpreter.h"
#include "commands/macros.h"
#include "commands/seams.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include "platform/rexx/rexx.h"
#include "platform/system/library.h"

#include <cstring>
#include <optional>
#include <string>

namespace rx = platform::rexx;

extern "C" {
int32_t norexx = 0;
}

namespace {
constexpr const char* kEnvironment = "QUIL";
constexpr size_t kTextMax = 2499;
constexpr size_t kPullMax = 256;

struct Bound {
  platform::system::Library rexx, rexxcall;
};
Bound g_bound;

DocView* currentView() {
  return rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
}

rx::CommandResult runCommand(std::string_view command) {
  std::string line(command.substr(0, kTextMax));
  if (line.empty()) return {};
  int rc = qlqlr(currentView(), line.c_str());
  if (rc == -12 && rp && !rp->currentDocument && (rp->flags2 & ROOT2_MACRO)) {
    // The macro closed the last document: nothing is left for its next command to act on.
    rx::haltRunning();
    return {0, rx::CommandResult::Condition::Failure};
  }
  return rx::CommandResult::fromCode(rc);
}

void showLine(std::string_view line) {
  if (line.empty()) return;
  std::string text(line.substr(0, kTextMax));
  lexmsg(currentView(), text.c_str());
}

// The last SAY and trace texts: the prompt of the next line the macro reads.
std::string g_said, g_traced;

void say(std::string_view line) {
  g_said.assign(line.substr(0, kTextMax));
  showLine(line);
}

void trace(std::string_view line) {
  g_traced.assign(line.substr(0, kTextMax));
  showLine(line);
}

// A line for PULL once the macro's queue is empty, or for trace input, asked of the user.
std::optional<std::string> readLine(bool tracing) {
  std::string& prompt = tracing ? g_traced : g_said;
  char answer[kPullMax + 1];
  // The current view's frame window owns the dialog (the desktop when it has none).
  DocView* view = currentView();
  void* owner = view && lexviewalive(view) ? view->frameObject : nullptr;
  qulpullprompt(owner, tracing ? "REXX TRACE READ" : "REXX PULL", prompt.c_str(),
                static_cast<int>(kPullMax), answer);
  prompt.clear();
  return std::string(answer);
}
}  // namespace

extern "C" void rexxinit() {
  if (norexx || !rp) return;
  namespace ps = platform::system;
  if (!g_bound.rexx) g_bound.rexx = ps::Library::load("REXX");
  if (!g_bound.rexxcall) g_bound.rexxcall = ps::Library::load("rexxcall");
  if (!g_bound.rexx || !g_bound.rexxcall) return;
  for (const char* name : {"RexxStart", "RexxVariablePool", "RexxSetHalt"})
    if (!g_bound.rexx.entry(name)) return;
  for (const char* name : {"RexxRegisterSubcomExe", "RexxRegisterExitExe", "RexxDeregisterSubcom",
                           "RexxDeregisterExit"})
    if (!g_bound.rexxcall.entry(name)) return;
  if (!rx::available()) return;
  if (!(rp->flags2 & ROOT2_REXXENV) && !rx::registerEnvironment(kEnvironment, runCommand)) return;
  if (const rx::Api* a = rx::api(); a && a->RexxSetProcessMessages) a->RexxSetProcessMessages(0);
  rp->flags |= ROOT_REXXBOUND;
  rp->flags2 |= ROOT2_REXXENV;
  rp->rexxName = "rexxsys";
}

extern "C" void rexxterm() {
  if (rp && (rp->flags2 & ROOT2_REXXENV)) rx::deregisterEnvironment(kEnvironment);
  if (rp) {
    rp->rexxName = nullptr;
    rp->flags &= static_cast<uint8_t>(~ROOT_REXXBOUND);
    rp->flags2 &= static_cast<uint8_t>(~ROOT2_REXXENV);
  }
  g_bound.rexx.unload();
  g_bound.rexxcall.unload();
}

int lexrexrun(DocView* view, const char* fileName, const char* argumentText,
              rx::StoredProgram* stored) {
  if (view && view->document && rp) {
    if (rp->currentDocument != view->document) {
      std::string go = "DOCNUM " + std::to_string(view->document->docNum);
      lexgodoc(view, go.c_str(), 1);
    }
    if (view->document->views != view) {
      std::string go = "VIEWNUM " + std::to_string(view->viewNum);
      lexgoview(view, go.c_str());
    }
  }
  rx::RunOptions options;
  if (argumentText && *SkipLeadingBlanks(argumentText)) options.arguments.emplace_back(argumentText);
  options.environment = kEnvironment;
  options.say = say;
  options.trace = trace;
  options.read = readLine;
  rx::Outcome o = stored ? rx::runStored(*stored, fileName, options) : rx::runFile(fileName, options);
  if (!o.ran) {
    std::string name = std::string(fileName).substr(0, 80);
    const char* ins[] = {name.c_str()};
    lexmsgn(view, 1, 1, ins);
    return -1;
  }
  if (o.startResult == -4 || o.returnCode == 4) return 4;
  if (o.startResult != 0) {
    std::string code = std::to_string(o.startResult);
    const char* ins[] = {code.c_str(), fileName};
    QulShowMsg(currentView(), 303, 2, ins, QUL_MB_OK, nullptr);
    if (DocView* v = currentView(); v && (v->window || v->hostWindow)) {
      char text[1024];
      qulgetm(303, text, 2, ins);
      lexmsgline(v, text);
    }
  }
  return o.returnCode;
}

extern "C" int rexxsetvar(const char* name, const char* value) {
  const rx::Api* a = rx::api();
  if (!a || !name || !value) return static_cast<int>(rx::saa::RXSHV_NOAVL);
  std::string n(name), v(value);
  rx::saa::SHVBLOCK block{};
  block.shvcode = rx::saa::RXSHV_SET;
  block.shvname = {static_cast<unsigned long>(n.size()), n.data()};
  block.shvnamelen = block.shvname.strlength;
  block.shvvalue = {static_cast<unsigned long>(v.size()), v.data()};
  block.shvvaluelen = block.shvvalue.strlength;
  unsigned long rc = a->RexxVariablePool(&block);
  if (rc == rx::saa::RXSHV_NOAVL) return static_cast<int>(rc);
  return block.shvret & ~rx::saa::RXSHV_NEWV;
}
