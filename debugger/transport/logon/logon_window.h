// The logon window: a modal dialog that asks for host, user and password when the back end has
// no cached logon, and writes what the user confirms into the machine. It runs on a thread of
// its own while the connecting thread waits (`logon`); Cancel ends the whole process through
// endProcess (process_end.h) after telling a waiting launcher through "DBGSEM02".
//
// Its texts (window, labels, buttons) come by resource id from the resource file "KPBDRC.MSG"
// beside the libraries; the messages from the engine's message handler.
#pragma once

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/event.h"
#include "corvel/frame.h"

#include <memory>
#include <string>

class LogonMachine;
class ADialogBase;

// Forwards the button, selection and enter events of a window to its dialog.
class ADialogBaseHandler {
 public:
  explicit ADialogBaseHandler(ADialogBase* dialog);
  ADialogBaseHandler& handleEventsFor(corvel::IWindow* window);

 private:
  struct Commands : corvel::ICommandHandler {
    ADialogBase* dialog;
    bool command(corvel::ICommandEvent& e) override;
    bool systemCommand(corvel::ICommandEvent& e) override;
  } commands_;
  struct Selections : corvel::ISelectHandler {
    ADialogBase* dialog;
    bool selected(corvel::IControlEvent& e) override;
    bool enter(corvel::IControlEvent& e) override;
  } selections_;
};

// A dialog frame with a grid client; canvases placed in it forward their events to it as well.
class ADialogBase : public corvel::IFrameWindow {
 public:
  class AMultiCellCanvas : public corvel::IMultiCellCanvas {
   public:
    AMultiCellCanvas(unsigned long id, ADialogBase* dialog, corvel::IWindow* parent);
   private:
    ADialogBaseHandler handler_;
  };
  class ADlgSetCanvas : public corvel::ISetCanvas {
   public:
    ADlgSetCanvas(unsigned long id, ADialogBase* dialog, corvel::IWindow* parent);
   private:
    ADialogBaseHandler handler_;
  };

  // titleId 0: no title text.
  ADialogBase(unsigned long dialogId, corvel::IWindow* owner, unsigned long titleId,
              const corvel::IRectangle& rect = corvel::IRectangle());
  ~ADialogBase() override;

  virtual void setTitleText(const std::string& text);
  // Nonzero when handled.
  virtual int processPushButton(corvel::ICommandEvent& event);
  virtual int processSelectionEnter(corvel::IControlEvent& event);
  virtual int processSelection(corvel::IControlEvent& event);
  // The frame's close box; not handled here.
  virtual int processClose(corvel::ICommandEvent& event);

  // Centred on the desktop when it does not lie wholly within it, then shown modally.
  unsigned long showModally();

  AMultiCellCanvas& grid() { return *grid_; }

 private:
  ADialogBaseHandler frameHandler_;  // the close box speaks to the frame itself
  std::unique_ptr<AMultiCellCanvas> grid_;
};

class Aid_logonDialog : public ADialogBase {
 public:
  enum : unsigned long {
    dialogId = 2000, titleId = 2000,
    userField = 3000, passwordField = 3010, hostField = 3020,
    userLabel = 3030, passwordLabel = 3040, hostLabel = 3050,
    okButton = 1, cancelButton = 2, helpButton = 3,
  };
  Aid_logonDialog(corvel::IWindow* owner, LogonMachine* backend);
  ~Aid_logonDialog() override;

  int processPushButton(corvel::ICommandEvent& event) override;
  // The close box cancels, as the Cancel button does.
  int processClose(corvel::ICommandEvent& event) override;

 private:
  void cancel();
  LogonMachine* backend_;
  ADlgSetCanvas userRow_, passwordRow_, hostRow_, buttonRow_;
  corvel::IStaticText userText_, passwordText_, hostText_;
  corvel::IEntryField user_, password_;
  corvel::IComboBox host_;
  corvel::IPushButton ok_, cancel_, help_;
};

// The window that owns and shows the logon dialog while it is constructed.
class LogonWin : public corvel::IFrameWindow {
 public:
  enum : unsigned long { windowId = 4096 };
  LogonWin(unsigned long windowId, LogonMachine* backend);
};

// Thread function of the logon window: the argument is the back end's LogonMachine.
void logon(void* backend);
// The same with another resource file (a test's missing one).
void logonWithResources(LogonMachine* backend, const char* resourceFile);

// A text of the logon resources by id; empty when the file or the id is missing.
std::string logonResourceText(unsigned long id);
