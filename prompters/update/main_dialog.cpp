// The update prompter's main page: MODULE (shared with the bind prompter), EXPORT for a
// service program, RPLLIB, the buttons of the secondary dialogs and the command preview.
#include <cstring>

#include "corvel/text.h"
#include "prompters/fields.h"
#include "prompters/update/dialogs.h"

namespace prompters::update {

using namespace corvel;

namespace {
const ModulePageValues kPageValues{
    .programCommand = "UPDPGM",
    .serviceCommand = "UPDSRVPGM",
    .badNameHelp = 14132,
    .badLibraryHelp = 14133,
    .listedHelp = 14134,
    .invalidHelp = 14145,
    .browseStores = false,
    .browseRefusesOnlyAtLimit = true,
    .browseAddLimit = ModulePage::kMaxModules,
    .browseTakesDefault = true,
};
}  // namespace


PromptMainDialog::PromptMainDialog(IWindow* owner, UpdateContext* context)
    : ModulePage(context->helpPanelId, owner, dialogLibrary, context, sizeof *context,
                 context->titleId, kPageValues, isProgram(context->state->flagWord),
                 context->state->objectInfo, context->state->working.moduleSelector,
                 context->state->working.module),
      CallRecords(context) {
  IMultiCellCanvas& c = clientCanvas();
  unsigned long r = kFirstOwnRow;
  auto row = [&](std::unique_ptr<IStaticText>& label, unsigned long labelId, unsigned long string,
                 std::unique_ptr<IComboBox>& box, unsigned long boxId, IWindow::Style type,
                 unsigned long rows) {
    label = std::make_unique<IStaticText>(labelId, &c, &c);
    label->setText(text(string));
    c.addToCell(label.get(), 2, r, 2, 1);
    box = std::make_unique<IComboBox>(boxId, &c, &c, IRectangle(),
                                      IWindow::visible | IWindow::tabStop | type);
    box->setLimit(10);
    box->setMinimumRows(rows);
    c.addToCell(box.get(), 5, r++);
  };
  if (!program()) {
    row(exportLabel_, 1202, 833, export_, 1203, IComboBox::readOnlyDropDownType, 4);
    addComboItems(*export_, exportValues, static_cast<int>(exportValues.size()));
  }
  row(rpllibLabel_, 1114, 821, rpllib_, 1115, IComboBox::dropDownType, 5);

  comboSelections_ = std::make_unique<SelectionRelay>([this](IControlEvent& e) { comboSelected(e); });
  for (IComboBox* b : {export_.get(), rpllib_.get()})
    if (b) comboSelections_->handleEventsFor(b);

  loadControls();
  finishPage(r);
  refreshPreview();
}

PromptMainDialog::~PromptMainDialog() = default;

bool PromptMainDialog::buildPreview(std::string& commandTemplate) {
  if (buildCommand(state_, previewRecord(), previewTemplate(), state_->flagWord) != 1) return false;
  commandTemplate = previewTemplate();
  return true;
}

void PromptMainDialog::cancelled() { state_->cancelFlag = 1; }

void PromptMainDialog::loadControls() {
  loadModuleControls();
  if (export_) showSelector(*export_, "", working_->exportSelector);
  fillComboBox(*rpllib_, rpllibValues, working_->rpllibSelector, working_->rpllib);
}

void PromptMainDialog::runSecondary(unsigned long buttonId) {
  if (buttonId == 1119) {
    callContext_->helpPanelId = program() ? 1300 : 1400;  // and it stays so
    UpdateOptionsDialog dialog(this, callContext_);
    runBeside(dialog);
    return;
  }
  ObjectListRecords records{state_->objectInfo, reinterpret_cast<unsigned char*>(working_),
                            reinterpret_cast<unsigned char*>(saved_), sizeof(UpdateRecord)};
  ObjectListDialog dialog(buttonId == 1118 ? bndsrvpgmList : bnddirList, records, this,
                          dialogLibrary, callContext_, sizeof *callContext_);
  runBeside(dialog);
}

void PromptMainDialog::resetPage() {
  working_->moduleSelector = saved_->moduleSelector;
  working_->module = saved_->module;
  if (!program()) working_->exportSelector = saved_->exportSelector;
  copySelection(working_->rpllibSelector, working_->rpllib, saved_->rpllibSelector, saved_->rpllib);
  loadControls();
}

void PromptMainDialog::defaultsPage() {
  *working_ = *defaults_;
  loadControls();
}

void PromptMainDialog::comboSelected(IControlEvent& e) {
  if (e.controlId() == 1203 && export_)
    working_->exportSelector = static_cast<int16_t>(export_->selection());
  else if (e.controlId() == 1115)
    working_->rpllibSelector = static_cast<int16_t>(rpllib_->selection());
  refreshPreview();
}

void PromptMainDialog::onOk(ICommandEvent&) {
  storeModuleChoice();
  if (export_)
    working_->exportSelector = static_cast<int16_t>(export_->selection() < 0 ? 0 : export_->selection());
  std::string name;
  ComboName box(*rpllib_);
  int16_t r = checkObjectName(&box, state_->objectInfo, name, rpllibValues, 4, 0);
  if (r == kInvalid) {
    message(144, 14146);
    rpllib_->selectAll();
    rpllib_->setFocus();
    return;
  }
  if (r == kEmptyName) {
    r = kTypedText;
    name.clear();
  }
  working_->rpllibSelector = r;
  if (r == kTypedText) setFieldText(working_->rpllib, name);
  dismiss(1);
}

}  // namespace prompters::update
