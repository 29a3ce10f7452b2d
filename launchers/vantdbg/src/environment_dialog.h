#pragma once
// The debugger environment dialog: the five settings the launcher hands to the debugger, read
// and stored under "Environment" in the toolset settings.
#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "corvel/event.h"
#include "corvel/frame.h"
#include "corvel/spin_handler.h"

namespace vantdbg {

class EnvironmentDialog : public corvel::IFrameWindow,
                          public corvel::ICommandHandler,
                          public corvel::ISelectHandler,
                          public corvel::IFocusHandler,
                          public corvel::ISpinHandler {
 public:
  explicit EnvironmentDialog(corvel::IWindow* owner);
  ~EnvironmentDialog() override;

  // Centres the dialog on the desktop when it does not lie wholly inside it, then shows it
  // modally; the modal result (1 OK, 2 Cancel).
  unsigned long show();

  int helpTopic() const { return helpTopic_; }

 protected:
  bool command(corvel::ICommandEvent& e) override;
  bool selected(corvel::IControlEvent& e) override;
  bool gotFocus(corvel::IFocusEvent& e) override;
  bool arrowUp(corvel::IControlEvent& e) override;
  bool arrowDown(corvel::IControlEvent& e) override;

 private:
  void loadSettings();
  bool checkValues();
  void saveEnvironmentSettings();
  void unmark(corvel::IWindow& control);

  corvel::IMultiCellCanvas canvas_;
  corvel::IStaticText updateLabel_, hostLabel_, pathLabel_, portLabel_, tabLabel_;
  corvel::ICheckBox update_;
  corvel::IEntryField host_, path_, port_;
  corvel::ISpinButton tab_;
  corvel::ISetCanvas buttons_;
  corvel::IPushButton ok_, cancel_, help_;
  corvel::IColor normalTab_, normalPort_;
  int helpTopic_ = 0;
};

}  // namespace vantdbg
