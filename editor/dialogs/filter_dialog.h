#pragma once
// The filter dialog (FILTER): shows only the elements of a view that hold a text, through ALL
// FIND; its history of filter texts lives in the settings store as the find history does.
#include "commands/dialog_settings.h"
#include "dialogs/dialog_base.h"
#include "dialogs/history_list.h"

#include <memory>

// The filter-on-selection action: filters the view on the text of the current block.
void filterOnSelection(DocView* view);
// Runs the filter command for the view with the filter settings and text.
int runfilter(DocView* view, const std::string& text);

class FilterDialog : public EditorDialog {
 public:
  enum : unsigned long { kLabel = 251, kField = 252, kMatch = 253, kCase = 254 };
  FilterDialog(corvel::IWindow* owner, DocView* view);
  ~FilterDialog() override;
  void createControls() override;
  void loadValues() override;
  void prepare() override;
  bool ok(corvel::ICommandEvent&) override;

  const HistoryList& history() const { return history_; }

 private:
  class Handlers;
  void textChanged();

  DocView* view_;
  HistoryList history_;
  std::unique_ptr<corvel::IStaticText> label_;
  std::unique_ptr<corvel::IComboBox> field_;
  std::unique_ptr<corvel::ICheckBox> case_, match_;
  std::unique_ptr<ButtonRow> buttons_;
  std::unique_ptr<Handlers> handlers_;
};
