// The bind options dialog: OPTION, ALWUPD, ALWRINZ, ACTGRP, DETAIL, USRPRF, AUT, TGTRLS and,
// for a service program, the export source SRCFILE and SRCMBR.
#include <cstring>

#include "corvel/dialogs.h"
#include "corvel/text.h"
#include "prompters/bind/dialogs.h"
#include "prompters/fields.h"

namespace prompters::bind {

using namespace corvel;

namespace {
constexpr const char* kOptionWords[5][2] = {{"*NOGEN", "*GEN"},
                                           {"*NODUPPROC", "*DUPPROC"},
                                           {"*NODUPVAR", "*DUPVAR"},
                                           {"*NOWARN", "*WARN"},
                                           {"*UNRSLVREF", "*RSLVREF"}};
constexpr const char* kYesNoWords[2] = {"*NO", "*YES"};
constexpr const char* kLongTexts[7] = {"OPTION(*GEN)",   "OPTION(*NODUPPROC)", "OPTION(*NODUPVAR)",
                                       "OPTION(*WARN)",  "OPTION(*RSLVREF)",   "ALWUPD(*YES)",
                                       "ALWRINZ(*NO)"};
constexpr unsigned long kBoxIds[7] = {1302, 1304, 1306, 1308, 1310, 1312, 1314};

const ExportSourceTables kExportTables{srcmbrValues, srcfileNameValues, srcfileLibraryValues};

ExportSourceFields exportFields(BindRecord& w) {
  return {w.srcmbrSelector,      w.srcmbr,        w.srcfileNameSelector,
          w.srcfileName,         w.srcfileLibrarySelector, w.srcfileLibrary};
}

ValueTable actgrpValues(bool program) {
  return program ? ValueTable(actgrpProgramValues) : ValueTable(actgrpServiceProgramValues);
}

}  // namespace

BindOptionsDialog::BindOptionsDialog(IWindow* owner, BindContext* context)
    : PromptDialog(context->helpPanelId, owner, dialogLibrary, context, sizeof *context, 849),
      CallRecords(context),
      program_(isProgram(context->state->flagWord)) {
  IMultiCellCanvas& c = clientCanvas();
  auto label = [&](unsigned long id, unsigned long string, int blanks, unsigned long row) {
    auto l = std::make_unique<IStaticText>(id, &c, &c);
    l->setText(text(string));
    if (blanks) padWithBlanks(*l, blanks);
    c.addToCell(l.get(), 2, row, 2, 1);
    return l;
  };
  auto combo = [&](unsigned long id, bool editable, unsigned long row) {
    auto b = std::make_unique<IComboBox>(
        id, &c, &c, IRectangle(),
        IWindow::visible | IWindow::tabStop |
            (editable ? IComboBox::dropDownType : IComboBox::readOnlyDropDownType));
    b->setLimit(10);
    c.addToCell(b.get(), 5, row);
    return b;
  };

  unsigned long r = 2;
  if (!program_) {
    exportSource_ = std::make_unique<ExportSourceGroup>(this, c, 2, 3, 2, 2, 5);
    r = exportSource_->nextRow();
  }
  optionsHeading_ = std::make_unique<IStaticText>(1301, &c, &c);
  optionsHeading_->setText(text(850));
  c.addToCell(optionsHeading_.get(), 2, r);
  c.setRowHeight(r + 1, 3);

  optionCanvas_ = std::make_unique<PromptGridCanvas>(1502, this, &c);
  valueCanvas_ = std::make_unique<PromptGridCanvas>(1505, this, &c);
  c.addToCell(optionCanvas_.get(), 2, r + 2, 2, 1);
  c.addToCell(valueCanvas_.get(), 5, r + 2);
  for (int i = 0; i < 7; ++i) {
    Choice& ch = choices_[i];
    const bool onCanvas = i < 5;
    IWindow* parent = onCanvas ? static_cast<IWindow*>(optionCanvas_.get()) : &c;
    IWindow* valueParent = onCanvas ? static_cast<IWindow*>(valueCanvas_.get()) : &c;
    ch.box = std::make_unique<ThreeStateCheckBox>(this, kBoxIds[i], parent, parent);
    ch.box->setText(text(851 + static_cast<unsigned long>(i)));
    ch.value = std::make_unique<IStaticText>(kBoxIds[i] + 1, valueParent, valueParent);
    adapter().setFlyOverText(kBoxIds[i], "", kLongTexts[i]);
    if (onCanvas) {
      ch.option = i;
      ch.words = kOptionWords[i];
      optionCanvas_->addToCell(ch.box.get(), 3, static_cast<unsigned long>(i + 1));
      valueCanvas_->setRowHeight(static_cast<unsigned long>(2 * i + 1), 2);
      valueCanvas_->addToCell(ch.value.get(), 1, static_cast<unsigned long>(2 * i + 2));
    } else {
      ch.field = i == 5 ? &BindRecord::alwupd : &BindRecord::alwrinz;
      ch.words = kYesNoWords;
      c.addToCell(ch.box.get(), 2, r + static_cast<unsigned long>(i - 1), 2, 1);
      c.addToCell(ch.value.get(), 5, r + static_cast<unsigned long>(i - 1));
    }
  }
  c.setRowHeight(r + 3, 7);
  c.setRowHeight(r + 6, 7);

  actgrpLabel_ = label(1318, 858, 0, r + 7);
  actgrp_ = combo(1319, true, r + 7);
  detailLabel_ = label(1320, 859, 0, r + 8);
  detail_ = combo(1321, false, r + 8);
  usrprfLabel_ = label(1322, 860, 0, r + 9);
  usrprf_ = combo(1323, false, r + 9);
  autLabel_ = label(1316, 861, 0, r + 10);
  aut_ = combo(1317, true, r + 10);
  tgtrlsLabel_ = label(1324, 862, 0, r + 11);
  tgtrls_ = combo(1325, true, r + 11);
  c.setRowHeight(r + 12, 10);
  addComboItems(*detail_, detailValues, static_cast<int>(detailValues.size()));
  addComboItems(*usrprf_, usrprfValues, static_cast<int>(usrprfValues.size()));

  buttons_ = std::make_unique<PromptButtonRow>(
      this, &c, 1501, PromptButtonRow::Button{1, 863}, std::initializer_list<PromptButtonRow::Button>{{1327, 864}}, PromptButtonRow::Button{2, 865},
      PromptButtonRow::Button{1329, 866}, true);
  c.addToCell(&buttons_->canvas(), 2, r + 13, 6, 1);
  c.setColumnWidth(4, 15);

  loadOptionControls();
  finishLayout(7, r + 13);
}

BindOptionsDialog::~BindOptionsDialog() = default;

void BindOptionsDialog::loadOptionControls() {
  BindRecord& w = *working_;
  if (exportSource_) exportSource_->load(exportFields(w), kExportTables);
  for (Choice& ch : choices_) {
    int16_t s = ch.field ? w.*ch.field : w.option[ch.option];
    ValueTable table = ch.field ? ValueTable(ch.field == &BindRecord::alwupd ? ValueTable(alwupdValues)
                                                                              : ValueTable(alwrinzValues))
                                : ValueTable(optionValues[static_cast<std::size_t>(ch.option)]);
    ch.value->setText(std::string(tableValue(table, s)));
    setThreeState(*ch.box, s);
  }
  ValueTable actgrp = actgrpValues(program_);
  fillComboBox(*actgrp_, actgrp, w.actgrpSelector, w.actgrp);
  showSelector(*detail_, "", w.detail);
  showSelector(*usrprf_, "", w.usrprf);
  fillComboBox(*aut_, autValues, w.autSelector, w.aut);
  fillComboBox(*tgtrls_, tgtrlsValues, w.tgtrlsSelector, w.tgtrls);
}

void BindOptionsDialog::showOptionValue(IControlEvent& e) {
  for (Choice& ch : choices_) {
    if (ch.box->id() != e.controlId()) continue;
    int16_t s = readThreeState(*ch.box);
    ch.value->setText(s == 2 ? "*CMDDFT" : ch.words[s]);
  }
}

void BindOptionsDialog::onThreeState(IControlEvent& e) { showOptionValue(e); }

void BindOptionsDialog::restoreOptionFields() {
  BindRecord& w = *working_;
  const BindRecord& s = *saved_;
  if (!program_) {
    copySelection(w.srcmbrSelector, w.srcmbr, s.srcmbrSelector, s.srcmbr);
    copySelection(w.srcfileNameSelector, w.srcfileName, s.srcfileNameSelector, s.srcfileName);
    copySelection(w.srcfileLibrarySelector, w.srcfileLibrary, s.srcfileLibrarySelector,
                  s.srcfileLibrary);
  }
  std::memcpy(w.option, s.option, sizeof w.option);
  w.alwupd = s.alwupd;
  w.alwrinz = s.alwrinz;
  w.actgrpSelector = s.actgrpSelector;
  std::memcpy(w.actgrp, s.actgrp, sizeof w.actgrp);
  w.detail = s.detail;
  w.usrprf = s.usrprf;
  w.autSelector = s.autSelector;
  std::memcpy(w.aut, s.aut, sizeof w.aut);
  w.tgtrlsSelector = s.tgtrlsSelector;
  std::memcpy(w.tgtrls, s.tgtrls, sizeof w.tgtrls);
  loadOptionControls();
}

bool BindOptionsDialog::onCommand(ICommandEvent& e) {
  if (e.commandId() != 1327) return false;
  restoreOptionFields();
  loadOptionControls();
  return true;
}

bool BindOptionsDialog::refuse(IComboBox& box, uint32_t number, uint32_t help) {
  message(number, help);
  box.selectAll();
  box.setFocus();
  return false;
}

void BindOptionsDialog::onOk(ICommandEvent&) { checkAndCommitOptions(); }

void BindOptionsDialog::checkAndCommitOptions() {
  BindRecord& w = *working_;
  const char* info = state_->objectInfo;
  // Selector and text of one combination box; -4 refuses.
  auto checked = [&](IComboBox& box, ValueTable table, std::string& name) {
    ComboName control(box);
    return checkObjectName(&control, info, name, table, static_cast<int>(table.size()), 0);
  };

  if (exportSource_ && !exportSource_->checkAndStore(exportFields(w), kExportTables,
                                                      {14077, 14078, 14079, 14080}, info))
    return;

  w.option[0] = readThreeState(*choices_[0].box);
  const int16_t o2 = readThreeState(*choices_[1].box);
  const int16_t o3 = readThreeState(*choices_[2].box);
  const int16_t o4 = readThreeState(*choices_[3].box);
  if (o4 == 0 && (o2 != 1 || o3 != 1)) {
    IMessageBox box(this);
    box.setTitle("BND0145W");
    box.show("*NOWARN is mutually exclusive with *NODUPPROC and *NODUPVAR.",
             IMessageBox::okButton | IMessageBox::warningIcon);
    choices_[3].box->setFocus();
    return;
  }
  w.option[1] = o2;
  w.option[2] = o3;
  w.option[3] = o4;
  w.option[4] = readThreeState(*choices_[4].box);
  w.alwupd = readThreeState(*choices_[5].box);
  w.alwrinz = readThreeState(*choices_[6].box);
  w.detail = static_cast<int16_t>(detail_->selection() < 0 ? 0 : detail_->selection());
  w.usrprf = static_cast<int16_t>(usrprf_->selection() < 0 ? 0 : usrprf_->selection());

  std::string name;
  int16_t a = checked(*actgrp_, actgrpValues(program_), name);
  if (a == kInvalid) return (void)refuse(*actgrp_, 135, 14075);
  if (a == kEmptyName) a = 0;
  w.actgrpSelector = a;
  if (a == kTypedText) setFieldText(w.actgrp, name);

  int16_t au = checked(*aut_, autValues, name);
  if (au == kInvalid) return (void)refuse(*aut_, 136, 14076);
  if (au == kEmptyName) au = 0;
  w.autSelector = au;
  if (au == kTypedText) setFieldText(w.aut, name);

  int16_t t = checked(*tgtrls_, tgtrlsValues, name);
  if (t == kInvalid || t == kEmptyName) return (void)refuse(*tgtrls_, 144, 14082);
  if (t == kTypedText) {
    ComboName control(*tgtrls_);
    if (checkTargetRelease(&control) == kInvalid) return (void)refuse(*tgtrls_, 144, 14082);
  }
  w.tgtrlsSelector = t;
  setFieldText(w.tgtrls, name);

  *saved_ = *working_;
  dismiss(1);
}

}  // namespace prompters::bind
