// The filter dialog and the filter-on-selection action.
#include "dialogs/filter_dialog.h"

#include "commands/interpreter.h"
#include "commands/setquery/settings_store.h"
#include "dialogs/dialog_common.h"
#include "dialogs/dialog_owner.h"
#include "platform/system/profile_store.h"
#include "quiledit/model.h"
#include "window/dispatch.h"
#include "window/system.h"

namespace {

// The two names under which the history is kept in the profile store: one for the texts, one for
// the CASE and MATCH flags that go with them. Changing either cuts users off from their saved
// entries.
constexpr const char* kStrings = "Editor_Filter_Strings_V2R1";
constexpr const char* kFlags = "Editor_Filter_String_Settings_V2R1";

// Answers what the dialog was dismissed with, which is 1 after OK.
int showFilter(DocView* view, void*) {
  FilterDialog d(dialogowner(view).window, view);
  return static_cast<int>(d.showModally());
}
// The constructor of the static object below enters both actions during static initialisation.
// Action 4106 answers 0 even when there was no text to filter on.
struct Registration {
  Registration() {
    setdialogfunction(4091, showFilter);
    setdialogfunction(4106, [](DocView* v, void*) {
      filterOnSelection(v);
      return 0;
    });
  }
} registration;

}  // namespace

int runfilter(DocView* view, const std::string& text) {
  // Run as a command line of the interpreter: it does not enter the command recall.
  return qlqli(view, ("ALL " + filterparameters(text)).c_str());
}

// Filters at once, without a dialog. The text also goes into the shared settings, so the dialog
// proposes it next time; CASE and MATCH there stay as they were. Without a text from the block
// nothing changes.
void filterOnSelection(DocView* view) {
  std::string text;
  if (!blockfindtext(view, text)) return;
  filtersettings().text = text;
  runfilter(view, text);
}

// Passes the field's events on to the dialog, to which it holds a plain pointer; the dialog's
// destructor therefore detaches it before anything else.
class FilterDialog::Handlers : public ChoiceEditHandler {
 public:
  explicit Handlers(FilterDialog* d) : d_(d) {}
 protected:
  bool selected(corvel::IControlEvent& e) override {
    if (e.controlId() != kField) return false;
    // A history entry chosen brings its CASE and MATCH; the settings change only at OK.
    long chosen = d_->field_->selection();
    const auto& entries = d_->history_.entries();
    // The selection is used as an index into the history, so the rows of the box must stay in the
    // order of entries(). The range test covers a field without a chosen row.
    if (chosen >= 0 && chosen < static_cast<long>(entries.size())) {
      if (entries[chosen].flags & HISTORY_CASE) d_->case_->select();
      if (entries[chosen].flags & HISTORY_MATCH) d_->match_->select();
    }
    d_->textChanged();
    return false;
  }
  bool edit(corvel::IControlEvent& e) override {
    if (e.controlId() == kField) d_->textChanged();
    return false;
  }

 private:
  FilterDialog* d_;
};

FilterDialog::FilterDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(250, 261, owner), view_(view), history_(kStrings, kFlags) {
  createControls();
  loadValues();
  prepare();
}

FilterDialog::~FilterDialog() {
  if (handlers_) handlers_->detach(clientCanvas());
}

void FilterDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  label_ = std::make_unique<corvel::IStaticText>(kLabel, page, page);
  label_->setText(quilrestext(260));
  field_ = std::make_unique<corvel::IComboBox>(kField, page, page);
  field_->setLimit(kFindTextMax);
  dialogwidth(*field_, 30);
  case_ = std::make_unique<corvel::ICheckBox>(kCase, page, page);
  case_->setText(quilrestext(259));
  match_ = std::make_unique<corvel::ICheckBox>(kMatch, page, page);
  match_->setText(quilrestext(258));
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 256);
  page->addToCell(label_.get(), 1, 1, 2);
  page->addToCell(field_.get(), 1, 2, 2);
  page->addToCell(case_.get(), 1, 3);
  page->addToCell(match_.get(), 2, 3);
  page->addToCell(buttons_.get(), 1, 4, 2);
}

// The text of this session wins over the stored one, which is read only while the settings have
// none. Without a store the settings and the history are used as they stand.
void FilterDialog::loadValues() {
  FilterSettings& s = filtersettings();
  if (auto* store = editorsettings::store()) {
    const char* app = editorsettings::kApplication;
    auto size = store->getInteger(app, "FILTER_HISTORYSIZE");
    // A size that was never stored counts as 10; a stored 0 is kept and stops ok() from
    // remembering texts.
    s.historySize = size ? static_cast<int>(*size) : 10;
    if (s.text.empty())
      if (auto t = store->getText(app, "FILTER_TEXT")) s.text = *t;
    if (!history_.load(*store))
      if (DocView* current = dialogcurrentview()) dialogmessage(current, 555);
    history_.trim(s.historySize);
  }
  history_.showIn(*field_);
  handlers_ = std::make_unique<Handlers>(this);
  handlers_->attach(clientCanvas());
  case_->select(s.caseSensitive);
  match_->select(s.match);
  // A text found in the history is chosen as its row, another is put in as typed text. With no
  // text at all the first history entry is proposed.
  if (!s.text.empty()) {
    long at = history_.find(s.text);
    if (at >= 0)
      field_->select(at);
    else
      field_->setText(s.text);
    field_->selectAll();
  } else if (!history_.entries().empty()) {
    field_->select(0);
    field_->selectAll();
  }
  // Called outright, so the buttons are right even if filling the field raised no event.
  textChanged();
  finishLoad(buttons_.get());
}

void FilterDialog::prepare() { field_->setFocus(); }

// OK can be pressed only while the field holds more than blanks. When it is disabled the close
// button becomes the default, so Enter does not point at a disabled button.
void FilterDialog::textChanged() {
  corvel::IPushButton* okButton = buttons_->button(1);
  if (!stripblanks(field_->text()).empty()) {
    okButton->enable();
    okButton->setDefault(true);
  } else {
    okButton->disable();
    buttons_->button(corvel::ISystemCommand::close)->setDefault(true);
  }
}

bool FilterDialog::ok(corvel::ICommandEvent&) {
  dialogclosetypingunit(view_);
  FilterSettings& s = filtersettings();
  // The text is stored as typed; blanks are stripped only for the test in textChanged().
  s.text = field_->text();
  s.caseSensitive = case_->isSelected();
  s.match = match_->isSelected();
  if (s.historySize != 0) {
    const int flags = (s.caseSensitive ? HISTORY_CASE : 0) | (s.match ? HISTORY_MATCH : 0);
    history_.remember(s.text, flags, s.historySize);
  }
  // Runs after the settings are complete, because only the text is passed along; CASE and MATCH
  // are by then in the shared settings.
  runfilter(view_, s.text);
  if (auto* store = editorsettings::store()) {
    // Failures while saving are dropped: the filter has run.
    history_.save(*store);
    store->setText(editorsettings::kApplication, "FILTER_TEXT", s.text);
    store->setInteger(editorsettings::kApplication, "FILTER_HISTORYSIZE", s.historySize);
  }
  dismiss(1);
  return true;
}
