// Rings of documents: the ring bookkeeping in the views (the ring window that shows a view and
// the chain of views that share it), GORING, and the taking of a view into and out of a ring.
// The ring windows themselves and their frames belong to the window layer, which gives its
// operations through the ring layer; without one no view is in a ring.
#include "commands/rings.h"

#include "commands/interpreter.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "model/hooks.h"
#include "model/internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {
rings::RingLayer g_layer;
rings::RingWatcher g_watcher;

bool haveLayer() { return static_cast<bool>(g_layer.viewOf); }
// The view's ring as it is, its window made if it waits for it.
void ensureRing(DocView* view) {
  if (g_layer.ensure) g_layer.ensure(view);
}

int outOfStorage(DocView* view) {
  const char* ins[] = {"QLGORING"};
  lexmsgn(view, 321, 1, ins);
  return -8;
}

// The command typed for a view: "goview viewnum n".
int issueGoview(DocView* view) {
  char parameters[32];
  std::snprintf(parameters, sizeof parameters, "viewnum %u", view->viewNum);
  if (modelhooks.issueTyped) return modelhooks.issueTyped(view, "goview", parameters);
  char line[48];
  std::snprintf(line, sizeof line, "goview %s", parameters);
  return qlqli(view, line);
}

void makeCurrent(DocView* view) {
  if (rp && view && view->document) rp->currentDocument = view->document;
}
}  // namespace

namespace rings {
void setRingLayer(RingLayer layer) { g_layer = std::move(layer); }
const RingLayer& ringLayer() { return g_layer; }
void setRingWatcher(RingWatcher watcher) { g_watcher = std::move(watcher); }
void viewJoined(DocView* view) {
  if (g_watcher.viewAdded) g_watcher.viewAdded(view);
}
void editorEnds() {
  // A copy: the one who hears may give up watching meanwhile.
  if (std::function<void()> f = g_watcher.editorEnds) f();
}
int ringManagerAutoClose = 1;
}  // namespace rings

extern "C" void setringmode(int on) {
  if (!rp) return;
  if (on)
    rp->flags2 |= ROOT2_RING;
  else
    rp->flags2 &= ~ROOT2_RING;
}

extern "C" int countringviews(DocView* view, int max) {
  if (!view) return -1;
  ensureRing(view);
  int n = 1;
  for (DocView* v = view->hostWindowNext; v && v != view; v = v->hostWindowNext) {
    if (max > 0 && n >= max) break;
    ++n;
  }
  return n;
}

extern "C" int countringframes(DocView* view, int max) {
  if (view) ensureRing(view);
  if (!view || !view->hostWindow || !haveLayer()) return -1;
  int n = 1;
  for (ViewWindow* w = g_layer.nextRing(view->hostWindow); w && w != view->hostWindow;
       w = g_layer.nextRing(w)) {
    if (max > 0 && n >= max) break;
    ++n;
  }
  return n;
}

extern "C" int qulactivateview(DocView* view) {
  if (!view || !isactivatable(view)) return 0;
  ViewWindow* w = view->window ? view->window : view->hostWindow;
  if (w && g_layer.setActivatePending) g_layer.setActivatePending(w);
  rings::activateNext() = view;
  view->entryFlags2 &= ~rings::kPendingShow;
  return 0;
}

extern "C" int qulunringview(DocView* view) {
  if (!view) return 0;
  if (g_layer.leaving) g_layer.leaving(view);
  ViewWindow* host = view->hostWindow;
  if (!host || !haveLayer()) {
    if (view->window && g_layer.detach) g_layer.detach(view);
    return 0;
  }
  if (g_watcher.viewLeft) g_watcher.viewLeft(view);
  view->hostWindow = nullptr;
  if (view->hostWindowNext && view->hostWindowNext != view) {
    // Others share the ring window: the view leaves the split chain.
    DocView* before = view;
    while (before->hostWindowNext != view) before = before->hostWindowNext;
    before->hostWindowNext = view->hostWindowNext;
    view->hostWindowNext = view;
    if (g_layer.viewOf(host) == view) g_layer.show(host, before);
    DocView* shown = g_layer.viewOf(host);
    if (shown) shown->viewFlags1 |= rings::kRelayout;
    return 0;
  }
  view->hostWindowNext = view;
  // Told while the window still exists: its entry is found by it.
  if (g_watcher.ringRemoved) g_watcher.ringRemoved(host);
  g_layer.remove(host);
  return 0;
}

extern "C" int ringwindow(DocView* view, ViewWindow* split) {
  if (!view || !g_layer.create) return -1;
  ViewWindow* w = g_layer.create(view, split);
  if (!w) {
    QulShowMsg(view, 319, 0, nullptr, QUL_MB_OK, nullptr);
    return -1;
  }
  view->hostWindow = w;
  view->hostWindowNext = view;
  view->entryFlags2 |= rings::kPendingShow;
  if (split) {
    view->viewFlags1 |= rings::kSplitLayout;
    if (DocView* other = g_layer.viewOf(split)) other->viewFlags1 |= rings::kSplitLayout;
  }
  if (countringframes(view, 3) == 2) {
    view->viewFlags1 |= rings::kRelayout;
    if (DocView* other = g_layer.viewOf(g_layer.nextRing(w))) other->viewFlags1 |= rings::kRelayout;
  }
  if (g_watcher.ringAdded) g_watcher.ringAdded(w);
  if (g_watcher.viewAdded) g_watcher.viewAdded(view);
  return 0;
}

extern "C" int qulmovetoring(DocView* view, int number) {
  if (!view || !haveLayer() || !g_layer.findRing) return 1;
  ensureRing(view);
  ViewWindow* w = g_layer.findRing(number);
  DocView* shown = w ? g_layer.viewOf(w) : nullptr;
  if (!shown) return 1;
  if (view->hostWindow == w) return 3;
  qulunringview(view);
  // The view joins the chain of views that share the window and becomes the one it shows.
  view->hostWindow = w;
  view->hostWindowNext = shown->hostWindowNext;
  shown->hostWindowNext = view;
  g_layer.show(w, view);
  view->viewFlags1 |= rings::kRelayout;
  view->entryFlags2 &= ~rings::kPendingShow;
  qulactivateview(view);
  if (g_watcher.viewAdded) g_watcher.viewAdded(view);
  return 0;
}

extern "C" int qlgoring(DocView* view, char* parameters) {
  std::string words;
  try {
    words = parameters ? parameters : "";
  } catch (const std::bad_alloc&) {
    return outOfStorage(view);
  }
  char w1[64] = "", w2[64] = "";
  const char* p = SkipLeadingBlanks(words.c_str());
  auto word = [&](char* out) {
    size_t n = 0;
    while (*p && !IsBlankAt(p) && n < 63) out[n++] = *p++;
    out[n] = 0;
    while (*p && !IsBlankAt(p)) ++p;
    p = SkipLeadingBlanks(p);
    UpStrNls(out);
  };
  word(w1);
  enum { Prev, Next, PrevSplit, NextSplit, New, Split, RingNum } kind = Prev;
  long number = 0;
  if (!*w1 || std::strcmp(w1, "PREV") == 0 || std::strcmp(w1, "NEXT") == 0) {
    const bool next = std::strcmp(w1, "NEXT") == 0;
    word(w2);
    if (*w2 && std::strcmp(w2, "SPLIT") != 0) {
      std::string w(w2, std::min<size_t>(std::strlen(w2), 50));
      const char* ins[] = {w.c_str(), "GORING"};
      lexmsgn(view, 194, 2, ins);
      if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
      return -1;
    }
    kind = *w2 ? (next ? NextSplit : PrevSplit) : (next ? Next : Prev);
  } else if (std::strcmp(w1, "NEW") == 0) {
    kind = New;
  } else if (std::strcmp(w1, "SPLIT") == 0) {
    kind = Split;
  } else if (std::strcmp(w1, "RINGNUM") == 0) {
    kind = RingNum;
    char* end = nullptr;
    number = std::strtol(p, &end, 10);
    if (end == p || *SkipLeadingBlanks(end) || number < 1 || number > 9999) {
      std::string given(p, std::min<size_t>(std::strlen(p), 50));
      const char* ins[] = {given.c_str()};
      lexmsgn(view, 79, 1, ins);
      if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
      return -2;
    }
  } else {
    std::string w(w1, std::min<size_t>(std::strlen(w1), 50));
    const char* ins[] = {w.c_str(), "GORING"};
    lexmsgn(view, 194, 2, ins);
    if (rp) rp->windowFlags |= WIN_FAILUREREPORTED;
    return -1;
  }
  if (!view) return 0;
  ensureRing(view);
  ViewWindow* own = view->hostWindow;
  switch (kind) {
    case Prev:
    case Next: {
      if (!own || !haveLayer()) return 0;
      ViewWindow* w = own;
      do {
        w = kind == Next ? g_layer.nextRing(w) : g_layer.previousRing(w);
      } while (w && w != own && !g_layer.viewOf(w));
      if (!w || w == own) {
        qulactivateview(view);
        return 3;
      }
      qulactivateview(g_layer.viewOf(w));
      return 0;
    }
    case PrevSplit:
    case NextSplit: {
      if (!own || !haveLayer() || !g_layer.frameOf(own)) return 0;
      void* frame = g_layer.frameOf(own);
      for (ViewWindow* w = kind == NextSplit ? g_layer.next(own) : g_layer.previous(own);
           w && w != own; w = kind == NextSplit ? g_layer.next(w) : g_layer.previous(w)) {
        if (g_layer.frameOf(w) == frame && g_layer.viewOf(w)) {
          qulactivateview(g_layer.viewOf(w));
          return 0;
        }
      }
      qulactivateview(view);
      return 5;
    }
    case New:
    case Split: {
      if (kind == Split && !own) return 0;
      if (countringviews(view, 2) < 2) return 4;
      ViewWindow* target = kind == Split ? own : nullptr;
      qulunringview(view);
      int rc = ringwindow(view, target);
      if (rc == 0) qulactivateview(view);
      return rc;
    }
    case RingNum: {
      ViewWindow* w = haveLayer() && g_layer.findRing ? g_layer.findRing(static_cast<int>(number))
                                                      : nullptr;
      if (!w) return 1;
      if (w == own) {
        makeCurrent(view);
        issueGoview(view);
        qulactivateview(view);
        return 3;
      }
      DocView* shown = g_layer.viewOf(w);
      if (!shown) return 1;
      makeCurrent(shown);
      issueGoview(shown);
      qulactivateview(shown);
      return 0;
    }
  }
  return 0;
}
