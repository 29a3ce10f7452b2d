// The frame every prompter dialog is built from: a modal frame with the client grid, the
// information area at its foot and the hooks a dialog overrides to react to its controls; the
// event adapters that turn the window layer's notices into those hooks; the two kinds of
// sub-canvas dialogs group controls on; and the three-state check box of the yes / no /
// command-default keywords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/dialog_controls.h"
#include "corvel/event.h"
#include "corvel/frame.h"
#include "corvel/toolbar.h"
#include "prompters/message.h"

namespace prompters {

class PromptDialog;

// What a dialog needs of its prompter library.
struct DialogLibrary {
  const char* resourceLibrary;  // holds the dialog texts, "ZRNRIBNR"
  MessageSource messages;
  // Whether the dialogs switch the resource library themselves when shown again and give the
  // remembered one back when deleted; the RPG prompter leaves that to its entry.
  bool dialogsKeepResourceLibrary = true;
};

// The prompter's help: panels by id from the prompter's help file; a dialog's window id is
// also its help panel. Attached once per call by the entry's window side.
class PromptHelp {
 public:
  PromptHelp(std::string helpFile, std::string title);
  // False when the help file cannot be found or read.
  bool attach();
  bool attached() const { return attached_; }
  bool hasPanel(unsigned long panel) const;
  std::string panelText(unsigned long panel) const;
  // Shows a panel over the window (a box with the panel text).
  void show(corvel::IWindow* over, unsigned long panel) const;

  // The help of the call in progress, or null.
  static PromptHelp* current();
  static void setCurrent(PromptHelp* help);

 private:
  std::string file_, title_;
  bool attached_ = false;
  std::vector<std::pair<unsigned long, std::string>> panels_;
};

// Turns the layer's notices into calls of a dialog's hooks.
class PromptEventAdapter {
 public:
  // `withCommands`: also the command and fly-over help handlers (the client canvas's adapter);
  // a sub-canvas's adapter watches selections, edits and focus only.
  PromptEventAdapter(PromptDialog* owner, corvel::IInfoArea* info, bool withCommands);
  ~PromptEventAdapter();
  PromptEventAdapter(const PromptEventAdapter&) = delete;
  PromptEventAdapter& operator=(const PromptEventAdapter&) = delete;

  void handleEventsFor(corvel::IWindow* window);
  void stopHandlingEventsFor(corvel::IWindow* window);
  // Registers the long text the information area shows while the pointer rests on a control.
  void setFlyOverText(unsigned long windowId, const std::string& flyText, const std::string& longText);
  corvel::IFlyOverHelpHandler* flyOver() { return flyOver_.get(); }
  PromptDialog* owner() const { return owner_; }

 private:
  class Commands;
  class Selections;
  class Edits;
  class Focus;
  PromptDialog* owner_;
  std::unique_ptr<Commands> commands_;
  std::unique_ptr<Selections> selections_;
  std::unique_ptr<Edits> edits_;
  std::unique_ptr<Focus> focus_;
  std::unique_ptr<corvel::IFlyOverHelpHandler> flyOver_;
};

class PromptDialog : public corvel::IFrameWindow {
 public:
  // The context block (the prompter's static block, copied whole at construction and written
  // back by Cancel) is handed by address and size. A title id of 0 leaves the title empty.
  PromptDialog(unsigned long windowId, corvel::IWindow* owner, const DialogLibrary& library,
               void* context, std::size_t contextSize, unsigned long titleId,
               const corvel::IRectangle& rect = corvel::IRectangle());
  ~PromptDialog() override;

  // Hooks. onOk and onCancel end the modal run with 1 and 2 (Cancel first writes the context
  // block back); the others answer whether they handled the notice.
  virtual void setTitleResource(unsigned long stringId);
  virtual void onOk(corvel::ICommandEvent& event);
  virtual void onCancel(corvel::ICommandEvent& event);
  virtual bool onCommand(corvel::ICommandEvent& event);
  virtual bool onEdit(corvel::IControlEvent& event);
  virtual bool onFocus(corvel::IEvent& event, bool gained);
  virtual bool onSelected(corvel::IControlEvent& event);
  virtual bool onEnter(corvel::IControlEvent& event);
  // A ThreeStateCheckBox of this dialog changed.
  virtual void onThreeState(corvel::IControlEvent& event);

  // Showing again after a hide makes the prompter's resource library current and clears the
  // status line; hiding makes the remembered one current again.
  PromptDialog& show(bool visible = true);
  PromptDialog& hide() { return show(false); }

  corvel::IMultiCellCanvas& clientCanvas() { return *client_; }
  corvel::IInfoArea& infoArea() { return *info_; }
  PromptEventAdapter& adapter() { return *adapter_; }
  const DialogLibrary& library() const { return library_; }
  corvel::IWindow* ownerWindow() const { return owner_; }
  const std::string& fontName() const { return fontName_; }
  int fontPointSize() const { return fontSize_; }

  // A label's or button's text from the prompter's resource library.
  static std::string text(unsigned long stringId);

  // The steps a derived dialog ends its construction with: the dialog font on the client
  // canvas, the client grid's margins (column 1 and `lastColumn` + 1, row 1 and `lastRow` + 1,
  // 10 pixels; column 6 an expandable 10 pixels) and the frame sized to the canvas.
  void finishLayout(unsigned long lastColumn, unsigned long lastRow);

  // Shows a message of the prompter with this dialog as owner.
  int message(uint32_t number, uint32_t helpPanel, uint32_t style = kStyleError,
              std::string_view insert = {}, const char* file = __builtin_FILE(),
              int line = __builtin_LINE());

 private:
  const DialogLibrary& library_;
  std::unique_ptr<corvel::IInfoArea> info_;
  std::string rememberedLibrary_;
  std::unique_ptr<corvel::IMultiCellCanvas> client_;
  void* context_;
  std::vector<unsigned char> contextCopy_;
  corvel::IWindow* owner_;
  std::unique_ptr<corvel::ITitle> title_;
  std::unique_ptr<PromptEventAdapter> adapter_;
  class Help;
  std::unique_ptr<Help> help_;
  class CloseBox;
  std::unique_ptr<CloseBox> closeBox_;
  uint32_t resourceActive_ = 0;
  std::string fontName_;
  int fontSize_ = 8;
};

// A grid canvas of a dialog; selections, edits and focus changes of its controls reach the
// dialog's hooks.
class PromptGridCanvas : public corvel::IMultiCellCanvas {
 public:
  PromptGridCanvas(unsigned long id, PromptDialog* dialog, corvel::IWindow* parent);
  ~PromptGridCanvas() override;

 private:
  PromptEventAdapter adapter_;
};

// A row of push buttons of a dialog.
class PromptButtonCanvas : public corvel::ISetCanvas {
 public:
  PromptButtonCanvas(unsigned long id, PromptDialog* dialog, corvel::IWindow* parent);
  ~PromptButtonCanvas() override;

 private:
  PromptEventAdapter adapter_;
};

// The bottom row of a dialog: OK (the default push button; command 1 in most dialogs), the
// dialog's own buttons, Cancel (command 2 in most) and Help (the help style: it asks for the dialog's help). In a
// secondary dialog the row has no margin and OK is 90 pixels wider than it needs.
class PromptButtonRow {
 public:
  struct Button {
    unsigned long id, stringId;
  };
  PromptButtonRow(PromptDialog* dialog, corvel::IWindow* parent, unsigned long canvasId,
                  Button ok, std::initializer_list<Button> own, Button cancel, Button help,
                  bool secondary);
  ~PromptButtonRow();

  PromptButtonCanvas& canvas() { return *canvas_; }
  corvel::IPushButton& ok() { return *ok_; }
  corvel::IPushButton& own(std::size_t i) { return *own_.at(i); }

 private:
  std::unique_ptr<PromptButtonCanvas> canvas_;
  std::unique_ptr<corvel::IPushButton> ok_;
  std::vector<std::unique_ptr<corvel::IPushButton>> own_;
  std::unique_ptr<corvel::IPushButton> cancel_, help_;
};

// Hands the selections of the controls it watches to a routine of the dialog.
class SelectionRelay : public corvel::ISelectHandler {
 public:
  explicit SelectionRelay(std::function<void(corvel::IControlEvent&)> routine)
      : routine_(std::move(routine)) {}

 protected:
  bool selected(corvel::IControlEvent& e) override {
    routine_(e);
    return true;
  }

 private:
  std::function<void(corvel::IControlEvent&)> routine_;
};

// The check box of a yes / no keyword: unchecked 0, checked 1, indeterminate 2 (the command's
// default). Each change reaches the dialog's onThreeState.
class ThreeStateCheckBox : public corvel::I3StateCheckBox {
 public:
  ThreeStateCheckBox(PromptDialog* dialog, unsigned long id, corvel::IWindow* parent,
                     corvel::IWindow* owner, const corvel::IRectangle& rect = corvel::IRectangle(),
                     Style style = visible | tabStop);
  ~ThreeStateCheckBox() override;

 private:
  class Changes;
  std::unique_ptr<Changes> changes_;
};

}  // namespace prompters
