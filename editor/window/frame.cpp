// The frame of a ring: title bar, menu bar, the client canvas that holds the ring's view windows
// and, once wanted, the tool bar with its fly text and fly-over help.
#include "window/view_window.h"

#include "commands/handlers.h"
#include "commands/submit.h"
#include "model/internal.h"
#include "window/menu_build.h"
#include "window/standins.h"
#include "window/system.h"
#include "window/frame_services.h"
#include "window/toolbar.h"

#include <corvel/graphics.h>

namespace {
EditFrame* g_frames = nullptr;

bool editorDefault(uint32_t bit) { return rp && (rp->windowFlags & bit); }
}  // namespace

const ToolButton toolButtons[26] = {
    {1, 4001, 1500, 1540, true},   {2, 4002, 1501, 1541, false},  {3, 4006, 1502, 1542, false},
    {4, 4011, 1503, 1543, false},  {5, 4021, 1504, 1544, true},   {6, 4022, 1505, 1545, false},
    {7, 4023, 1506, 1546, false},  {8, 4024, 1507, 1547, false},  {9, 4025, 1508, 1548, false},
    {10, 4030, 1509, 1549, false}, {11, 4031, 1510, 1550, false}, {12, 4026, 1511, 1551, false},
    {31, 4162, 1525, 1565, true},  {13, 4171, 1512, 1552, true},  {14, 4172, 1513, 1553, false},
    {15, 4173, 1514, 1554, false}, {16, 4185, 1515, 1555, true},  {17, 4186, 1516, 1556, false},
    {18, 4124, 1517, 1557, true},  {19, 4260, 1518, 1558, false}, {20, 4261, 1519, 1559, false},
    {21, 4262, 1520, 1560, false}, {22, 4263, 1521, 1561, false}, {23, 4271, 1522, 1562, true},
    {24, 4272, 1523, 1563, false}, {25, 4273, 1524, 1564, false},
};

class EditFrame::Handlers {
 public:
  explicit Handlers(EditFrame* f) : close(f), frame(f), focus(f), title(f) {}
  // The close box closes every ring of the frame; a view that refuses keeps the frame open.
  struct Close : corvel::ICommandHandler {
    explicit Close(EditFrame* f) : f_(f) {}
    bool systemCommand(corvel::ICommandEvent& e) override {
      if (e.commandId() != corvel::ISystemCommand::close) return false;
      // Running jobs are asked about first (message 478): No keeps the frame and the jobs; Yes
      // ends every job, and their threads are waited for before a view they may use goes.
      if (lexjobcount() > 0) {
        if (!closealljobs()) return true;
        lexwaitjobs(kJobEndWait);
      }
      // A quit may take the frame and this handler with its last window: nothing of either is
      // used once the first ring has gone.
      std::vector<ViewWindow*> rings;
      for (ViewWindow* w : ViewWindow::all())
        if (w->frame() == f_ && w->ringNumber() && w->shownView()) rings.push_back(w);
      for (ViewWindow* w : rings)
        if (ViewWindow::exists(w) && w->shownView() && !quitRing(w)) break;
      if (!rings.empty()) qlsshow(nullptr, nullptr);
      return !rings.empty();
    }
    EditFrame* f_;
  } close;
  // Deactivation gives every ring window of the frame its inactive title colours.
  struct Frame : corvel::IFrameHandler {
    explicit Frame(EditFrame* f) : f_(f) {}
    bool deactivated(corvel::IFrameEvent&) override {
      for (ViewWindow* w : ViewWindow::all())
        if (w->ringNumber() && w->parent() == f_->clientCanvas) w->colourTitleLines(false);
      return false;
    }
    EditFrame* f_;
  } frame;
  // The client canvas passes the focus on to the text window of one of its view windows.
  struct Focus : corvel::IFocusHandler {
    explicit Focus(EditFrame* f) : f_(f) {}
    bool gotFocus(corvel::IFocusEvent& e) override {
      if (e.window() != f_->clientCanvas) return false;
      ViewWindow* start = ViewWindow::current() ? ViewWindow::current() : ViewWindow::first();
      ViewWindow* w = start;
      do {
        if (!w) break;
        if (w->parent() == f_->clientCanvas) {
          w->text()->setFocus();
          return true;
        }
        w = w->next();
      } while (w != start);
      return false;
    }
    EditFrame* f_;
  } focus;
  // A title bar of another width fits the title of the view that holds it again.
  struct Title : corvel::IResizeHandler {
    explicit Title(EditFrame* f) : f_(f) {}
    bool windowResize(corvel::IResizeEvent&) override {
      for (ViewWindow* w : ViewWindow::all())
        if (w->titleTaken && w->bars.titleBar == f_->titleBar && w->view && lexviewalive(w->view))
          w->view->viewFlags1 |= VIEW1_TITLE;
      return false;
    }
    EditFrame* f_;
  } title;
};

EditFrame::EditFrame() : corvel::IFrameWindow("Editor", 400), handlers_(new Handlers(this)) {
  handlers_->frame.handleEventsFor(this);
  handlers_->close.handleEventsFor(this);
  next_ = g_frames;
  g_frames = this;
  menuBar = new corvel::IMenuBar(this);
  installframemenus(this);
  titleBar = new corvel::ITitle(this, "Editor");
  handlers_->title.handleEventsFor(titleBar);
  clientCanvas = new corvel::ISplitCanvas(WID_CLIENTCANVAS, this, this);
  clientCanvas->setOrientation(editorDefault(WIN_SPLITHORIZ) ? corvel::ISplitCanvas::horizontalSplit
                                                             : corvel::ISplitCanvas::verticalSplit);
  handlers_->focus.handleEventsFor(clientCanvas);
  setClient(clientCanvas);
  quldeleteVANTmenu(menuBar);
  if (toolBarWanted()) {
    createToolBar();
    setToolShow(toolShow_);
  }
}

EditFrame::~EditFrame() {
  framegoing(this);
  ViewWindow::frameGoing(this);
  if (toolBar) toolbarreleasebar(toolBar);
  if (flyOverHelp && toolBar) flyOverHelp->stopHandlingEventsFor(toolBar);
  handlers_->focus.stopHandlingEventsFor(clientCanvas);
  delete clientCanvas;
  handlers_->title.stopHandlingEventsFor(titleBar);
  delete titleBar;
  delete flyOverHelp;
  delete flyText;
  delete toolBar;
  removeframemenus(this);
  delete menuBar;
  handlers_->frame.stopHandlingEventsFor(this);
  handlers_->close.stopHandlingEventsFor(this);
  delete handlers_;
  for (EditFrame** p = &g_frames; *p; p = &(*p)->next_)
    if (*p == this) {
      *p = next_;
      break;
    }
}

EditFrame* EditFrame::first() { return g_frames; }

bool EditFrame::toolBarWanted() const { return toolShow_ == 1 || (toolShow_ == 2 && editorDefault(WIN_TOOLSHOW)); }

void EditFrame::createToolBar() {
  if (toolBar) return;
  try {
    toolBar = new corvel::IToolBar(WID_TOOLBAR, this);
  } catch (const std::exception&) {
    toolBar = nullptr;
    return;
  }
  setToolView(toolView_);
  try {
    flyText = new corvel::IStaticText(WID_FLYTEXT, toolBar, toolBar);
    flyOverHelp = new corvel::IFlyOverHelpHandler(flyText, 100, 100);
    flyOverHelp->handleEventsFor(toolBar);
  } catch (const std::exception&) {
  }
  setHoverHelp(hoverHelp_);
  for (const ToolButton& b : toolButtons) {
    auto* button = new corvel::IToolBarButton(b.command, toolBar, quilrestext(b.textA));
    button->setAutoDeleteObject(true);
    if (corvel::IImage* image = getbitmap("QUILRES", static_cast<uint32_t>(b.bitmap))) button->setBitmap(*image);
    if (flyOverHelp) flyOverHelp->setHelpText(b.command, quilrestext(b.textA), quilrestext(b.textB));
    toolBar->addAsLast(button, b.group);
  }
}

void EditFrame::setToolShow(int mode) {
  toolShow_ = mode;
  if (!toolBar) return;
  if (toolBarWanted()) {
    toolBar->setLocation(corvel::IToolBar::aboveClient);
    toolBar->show();
  } else {
    toolBar->hide();
  }
}

void EditFrame::setToolView(int style) {
  toolView_ = style;
  if (!toolBar) return;
  int s = style ? style : static_cast<int>(rp ? (rp->windowFlags & WIN_TOOLVIEW) >> 7 : 1);
  toolBar->setButtonView(s == 2   ? corvel::IToolBar::textView
                         : s == 3 ? corvel::IToolBar::bitmapAndTextView
                                  : corvel::IToolBar::bitmapView);
}

void EditFrame::setHoverHelp(int mode) {
  hoverHelp_ = mode;
  if (!flyOverHelp) return;
  const bool on = mode == 1 || (mode == 2 && editorDefault(WIN_HOVERHELP));
  if (on != flyOverHelp->isEnabled()) flyOverHelp->enable(on);
}
