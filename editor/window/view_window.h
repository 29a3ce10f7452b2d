#pragma once
// The view window: one view shown in a canvas with its text window, the lines around it (status,
// format, message and command line, ring selector, title line) and the scroll bars, sharing the
// bars of its frame (menu bar, title bar, tool bar) with the other view windows of that frame.
// The screen refresh drives it through ViewWindowParts; every window is in one list, in order of
// creation, and one of them is current.
#include "quiledit/records.h"
#include "screen/text_window.h"
#include "window/view_text_window.h"

#include <corvel/canvas.h>
#include <corvel/controls.h>
#include <corvel/event.h>
#include <corvel/frame.h>
#include <corvel/menu.h>
#include <corvel/toolbar.h>

#include <string>
#include <vector>

class EditFrame;
class PlainTextWindow;
struct StatusLine;
struct FormatLine;

// Fixed ids of the view window's child windows.
enum : unsigned long {
  WID_RINGVIEW = 1, WID_STATUSLINE = 64, WID_FORMATLINE = 67, WID_MESSAGELINE = 68,
  WID_FLYTEXT = 69, WID_TEXTWINDOW = 70, WID_VSCROLL = 71, WID_HSCROLL = 72, WID_TOOLBAR = 73,
  WID_RINGSELECTOR = 74, WID_TITLELINE = 75, WID_COMMANDLINE = 76, WID_CLIENTCANVAS = 32776,
};

// A one-line text that gives a click to the text window; hidden, it takes no space.
class LineText : public corvel::IStaticText {
 public:
  LineText(unsigned long id, corvel::IWindow* parent, corvel::IWindow* textWindow);
  ~LineText() override;
  void setShown(bool on);
  bool isShown() const { return shown_; }
  int lineHeight() const;

 private:
  class Click;
  Click* click_;
  bool shown_ = false;
};

// The command line and the ring selector: editable boxes whose height is their entry field's.
class EditComboBox : public corvel::IComboBox {
 public:
  EditComboBox(unsigned long id, ViewWindow* owner, corvel::IWindow* textWindow);
  ~EditComboBox() override;
  void setShown(bool on);
  bool isShown() const { return shown_; }
  int lineHeight() const;

 protected:
  ViewWindow* owner_;
  corvel::IWindow* textWindow_;

 private:
  class Keys;
  Keys* keys_;
  bool shown_ = false;
};

class CommandLine : public EditComboBox {
 public:
  CommandLine(ViewWindow* owner, corvel::IWindow* textWindow);
  // Runs what was typed (Enter) and empties the line.
  void execute();
};

class RingSelector : public EditComboBox {
 public:
  RingSelector(ViewWindow* owner, corvel::IWindow* textWindow);
  std::vector<DocView*> views;  // the view of each entry, in list order
};

struct ViewWindow : public corvel::ICanvas, public ViewWindowParts {
  struct Bars {
    corvel::IMenuBar* menuBar = nullptr;
    corvel::IToolBar* toolBar = nullptr;
    corvel::IFlyOverHelpHandler* flyOverHelp = nullptr;
    corvel::ITitle* titleBar = nullptr;
    corvel::IScrollBar* verticalScrollBar = nullptr;
    corvel::IScrollBar* horizontalScrollBar = nullptr;
    corvel::IStaticText* messageBar = nullptr;
    corvel::IPopUpMenu* popUp = nullptr;  // none: the editor's own
  };
  ViewWindow(unsigned long id, corvel::IWindow* parent, const Bars& bars,
             const corvel::IRectangle& rect = corvel::IRectangle());
  ~ViewWindow() override;

  // The list of all view windows and the current one.
  static ViewWindow* first();
  static ViewWindow* current();
  static void setCurrent(ViewWindow* w);
  ViewWindow* next() const;
  ViewWindow* previous() const;
  static int count();
  // A copy of the list (it may change while the caller walks it), and whether w is in it.
  static std::vector<ViewWindow*> all();
  static bool exists(const ViewWindow* w);
  // An edit frame goes: every window lets go of the bars it held of that frame, so that later
  // paths find no bar rather than a freed one.
  static void frameGoing(const EditFrame* frame);

  void setView(DocView* v);
  void detachView(DocView* nextView);
  DocView* shownView() const { return view; }
  // The frame the window was made in; null once that frame has gone before the window.
  corvel::IWindow* frame() const;
  EditFrame* editFrame() const;
  PlainTextWindow* text() const { return textWindow; }

  // Bars: ownership follows the input focus.
  void layoutBars(bool force);
  void setMenuBar(corvel::IMenuBar* bar);
  void setToolBar(corvel::IToolBar* bar, corvel::IFlyOverHelpHandler* help);
  void setTitleBar(corvel::ITitle* bar);
  void releaseMenuBar();
  void textWindowFocused();

  // Lines and layout.
  void layout();
  void createStatusLine();
  void createFormatLine();
  void createMessageLine();
  void createCommandLine();
  int focusCommandLine();
  void colourTitleLines(bool active);
  void invalidate();

  // Rings.
  int ringNumber() const { return ringNumber_; }
  void setRingNumber(int n) { ringNumber_ = n; }
  bool isRingSelectorShown() const { return ringSelectorShown; }
  void setRingSelectorShown(bool on);
  void selectRingEntry(long index);
  void setActivatePending() { activatePending = true; }
  bool isActivatePending() const { return activatePending; }
  void completeActivate();
  void bringToFront();

  // The pop-up menu (window/popup_menu.cpp): the document's POPUPINIT commands run, then the
  // menu opens at the pointer; 1 when it was shown. Null gives the window the editor's own.
  virtual int showPopUpMenu();
  void setPopUp(corvel::IPopUpMenu* menu);

  // Scroll bars.
  bool setVerticalBarNeeded(bool on);
  bool setHorizontalBarNeeded(bool on);
  void scrollAction(int kind, corvel::IScrollBar* bar, long position);
  corvel::IScrollBar* verticalScrollBar() const;
  corvel::IScrollBar* horizontalScrollBar() const;

  // ViewWindowParts: what the screen refresh asks of the window.
  void setTitleText(const char* title) override;
  void bindMenus() override;
  void showToolBar() override;
  void updateLines() override;
  void updateStatusLine(int insertMode, int changes, int readOnly) override;
  void updateFormatLine(int leftColumn, int width) override;
  void setMessageText(const char* text) override;
  void fitScrollBars() override;
  void updateScrollBars() override;
  void activate() override;

  // The window's parts, for the layer's own use and its tests.
  DocView* view = nullptr;
  PlainTextWindow* textWindow = nullptr;
  LineText* messageLine = nullptr;
  StatusLine* statusLine = nullptr;
  FormatLine* formatLine = nullptr;
  LineText* titleLine = nullptr;
  RingSelector* ringSelector = nullptr;
  CommandLine* commandLine = nullptr;
  corvel::IScrollBar* ownVerticalScrollBar = nullptr;
  corvel::IScrollBar* ownHorizontalScrollBar = nullptr;
  corvel::IPopUpMenu* ownPopUp = nullptr;  // made from the template when the host gave none
  corvel::IWindow* popUpOwner = nullptr;   // where the pop-up's notices and commands arrive
  bool pointerSaved = false;               // the text window's pointer while the pop-up is open
  corvel::IWindow::Pointer savedPointer = corvel::IWindow::Pointer::arrow;
  struct PopUpHandlers* popUpHandlers = nullptr;
  Bars bars;
  bool menuBarTaken = false, titleTaken = false, frameTaken = false, toolBarTaken = false,
       scrollBarsTaken = false, messageBarTaken = false;
  bool verticalBarNeeded = false, horizontalBarNeeded = false;
  int verticalBarWidth = 0, horizontalBarHeight = 0;
  bool thumbTracking = false, noTextRefresh = false;
  bool ringSelectorShown = false, relayoutPending = false, activatePending = false;
  bool fillingSelector = false;

 private:
  class Handlers;
  Handlers* handlers_;
  struct ViewCommandHandlers* commands_ = nullptr;
  corvel::IWindow* frame_ = nullptr;
  corvel::IWindow* menuFrame_ = nullptr;
  int ringNumber_ = 0;
  void createPopUp();
  void dropPopUp();
  void lineWanted(bool& status, bool& format, bool& message, bool& command) const;
  void updateRingLines();
};

// The text window of a view window (window/view_text_window.h).
class PlainTextWindow : public ViewTextWindow {
 public:
  using ViewTextWindow::ViewTextWindow;
};

// The top-level window of a ring: menu bar, title bar, client canvas and, once wanted, the tool
// bar with its fly text.
class EditFrame : public corvel::IFrameWindow {
 public:
  EditFrame();
  ~EditFrame() override;
  static EditFrame* first();  // newest first
  EditFrame* nextFrame() const { return next_; }

  void createToolBar();
  void setToolShow(int mode);
  void setToolView(int style);
  void setHoverHelp(int mode);
  int toolShow() const { return toolShow_; }
  int toolView() const { return toolView_; }
  int hoverHelp() const { return hoverHelp_; }
  bool toolBarWanted() const;

  corvel::IMenuBar* menuBar = nullptr;
  corvel::IToolBar* toolBar = nullptr;
  corvel::IFlyOverHelpHandler* flyOverHelp = nullptr;
  corvel::IStaticText* flyText = nullptr;
  corvel::ISplitCanvas* clientCanvas = nullptr;
  corvel::ITitle* titleBar = nullptr;

 private:
  class Handlers;
  Handlers* handlers_;
  EditFrame* next_ = nullptr;
  int toolView_ = 0, toolShow_ = 2, hoverHelp_ = 2;
};

// The built-in tool bar buttons: bitmap, command id and the two text numbers.
struct ToolButton {
  int bitmap;
  unsigned long command;
  unsigned long textA, textB;
  bool group;
};
extern const ToolButton toolButtons[26];

// Vertical scroll bar scaling: platform positions go up to 32767.
struct ScrollScale {
  long factor;  // d
  long high;
};
ScrollScale verticalscale(long visibleElements);
// The visible ordinal a released drag of the vertical box to `position` asks for.
long verticaldragtarget(long visibleElements, long high, long position);

// A title that does not fit: its text up to the first separator, "...", and from the last on.
std::string shortentitle(const std::string& title);

// Ring windows: the window layer's side of the ring commands (firstRing and quitRing are in
// window/standins.h).
ViewWindow* nextRing(ViewWindow* w);
ViewWindow* previousRing(ViewWindow* w);
ViewWindow* findRing(int number);
// Installs the ring windows and the SET/QUERY window link; removes them again.
void installringwindows();
void removeringwindows();
