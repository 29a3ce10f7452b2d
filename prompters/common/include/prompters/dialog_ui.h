// The window side of a prompter's entry: the resource library, the prompter's help and the
// modal run of its main dialog.
#pragma once

#include <memory>
#include <string>

#include "corvel/application.h"
#include "corvel/dialogs.h"
#include "corvel/resources.h"
#include "prompters/dialog.h"
#include "prompters/entry.h"

namespace prompters {

// MainDialog is built from (owner window, context block).
template <class Record, class MainDialog>
class MainDialogUi : public PromptUi<Record> {
 public:
  using Run = typename PromptUi<Record>::Run;

  std::string userResourceLibrary() override { return corvel::IResourceLibrary::userResourceLibrary(); }
  bool setUserResourceLibrary(const std::string& name) override {
    return corvel::IResourceLibrary::setUserResourceLibrary(name);
  }

  Run runMainDialog(void* owner, PromptContext<Record>& context, int32_t* rectangle,
                    const PrompterValues& values) override {
    Run run = Run::Finished;
    // The dialog lives on the window thread; a caller without a message loop gets the layer's.
    corvel::IApplication::runOnWindowThread([&] {
      auto dialog = std::make_unique<MainDialog>(static_cast<corvel::IWindow*>(owner), &context);
      const std::string title = corvel::IResourceLibrary::loadString(context.titleId);
      PromptHelp help(values.messages.helpFile, title);
      if (!help.attach()) {
        corvel::IMessageBox box(nullptr);
        box.setTitle(title);
        if (box.show(values.helpMissingText, corvel::IMessageBox::okCancelButton |
                                                 corvel::IMessageBox::warningIcon) !=
            corvel::IMessageBox::ok) {
          run = Run::EndCall;
          return;
        }
      }
      PromptHelp::setCurrent(help.attached() ? &help : nullptr);
      dialog->moveTo(corvel::IPoint(context.state->placement[0], context.state->placement[1]));
      // A run that did not end through OK (the frame closed some other way) counts as Cancel.
      if (dialog->showModally() != okResult_) context.state->cancelFlag = 1;
      if (context.state->cancelFlag == 0 && dialog->isValid() && rectangle) {
        corvel::IRectangle r = dialog->frameRect();
        rectangle[0] = r.left;
        rectangle[1] = r.top;
        rectangle[2] = r.right;
        rectangle[3] = r.bottom;
      }
      PromptHelp::setCurrent(nullptr);
    });
    return run;
  }

  // The result with which the main dialog's OK ends its run.
  explicit MainDialogUi(unsigned long okResult = 1) : okResult_(okResult) {}

 private:
  unsigned long okResult_;
};

}  // namespace prompters
