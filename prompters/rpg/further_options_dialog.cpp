// The RPG compile prompter's further options dialog: SAAFLAG, IGNDECERR, ALWNULL, USRPRF,
// TGTRLS, AUT, SRTSEQ with its library, LANGID and CVTOPT.
#include "corvel/text.h"
#include "prompters/fields.h"
#include "prompters/rpg/dialogs.h"

namespace prompters::rpg {

using namespace corvel;

namespace {

class FurtherOptionsDialog : public RpgOptionsDialog {
 public:
  FurtherOptionsDialog(IWindow* owner, RpgContext* context);
  void onThreeState(IControlEvent& e) override;
  bool onSelected(IControlEvent& e) override;

 protected:
  void refresh() override;
  void restore() override;
  bool store() override;

 private:
  struct Conversion {
    unsigned long boxId, stringId, valueId;
    int16_t RpgRecord::*field;
    ValueTable table;
  };
  static const Conversion kConversions[3];
  void showConversions(bool enabled);
  bool refuse(IComboBox& box, uint32_t number, uint32_t help);

  std::unique_ptr<ThreeStateRows> rows_;
  std::unique_ptr<IStaticText> usrprfLabel_, tgtrlsLabel_, autLabel_, srtseqLabel_, srtlibLabel_,
      langidLabel_;
  std::unique_ptr<IComboBox> usrprf_, tgtrls_, aut_, srtseq_, srtlib_, langid_;
  std::unique_ptr<ThreeStateCheckBox> cvtopt_;
  std::unique_ptr<IStaticText> cvtoptValue_;
  std::unique_ptr<ICheckBox> conversionBoxes_[3];
  std::unique_ptr<IStaticText> conversionValues_[3];
  bool languageChosen_ = false;  // since the last refresh
};

const FurtherOptionsDialog::Conversion FurtherOptionsDialog::kConversions[3] = {
    {1414, 635, 1417, &RpgRecord::cvtoptDateTime, dateTimeConversionValues},
    {1416, 636, 1419, &RpgRecord::cvtoptGraphic, graphicConversionValues},
    {1415, 637, 1418, &RpgRecord::cvtoptVariableLength, variableLengthConversionValues},
};

FurtherOptionsDialog::FurtherOptionsDialog(IWindow* owner, RpgContext* context)
    : RpgOptionsDialog(owner, context, 1400, 624) {
  IMultiCellCanvas& c = clientCanvas();
  rows_ = std::make_unique<ThreeStateRows>(
      this, c,
      std::vector<ThreeStateRows::Row>{
          {1401, 625, "SAAFLAG(*FLAG)", 1404, offsetof(RpgRecord, saaflag), saaFlaggingValues},
          {1402, 626, "IGNDECERR(*YES)", 1405, offsetof(RpgRecord, igndecerr), ignoreDecimalErrorValues},
          {1403, 627, "ALWNULL(*YES)", 1406, offsetof(RpgRecord, alwnull), allowNullValues},
      },
      2, 2, 5);
  unsigned long r = rows_->nextRow();
  auto row = [&](std::unique_ptr<IStaticText>& label, unsigned long labelId, unsigned long string,
                 std::unique_ptr<IComboBox>& box, unsigned long boxId, bool editable,
                 unsigned long limit) {
    label = std::make_unique<IStaticText>(labelId, &c, &c);
    label->setText(text(string));
    c.addToCell(label.get(), 2, r, 2, 1);
    box = std::make_unique<IComboBox>(
        boxId, &c, &c, IRectangle(),
        IWindow::visible | IWindow::tabStop |
            (editable ? IComboBox::dropDownType : IComboBox::readOnlyDropDownType));
    box->setLimit(limit);
    c.addToCell(box.get(), 5, r);
    ++r;
  };
  row(usrprfLabel_, 1407, 628, usrprf_, 1408, false, 10);
  row(tgtrlsLabel_, 1409, 629, tgtrls_, 1410, true, 10);
  row(autLabel_, 1411, 630, aut_, 1412, true, 10);
  row(srtseqLabel_, 1437, 631, srtseq_, 1438, true, 10);
  row(srtlibLabel_, 1439, 632, srtlib_, 1440, true, 10);
  padWithBlanks(*srtlibLabel_, 3);
  row(langidLabel_, 1441, 633, langid_, 1442, false, 20);
  addComboItems(*usrprf_, userProfileValues, static_cast<int>(userProfileValues.size()));
  // The first three values as they stand, then each language by its name and id; the last
  // table value has no item.
  for (int k = 0; k < 3; ++k) langid_->addAsLast(languageIdValues[static_cast<std::size_t>(k)]);
  for (int k = 0; k <= 48; ++k) {
    std::string item = text(502 + static_cast<unsigned long>(k)) + "(" +
                       languageIdValues[static_cast<std::size_t>(3 + k)] + ")";
    langid_->addAsLast(item.substr(0, 39));
  }
  c.setRowHeight(r++, 7);

  cvtopt_ = std::make_unique<ThreeStateCheckBox>(this, 1413, &c, &c);
  cvtopt_->setText(text(634));
  adapter().setFlyOverText(1413, "", "CVTOPT(*NONE)");
  c.addToCell(cvtopt_.get(), 2, r, 2, 1);
  cvtoptValue_ = std::make_unique<IStaticText>(1420, &c, &c);
  c.addToCell(cvtoptValue_.get(), 5, r++);
  for (int i = 0; i < 3; ++i) {
    conversionBoxes_[i] = std::make_unique<ICheckBox>(kConversions[i].boxId, &c, &c);
    conversionBoxes_[i]->setText(text(kConversions[i].stringId));
    c.addToCell(conversionBoxes_[i].get(), 3, r);
    conversionValues_[i] = std::make_unique<IStaticText>(kConversions[i].valueId, &c, &c);
    c.addToCell(conversionValues_[i].get(), 5, r++);
  }
  c.setRowHeight(r, 10);
  addButtons(812, {1431, 1432, 1433, 1434}, {638, 639, 640, 641}, r + 1);
  refresh();
  finishLayout(7, r + 1);
}

void FurtherOptionsDialog::showConversions(bool enabled) {
  for (int i = 0; i < 3; ++i) {
    conversionBoxes_[i]->enable(enabled);
    conversionValues_[i]->setText(
        enabled ? std::string(tableValue(kConversions[i].table, conversionBoxes_[i]->isSelected() ? 1 : 0))
                : std::string(" "));
  }
}

void FurtherOptionsDialog::refresh() {
  const RpgRecord& w = *working_;
  showSelector(*usrprf_, "", w.usrprfSelector);
  fillComboBox(*tgtrls_, targetReleaseValues, w.tgtrlsSelector == kTypedRelease ? kTypedText : w.tgtrlsSelector,
               w.tgtrls);
  fillComboBox(*aut_, authorityValues, w.autSelector, w.aut);
  fillComboBox(*srtseq_, sortSequenceValues, w.srtseqSelector, w.srtseq);
  fillComboBox(*srtlib_, sortSequenceLibraryValues, w.srtseqLibrarySelector, w.srtseqLibrary);
  showSelector(*langid_, "", w.langidSelector);
  languageChosen_ = false;
  rows_->load(w);
  cvtoptValue_->setText(std::string(tableValue(conversionValues, w.cvtoptSelector)));
  setThreeState(*cvtopt_, w.cvtoptSelector);
  for (int i = 0; i < 3; ++i) conversionBoxes_[i]->select(w.*(kConversions[i].field) != 0);
  showConversions(w.cvtoptSelector == 1);
}

void FurtherOptionsDialog::onThreeState(IControlEvent& e) {
  if (rows_->changed(e.controlId())) return;
  if (e.controlId() != 1413) return;
  showThreeStateText(*cvtopt_, *cvtoptValue_, conversionValues);
  showConversions(readThreeState(*cvtopt_) == 1);
}

bool FurtherOptionsDialog::onSelected(IControlEvent& e) {
  if (e.controlId() == 1442) languageChosen_ = true;
  for (int i = 0; i < 3; ++i) {
    if (kConversions[i].boxId != e.controlId()) continue;
    conversionValues_[i]->setText(
        std::string(tableValue(kConversions[i].table, conversionBoxes_[i]->isSelected() ? 1 : 0)));
    return true;
  }
  return false;
}

void FurtherOptionsDialog::restore() {
  RpgRecord& w = *working_;
  const RpgRecord& s = *saved_;
  rows_->copy(w, s);
  w.usrprfSelector = s.usrprfSelector;
  copySelection(w.tgtrlsSelector, w.tgtrls, s.tgtrlsSelector, s.tgtrls);
  copySelection(w.autSelector, w.aut, s.autSelector, s.aut);
  copySelection(w.srtseqSelector, w.srtseq, s.srtseqSelector, s.srtseq);
  copySelection(w.srtseqLibrarySelector, w.srtseqLibrary, s.srtseqLibrarySelector, s.srtseqLibrary);
  w.langidSelector = s.langidSelector;
  w.cvtoptSelector = s.cvtoptSelector;
  w.cvtoptDateTime = s.cvtoptDateTime;
  w.cvtoptGraphic = s.cvtoptGraphic;
  w.cvtoptVariableLength = s.cvtoptVariableLength;
}

bool FurtherOptionsDialog::refuse(IComboBox& box, uint32_t number, uint32_t help) {
  message(number, help);
  box.setFocus();
  return false;
}

bool FurtherOptionsDialog::store() {
  RpgRecord& w = *working_;
  const char* info = state_->objectInfo;
  auto checked = [&](IComboBox& box, ValueTable table, std::string& name) {
    ComboName control(box);
    return checkObjectName(&control, info, name, table, static_cast<int>(table.size()));
  };

  std::string release;
  int16_t t = checked(*tgtrls_, targetReleaseValues, release);
  if (t == kInvalid || t == kEmptyName) return refuse(*tgtrls_, 171, 11613);
  if (t == kTypedName) {
    ComboName control(*tgtrls_);
    if (checkTargetRelease(&control) == kInvalid) return refuse(*tgtrls_, 171, 11613);
  }
  w.tgtrlsSelector = t;
  setFieldText(w.tgtrls, release);

  std::string name;
  int16_t a = checked(*aut_, authorityValues, name);
  if (a == kInvalid) return refuse(*aut_, 128, 17568);
  if (a == kEmptyName) a = 0;
  w.autSelector = a;
  if (a == kTypedName) setFieldText(w.aut, name);

  std::string table, library;
  int16_t s = checked(*srtseq_, sortSequenceValues, table);
  if (s == kInvalid) return refuse(*srtseq_, 140, 17583);
  int16_t l = checked(*srtlib_, sortSequenceLibraryValues, library);
  if (l == kInvalid) return refuse(*srtlib_, 141, 17584);
  // A library qualifies only a typed table name.
  if (l != kEmptyName && s != kTypedName && s != 0) return refuse(*srtseq_, 143, 17586);
  if (s == kEmptyName) s = 0;
  if (l == kEmptyName) {
    l = kTypedText;
    library.clear();
  }
  w.srtseqSelector = s;
  w.srtseqLibrarySelector = l;
  if (s == kTypedName) setFieldText(w.srtseq, table);
  if (l == kTypedText) setFieldText(w.srtseqLibrary, library);

  rows_->store(w);
  w.cvtoptSelector = readThreeState(*cvtopt_);
  for (int i = 0; i < 3; ++i) w.*(kConversions[i].field) = conversionBoxes_[i]->isSelected() ? 1 : 0;
  w.usrprfSelector = static_cast<int16_t>(usrprf_->selection() < 0 ? 0 : usrprf_->selection());
  // A stored language the list has no item for (the last table entry) shows as the first item;
  // it stays as it was unless the user chose a language.
  if (languageChosen_ && langid_->selection() >= 0)
    w.langidSelector = static_cast<int16_t>(langid_->selection());
  return true;
}

}  // namespace

std::unique_ptr<PromptDialog> makeFurtherOptionsDialog(IWindow* owner, RpgContext* context) {
  return std::make_unique<FurtherOptionsDialog>(owner, context);
}

}  // namespace prompters::rpg
