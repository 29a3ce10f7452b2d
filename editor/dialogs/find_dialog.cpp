// The find and change dialog, its options dialog and the find-selection action.
#include "dialogs/find_dialog.h"
#include "window/event_window.h"

#include "commands/hooks.h"

#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/setquery/settings_store.h"
#include "dialogs/dialog_common.h"
#include "model/internal.h"
#include "platform/system/profile_store.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "window/dispatch.h"
#include "window/frame_services.h"
#include "window/system.h"
#include "window/view_window.h"

#include <corvel/application.h>

#include <algorithm>

namespace {

// Turns one shared set of find settings into FIND commands and makes single, step-by-step or
// change-all replacements where they hit. The controls write into findsettings(), findparameters()
// reads it back, and issueFind() carries the searches, so settings must be in place before it is
// called. The find dialog is one object kept in theDialog: cancelling hides it, and the next
// showing reuses it. The options dialog is modal, edits the same settings by reference and writes
// them when its values pass the checks. The settings and the history go to the store on cancel,
// when the editor ends and on destruction.
constexpr const char* kStrings = "Editor_Find_Strings_V2R1";
constexpr const char* kFlags = "Editor_Find_String_Settings_V2R1";

// Null until showFindChangeDialog() has built the dialog completely, and null again after its
// destructor, so code outside the class tests it first.
FindChangeDialog* theDialog = nullptr;

// Result 4 is a hit too, but one that makes findAndReport() move the dialog to another view. Other
// results, negative ones included, are a miss.
bool found(int rc) { return rc == 0 || rc == 2 || rc == 3 || rc == 4; }

// This greys the Change button. A view that is read-only but not in browse keeps the button, and
// change() answers with message 147 unless scope is 0.
bool readOnlyBrowse(const DocView* v) {
  return (v->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE)) && (v->viewFlags & VIEW_BROWSE);
}
bool readOnly(const DocView* v) { return v->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE); }

// The dialog steps aside: typing goes on in the current view's text.
void focusCurrentView() {
  ViewWindow* w = ViewWindow::current();
  if (w && w->text()) w->text()->setFocus();
}

int showFindChange(DocView*, void*) { return showFindChangeDialog(); }
// The static object below runs this constructor during static initialisation, which ties the
// dialog to its action numbers and hooks without a call from elsewhere.
struct Registration {
  Registration() {
    setdialogfunction(4026, showFindChange);
    setdialogfunction(4029, [](DocView* v, void*) {
      findSelection(v);
      return 0;
    });
    commandhooks.findSettingsView = dialogcurrentview;
    // Saves what a dialog still in existence holds, hidden or not; if none was made there is
    // nothing to write.
    eventwindowhooks().editorEnds = [] {
      if (theDialog) theDialog->saveSettings();
    };
  }
} registration;

}  // namespace

// The search text goes last and unquoted, straight after ASIS or ANY, one of which is present in
// every case. With forward, wrap, scope 1, no columns, match, case or mark, and markFound set, the
// text "abc" gives "VISIBLE EMPHASIS ANY abc".
std::string findparameters(const FindSettings& s, bool checkCurrent, bool markFound, bool quiet) {
  std::string p = "VISIBLE ";
  if (checkCurrent) p += "CHECKCURRENT ";
  if (quiet) p += "QUIET ";
  if (markFound) p += s.mark ? "MARK " : "EMPHASIS ";
  if (!s.forward) p += "UP ";
  if (!s.wrap) p += "NOWRAP ";
  if (s.columns) p += "COLUMNS " + std::to_string(s.columnFrom) + " " + std::to_string(s.columnTo) + " ";
  // Scope 0 is all documents and 2 the block; scope 1, the current document, adds no word.
  if (s.scope == 0) p += "ALLDOCS ";
  if (s.scope == 2) p += "BLOCK ";
  if (s.match) p += "MATCH ";
  p += s.caseSensitive ? "ASIS " : "ANY ";
  return p + s.findString;
}

// The settings are read at the moment of the call, so a caller that wants a different search
// alters them first and puts them back afterwards, as findSelection() and changeAll() do.
int issueFind(DocView* view, bool checkCurrent, bool markFound, bool quiet) {
  return dialogissue(view, "FIND", findparameters(findsettings(), checkCurrent, markFound, quiet));
}

FindChangeDialog* findChangeDialog() { return theDialog; }

int showFindChangeDialog() {
  if (!theDialog) {
    try {
      // The pointer is assigned after the constructor has finished, so while the dialog is being
      // built theDialog is still null.
      theDialog = new FindChangeDialog();
    } catch (const std::exception&) {
      theDialog = nullptr;
      // The message needs a view to appear in; without one the failure shows only in the result 0.
      if (DocView* current = dialogcurrentview()) dialogmessage(current, 555);
      return 0;
    }
  }
  theDialog->trimFindHistory();
  // Shown first: the focus given to a field of a shown dialog activates it, where a window
  // system without a window manager would leave the new window inactive.
  theDialog->show();
  theDialog->focus();
  return 1;
}

// Without usable block text nothing is changed. Otherwise the text stays behind as the find
// string, and an existing dialog shows it at once.
void findSelection(DocView* view) {
  std::string text;
  if (!blockfindtext(view, text)) return;
  FindSettings& s = findsettings();
  s.findString = text;
  if (theDialog) theDialog->refreshFindControl(FINDITEM_FINDSTRING);
  const int scope = s.scope;
  // Scope 2 would confine the search to the very block the text came from, so the document is
  // searched instead. The user's scope is put back after the FIND.
  if (scope == 2) s.scope = 1;
  issueFind(view, false, true, false);
  s.scope = scope;
}

// The dialog's handlers: the find field's edits and choices, and the CASE and MATCH boxes.
class FindChangeDialog::Handlers : public ChoiceEditHandler {
 public:
  explicit Handlers(FindChangeDialog* d) : d_(d) {}
 protected:
  // CASE and MATCH reach the settings as soon as they are clicked. The WRAP box waits for
  // takeControls(), and the mode buttons are read directly by change().
  bool selected(corvel::IControlEvent& e) override {
    switch (e.controlId()) {
      case kFindField: d_->textChanged(); return false;
      case kCase: findsettings().caseSensitive = d_->case_->isSelected(); return false;
      case kMatch: findsettings().match = d_->match_->isSelected(); return false;
      default: return false;
    }
  }
  bool edit(corvel::IControlEvent& e) override {
    if (e.controlId() == kFindField) d_->textChanged();
    return false;
  }

 private:
  // Not owned: the dialog owns this handler and detaches it in its destructor.
  FindChangeDialog* d_;
};

FindChangeDialog::FindChangeDialog()
    : EditorDialog(9061, 9050, corvel::IWindow::desktopWindow()), history_(kStrings, kFlags) {
  // The order matters: loadValues() fills controls that createControls() makes. Virtual calls from
  // a constructor reach this class's own versions, not those of a class derived from it.
  createControls();
  loadValues();
  prepare();
  // It is hidden with the minimised editor and comes back with it.
  setminimisewindow(1, this);
}

FindChangeDialog::~FindChangeDialog() {
  setminimisewindow(1, nullptr);
  // Detached while the canvas and the controls still exist. The handlers are null if construction
  // had not got that far.
  if (handlers_) handlers_->detach(clientCanvas());
  setfinddialoglink(nullptr);
  // Reads the replace field and findsettings(), so it has to come before the members are destroyed
  // and before findsettingsforget().
  saveSettings();
  if (theDialog == this) theDialog = nullptr;
  findsettingsforget();
}

void FindChangeDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  findLabel_ = std::make_unique<corvel::IStaticText>(kLabelId, page, page);
  findLabel_->setText(quilrestext(9051));
  replaceLabel_ = std::make_unique<corvel::IStaticText>(kLabelId, page, page);
  replaceLabel_->setText(quilrestext(9052));
  findField_ = std::make_unique<corvel::IComboBox>(kFindField, page, page);
  findField_->setLimit(kFindTextMax);
  replaceField_ = std::make_unique<corvel::IEntryField>(kReplaceField, page, page);
  replaceField_->setLimit(kFindTextMax);
  dialogwidth(*findField_, 45);
  dialogwidth(*replaceField_, 45);
  const unsigned long modeTexts[3] = {9053, 9054, 9055};
  for (int i = 0; i < 3; ++i) {
    // Relies on the three mode ids being consecutive. Index 0 is change, 1 change then find and 2
    // change all, the order that change() and refreshFindControl() count on.
    modes_[i] = std::make_unique<corvel::IRadioButton>(kModeChange + i, page, page);
    modes_[i]->setText(quilrestext(modeTexts[i]));
  }
  case_ = std::make_unique<corvel::ICheckBox>(kCase, page, page);
  case_->setText(quilrestext(9056));
  match_ = std::make_unique<corvel::ICheckBox>(kMatch, page, page);
  match_->setText(quilrestext(9057));
  wrap_ = std::make_unique<corvel::ICheckBox>(kWrap, page, page);
  wrap_->setText(quilrestext(9058));
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD | 0x2 | 0x80, 9059);
  // Cells are given as column, row and column span: the find field starts in column 2 and covers
  // columns 2 to 4 of row 1.
  page->addToCell(findLabel_.get(), 1, 1);
  page->addToCell(findField_.get(), 2, 1, 3);
  page->addToCell(replaceLabel_.get(), 1, 2);
  page->addToCell(replaceField_.get(), 2, 2, 3);
  for (int i = 0; i < 3; ++i) page->addToCell(modes_[i].get(), 2, 3 + i);
  page->addToCell(case_.get(), 4, 3);
  page->addToCell(match_.get(), 4, 4);
  page->addToCell(wrap_.get(), 4, 5);
  page->addToCell(buttons_.get(), 1, 6, 4);
}

void FindChangeDialog::loadValues() {
  FindSettings& s = findsettings();
  if (auto* store = editorsettings::store())
    if (!history_.load(*store))
      if (DocView* current = dialogcurrentview()) dialogmessage(current, 555);
  history_.showIn(*findField_);
  // A find string already in the settings wins. Otherwise the first history entry is offered with
  // its text selected, so that typing replaces it.
  if (!s.findString.empty()) {
    findField_->setText(s.findString);
  } else if (!history_.entries().empty()) {
    findField_->select(0);
    findField_->selectAll();
  }
  if (!s.replaceString.empty()) replaceField_->setText(s.replaceString);
  case_->select(s.caseSensitive);
  match_->select(s.match);
  wrap_->select(s.wrap);
  // Change all is not preselected here; the user has to choose it.
  modes_[s.prompt ? 1 : 0]->select();
  // Attached after the controls are filled, so that filling them does not run the handlers. The
  // closing textChanged() then sets the button states once, which needs buttons_ to exist.
  handlers_ = std::make_unique<Handlers>(this);
  handlers_->attach(clientCanvas());
  setfinddialoglink(this);
  finishLoad(buttons_.get());
  textChanged();
}

void FindChangeDialog::prepare() { findField_->setFocus(); }

// setView() returns early for an unchanged view, so textChanged() is called as well to bring the
// buttons up to date. With no view, Find and Change are greyed and Close becomes the default
// button.
void FindChangeDialog::focus() {
  if (DocView* v = dialogcurrentview()) {
    setView(v);
    textChanged();
  } else {
    buttons_->button(1)->disable();
    if (auto* b = buttons_->button(kChangeButton)) b->disable();
    buttons_->button(corvel::ISystemCommand::close)->setDefault(true);
  }
  setFocus();
}

void FindChangeDialog::setView(DocView* v) {
  if (v == view_) return;
  view_ = v;
  dialogclosetypingunit(view_);
  enableChange();
}

// Called whenever the view or the text changes; a null view leaves the Change button disabled.
void FindChangeDialog::enableChange() {
  // The dialog outlives its view: one that ended meanwhile is no view.
  if (view_ && !lexviewalive(view_)) view_ = nullptr;
  if (auto* b = buttons_->button(kChangeButton)) b->enable(view_ && !readOnlyBrowse(view_));
}

void FindChangeDialog::textChanged() {
  auto* findButton = buttons_->button(1);
  if (!findField_->text().empty()) {
    findButton->enable();
    findButton->setDefault(true);
    enableChange();
    // The list selection can outlast an edit of the field, so the entry's flags are used only
    // while its text still equals the field's.
    long chosen = findField_->selection();
    if (chosen >= 0 && chosen < static_cast<long>(history_.entries().size()) &&
        history_.entries()[chosen].text == findField_->text()) {
      // Flags only switch boxes on: an entry remembered without MATCH leaves the MATCH box as it
      // stands. The settings are set together with the box because FIND is built from the
      // settings.
      int flags = history_.entries()[chosen].flags;
      if (flags & HISTORY_MATCH) {
        match_->select();
        findsettings().match = 1;
      }
      if (flags & HISTORY_CASE) {
        case_->select();
        findsettings().caseSensitive = 1;
      }
    }
  } else {
    findButton->disable();
    if (auto* b = buttons_->button(kChangeButton)) b->disable();
    buttons_->button(corvel::ISystemCommand::close)->setDefault(true);
  }
}

// Must run before a search, which sees the settings and not the controls. The replace text is left
// out: change() takes it itself, so a plain Find keeps the earlier replace string.
void FindChangeDialog::takeControls() {
  FindSettings& s = findsettings();
  s.findString = findField_->text();
  s.caseSensitive = case_->isSelected();
  s.match = match_->isSelected();
  s.wrap = wrap_->isSelected();
  remember();
}

void FindChangeDialog::remember() {
  FindSettings& s = findsettings();
  if (!s.history) return;
  // The options are kept with the text, so choosing it again can restore them; a case-sensitive
  // search without MATCH stores HISTORY_CASE alone.
  const int flags = (s.caseSensitive ? HISTORY_CASE : 0) | (s.match ? HISTORY_MATCH : 0);
  if (history_.remember(s.findString, flags, s.historySize) < 0) return;
  // The combo box must mirror the history entry for entry, since textChanged() uses the box's
  // selection as an index into entries().
  history_.showIn(*findField_);
}

void FindChangeDialog::trimFindHistory() {
  history_.trim(findsettings().historySize);
  history_.showIn(*findField_);
}

// Carries a setting changed elsewhere into its control, the reverse of takeControls(); an unknown
// item is ignored.
void FindChangeDialog::refreshFindControl(int item) {
  const FindSettings& s = findsettings();
  switch (item) {
    case FINDITEM_CASE: case_->select(s.caseSensitive); break;
    case FINDITEM_MATCH: match_->select(s.match); break;
    case FINDITEM_WRAP: wrap_->select(s.wrap); break;
    case FINDITEM_FINDSTRING: findField_->setText(s.findString); break;
    case FINDITEM_REPLACESTRING: replaceField_->setText(s.replaceString); break;
    case FINDITEM_PROMPT:
      // Off only leaves change-then-find: a change-all choice stays. A radio button cannot be
      // left alone unselected, so plain change takes its place.
      if (s.prompt)
        modes_[1]->select();
      else if (modes_[1]->isSelected())
        modes_[0]->select();
      break;
    default: break;
  }
}

// On result 4 the dialog moves to the first view of the root's current document. Without that, a
// following changeFound() would edit the view the search started from.
bool FindChangeDialog::findAndReport(bool checkCurrent, bool quiet) {
  int rc = issueFind(view_, checkCurrent, true, quiet);
  if (rc == 4 && rp && rp->currentDocument && rp->currentDocument->views)
    setView(rp->currentDocument->views);
  return found(rc);
}

bool FindChangeDialog::ok(corvel::ICommandEvent&) {
  find();
  return true;
}

bool FindChangeDialog::takeCurrentView(unsigned long what) {
  DocView* current = dialogcurrentview();
  if (!current) {
    // Dropped so that no later step works on a view that is no longer current.
    view_ = nullptr;
    dialogbox(nullptr, 8, QUL_MB_OK, {quilrestext(what)});
    return false;
  }
  setView(current);
  return true;
}

void FindChangeDialog::find() {
  if (!takeCurrentView(9060)) return;
  takeControls();
  // setView() closes the typing unit only when the view is a new one, so it is closed here for an
  // unchanged view too.
  dialogclosetypingunit(view_);
  bool hit = findAndReport(false, false);
  afterCommand();
  // With the cancel setting a hit hides the dialog and typing goes on in the text. This is a plain
  // hide(), without the saving that cancel() does.
  if (hit && findsettings().cancel) {
    hide();
    focusCurrentView();
    return;
  }
  if (!hit) findField_->setFocus();
}

bool FindChangeDialog::command(corvel::ICommandEvent& event) {
  switch (event.commandId()) {
    case kChangeButton: change(); return true;
    case kOptionsButton: options(); return true;
    default: return EditorDialog::command(event);
  }
}

bool FindChangeDialog::cancel() {
  // The history and the settings are kept as the dialog goes out of sight.
  saveSettings();
  hide();
  focusCurrentView();
  return true;
}

void FindChangeDialog::change() {
  if (!takeCurrentView(9061)) return;
  FindSettings& s = findsettings();
  // With scope 0 this test is skipped, and changeAll() tests each document's view for itself.
  if (s.scope != 0 && readOnly(view_)) {
    dialogmessage(view_, 147);
    return;
  }
  const bool all = modes_[2]->isSelected();
  // Asked before any setting is taken from the controls, so an answer other than Yes leaves
  // everything as it was.
  if (s.scope == 0 && all && dialogbox(view_, 403, QUL_MB_YESNO) != QUL_ID_YES) return;
  dialogclosetypingunit(view_);
  // changeFound() measures the text to delete by the find string, so that must match the field
  // before the search runs.
  takeControls();
  s.replaceString = replaceField_->text();
  if (all)
    changeAll();
  else if (modes_[1]->isSelected())
    changeThenFind();
  else
    changeOnce();
  afterCommand();
}

void FindChangeDialog::afterCommand() {
  // The command may have ended the view, or the search may have moved the dialog to another one,
  // so the view held now is tested.
  if (view_ && lexviewalive(view_)) lexpostcmd(view_);
}

// Replaces the text at the cursor, where the preceding search left it. It returns true when the
// element, the cursor or the element's length differs afterwards; changeAll() stops its loop on
// false.
bool FindChangeDialog::changeFound() {
  DocView* v = view_;
  if (!v || !v->currentElement) return false;
  const FindSettings& s = findsettings();
  try {
    std::string replacement = s.replaceString;
    size_t f = s.findString.size(), r = replacement.size();
    size_t remove = f;
    // Without shift, text after the hit keeps its column. For "cat" replaced by "ox", a blank pads
    // the replacement to 3 and 3 bytes go; for "horse", 5 bytes go, the hit and the two after it.
    // With shift, exactly the 3 bytes of "cat" go and the rest of the line moves.
    if (!s.shift) {
      if (r < f)
        replacement.append(f - r, ' ');
      else
        remove = r;
    }
    const Element* before = v->currentElement;
    const int32_t cursor = v->cursorPosition;
    const uint32_t length = before->text.length;
    if (rp && rp->blockType == 4 && rp->blockView == v &&
        (rp->blockFirst != rp->blockLast || rp->blockFirstColumn != rp->blockLastColumn))
      lexcall(v, "BLOCK", "CLEAR");
    // The count is in bytes while DELETECHAR removes a character, so a double-byte character at
    // the cursor counts as 2: four bytes of such text take two calls. A cursor beyond the text
    // counts 1 per call.
    while (remove > 0) {
      const Element* e = v->currentElement;
      const int32_t at = v->cursorPosition;
      size_t width = 1;
      if (lexisdbcs() && e && at >= 1 && static_cast<uint32_t>(at) <= e->text.length &&
          lexbytetype(e->text.data, static_cast<int>(e->text.length), at) == 1)
        width = 2;
      if (lexcall(v, "PRIMITIVE", "DELETECHAR") < 0) break;
      // The minimum keeps the unsigned count from wrapping below zero when one byte is left and
      // the character is two wide.
      remove -= std::min(remove, width);
    }
    if (!replacement.empty()) lexcall(v, "PRIMITIVE", ("INSERTCHAR \"" + replacement + "\"").c_str());
    return v->currentElement != before || v->cursorPosition != cursor ||
           (v->currentElement && v->currentElement->text.length != length);
  } catch (const std::exception&) {
    dialogmessage(v, 321, {"QUILDLGS"});
    return false;
  }
}

// The search checks the current position first, so a hit the cursor already stands on is changed
// rather than skipped.
void FindChangeDialog::changeOnce() {
  if (findAndReport(true, false) && changeFound()) dialogmessage(view_, 52);
}

void FindChangeDialog::changeThenFind() {
  if (!findAndReport(true, false)) return;
  const bool up = !findsettings().forward;
  // A search upwards must go on from where the hit began, not from where the insert left the
  // cursor, or it could meet the replacement itself. The mark holds that place during the change
  // and is cleared afterwards.
  if (up) lexcall(view_, "MARK", "SET FINDREPLACE.0");
  if (changeFound()) dialogmessage(view_, 52);
  if (up) {
    lexcall(view_, "MARK", "FIND FINDREPLACE.0");
    lexcall(view_, "MARK", "CLEAR FINDREPLACE.0");
  }
  // Without the current-position check, so the search moves on to the next occurrence.
  findAndReport(false, false);
}

void FindChangeDialog::changeAll() {
  FindSettings& s = findsettings();
  const int wrap = s.wrap, forward = s.forward, mark = s.mark, scope = s.scope;
  // Each document is run once from top to bottom. With wrap on, changing "a" to "aa" would keep
  // finding its own replacements and not end.
  s.wrap = 0;
  s.forward = 1;
  s.mark = 0;
  // The loop below walks the documents itself, so each FIND has to stay within one of them.
  if (s.scope == 0) s.scope = 1;
  long count = 0;
  Document* first = view_ ? view_->document : nullptr;
  for (Document* d = first; d;) {
    // The starting document keeps the view the dialog already has; the others are entered through
    // their first view.
    if (d != first) setView(d->views);
    if (view_ && !readOnly(view_)) {
      lexcall(view_, "MARK", "SET FINDREPLACE.0");
      lexcall(view_, "TOP", "");
      bool any = findAndReport(true, true);
      const bool firstFound = any;
      // Checking the current position lets adjacent hits count: in "aa" with "a" changed to "b",
      // the cursor stands on the second "a" after the first change.
      while (any) {
        // A change that altered nothing would be found again for ever, so it ends the loop for
        // this document.
        if (!changeFound()) break;
        ++count;
        any = findAndReport(true, true);
      }
      // The cursor returns to its old place only when the document had no hit; otherwise it stays
      // where the last change left it.
      if (!firstFound) lexcall(view_, "MARK", "FIND FINDREPLACE.0");
      lexcall(view_, "MARK", "CLEAR FINDREPLACE.0");
    }
    // Tests the saved scope, since the one in the settings was rewritten above.
    if (scope != 0) break;
    d = d->next;
    // The documents may form a ring, so coming back to the first ends the walk, as does a null
    // link or a document without views.
    if (d == first || !d || !d->views) break;
  }
  s.wrap = wrap;
  s.forward = forward;
  s.mark = mark;
  s.scope = scope;
  if (DocView* v = dialogcurrentview()) dialogmessage(v, 53, {std::to_string(count)});
}

void FindChangeDialog::options() {
  try {
    FindOptionsDialog d(this, findsettings());
    d.showModally();
  } catch (const corvel::IException& e) {
    if (DocView* current = dialogcurrentview()) dialogmessage(current, 554, {e.what()});
  }
  // The options may have lowered the history size, so the list is cut to it at once.
  trimFindHistory();
}

void FindChangeDialog::saveSettings() {
  auto* store = editorsettings::store();
  if (!store) return;
  const FindSettings& s = findsettings();
  bool good = history_.save(*store);
  // The update stands to the left of the && so that it runs even when saving the history failed;
  // either failure leads to message 556.
  good = store->update([&](platform::system::ProfileStore::Batch& b) {
    const char* app = editorsettings::kApplication;
    const std::pair<const char*, int32_t> values[] = {
        {"FIND_HISTORYSIZE", s.historySize}, {"FIND_HISTORY", s.history}, {"FIND_CANCEL", s.cancel},
        {"FIND_CASE", s.caseSensitive},      {"FIND_WRAP", s.wrap},       {"FIND_COLUMNS", s.columns},
        {"FIND_FORWARD", s.forward},         {"FIND_SHIFT", s.shift},     {"FIND_MARK", s.mark},
        {"FIND_SCOPE", s.scope},             {"FIND_RANGE1", s.columnFrom}, {"FIND_RANGE2", s.columnTo},
    };
    for (const auto& [key, value] : values)
      if (!b.setInteger(app, key, value)) return false;
    // An empty replace field is not written, so a replace text stored earlier stays in the store.
    if (!replaceField_->text().empty() && !b.setText(app, "FIND_REPLACE", replaceField_->text()))
      return false;
    return true;
  }) && good;
  if (!good) dialogbox(nullptr, 556, QUL_MB_OK);
}

// ---- the options dialog -------------------------------------------------------------------

class FindOptionsDialog::Handlers : public ChoiceEditHandler {
 public:
  explicit Handlers(FindOptionsDialog* d) : d_(d) {}
 protected:
  bool selected(corvel::IControlEvent& e) override {
    if (e.controlId() == kColumns) d_->enableColumns();
    return false;
  }
  bool edit(corvel::IControlEvent& e) override {
    corvel::ISpinButton* spin = e.controlId() == kHistorySize ? d_->size_.get()
                                : e.controlId() == kColumnFrom ? d_->from_.get()
                                : e.controlId() == kColumnTo   ? d_->to_.get()
                                                               : nullptr;
    if (!spin) return false;
    long v = spin->value();
    // A typed number can lie outside the range. The history size then returns to its current
    // setting, and a column goes to the text limit: 30 typed as the size, with a range of 1 to 25,
    // is replaced by the size in the settings.
    if (v < spin->lowerLimit() || v > spin->upperLimit()) {
      if (rp) rp->flags |= ROOT_ALARMPENDING;
      spin->spinTo(spin == d_->size_.get() ? d_->settings_.historySize : d_->textLimit());
    }
    return false;
  }

 private:
  FindOptionsDialog* d_;
};

FindOptionsDialog::FindOptionsDialog(corvel::IWindow* owner, FindSettings& settings)
    : EditorDialog(220, 255, owner), settings_(settings), view_(dialogcurrentview()) {
  createControls();
  loadValues();
  prepare();
}

FindOptionsDialog::~FindOptionsDialog() {
  if (handlers_) handlers_->detach(clientCanvas());
}

// The highest column that can be chosen: 80 without a view, and LEX_TEXTMAX when the document sets
// no limit of its own.
long FindOptionsDialog::textLimit() const {
  if (!view_) return 80;
  return view_->document->textLimit ? view_->document->textLimit : LEX_TEXTMAX;
}

void FindOptionsDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  const unsigned long labelTexts[5] = {254, 249, 248, 247, 240};
  for (int i = 0; i < 5; ++i) {
    labels_[i] = std::make_unique<corvel::IStaticText>(kLabelId, page, page);
    labels_[i]->setText(quilrestext(labelTexts[i]));
  }
  // The array order gives the scope values 0, 1 and 2, which loadValues() and ok() use as indexes;
  // the ids themselves run downwards.
  const unsigned long scopeIds[3] = {kScopeAll, kScopeCurrent, kScopeSelection};
  const unsigned long scopeTexts[3] = {253, 252, 251};
  for (int i = 0; i < 3; ++i) {
    scope_[i] = std::make_unique<corvel::IRadioButton>(scopeIds[i], page, page);
    scope_[i]->setText(quilrestext(scopeTexts[i]));
  }
  direction_[0] = std::make_unique<corvel::IRadioButton>(kForward, page, page);
  direction_[0]->setText(quilrestext(246));
  direction_[1] = std::make_unique<corvel::IRadioButton>(kBackward, page, page);
  direction_[1]->setText(quilrestext(245));
  auto box = [&](unsigned long id, unsigned long text) {
    return dialogcontrol<corvel::ICheckBox>(id, page, text);
  };
  columns_ = box(kColumns, 250);
  mark_ = box(kMark, 244);
  shift_ = box(kShift, 243);
  cancel_ = box(kCancel, 242);
  history_ = box(kHistory, 241);
  from_ = std::make_unique<corvel::ISpinButton>(kColumnFrom, page, page);
  to_ = std::make_unique<corvel::ISpinButton>(kColumnTo, page, page);
  size_ = std::make_unique<corvel::ISpinButton>(kHistorySize, page, page);
  size_->setRange(1, 25);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD | 0x100, 50);
  page->addToCell(labels_[0].get(), 1, 1);
  for (int i = 0; i < 3; ++i) page->addToCell(scope_[i].get(), 1, 2 + i);
  page->addToCell(labels_[1].get(), 2, 1);
  page->addToCell(columns_.get(), 2, 2);
  page->addToCell(from_.get(), 2, 3);
  page->addToCell(to_.get(), 2, 4);
  page->addToCell(labels_[2].get(), 3, 1);
  page->addToCell(direction_[0].get(), 3, 2);
  page->addToCell(direction_[1].get(), 3, 3);
  page->addToCell(labels_[3].get(), 1, 5);
  page->addToCell(mark_.get(), 1, 6);
  page->addToCell(shift_.get(), 1, 7);
  page->addToCell(cancel_.get(), 2, 6);
  page->addToCell(history_.get(), 2, 7);
  page->addToCell(labels_[4].get(), 3, 5);
  page->addToCell(size_.get(), 3, 6);
  page->addToCell(buttons_.get(), 1, 8, 3);
}

void FindOptionsDialog::loadValues() {
  const FindSettings& s = settings_;
  // The buttons stand in the order ALL, CURRENT, SELECTION.
  if (s.scope >= 0 && s.scope <= 2) scope_[s.scope]->select();
  const long limit = textLimit();
  from_->setRange(1, limit);
  to_->setRange(1, limit);
  if (view_) {
    columns_->select(s.columns);
    // Stored columns may come from a document with longer lines: a stored 200 shows as 80 where
    // the limit is 80.
    from_->spinTo(std::min<long>(s.columnFrom, limit));
    to_->spinTo(std::min<long>(s.columnTo, limit));
  } else {
    columns_->disable();
    from_->spinTo(1);
    to_->spinTo(80);
  }
  enableColumns();
  direction_[s.forward ? 0 : 1]->select();
  mark_->select(s.mark);
  shift_->select(s.shift);
  cancel_->select(s.cancel);
  history_->select(s.history);
  size_->spinTo(s.historySize);
  handlers_ = std::make_unique<Handlers>(this);
  handlers_->attach(clientCanvas());
  finishLoad(buttons_.get());
}

void FindOptionsDialog::prepare() { columns_->setFocus(); }

void FindOptionsDialog::enableColumns() {
  // The column fields need both a view and the box, so they stay grey without a view even after
  // defaults().
  const bool on = view_ && columns_->isSelected();
  from_->enable(on);
  to_->enable(on);
}

bool FindOptionsDialog::command(corvel::ICommandEvent& event) {
  if (event.commandId() == kDefaults) {
    defaults();
    return true;
  }
  return EditorDialog::command(event);
}

// Changes the controls alone; the settings follow when ok() accepts them, so cancelling afterwards
// keeps the old ones.
void FindOptionsDialog::defaults() {
  scope_[1]->select();
  direction_[0]->select();
  columns_->select(false);
  mark_->select(false);
  shift_->select(true);
  cancel_->select(true);
  history_->select(true);
  from_->spinTo(1);
  // The default end column is 80, or the limit where that is smaller, such as 60.
  to_->spinTo(std::min<long>(textLimit(), 80));
  enableColumns();
  size_->spinTo(10);
}

// All checks come before the first write, so a refused value leaves the settings untouched and the
// dialog open with the focus on the field concerned.
bool FindOptionsDialog::ok(corvel::ICommandEvent&) {
  auto valid = [](const corvel::ISpinButton& b) {
    return b.value() >= b.lowerLimit() && b.value() <= b.upperLimit();
  };
  if (!valid(*size_)) {
    dialogbox(nullptr, 413, QUL_MB_OK);
    size_->setFocus();
    return true;
  }
  const bool columns = columns_->isSelected();
  // Columns are checked only when they are in use; a bad value in a greyed field does not block
  // OK.
  if (columns && (!valid(*from_) || !valid(*to_))) {
    dialogbox(nullptr, 412, QUL_MB_OK);
    (valid(*from_) ? to_ : from_)->setFocus();
    return true;
  }
  FindSettings& s = settings_;
  for (int i = 0; i < 3; ++i)
    if (scope_[i]->isSelected()) s.scope = i;
  s.forward = direction_[0]->isSelected();
  s.columns = columns;
  s.mark = mark_->isSelected();
  s.shift = shift_->isSelected();
  // With the box off, the earlier columns stay in the settings for the next time it is switched
  // on.
  if (columns) {
    // The two ends may be given in either order: 40 and 10 are stored as 10 to 40.
    s.columnFrom = static_cast<int32_t>(std::min(from_->value(), to_->value()));
    s.columnTo = static_cast<int32_t>(std::max(from_->value(), to_->value()));
  }
  s.cancel = cancel_->isSelected();
  s.history = history_->isSelected();
  s.historySize = static_cast<int32_t>(size_->value());
  dismiss(1);
  return true;
}
