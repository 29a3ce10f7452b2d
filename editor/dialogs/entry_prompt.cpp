// The one-line entry dialog of the settings dialogs.
#include "dialogs/entry_prompt.h"

#include "dialogs/dialog_base.h"

#include <memory>

namespace {
constexpr unsigned long kEntryField = 2510;

// The constructor builds, fills and focuses the whole dialog, so askentry() only has to show it.
// The request is held by reference and has to outlive the dialog, because ok() writes the result
// into it.
class EntryPrompt : public EditorDialog {
 public:
  EntryPrompt(corvel::IWindow* owner, SettingsEntry& request)
      : EditorDialog(request.windowId ? request.windowId : 2500, request.title, owner),
        request_(request) {
    label_ = std::make_unique<corvel::IStaticText>(kLabelId, clientCanvas(), clientCanvas());
    field_ = std::make_unique<corvel::IEntryField>(kEntryField, clientCanvas(), clientCanvas());
    buttons_ = std::make_unique<ButtonRow>(clientCanvas(), DLG_STANDARD, 50);
    clientCanvas()->addToCell(label_.get(), 2, 2);
    clientCanvas()->addToCell(field_.get(), 2, 3);
    clientCanvas()->addToCell(buttons_.get(), 2, 5);
    // Both calls use the controls made above, so they have to come after them.
    loadValues();
    prepare();
  }
  ~EntryPrompt() override {
    buttons_.reset();
    field_.reset();
    label_.reset();
  }
  // An empty prompt or initial text leaves its control as it was created. The initial text is
  // selected whole, so that typing replaces it.
  void loadValues() override {
    if (!request_.prompt.empty()) label_->setText(request_.prompt);
    field_->setLimit(request_.textLimit);
    if (!request_.initialText.empty()) {
      field_->setText(request_.initialText);
      field_->selectAll();
    }
    finishLoad(buttons_.get());
  }
  void prepare() override { field_->setFocus(); }
  bool ok(corvel::ICommandEvent&) override {
    std::string t = field_->text();
    const char* space = " \t\n\v\f\r";
    size_t b = t.find_first_not_of(space);
    // For "  a b " b is 2 and the last character kept is at 4, so the length is 3 and the result
    // "a b". Text of nothing but white space gives npos, which substr() would answer with an
    // exception, hence the separate case.
    request_.result = b == std::string::npos ? "" : t.substr(b, t.find_last_not_of(space) - b + 1);
    dismiss(1);
    return true;
  }

 private:
  SettingsEntry& request_;
  std::unique_ptr<corvel::IStaticText> label_;
  std::unique_ptr<corvel::IEntryField> field_;
  std::unique_ptr<ButtonRow> buttons_;
};
}  // namespace

unsigned long askentry(corvel::IWindow* owner, SettingsEntry& request) {
  EntryPrompt dialog(owner, request);
  return dialog.showModally();
}
