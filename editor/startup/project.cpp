// The outside project manager's library "prjlink1": loaded by name on first use, each function
// bound by name on first use and kept. A document of a project gets the library's project
// pull-down in the menu bar of each of its views, built for the files of the project's
// directories, and the library's help pull-down; the start-up solution text is passed on once
// per value. Nothing of this runs in the toolset's instance.
#include "startup/startup.h"
#include "files/views.h"

#include "commands/hooks.h"
#include "commands/interpreter.h"
#include "files/hooks.h"
#include "window/event_window.h"
#include "window/standins.h"
#include "window/view_window.h"
#include "quiledit/model.h"
#include "model/internal.h"

#include "platform/system/library.h"

#include <corvel/dialogs.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ps = platform::system;

namespace {
// The block PrjCreateQUILMenu is given.
struct PrjRequest {
  // The three texts are filled by snprintf into a zeroed block, so a longer one is cut and still
  // ends in a zero: a project name of 130 characters arrives as its first 127.
  char project[128];
  char editor[128];
  char pattern[256];
};

using FnSolution = void(const char*);
using FnCreateMenu = void*(void* frame, std::uint16_t base, const char* pattern, int kind,
                           PrjRequest* request);
using FnShowMenu = void(void* menu, const char* title, std::uint16_t helpId);
using FnRefresh = void(void* menu, const char* pattern);
using FnDestroy = void(void* menu);
using FnLaunch = int(void* menu, std::uint16_t command, const char** fileName);
using FnContextHelp = int(void* menu, std::uint16_t command);
using FnDirectories = int(const char* project, char** list);
using FnFree = void(char* list);
using FnHelpCreate = void*(void* frame, std::uint16_t base, int, int);
using FnHelpShow = void(void* menu, std::uint16_t helpId, std::uint16_t aboutId);
using FnLaunchHelp = int(void* menu, std::uint16_t command);
using FnProductInfo = void(const char*, const char*, const char* product, std::uint16_t request,
                           void* owner);

constexpr std::uint16_t kProjectBase = 4600;
constexpr std::uint16_t kHelpBase = 4900;
// Given as the help id both when the project pull-down is shown and when the help pull-down is.
constexpr std::uint16_t kHelpMenuId = 4270;
constexpr std::uint16_t kAboutId = 4280;
constexpr const char* kProductNumber = "5769-VANT";

// One state for the whole process. `bound` holds addresses inside `library`, so the two must be
// dropped together, as resetProjectBinding does; an address kept past the unload would point
// nowhere.
struct Binding {
  ps::Library library;
  bool loaded = false;
  std::vector<std::pair<std::string, void*>> bound;
  std::string solutionText;
  bool solutionSent = true;  // nothing to send yet
  // Set by the first help menu or product information call that cannot bind. From then on neither
  // tries the library again until resetProjectBinding clears it.
  bool helpBindingFailed = false;
  std::string projectMenuTitle;
  // When set, this takes the place of editorFrameOf for finding a view's frame.
  std::function<startup::ProjectFrame*(DocView*)> frameOf;
};
// Built on the first call, so it can be used whatever the order in which the program's statics are
// initialised.
Binding& b() {
  static Binding binding;
  return binding;
}

// Loads the library when `mayLoad`; false (with the reason) when it or a function is missing.
bool bind(std::initializer_list<const char*> names, bool mayLoad, std::string& why) {
  Binding& s = b();
  // Only a successful load is remembered. After a failed one, the next call that may load tries
  // again.
  if (!s.loaded) {
    if (!mayLoad) {
      why = "prjlink1";
      return false;
    }
    s.library = ps::Library::load("prjlink1");
    if (!s.library.loaded()) {
      why = s.library.error().empty() ? std::string("prjlink1 could not be loaded")
                                      : s.library.error();
      return false;
    }
    s.loaded = true;
  }
  // Names found before a missing one stay bound, so a later call does not look them up again even
  // though this one answers false.
  for (const char* n : names) {
    bool have = false;
    for (auto& e : s.bound)
      if (e.first == n) have = true;
    if (have) continue;
    void* f = s.library.entry(n);
    if (!f) {
      why = std::string(n) + " is missing in prjlink1";
      return false;
    }
    s.bound.emplace_back(n, f);
  }
  return true;
}

// Answers null for a name that is not bound. Apart from sendSolution, the callers use the result
// without a test, so a successful bind of the same name has to come first. The cast is unchecked:
// Fn must match the library's real signature.
template <class Fn>
Fn* fn(const char* name) {
  for (auto& e : b().bound)
    if (e.first == name) return reinterpret_cast<Fn*>(e.second);
  return nullptr;
}

// The box is counted in rp->dialogUpCount for as long as lexshowbox runs. Without rp it is shown
// uncounted.
void failureBox(const std::string& why) {
  if (rp) rp->dialogUpCount++;
  lexshowbox("Editor", why.c_str(), QUL_MB_OK, QUL_ICON_ERROR);
  if (rp) rp->dialogUpCount--;
}

void failed(const char* line) {
  std::fputs(line, stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}

// Runs a call into the library; a failure raised inside it is reported on the error stream
// and taken as a call that answered 0.
template <class F>
auto guarded(const char* failure, F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    failed(failure);
    // An int call gives 0 here and a creating call gives a null menu, which the callers take as
    // "no menu".
    if constexpr (!std::is_void_v<decltype(call())>) return decltype(call()){};
  }
}

// Does nothing unless "setSolutionSupport" is bound, so each caller names it in its own bind list
// before coming here.
void sendSolution() {
  Binding& s = b();
  if (s.solutionSent) return;
  // Marked before the call, so a text whose sending fails is not sent again; only a new text from
  // qulsetsolution clears the mark.
  s.solutionSent = true;
  if (auto* f = fn<FnSolution>("setSolutionSupport"))
    guarded("setSolutionSupport failed.", [&] { f(s.solutionText.c_str()); });
}

// The project state of each editor frame that shows a ring window's menu bar.
std::map<void*, std::unique_ptr<startup::ProjectFrame>>& editorFrames() {
  // Keyed by the frame's address. The frameGoing hook erases the entry, so that a later frame at
  // the same address does not inherit old menus.
  static std::map<void*, std::unique_ptr<startup::ProjectFrame>> frames;
  return frames;
}

// The editor's own frames: a view in a ring window whose frame has a menu bar.
startup::ProjectFrame* editorFrameOf(DocView* view) {
  // The making of windows may still be deferred, so it is caught up before view->window is read.
  files::ensureringwindows();
  if (!view->window || ringnumberof(view) == 0) return nullptr;
  EditFrame* frame = view->window->editFrame();
  if (!frame || !frame->menuBar) return nullptr;
  // All views in one frame share this entry, and with it one project menu and one help menu. The
  // first view to ask creates it.
  auto& slot = editorFrames()[frame];
  if (!slot) {
    slot = std::make_unique<startup::ProjectFrame>();
    slot->windowHandle = reinterpret_cast<void*>(static_cast<uintptr_t>(frame->handle()));
  }
  return slot.get();
}

// A frame is only answered for a view that is not null, so callers that got one may use the view
// without testing it.
startup::ProjectFrame* frameOf(DocView* view) {
  if (!view) return nullptr;
  if (!b().frameOf) return editorFrameOf(view);
  return b().frameOf(view);
}

// "/src/main.cpp" gives "main.cpp"; a name without "/" is returned whole. The result points into
// `name`.
std::string lastSlashPart(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}
// The project's directories as the library lists them (";" between them), each without a
// trailing "/"; false when the library cannot be bound (with a box) or the query fails.
bool projectDirectories(const char* project, bool mayLoad, std::vector<std::string>& out) {
  std::string why;
  if (!bind({"PrjQueryDirectories", "PrjFreeMemory"}, mayLoad, why)) {
    failureBox(why);
    return false;
  }
  char* list = nullptr;
  int ok = guarded("PrjQueryDirectories failed.",
                   [&] { return fn<FnDirectories>("PrjQueryDirectories")(project, &list); });
  // A query that throws counts as 0 too. `out` is still untouched at this point.
  if (!ok) return false;
  out.clear();
  if (list) {
    std::string all = list;
    // "/a/;/b" is cut at 3 into "/a/", kept as "/a", then from 4 into "/b"; i becomes 7, past the
    // size of 6, and the loop ends.
    for (std::size_t i = 0; i <= all.size();) {
      std::size_t j = all.find(';', i);
      if (j == std::string::npos) j = all.size();
      std::string d = all.substr(i, j - i);
      // The size test keeps the root directory "/" from becoming empty.
      if (d.size() > 1 && d.back() == '/') d.pop_back();
      // Empty pieces, as from ";;", are dropped; qulprjfindfile relies on this when it looks at
      // the first character of each directory.
      if (!d.empty()) out.push_back(d);
      i = j + 1;
    }
  }
  // The library allocated the list, so the library frees it. This must come after the copy into
  // `all`.
  guarded("PrjFreeMemory failed.", [&] { fn<FnFree>("PrjFreeMemory")(list); });
  return true;
}
}  // namespace

namespace startup {
// An empty function brings back the lookup of the editor's own frames.
void setFrameLookup(std::function<ProjectFrame*(DocView*)> lookup) {
  b().frameOf = std::move(lookup);
}

// Menus must be destroyed before this: once `loaded` is false, the two destroy functions answer 0
// without calling the library. The frame lookup is kept, and the next bind that may load starts
// afresh.
void resetProjectBinding() {
  Binding& s = b();
  s.bound.clear();
  s.library.unload();
  s.loaded = false;
  s.solutionText.clear();
  s.solutionSent = true;
  s.helpBindingFailed = false;
  s.projectMenuTitle.clear();
}
}  // namespace startup

// Never loads the library just to destroy something. Answers 1 once the call was made, even if it
// failed inside. The caller's pointer is not cleared, so the caller must null it or drop the
// frame, or the menu could be destroyed twice.
extern "C" int qulprjdestroymenu(void* menu) {
  if (fVant || !menu || !b().loaded) return 0;
  std::string why;
  if (!bind({"PrjDestroyMenu"}, false, why)) {
    failureBox(why);
    return 0;
  }
  auto* f = fn<FnDestroy>("PrjDestroyMenu");
  guarded("PrjDestroyMenu failed.", [&] { f(menu); });
  return 1;
}

// Follows the same rules as qulprjdestroymenu, with the library's own function for help menus.
extern "C" int qulprjdestroyhelpmenu(void* menu) {
  if (fVant || !menu || !b().loaded) return 0;
  std::string why;
  if (!bind({"HelpDestroyMenu"}, false, why)) {
    failureBox(why);
    return 0;
  }
  auto* f = fn<FnDestroy>("HelpDestroyMenu");
  guarded("HelpDestroyMenu failed.", [&] { f(menu); });
  return 1;
}

// Answers 1 only when the file lies directly in a listed directory: "/src/a/b.c" is compared as
// "/src/a", so a listing of "/src" alone does not match. Until the library is loaded the answer is
// 0, which is why qulprjmenu binds first.
extern "C" int qulprjindirectories(DocView* view, const char* project) {
  if (fVant || !view || !view->document || !project || !*project || !b().loaded) return 0;
  const char* file = view->document->name;
  if (!file || !*file) return 0;
  const char* slash = std::strrchr(file, '/');
  if (!slash) return 0;
  const std::string directory(file, static_cast<std::size_t>(slash - file));
  std::vector<std::string> directories;
  if (!projectDirectories(project, false, directories)) return 0;
  // Local names keep their case: the directory must match exactly.
  for (const std::string& d : directories)
    if (d == directory) return 1;
  return 0;
}

// Brings the menu of the view's frame in line with the document's project. Answers 1 when a menu
// was created, refreshed or destroyed, 0 when nothing changed or no menu came about, and -8 when
// the library cannot be bound.
extern "C" int qulprjmenu(DocView* view) {
  if (fVant) return 0;
  startup::ProjectFrame* frame = frameOf(view);
  if (!frame) return 0;
  Document* d = view->document;
  // The frame may still carry the menu of a project set earlier, so a document without a project
  // takes it away.
  if (!d->projectName) {
    int destroyed = frame->projectMenu ? qulprjdestroymenu(frame->projectMenu) : 0;
    frame->projectMenu = nullptr;
    frame->menuProject.clear();
    frame->menuPattern.clear();
    frame->hasMenuProject = false;
    return destroyed ? 1 : 0;
  }
  std::string why;
  if (!bind({"PrjCreateQUILMenu", "PrjShowMenu", "PrjRefreshActions", "setSolutionSupport"}, true,
            why)) {
    failureBox(why);
    return -8;
  }
  // The library gets a waiting solution text before it is asked to build the menu.
  sendSolution();
  std::string pattern;
  // The pattern stays empty for a file outside the project's directories.
  if (qulprjindirectories(view, d->projectName) == 1) {
    std::string name = lastSlashPart(d->name ? d->name : "");
    auto dot = name.find_last_of('.');
    // "main.cpp" gives "*.cpp" and "a.tar.gz" gives "*.gz". A name without a dot, or with its only
    // dot in front such as ".profile", is its own pattern.
    pattern = dot != std::string::npos && dot > 0 ? "*." + name.substr(dot + 1) : name;
  }
  // hasMenuProject is only true while projectMenu is set, so the refresh has a menu to work on.
  // Within one project the menu is kept, and only a changed pattern reaches the library.
  if (frame->hasMenuProject && frame->menuProject == d->projectName) {
    if (frame->menuPattern == pattern) return 0;
    guarded("PrjRefreshActions failed.",
            [&] { fn<FnRefresh>("PrjRefreshActions")(frame->projectMenu, pattern.c_str()); });
    frame->menuPattern = pattern;
    return 1;
  }
  // The frame's state is emptied before the new menu is made. If the creation fails, nothing of
  // the old project remains and the next call tries again.
  if (frame->projectMenu) qulprjdestroymenu(frame->projectMenu);
  frame->projectMenu = nullptr;
  frame->menuProject.clear();
  frame->menuPattern.clear();
  frame->hasMenuProject = false;
  // The block lives on the stack, so the pointer given to the library is good only during the
  // call. The pattern also goes as a separate argument, uncut.
  PrjRequest request{};
  std::snprintf(request.project, sizeof request.project, "%s", d->projectName);
  std::snprintf(request.editor, sizeof request.editor, "%s", "Editor");
  std::snprintf(request.pattern, sizeof request.pattern, "%s", pattern.c_str());
  frame->projectMenu = guarded("PrjCreateMenu failed.", [&] {
    return fn<FnCreateMenu>("PrjCreateQUILMenu")(frame->windowHandle, kProjectBase,
                                                 pattern.c_str(), 1, &request);
  });
  Binding& s = b();
  if (s.projectMenuTitle.empty()) s.projectMenuTitle = "~Project";
  if (!frame->projectMenu) return 0;
  guarded("PrjShowMenu failed.", [&] {
    fn<FnShowMenu>("PrjShowMenu")(frame->projectMenu, s.projectMenuTitle.c_str(), kHelpMenuId);
  });
  frame->menuProject = d->projectName;
  frame->menuPattern = pattern;
  frame->hasMenuProject = true;
  return 1;
}

// Works through the frames of all the document's views. Views may share a frame; the second one
// then finds projectMenu already null. The document owns projectName, a copy made by lexstrdup,
// and it is released here.
extern "C" void qulprjfreemenus(Document* document) {
  if (!document) return;
  for (DocView* v = document->views; v; v = v->next) {
    startup::ProjectFrame* frame = frameOf(v);
    if (!frame) continue;
    if (frame->projectMenu) qulprjdestroymenu(frame->projectMenu);
    frame->projectMenu = nullptr;
    frame->menuProject.clear();
    frame->menuPattern.clear();
    frame->hasMenuProject = false;
  }
  std::free(document->projectName);
  document->projectName = nullptr;
}

// The answer is 0 in every case. Naming the current project again changes nothing; another name
// first removes the old menus; a null or empty name leaves the document without a project.
extern "C" int qulsetproject(DocView* view, const char* name) {
  if (fVant || !view || !view->document) return 0;
  Document* d = view->document;
  if (d->projectName) {
    if (name && std::strcmp(name, d->projectName) == 0) return 0;
    qulprjfreemenus(d);
  }
  if (!name || !*name) return 0;
  d->projectName = lexstrdup(name);
  if (!d->projectName) return 0;
  // Runs only after projectName is set, because qulprjmenu reads it to choose between building and
  // removing.
  for (DocView* v = d->views; v; v = v->next) qulprjmenu(v);
  return 0;
}

// A failed binding is remembered without a box. A frame that has a help menu keeps it and the
// answer is 0; otherwise the answer is 1 once creation was tried, even when no menu came back.
extern "C" int qulprjhelpmenu(void* frameObject) {
  Binding& s = b();
  if (fVant || s.helpBindingFailed) return 0;
  std::string why;
  if (!bind({"HelpCreateMenu", "HelpShowMenu", "setSolutionSupport"}, true, why)) {
    s.helpBindingFailed = true;
    return 0;
  }
  sendSolution();
  auto* frame = static_cast<startup::ProjectFrame*>(frameObject);
  if (!frame || frame->helpMenu) return 0;
  frame->helpMenu = guarded("HelpCreateMenu failed.", [&] {
    return fn<FnHelpCreate>("HelpCreateMenu")(frame->windowHandle, kHelpBase, 0, 0);
  });
  if (frame->helpMenu)
    guarded("HelpShowMenu failed.",
            [&] { fn<FnHelpShow>("HelpShowMenu")(frame->helpMenu, kHelpMenuId, kAboutId); });
  return 1;
}

// The library's answer is passed on. 0 also stands for no project menu, a failed binding or a
// failed call. The command is cut to 16 bits.
extern "C" int qulprjlaunchaction(DocView* view, int command) {
  startup::ProjectFrame* frame = fVant ? nullptr : frameOf(view);
  if (!frame || !frame->projectMenu || !b().loaded) return 0;
  std::string why;
  if (!bind({"PrjLaunchAction"}, false, why)) {
    failureBox(why);
    return 0;
  }
  // The library is given the address of this local pointer, with an empty text for a document
  // without a name.
  const char* file = view->document->name ? view->document->name : "";
  return guarded("PrjLaunchAction failed.", [&] {
    return fn<FnLaunch>("PrjLaunchAction")(frame->projectMenu,
                                           static_cast<std::uint16_t>(command), &file);
  });
}

// Works like qulprjlaunchaction, but depends on the frame's help menu instead of its project menu.
extern "C" int qulprjlaunchhelp(DocView* view, int command) {
  startup::ProjectFrame* frame = fVant ? nullptr : frameOf(view);
  if (!frame || !frame->helpMenu || !b().loaded) return 0;
  std::string why;
  if (!bind({"LaunchHelp"}, false, why)) {
    failureBox(why);
    return 0;
  }
  return guarded("LaunchHelp failed.", [&] {
    return fn<FnLaunchHelp>("LaunchHelp")(frame->helpMenu, static_cast<std::uint16_t>(command));
  });
}

extern "C" int qulprjcontexthelp(DocView* view, int command) {
  startup::ProjectFrame* frame = fVant ? nullptr : frameOf(view);
  if (!frame || !frame->projectMenu || !b().loaded) return 0;
  std::string why;
  if (!bind({"PrjShowContextHelp"}, false, why)) {
    failureBox(why);
    return 0;
  }
  // Caught here rather than by guarded, so a failing context help leaves no line on the error
  // stream.
  try {
    return fn<FnContextHelp>("PrjShowContextHelp")(frame->projectMenu,
                                                   static_cast<std::uint16_t>(command));
  } catch (...) {
    return 0;
  }
}

// The first directory in the library's order that holds the file wins. Unlike qulprjindirectories,
// this may load the library. `buffer` is written only when the answer is 1.
extern "C" int qulprjfindfile(const char* file, char* buffer, size_t size, const char* project) {
  if (fVant || !file || !buffer || !size || !project || !*project) return 0;
  std::vector<std::string> directories;
  if (!projectDirectories(project, true, directories)) return 0;
  for (const std::string& d : directories) {
    if (d[0] != '/') continue;  // only absolute directories, never the current one
    std::string full = d + (d == "/" ? "" : "/") + file;
    // The strict comparison leaves room for the closing zero: a name of 10 characters needs a size
    // of 11. A name that does not fit is passed over and the next directory is tried.
    if (full.size() < size && ::access(full.c_str(), F_OK) == 0) {
      std::memcpy(buffer, full.c_str(), full.size() + 1);
      return 1;
    }
  }
  return 0;
}

// Only stores the text; it is sent by the next menu, help menu or product information call.
// fillRequest cuts at the same 99 characters, so a repeated text from another start compares equal
// and is not sent again.
extern "C" void qulsetsolution(const char* text) {
  Binding& s = b();
  if (!text || s.solutionText == text) return;
  s.solutionText = std::string(text).substr(0, 99);
  s.solutionSent = false;
}

namespace {
// Without the project library the window's product information (not the start-up logo) is a
// plain box, so that Help > Product information always answers.
void productBox(int request) {
  if (request != 0) return;
  corvel::IMessageBox box(nullptr);
  box.setTitle(rp && rp->instanceName ? rp->instanceName : "Editor");
  box.show(std::string("Editor\nProduct number ") + kProductNumber,
           corvel::IMessageBox::okButton | corvel::IMessageBox::informationIcon);
}
}  // namespace

// Answers 1 on every path, whether the library, the plain box or nothing was shown.
extern "C" int qulprjproductinfo(int request, void* owner) {
  Binding& s = b();
  if (fVant) return 1;
  if (s.helpBindingFailed) {
    productBox(request);
    return 1;
  }
  std::string why;
  if (!bind({"ProductInformation", "setSolutionSupport"}, true, why)) {
    // This mark is shared with qulprjhelpmenu, so a failure here also stops later attempts at a
    // help menu.
    s.helpBindingFailed = true;
    productBox(request);
    return 1;
  }
  sendSolution();
  guarded("ProductInformation failed.", [&] {
    fn<FnProductInfo>("ProductInformation")("Editor", "Editor", kProductNumber,
                                            static_cast<std::uint16_t>(request), owner);
  });
  return 1;
}

// The project library, for SET PROJECT, QL's lookup of a bare name and the project menu items.
namespace {
// Initialising this constant is what installs the hooks; nothing has to call into this code to set
// them up.
const bool g_hooked = [] {
  commandhooks.setProject = qulsetproject;
  filehooks.projectFindFile = qulprjfindfile;
  eventwindowhooks().projectAction = qulprjlaunchaction;
  eventwindowhooks().projectContextHelp = qulprjcontexthelp;
  eventwindowhooks().projectMenu = qulprjmenu;
  eventwindowhooks().projectHelpMenu = [](DocView* v) {
    startup::ProjectFrame* frame = fVant ? nullptr : frameOf(v);
    return frame ? qulprjhelpmenu(frame) : 0;
  };
  // A frame that goes takes its project and help menus with it.
  eventwindowhooks().frameGoing = [](void* frame) {
    // The frame's address serves only as a key and is not followed. The menus are destroyed before
    // the erase, which frees the entry that holds their pointers.
    auto it = editorFrames().find(frame);
    if (it == editorFrames().end()) return;
    if (it->second->projectMenu) qulprjdestroymenu(it->second->projectMenu);
    if (it->second->helpMenu) qulprjdestroyhelpmenu(it->second->helpMenu);
    editorFrames().erase(it);
  };
  return true;
}();
}  // namespace
