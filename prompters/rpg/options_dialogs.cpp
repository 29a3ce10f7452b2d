// The RPG compile prompter's generation and compile options dialogs, and what the three
// option dialogs share: rows of three-state boxes, Reset and the commit of OK.
#include <cstring>

#include "corvel/text.h"
#include "prompters/fields.h"
#include "prompters/rpg/dialogs.h"

namespace prompters::rpg {

using namespace corvel;

namespace {
int16_t& fieldAt(RpgRecord& r, std::size_t offset) {
  return *reinterpret_cast<int16_t*>(reinterpret_cast<unsigned char*>(&r) + offset);
}
int16_t fieldAt(const RpgRecord& r, std::size_t offset) {
  return *reinterpret_cast<const int16_t*>(reinterpret_cast<const unsigned char*>(&r) + offset);
}

}  // namespace

void showThreeStateText(const I3StateCheckBox& box, IStaticText& text, ValueTable table) {
  text.setText(std::string(tableValue(table, readThreeState(box))));
}

// ---- rows of three-state boxes

ThreeStateRows::ThreeStateRows(PromptDialog* dialog, IMultiCellCanvas& c, std::vector<Row> rows,
                               unsigned long firstRow, unsigned long boxColumn,
                               unsigned long valueColumn)
    : rows_(std::move(rows)) {
  unsigned long r = firstRow;
  for (const Row& row : rows_) {
    auto box = std::make_unique<ThreeStateCheckBox>(dialog, row.boxId, &c, &c);
    box->setText(PromptDialog::text(row.labelString));
    dialog->adapter().setFlyOverText(row.boxId, "", row.longText);
    auto value = std::make_unique<IStaticText>(row.valueId, &c, &c);
    c.addToCell(box.get(), boxColumn, r, valueColumn - boxColumn - 1, 1);
    c.addToCell(value.get(), valueColumn, r);
    c.setRowHeight(r + 1, 2);
    boxes_.push_back(std::move(box));
    values_.push_back(std::move(value));
    r += 2;
  }
  next_ = r;
}

ThreeStateRows::~ThreeStateRows() = default;

void ThreeStateRows::load(const RpgRecord& record) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const int16_t v = fieldAt(record, rows_[i].offset);
    values_[i]->setText(std::string(tableValue(rows_[i].table, v)));
    setThreeState(*boxes_[i], v);
  }
}

void ThreeStateRows::store(RpgRecord& record) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    fieldAt(record, rows_[i].offset) = readThreeState(*boxes_[i]);
}

void ThreeStateRows::copy(RpgRecord& to, const RpgRecord& from) const {
  for (const Row& row : rows_) fieldAt(to, row.offset) = fieldAt(from, row.offset);
}

bool ThreeStateRows::changed(unsigned long boxId) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].boxId != boxId) continue;
    showThreeStateText(*boxes_[i], *values_[i], rows_[i].table);
    return true;
  }
  return false;
}

// ---- the option dialogs' frame

RpgOptionsDialog::RpgOptionsDialog(IWindow* owner, RpgContext* context, unsigned long windowId,
                                   unsigned long titleId)
    : PromptDialog(windowId, owner, dialogLibrary, context, sizeof *context, titleId),
      CallRecords(context) {}

void RpgOptionsDialog::addButtons(unsigned long canvasId, const unsigned long (&ids)[4],
                                  const unsigned long (&strings)[4], unsigned long row) {
  okId_ = ids[0];
  resetId_ = ids[1];
  cancelId_ = ids[2];
  buttons_ = std::make_unique<PromptButtonRow>(
      this, &clientCanvas(), canvasId, PromptButtonRow::Button{ids[0], strings[0]},
      std::initializer_list<PromptButtonRow::Button>{{ids[1], strings[1]}},
      PromptButtonRow::Button{ids[2], strings[2]}, PromptButtonRow::Button{ids[3], strings[3]},
      true);
  clientCanvas().addToCell(&buttons_->canvas(), 2, row, 6, 1);
}

void RpgOptionsDialog::onOk(ICommandEvent&) {
  if (!store()) return;
  *saved_ = *working_;
  dismiss(okId_);
}

void RpgOptionsDialog::onCancel(ICommandEvent& e) { PromptDialog::onCancel(e); }

bool RpgOptionsDialog::onCommand(ICommandEvent& e) {
  const unsigned long id = e.commandId();
  if (id == okId_) {
    onOk(e);
  } else if (id == cancelId_) {
    onCancel(e);
  } else if (id == resetId_) {
    restore();
    refresh();
  } else {
    return false;
  }
  return true;
}

// ---- generation options

GenerationOptionsDialog::GenerationOptionsDialog(IWindow* owner, RpgContext* context)
    : RpgOptionsDialog(owner, context, 1559, 600) {
  rows_ = std::make_unique<ThreeStateRows>(
      this, clientCanvas(),
      std::vector<ThreeStateRows::Row>{
          {1461, 601, "GENOPT(*OPTIMIZE)", 1467, offsetof(RpgRecord, genopt[0]), optimizeValues},
          {1462, 602, "GENOPT(*LIST)", 1468, offsetof(RpgRecord, genopt[1]), listValues},
          {1463, 603, "GENOPT(*XREF)", 1469, offsetof(RpgRecord, option[1]), crossReferenceValues},
          {1464, 604, "GENOPT(*ATR)", 1470, offsetof(RpgRecord, genopt[2]), attributesValues},
          {1465, 605, "GENOPT(*DUMP)", 1471, offsetof(RpgRecord, genopt[3]), generationDumpValues},
          {1466, 606, "GENOPT(*PATCH)", 1472, offsetof(RpgRecord, genopt[4]), patchValues},
      },
      2, 2, 5);
  const unsigned long row = rows_->nextRow();
  clientCanvas().setRowHeight(row, 10);
  addButtons(811, {1473, 1474, 1475, 1476}, {607, 608, 609, 610}, row + 1);
  refresh();
  finishLayout(7, row + 1);
}

GenerationOptionsDialog::~GenerationOptionsDialog() = default;

void GenerationOptionsDialog::refresh() { rows_->load(*working_); }
void GenerationOptionsDialog::restore() { rows_->copy(*working_, *saved_); }
bool GenerationOptionsDialog::store() {
  rows_->store(*working_);
  return true;
}
void GenerationOptionsDialog::onThreeState(IControlEvent& e) { rows_->changed(e.controlId()); }

// ---- compile options

CompileOptionsDialog::CompileOptionsDialog(IWindow* owner, RpgContext* context)
    : RpgOptionsDialog(owner, context, 1300, 611) {
  IMultiCellCanvas& c = clientCanvas();
  rows_ = std::make_unique<ThreeStateRows>(
      this, c,
      std::vector<ThreeStateRows::Row>{
          {1302, 612, "OPTION(*SOURCE)", 1307, offsetof(RpgRecord, option[0]), sourceListingValues},
          {1303, 613, "OPTION(*XREF)", 1308, offsetof(RpgRecord, option[1]), crossReferenceValues},
          {1304, 614, "OPTION(*GEN)", 1309, offsetof(RpgRecord, option[2]), generateValues},
          {1305, 615, "OPTION(*DUMP)", 1310, offsetof(RpgRecord, option[3]), optionDumpValues},
          {1306, 616, "OPTION(*SECLVL)", 1311, offsetof(RpgRecord, option[4]), secondLevelTextValues},
      },
      2, 2, 5);
  unsigned long r = rows_->nextRow();
  auto row = [&](std::unique_ptr<IStaticText>& label, unsigned long labelId, unsigned long string,
                 std::unique_ptr<IComboBox>& box, unsigned long boxId) {
    label = std::make_unique<IStaticText>(labelId, &c, &c);
    label->setText(text(string));
    c.addToCell(label.get(), 2, r, 2, 1);
    box = std::make_unique<IComboBox>(boxId, &c, &c);
    box->setLimit(10);
    c.addToCell(box.get(), 5, r);
    ++r;
  };
  row(indentLabel_, 1312, 617, indent_, 1313);
  row(prtfileLabel_, 1314, 618, prtfile_, 1315);
  row(prtlibLabel_, 1316, 619, prtlib_, 1317);
  c.setRowHeight(r, 10);
  addButtons(811, {1318, 1319, 1320, 1321}, {620, 621, 622, 623}, r + 1);
  refresh();
  finishLayout(7, r + 1);
}

CompileOptionsDialog::~CompileOptionsDialog() = default;

void CompileOptionsDialog::refresh() {
  const RpgRecord& w = *working_;
  rows_->load(w);
  fillComboBox(*indent_, indentValues, w.indentSelector, w.indent);
  fillComboBox(*prtfile_, printFileValues, w.prtfileSelector, w.prtfile);
  fillComboBox(*prtlib_, printFileLibraryValues, w.prtfileLibrarySelector, w.prtfileLibrary);
}

void CompileOptionsDialog::restore() {
  RpgRecord& w = *working_;
  const RpgRecord& s = *saved_;
  rows_->copy(w, s);
  copySelection(w.indentSelector, w.indent, s.indentSelector, s.indent);
  copySelection(w.prtfileSelector, w.prtfile, s.prtfileSelector, s.prtfile);
  copySelection(w.prtfileLibrarySelector, w.prtfileLibrary, s.prtfileLibrarySelector, s.prtfileLibrary);
}

void CompileOptionsDialog::onThreeState(IControlEvent& e) { rows_->changed(e.controlId()); }

bool CompileOptionsDialog::store() {
  RpgRecord& w = *working_;
  rows_->store(w);

  const std::string typed = utf8ToCp1252(indent_->text());
  if (typed.empty()) {
    w.indentSelector = 1;
    setFieldText(w.indent, "*NONE");
  } else {
    long match = -1;
    for (long i = 0; i < indent_->count() && match < 0; ++i)
      if (equalsIgnoringCase(indent_->itemText(i), typed)) match = i;
    if (match >= 0) {
      w.indentSelector = static_cast<int16_t>(match);
      setFieldText(w.indent, tableValue(indentValues, static_cast<int>(match)));
    } else {
      const std::string trimmed = trimText(typed);
      if (!checkQuotedText(trimmed)) {
        message(129, 17569);
        indent_->setFocus();
        return false;
      }
      w.indentSelector = kTypedText;
      setFieldText(w.indent, trimmed);
    }
  }

  std::string file, library;
  ComboName fileBox(*prtfile_), libraryBox(*prtlib_);
  int16_t f = checkObjectName(&fileBox, state_->objectInfo, file, printFileValues, 3);
  if (f == kInvalid) {
    message(130, 17570);
    prtfile_->setFocus();
    return false;
  }
  if (f == kEmptyName) f = 0;
  int16_t l = checkObjectName(&libraryBox, state_->objectInfo, library, printFileLibraryValues, 3);
  if (l == kInvalid) {
    message(131, 17571);
    prtlib_->setFocus();
    return false;
  }
  if (l == kEmptyName) {
    l = kTypedText;
    library.clear();
  }
  w.prtfileSelector = f;
  w.prtfileLibrarySelector = l;
  if (f == kTypedText) setFieldText(w.prtfile, file);
  if (l == kTypedText) setFieldText(w.prtfileLibrary, library);
  return true;
}

}  // namespace prompters::rpg
