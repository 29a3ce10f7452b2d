// The classes a host program embeds the editor with: `IQuilInstance` starts an editor
// instance, `IQuilView` is one view of a document with its commands and queries, `IQuilWindow`
// shows a view inside one of the host's windows, and `IQuil` is a window and its view at once.
// Every operation ends in the editor's command interpreter and view machinery; they run on the
// thread that started the editor (the host's window thread).
#pragma once

#include "quiledit/records.h"

#include <corvel/canvas.h>
#include <corvel/color.h>
#include <corvel/controls.h>
#include <corvel/frame.h>
#include <corvel/menu.h>
#include <corvel/notifier.h>
#include <corvel/toolbar.h>

#include <cstdint>
#include <string>
#include <vector>

class IQuilWindow;

class IQuilInstance {
 public:
  explicit IQuilInstance(const char* instanceName);
  virtual ~IQuilInstance();
  // Called for every instance, newest first, after the editor has made a view.
  virtual void viewCreated();
  // Views made while it is set get no window of their own.
  static void setNoWindowCreate(int on);

  IQuilInstance(const IQuilInstance&) = delete;
  IQuilInstance& operator=(const IQuilInstance&) = delete;

  static IQuilInstance* pTop;  // the newest instance
  IQuilInstance* next = nullptr;
};

class IQuilView : public corvel::IStandardNotifier {
 public:
  // Option bits of the opening constructor; only the first word is used.
  struct ProfileOpts {
    uint32_t word[2] = {0, 0};
    ProfileOpts() = default;
    explicit ProfileOpts(uint32_t first) : word{first, 0} {}
    ProfileOpts operator|(const ProfileOpts& o) const { return ProfileOpts(word[0] | o.word[0]); }
    bool has(const ProfileOpts& o) const { return (word[0] & o.word[0]) != 0; }
  };
  static const ProfileOpts asis, noprofile, noprofsys, classDefaultProfileOpts;
  static ProfileOpts currentDefaultProfileOpts;

  static const char* const focusId;
  static const char* const dirtyId;
  static const char* const renamedId;
  static const char* const quitViewId;

  // Opens `file` (QL) with the options and shows its new view in `window` when one is given.
  IQuilView(const char* file, IQuilWindow* window = nullptr, const char* docType = nullptr,
            const ProfileOpts options = currentDefaultProfileOpts, const char* lb = nullptr,
            int nfl = 0, const char* pf = nullptr, const char* pt = nullptr);
  // The current view of the current document.
  explicit IQuilView(IQuilWindow* window);
  // A new view of the other's document; without a window it is the copy constructor, so a copy
  // never shares the other's view.
  IQuilView(const IQuilView& other, IQuilWindow* window = nullptr);
  IQuilView& operator=(const IQuilView& other);
  ~IQuilView() override;

  // Called when the view's window is activated, while activation is enabled.
  virtual void activate();

  // A command line without synonyms, or one command with its parameters; the result is
  // lasterror(), -5 for a view that is gone.
  IQuilView& doit(const char* line);
  IQuilView& doit(const char* command, const char* parameters);
  static int quilDoit(const char* line);
  static int quilDoit(const char* command, const char* parameters);
  // The value of a QUERY item (the reply without the echoed name).
  IQuilView& query(const char* item, std::string& answer);
  static void quilQuery(const char* item, std::string& answer);

  IQuilView& resetView();
  IQuilView& setView();
  IQuilView& setwindow(IQuilWindow* window);
  static IQuilView* currentView();
  IQuilWindow* quilWindow();

  int lasterror() const { return lasterror_; }
  int isActivateEnabled() const { return activateEnabled_; }
  IQuilView& setActivateEnable(int on) {
    activateEnabled_ = on;
    return *this;
  }
  int isQuitDisabled() const { return quitDisabled_; }
  IQuilView& setQuitDisable(int on) {
    quitDisabled_ = on;
    return *this;
  }
  int isAutoDeleteObject() const { return autoDelete_; }
  // Auto-delete can only be turned on.
  IQuilView& setAutoDeleteObject(int);
  static ProfileOpts defaultProfileOpts();
  static void setDefaultProfileOpts(ProfileOpts options);
  // The instance name (at most 32 characters); none restores "Editor".
  static void setInstance(const char* name);

  DocView* docView() const { return view_; }

  // The editor's side: the view ends (its object hears quitViewId and is deleted when it is
  // auto-delete), its document's changed mark or name changed.
  static void viewEnds(DocView* view);
  static void notify(DocView* view, const char* id);

 private:
  void attach(DocView* view, IQuilWindow* window);
  DocView* view_ = nullptr;
  int32_t lasterror_ = 0;
  int32_t autoDelete_ = 0;
  int32_t quitDisabled_ = 0;
  int32_t activateEnabled_ = 0;
};

struct ViewWindow;

// A help request that the host's help window did not know (its "subitem not found"): general or
// keys help for a window, help for another window, or help for a menu item.
struct IQuilHelpRequest {
  enum Kind { general, keys, window, menuItem };
  Kind kind = general;
  unsigned long windowId = 0;  // the window asked about (general, keys, window)
  corvel::IWindow* control = nullptr;
  unsigned long item = 0;      // the menu item (menuItem)
};

class IQuilWindow : public corvel::ICanvas {
 public:
  IQuilWindow(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner,
              corvel::IPopUpMenu* popUp = nullptr, corvel::IMenuBar* menuBar = nullptr,
              corvel::IToolBar* toolBar = nullptr, corvel::IFlyOverHelpHandler* flyOver = nullptr,
              corvel::ITitle* title = nullptr, int border = 0,
              corvel::IScrollBar* horizontal = nullptr, corvel::IScrollBar* vertical = nullptr,
              corvel::IStaticText* messageBar = nullptr,
              const corvel::IRectangle& rect = corvel::IRectangle(),
              const corvel::ICanvas::Style& style = corvel::ICanvas::classDefaultStyle);
  ~IQuilWindow() override;

  // The text window of the view window.
  corvel::IWindow* clientWindow();
  static IQuilWindow* quilWindowFromClient(corvel::IWindow* client);
  IQuilWindow& setMousePointer(corvel::IWindow::Pointer pointer);
  corvel::IWindow::Pointer mousePointer() const { return pointer_; }
  IQuilWindow& setHorizontalScrollBar(corvel::IScrollBar* bar);
  IQuilWindow& setVerticalScrollBar(corvel::IScrollBar* bar);
  IQuilWindow& setMessageBar(corvel::IStaticText* bar);
  IQuilWindow& setToolBar(corvel::IToolBar* bar, corvel::IFlyOverHelpHandler* help);
  IQuilWindow& setMenuBar(corvel::IMenuBar* bar);
  IQuilWindow& setPopUp(corvel::IPopUpMenu* menu);
  IQuilWindow& setTitleBar(corvel::ITitle* title);
  // Sizes the view window to the canvas, one pixel in on every side with a border.
  IQuilWindow& showBorder(int on);
  // Hands the host's palette to the editor's text device: the views paint with it, and the
  // editor builds no palette of its own while it is there. An empty palette gives it back.
  IQuilWindow& setPalette(const std::vector<corvel::IColor>& palette);
  // Answers a help request the host's help window did not know: 1 when the editor showed help
  // for it (the view window's own help, panel 16000 for general or keys help on the text
  // window, a menu item's panel), 0 when it is not the editor's.
  int showQuilHelp(const IQuilHelpRequest& request);

  ViewWindow* viewWindow() const { return viewWindow_; }
  corvel::IPopUpMenu* popUpMenu() const { return popUp_; }

 private:
  friend class QuilWindowSizer;
  ViewWindow* viewWindow_ = nullptr;
  corvel::IHandler* sizer_ = nullptr;
  corvel::IPopUpMenu* popUp_ = nullptr;
  corvel::IWindow::Pointer pointer_ = corvel::IWindow::Pointer::text;
  int border_ = 0;
};

class IQuil : public IQuilWindow, public IQuilView {
 public:
  // The window, showing a new view of the given view's document.
  IQuil(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner, IQuilView& view,
        corvel::IPopUpMenu* popUp = nullptr, corvel::IMenuBar* menuBar = nullptr,
        corvel::IToolBar* toolBar = nullptr, corvel::IFlyOverHelpHandler* flyOver = nullptr,
        corvel::ITitle* title = nullptr, int border = 0, corvel::IScrollBar* horizontal = nullptr,
        corvel::IScrollBar* vertical = nullptr, corvel::IStaticText* messageBar = nullptr,
        const corvel::IRectangle& rect = corvel::IRectangle(),
        const corvel::ICanvas::Style& style = corvel::ICanvas::classDefaultStyle);
  // The window, showing the file opened in it.
  IQuil(unsigned long id, corvel::IWindow* parent, corvel::IWindow* owner,
        corvel::IPopUpMenu* popUp, corvel::IMenuBar* menuBar, corvel::IToolBar* toolBar,
        corvel::IFlyOverHelpHandler* flyOver, corvel::ITitle* title, int border,
        corvel::IScrollBar* horizontal, corvel::IScrollBar* vertical,
        corvel::IStaticText* messageBar, const corvel::IRectangle& rect,
        const corvel::ICanvas::Style& style, const char* file, const char* docType = nullptr,
        const IQuilView::ProfileOpts options = IQuilView::currentDefaultProfileOpts,
        const char* lb = nullptr, int nfl = 0, const char* pf = nullptr, const char* pt = nullptr);
  ~IQuil() override;
};
