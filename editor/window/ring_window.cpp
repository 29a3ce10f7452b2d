// Ring windows: finding and stepping through them, quitting a ring, the ring layer that the ring
// commands call, and the SET/QUERY window link that makes the window settings take effect.
#include "window/view_window.h"
#include "files/views.h"

#include "commands/handlers.h"
#include "commands/rings.h"
#include "window/font_commands.h"
#include "window/frame_services.h"
#include "window/palette.h"
#include "window/parent_window.h"
#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "quiledit/undo.h"
#include "window/event_window.h"
#include "window/standins.h"
#include "window/status_lines.h"
#include "window/window_commands.h"

#include <corvel/application.h>
#include <corvel/graphics.h>

#include <algorithm>
#include <cstdio>

namespace {
// Raised before use, so the first ring gets number 1 and 0 stays free to mean "no ring". It is not
// lowered when a ring goes, so a number is not given twice.
int g_lastRing = 0;

// A null window fails here, so a walk that has run off the list can be tested without a check of
// its own.
bool qualifies(const ViewWindow* w) { return w && w->ringNumber() && w->shownView(); }

// Walks until a qualifying window, a null or the starting window comes up. The start is tested
// like the others, so a lone ring steps to itself, while a start that shows no view gives null
// when nothing else qualifies.
ViewWindow* step(ViewWindow* from, bool forward) {
  if (!from) return nullptr;
  ViewWindow* w = from;
  do {
    w = forward ? w->next() : w->previous();
  } while (w && w != from && !qualifies(w));
  return qualifies(w) ? w : nullptr;
}

// A frame given up goes at the next turn of the event loop, after the handler that closed it.
struct FrameDisposal : QulDisposable {
  explicit FrameDisposal(EditFrame* f) : frame(f) {}
  ~FrameDisposal() override { delete frame; }
  EditFrame* frame;
};

// On a display a new frame lies wholly inside the screen's free area (without panels and
// docks): its client at (40, 40) would leave the menu bar above the top of the screen, and an
// 800 by 600 client does not fit every screen. Headless there is no screen to fit.
void fitOnScreen(EditFrame* f) {
  if (corvel::IApplication::isHeadless()) return;
  const corvel::IRectangle a = corvel::IApplication::availableDesktop();
  const corvel::IRectangle outer = f->frameRect(), inner = f->rect();
  if (a.isEmpty() || outer.isEmpty()) return;
  // The size is cut down first, so that a.right - w and a.bottom - h cannot fall below a.left and
  // a.top, as std::clamp requires. On an area 800 wide from 0, an outer width of 816 becomes 800
  // and the left edge can only be 0.
  const int w = std::min(outer.width(), a.width()), h = std::min(outer.height(), a.height());
  const int left = std::clamp(outer.left, a.left, a.right - w);
  const int top = std::clamp(outer.top, a.top, a.bottom - h);
  if (left == outer.left && top == outer.top && w == outer.width() && h == outer.height()) return;
  // The window system's border around the frame stays where it is drawn.
  f->moveSizeTo(corvel::IRectangle(left + (inner.left - outer.left), top + (inner.top - outer.top),
                                   left + w - (outer.right - inner.right),
                                   top + h - (outer.bottom - inner.bottom)));
}

// Several view windows may share one frame after a split, so a frame may go only when none of the
// remaining windows names it.
bool frameHasWindows(const EditFrame* f) {
  for (ViewWindow* w : ViewWindow::all())
    if (w->frame() == f) return true;
  return false;
}

// With a split window that has an edit frame, the new window joins that frame and shares its bars;
// otherwise a new frame is made for it.
ViewWindow* createRingWindow(DocView* view, ViewWindow* split) {
  // The rings made before this one come first, numbered as they were shown.
  files::ensureringwindows();
  ViewWindow::Bars bars;
  corvel::IWindow* parent = nullptr;
  EditFrame* frame = split ? split->editFrame() : nullptr;
  if (!frame) {
    frame = new EditFrame;
    applyparent(frame);
    bindpalette(frame, false);
    // The client is 800 by 600 here; fitOnScreen then moves or shrinks the frame around it.
    frame->moveSizeToClient(corvel::IRectangle(40, 40, 840, 640));
    fitOnScreen(frame);
  }
  parent = frame->clientCanvas;
  bars.menuBar = frame->menuBar;
  bars.toolBar = frame->toolBar;
  bars.flyOverHelp = frame->flyOverHelp;
  bars.titleBar = frame->titleBar;
  auto* w = new ViewWindow(WID_RINGVIEW, parent, bars);
  // The number is set before the view, so whatever setView runs already sees a numbered ring.
  w->setRingNumber(++g_lastRing);
  w->setView(view);
  return w;
}

void removeRingWindow(ViewWindow* w) {
  // The frame has to be read before the window is deleted; afterwards w may not be touched.
  EditFrame* frame = w->editFrame();
  delete w;
  if (frame && !frameHasWindows(frame)) {
    // The frame disappears at once, although its deletion waits for the event loop.
    frame->hide();
    auto* d = new FrameDisposal(frame);
    // The address is converted to the base type before it becomes an integer, so the receiver can
    // turn it back into a QulDisposable and delete through the virtual destructor. A non-zero
    // result means nothing was queued: the disposal still belongs to this function and is deleted
    // here, frame included.
    if (posteditorevent(QUL_EVENT_DELETE, reinterpret_cast<uintptr_t>(static_cast<QulDisposable*>(d)), 0) != 0)
      delete d;
  }
}

// ---- SET and QUERY ----------------------------------------------------------------------------
class WindowLink : public SetQueryWindow {
 public:
  // Every answer and every change here is the window's: a view still waiting for its window gets
  // it first.
  static corvel::IFrameWindow* frameOf(DocView* v) {
    files::ensureringwindows();
    // Null for a missing view, a view without a window, or a frame that is not an IFrameWindow;
    // callers must test for it.
    return v && v->window ? dynamic_cast<corvel::IFrameWindow*>(v->window->frame()) : nullptr;
  }
  int setWindowState(DocView* v, int state) override {
    files::ensureringwindows();
    qulsetwindow(v, state);
    return 0;
  }
  std::string windowState(DocView* v) override { files::ensureringwindows(); return qulquerywindow(v); }
  int setWindowPos(DocView* v, int x, int y, int width, int height) override {
    files::ensureringwindows();
    return qulsetwindowpos(v, x, y, width, height) != 0;
  }
  bool windowPos(DocView* v, int& x, int& y, int& width, int& height) override {
    corvel::IFrameWindow* f = frameOf(v);
    // On failure the four outputs keep what the caller put in them.
    if (!f) return false;
    const corvel::IRectangle r = f->frameRect();
    x = r.left, y = r.top, width = r.width(), height = r.height();
    return true;
  }
  std::string screenMetrics(DocView* v) override {
    files::ensureringwindows();
    const corvel::ISize desk = corvel::IWindow::desktopWindow()->size();
    // Cell size used when the view has no text window to ask; both numbers are divisors below.
    // With it, a desktop of 1024 by 768 answers "48 128 1024 768 8 16": rows, columns, pixel
    // width, pixel height, cell width, cell height.
    int cw = 8, ch = 16;
    if (v && v->window && v->window->text()) {
      cw = v->window->text()->cellWidth();
      ch = v->window->text()->cellHeight();
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d", desk.height / ch, desk.width / cw, desk.width,
                  desk.height, cw, ch);
    return text;
  }
  void setDisplaySize(DocView* v, bool depth) override {
    files::ensureringwindows();
    // The new size must already be in the view's windowRows or windowColumns; only the one that
    // changed is passed on, then the layout follows.
    if (depth)
      qulsetdispdepth(v, v->windowRows);
    else
      qulsetdispwidth(v, v->windowColumns);
    applyDisplaySize(v);
  }
  void applyDisplaySize(DocView* v) override {
    files::ensureringwindows();
    if (v && v->window) v->window->layout();
    if (v) lexraise(v, REFRESH_ROWS);
  }
  void setFontSize(DocView* v, int points, const char* face) override { files::ensureringwindows(); qulsetfontsize(v, face, points); }
  void setFrameSetting(DocView* v, int which, int value) override {
    files::ensureringwindows();
    // The ring selector belongs to the view window, not to the frame, so it is handled before a
    // missing edit frame ends the call.
    if (which == SQ_RINGSELECTOR) {
      if (v && v->window) v->window->setRingSelectorShown(value != 0);
      return;
    }
    EditFrame* f = v && v->window ? v->window->editFrame() : nullptr;
    if (!f) return;
    switch (which) {
      case SQ_TOOLSHOW:
        f->setToolShow(value);
        v->viewFlags1 |= VIEW1_TOOLBAR;
        break;
      case SQ_HOVERHELP: f->setHoverHelp(value); break;
      case SQ_TOOLVIEW: f->setToolView(value); break;
      case SQ_SPLIT:
        f->clientCanvas->setOrientation(value ? corvel::ISplitCanvas::horizontalSplit
                                              : corvel::ISplitCanvas::verticalSplit);
        break;
      default: break;
    }
  }
  int frameSetting(DocView* v, int which) override {
    files::ensureringwindows();
    EditFrame* f = v && v->window ? v->window->editFrame() : nullptr;
    // -1 stands for "no answer", both without an edit frame and for a setting not known here.
    if (!f) return -1;
    switch (which) {
      case SQ_TOOLSHOW: return f->toolShow();
      case SQ_HOVERHELP: return f->hoverHelp();
      case SQ_TOOLVIEW: return f->toolView();
      case SQ_SPLIT: return f->clientCanvas->orientation() == corvel::ISplitCanvas::horizontalSplit ? 1 : 0;
      case SQ_RINGSELECTOR: return v->window->isRingSelectorShown() ? 1 : 0;
      default: return -1;
    }
  }
  void windowPartsChanged(DocView* v) override {
    files::ensureringwindows();
    if (!v || !v->window) return;
    ViewWindow* w = v->window;
    // A line asked for the first time is made here; updateLines shows it.
    const auto value = [&](int shift, int mask, int own, int rootShift, int rootMask) {
      // The own bit tells whether the view has its own setting; without it the global flags
      // decide. For the message line, windowParts 0x050 has own bit 0x040 set, and (0x050 >> 4) &
      // 3 gives 1.
      return (v->windowParts & own) ? (v->windowParts >> shift) & mask
                                    : static_cast<int>((rp->windowFlags >> rootShift) & rootMask);
    };
    if (value(0, 1, 0x002, 2, 1) != 0 && !w->statusLine) w->createStatusLine();
    if (value(2, 1, 0x008, 3, 1) != 0 && !w->formatLine) w->createFormatLine();
    // This setting has two bits and only the value 1 asks for a line in the window; none is made
    // when the window was given a message bar.
    if (value(4, 3, 0x040, 4, 3) == 1 && !w->messageLine && !w->bars.messageBar) w->createMessageLine();
    if (value(7, 1, 0x100, 6, 1) != 0 && !w->commandLine) w->createCommandLine();
    v->viewFlags1 |= VIEW1_LINES;
  }
  void setRulerText(DocView* v, const char* text) override {
    files::ensureringwindows();
    // A null text becomes an empty one, which makes the format line return to the default ruler.
    // Without a format line the call changes nothing.
    if (v && v->window && v->window->formatLine) v->window->formatLine->setRulerText(text ? text : "");
  }
  // The refresh that follows repaints the text in the new colours.
  void paletteChanged() override { setpalettedirty(); }
  unsigned long windowId(DocView* v) override {
    corvel::IFrameWindow* f = frameOf(v);
    return f ? f->handle() : 0;
  }
};
// One object serves the whole program; removeringwindows compares its address to see whether it is
// still the installed link.
WindowLink g_link;
}  // namespace

ViewWindow* firstRing() {
  files::ensureringwindows();
  ViewWindow* start = ViewWindow::first();
  ViewWindow* w = start;
  // The windows form a circle, so the walk ends on coming back to the start; an empty list gives
  // null at the first test.
  do {
    if (!w) return nullptr;
    if (qualifies(w)) return w;
    w = w->next();
  } while (w != start);
  return nullptr;
}
ViewWindow* nextRing(ViewWindow* w) {
  files::ensureringwindows();
  return step(w, true);
}
ViewWindow* previousRing(ViewWindow* w) {
  files::ensureringwindows();
  return step(w, false);
}
ViewWindow* findRing(int number) {
  files::ensureringwindows();
  ViewWindow* start = ViewWindow::first();
  ViewWindow* w = start;
  do {
    if (!w) return nullptr;
    // The first window with the number settles the search: if it shows no view the answer is null,
    // and later windows are not tried.
    if (w->ringNumber() == number) return w->shownView() ? w : nullptr;
    w = w->next();
  } while (w != start);
  return nullptr;
}

int quitRing(ViewWindow* w) {
  if (!w || !w->shownView()) return 1;
  DocView* shown = w->shownView();
  // The other views are collected before any is quit, because quitting changes the hostWindowNext
  // chain being walked.
  std::vector<DocView*> others;
  for (DocView* v = shown->hostWindowNext; v && v != shown; v = v->hostWindowNext) others.push_back(v);
  for (DocView* v : others) {
    // An earlier quit command may have taken this view away too, so the pointer is checked before
    // it is used.
    if (!lexviewalive(v)) continue;
    Document* d = v->document;
    const bool onlyView = d->views == v && !v->next;
    const bool changed = (d->docOptions3 & DOC3_CHANGED) || d->changeCount != 0 ||
                         (d->undoStore && undochanged(d->undoStore));
    // Quitting a document's only view would close changed text, so such a view is passed over here
    // and left to the loop below, which quits whatever view the window shows.
    if (onlyView && changed) continue;
    // A refusal stops the whole operation; views already quit stay gone.
    if (qlqli(v, "quitview quit") != 0) return 0;
  }
  for (;;) {
    // Quitting the last view of the ring takes the window itself away.
    DocView* v = ViewWindow::exists(w) ? w->shownView() : nullptr;
    if (!v) break;
    if (qlqli(v, "quitview quit") != 0) return 0;
  }
  return 1;
}

int ringnumberof(DocView* view) {
  if (files::windowdeferred(view)) files::ensureringwindows();
  // A view without a window of its own is counted to the ring of its host window.
  ViewWindow* w = view ? (view->window ? view->window : view->hostWindow) : nullptr;
  return ViewWindow::exists(w) ? w->ringNumber() : 0;
}

int countviewwindows() {
  files::ensureringwindows();
  return ViewWindow::count();
}

void installringwindows() {
  rings::RingLayer l;
  l.nextRing = nextRing;
  l.previousRing = previousRing;
  // Unlike nextRing and previousRing, these two step to the direct neighbour, even one without a
  // ring number or a shown view.
  l.next = [](ViewWindow* w) { return w ? w->next() : nullptr; };
  l.previous = [](ViewWindow* w) { return w ? w->previous() : nullptr; };
  l.findRing = findRing;
  l.viewOf = [](ViewWindow* w) { return w ? w->shownView() : nullptr; };
  l.frameOf = [](ViewWindow* w) -> void* { return w ? w->frame() : nullptr; };
  l.show = [](ViewWindow* w, DocView* v) { w->setView(v); };
  l.create = createRingWindow;
  l.remove = removeRingWindow;
  l.detach = [](DocView* v) {
    if (v->window) v->window->detachView(nullptr);
  };
  l.setActivatePending = [](ViewWindow* w) { w->setActivatePending(); };
  l.firstRing = firstRing;
  l.ringNumber = [](ViewWindow* w) { return ViewWindow::exists(w) ? w->ringNumber() : 0; };
  // Only a view whose window is still deferred triggers the making of windows; for others this
  // costs one test.
  l.ensure = [](DocView* v) {
    if (files::windowdeferred(v)) files::ensureringwindows();
  };
  // The views that shared its ring keep the ring it made.
  l.leaving = [](DocView* v) {
    if (files::windowdeferred(v) && files::deferredringsshared()) files::ensureringwindows();
  };
  rings::setRingLayer(std::move(l));
  setquerywindow(&g_link);
  installwindowcommands();
  installframeservices();
}

void removeringwindows() {
  removeframeservices();
  rings::setRingLayer({});
  // The link is cleared only while it is still this one, so a link installed later by someone else
  // survives.
  if (setquerywindow() == &g_link) setquerywindow(nullptr);
  removewindowcommands();
}
