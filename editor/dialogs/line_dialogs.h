#pragma once
// The small dialogs that turn one choice into one command for their view: go to a line or a
// prefix number (ELEMENT), find or filter by the date in the prefix text (DATE, FILTERDATE),
// name a mark at the cursor (MARKNAME) and go to a named mark (FINDMARK). Their last choices
// are kept for the run only.
#include "dialogs/dialog_base.h"
#include "quiledit/records.h"

#include <memory>

// Keys of numeric fields: a character that is not a digit is refused with the alarm.
class DigitsOnlyHandler : public corvel::IKeyboardHandler {
 protected:
  bool characterKey(corvel::IKeyboardEvent& event) override;
};
// The same for the print set-up's count fields, which count from 1: a "0" typed as the first
// character is refused too.
class PrintDigitsHandler : public corvel::IKeyboardHandler {
 protected:
  bool characterKey(corvel::IKeyboardEvent& event) override;
};

class LineDialog : public EditorDialog {
 public:
  enum : unsigned long { kLine = 2201, kPrefix = 2202, kField = 2204, kMark = 2205 };
  LineDialog(corvel::IWindow* owner, DocView* view);
  ~LineDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  void chooseLine();
  void choosePrefix();
  // The choice kept for the next opening: 0 line number, 1 prefix number.
  static int& lastChoice();

 private:
  class Handlers;
  DocView* view_;
  std::unique_ptr<corvel::IRadioButton> line_, prefix_;
  std::unique_ptr<corvel::ICheckBox> mark_;
  std::unique_ptr<corvel::IEntryField> field_;
  std::unique_ptr<ButtonRow> buttons_;
  std::unique_ptr<Handlers> handlers_;
  DigitsOnlyHandler digits_;
};

class DateDialog : public EditorDialog {
 public:
  enum : unsigned long {
    kFindForm = 270, kFilterForm = 271, kFrom = 272, kTo = 273, kBefore = 274, kOn = 275,
    kAfter = 276, kBetween = 277, kMark = 278,
  };
  DateDialog(corvel::IWindow* owner, DocView* view, unsigned long windowId, unsigned long titleId);
  ~DateDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  void choose(unsigned long radio);
  // The values kept between openings.
  struct Remembered {
    std::string from, to;
    bool mark = false;
  };
  static Remembered& remembered();

 private:
  class Handlers;
  DocView* view_;
  bool findForm_;
  std::unique_ptr<corvel::ISetCanvas> radios_;
  std::unique_ptr<corvel::IStaticText> labels_[3];
  std::unique_ptr<corvel::IEntryField> from_, to_;
  std::unique_ptr<corvel::IRadioButton> choices_[4];
  std::unique_ptr<corvel::ICheckBox> mark_;
  std::unique_ptr<ButtonRow> buttons_;
  std::unique_ptr<Handlers> handlers_;
  DigitsOnlyHandler digits_;
};

class NameMarkDialog : public EditorDialog {
 public:
  enum : unsigned long { kField = 2101 };
  NameMarkDialog(corvel::IWindow* owner, DocView* view);
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;

 private:
  DocView* view_;
  std::unique_ptr<corvel::IStaticText> label_;
  std::unique_ptr<corvel::IEntryField> field_;
  std::unique_ptr<ButtonRow> buttons_;
};

class FindMarkDialog : public EditorDialog {
 public:
  enum : unsigned long { kList = 2010 };
  FindMarkDialog(corvel::IWindow* owner, DocView* view);
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;
  const corvel::IListBox& list() const { return *list_; }

 private:
  DocView* view_;
  std::unique_ptr<corvel::IListBox> list_;
  std::unique_ptr<ButtonRow> buttons_;
};
