// The RPG compile prompter's dialogs: the main dialog, the generation, compile and further
// options dialogs, and the window side of the entry that runs them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "prompters/dialog.h"
#include "prompters/rpg/prompter.h"

namespace prompters::rpg {

extern const DialogLibrary dialogLibrary;
RpgUi& dialogUi();

// The value text beside a three-state box shows the table entry its state stands for.
void showThreeStateText(const corvel::I3StateCheckBox& box, corvel::IStaticText& text,
                        ValueTable table);

// Rows of three-state boxes, each over one record field, with their value texts.
class ThreeStateRows {
 public:
  struct Row {
    unsigned long boxId, labelString;
    const char* longText;
    unsigned long valueId;
    std::size_t offset;  // of the record field
    ValueTable table;
  };
  // Each box in `boxColumn`, its value text in `valueColumn`, rows from `firstRow` on, every
  // second row (a thin spacer between).
  ThreeStateRows(PromptDialog* dialog, corvel::IMultiCellCanvas& canvas, std::vector<Row> rows,
                 unsigned long firstRow, unsigned long boxColumn, unsigned long valueColumn);
  ~ThreeStateRows();
  void load(const RpgRecord& record);
  void store(RpgRecord& record) const;
  void copy(RpgRecord& to, const RpgRecord& from) const;
  // A box of these rows changed: true when it was one of them.
  bool changed(unsigned long boxId);
  unsigned long nextRow() const { return next_; }

 private:
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<ThreeStateCheckBox>> boxes_;
  std::vector<std::unique_ptr<corvel::IStaticText>> values_;
  unsigned long next_;
};

// The further options dialog (SAAFLAG, IGNDECERR, ALWNULL, USRPRF, TGTRLS, AUT, SRTSEQ,
// LANGID, CVTOPT).
std::unique_ptr<PromptDialog> makeFurtherOptionsDialog(corvel::IWindow* owner, RpgContext* context);

class RpgPromptDialog : public PromptDialog, private CallRecords<RpgRecord> {
 public:
  RpgPromptDialog(corvel::IWindow* owner, RpgContext* context);
  ~RpgPromptDialog() override;

  void onOk(corvel::ICommandEvent& event) override;
  void onCancel(corvel::ICommandEvent& event) override;
  bool onCommand(corvel::ICommandEvent& event) override;
  bool onSelected(corvel::IControlEvent& event) override;
  bool onEdit(corvel::IControlEvent& event) override;
  void onThreeState(corvel::IControlEvent& event) override;

  void refreshControls();
  void refreshPreview();

 private:
  void accept();
  void pickProgram();
  void storeGenerationLevel();

  std::unique_ptr<PromptGridCanvas> names_;
  std::unique_ptr<corvel::IStaticText> nameLabel_, libraryLabel_, textLabel_;
  std::unique_ptr<corvel::IComboBox> name_, library_, text_;
  std::unique_ptr<corvel::IPushButton> pick_;
  std::unique_ptr<corvel::IStaticText> genlvlLabel_;
  std::unique_ptr<PromptGridCanvas> genlvlChoice_;
  std::unique_ptr<corvel::IRadioButton> genlvlOmit_, genlvlGiven_;
  std::unique_ptr<PromptButtonCanvas> spinRow_;
  std::unique_ptr<corvel::ISpinButton> genlvl_;
  std::unique_ptr<corvel::IStaticText> debugLabel_;
  std::unique_ptr<PromptGridCanvas> debugChoice_;
  std::unique_ptr<corvel::IRadioButton> debug_[4];
  std::unique_ptr<ThreeStateCheckBox> replace_;
  std::unique_ptr<corvel::IStaticText> replaceValue_;
  std::unique_ptr<PromptGridCanvas> optionButtons_;
  std::unique_ptr<corvel::IPushButton> compileOptions_, generationOptions_, furtherOptions_;
  std::unique_ptr<PromptButtonRow> buttons_;
  std::unique_ptr<corvel::IMultiLineEdit> preview_;
};

// The frame of the three option dialogs: their rows, Reset and the commit on OK.
class RpgOptionsDialog : public PromptDialog, protected CallRecords<RpgRecord> {
 public:
  RpgOptionsDialog(corvel::IWindow* owner, RpgContext* context, unsigned long windowId,
                   unsigned long titleId);
  bool onCommand(corvel::ICommandEvent& event) override;
  void onOk(corvel::ICommandEvent& event) override;
  void onCancel(corvel::ICommandEvent& event) override;

 protected:
  // The button row with the dialog's OK, Reset, Cancel and Help ids and strings (in that
  // order), placed in `row`.
  void addButtons(unsigned long canvasId, const unsigned long (&ids)[4],
                  const unsigned long (&strings)[4], unsigned long row);
  virtual void refresh() = 0;
  virtual void restore() = 0;
  // Checks and stores the fields; false after a refusal.
  virtual bool store() = 0;


 private:
  std::unique_ptr<PromptButtonRow> buttons_;
  unsigned long okId_ = 1, resetId_ = 0, cancelId_ = 2;
};

class GenerationOptionsDialog : public RpgOptionsDialog {
 public:
  GenerationOptionsDialog(corvel::IWindow* owner, RpgContext* context);
  ~GenerationOptionsDialog() override;
  void onThreeState(corvel::IControlEvent& event) override;

 protected:
  void refresh() override;
  void restore() override;
  bool store() override;

 private:
  std::unique_ptr<ThreeStateRows> rows_;
};

class CompileOptionsDialog : public RpgOptionsDialog {
 public:
  CompileOptionsDialog(corvel::IWindow* owner, RpgContext* context);
  ~CompileOptionsDialog() override;
  void onThreeState(corvel::IControlEvent& event) override;

 protected:
  void refresh() override;
  void restore() override;
  bool store() override;

 private:
  std::unique_ptr<ThreeStateRows> rows_;
  std::unique_ptr<corvel::IStaticText> indentLabel_, prtfileLabel_, prtlibLabel_;
  std::unique_ptr<corvel::IComboBox> indent_, prtfile_, prtlib_;
};

}  // namespace prompters::rpg
