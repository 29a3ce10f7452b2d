// The update options dialog: the six OPTION values and DETAIL, and for a service program the
// export source SRCFILE and SRCMBR.
#include "corvel/dialogs.h"
#include "prompters/fields.h"
#include "prompters/update/dialogs.h"

namespace prompters::update {

using namespace corvel;

namespace {
// In the order shown: creation, duplicate procedure, duplicate variable, diagnostics, trim,
// reference resolution.
struct ChoiceValues {
  unsigned long boxId, stringId;
  const char* longText;
  int option;  // index of the record's OPTION value
};
constexpr ChoiceValues kChoices[6] = {
    {1302, 851, "OPTION(*GEN)", 0},     {1304, 852, "OPTION(*DUPPROC)", 1},
    {1306, 853, "OPTION(*DUPVAR)", 2},  {1308, 854, "OPTION(*WARN)", 3},
    {1312, 856, "OPTION(*NOTRIM)", 5},  {1310, 855, "OPTION(*RSLVREF)", 4},
};

const ExportSourceTables kExportTables{srcmbrValues, srcfileValues, srcfileLibraryValues};

ExportSourceFields exportFields(UpdateRecord& w) {
  return {w.srcmbrSelector, w.srcmbr, w.srcfileSelector, w.srcfile, w.srcfileLibrarySelector,
          w.srcfileLibrary};
}
}  // namespace

UpdateOptionsDialog::UpdateOptionsDialog(IWindow* owner, UpdateContext* context)
    : PromptDialog(context->helpPanelId, owner, dialogLibrary, context, sizeof *context, 849),
      CallRecords(context),
      program_(isProgram(context->state->flagWord)) {
  IMultiCellCanvas& c = clientCanvas();
  unsigned long r = 2;
  if (!program_) {
    exportSource_ = std::make_unique<ExportSourceGroup>(this, c, 2, 4, 2, 1, 4);
    r = exportSource_->nextRow();
  }
  optionsHeading_ = std::make_unique<IStaticText>(1301, &c, &c);
  optionsHeading_->setText(text(850));
  c.addToCell(optionsHeading_.get(), 2, r);
  c.setRowHeight(r + 1, 3);
  optionCanvas_ = std::make_unique<PromptGridCanvas>(1502, this, &c);
  valueCanvas_ = std::make_unique<PromptGridCanvas>(1505, this, &c);
  c.addToCell(optionCanvas_.get(), 2, r + 2);
  c.addToCell(valueCanvas_.get(), 4, r + 2);
  for (int i = 0; i < 6; ++i) {
    const ChoiceValues& v = kChoices[i];
    Choice& ch = choices_[i];
    ch.option = v.option;
    ch.box = std::make_unique<ThreeStateCheckBox>(this, v.boxId, optionCanvas_.get(), optionCanvas_.get());
    ch.box->setText(text(v.stringId));
    ch.value = std::make_unique<IStaticText>(v.boxId + 1, valueCanvas_.get(), valueCanvas_.get());
    adapter().setFlyOverText(v.boxId, "", v.longText);
    optionCanvas_->addToCell(ch.box.get(), 1, static_cast<unsigned long>(i + 1));
    valueCanvas_->addToCell(ch.value.get(), 1, static_cast<unsigned long>(i + 1));
  }
  c.setRowHeight(r + 3, 10);
  detailLabel_ = std::make_unique<IStaticText>(1320, &c, &c);
  detailLabel_->setText(text(859));
  c.addToCell(detailLabel_.get(), 2, r + 4);
  detail_ = std::make_unique<IComboBox>(1321, &c, &c, IRectangle(),
                                        IWindow::visible | IWindow::tabStop | IComboBox::readOnlyDropDownType);
  detail_->setLimit(10);
  addComboItems(*detail_, detailValues, static_cast<int>(detailValues.size()));
  c.addToCell(detail_.get(), 4, r + 4);
  c.setRowHeight(r + 5, 10);
  buttons_ = std::make_unique<PromptButtonRow>(
      this, &c, 1501, PromptButtonRow::Button{1, 863}, std::initializer_list<PromptButtonRow::Button>{{1327, 864}}, PromptButtonRow::Button{2, 865},
      PromptButtonRow::Button{1329, 866}, true);
  c.addToCell(&buttons_->canvas(), 2, r + 6, 6, 1);
  c.setColumnWidth(3, 15);
  loadOptionControls();
  finishLayout(7, r + 6);
  // This dialog's expandable column is column 5, not 6.
  c.setColumnWidth(6, 0);
  c.setColumnWidth(5, 10, true);
}

UpdateOptionsDialog::~UpdateOptionsDialog() = default;

void UpdateOptionsDialog::loadOptionControls() {
  UpdateRecord& w = *working_;
  if (exportSource_) exportSource_->load(exportFields(w), kExportTables);
  for (Choice& ch : choices_) {
    const int16_t s = w.option[ch.option];
    ch.value->setText(std::string(tableValue(optionValues[static_cast<std::size_t>(ch.option)], s)));
    setThreeState(*ch.box, s);
  }
  showSelector(*detail_, "", w.detail);
}

void UpdateOptionsDialog::showOptionValue(IControlEvent& e) {
  for (Choice& ch : choices_) {
    if (ch.box->id() != e.controlId()) continue;
    const int16_t s = readThreeState(*ch.box);
    ch.value->setText(std::string(tableValue(optionValues[static_cast<std::size_t>(ch.option)], s)));
  }
}

void UpdateOptionsDialog::onThreeState(IControlEvent& e) { showOptionValue(e); }

void UpdateOptionsDialog::restoreOptionFields() {
  UpdateRecord& w = *working_;
  const UpdateRecord& s = *saved_;
  if (!program_) {
    copySelection(w.srcmbrSelector, w.srcmbr, s.srcmbrSelector, s.srcmbr);
    copySelection(w.srcfileSelector, w.srcfile, s.srcfileSelector, s.srcfile);
    copySelection(w.srcfileLibrarySelector, w.srcfileLibrary, s.srcfileLibrarySelector,
                  s.srcfileLibrary);
  }
  for (int i = 0; i < 6; ++i) w.option[i] = s.option[i];
  w.detail = s.detail;
}

bool UpdateOptionsDialog::onCommand(ICommandEvent& e) {
  if (e.commandId() != 1327) return false;
  restoreOptionFields();
  loadOptionControls();
  return true;
}

void UpdateOptionsDialog::onOk(ICommandEvent&) { checkAndCommitOptions(); }

void UpdateOptionsDialog::checkAndCommitOptions() {
  UpdateRecord& w = *working_;
  if (exportSource_ && !exportSource_->checkAndStore(exportFields(w), kExportTables,
                                                      {14141, 14142, 14143, 14144},
                                                      state_->objectInfo))
    return;
  auto value = [&](int shown) { return readThreeState(*choices_[shown].box); };
  w.option[0] = value(0);
  const int16_t duplicateProcedure = value(1), duplicateVariable = value(2), diagnostics = value(3);
  // Only an unchecked duplicate box conflicts with *NOWARN; the command's default does not.
  if (diagnostics == 0 && (duplicateProcedure == 0 || duplicateVariable == 0)) {
    IMessageBox box(this);
    box.setTitle("UPD0145W");
    box.show("*NOWARN is mutually exclusive with *NODUPPROC and *NODUPVAR.",
             IMessageBox::okButton | IMessageBox::warningIcon);
    choices_[3].box->setFocus();
    return;
  }
  w.option[1] = duplicateProcedure;
  w.option[2] = duplicateVariable;
  w.option[3] = diagnostics;
  w.option[5] = value(4);  // trim
  w.option[4] = value(5);  // reference resolution
  w.detail = static_cast<int16_t>(detail_->selection() < 0 ? 0 : detail_->selection());
  *saved_ = *working_;
  dismiss(1);
}

}  // namespace prompters::update
