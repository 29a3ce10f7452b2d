// Views of documents: their liveness and their window titles.
#include "commands/host_views.h"
#include "files/views.h"
#include "commands/handlers.h"
#include "commands/rings.h"
#include "commands/tables.h"
#include "files/commands.h"
#include "files/hooks.h"
#include "files/report.h"
#include "files/words.h"

#include "commands/interpreter.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

namespace {
// The text of an untitled document: resource text 3370, read once and kept to 43 characters,
// or "Untitled Document" when it cannot be read.
const char* untitledText() {
  static const std::string text = [] {
    std::string t = filehooks.resourceText ? filehooks.resourceText(3370) : std::string();
    if (t.empty()) return std::string("Untitled Document");
    return t.substr(0, 43);
  }();
  return text.c_str();
}
}  // namespace

extern "C" int CheckView(DocView* view) {
  if (!view) return 1;
  return lexviewalive(view) ? 1 : 0;
}

extern "C" int qulsettitle(DocView* view) {
  if (!view || !view->document) return 0;
  Document* d = view->document;
  std::string title = rp && rp->instanceName ? rp->instanceName : "";
  title += " - ";
  if (d->name && *d->name)
    title += d->name;
  else
    title += std::string(untitledText()) + " " + std::to_string(d->docNum);
  if (view->viewName && *view->viewName) title += std::string(": ") + view->viewName;
  if (d->docOptions3 & DOC3_CHANGED) title += "   *";
  char* text = lexstrdup(title.c_str());
  if (!text) return 0;
  std::free(view->windowTitle);
  view->windowTitle = text;
  view->viewFlags1 |= VIEW1_TITLE;
  return 1;
}

extern "C" void qulrefreshall(DocView* view) {
  if (!view || !view->document || !view->allArgument) return;
  Document* d = view->document;
  if (d->allArgument && std::strcmp(d->allArgument, view->allArgument) == 0) return;
  const uint32_t bit = d->allSelBit;
  const bool includeAll = view->includeMask == 0xFFFFFFFFu;
  if (!((!includeAll && (view->includeMask & bit)) || (bit & view->excludeMask))) return;
  // ALL takes the view's text over; the view keeps its own filters.
  std::string text = view->allArgument;
  uint32_t include = view->includeMask, exclude = view->excludeMask;
  lexcall(view, "ALL", text.c_str());
  view->includeMask = include;
  view->excludeMask = exclude;
}

files::RingChoice& files::ringChoice() {
  static RingChoice choice;
  return choice;
}

namespace {
bool g_deferring = false;

// A view known by its document's and its own numbers too, so that a later view at the address
// of one that went is not taken for it.
struct Known {
  DocView* view = nullptr;
  uint32_t docNum = 0, viewNum = 0;
  static Known of(DocView* v) { return {v, v && v->document ? v->document->docNum : 0, v ? v->viewNum : 0}; }
  bool is(const DocView* v) const {
    return v && v == view && lexviewalive(view) && view->document &&
           view->document->docNum == docNum && view->viewNum == viewNum;
  }
  bool alive() const { return is(view); }
};
// A view shown while deferring, and the view shown before it whose ring it joins, if any.
struct Deferred {
  Known view, via;
};
// In the order they were shown. While any is here no view has a ring window: a window made
// ends the deferral.
std::vector<Deferred> g_deferred;

bool deferred(const DocView* view) {
  for (const Deferred& d : g_deferred)
    if (d.view.is(view)) return true;
  return false;
}

// The view joins the ring window `join`, and is the one it shows.
void joinRing(DocView* view, ViewWindow* join) {
  const rings::RingLayer& layer = rings::ringLayer();
  DocView* shown = layer.viewOf(join);
  view->hostWindow = join;
  view->hostWindowNext = shown->hostWindowNext;
  shown->hostWindowNext = view;
  layer.show(join, view);
  shown->viewFlags1 |= 0x04;
  view->viewFlags1 |= 0x04;
  rings::viewJoined(view);
}

ViewWindow* ringOf(DocView* v) {
  const rings::RingLayer& layer = rings::ringLayer();
  return v && v->hostWindow && layer.viewOf(v->hostWindow) ? v->hostWindow : nullptr;
}
}  // namespace

void files::deferringwindows(bool on) {
  if (!on) ensureringwindows();
  g_deferring = on;
}

bool files::windowdeferred(const DocView* view) {
  return view && !g_deferred.empty() && deferred(view);
}

std::vector<DocView*> files::deferredviews() {
  std::vector<DocView*> views;
  for (const Deferred& d : g_deferred)
    if (d.view.alive()) views.push_back(d.view.view);
  return views;
}

bool files::deferredringsshared() {
  for (const Deferred& d : g_deferred)
    if (d.via.view) return true;
  return false;
}

void files::ensureringwindows() {
  // With none waiting there is nothing a window would answer otherwise: the deferral goes on.
  if (g_deferred.empty()) return;
  g_deferring = false;
  const std::vector<Deferred> views = std::move(g_deferred);
  g_deferred.clear();
  // Each of them had been given a ring of its own or the ring of a view shown before it; the
  // view to bring forward stays the one asked for last.
  DocView* const forward = rings::activateNext();
  for (const Deferred& d : views) {
    DocView* view = d.view.view;
    if (!d.view.alive() || isactivatable(view)) continue;
    ViewWindow* join = d.via.alive() ? ringOf(d.via.view) : nullptr;
    if (join) {
      joinRing(view, join);
    } else if (ringwindow(view, nullptr) != 0) {
      continue;
    }
    qulactivateview(view);
    // The refreshes since the view was shown went past it: its window catches up before the
    // next view is shown, which may take its place in a shared ring. A new window's first
    // refresh shows and lays it out, the next one fills its rows and places the cursor, as the
    // refresh after the view was shown and the one after its file did.
    lexsshow(nullptr);
    lexsshow(nullptr);
  }
  rings::activateNext() = forward;
}

void files::activateview(DocView* view) {
  // With the editor window, a view shown for the first time gets a ring window: the ring QL
  // chose for it, else the window of another view's ring while SET RING is on, else a ring of
  // its own. Without it, what is left to do is to say that the view has been shown. A view
  // still waiting for its window stands for the ring it will have.
  const rings::RingLayer& layer = rings::ringLayer();
  if (view && !isactivatable(view) && layer.create && layer.show) {
    ViewWindow* join = nullptr;
    ViewWindow* split = nullptr;
    DocView* joinWaiting = nullptr;
    RingChoice& choice = ringChoice();
    if (choice.view == view && view->document && view->document->docNum == choice.docNum) {
      const RingChoice c = choice;
      choice = {};
      // The ring window of the view QL ran for, unless that view went or compares files.
      DocView* from = c.from && c.from != view && lexviewalive(c.from) &&
                              !(c.from->viewFlags3 & 0x08) ? c.from : nullptr;
      // A split divides the window as it is by now.
      if (from && c.split && windowdeferred(from)) ensureringwindows();
      ViewWindow* own = ringOf(from);
      if (c.split) split = own;
      else if (!c.newRing) join = own;
      if (!own && !c.split && !c.newRing && windowdeferred(from)) joinWaiting = from;
    } else if (rp && (rp->flags2 & ROOT2_RING) && rp->currentDocument) {
      Document* d = rp->currentDocument;
      do {
        for (DocView* v = d->views; v && !join && !joinWaiting; v = v->next) {
          if (v == view) continue;
          if (ViewWindow* w = ringOf(v)) join = w;
          else if (windowdeferred(v)) joinWaiting = v;
        }
        d = d->next;
      } while (!join && !joinWaiting && d && d != rp->currentDocument);
    }
    if (join) {
      joinRing(view, join);
    } else if (joinWaiting || (g_deferring && !split)) {
      g_deferred.erase(std::remove_if(g_deferred.begin(), g_deferred.end(),
                                      [](const Deferred& d) { return !d.view.alive(); }),
                       g_deferred.end());
      if (!deferred(view)) g_deferred.push_back({Known::of(view), Known::of(joinWaiting)});
      // From here on it counts as a view with a window (isactivatable).
    } else if (ringwindow(view, split) != 0) {
      return;
    }
    qulactivateview(view);
    return;
  }
  if (isactivatable(view)) view->entryFlags2 &= ~0x08;
}

void files::putfirst(DocView* view) {
  Document* d = view->document;
  DocView** link = &d->views;
  while (*link && *link != view) link = &(*link)->next;
  if (!*link || link == &d->views) return;
  *link = view->next;
  view->next = d->views;
  d->views = view;
}

namespace {
using files::activateview;
using files::failed;
using files::message;
using files::nextKeyword;
using files::numberIn;
using files::trimmed;

// Turns the document's view chain until `view` stands first, keeping the order of the others.
void rotateTo(DocView* view) {
  Document* d = view->document;
  if (!d->views || d->views == view) return;
  DocView* last = d->views;
  while (last->next) last = last->next;
  while (d->views != view) {
    DocView* head = d->views;
    d->views = head->next;
    head->next = nullptr;
    last->next = head;
    last = head;
  }
}

// The view after the first one that can be activated; when none can (no view has a window
// yet) simply the next one.
DocView* nextView(Document* d) {
  DocView* first = d->views;
  for (DocView* v = first->next; v; v = v->next)
    if (isactivatable(v)) return v;
  return first->next;
}

int cycle(DocView* view, bool activate) {
  Document* d = view->document;
  if (!d) return 0;
  if (!d->views || !d->views->next) {
    if (activate) activateview(view);
    return 3;
  }
  DocView* next = nextView(d);
  rotateTo(next);
  qulrefreshall(next);
  if (activate) activateview(next);
  return 0;
}

}  // namespace

int files::goview(DocView* view, const char* parameters) {
  if (!view || !view->document) return 0;
  Document* d = view->document;
  std::string copy;
  try {
    copy = parameters ? parameters : "";
  } catch (const std::bad_alloc&) {
    message(view, 321, {"QLGOVIEW"});
    return -8;
  }
  if (d->views && d->views->next && (!view->viewName || !*view->viewName)) {
    if (char* number = lexstrdup(std::to_string(view->viewNum).c_str())) {
      std::free(view->viewName);
      view->viewName = number;
    }
    qulsettitle(view);
  }
  rotateTo(view);
  // A key entry half made (a shift state or a dead key) does not carry over to another view.
  view->entryFlags2 &= ~0x03;
  view->entryFlags &= ~0x80;

  const char* p = copy.c_str();
  if (!*SkipLeadingBlanks(p)) return cycle(view, true);
  bool activate = true;
  std::string w = nextKeyword(p);
  if (w == "NOACT") {
    activate = false;
    w = nextKeyword(p);
  }
  // Which ring a new view joins matters once views have windows.
  if (w == "NEWRING") {
    const char* q = p;
    if (nextKeyword(q) == "SPLIT") p = q;
    w = nextKeyword(p);
  } else if (w == "NONEWRING") {
    w = nextKeyword(p);
  }
  if (w.empty() || w == "NEXT") {
    const char* q = p;
    if (w.empty() || nextKeyword(q) != "INRING") return cycle(view, activate);
    w = "NEXT INRING";
    p = q;
  }
  if (w == "INRING" || w == "NEXT INRING") {
    DocView* next = view->hostWindowNext;
    if (!next || next == view) {
      if (activate) activateview(view);
      return 3;
    }
    DocView* target = next;
    if (w == "INRING") {
      // The one before the view in the ring's circle.
      target = view;
      while (target->hostWindowNext && target->hostWindowNext != view) target = target->hostWindowNext;
    }
    if (target->document) rotateTo(target);
    if (activate) activateview(target);
    return 0;
  }
  DocView* found = nullptr;
  bool byName = w == "NAME" || w == "FIND";
  std::string name;
  if (byName) {
    name = trimmed(p);
    if (name.empty()) {
      message(view, 78, {});
      return failed(-2);
    }
    if (name.size() > 260) {
      message(view, 254, {});
      return failed(-2);
    }
    for (DocView* v = d->views; v && !found; v = v->next)
      if (strcasecmp(v->viewName ? v->viewName : "", name.c_str()) == 0) found = v;
  } else if (w == "VIEWNUM") {
    std::string n = trimmed(p);
    long number = numberIn(n);
    if (number < 1) {
      message(view, 79, {n.c_str()});
      return failed(-2);
    }
    for (DocView* v = d->views; v && !found; v = v->next)
      if (v->viewNum == static_cast<uint32_t>(number)) found = v;
  } else {
    std::string shown = w.substr(0, 50);
    message(view, 194, {shown.c_str(), "GOVIEW"});
    return failed(-1);
  }
  if (found) {
    if (found == d->views) {
      if (activate) activateview(found);
      return 3;
    }
    files::putfirst(found);
    qulrefreshall(found);
    if (activate) activateview(found);
    return 0;
  }
  if (w != "NAME") return 1;
  // A view window needs the editor window; until it exists the new view has none.
  int rc = initview(d, d->views, name.c_str(), 0, nullptr, 0);
  if (rc < 0) return rc;
  notifyviewcreated();
  qulsettitle(d->views);
  activateview(d->views);
  return 2;
}

// SET, QUERY and EXTRACT read and change what a view's window shows (its rows, its cursor on the
// screen, its frame): run for a view still waiting for its window (or for none), they make the
// windows first, but for the settings that only the editor keeps, which QL itself sets for the
// file it shows. Run for a view not shown yet (a new document's defaults) they find no window
// either way; what they change for every frame a frame made later takes from the settings.
namespace {
bool windowSetting(DocView* view, const char* parameters) {
  if (view && !files::windowdeferred(view)) return false;
  static const char* const kEditorOnly[] = {"RECENTFILECMD"};
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  std::string word(p, SkipToNextBlank(p));
  UpStrNls(word.data());
  for (const char* e : kEditorOnly)
    if (word == e) return false;
  return true;
}
int setWithWindows(DocView* view, char* parameters) {
  if (windowSetting(view, parameters)) files::ensureringwindows();
  return qlset(view, parameters);
}
int queryWithWindows(DocView* view, char* parameters) {
  if (windowSetting(view, parameters)) files::ensureringwindows();
  return qlquery(view, parameters);
}
int extractWithWindows(DocView* view, char* parameters) {
  if (!view || files::windowdeferred(view)) files::ensureringwindows();
  return qlextract(view, parameters);
}
const bool g_setQueryInstalled = installcommands({{"SET", setWithWindows, 1, -1},
                                                  {"QUERY", queryWithWindows, 1, -1},
                                                  {"EXTRACT", extractWithWindows, 1, -1}});
}  // namespace
