// The view window: construction, showing and detaching views, the shared bars following the
// input focus, the line windows and their layout, titles and the command line.
#include "window/view_window.h"

#include "window/status_lines.h"
#include "window/window_commands.h"

#include "commands/handlers.h"
#include "commands/host_views.h"
#include "commands/setquery/setquery.h"
#include "files/views.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "screen/screen.h"
#include "window/event_window.h"
#include "window/menu_build.h"
#include "window/toolbar.h"
#include "window/view_window_commands.h"

#include <corvel/graphics.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// g_first repeats the front of allWindows(), and the constructor and destructor set it again
// whenever the list changes. g_current is null or the window that last took over the work:
// setView, setCurrent and textWindowFocused set it, detachView hands it on, and the destructor
// clears it so that it cannot point at a deleted window.
ViewWindow* g_first = nullptr;
ViewWindow* g_current = nullptr;
// Holds the windows in the order of their construction, which next() and previous() walk as a
// circle. The list does not own them: each window adds and removes itself.
std::vector<ViewWindow*>& allWindows() {
  static std::vector<ViewWindow*> all;
  return all;
}

// The view's own setting counts when its own bit is set, otherwise the root setting does, and 0
// without either. For the status line (shift 0, mask 1, own 0x002), windowParts 0x003 gives 1 and
// 0x002 gives 0 whatever the root says, while 0x001 lacks the own bit and leaves the answer to bit
// 2 of the root's windowFlags.
int partValue(const DocView* v, int valueShift, int valueMask, int own, int rootShift, int rootMask) {
  if (v && (v->windowParts & own)) return (v->windowParts >> valueShift) & valueMask;
  return rp ? static_cast<int>((rp->windowFlags >> rootShift) & rootMask) : 0;
}

// The title without the instance name and the three characters after it.
std::string shortName(const DocView* v) {
  // Without a title the document's name stands in, and an empty string when that is missing too,
  // so the callers get a string they can show in either case.
  if (!v->windowTitle) return v->document && v->document->name ? v->document->name : "";
  std::string t = v->windowTitle;
  // With the instance name "QE" the skip is 2 + 3 = 5, so "QE - a.txt" gives "a.txt". The front of
  // the title is cut by length and not compared, and a title no longer than the skip gives an
  // empty string.
  size_t skip = std::strlen(rp && rp->instanceName ? rp->instanceName : "") + 3;
  return t.size() > skip ? t.substr(skip) : std::string();
}
}  // namespace

// A title that does not fit keeps its text up to the first separator and from the last one on.
std::string shortentitle(const std::string& title) {
  // The second byte of a double-byte character may be a "\\": only single bytes separate.
  std::string mask(title.size() + 1, '0');
  // The mask starts as all '0', and the loop below takes a slash or backslash as a separator only
  // where the mask still has '0'.
  lexbytemask(title.data(), static_cast<int>(title.size()), mask.data());
  size_t first = std::string::npos, last = std::string::npos;
  for (size_t i = 0; i < title.size(); ++i)
    if ((title[i] == '\\' || title[i] == '/') && mask[i] == '0') {
      if (first == std::string::npos) first = i;
      last = i;
    }
  // With no separator, or just one, there is no middle part to leave out and the title comes back
  // whole. In C:\src\lib\a.cpp the separators found are at 2 and 10, so the result is
  // C:\...\a.cpp.
  if (first == std::string::npos || first == last) return title;
  return title.substr(0, first + 1) + "..." + title.substr(last);
}

// ---- line windows ---------------------------------------------------------------------------
class LineText::Click : public corvel::IMouseHandler {
 public:
  explicit Click(corvel::IWindow* text) : text_(text) {}
  // The line has no use for the focus itself, so a click on it sends the focus to the text window.
  // Returning true ends the handling of the click here.
  bool mouseClicked(corvel::IMouseClickEvent&) override {
    if (text_ && text_->isValid()) text_->setFocus();
    return true;
  }
  corvel::IWindow* text_;
};

// Starts with an empty rectangle and a minimum size of zero, so the line takes no room until
// setShown(true) and a following layout() give it some.
LineText::LineText(unsigned long id, corvel::IWindow* parent, corvel::IWindow* textWindow)
    : corvel::IStaticText(id, parent, parent, corvel::IRectangle(), 0), click_(new Click(textWindow)) {
  click_->handleEventsFor(this);
  setMinimumSize({0, 0});
}
LineText::~LineText() {
  // The handler has to be off the window before it is deleted, or the window would keep a pointer
  // to freed memory.
  click_->stopHandlingEventsFor(this);
  delete click_;
}
// Changes the visibility and the minimum size but does not move anything: the caller runs layout()
// afterwards, as updateLines does when a line has changed.
void LineText::setShown(bool on) {
  if (on == shown_) return;
  shown_ = on;
  setMinimumSize(on ? corvel::ISize(1, lineHeight()) : corvel::ISize(0, 0));
  show(on);
}
int LineText::lineHeight() const { return font().maxCharHeight() + 4; }

class EditComboBox::Keys : public corvel::IKeyboardHandler {
 public:
  explicit Keys(EditComboBox* box) : box_(box) {}
  bool virtualKey(corvel::IKeyboardEvent& e) override {
    // Both Enter keys run the command when the box is a command line. In another box, such as the
    // ring selector, false lets the key go on to its normal handling.
    if (e.virtualKey() == corvel::IKeyboardEvent::enter || e.virtualKey() == corvel::IKeyboardEvent::newLine) {
      if (auto* c = dynamic_cast<CommandLine*>(box_)) {
        c->execute();
        return true;
      }
      return false;
    }
    // Esc returns to the text if the window has a view. The key counts as handled even without
    // one, so the box itself does not act on it.
    if (e.virtualKey() == corvel::IKeyboardEvent::esc) {
      if (box_->owner_->view && box_->textWindow_) box_->textWindow_->setFocus();
      return true;
    }
    return false;
  }
  EditComboBox* box_;
};

EditComboBox::EditComboBox(unsigned long id, ViewWindow* owner, corvel::IWindow* textWindow)
    : corvel::IComboBox(id, owner, owner, corvel::IRectangle(), tabStop | dropDownType),
      owner_(owner), textWindow_(textWindow), keys_(new Keys(this)) {
  keys_->handleEventsFor(this);
  setMinimumRows(8);
  setMinimumSize({0, 0});
}
EditComboBox::~EditComboBox() {
  keys_->stopHandlingEventsFor(this);
  delete keys_;
}
void EditComboBox::setShown(bool on) {
  if (on == shown_) return;
  // The focus leaves before the box is hidden; otherwise the keyboard would stay with a control
  // that cannot be seen.
  if (!on && hasFocus() && textWindow_) textWindow_->setFocus();
  shown_ = on;
  setMinimumSize(on ? corvel::ISize(1, lineHeight()) : corvel::ISize(0, 0));
  show(on);
}
int EditComboBox::lineHeight() const { return font().maxCharHeight() + 10; }

CommandLine::CommandLine(ViewWindow* owner, corvel::IWindow* textWindow)
    : EditComboBox(WID_COMMANDLINE, owner, textWindow) {}

// Runs what was typed by posting it as an event, not by calling the command here. Blanks at both
// ends are dropped first ("  save " becomes "save"), and a line of nothing but blanks is just
// cleared.
void CommandLine::execute() {
  std::string t = text();
  size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
  DocView* v = owner_->view;
  if (!t.empty()) {
    int rc = 0;
    // While a check text is set, the typed command is first passed to qlqli behind that text. A
    // non-zero result keeps the command from being posted and from entering the lists. Without a
    // view the check cannot run, rc stays 0 and the command is posted.
    bool pending = !setquery::commandCheckText().empty();
    if (pending && v) {
      std::string line = setquery::commandCheckText() + " " + t;
      rc = qlqli(v, line.c_str());
    }
    if (!pending || rc == 0) {
      // The event needs a copy of its own because t ends with this call. A post that returns 0 has
      // taken the copy over; on any other result it still belongs here and is freed.
      if (char* copy = lexstrdup(t.c_str())) {
        if (posteditorevent(QUL_EVENT_TYPED, reinterpret_cast<uintptr_t>(copy),
                            reinterpret_cast<uintptr_t>(v)) != 0)
          std::free(copy);
      }
      // Each window's command line gets the command, so the lists of earlier commands stay alike
      // across windows. The search first keeps a repeated command from being listed twice.
      for (ViewWindow* w : allWindows())
        if (w->commandLine && w->commandLine->locateText(t) == notFound) w->commandLine->addAsLast(t);
    }
  }
  setText("");
}

RingSelector::RingSelector(ViewWindow* owner, corvel::IWindow* textWindow)
    : EditComboBox(WID_RINGSELECTOR, owner, textWindow) {}

// ---- the view window's handlers ---------------------------------------------------------------
class ViewWindow::Handlers {
 public:
  explicit Handlers(ViewWindow* w) : resize(w), scroll(w), select(w), corner(w) {}
  struct Resize : corvel::IResizeHandler {
    explicit Resize(ViewWindow* w) : w_(w) {}
    bool windowResize(corvel::IResizeEvent&) override {
      // Keeps layout() from refreshing the text window while the rows are still those of the old
      // size. qlsshow fills the view for the new size first, then a single refresh paints it.
      w_->noTextRefresh = true;
      w_->layout();
      if (w_->view) qlsshow(w_->view, nullptr);
      w_->noTextRefresh = false;
      if (w_->textWindow) w_->textWindow->refresh();
      return false;
    }
    ViewWindow* w_;
  } resize;
  struct Scroll : corvel::IScrollHandler {
    explicit Scroll(ViewWindow* w) : w_(w) {}
    // All scroll events end here and differ in the kind passed on. Without a view the event is
    // left unhandled.
    bool act(corvel::IScrollEvent& e) {
      if (!w_->view) return false;
      w_->scrollAction(e.kind(), e.scrollBar(), e.newPosition());
      return true;
    }
    bool lineUp(corvel::IScrollEvent& e) override { return act(e); }
    bool lineDown(corvel::IScrollEvent& e) override { return act(e); }
    bool lineLeft(corvel::IScrollEvent& e) override { return act(e); }
    bool lineRight(corvel::IScrollEvent& e) override { return act(e); }
    bool pageUp(corvel::IScrollEvent& e) override { return act(e); }
    bool pageDown(corvel::IScrollEvent& e) override { return act(e); }
    bool pageLeft(corvel::IScrollEvent& e) override { return act(e); }
    bool pageRight(corvel::IScrollEvent& e) override { return act(e); }
    bool scrollBoxTrack(corvel::IScrollEvent& e) override { return act(e); }
    bool scrollBoxPosition(corvel::IScrollEvent& e) override { return act(e); }
    ViewWindow* w_;
  } scroll;
  struct Select : corvel::ISelectHandler {
    explicit Select(ViewWindow* w) : w_(w) {}
    bool selected(corvel::IControlEvent& e) override {
      // Code that fills the list or moves the selection sets fillingSelector around it, so that
      // its own select() calls are not taken for a choice by the user and do not switch views.
      if (e.controlWindow() != w_->ringSelector || w_->fillingSelector) return false;
      w_->selectRingEntry(w_->ringSelector->selection());
      return true;
    }
    bool enter(corvel::IControlEvent& e) override { return selected(e); }
    ViewWindow* w_;
  } select;
  // The box between the window's own two bars, which neither bar covers.
  struct Corner : corvel::IPaintHandler {
    explicit Corner(ViewWindow* w) : w_(w) {}
    bool paintWindow(corvel::IPaintEvent& e) override {
      // Without both of the window's own bars there is no corner. The box starts at the right edge
      // of the horizontal bar: in a window 400 wide with a vertical bar of 16, that bar ends at
      // 384 and the box covers 384 to 400.
      if (!w_->verticalBarWidth || !w_->horizontalBarHeight || !w_->ownHorizontalScrollBar) return false;
      const corvel::IRectangle bar = w_->ownHorizontalScrollBar->rect();
      const corvel::IRectangle box(bar.right, bar.top, bar.right + w_->verticalBarWidth, bar.bottom);
      if (!box.intersects(e.rect())) return false;
      // Painted here, the area gets no background of the canvas's own: fill that first.
      e.graphicContext().fillRectangle(e.rect(), w_->backgroundColor());
      e.graphicContext().fillRectangle(box, corvel::IColor(corvel::IColor::white));
      return true;
    }
    ViewWindow* w_;
  } corner;
};

// The text window is made before the lines because each line keeps a pointer to it for giving the
// focus back. A bar the host did not supply is made here and then entered in bars, so later code
// can use bars without asking who owns it; the own... pointers tell what the destructor must
// delete.
ViewWindow::ViewWindow(unsigned long id, corvel::IWindow* parent, const Bars& given,
                       const corvel::IRectangle& rect)
    : corvel::ICanvas(id, parent, parent, rect), bars(given), handlers_(new Handlers(this)) {
  ringSelectorShown = rp && (rp->windowFlags & WIN_RINGSELECTOR);
  if (bars.menuBar) menuFrame_ = bars.menuBar->frame();
  frame_ = frameWindow();
  textWindow = new PlainTextWindow(this);
  createPopUp();
  if (!bars.verticalScrollBar) {
    ownVerticalScrollBar = new corvel::IScrollBar(WID_VSCROLL, this, this, corvel::IRectangle(),
                                                  corvel::IScrollBar::vertical);
    bars.verticalScrollBar = ownVerticalScrollBar;
  }
  if (!bars.horizontalScrollBar) {
    ownHorizontalScrollBar = new corvel::IScrollBar(WID_HSCROLL, this, this, corvel::IRectangle(),
                                                    corvel::IScrollBar::horizontal);
    bars.horizontalScrollBar = ownHorizontalScrollBar;
  }
  bool status, format, message, command;
  lineWanted(status, format, message, command);
  if (!bars.messageBar && message) createMessageLine();
  if (status) createStatusLine();
  if (format) createFormatLine();
  if (command) createCommandLine();
  handlers_->select.handleEventsFor(this);
  handlers_->resize.handleEventsFor(this);
  handlers_->corner.handleEventsFor(this);
  handlers_->scroll.handleEventsFor(this);
  // The scroll handler stays off until layoutBars gives this window the scroll bars. Otherwise
  // several windows sharing the host's bars would all act on one scroll event.
  handlers_->scroll.disable();
  commands_ = makeviewcommands(this);
  allWindows().push_back(this);
  g_first = allWindows().front();
}

ViewWindow::~ViewWindow() {
  frame_ = frame();  // a frame that went first is not touched again
  // Must follow the line above: frame() asks commands_ whether the frame is still there, and once
  // commands_ is null it returns frame_ as it stands.
  dropviewcommands(commands_);
  commands_ = nullptr;
  handlers_->scroll.stopHandlingEventsFor(this);
  handlers_->select.stopHandlingEventsFor(this);
  handlers_->resize.stopHandlingEventsFor(this);
  handlers_->corner.stopHandlingEventsFor(this);
  // Runs while the lines still exist and the window is still in the list: detachView compares the
  // view's line pointers with this window's, and previous() finds no successor for a window that
  // is not listed.
  detachView(nullptr);
  delete titleLine;
  delete ringSelector;
  delete commandLine;
  if (formatLine) formatLine->setClosing();
  if (statusLine) statusLine->setClosing();
  delete formatLine;
  delete statusLine;
  delete messageLine;
  dropPopUp();
  // Goes after the lines, which hold pointers to it.
  delete textWindow;
  delete ownVerticalScrollBar;
  delete ownHorizontalScrollBar;
  auto& all = allWindows();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  g_first = all.empty() ? nullptr : all.front();
  if (g_current == this) g_current = nullptr;
  delete handlers_;
}

ViewWindow* ViewWindow::first() { return g_first; }
ViewWindow* ViewWindow::current() { return g_current; }
void ViewWindow::setCurrent(ViewWindow* w) { g_current = w; }
int ViewWindow::count() { return static_cast<int>(allWindows().size()); }
// Returns a copy, so a caller can go through it while windows are made or deleted; exists() then
// tells whether an entry is still there.
std::vector<ViewWindow*> ViewWindow::all() { return allWindows(); }
// Compares the pointer without following it, so it may be asked about a window that has already
// been deleted.
bool ViewWindow::exists(const ViewWindow* w) {
  const auto& list = allWindows();
  return std::find(list.begin(), list.end(), w) != list.end();
}
// Goes round at the end of the list: the last window is followed by the first, and a single window
// by itself. Null means that this window is not listed.
ViewWindow* ViewWindow::next() const {
  auto& all = allWindows();
  auto it = std::find(all.begin(), all.end(), this);
  if (it == all.end()) return nullptr;
  return ++it == all.end() ? all.front() : *it;
}
ViewWindow* ViewWindow::previous() const {
  auto& all = allWindows();
  auto it = std::find(all.begin(), all.end(), this);
  if (it == all.end()) return nullptr;
  return it == all.begin() ? all.back() : *(it - 1);
}
// The handlers on the frame tell whether it is still there: a frame forgets its handlers as it
// goes, and a host may delete its frame before the window.
corvel::IWindow* ViewWindow::frame() const {
  return frame_ && commands_ && !viewframealive(commands_) ? nullptr : frame_;
}
EditFrame* ViewWindow::editFrame() const { return dynamic_cast<EditFrame*>(frame()); }

// A host may delete the frame before its windows; in the editor's own order no window is left.
void ViewWindow::frameGoing(const EditFrame* f) {
  // Goes through every window and not just those in this frame, because a bar is matched by its
  // pointer and a window elsewhere may use it too. Each flag is cleared with its bar, so that
  // layoutBars can take a new bar later.
  for (ViewWindow* w : allWindows()) {
    Bars& b = w->bars;
    if (b.menuBar && b.menuBar == f->menuBar) {
      b.menuBar = nullptr;
      w->menuBarTaken = false;
    }
    if (w->menuFrame_ == f) w->menuFrame_ = nullptr;
    if (b.titleBar && b.titleBar == f->titleBar) {
      b.titleBar = nullptr;
      w->titleTaken = false;
    }
    if (b.toolBar && b.toolBar == f->toolBar) {
      b.toolBar = nullptr;
      w->toolBarTaken = false;
    }
    if (b.flyOverHelp && b.flyOverHelp == f->flyOverHelp) b.flyOverHelp = nullptr;
    if (w->frame_ == f) {
      // toolBarTaken is cleared here as well because a window with a ring number can hold the tool
      // bar's place before any bar exists, and the comparison of bars above does not catch that.
      w->frameTaken = w->toolBarTaken = false;
      if (w->view && lexviewalive(w->view)) w->view->frameObject = nullptr;
    }
  }
}

// Reads the parts from the view, or from the root settings while there is no view. The message
// part is a two-bit mode, and only mode 1 asks for the window's own message line.
void ViewWindow::lineWanted(bool& status, bool& format, bool& message, bool& command) const {
  status = partValue(view, 0, 1, 0x002, 2, 1) != 0;
  format = partValue(view, 2, 1, 0x008, 3, 1) != 0;
  message = partValue(view, 4, 3, 0x040, 4, 3) == 1;
  command = partValue(view, 7, 1, 0x100, 6, 1) != 0;
}

void ViewWindow::createStatusLine() {
  if (statusLine) return;
  // The ring selector is dropped whenever a new line is made, here and in the other create
  // functions. If it is still wanted, updateRingLines makes it again and fills it from the start.
  delete ringSelector;
  ringSelector = nullptr;
  statusLine = new StatusLine(this, textWindow);
  if (view) {
    view->statusLine = statusLine;
    view->viewFlags0 |= VIEW0_STATUS;
  }
}
void ViewWindow::createFormatLine() {
  if (formatLine) return;
  delete ringSelector;
  ringSelector = nullptr;
  formatLine = new FormatLine(this, textWindow);
  if (view) {
    view->formatLine = formatLine;
    formatLine->setRulerText(view->rulerText ? view->rulerText : "");
    view->viewFlags0 |= VIEW0_CURSOR;
  }
}
void ViewWindow::createMessageLine() {
  if (messageLine) return;
  delete ringSelector;
  ringSelector = nullptr;
  messageLine = new LineText(WID_MESSAGELINE, this, textWindow);
  // The window's own line becomes its message bar, so setMessageText and layoutBars treat it like
  // one from the host.
  bars.messageBar = messageLine;
  if (view) messageLine->setText(view->messageText);
}
void ViewWindow::createCommandLine() {
  if (commandLine) return;
  delete ringSelector;
  ringSelector = nullptr;
  commandLine = new CommandLine(this, textWindow);
}
int ViewWindow::focusCommandLine() {
  if (!commandLine || !commandLine->isShown()) return 0;
  commandLine->setFocus();
  return 1;
}

// Moves a view into this window, taking it out of the window it was in. Null just detaches the
// present view. The view is stored before lineWanted is asked, because the parts wanted depend on
// it.
void ViewWindow::setView(DocView* v) {
  if (v == view) return;
  if (view) detachView(v);
  view = v;
  if (!v) return;
  // The other window must let go before the view is tied to this one: its detachView clears the
  // view's text window and would undo the connection made further down.
  if (v->window && v->window != this) v->window->detachView(nullptr);
  v->window = this;
  v->frameObject = frame();  // the owner of the view's dialogs
  bool status, format, message, command;
  lineWanted(status, format, message, command);
  if (!formatLine && format) createFormatLine();
  // Any mode but 0 creates the line here, while updateLines shows it only in mode 1. In the other
  // modes it exists but stays hidden.
  if (!bars.messageBar && partValue(v, 4, 3, 0x040, 4, 3) != 0) createMessageLine();
  v->viewFlags0 |= VIEW0_MESSAGE;
  if (!statusLine && status) createStatusLine();
  if (!commandLine && command) createCommandLine();
  v->statusLine = statusLine;
  v->formatLine = formatLine;
  if (formatLine) formatLine->setRulerText(v->rulerText ? v->rulerText : "");
  lexsettextwindow(v, textWindow, this);
  textWindow->fitView(v);
  v->viewFlags0 |= VIEW0_STATUS;
  if (!g_current || textWindow->hasFocus()) g_current = this;
  v->viewFlags1 |= VIEW1_LINES;
  // Makes the next updateLines fill the ring selector's list again, since the view it was built
  // for has changed.
  relayoutPending = true;
  lexraise(v, REFRESH_ROWS);
  qulsettitle(v);
  layoutBars(false);
  if (!g_current) g_current = this;
}

void ViewWindow::detachView(DocView* nextView) {
  if (!view) return;
  if (!lexviewalive(view)) {
    // The view went without telling its window: nothing of it may be touched.
    toolbarreleaseview(view);
    view = nullptr;
    menuBarTaken = toolBarTaken = false;
    if (g_current == this) g_current = nullptr;
    return;
  }
  // The menu bar is released while view is still set, since releaseMenuBar marks the view whose
  // menus have to be worked out again.
  MenuBinding::markStale(view, 1);
  releaseMenuBar();
  toolBarTaken = false;
  toolbarreleaseview(view);
  DocView* old = view;
  if (lexviewalive(old)) {
    lexsettextwindow(old, nullptr, nullptr);
    // Another window may have taken the view already, so its window, frame and line pointers are
    // cleared only where they still lead to this one.
    if (old->window == this) {
      old->window = nullptr;
      old->frameObject = nullptr;
    }
    forgetdisplay(old);
    if (old->statusLine == statusLine) old->statusLine = nullptr;
    if (old->formatLine == formatLine) old->formatLine = nullptr;
  }
  view = nullptr;
  // If the next view belongs to this window, the window stays current, as setView is about to fill
  // it. Otherwise the nearest earlier window with a view takes over: of A, B and C, leaving B
  // tries A, then C, and on coming back to B leaves no current window.
  if (g_current == this && (!nextView || nextView->hostWindow != this)) {
    ViewWindow* w = previous();
    while (w && w != this && !w->view) w = w->previous();
    g_current = (w && w != this) ? w : nullptr;
  }
}

// ---- shared bars ------------------------------------------------------------------------------
void ViewWindow::releaseMenuBar() {
  if (!menuBarTaken) return;
  menuBarTaken = false;
  if (view) view->viewFlags0 |= VIEW0_MENUS;
}

// Shares out the bars that several windows use. First the other windows give up what this one also
// uses, then this window takes whatever nobody kept. Without force, a window whose text has the
// input focus keeps its bars; with force, none does. If A has the focus and shares a title bar
// with B, layoutBars(false) on B leaves the title with A, and layoutBars(true) moves it to B.
void ViewWindow::layoutBars(bool force) {
  if (!view) return;
  auto& b = bars;
  // A part that does not exist counts as held. If nothing is left to take, the other windows are
  // not disturbed.
  bool holdsAll = (menuBarTaken || !b.menuBar) && (titleTaken || !b.titleBar) && (frameTaken || !frame()) &&
                  (toolBarTaken || (!b.toolBar && !ringNumber_)) &&
                  (scrollBarsTaken || (!b.verticalScrollBar && !b.horizontalScrollBar)) &&
                  (messageBarTaken || !b.messageBar);
  if (holdsAll) return;
  bool keepMenu = false, keepTitle = false, keepFrame = false, keepTool = false, keepScroll = false,
       keepMessage = false;
  for (ViewWindow* w : allWindows()) {
    if (w == this) continue;
    const bool keeps = !force && w->textWindow && w->textWindow->hasFocus();
    if (w->menuBarTaken && b.menuBar && w->menuFrame_ == menuFrame_) {
      if (keeps) keepMenu = true; else w->releaseMenuBar();
    }
    if (w->titleTaken && b.titleBar && w->bars.titleBar == b.titleBar) {
      if (keeps) keepTitle = true;
      else {
        w->titleTaken = false;
        w->colourTitleLines(false);
      }
    }
    if (w->frameTaken && frame() && w->frame() == frame()) {
      if (keeps) keepFrame = true; else w->frameTaken = false;
    }
    // Windows compete for the tool bar if they have the same bar or, where the other has none yet,
    // the same ring number. So just one window of a ring holds the place when showToolBar makes
    // the bar.
    if (w->toolBarTaken && ((b.toolBar && w->bars.toolBar == b.toolBar) ||
                            (!w->bars.toolBar && ringNumber_ && w->ringNumber_ == ringNumber_))) {
      if (keeps) keepTool = true; else w->toolBarTaken = false;
    }
    // One bar in common is enough for a conflict, since the scroll handler is switched on or off
    // for both bars together. Windows with bars of their own have different pointers and never
    // meet here.
    if (w->scrollBarsTaken && (w->bars.verticalScrollBar == b.verticalScrollBar ||
                               w->bars.horizontalScrollBar == b.horizontalScrollBar)) {
      if (keeps) keepScroll = true;
      else {
        w->handlers_->scroll.disable();
        w->scrollBarsTaken = false;
      }
    }
    if (w->messageBarTaken && b.messageBar && w->bars.messageBar == b.messageBar) {
      if (keeps) keepMessage = true; else w->messageBarTaken = false;
    }
  }
  if (b.menuBar && !keepMenu && !menuBarTaken) {
    menuBarTaken = true;
    // The project's pull-down of this frame follows the view that holds the menu bar.
    if (eventwindowhooks().projectMenu) eventwindowhooks().projectMenu(view);
    view->viewFlags0 |= VIEW0_MENUS;
  }
  if (b.titleBar && !keepTitle && !titleTaken) {
    // Set before the title is written, because setTitleText leaves the shared title bar alone
    // unless this window holds it.
    titleTaken = true;
    if (view->windowTitle) setTitleText(view->windowTitle);
  }
  if (frame() && !keepFrame) frameTaken = true;
  if (!keepTool && !toolBarTaken && (b.toolBar || ringNumber_)) {
    toolBarTaken = true;
    if (b.toolBar) view->viewFlags1 |= VIEW1_TOOLBAR;
  }
  if (!keepScroll && !scrollBarsTaken && (b.verticalScrollBar || b.horizontalScrollBar)) {
    scrollBarsTaken = true;
    handlers_->scroll.enable();
  }
  if (b.messageBar && !keepMessage && !messageBarTaken) {
    messageBarTaken = true;
    // A host's bar still shows the text of its former holder, so a waiting message is marked to be
    // shown again. The window's own line needs no mark: setMessageText writes to it whether or not
    // the bar is taken.
    if (b.messageBar != messageLine && view->messageText[0]) view->viewFlags0 |= VIEW0_MESSAGE;
  }
}

// Forces the bars over to this window, so the window that had them gives them up even if it still
// reports the focus.
void ViewWindow::textWindowFocused() {
  layoutBars(true);
  colourTitleLines(true);
  g_current = this;
  notifyhostview(view, "focus");
}

void ViewWindow::setMenuBar(corvel::IMenuBar* bar) {
  if (bar == bars.menuBar) return;
  // Released before the pointer changes, so that the flag is not carried over to the new bar.
  // Passing null leaves the window without a menu bar.
  if (view) releaseMenuBar();
  bars.menuBar = bar;
  menuFrame_ = bar ? bar->frame() : nullptr;
  if (view && bar) layoutBars(false);
}
void ViewWindow::setToolBar(corvel::IToolBar* bar, corvel::IFlyOverHelpHandler* help) {
  bars.toolBar = bar;
  bars.flyOverHelp = help;
  // The new bar has to be won like any other: a window with the focus that already holds it keeps
  // it. Without a view layoutBars does nothing, and the bar is taken when setView attaches one.
  toolBarTaken = false;
  layoutBars(false);
}
void ViewWindow::setTitleBar(corvel::ITitle* bar) {
  bars.titleBar = bar;
  titleTaken = false;
  layoutBars(false);
}

void ViewWindow::colourTitleLines(bool active) {
  if (!bars.titleBar || (!ringSelector && !titleLine)) return;
  corvel::IColor fg = active ? corvel::ITitle::activeTextColor() : corvel::ITitle::inactiveTextColor();
  corvel::IColor bg = active ? corvel::ITitle::activeColor() : corvel::ITitle::inactiveColor();
  for (corvel::IWindow* line : {static_cast<corvel::IWindow*>(ringSelector), static_cast<corvel::IWindow*>(titleLine)})
    if (line) {
      line->setForegroundColor(fg);
      line->setBackgroundColor(bg);
    }
}

void ViewWindow::invalidate() {
  relayoutPending = true;
  if (view && ringNumber_) view->viewFlags1 |= VIEW1_LINES;
}

// ---- lines and layout ------------------------------------------------------------------------
void ViewWindow::updateLines() {
  if (!view) return;
  bool status, format, message, command;
  lineWanted(status, format, message, command);
  bool changed = false;
  // Collects the changes of all lines so that layout() runs at most once below, however many lines
  // come or go.
  auto apply = [&](auto* line, bool want) {
    if (line && line->isShown() != want) {
      line->setShown(want);
      changed = true;
    }
  };
  apply(statusLine, status);
  // Asked before apply, after which the shown state equals the wanted one and the change could no
  // longer be seen.
  if (formatLine && formatLine->isShown() != format) view->viewFlags0 |= VIEW0_CURSOR;
  apply(formatLine, format);
  if (messageLine && bars.messageBar == messageLine) apply(messageLine, message);
  if (commandLine && commandLine->isShown() != command) {
    commandLine->setShown(command);
    changed = true;
  }
  if (ringNumber_) {
    bool hadSelector = ringSelector && ringSelector->isShown();
    bool hadTitle = titleLine && titleLine->isShown();
    updateRingLines();
    if (hadSelector != (ringSelector && ringSelector->isShown()) || hadTitle != (titleLine && titleLine->isShown()))
      changed = true;
  }
  if (changed || relayoutPending) layout();
}

// Chooses one of three forms: the selector when it is switched on and the ring has more than one
// view, else a title line when another window with a view shares the parent, else neither. The
// caller must have checked that there is a view.
void ViewWindow::updateRingLines() {
  DocView* v = view;
  if (ringSelectorShown && v->hostWindowNext && v->hostWindowNext != v) {
    delete titleLine;
    titleLine = nullptr;
    if (!ringSelector) {
      ringSelector = new RingSelector(this, textWindow);
      ringSelector->setFont(textWindow->font());
      colourTitleLines(textWindow->hasFocus());
      relayoutPending = true;
    }
    fillingSelector = true;
    // The list is built again only when something marked it out of date; otherwise just the
    // selection moves. The ring is a circle through hostWindowNext, so the walk ends on coming
    // back to v. Names and views are added in pairs, which lets selectRingEntry use an entry's
    // index for views.
    if (relayoutPending) {
      relayoutPending = false;
      ringSelector->removeAll();
      ringSelector->views.clear();
      DocView* r = v;
      do {
        ringSelector->addAsLast(shortName(r));
        ringSelector->views.push_back(r);
        r = r->hostWindowNext;
      } while (r && r != v);
    }
    auto it = std::find(ringSelector->views.begin(), ringSelector->views.end(), v);
    if (it != ringSelector->views.end()) ringSelector->select(it - ringSelector->views.begin());
    fillingSelector = false;
    ringSelector->setShown(true);
    return;
  }
  // Emptied as well as hidden, so it keeps no pointers to views that may go away in the meantime.
  if (ringSelector && ringSelector->isShown()) {
    ringSelector->removeAll();
    ringSelector->views.clear();
    ringSelector->setShown(false);
  }
  bool second = false;
  for (ViewWindow* w : allWindows())
    if (w != this && w->view && w->parent() == parent()) second = true;
  if (second) {
    delete ringSelector;
    ringSelector = nullptr;
    if (!titleLine) {
      titleLine = new LineText(WID_TITLELINE, this, textWindow);
      titleLine->setFont(textWindow->font());
      colourTitleLines(textWindow->hasFocus());
    }
    titleLine->setText(shortName(v));
    titleLine->setShown(true);
  } else if (titleLine) {
    titleLine->setShown(false);
  }
}

void ViewWindow::selectRingEntry(long index) {
  // An index below 0, meaning nothing is selected, or one past the list is ignored, and the focus
  // stays where it is.
  if (!ringSelector || index < 0 || index >= static_cast<long>(ringSelector->views.size())) return;
  DocView* v = ringSelector->views[index];
  // The list may be older than the views in it, so the view is checked before it is used. Choosing
  // the view already shown, or one that is gone, just returns the focus to the text.
  if (v != view && CheckView(v) == 1 && v) {
    setView(v);
    qlsshow(v, nullptr);
  }
  if (textWindow) textWindow->setFocus();
}

void ViewWindow::setRingSelectorShown(bool on) {
  if (on == ringSelectorShown) return;
  ringSelectorShown = on;
  if (view) view->viewFlags1 |= VIEW1_LINES;
}

// Places the lines from both ends, and the text gets what remains between t and b. With a height
// of 400, a status line of 20, a command line of 26 and a horizontal bar of 16, t is 20 and b is
// 374; the text runs from 20 to 358 and the bar from 358 to 374.
void ViewWindow::layout() {
  relayoutPending = false;
  const corvel::ISize s = size();
  const int W = s.width;
  int t = 0, b = s.height;
  auto place = [](corvel::IWindow* w, const corvel::IRectangle& r) {
    // A window already in its place is not moved, which spares it a needless resize and repaint.
    if (w->rect() != r) w->moveSizeTo(r);
  };
  auto top = [&](corvel::IWindow* w, bool shown, int h) {
    if (!w || !shown) return;
    place(w, corvel::IRectangle(0, t, W, t + h));
    t += h;
  };
  top(ringSelector, ringSelector && ringSelector->isShown(), ringSelector ? ringSelector->lineHeight() : 0);
  top(titleLine, titleLine && titleLine->isShown(), titleLine ? titleLine->lineHeight() : 0);
  top(statusLine, statusLine && statusLine->isShown(), statusLine ? statusLine->lineHeight() : 0);
  top(formatLine, formatLine && formatLine->isShown(), formatLine ? formatLine->lineHeight() : 0);
  auto bottom = [&](corvel::IWindow* w, bool shown, int h) {
    if (!w || !shown) return;
    place(w, corvel::IRectangle(0, b - h, W, b));
    b -= h;
  };
  bottom(commandLine, commandLine && commandLine->isShown(), commandLine ? commandLine->lineHeight() : 0);
  bottom(messageLine, messageLine && messageLine->isShown(), messageLine ? messageLine->lineHeight() : 0);
  // A bar that is not needed, or that belongs to the host, gets 0 here, and the text then reaches
  // to the edge.
  verticalBarWidth = ownVerticalScrollBar && verticalBarNeeded ? corvel::IScrollBar::systemScrollBarWidth(true) : 0;
  horizontalBarHeight =
      ownHorizontalScrollBar && horizontalBarNeeded ? corvel::IScrollBar::systemScrollBarWidth(false) : 0;
  if (ownVerticalScrollBar) {
    place(ownVerticalScrollBar, corvel::IRectangle(W - verticalBarWidth, t, W, b - horizontalBarHeight));
    ownVerticalScrollBar->show(verticalBarNeeded);
  }
  // In a window smaller than its lines and bars the text area shrinks to nothing instead of
  // getting a negative size.
  corvel::IRectangle textRect(0, t, std::max(0, W - verticalBarWidth), std::max(t, b - horizontalBarHeight));
  if (view) view->viewFlags0 |= VIEW0_CURSOR;
  if (textWindow->rect() != textRect) {
    textWindow->moveSizeTo(textRect);
    if (view) textWindow->fitView(view);
    // During a resize the handler refreshes the text itself once the view has been filled for the
    // new size.
    if (!noTextRefresh) textWindow->refresh();
  }
  if (view) applypendingdisplay(view);
  if (ownHorizontalScrollBar) {
    place(ownHorizontalScrollBar,
          corvel::IRectangle(0, b - horizontalBarHeight, std::max(0, W - verticalBarWidth), b));
    ownHorizontalScrollBar->show(horizontalBarNeeded);
  }
}

// ---- what the refresh shows ----------------------------------------------------------------------
void ViewWindow::setTitleText(const char*) {
  // Built again here: the changed mark may have come or gone since the title was made.
  if (!view || !qulsettitle(view) || !view->windowTitle) return;
  std::string text = view->windowTitle;
  // The shared title bar is written only by the window that holds it. A title too wide for it is
  // shortened first; that cuts between separators, so an instance name at the front normally
  // survives and can be split off. "QE - a.txt" is set as "QE" and "a.txt", and a title without
  // that front goes in whole.
  if (titleTaken && bars.titleBar) {
    if (bars.titleBar->textWidth(text) > bars.titleBar->size().width) text = shortentitle(text);
    const std::string instance = rp && rp->instanceName ? rp->instanceName : "";
    if (text.compare(0, instance.size() + 3, instance + " - ") == 0)
      bars.titleBar->setText(instance, text.substr(instance.size() + 3));
    else
      bars.titleBar->setText(text, "");
  }
  // Taken from the full title, not from the text shortened for the bar, and shown whether or not
  // this window holds the title bar.
  const std::string shortText = shortName(view);
  if (ringSelector) {
    fillingSelector = true;
    for (size_t i = 0; i < ringSelector->views.size(); ++i)
      if (ringSelector->views[i] == view) {
        ringSelector->setItemText(static_cast<long>(i), shortText);
        ringSelector->select(static_cast<long>(i));
      }
    fillingSelector = false;
  } else if (titleLine) {
    titleLine->setText(shortText);
  }
}

void ViewWindow::updateStatusLine(int insertMode, int changes, int) {
  if (!statusLine || !view || !view->currentElement) return;
  statusLine->update(lextextnumber(view->document, view->currentElement),
                     std::max(1, static_cast<int>(view->cursorColumn)), insertMode, changes,
                     (view->viewFlags & VIEW_BROWSE) != 0);
}

void ViewWindow::updateFormatLine(int, int) {
  if (!formatLine || !view) return;
  // A double-byte character under the cursor takes two columns of the ruler.
  Element* e = view->currentElement;
  const int wide = e && view->cursorPosition >= 1 && lexelembytetype(e, view->cursorPosition) == 1 ? 2 : 1;
  formatLine->update(view->cursorColumn, view->prefixDisplayFormat.prefixWidth, view->horizontalOffset, wide);
}

// The window's own line takes the text in any case, a host's bar only while this window holds it,
// so windows in the background do not overwrite the message shown. Null clears the line.
void ViewWindow::setMessageText(const char* text) {
  if (!bars.messageBar) return;
  if (bars.messageBar == messageLine || messageBarTaken) bars.messageBar->setText(text ? text : "");
}

void ViewWindow::showToolBar() {
  if (!toolBarTaken) return;
  EditFrame* f = ringNumber_ ? editFrame() : nullptr;
  // The frame's tool bar is made on first need, and only by the window holding the tool bar's
  // place. Every window of the frame then gets the pointer, so that layoutBars can see that they
  // share it. Setting the show state to its present value applies it to the new bar.
  if (f && f->toolBarWanted() && !f->toolBar) {
    f->createToolBar();
    for (ViewWindow* w : allWindows())
      if (w->frame() == f) {
        w->bars.toolBar = f->toolBar;
        w->bars.flyOverHelp = f->flyOverHelp;
      }
    f->setToolShow(f->toolShow());
  }
  if (bars.toolBar && view) toolbarensure(bars.toolBar, view, bars.flyOverHelp);
}

void ViewWindow::completeActivate() {
  if (corvel::IWindow* f = frame()) f->show();
  // Cleared before the host is told, so a call of activate() from within the notification does not
  // start this again.
  activatePending = false;
  notifyhostactivate(view);
}

void ViewWindow::bringToFront() {
  if (!frame()) return;
  // A minimized frame is restored first, so that the text window is on the screen when it gets the
  // focus.
  if (auto* f = dynamic_cast<corvel::IFrameWindow*>(frame()); f && f->isMinimized()) f->restore();
  textWindow->setFocus();
}

void ViewWindow::activate() {
  if (activatePending) completeActivate();
}
