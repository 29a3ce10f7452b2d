// The bind prompter's main page: MODULE, ENTMOD or EXPORT, TEXT and REPLACE, the buttons of
// the secondary dialogs, and a live preview of the command.
#include <cstring>

#include "corvel/text.h"
#include "prompters/bind/dialogs.h"
#include "prompters/fields.h"
#include "prompters/hostopen.h"

namespace prompters::bind {

using namespace corvel;

namespace {
constexpr long kMaxModules = 300;       // what the MODULE area holds
constexpr long kMaxBrowsedModules = 100;

// The record's texts are bytes in the workstation code page; the controls take UTF-8.
template <std::size_t N>
std::string shown(const char (&field)[N]) {
  return cp1252ToUtf8(fieldText(field));
}
}  // namespace

class PromptMainDialog::ComboSelections : public ISelectHandler {
 public:
  explicit ComboSelections(PromptMainDialog* d) : dialog(d) {}
  PromptMainDialog* dialog;

 protected:
  bool selected(IControlEvent& e) override {
    dialog->comboSelected(e);
    return true;
  }
};

PromptMainDialog::PromptMainDialog(IWindow* owner, BindContext* context)
    : PromptDialog(context->helpPanelId, owner, dialogLibrary, context, sizeof *context,
                   context->titleId),
      context_(context),
      state_(context->state),
      working_(&context->state->working),
      defaults_(&context->state->defaults),
      saved_(&context->state->saved),
      program_(isProgram(context->state->flagWord)) {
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
  moduleRow_->setColumnWidth(2, 10);
  moduleRow_->setColumnWidth(4, 10);
  moduleRow_->setColumnWidth(6, 10);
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

  auto label = [&](unsigned long id, unsigned long string, unsigned long r) {
    auto l = std::make_unique<IStaticText>(id, &c, &c);
    l->setText(text(string));
    c.addToCell(l.get(), 2, r, 2, 1);
    return l;
  };
  auto combo = [&](unsigned long id, IWindow::Style type, unsigned long limit, unsigned long rows,
                   unsigned long r) {
    auto b = std::make_unique<IComboBox>(id, &c, &c, IRectangle(),
                                         IWindow::visible | IWindow::tabStop | type);
    b->setLimit(limit);
    b->setMinimumRows(rows);
    c.addToCell(b.get(), 5, r);
    return b;
  };
  if (program_) {
    entmodNameLabel_ = label(1110, 818, 7);
    entmodName_ = combo(1111, IComboBox::dropDownType, 10, 5, 7);
    entmodLibraryLabel_ = label(1112, 819, 8);
    padWithBlanks(*entmodLibraryLabel_, 3);
    entmodLibrary_ = combo(1113, IComboBox::dropDownType, 10, 5, 8);
  } else {
    exportLabel_ = label(1202, 833, 7);
    export_ = combo(1203, IComboBox::readOnlyDropDownType, 10, 3, 7);
    addComboItems(*export_, exportValues, static_cast<int>(exportValues.size()));
  }
  textLabel_ = label(1114, 820, 9);
  text_ = combo(1115, IComboBox::dropDownType, 50, 4, 9);
  c.addToCell(text_.get(), 5, 9, 3, 1);

  replace_ = std::make_unique<ThreeStateCheckBox>(this, 1116, &c, &c);
  replace_->setText(text(821));
  adapter().setFlyOverText(1116, "", "REPLACE(*YES)");
  c.addToCell(replace_.get(), 2, 10, 2, 1);
  replaceValue_ = std::make_unique<IStaticText>(1117, &c, &c);
  c.addToCell(replaceValue_.get(), 5, 10);
  c.setRowHeight(11, 7);

  secondaries_ = std::make_unique<PromptGridCanvas>(1502, this, &c);
  bndsrvpgm_ = std::make_unique<IPushButton>(1118, secondaries_.get(), secondaries_.get());
  bnddir_ = std::make_unique<IPushButton>(1120, secondaries_.get(), secondaries_.get());
  options_ = std::make_unique<IPushButton>(1119, secondaries_.get(), secondaries_.get());
  bndsrvpgm_->setText(text(822));
  bnddir_->setText(text(823));
  options_->setText(text(824));
  row = 1;
  for (IPushButton* b : {bndsrvpgm_.get(), bnddir_.get(), options_.get()}) {
    b->setMinimumSize(ISize(420, 35));
    secondaries_->addToCell(b, 1, row);
    if (row < 5) secondaries_->setRowHeight(row + 1, 3);
    row += 2;
  }
  c.addToCell(secondaries_.get(), 2, 12, 6, 1);
  c.setRowHeight(13, 10);

  buttons_ = std::make_unique<PromptButtonRow>(
      this, &c, 1503, 826, std::initializer_list<PromptButtonRow::Button>{{1124, 827}, {1125, 828}},
      829, PromptButtonRow::Button{1127, 830}, false);
  ok_ = &buttons_->ok();
  c.addToCell(&buttons_->canvas(), 2, 14, 6, 1);
  c.setRowHeight(15, 5);

  preview_ = std::make_unique<IMultiLineEdit>(
      1128, &c, &c, IRectangle(), IWindow::visible | IMultiLineEdit::readOnly | IMultiLineEdit::wordWrap);
  preview_->setBackgroundColor(IColor::paleGray);
  preview_->setMinimumSize(ISize(420, 60));
  c.addToCell(preview_.get(), 2, 16, 6, 1);

  comboSelections_ = std::make_unique<ComboSelections>(this);
  for (IComboBox* b : {entmodName_.get(), entmodLibrary_.get(), export_.get(), text_.get()})
    if (b) comboSelections_->handleEventsFor(b);

  loadControls();
  finishLayout(7, 16);
  refreshPreview();
}

PromptMainDialog::~PromptMainDialog() = default;

void PromptMainDialog::setTitleResource(unsigned long stringId) {
  PromptDialog::setTitleResource(stringId);
}

void PromptMainDialog::refreshPreview() {
  std::string& t = previewTemplate();
  if (buildCommand(state_, previewRecord(), t, state_->flagWord) != 1) return;
  std::string shownText = t;
  if (shownText.compare(0, 2, "&C") == 0) shownText.replace(0, 2, program_ ? "CRTPGM" : "CRTSRVPGM");
  preview_->setText(cp1252ToUtf8(shownText));
}

void PromptMainDialog::listPartEnabled(bool on) {
  entry_->enable(on);
  modules_->enable(on);
  browse_->enable(on);
}

void PromptMainDialog::loadControls() {
  switch (working_->moduleSelector) {
    case 1: own_->select(); break;
    case 2: list_->select(); break;
    default: omit_->select(); break;
  }
  fillListBox(*modules_, working_->module);
  add_->disable();
  remove_->disable();
  listPartEnabled(working_->moduleSelector == 2);
  if (program_) {
    fillComboBox(*entmodName_, entmodNameValues, static_cast<int>(entmodNameValues.size()),
                 working_->entmodNameSelector,
                 working_->entmodNameSelector == kTypedText ? shown(working_->entmodName) : "");
    fillComboBox(*entmodLibrary_, entmodLibraryValues, static_cast<int>(entmodLibraryValues.size()),
                 working_->entmodLibrarySelector,
                 working_->entmodLibrarySelector == kTypedText ? shown(working_->entmodLibrary) : "");
  } else if (working_->exportValue >= 0 && working_->exportValue < export_->count()) {
    export_->select(working_->exportValue);
  }
  fillComboBox(*text_, textValues, static_cast<int>(textValues.size()), working_->textSelector,
               working_->textSelector == kTypedText ? shown(working_->text) : "");
  replaceValue_->setText(std::string(tableValue(replaceValues, working_->replace)));
  setThreeState(*replace_, working_->replace);
}

void PromptMainDialog::storeModules() { readListBox(*modules_, working_->module); }

bool PromptMainDialog::onSelected(IControlEvent& e) {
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
      working_->moduleSelector = e.controlId() == 1101 ? 0 : 1;
      break;
    case 1103:
      listPartEnabled(true);
      browse_->setDefault(false);
      add_->setDefault(false);
      ok_->setDefault(true);
      working_->moduleSelector = 2;
      break;
    case 1106:
      if (long i = modules_->selection(); i != IListBox::notFound) {
        entry_->setText(modules_->itemText(i));
        remove_->enable();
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

bool PromptMainDialog::onEdit(IControlEvent& e) {
  if (e.controlId() != 1105) return false;
  if (modules_->count() >= kMaxModules) return true;
  offerAdd(*modules_, entry_->text(), *add_, *ok_);
  return true;
}

bool PromptMainDialog::onFocus(IEvent&, bool) { return false; }

bool PromptMainDialog::onEnter(IControlEvent& e) { return e.controlId() == 1106; }

void PromptMainDialog::runSecondary(PromptDialog& dialog) {
  IPoint at = position();
  dialog.moveTo(IPoint(at.x + 20, at.y + 20));
  dialog.showModally();
  setFocus();
}

bool PromptMainDialog::onCommand(ICommandEvent& e) {
  switch (e.commandId()) {
    case 1107:
      browseModules();
      refreshPreview();
      return true;
    case 1108: {
      const int16_t r = checkQualifiedName(state_->objectInfo, entry_->text(), moduleNames,
                                           moduleLibraries, 1, 4, 1);
      if (r == kValid) {
        addListItem(*modules_, *entry_);
        storeModules();
        refreshPreview();
        entry_->setFocus();
        modules_->deselectAll();
      } else {
        message(r == kBadNamePart ? 120 : 121, r == kBadNamePart ? 14060 : 14061);
        entry_->selectAll();
        entry_->setFocus();
      }
      add_->disable();
      remove_->disable();
      ok_->setDefault(true);
      return true;
    }
    case 1109: {
      long i = modules_->selection();
      if (i == IListBox::notFound) return true;
      if (message(141, 0, kStyleQuestion) == kAnswerYes) {
        remove_->disable();
        add_->disable();
        modules_->remove(i);
        entry_->setText("");
        storeModules();
        refreshPreview();
      }
      return true;
    }
    case 1118:
    case 1120: {
      ObjectListRecords records{state_->objectInfo, reinterpret_cast<unsigned char*>(working_),
                                reinterpret_cast<unsigned char*>(saved_), sizeof(BindRecord)};
      ObjectListDialog dialog(e.commandId() == 1118 ? bndsrvpgmList : bnddirList, records, this,
                              dialogLibrary, context_, sizeof *context_);
      runSecondary(dialog);
      refreshPreview();
      return true;
    }
    case 1119: {
      context_->helpPanelId = program_ ? 1300 : 1400;
      BindOptionsDialog dialog(this, context_);
      runSecondary(dialog);
      refreshPreview();
      return true;
    }
    case 1124:
      modules_->removeAll();
      working_->moduleSelector = saved_->moduleSelector;
      working_->module = saved_->module;
      if (program_) {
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
      refreshPreview();
      return true;
    case 1125:
      *working_ = *defaults_;
      loadControls();
      refreshPreview();
      return true;
    default:
      return false;
  }
}

void PromptMainDialog::browseModules() {
  if (modules_->count() >= kMaxBrowsedModules) return;
  IFileQMWDialog::Settings settings;
  settings.setObjectListDialog("*MODULE", "");
  _OpnDlgParms parms{};
  IFileQMWDialog host(this, settings, IFileQMWDialog::defaultStyle() | IFileQMWDialog::multiSelection,
                      &parms);
  host.showModally();
  browse_->setDefault(false);
  if (host.pressedOK()) {
    for (const std::string& name : chosenObjectNames(host.fileName(0))) {
      if (listHolds(*modules_, name, true)) {
        message(122, 14062, kStyleNotice, name);
        continue;
      }
      if (checkQualifiedName(state_->objectInfo, name, moduleNames, moduleLibraries, 1, 4, 1) != kValid) {
        if (message(143, 14081, kStyleQuestion, name) == kAnswerNo) break;
        continue;
      }
      modules_->addAsLast(upperCase(trimText(name)));
      if (modules_->count() >= kMaxBrowsedModules) break;
    }
  }
  storeModules();
  refreshPreview();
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
  working_->moduleSelector = omit_->isSelected() ? 0 : own_->isSelected() ? 1 : 2;
  storeModules();

  if (program_) {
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
    if (n == kTypedText) setFieldText(working_->entmodName, utf8ToCp1252(name));
    if (l == kTypedText) setFieldText(working_->entmodLibrary, utf8ToCp1252(library));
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

void PromptMainDialog::onCancel(ICommandEvent&) {
  dismiss(2);
  state_->cancelFlag = 1;
}

}  // namespace prompters::bind
