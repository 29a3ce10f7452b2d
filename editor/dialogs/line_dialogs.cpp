// The line, date and mark dialogs.
#include "dialogs/line_dialogs.h"

#include "dialogs/dialog_common.h"
#include "dialogs/dialog_owner.h"
#include "dialogs/history_list.h"
#include "quiledit/model.h"
#include "window/dispatch.h"
#include "window/system.h"

#include <corvel/application.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Four modal dialogs turn the user's entries into FIND, ALL and MARK commands and hand them to
// dialogissue(), so the searching itself happens in the command code. They are registered by
// number during static initialisation. Each constructor creates the controls, loads the values and
// sets the focus, in that order, and ok() builds the command text and closes the dialog. The line
// and date dialogs keep their last choices in function-local statics, which outlive the dialog and
// are shared by later ones. Digit filters on the entry fields refuse other characters as they are
// typed.
bool allDigits(const std::string& s) {
  return s.find_first_not_of("0123456789") == std::string::npos;
}

bool refuse(corvel::IKeyboardEvent& event) {
  // Leaves an alarm pending on the root, if there is one, then reports the key as handled so that
  // the field does not receive it.
  if (rp) rp->flags |= ROOT_ALARMPENDING;
  event.setResult(true);
  return true;
}

// Whether a key typed now becomes the field's first character: the cursor at the start, or a
// selection from the start (the whole text, as a field shows its preset count) that the key
// replaces.
bool landsFirst(const corvel::IEntryField& field) {
  if (field.cursorPosition() == 0) return true;
  if (!field.hasSelectedText()) return false;
  const std::string chosen = field.selectedText();
  // A preset "1" that is fully selected has its cursor at 1, a selection of size 1 and a text
  // beginning with it, so the next key becomes the first character. A selection further along, as
  // 2 to 4 with the cursor at 4, fails the size test.
  return static_cast<size_t>(field.cursorPosition()) == chosen.size() &&
         field.text().compare(0, chosen.size(), chosen) == 0;
}

unsigned long readNumber(const std::string& s) {
  // No text counts as 0. A number too large for the type comes back as its maximum, which
  // LineDialog::ok() then lowers to the element count.
  return s.empty() ? 0 : std::strtoul(s.c_str(), nullptr, 10);
}

// Fits any dialog built from an owner and a view to the signature setdialogfunction() takes; the
// date dialog needs two more arguments and so has functions of its own.
template <class D>
int showModal(DocView* view, void*) {
  D d(dialogowner(view).window, view);
  return static_cast<int>(d.showModally());
}
int showDate(DocView* view, void*) {
  DateDialog d(dialogowner(view).window, view, DateDialog::kFindForm, 280);
  return static_cast<int>(d.showModally());
}
int showFilterDate(DocView* view, void*) {
  DateDialog d(dialogowner(view).window, view, DateDialog::kFilterForm, 279);
  return static_cast<int>(d.showModally());
}
struct Registration {
  Registration() {
    setdialogfunction(4062, showModal<LineDialog>);
    setdialogfunction(4063, showDate);
    setdialogfunction(4068, showModal<FindMarkDialog>);
    setdialogfunction(4081, showModal<NameMarkDialog>);
    setdialogfunction(4092, showFilterDate);
  }
} registration;

}  // namespace

bool DigitsOnlyHandler::characterKey(corvel::IKeyboardEvent& event) {
  // An event without text passes through, as does one made of digits alone. Returning false leaves
  // the key to the field.
  if (event.text().empty() || allDigits(event.text())) return false;
  return refuse(event);
}

bool PrintDigitsHandler::characterKey(corvel::IKeyboardEvent& event) {
  if (event.text().empty()) return false;
  if (!allDigits(event.text())) return refuse(event);
  auto* field = dynamic_cast<corvel::IEntryField*>(event.window());
  // A zero is refused only in first place, so 10 can be typed but 01 cannot. If the event's window
  // is no entry field, the cast gives null and the zero passes.
  if (event.text()[0] == '0' && field && landsFirst(*field)) return refuse(event);
  return false;
}

// ---- the line dialog ----------------------------------------------------------------------

class LineDialog::Handlers : public corvel::ISelectHandler {
 public:
  explicit Handlers(LineDialog* d) : d_(d) {}

 protected:
  bool selected(corvel::IControlEvent& e) override {
    if (e.controlId() == kLine) d_->chooseLine();
    if (e.controlId() == kPrefix) d_->choosePrefix();
    // Answering false lets further handlers see the selection as well.
    return false;
  }

 private:
  LineDialog* d_;
};

int& LineDialog::lastChoice() {
  // 0 stands for a line number and 1 for a prefix number. The value lasts as long as the program
  // runs and is not tied to a view.
  static int choice = 0;
  return choice;
}

LineDialog::LineDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(2200, 2209, owner), view_(view) {
  createControls();
  loadValues();
  prepare();
}

LineDialog::~LineDialog() {
  // The handlers are detached here, while the canvas and the field they are attached to still
  // exist.
  if (handlers_) handlers_->stopHandlingEventsFor(clientCanvas());
  digits_.stopHandlingEventsFor(field_.get());
}

void LineDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  line_ = std::make_unique<corvel::IRadioButton>(kLine, page, page);
  line_->setText(quilrestext(2208));
  prefix_ = std::make_unique<corvel::IRadioButton>(kPrefix, page, page);
  prefix_->setText(quilrestext(2207));
  mark_ = std::make_unique<corvel::ICheckBox>(kMark, page, page);
  mark_->setText(quilrestext(2206));
  field_ = std::make_unique<corvel::IEntryField>(kField, page, page);
  field_->setLimit(11);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 50);
  page->addToCell(line_.get(), 1, 1);
  page->addToCell(prefix_.get(), 1, 2);
  page->addToCell(field_.get(), 2, 1);
  page->addToCell(mark_.get(), 2, 2);
  page->addToCell(buttons_.get(), 1, 3, 2);
}

void LineDialog::loadValues() {
  const Document* d = view_ ? view_->document : nullptr;
  // Prefix numbers can be chosen only when the modulus is above 1; otherwise the button is
  // disabled and the line choice is taken, whatever was remembered.
  if (d && d->prefixModulus > 1) {
    (lastChoice() == 1 ? prefix_ : line_)->select();
  } else {
    prefix_->disable();
    line_->select();
  }
  handlers_ = std::make_unique<Handlers>(this);
  // Attached after the radio button is set, so the preset does not go through chooseLine() or
  // choosePrefix() and the field opens empty.
  handlers_->handleEventsFor(clientCanvas());
  digits_.handleEventsFor(field_.get());
  finishLoad(buttons_.get());
}

void LineDialog::prepare() { field_->setFocus(); }

void LineDialog::chooseLine() {
  lastChoice() = 0;
  if (!view_ || !view_->currentElement) return;
  // The numbering is brought up to date before textNumber is read on the next line.
  number_text_elements(view_->document);
  field_->setText(std::to_string(view_->currentElement->textNumber));
  // The proposed number is selected so that typing replaces it.
  field_->selectAll();
}

void LineDialog::choosePrefix() {
  if (!view_) return;
  // Elements flagged ELEM2_SHOWKIND are passed over backwards to the nearest one without the flag.
  // Reaching the top element or the end of the chain leaves the field and the remembered choice
  // untouched.
  const Element* e = view_->currentElement;
  while (e && !(e->flags & ELEM_TOP) && (e->flags2 & ELEM2_SHOWKIND)) e = e->prev;
  if (!e || (e->flags & ELEM_TOP)) return;
  lastChoice() = 1;
  int digits = 0;
  // Counts the powers of ten in the modulus: 1000 gives 3 digits, so prefix number 42 is shown as
  // "042". A longer number is not cut.
  for (long m = view_->document->prefixModulus; m > 1; m /= 10) ++digits;
  std::string number = std::to_string(e->prefixNumber);
  if (static_cast<int>(number.size()) < digits) number.insert(0, digits - number.size(), '0');
  field_->setText(number);
  field_->selectAll();
}

bool LineDialog::ok(corvel::ICommandEvent&) {
  std::string parameters = mark_->isSelected() ? "MARK " : "";
  const bool line = line_->isSelected();
  parameters += line ? "LINE " : "PREFIXNUMBER ";
  std::string text = stripblanks(field_->text());
  if (line && view_) {
    unsigned long n = readNumber(text);
    // A line number is forced into the document's range: with 120 elements, 500 becomes 120, and 0
    // or an empty field becomes 1. A prefix number goes out as typed, leading zeros included.
    const unsigned long count = static_cast<unsigned long>(view_->document->elementCount);
    if (n > count) n = count;
    text = n < 1 ? "1" : std::to_string(n);
  }
  // Only an empty prefix number gets here without text when there is a view; the dialog then
  // closes without a command.
  if (!text.empty()) dialogissue(view_, "FIND", parameters + text);
  dismiss(1);
  return true;
}

// ---- the date dialog ----------------------------------------------------------------------

class DateDialog::Handlers : public corvel::ISelectHandler {
 public:
  explicit Handlers(DateDialog* d) : d_(d) {}

 protected:
  bool selected(corvel::IControlEvent& e) override {
    if (e.controlId() >= kBefore && e.controlId() <= kBetween) d_->choose(e.controlId());
    return false;
  }

 private:
  DateDialog* d_;
};

DateDialog::Remembered& DateDialog::remembered() {
  // Both forms share these values, so a date entered for finding is offered for filtering too.
  static Remembered r;
  return r;
}

DateDialog::DateDialog(corvel::IWindow* owner, DocView* view, unsigned long windowId,
                       unsigned long titleId)
    : EditorDialog(windowId, titleId, owner), view_(view), findForm_(windowId == kFindForm) {
  createControls();
  loadValues();
  prepare();
}

DateDialog::~DateDialog() {
  if (handlers_) handlers_->stopHandlingEventsFor(clientCanvas());
  digits_.stopHandlingEventsFor(from_.get());
  digits_.stopHandlingEventsFor(to_.get());
}

void DateDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  radios_ = std::make_unique<corvel::ISetCanvas>(kLabelId, page, page);
  radios_->setDeckOrientation(corvel::ISetCanvas::verticalDecks);
  const unsigned long labelTexts[3] = {281, 282, 283};
  for (int i = 0; i < 3; ++i) {
    labels_[i] = std::make_unique<corvel::IStaticText>(kLabelId, page, page);
    labels_[i]->setText(quilrestext(labelTexts[i]));
  }
  from_ = std::make_unique<corvel::IEntryField>(kFrom, page, page);
  from_->setLimit(6);
  to_ = std::make_unique<corvel::IEntryField>(kTo, page, page);
  to_->setLimit(6);
  for (int i = 0; i < 4; ++i) {
    // The order matters: ok() and loadValues() go by index, with 0 before, 1 the date itself, 2
    // after and 3 between. The ids count up from kBefore in the same order.
    choices_[i] = std::make_unique<corvel::IRadioButton>(kBefore + i, radios_.get(), radios_.get());
    choices_[i]->setText(quilrestext(284 + i));
  }
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 50);
  page->addToCell(labels_[0].get(), 1, 1, 2);
  page->addToCell(radios_.get(), 1, 2, 1, 2);
  page->addToCell(labels_[1].get(), 2, 2);
  page->addToCell(from_.get(), 3, 2);
  page->addToCell(labels_[2].get(), 2, 3);
  page->addToCell(to_.get(), 3, 3);
  if (findForm_) {
    // The box exists only in the find form, so every use of mark_ has to stand behind findForm_.
    mark_ = std::make_unique<corvel::ICheckBox>(kMark, page, page);
    mark_->setText(quilrestext(288));
    page->addToCell(mark_.get(), 1, 4);
  }
  page->addToCell(buttons_.get(), 1, 5, 3);
}

void DateDialog::loadValues() {
  // The second date starts locked, matching the preselected single date; choose() unlocks it for
  // the between choice alone.
  to_->disableDataUpdate();
  choices_[1]->select();
  const Remembered& r = remembered();
  std::string from = r.from;
  // A remembered date wins over the document's default prefix text. The second date falls back to
  // whatever the first one shows.
  if (from.empty() && view_ && view_->document->prefixDefaultText)
    from = view_->document->prefixDefaultText;
  if (!from.empty()) from_->setText(from);
  std::string to = r.to.empty() ? from : r.to;
  if (!to.empty()) to_->setText(to);
  if (findForm_ && r.mark) mark_->select();
  handlers_ = std::make_unique<Handlers>(this);
  handlers_->handleEventsFor(clientCanvas());
  // The radio buttons are children of their own canvas, so the handler is attached there as well
  // as to the page.
  handlers_->handleEventsFor(radios_.get());
  digits_.handleEventsFor(from_.get());
  digits_.handleEventsFor(to_.get());
  finishLoad(buttons_.get());
}

void DateDialog::prepare() { from_->setFocus(); }

void DateDialog::choose(unsigned long radio) { to_->enableDataUpdate(radio == kBetween); }

bool DateDialog::ok(corvel::ICommandEvent&) {
  if (!view_) {
    // Without a view there is nothing to search, so the dialog closes with 2 instead of 1 and
    // remembers nothing.
    dismiss(2);
    return true;
  }
  Remembered& r = remembered();
  std::string from = stripblanks(from_->text());
  // A blank field leaves the remembered date in place, and the command below is built from that
  // one.
  if (!from.empty()) r.from = from;
  std::string parameters;
  const char* word;
  if (findForm_) {
    r.mark = mark_->isSelected();
    parameters = r.mark ? "MARK VISIBLE PREFIXTEXT " : "VISIBLE PREFIXTEXT ";
    word = "FIND";
  } else {
    parameters = "FIND PREFIXTEXT ";
    word = "ALL";
  }
  // A negative length would turn into a huge size_t and an enormous string of zeros, so it is
  // raised to 0 first.
  const size_t width = static_cast<size_t>(std::max<int32_t>(view_->document->prefixTextLength, 0));
  const unsigned long d = readNumber(r.from);
  if (choices_[0]->isSelected()) {
    // A from date of 0 has nothing before it: the range stays at 0.
    parameters += std::string(width, '0') + " TO " + std::to_string(d ? d - 1 : 0);
  } else if (choices_[2]->isSelected()) {
    // The bounds come from plain arithmetic on the number: with width 6, 240201 gives "240202 TO
    // 999999" here and "000000 TO 240200" for the before choice.
    parameters += std::to_string(d + 1) + " TO " + std::string(width, '9');
  } else if (choices_[3]->isSelected()) {
    std::string to = stripblanks(to_->text());
    if (!to.empty()) r.to = to;
    parameters += r.from + " TO " + r.to;
  } else {
    parameters += r.from;
  }
  // The find form sends FIND with "VISIBLE PREFIXTEXT ...", the filter form sends ALL with "FIND
  // PREFIXTEXT ...".
  dialogissue(view_, word, parameters);
  dismiss(1);
  return true;
}

// ---- the mark dialogs ---------------------------------------------------------------------

NameMarkDialog::NameMarkDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(2100, 2103, owner), view_(view) {
  createControls();
  loadValues();
  prepare();
}

void NameMarkDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  label_ = std::make_unique<corvel::IStaticText>(kLabelId, page, page);
  label_->setText(quilrestext(2102));
  field_ = std::make_unique<corvel::IEntryField>(kField, page, page);
  field_->setLimit(33);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 50);
  page->addToCell(label_.get(), 1, 1);
  page->addToCell(field_.get(), 1, 2);
  page->addToCell(buttons_.get(), 1, 3);
}

void NameMarkDialog::loadValues() { finishLoad(buttons_.get()); }
void NameMarkDialog::prepare() { field_->setFocus(); }

bool NameMarkDialog::ok(corvel::ICommandEvent&) {
  // MARK judges the name, an empty one too.
  dialogissue(view_, "mark", "SET " + stripblanks(field_->text()));
  dismiss(1);
  return true;
}

FindMarkDialog::FindMarkDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(2000, 2011, owner), view_(view) {
  createControls();
  loadValues();
  prepare();
}

void FindMarkDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  list_ = std::make_unique<corvel::IListBox>(kList, page, page);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 50);
  page->addToCell(list_.get(), 1, 1);
  page->addToCell(buttons_.get(), 1, 2);
}

void FindMarkDialog::loadValues() {
  // The marks named with "#" and those after them are the editor's own.
  for (const MarkNode* n = view_ ? view_->document->marks : nullptr; n; n = n->next) {
    // Marks without a name are skipped because the command sent by ok() identifies a mark by its
    // name.
    const char* name = n->mark ? n->mark->name : nullptr;
    if (!name || !*name) continue;
    if (name[0] == '#') break;
    list_->addAsLast(name);
  }
  // The first mark is preselected so that OK works at once; an empty list stays without a
  // selection, which ok() tests for.
  if (list_->count() > 0) list_->select(0);
  finishLoad(buttons_.get());
}

void FindMarkDialog::prepare() { list_->setFocus(); }

bool FindMarkDialog::ok(corvel::ICommandEvent&) {
  // Nothing chosen (no named marks): the dialog closes without a command.
  long chosen = list_->selection();
  if (chosen >= 0) dialogissue(view_, "mark", "FIND " + list_->itemText(chosen));
  dismiss(1);
  return true;
}
