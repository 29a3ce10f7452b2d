#include "prompters/object_list_dialog.h"

#include <cstring>

#include "prompters/checks.h"
#include "prompters/fields.h"
#include "prompters/hostopen.h"

namespace prompters {

using namespace corvel;

namespace {
constexpr unsigned long kOkString = 842, kResetString = 843, kCancelString = 844,
                        kHelpString = 845, kBrowseString = 839, kAddString = 840,
                        kRemoveString = 841;
constexpr uint32_t kRemoveMessage = 141, kInvalidMessage = 143;
constexpr const char* kServiceProgramLibraries[] = {"*SRCLIB", "*LIBL"};
constexpr const char* kBindingDirectoryLibraries[] = {"*SRCLIB", "*LIBL", "*CURLIB", "*USRLIBL"};
}  // namespace

ObjectListValues serviceProgramList(const ObjectListPlace& p) {
  return {.dialogId = 1600, .titleId = 846,
          .promptId = 1604, .promptString = 848,
          .omitId = 1601, .noneId = 1602, .listId = 1603,
          .omitString = 835, .noneString = 836, .listString = 847,
          .entryId = 1605, .listBoxId = 1606,
          .browseId = 1607, .addId = 1608, .removeId = 1609,
          .resetId = 1611, .helpId = 1613,
          .selectorOffset = p.selectorOffset, .listOffset = p.listOffset,
          .libraries = kServiceProgramLibraries, .generic = 1,
          .gapHeight = p.gapHeight, .lastColumn = p.lastColumn,
          .objectType = "*SRVPGM", .addedType = nullptr,
          .badNameMessage = 127, .badNameHelp = p.badNameHelp,
          .badLibraryMessage = 128, .badLibraryHelp = p.badLibraryHelp,
          .listedMessage = 129, .listedHelp = p.listedHelp,
          .invalidHelp = p.invalidHelp};
}

ObjectListValues bindingDirectoryList(const ObjectListPlace& p) {
  return {.dialogId = 1500, .titleId = 834,
          .promptId = 1504, .promptString = 838,
          .omitId = 1501, .noneId = 1502, .listId = 1503,
          .omitString = 835, .noneString = 836, .listString = 837,
          .entryId = 1505, .listBoxId = 1506,
          .browseId = 1507, .addId = 1508, .removeId = 1509,
          .resetId = 1511, .helpId = 1513,
          .selectorOffset = p.selectorOffset, .listOffset = p.listOffset,
          .libraries = kBindingDirectoryLibraries, .generic = 0,
          .gapHeight = p.gapHeight, .lastColumn = p.lastColumn,
          .objectType = "*BNDDIR", .addedType = "*SRVPGM",
          .badNameMessage = 131, .badNameHelp = p.badNameHelp,
          .badLibraryMessage = 132, .badLibraryHelp = p.badLibraryHelp,
          .listedMessage = 133, .listedHelp = p.listedHelp,
          .invalidHelp = p.invalidHelp};
}

ObjectListDialog::ObjectListDialog(const ObjectListValues& values,
                                   const ObjectListRecords& records, IWindow* owner,
                                   const DialogLibrary& library, void* context,
                                   std::size_t contextSize)
    : PromptDialog(values.dialogId, owner, library, context, contextSize, values.titleId),
      v_(values),
      records_(records) {
  IMultiCellCanvas& c = clientCanvas();

  prompt_ = std::make_unique<IStaticText>(v_.promptId, &c, &c);
  prompt_->setText(text(v_.promptString));
  c.addToCell(prompt_.get(), 2, 2, 2, 1);
  c.setRowHeight(3, v_.gapHeight);

  choices_ = std::make_unique<PromptGridCanvas>(1501, this, &c);
  omit_ = std::make_unique<IRadioButton>(v_.omitId, choices_.get(), choices_.get(), IRectangle(),
                                         IWindow::visible | IWindow::group | IWindow::tabStop);
  none_ = std::make_unique<IRadioButton>(v_.noneId, choices_.get(), choices_.get());
  listChoice_ = std::make_unique<IRadioButton>(v_.listId, choices_.get(), choices_.get());
  omit_->setText(text(v_.omitString));
  none_->setText(text(v_.noneString));
  listChoice_->setText(text(v_.listString));
  choices_->setColumnWidth(1, 40);
  choices_->addToCell(omit_.get(), 2, 1, 2, 1);
  choices_->addToCell(none_.get(), 6, 1, 2, 1);
  choices_->addToCell(listChoice_.get(), 10, 1, 2, 1);
  c.addToCell(choices_.get(), 2, 4, 5, 1);
  c.setRowHeight(5, v_.gapHeight);

  entry_ = std::make_unique<IEntryField>(v_.entryId, &c, &c, IRectangle(),
                                         IWindow::visible | IWindow::group | IWindow::tabStop);
  entry_->setLimit(21);
  c.addToCell(entry_.get(), 5, 6, v_.lastColumn - 4, 1);

  side_ = std::make_unique<PromptGridCanvas>(1501, this, &c);
  browse_ = std::make_unique<IPushButton>(v_.browseId, side_.get(), side_.get(), IRectangle(),
                                          IWindow::visible | IWindow::group | IWindow::tabStop);
  add_ = std::make_unique<IPushButton>(v_.addId, side_.get(), side_.get());
  remove_ = std::make_unique<IPushButton>(v_.removeId, side_.get(), side_.get());
  browse_->setText(text(kBrowseString));
  add_->setText(text(kAddString));
  remove_->setText(text(kRemoveString));
  side_->setColumnWidth(1, 20, true);
  side_->setColumnWidth(2, 120, true);
  side_->setColumnWidth(3, 20, true);
  int row = 1;
  for (IPushButton* b : {browse_.get(), add_.get(), remove_.get()}) {
    b->setMinimumSize(ISize(120, 35));
    side_->addToCell(b, 2, static_cast<unsigned long>(row));
    side_->setRowHeight(static_cast<unsigned long>(row), 35, true);
    if (row < 5) side_->setRowHeight(static_cast<unsigned long>(row + 1), 3);
    row += 2;
  }
  c.addToCell(side_.get(), 2, 7, 2, 3);

  listBox_ = std::make_unique<IListBox>(v_.listBoxId, &c, &c);
  c.addToCell(listBox_.get(), 5, 7, v_.lastColumn - 4, 3);
  c.setRowHeight(10, 10);

  buttons_ = std::make_unique<PromptButtonRow>(this, &c, 1502, PromptButtonRow::Button{1, kOkString},
                                               std::initializer_list<PromptButtonRow::Button>{{v_.resetId, kResetString}},
                                               PromptButtonRow::Button{2, kCancelString}, PromptButtonRow::Button{v_.helpId, kHelpString}, true);
  ok_ = &buttons_->ok();
  c.addToCell(&buttons_->canvas(), 2, 11, 7, 1);

  loadListControls();
  finishLayout(v_.lastColumn, 11);
}

ObjectListDialog::~ObjectListDialog() = default;

int16_t& ObjectListDialog::selector(unsigned char* record) const {
  return *reinterpret_cast<int16_t*>(record + v_.selectorOffset);
}

ObjectListDialog::List& ObjectListDialog::list(unsigned char* record) const {
  return *reinterpret_cast<List*>(record + v_.listOffset);
}

int16_t ObjectListDialog::check(const std::string& entry) const {
  return checkQualifiedName(records_.objectInfo, utf8ToCp1252(entry), {}, v_.libraries, 0,
                            static_cast<int>(v_.libraries.size()), v_.generic);
}

void ObjectListDialog::makeOkDefault() { ok_->setDefault(true); }

void ObjectListDialog::loadListControls() {
  const int16_t s = selector(records_.working);
  if (s == 1)
    none_->select();
  else if (s == 0)
    omit_->select();
  else
    listChoice_->select();
  fillListBox(*listBox_, list(records_.working));
  add_->disable();
  remove_->disable();
  const bool listMode = s != 0 && s != 1;
  entry_->enable(listMode);
  listBox_->enable(listMode);
  browse_->enable(listMode);
}

void ObjectListDialog::restoreListFields() {
  selector(records_.working) = selector(records_.saved);
  List& w = list(records_.working);
  const List& s = list(records_.saved);
  w.count = s.count;
  w.length = s.length;
  // As many bytes as the saved length gives, never beyond the area.
  std::size_t n = s.length < kEntriesArea ? s.length : kEntriesArea;
  std::memcpy(w.entries, s.entries, n);
}

bool ObjectListDialog::onSelected(IControlEvent& e) {
  const unsigned long id = e.controlId();
  if ((id == v_.omitId && omit_->isSelected()) || (id == v_.noneId && none_->isSelected())) {
    browse_->disable();
    browse_->setDefault(false);
    makeOkDefault();
    add_->disable();
    remove_->disable();
    entry_->disable();
    entry_->setText("");
    listBox_->disable();
    return true;
  }
  if (id == v_.listId && listChoice_->isSelected()) {
    browse_->enable();
    browse_->setDefault(false);
    makeOkDefault();
    entry_->enable();
    listBox_->enable();
    add_->setDefault(false);
    return true;
  }
  if (id == v_.listBoxId) {
    long i = listBox_->selection();
    if (i != IListBox::notFound) {
      entry_->setText(listBox_->itemText(i));
      remove_->enable();
      remove_->setDefault(false);
      add_->disable();
      makeOkDefault();
    }
    return true;
  }
  return false;
}

bool ObjectListDialog::onEdit(IControlEvent& e) {
  if (e.controlId() != v_.entryId) return false;
  if (listBox_->count() >= kMaxItems) return true;
  offerAdd(*listBox_, entry_->text(), *add_, *ok_);
  return true;
}

bool ObjectListDialog::onCommand(ICommandEvent& e) {
  const unsigned long id = e.commandId();
  if (id == v_.browseId) {
    browse_->setDefault(true);
    ok_->setDefault(false);
    browseObjects();
    return true;
  }
  if (id == v_.addId) {
    const int16_t r = check(entry_->text());
    if (r == kValid) {
      // A Browse may have filled the list since Add was offered: a full list takes no more.
      if (listBox_->count() < kMaxItems) addListItem(*listBox_, *entry_);
      entry_->setFocus();
      listBox_->deselectAll();
    } else {
      if (r == kBadNamePart)
        message(v_.badNameMessage, v_.badNameHelp);
      else
        message(v_.badLibraryMessage, v_.badLibraryHelp);
      entry_->selectAll();
      entry_->setFocus();
    }
    add_->disable();
    add_->setDefault(false);
    remove_->disable();
    makeOkDefault();
    return true;
  }
  if (id == v_.removeId) {
    long i = listBox_->selection();
    if (i == IListBox::notFound) return true;
    if (message(kRemoveMessage, 0, kStyleQuestion) == kAnswerYes) {
      remove_->disable();
      remove_->setDefault(false);
      add_->disable();
      listBox_->remove(i);
      entry_->setText("");
    }
    return true;
  }
  if (id == v_.resetId) {
    listBox_->removeAll();
    restoreListFields();
    loadListControls();
    return true;
  }
  return false;
}

bool ObjectListDialog::onEnter(IControlEvent& e) { return e.controlId() == v_.listBoxId; }

void ObjectListDialog::browseObjects() {
  if (listBox_->count() >= kMaxItems) return;
  IFileQMWDialog::Settings settings;
  settings.setObjectListDialog(v_.objectType, "");
  if (v_.addedType) settings.addObjectType(v_.addedType, "");
  _OpnDlgParms parms{};
  IFileQMWDialog host(this, settings, IFileQMWDialog::defaultStyle() | IFileQMWDialog::multiSelection,
                      &parms);
  host.showModally();
  browse_->setDefault(false);
  if (!host.pressedOK()) return;
  for (const std::string& name : chosenObjectNames(host.fileName(0))) {
    if (listBox_->count() >= kMaxItems) break;
    if (listHolds(*listBox_, name, true)) {
      message(v_.listedMessage, v_.listedHelp, kStyleNotice, name);
      continue;
    }
    if (check(name) == kValid) {
      listBox_->addAsLast(trimText(upperCase(name)));
    } else if (message(kInvalidMessage, v_.invalidHelp, kStyleQuestion, name) == kAnswerNo) {
      break;
    }
  }
}

void ObjectListDialog::commitList() {
  selector(records_.working) = omit_->isSelected() ? 0 : none_->isSelected() ? 1 : 2;
  readListBox(*listBox_, list(records_.working));
  std::memcpy(records_.saved, records_.working, records_.recordSize);
  dismiss(1);
}

void ObjectListDialog::onOk(ICommandEvent&) { commitList(); }

}  // namespace prompters
