#pragma once
// The base of every editor dialog, exported for plug-ins (C++ only, over the window layer) that is put together control by control: construction,
// the row of standard buttons, placement on the screen, OK, Cancel and dismissal. A concrete
// dialog supplies its controls (createControls), its values (loadValues, ending with
// finishLoad), its first focus (prepare) and its OK action (ok).
#include <corvel/canvas.h>
#include <corvel/controls.h>
#include <corvel/event.h>
#include <corvel/frame.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The flags of the standard button set and the window ids of their buttons.
enum : uint64_t {
  DLG_OK = 0x1, DLG_CANCEL = 0x200, DLG_HELP = 0x400, DLG_STANDARD = 0x601,
};
constexpr unsigned long kDialogClientId = 32776, kButtonRowId = 100, kLabelId = 9999;

// One button of a set: its window id (= command id) and the resource text of its label.
struct DialogButton {
  unsigned long id;
  unsigned long textId;
};
// The buttons a set makes, in their order; `okTextId` labels OK.
std::vector<DialogButton> dialogbuttons(uint64_t set, unsigned long okTextId);

// Where a dialog goes: its client area's corner a quarter of the desktop in from its corner (25,
// 25 without a desktop), then the frame moved back onto the desktop when it reaches past it.
corvel::IPoint dialogclientcorner(const corvel::ISize* desktop);
// The frame's position kept on the desktop: frame at `position` of `size` on `desktop`.
corvel::IPoint dialogkeptondesktop(corvel::IPoint position, corvel::ISize size,
                                   corvel::ISize desktop);

// The row of push buttons at the foot of a dialog.
class ButtonRow : public corvel::ISetCanvas {
 public:
  ButtonRow(corvel::IWindow* parent, uint64_t set, unsigned long okTextId);
  // The button of a window id, or none.
  corvel::IPushButton* button(unsigned long id) const;

 private:
  std::vector<std::unique_ptr<corvel::IPushButton>> buttons_;
};

class EditorDialog : public corvel::IFrameWindow {
 public:
  // The title is resource text `titleId`, or the text given.
  EditorDialog(unsigned long dialogId, unsigned long titleId, corvel::IWindow* owner);
  EditorDialog(unsigned long dialogId, const std::string& title, corvel::IWindow* owner);
  ~EditorDialog() override;

  virtual void dismiss(unsigned long result);
  virtual void createControls() {}
  virtual void loadValues() { finishLoad(nullptr); }
  // Sizes the dialog to its client canvas and places it.
  virtual void position();
  virtual bool ok(corvel::ICommandEvent&) { return false; }
  virtual void prepare() { setFocus(); }
  virtual bool cancel();

  // OK 1, Cancel 2 (or the system close command); other ids are the dialog's own or nobody's.
  virtual bool command(corvel::ICommandEvent& event);
  bool systemCommand(corvel::ICommandEvent& event);

  corvel::IMultiCellCanvas* clientCanvas() { return &client_; }

 protected:
  // The standard tail of loadValues: without a help window the Help button is disabled; the
  // client canvas becomes the frame's client and the dialog is placed.
  void finishLoad(ButtonRow* buttons);

 private:
  class Commands : public corvel::ICommandHandler {
   public:
    explicit Commands(EditorDialog* d) : dialog_(d) {}

   protected:
    bool command(corvel::ICommandEvent& e) override { return dialog_->command(e); }
    bool systemCommand(corvel::ICommandEvent& e) override { return dialog_->systemCommand(e); }

   private:
    EditorDialog* dialog_;
  };
  class Exceptions : public corvel::IWindow::ExceptionFn {
   public:
    bool handleException(const std::exception& exc, corvel::IEvent& event) override;
  };

  // The Help button and F1 in the dialog: the dialog's own help panel.
  class Help : public corvel::IHelpHandler {
   public:
    explicit Help(EditorDialog* d) : dialog_(d) {}

   protected:
    bool help(corvel::IControlEvent& e) override;

   private:
    EditorDialog* dialog_;
  };

  Commands commands_;
  Help help_;
  corvel::IMultiCellCanvas client_;
  Exceptions exceptions_;
  corvel::IWindow::ExceptionFn* previous_ = nullptr;
};

// Whether the editor has a help window (set up with the event window).
bool editorhashelpwindow();
// The help panel of the editor's dialog `dialogId`; 0 for a dialog without one of its own (its
// help is the general help).
int dialoghelppanel(unsigned long dialogId);
