// The bind prompter's main page: MODULE (shared with the update prompter), ENTMOD or EXPORT,
// TEXT and REPLACE, the buttons of the secondary dialogs, and a live preview of the command.
#include <cstring>

#include "corvel/text.h"
#include "prompters/bind/dialogs.h"
#include "prompters/fields.h"

namespace prompters::bind {

using namespace corvel;

namespace {
const ModulePageValues kPageValues{
    .programCommand = "CRTPGM",
    .serviceCommand = "CRTSRVPGM",
    .badNameHelp = 14060,
    .badLibraryHelp = 14061,
    .listedHelp = 14062,
    .invalidHelp = 14081,
    .browseStores = true,
    .browseRefusesOnlyAtLimit = false,
    .browseAddLimit = ModulePage::kMaxBrowsedModules,
    .browseTakesDefault = false,
};

}  // namespace

PromptMainDialog::PromptMainDialog(IWindow* owner, BindContext* context)
    : ModulePage(context->helpPanelId, owner, dialogLibrary, context, sizeof *context,
                 context->titleId, kPageValues, isProgram(context->state->flagWord),
                 context->state->objectInfo, context->state->working.moduleSelector,
                 context->state->working.module),
      CallRecords(context) {
  IMultiCellCanvas& c = clientCanvas();
  auto label = [&](unsigned long id, unsigned long string, unsigned long r) {
    auto l = std::make_unique<IStaticText>(id, &c, &c);
    l->setText(text(string));
    c.addToCell(l.get(), 2, r, 2, 1);
    return l;
  };
  auto combo = [&](unsigned long id, IWindow::Style type, unsigned long limit, unsigned long rows,
                   unsigned long r, unsigned long span) {
    auto b = std::make_unique<IComboBox>(id, &c, &c, IRectangle(),
                                         IWindow::visible | IWindow::tabStop | type);
    b->setLimit(limit);
    b->setMinimumRows(rows);
    c.addToCell(b.get(), 5, r, span, 1);
    return b;
  };
  unsigned long r = kFirstOwnRow;
  if (program()) {
    entmodNameLabel_ = label(1110, 818, r);
    entmodName_ = combo(1111, IComboBox::dropDownType, 10, 5, r++, 1);
    entmodLibraryLabel_ = label(1112, 819, r);
    padWithBlanks(*entmodLibraryLabel_, 3);
    entmodLibrary_ = combo(1113, IComboBox::dropDownType, 10, 5, r++, 1);
  } else {
    exportLabel_ = label(1202, 833, r);
    export_ = combo(1203, IComboBox::readOnlyDropDownType, 10, 3, r++, 1);
    addComboItems(*export_, exportValues, static_cast<int>(exportValues.size()));
  }
  textLabel_ = label(1114, 820, r);
  text_ = combo(1115, IComboBox::dropDownType, 50, 4, r++, 3);

  replace_ = std::make_unique<ThreeStateCheckBox>(this, 1116, &c, &c);
  replace_->setText(text(821));
  adapter().setFlyOverText(1116, "", "REPLACE(*YES)");
  c.addToCell(replace_.get(), 2, r, 2, 1);
  replaceValue_ = std::make_unique<IStaticText>(1117, &c, &c);
  c.addToCell(replaceValue_.get(), 5, r++);

  comboSelections_ = std::make_unique<SelectionRelay>([this](IControlEvent& e) { comboSelected(e); });
  for (IComboBox* b : {entmodName_.get(), entmodLibrary_.get(), export_.get(), text_.get()})
    if (b) comboSelections_->handleEventsFor(b);

  loadControls();
  finishPage(r);
  refreshPreview();
}

PromptMainDialog::~PromptMainDialog() = default;

void PromptMainDialog::setTitleResource(unsigned long stringId) {
  PromptDialog::setTitleResource(stringId);
}

bool PromptMainDialog::buildPreview(std::string& commandTemplate) {
  if (buildCommand(state_, previewRecord(), previewTemplate(), state_->flagWord) != 1) return false;
  commandTemplate = previewTemplate();
  return true;
}

void PromptMainDialog::cancelled() { state_->cancelFlag = 1; }

void PromptMainDialog::loadControls() {
  loadModuleControls();
  if (program()) {
    fillComboBox(*entmodName_, entmodNameValues, working_->entmodNameSelector, working_->entmodName);
    fillComboBox(*entmodLibrary_, entmodLibraryValues, working_->entmodLibrarySelector, working_->entmodLibrary);
  } else {
    showSelector(*export_, "", working_->exportValue);
  }
  fillComboBox(*text_, textValues, working_->textSelector, working_->text);
  replaceValue_->setText(std::string(tableValue(replaceValues, working_->replace)));
  setThreeState(*replace_, working_->replace);
}

void PromptMainDialog::runSecondary(unsigned long buttonId) {
  if (buttonId == 1119) {
    callContext_->helpPanelId = program() ? 1300 : 1400;  // and it stays so
    BindOptionsDialog dialog(this, callContext_);
    runBeside(dialog);
    return;
  }
  ObjectListRecords records{state_->objectInfo, reinterpret_cast<unsigned char*>(working_),
                            reinterpret_cast<unsigned char*>(saved_), sizeof(BindRecord)};
  ObjectListDialog dialog(buttonId == 1118 ? bndsrvpgmList : bnddirList, records, this,
                          dialogLibrary, callContext_, sizeof *callContext_);
  runBeside(dialog);
}

void PromptMainDialog::resetPage() {
  working_->moduleSelector = saved_->moduleSelector;
  working_->module = saved_->module;
  if (program()) {
    working_->entmodNameSelector = saved_->entmodNameSelector;
    std::memcpy(working_->entmodName, saved_->entmodName, sizeof working_->entmodName);
    working_->entmodLibrarySelector = saved_->entmodLibrarySelector;
    std::memcpy(working_->entmodLibrary, saved_->entmodLibrary, sizeof working_->entmodLibrary);
  } else {
    working_->exportValue = saved_->exportValue;
  }
  working_->textSelector = saved_->textSelector;
  std::memcpy(working_->text, saved_->text, sizeof working_->text);
  working_->replace = saved_->replace;
  loadControls();
}

void PromptMainDialog::defaultsPage() {
  *working_ = *defaults_;
  loadControls();
}

void PromptMainDialog::comboSelected(IControlEvent& e) {
  auto index = [](const IComboBox& b) { return static_cast<int16_t>(b.selection()); };
  switch (e.controlId()) {
    case 1111: working_->entmodNameSelector = index(*entmodName_); break;
    case 1113: working_->entmodLibrarySelector = index(*entmodLibrary_); break;
    case 1203: working_->exportValue = index(*export_); break;
    case 1115: working_->textSelector = index(*text_); break;
    default: break;
  }
  refreshPreview();
}

void PromptMainDialog::onThreeState(IControlEvent& e) {
  if (e.controlId() != 1116) return;
  working_->replace = readThreeState(*replace_);
  replaceValue_->setText(std::string(tableValue(replaceValues, working_->replace)));
  refreshPreview();
}

void PromptMainDialog::onOk(ICommandEvent&) {
  storeModuleChoice();

  if (program()) {
    std::string name, library;
    ComboName nameBox(*entmodName_), libraryBox(*entmodLibrary_);
    int16_t n = checkObjectName(&nameBox, state_->objectInfo, name, entmodNameValues, 4, 0);
    if (n == kInvalid) {
      message(124, 14064);
      entmodName_->selectAll();
      entmodName_->setFocus();
      return;
    }
    int16_t l = checkObjectName(&libraryBox, state_->objectInfo, library, entmodLibraryValues, 4, 0);
    if (l == kInvalid) {
      message(125, 14065);
      entmodLibrary_->selectAll();
      entmodLibrary_->setFocus();
      return;
    }
    // A library qualifies only a typed module name.
    if (l != kEmptyName && n != kTypedName && n != 0) {
      message(126, 14066);
      entmodName_->setFocus();
      return;
    }
    if (l == kEmptyName) l = kTypedText;
    if (n == kEmptyName) n = 0;
    working_->entmodNameSelector = n;
    working_->entmodLibrarySelector = l;
    if (n == kTypedText) setFieldText(working_->entmodName, name);
    if (l == kTypedText) setFieldText(working_->entmodLibrary, library);
  } else {
    working_->exportValue = static_cast<int16_t>(export_->selection() < 0 ? 0 : export_->selection());
  }

  const std::string typed = trimTrailing(utf8ToCp1252(text_->text()));
  if (typed.empty()) {
    long blank = text_->locateText("*BLANK");
    if (blank >= 0) working_->textSelector = static_cast<int16_t>(blank);
  } else {
    const std::string bare = trimLeading(typed);
    long match = -1;
    for (long i = 0; i < text_->count(); ++i)
      if (equalsIgnoringCase(text_->itemText(i), bare)) match = i;
    if (match >= 0) {
      working_->textSelector = static_cast<int16_t>(match);
    } else {
      working_->textSelector = kTypedText;
      setFieldText(working_->text, std::string_view(typed).substr(0, 50));
    }
  }
  working_->replace = readThreeState(*replace_);
  dismiss(1);
}

}  // namespace prompters::bind
