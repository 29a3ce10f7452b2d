#include "prompters/module_page.h"

#include "corvel/color.h"
#include "corvel/text.h"
#include "prompters/checks.h"
#include "prompters/fields.h"
#include "prompters/hostopen.h"

namespace prompters {

using namespace corvel;

namespace {
// The special values of a MODULE entry: the name may be *ALL, the library one of four.
constexpr const char* kModuleNames[] = {"*ALL"};
constexpr const char* kModuleLibraries[] = {"*SRCLIB", "*LIBL", "*CURLIB", "*USRLIBL"};
}  // namespace

ModulePage::ModulePage(unsigned long windowId, IWindow* owner, const DialogLibrary& library,
                       void* context, std::size_t contextSize, unsigned long titleId,
                       const ModulePageValues& values, bool program, const char* objectInfo,
                       int16_t& moduleSelector, PackedList<kModuleArea>& modules)
    : PromptDialog(windowId, owner, library, context, contextSize, titleId),
      values_(values),
      program_(program),
      objectInfo_(objectInfo),
      moduleSelector_(moduleSelector),
      moduleList_(modules) {
  IMultiCellCanvas& c = clientCanvas();

  moduleRow_ = std::make_unique<PromptGridCanvas>(1501, this, &c);
  moduleLabel_ = std::make_unique<IStaticText>(1104, moduleRow_.get(), moduleRow_.get());
  moduleLabel_->setText(text(814));
  omit_ = std::make_unique<IRadioButton>(1101, moduleRow_.get(), moduleRow_.get(), IRectangle(),
                                         IWindow::visible | IWindow::group | IWindow::tabStop);
  own_ = std::make_unique<IRadioButton>(1102, moduleRow_.get(), moduleRow_.get());
  list_ = std::make_unique<IRadioButton>(1103, moduleRow_.get(), moduleRow_.get());
  omit_->setText(text(811));
  own_->setText(text(program_ ? 812 : 832));
  list_->setText(text(813));
  moduleRow_->addToCell(moduleLabel_.get(), 1, 1);
  moduleRow_->addToCell(omit_.get(), 3, 1);
  moduleRow_->addToCell(own_.get(), 5, 1);
  moduleRow_->addToCell(list_.get(), 7, 1);
  for (unsigned long col : {2ul, 4ul, 6ul}) moduleRow_->setColumnWidth(col, 10);
  c.addToCell(moduleRow_.get(), 2, 2, 6, 1);
  c.setRowHeight(3, 5);

  side_ = std::make_unique<PromptGridCanvas>(1501, this, &c);
  browse_ = std::make_unique<IPushButton>(1107, side_.get(), side_.get());
  add_ = std::make_unique<IPushButton>(1108, side_.get(), side_.get());
  remove_ = std::make_unique<IPushButton>(1109, side_.get(), side_.get());
  browse_->setText(text(815));
  add_->setText(text(816));
  remove_->setText(text(817));
  unsigned long row = 1;
  for (IPushButton* b : {browse_.get(), add_.get(), remove_.get()}) {
    b->setMinimumSize(ISize(120, 35));
    side_->addToCell(b, 1, row);
    if (row < 5) side_->setRowHeight(row + 1, 3);
    row += 2;
  }
  c.addToCell(side_.get(), 2, 4, 2, 2);
  entry_ = std::make_unique<IEntryField>(1105, &c, &c);
  entry_->setLimit(21);
  c.addToCell(entry_.get(), 5, 4, 3, 1);
  modules_ = std::make_unique<IListBox>(1106, &c, &c);
  c.addToCell(modules_.get(), 5, 5, 3, 1);
  c.setRowHeight(6, 5);
}

ModulePage::~ModulePage() = default;

void ModulePage::finishPage(unsigned long row) {
  IMultiCellCanvas& c = clientCanvas();
  c.setRowHeight(row, 7);
  secondaries_ = std::make_unique<PromptGridCanvas>(1502, this, &c);
  bndsrvpgm_ = std::make_unique<IPushButton>(1118, secondaries_.get(), secondaries_.get());
  bnddir_ = std::make_unique<IPushButton>(1120, secondaries_.get(), secondaries_.get());
  options_ = std::make_unique<IPushButton>(1119, secondaries_.get(), secondaries_.get());
  bndsrvpgm_->setText(text(822));
  bnddir_->setText(text(823));
  options_->setText(text(824));
  unsigned long r = 1;
  for (IPushButton* b : {bndsrvpgm_.get(), bnddir_.get(), options_.get()}) {
    b->setMinimumSize(ISize(420, 35));
    secondaries_->addToCell(b, 1, r);
    if (r < 5) secondaries_->setRowHeight(r + 1, 3);
    r += 2;
  }
  c.addToCell(secondaries_.get(), 2, row + 1, 6, 1);
  c.setRowHeight(row + 2, 10);

  buttons_ = std::make_unique<PromptButtonRow>(
      this, &c, 1503, PromptButtonRow::Button{1, 826}, std::initializer_list<PromptButtonRow::Button>{{1124, 827}, {1125, 828}},
      PromptButtonRow::Button{2, 829}, PromptButtonRow::Button{1127, 830}, false);
  ok_ = &buttons_->ok();
  c.addToCell(&buttons_->canvas(), 2, row + 3, 6, 1);
  c.setRowHeight(row + 4, 5);

  preview_ = std::make_unique<IMultiLineEdit>(
      1128, &c, &c, IRectangle(), IWindow::visible | IMultiLineEdit::readOnly | IMultiLineEdit::wordWrap);
  preview_->setBackgroundColor(IColor::paleGray);
  preview_->setMinimumSize(ISize(420, 60));
  c.addToCell(preview_.get(), 2, row + 5, 6, 1);

  finishLayout(7, row + 5);
}

void ModulePage::refreshPreview() {
  if (!preview_) return;
  std::string t;
  if (!buildPreview(t)) return;
  if (t.compare(0, 2, "&C") == 0)
    t.replace(0, 2, program_ ? values_.programCommand : values_.serviceCommand);
  preview_->setText(cp1252ToUtf8(t));
}

void ModulePage::listPartEnabled(bool on) {
  entry_->enable(on);
  modules_->enable(on);
  browse_->enable(on);
}

void ModulePage::loadModuleControls() {
  switch (moduleSelector_) {
    case 0: omit_->select(); break;
    case 1: own_->select(); break;
    default: list_->select(); break;
  }
  fillListBox(*modules_, moduleList_);
  add_->disable();
  remove_->disable();
  listPartEnabled(moduleSelector_ != 0 && moduleSelector_ != 1);
}

void ModulePage::storeModules() { readListBox(*modules_, moduleList_); }

void ModulePage::storeModuleChoice() {
  moduleSelector_ = omit_->isSelected() ? 0 : own_->isSelected() ? 1 : 2;
  storeModules();
}

bool ModulePage::onSelected(IControlEvent& e) {
  bool handled = true;
  switch (e.controlId()) {
    case 1101:
    case 1102:
      browse_->disable();
      add_->disable();
      remove_->disable();
      entry_->setText("");
      entry_->disable();
      modules_->disable();
      browse_->setDefault(false);
      ok_->setDefault(true);
      moduleSelector_ = e.controlId() == 1101 ? 0 : 1;
      break;
    case 1103:
      listPartEnabled(true);
      browse_->setDefault(false);
      add_->setDefault(false);
      ok_->setDefault(true);
      moduleSelector_ = 2;
      break;
    case 1106:
      if (long i = modules_->selection(); i != IListBox::notFound) {
        entry_->setText(modules_->itemText(i));
        remove_->enable();
        remove_->setDefault(false);
        add_->disable();
        ok_->setDefault(true);
      }
      break;
    default:
      handled = false;
  }
  refreshPreview();
  return handled;
}

bool ModulePage::onEdit(IControlEvent& e) {
  if (e.controlId() != 1105) return false;
  if (modules_->count() >= kMaxModules) return true;
  offerAdd(*modules_, entry_->text(), *add_, *ok_);
  return true;
}

bool ModulePage::onFocus(IEvent&, bool) { return false; }

bool ModulePage::onEnter(IControlEvent& e) { return e.controlId() == 1106; }

void ModulePage::runBeside(PromptDialog& dialog) {
  IPoint at = position();
  dialog.moveTo(IPoint(at.x + 20, at.y + 20));
  dialog.showModally();
  setFocus();
}

void ModulePage::onCancel(ICommandEvent&) {
  dismiss(2);
  cancelled();
}

bool ModulePage::onCommand(ICommandEvent& e) {
  switch (e.commandId()) {
    case 1107:
      browseModules();
      return true;
    case 1108: {
      const int16_t r = checkQualifiedName(objectInfo_, utf8ToCp1252(entry_->text()), kModuleNames,
                                           kModuleLibraries, 1, 4, 1);
      if (r == kValid) {
        // A Browse may have filled the list since Add was offered: a full list takes no more.
        if (modules_->count() < kMaxModules) addListItem(*modules_, *entry_);
        storeModules();
        refreshPreview();
        entry_->setFocus();
        modules_->deselectAll();
      } else {
        message(r == kBadNamePart ? 120 : 121,
                r == kBadNamePart ? values_.badNameHelp : values_.badLibraryHelp);
        entry_->selectAll();
        entry_->setFocus();
      }
      add_->disable();
      add_->setDefault(false);
      remove_->disable();
      ok_->setDefault(true);
      return true;
    }
    case 1109: {
      long i = modules_->selection();
      if (i == IListBox::notFound) return true;
      if (message(141, 0, kStyleQuestion) == kAnswerYes) {
        remove_->disable();
        remove_->setDefault(false);
        add_->disable();
        modules_->remove(i);
        entry_->setText("");
        storeModules();
        refreshPreview();
      }
      return true;
    }
    case 1118:
    case 1119:
    case 1120:
      runSecondary(e.commandId());
      refreshPreview();
      return true;
    case 1124:
      modules_->removeAll();
      resetPage();
      refreshPreview();
      return true;
    case 1125:
      defaultsPage();
      refreshPreview();
      return true;
    default:
      return false;
  }
}

void ModulePage::browseModules() {
  if (values_.browseTakesDefault) {
    browse_->setDefault(true);
    ok_->setDefault(false);
  }
  const long listed = modules_->count();
  if (values_.browseRefusesOnlyAtLimit ? listed == kMaxBrowsedModules : listed >= kMaxBrowsedModules)
    return;
  IFileQMWDialog::Settings settings;
  settings.setObjectListDialog("*MODULE", "");
  _OpnDlgParms parms{};
  IFileQMWDialog host(this, settings, IFileQMWDialog::defaultStyle() | IFileQMWDialog::multiSelection,
                      &parms);
  host.showModally();
  browse_->setDefault(false);
  if (host.pressedOK()) {
    for (const std::string& chosen : chosenObjectNames(host.fileName(0))) {
      // The list keeps within what the record holds: a full list takes no more names.
      if (modules_->count() >= values_.browseAddLimit) break;
      const std::string name = trimText(chosen);
      if (listHolds(*modules_, name, true)) {
        message(122, values_.listedHelp, kStyleNotice, name);
        continue;
      }
      if (checkQualifiedName(objectInfo_, utf8ToCp1252(name), kModuleNames, kModuleLibraries, 1, 4,
                             1) != kValid) {
        if (message(143, values_.invalidHelp, kStyleQuestion, name) == kAnswerNo) break;
        continue;
      }
      modules_->addAsLast(upperCase(name));
    }
  }
  if (values_.browseStores) {
    storeModules();
    refreshPreview();
  }
}

}  // namespace prompters
