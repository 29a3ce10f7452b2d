// QulMain: the editor run as a program. A start reads its command line, takes the instance's
// lock, and either hands its request to the instance of its name that already runs (and ends
// with 1) or becomes that instance: it initialises the editor, publishes itself in the
// instance block, shows the logo once per instance name, performs its own request through its
// own event window and runs the message loop until the editor ends.
#include "startup/startup.h"

#include "startup/request.h"
#include "commands/interpreter.h"
#include "commands/macros.h"
#include "commands/setquery/settings_store.h"
#include "files/views.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "model/internal.h"
#include "window/dispatch.h"
#include "window/event_window.h"

#include "platform/system/message_port.h"
#include "platform/system/named_lock.h"
#include "platform/system/processes.h"
#include "platform/system/profile_store.h"
#include "platform/system/shared_block.h"

#if __has_include(<corvel/window.h>)
#include <corvel/application.h>
#include <corvel/window.h>
#include "window/view_window.h"
#define QUL_EVENT_WINDOW 1
#endif

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace ps = platform::system;
using namespace std::chrono_literals;

namespace {
// The two editor-wide name buffers; quil_instance points into the block name's.
char g_lockName[startup::kNameBuffer] = "/SEM32/QUILV2R1/Editor";
char g_blockName[startup::kNameBuffer] = "/SHAREMEM/QUILV2R1/Editor";
char g_instanceName[startup::kNameBuffer] = "Editor";

// A start waits this long for the starts before it, and for the running instance to take its
// request.
constexpr auto kLockBound = 120s;
constexpr auto kHandOverBound = 60s;
// How long a start keeps trying an instance block whose instance does not answer (it is
// ending) before it becomes the instance itself.
constexpr auto kEndingBound = 5s;

ps::NamedLock g_lock;
void* g_instanceBlock = nullptr;
// No display (the editor as a batch tool), and a start-up command to run as the batch.
bool g_headless = false;
bool g_batch = false;

void setNames(const startup::Arguments& a) {
  std::snprintf(g_lockName, sizeof g_lockName, "%s", a.lockName.c_str());
  std::snprintf(g_blockName, sizeof g_blockName, "%s%s", startup::kBlockPrefix,
                a.instance.c_str());
  std::snprintf(g_instanceName, sizeof g_instanceName, "%s", a.instance.c_str());
  quil_instance = g_blockName + std::strlen(startup::kBlockPrefix);
}

void showBox(int number, const std::string& insert) {
  const char* ins[] = {insert.c_str()};
  QulShowMsg(nullptr, number, insert.empty() ? 0 : 1, ins, QUL_MB_OK, nullptr);
}

#ifdef QUL_EVENT_WINDOW
corvel::IWindow::Handle eventHandle() {
  return static_cast<corvel::IWindow::Handle>(reinterpret_cast<uintptr_t>(lexeventhandle()));
}
#endif

// A message of another process of this user for our event window: only the start-up request
// is taken, and only for our own window.
std::int32_t fromAnotherProcess(const ps::PortMessage& m) {
#ifdef QUL_EVENT_WINDOW
  const auto own = static_cast<std::uint32_t>(eventHandle());
  if (m.id != startup::kEventRequest || own == 0 || m.target != own || m.p2 != m.senderPid)
    return 0;
  corvel::IEventResult result = 0;
  if (!corvel::IWindow::sendEvent(eventHandle(), m.id, m.p1, m.p2, &result)) return 0;
  return static_cast<std::int32_t>(result);
#else
  (void)m;
  return 0;
#endif
}

enum class HandOver { Done, NoInstance, Failed };

// Hands the request to the instance published under the block name.
HandOver handOver(void* request) {
  const auto until = std::chrono::steady_clock::now() + kEndingBound;
  for (;;) {
    void* block = ps::openSharedBlock(g_blockName);
    if (!block) return HandOver::NoInstance;
    std::uint32_t words[2];
    std::memcpy(words, block, sizeof words);
    ps::freeSharedBlock(block);
    if (words[0] != 0) {
      ps::PortMessage m;
      m.target = words[0];
      m.id = startup::kEventRequest;
      m.p1 = ps::sharedBlockHandle(request);
      m.p2 = static_cast<std::uint32_t>(ps::currentProcessId());
      std::int32_t answer = 0;
      auto sent = ps::sendPortMessage(static_cast<int>(words[1]), m, kHandOverBound, &answer);
      if (sent == ps::SendOutcome::Answered && answer != 0) return HandOver::Done;
      if (sent == ps::SendOutcome::TimedOut) return HandOver::Failed;
    }
    // An instance that is ending (its window handle is 0, or it does not take the request)
    // is waited for a moment; after that this start takes its place.
    if (std::chrono::steady_clock::now() >= until) return HandOver::NoInstance;
    std::this_thread::sleep_for(50ms);
  }
}


void logo() {
  ps::ProfileStore* store = editorsettings::store();
  if (!store) store = editorsettings::open();
  const std::string key = std::string(g_instanceName) + "_LOGO_DISPLAYED";
  if (store && store->hasApplication(editorsettings::kApplication) &&
      store->hasKey(editorsettings::kApplication, key))
    return;
  showlogo(1, nullptr);
  if (store) store->setInteger(editorsettings::kApplication, key, 1);
}

void releaseLock() {
  if (g_lock.held()) g_lock.release();
}
}  // namespace

namespace startup {
bool publishInstance(const char* blockName, std::uint32_t window) {
  bool existed = false;
  g_instanceBlock = ps::createNamedSharedBlock(blockName, 8, &existed);
  if (!g_instanceBlock) return false;
  std::uint32_t words[2] = {window, static_cast<std::uint32_t>(ps::currentProcessId())};
  std::memcpy(g_instanceBlock, words, sizeof words);
  // The event window clears the handle as soon as the editor is ending, so that no later start
  // hands its request to an instance going away.
  eventwindowhooks().unpublish = [] {
    if (g_instanceBlock) std::memset(g_instanceBlock, 0, 4);
  };
  return true;
}

void endPublication() {
  if (g_instanceBlock) std::memset(g_instanceBlock, 0, 4);
  ps::freeSharedBlock(g_instanceBlock);
  g_instanceBlock = nullptr;
}

bool windowlessCommand(const std::string& command) {
  static const char* const kWords[] = {"EXIT", "QUIT", "QQUIT", "FILE", "SAVE",
                                       "SORT", "CHANGE", "TOP", "BOTTOM"};
  const auto word = [](const std::string& text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::string w;
    while (at < text.size() && std::isalnum(static_cast<unsigned char>(text[at])))
      w += static_cast<char>(std::toupper(static_cast<unsigned char>(text[at++])));
    return w;
  };
  // The word must end where a blank or the end comes: "SAVE/x" is no SAVE.
  const auto known = [&](const std::string& text) {
    std::size_t at = 0;
    const std::string w = word(text, at);
    if (at < text.size() && text[at] != ' ') return false;
    for (const char* k : kWords)
      if (w == k) return true;
    return false;
  };
  std::size_t at = 0;
  const std::string first = word(command, at);
  if (first != "MULT") return known(command);
  while (at < command.size() && command[at] == ' ') ++at;
  if (at >= command.size()) return false;
  const char separator = command[at];
  if (std::isalnum(static_cast<unsigned char>(separator))) return false;
  bool any = false;
  for (std::size_t from = at + 1; from <= command.size();) {
    std::size_t end = command.find(separator, from);
    if (end == std::string::npos) end = command.size();
    const std::string part = command.substr(from, end - from);
    if (part.find_first_not_of(' ') != std::string::npos) {
      if (!known(part)) return false;
      any = true;
    }
    from = end + 1;
  }
  return any;
}

std::string lockNameFor(const std::string& instance) {
  return instance == "Editor" ? std::string(kLockPrefix) : std::string(kLockPrefix) + "/" + instance;
}

std::string blockNameFor(const std::string& instance) { return kBlockPrefix + instance; }

std::string stderrLogName(const std::string& instance) {
  char* saved = quil_instance;
  std::string name = instance;
  quil_instance = name.data();
  char dir[PATH_MAX];
  qultmpdir(dir, sizeof dir);
  quil_instance = saved;
  return std::string(dir) + instance + ".LOG";
}
}  // namespace startup

extern "C" char* qulstderrlog(char* buffer, size_t size) {
  if (!buffer || !size) return buffer;
  std::string name = startup::stderrLogName(g_instanceName);
  std::snprintf(buffer, size, "%s", name.c_str());
  if (name.size() >= size) return buffer;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    ::dup2(fd, 2);
    ::close(fd);
  }
  return buffer;
}

extern "C" int qulinitcheck(int rc, const char* step) {
  if (rc != 0) {
    std::string code = std::to_string(rc);
    const char* ins[] = {code.c_str(), step ? step : ""};
    QulShowMsg(nullptr, 398, 2, ins, QUL_MB_OK, nullptr);
  }
  return rc;
}

extern "C" int showlogo(int request, DocView* view) {
  if (view) files::ensureringwindows();
  if (fVant)
    return loxecmd2("VANT", "F", view, view ? view->currentElement : nullptr);
  return qulprjproductinfo(request, view ? static_cast<void*>(view->window) : hwndQuilParent);
}

// The window's product information (ABOUT, DIALOG LOGO) outside the toolset's instance.
namespace {
const bool g_aboutRegistered = [] {
  setdialogfunction(4280, [](DocView* v, void*) { return showlogo(0, v); });
  return true;
}();
}  // namespace

extern "C" int qulstartup(int argc, char** argv) {
#ifdef QUL_EVENT_WINDOW
  if (!corvel::IApplication::isInitialized()) corvel::IApplication::init(argc, argv);
  g_headless = qulstandalone && corvel::IApplication::isHeadless();
#endif
  void* request = ps::createSharedBlock(startup::kRequestSize);
  if (!request) {
    showBox(315, "");
    return -1;
  }
  startup::Arguments args = startup::readArguments(argc, argv);
  if (args.help) {
    ps::Process::start("vistel", {"QULCREF", "QLPM"});
    ps::freeSharedBlock(request);
    return 1;
  }
  char cwd[PATH_MAX];
  const char* solution = std::getenv("PJF.SOLUTION_LANG_SUPPORT");
  if (args.refused.empty() &&
      !startup::fillRequest(args, solution ? solution : "", ::getcwd(cwd, sizeof cwd) ? cwd : "",
                            static_cast<unsigned char*>(request)))
    args.refused = "9280";
  if (!args.refused.empty()) {
    // Nothing is cut: a start whose words do not fit is refused as a whole.
    showBox(317, args.refused);
    ps::freeSharedBlock(request);
    return -1;
  }
  setNames(args);
  if (args.noRexx) norexx = 1;
  g_batch = g_headless && !args.command.empty();

  g_lock = ps::NamedLock::acquire(g_lockName, std::chrono::duration_cast<std::chrono::milliseconds>(kLockBound));
  if (!g_lock.held()) {
    showBox(316, g_lockName);
    ps::freeSharedBlock(request);
    return -1;
  }

  switch (handOver(request)) {
    case HandOver::Done:
      ps::freeSharedBlock(request);
      return 1;
    case HandOver::Failed:
      showBox(316, g_blockName);
      ps::freeSharedBlock(request);
      return -1;
    case HandOver::NoInstance:
      break;
  }

  // Only the start that becomes the instance sends its error stream to the log: a start that
  // hands over must not truncate the log the running instance writes. A headless editor keeps
  // its standard error, where it reports what it shows.
  char log[PATH_MAX];
  std::snprintf(log, sizeof log, "%s", startup::stderrLogName(g_instanceName).c_str());
  if (g_headless)
    lexsetecho(1);
  else
    qulstderrlog(log, sizeof log);
  std::string macroLog = log;
  auto cut = macroLog.find_last_of("/\\:");
  macroLog = (cut == std::string::npos ? std::string() : macroLog.substr(0, cut + 1)) + "macro.log";

  if (qulinitcheck(lexinit(g_instanceName, macroLog.c_str(), args.noInit ? 0 : 1), "lexinit") != 0 ||
      qulinitcheck(lexcreateeventwindow(), "lexinit") != 0) {
    ps::freeSharedBlock(request);
    return -1;
  }
#ifdef QUL_EVENT_WINDOW
  // Views shown from here on get ring windows in editor frames.
  installringwindows();
  // A batch run whose command needs no window makes none until something asks for one.
  if (g_batch && startup::windowlessCommand(args.command)) files::deferringwindows(true);
#endif
  ps::openMessagePort(fromAnotherProcess);
  startup::publishInstance(
      g_blockName, static_cast<std::uint32_t>(reinterpret_cast<uintptr_t>(lexeventhandle())));
  releaseLock();

  if (!args.noLogo) logo();

#ifdef QUL_EVENT_WINDOW
  startup::setOwnRequest(request);
  corvel::IWindow::sendEvent(eventHandle(), startup::kEventRequest,
                             reinterpret_cast<uintptr_t>(request), 0);
#else
  startup::performRequest(request);
#endif
  return 0;
}

extern "C" int QulMain(int argc, char** argv) {
  qulstandalone = 1;
  int rc = qulstartup(argc, argv);
  const bool instance = rc == 0;
  if (instance && g_batch) {
    // A headless start-up command is a batch run: the editor ends when it has run and answers
    // whether it answered 0.
    int commandRc = 0;
    const bool ran = startup::ownCommandResult(commandRc);
    // This process ends with the batch: the documents still open go without their elements
    // being freed one by one.
    lexsetprocessending();
    qulendbatch();
    rc = ran && commandRc == 0 ? 0 : 1;
    std::fprintf(stderr, "edithost: the start-up command answered %s; status %d\n",
                 ran ? std::to_string(commandRc).c_str() : "nothing", rc);
    std::fflush(stderr);
  }
  if (instance) {
#ifdef QUL_EVENT_WINDOW
    // The last document's end may have closed the window already.
    if (lexeventhandle()) corvel::IApplication::run();
#endif
    // No later start hands a request to an instance that has ended.
    ps::closeMessagePort();
    startup::endPublication();
  }
  releaseLock();
  return rc;
}
