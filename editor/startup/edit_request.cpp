// Editor event 4096: a start's request performed by the running instance. A second start sends
// the handle of its request block and its process id; the block is mapped while the sender
// waits and then posted back to this window, so that the files are opened from the ordinary
// message loop. Requests are performed one at a time, in the order they came.
#include "startup/startup.h"

#include "startup/request.h"
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "files/typed.h"
#include "files/views.h"
#include "window/event_window.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "model/internal.h"

#include "platform/system/shared_block.h"

#if __has_include(<corvel/window.h>)
#include <corvel/window.h>
#define QUL_EVENT_WINDOW 1
#endif

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace ps = platform::system;

namespace startup {
namespace {

DocView* contextView() {
  return rp && rp->currentDocument ? rp->currentDocument->views : nullptr;
}

void refresh() {
  char none[1] = "";
  if (rp) qlsshow(nullptr, none);
}

bool postToSelf(void* data) {
#ifdef QUL_EVENT_WINDOW
  void* w = lexeventhandle();
  return w && corvel::IWindow::postEvent(
                  static_cast<corvel::IWindow::Handle>(reinterpret_cast<uintptr_t>(w)),
                  kEventRequest, reinterpret_cast<uintptr_t>(data), 0);
#else
  (void)data;
  return false;
#endif
}

void showMapFailure(std::uint32_t pid) {
  std::string number = std::to_string(pid);
  const char* ins[] = {number.c_str()};
  QulShowMsg(contextView(), 312, 1, ins, QUL_MB_OK, nullptr);
}

void* g_ownRequest = nullptr;
bool g_ownRan = false;
int g_ownRc = 0;

void perform(void* data) {
  Request r;
  const std::size_t size = ps::sharedBlockSize(data);
  if (!readRequest(static_cast<const unsigned char*>(data), size ? size : kRequestSize, r)) {
    showMapFailure(ps::sharedBlockCreator(data));
    return;
  }
  // Only this start's own command was found to need no window: another start's request may
  // ask anything of one. The deferral ends even when no view waits yet, or the files it opens
  // would wait for theirs.
  if (data != g_ownRequest) files::deferringwindows(false);
  if (r.hasSolution) qulsetsolution(r.solution.c_str());
  // The names and the command are the sender's: they are read in its directory, and this
  // instance's own directory comes back afterwards.
  char own[PATH_MAX];
  const bool haveOwn = ::getcwd(own, sizeof own) != nullptr;
  std::string directory = haveOwn ? own : "/";
  for (const std::string& d : r.directories)
    if (::chdir(d.c_str()) == 0) directory = d;
  std::vector<std::string> words;
  std::string options;
  splitFileText(r.fileText, words, options);
  for (const std::string& word : words) {
    if (r.vant) {
      // A plug-in's load may ask anything of a window.
      files::ensureringwindows();
      std::string parms = "L " + word + (options.empty() ? "" : " " + options);
      loxecmd2("VANT", parms.c_str(), contextView(), nullptr);
    } else {
      qulissuecmd(contextView(), "ql", qlParameters(word, directory, options).c_str());
    }
    refresh();
  }
  if (!r.command.empty()) {
    const int rc = qulissuecmd(contextView(), r.command.c_str(), nullptr);
    if (data == g_ownRequest) {
      g_ownRequest = nullptr;
      g_ownRan = true;
      g_ownRc = rc;
    }
    refresh();
  } else if (words.empty()) {
    if (r.vant)
      loxecmd2("VANT", "L", contextView(), nullptr);
    else
      qulissuecmd(contextView(), "ql", nullptr);
    refresh();
  }
  if (haveOwn && ::chdir(own) != 0) {
    // The instance's directory went meanwhile; the sender's stays current.
  }
}
}  // namespace

void setOwnRequest(void* block) {
  g_ownRequest = block;
  g_ownRan = false;
  g_ownRc = 0;
}

bool ownCommandResult(int& rc) {
  rc = g_ownRc;
  return g_ownRan;
}

int performRequest(void* data) {
  // Performing one request can run a nested loop (a dialog); a request that comes meanwhile
  // waits its turn behind it.
  if (!data || !editrequestbegin(data)) return 0;
  while (data) {
    perform(data);
    ps::freeSharedBlock(data);
    data = editrequestend();
  }
  return 0;
}

int editrequest(uintptr_t p1, uintptr_t p2) {
  if (p2 == 0) return performRequest(reinterpret_cast<void*>(p1));
  const auto pid = static_cast<std::uint32_t>(p2);
  void* data = ps::mapSharedBlockFrom(static_cast<std::uint32_t>(p1), pid);
  if (!data || ps::sharedBlockSize(data) < kRequestSize) {
    ps::freeSharedBlock(data);
    showMapFailure(pid);
    return 0;
  }
  // Performed from the message loop once the sender, which waits for this answer, is free. An
  // instance that is ending drops the request: it would open files in an editor going away.
  if (eventwindowclosing() || !postToSelf(data)) ps::freeSharedBlock(data);
  return 1;
}

}  // namespace startup

namespace {
// The event window hands event 4096 to start-up.
struct Register {
  Register() {
    eventwindowhooks().editRequest = [](uintptr_t p1, uintptr_t p2) {
      return startup::editrequest(p1, p2);
    };
  }
} registerHandler;
}  // namespace
