/*
 * Turns the command line into one of four outcomes: the help viewer, the settings dialog, a usage
 * message, or a started debugger. For the debugger, run() checks the names, reads the job identity
 * from a shared block named after the server, and passes the stored settings as environment
 * variables. With PROMPT N it also creates two named events before the start and then loops on
 * them, calling the program on the host at each "prepared" and leaving at "ended".
 */
#include "vantdbg.h"

#include "environment_dialog.h"

#include "corvel/application.h"
#include "corvel/resources.h"
#include "host/store.h"
#include "platform/system/named_event.h"
#include "platform/system/profile_store.h"
#include "platform/system/paths.h"
#include "platform/system/processes.h"
#include "platform/system/shared_block.h"
#include "toolset/cmdline.h"
#include "toolset/hostreq.h"
#include "toolset/util32.h"
#include "toolset/vantprofile.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vantdbg {
namespace ps = platform::system;

namespace {
const char kUsage[] = "Usage: VANTDBG -ENV";

int usage() {
  // No newline follows; the program's test compares the output with exactly this text.
  std::fputs(kUsage, stdout);
  std::fflush(stdout);
  return 1;
}

// Lower case is refused, so a block holding "job01" yields no identity.
bool hostNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '#' || c == '@' ||
         c == '_';
}

// A field without its trailing blanks, when what is left is a host name (the job number: only
// digits); nothing otherwise.
std::optional<std::string> field(std::string_view f, bool digits) {
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  // An all-blank field ends here; a blank inside a name fails the character test below.
  if (f.empty()) return std::nullopt;
  for (char c : f)
    if (digits ? !(c >= '0' && c <= '9') : !hostNameCharacter(c)) return std::nullopt;
  return std::string(f);
}

// The environment setting as the launcher hands it on: "NAME=value", or nothing.
std::optional<std::string> setting(const char* name) {
  char buffer[256] = {};
  if (UtilGetEnv(name, buffer, sizeof buffer) != 0) return std::nullopt;
  return std::string(buffer);
}

// "%d" of a setting read as a decimal number: its leading sign and digits, 0 when none.
int number(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  long long n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    if (n < 2147483648LL) n = n * 10 + (s[i] - '0');
  if (n > 2147483647LL) n = negative ? 2147483648LL : 2147483647LL;
  return static_cast<int>(negative ? -n : n);
}

// Tab, port and update are passed on every time, with defaults when not found; host and path only
// when not empty. Numbers are rewritten but not range-checked: "12x" becomes 12, "abc" becomes 0
// and "-5" stays -5.
std::vector<std::string> environment() {
  std::vector<std::string> env;
  auto tab = setting("VQDRNTAB");
  env.push_back("VQDRNTAB=" + std::to_string(tab ? number(*tab) : 8));
  auto port = setting("VQDRNDBGPORT");
  env.push_back("VQDRNDBGPORT=" + std::to_string(port ? number(*port) : 3001));
  auto update = setting("VQDRNUPRD");
  env.push_back("VQDRNUPRD=" + (update ? *update : std::string("N")));
  for (const char* name : {"VQDRNDEBUGHOST", "VQDRNDEBUGPATH"})
    if (auto v = setting(name); v && !v->empty()) env.push_back(std::string(name) + "=" + *v);
  return env;
}

int showDialog() {
  try {
    corvel::IApplication::init(0, nullptr);
    // Must succeed before the dialog is built, because its constructor loads its title and labels
    // from this library.
    if (!corvel::IResourceLibrary::setUserResourceLibrary("KPBDRC")) return 0;
    EnvironmentDialog dialog(corvel::IWindow::desktopWindow());
    dialog.show();
  } catch (...) {
    // Whatever goes wrong in the dialog ends the launcher as the dialog would.
  }
  return 0;
}
}  // namespace

std::string jobIdentity(std::string_view block) {
  // Bytes past the 26th are ignored. "JOB01     USER007   012345" gives "JOB01/USER007/012345".
  if (block.size() < 26) return {};
  auto job = field(block.substr(0, 10), false), user = field(block.substr(10, 10), false),
       number = field(block.substr(20, 6), true);
  if (!job || !user || !number) return {};
  return *job + "/" + *user + "/" + *number;
}

std::string toolsetProgram(const std::string& name) {
  const std::string dir = ps::programDirectory();
  if (!dir.empty())
    if (auto p = ps::findOnPath(name, {dir})) return *p;
  return name;
}

int showHelp(const std::string& topic) {
  std::vector<std::string> args{"zrndbgu.inf"};
  std::size_t i = 0;
  while (i < topic.size()) {
    std::size_t j = topic.find(' ', i);
    if (j == std::string::npos) j = topic.size();
    // Skips the empty words that repeated blanks would give. "Setting Environment" becomes two
    // arguments after the book's name.
    if (j > i) args.push_back(topic.substr(i, j - i));
    i = j + 1;
  }
  auto p = ps::Process::start(toolsetProgram("vistel"), args);
  if (!p.started()) return 1;
  auto end = p.wait();
  // A viewer that did not exit normally counts as 1, like one that could not be started.
  return end.exited() ? end.code : 1;
}

int run(int argc, char** argv) {
  CmdLine line(argc, argv);
  if (line.isHelpRequested()) return showHelp("starting");
  CmdLineOption srv("SRV", "S", 4, 0), lib("LIB", "L", 4, 0), mbr("MBR", "M", 4, 0),
      prompt("PROMPT", "P", 16, 0), env("ENV", "", 1, 0);
  for (CmdLineOption* o : {&srv, &lib, &mbr, &prompt, &env}) line.registerOption(*o);
  line.parse();
  if (env.isSpecified()) return showDialog();
  if (!prompt.isSpecified()) return usage();
  // Only a capital "N" counts; "n" starts the debugger alone, as "Y" does.
  const bool noPrompt = prompt.parm(1) == "N";

  // The names go into the host command and the debugger's command line: only host names, no
  // value longer than its room.
  const std::string server = srv.isSpecified() ? srv.parm(1) : std::string();
  // The check uses an upper-case copy; the name goes on as it was typed.
  if (srv.isSpecified() && (server.size() > kServerRoom ||
                            !platform::host::validServerName(platform::host::upper(server))))
    return usage();
  std::string program;
  // Without PROMPT N or without a program name, program stays empty and the debugger gets an empty
  // last argument.
  if (noPrompt && mbr.isSpecified()) {
    const std::string library = lib.isSpecified() ? lib.parm(1) : std::string("*LIB");
    const std::string upperLib = platform::host::upper(library);
    const bool libOk = !lib.isSpecified() || upperLib == "*LIBL" || upperLib == "*CURLIB" ||
                       platform::host::validName(upperLib);
    if (!libOk || !platform::host::validName(platform::host::upper(mbr.parm(1)))) return usage();
    program = library + "/" + mbr.parm(1);
    // The limit covers the joined text, slash included.
    if (program.size() > kProgramRoom) return usage();
  }

  std::string identity;
  if (!server.empty()) {
    // Without a block, or with one that jobIdentity rejects, identity stays empty and the debugger
    // receives a bare "/j".
    if (void* block = ps::openSharedBlock(server + "HOLM")) {
      const std::size_t size = ps::sharedBlockSize(block);
      identity = jobIdentity(std::string_view(static_cast<const char*>(block), size < 26 ? size : 26));
      ps::freeSharedBlock(block);
    }
  }

  ps::NamedEvent prepared, ended;
  if (noPrompt) {
    // Created before the debugger starts, so that the events already exist when the engine wants
    // to signal them.
    prepared = ps::NamedEvent::create("DBGSEM01", true, false);
    ended = ps::NamedEvent::create("DBGSEM02", true, false);
  }

  int profileResult = 0;
  VANTProfile profile({}, {}, profileResult);
  ps::ProcessOptions options;
  options.environment = environment();
  // The debugger's command line: "/e", "/j<identity>", "/i", "<program>".
  ps::Process::start(toolsetProgram("travdbg"), {"/e", "/j" + identity, "/i", program}, options);
  if (!noPrompt) return 0;

  const std::string call = "?call PGM(" + program + ") PARM()";
  for (;;) {
    int which = -1;
    if (ps::NamedEvent::waitEither(prepared, ended, &which) != ps::WaitResult::Signalled) return 1;
    if (which == 1) {
      // Cleared so that the signal does not linger on the named event after this run.
      ended.reset();
      return 0;
    }
    // Reset before the call, not after it: a signal raised while the call runs then stays set, and
    // the next wait returns at once.
    prepared.reset();
    unsigned long out1 = 0, out2 = 0, out3 = 0;
    AdeExecute(server.c_str(), call.c_str(), nullptr, 12545, &out1, &out2, &out3);
  }
}

}  // namespace vantdbg
