// The window side of the bind prompter's entry: the resource library, the help and the main
// dialog's modal run.
#include "corvel/application.h"
#include "corvel/dialogs.h"
#include "corvel/resources.h"
#include "prompters/bind/dialogs.h"

namespace prompters::bind {

const DialogLibrary dialogLibrary{"ZRNRIBNR", {"ZRNRIBNR.MSG", "BND", "bindprompt.HLP"}};

const ObjectListValues bndsrvpgmList{
    .dialogId = 1600, .titleId = 846,
    .promptId = 1604, .promptString = 848,
    .omitId = 1601, .noneId = 1602, .listId = 1603,
    .omitString = 835, .noneString = 836, .listString = 847,
    .entryId = 1605, .listBoxId = 1606,
    .browseId = 1607, .addId = 1608, .removeId = 1609,
    .resetId = 1611, .helpId = 1613,
    .selectorOffset = 8920, .listOffset = 7812,
    .libraries = serviceProgramLibraries, .generic = 1,
    .objectType = "*SRVPGM", .addedType = nullptr,
    .badNameMessage = 127, .badNameHelp = 14067,
    .badLibraryMessage = 128, .badLibraryHelp = 14068,
    .listedMessage = 129, .listedHelp = 14069,
};

const ObjectListValues bnddirList{
    .dialogId = 1500, .titleId = 834,
    .promptId = 1504, .promptString = 838,
    .omitId = 1501, .noneId = 1502, .listId = 1503,
    .omitString = 835, .noneString = 836, .listString = 837,
    .entryId = 1505, .listBoxId = 1506,
    .browseId = 1507, .addId = 1508, .removeId = 1509,
    .resetId = 1511, .helpId = 1513,
    .selectorOffset = 7808, .listOffset = 6700,
    .libraries = bindingDirectoryLibraries, .generic = 0,
    .objectType = "*BNDDIR", .addedType = "*SRVPGM",
    .badNameMessage = 131, .badNameHelp = 14071,
    .badLibraryMessage = 132, .badLibraryHelp = 14072,
    .listedMessage = 133, .listedHelp = 14073,
};

namespace {
class DialogUi : public BindUi {
 public:
  std::string userResourceLibrary() override { return corvel::IResourceLibrary::userResourceLibrary(); }
  bool setUserResourceLibrary(const std::string& name) override {
    return corvel::IResourceLibrary::setUserResourceLibrary(name);
  }

  Run runMainDialog(void* owner, BindContext& context, int32_t* rectangle,
                    const PrompterValues& values) override {
    Run run = Run::Finished;
    // The dialog lives on the window thread; a caller without a message loop gets the layer's.
    corvel::IApplication::runOnWindowThread([&] {
      auto* ownerWindow = static_cast<corvel::IWindow*>(owner);
      auto dialog = std::make_unique<PromptMainDialog>(ownerWindow, &context);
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
      if (dialog->showModally() != 1) context.state->cancelFlag = 1;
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
};
}  // namespace

BindUi& dialogUi() {
  static DialogUi ui;
  return ui;
}

}  // namespace prompters::bind
