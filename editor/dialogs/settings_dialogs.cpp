// The globals, options and key action dialogs.
#include "dialogs/settings_dialogs.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/setquery/setquery.h"
#include "dialogs/dialog_owner.h"
#include "dialogs/entry_dialogs.h"
#include "files/typed.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/dispatch.h"
#include "window/system.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr unsigned long kValueDisplay = 2412;
// Longest name in bytes that the dialogs work with: changeItem() and parameter() cut a name to it,
// while the own() methods for new globals and key actions refuse a longer one.
constexpr size_t kNameMax = 32;

std::string message(int number, const char* insert = nullptr) {
  char buffer[1024];
  // Without an insert the count passed is 0, so the null pointer in the array is not offered as an
  // insert.
  const char* ins[] = {insert};
  return qulgetm(static_cast<uint16_t>(number), buffer, insert ? 1 : 0, ins);
}

// Leading blanks are skipped and the word runs to the next blank or the end: "  TABS 8" gives
// "TABS". Empty or all-blank text gives an empty string, which callers use as "no name".
std::string firstWord(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = text.find(' ', b);
  return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// What follows the first word and one blank.
std::string restOf(const std::string& text) {
  // Exactly one blank is dropped, so further blanks stay part of the value: "X  5" gives " 5". A
  // lone word gives an empty string.
  size_t b = text.find_first_not_of(' ');
  size_t e = b == std::string::npos ? std::string::npos : text.find(' ', b);
  return e == std::string::npos ? std::string() : text.substr(e + 1);
}
}  // namespace

class SettingsListDialog::Handlers : public corvel::ISelectHandler {
 public:
  explicit Handlers(SettingsListDialog* d) : dialog_(d) {}

 protected:
  bool selected(corvel::IControlEvent& e) override {
    if (e.controlId() != dialog_->list_->id()) return false;
    dialog_->selectionChanged();
    return true;
  }
  // Enter or a double click in the list changes the item, as the Change button does.
  bool enter(corvel::IControlEvent& e) override {
    if (e.controlId() != dialog_->list_->id()) return false;
    // 1 is the id change_ was built with, so command() sees the same id as for the button and
    // passes it on to EditorDialog, unlike ownButtonId_.
    corvel::ICommandEvent command(dialog_, corvel::IEvent::command, 1,
                                  corvel::ICommandEvent::pushButton);
    dialog_->command(command);
    return true;
  }

 private:
  SettingsListDialog* dialog_;
};

// Builds the controls but leaves the list empty: while a base constructor runs, a virtual call
// cannot reach the derived fill(), so each derived constructor calls loadValues() and prepare()
// itself.
SettingsListDialog::SettingsListDialog(unsigned long dialogId, unsigned long titleId,
                                       unsigned long listId, unsigned long ownButtonId,
                                       unsigned long ownTextId, bool valueDisplay,
                                       corvel::IWindow* owner, DocView* view)
    : EditorDialog(dialogId, titleId, owner), view_(view), ownButtonId_(ownButtonId) {
  using namespace corvel;
  IMultiCellCanvas* c = clientCanvas();
  list_ = std::make_unique<IListBox>(listId, c, c);
  c->addToCell(list_.get(), 2, 2, 3);
  // Next free row below the list in row 2. With a value display the value takes row 3, the button
  // set row 4 and the button row 6; without it the set is in row 3 and the button row in 5.
  unsigned long row = 3;
  if (valueDisplay) {
    value_ = std::make_unique<IStaticText>(kValueDisplay, c, c);
    c->addToCell(value_.get(), 2, row++, 3);
  }
  set_ = std::make_unique<ISetCanvas>(kLabelId, c, c);
  change_ = std::make_unique<IPushButton>(1, set_.get(), set_.get());
  change_->setText(quilrestext(2414));
  own_ = std::make_unique<IPushButton>(ownButtonId, set_.get(), set_.get());
  own_->setText(quilrestext(ownTextId));
  c->addToCell(set_.get(), 2, row++, 3);
  buttons_ = std::make_unique<ButtonRow>(c, DLG_STANDARD, 50);
  c->addToCell(buttons_.get(), 2, row + 1, 3);
  // Attached last, because the handler reads list_ and selectionChanged() can reach the other
  // controls.
  handlers_ = std::make_unique<Handlers>(this);
  handlers_->handleEventsFor(this);
}

// Reverse of construction: the handler is detached while list_ still exists, and the two push
// buttons go before set_, the canvas they were created on.
SettingsListDialog::~SettingsListDialog() {
  handlers_->stopHandlingEventsFor(this);
  buttons_.reset();
  own_.reset();
  change_.reset();
  set_.reset();
  value_.reset();
  list_.reset();
}

void SettingsListDialog::prepare() { list_->setFocus(); }

bool SettingsListDialog::command(corvel::ICommandEvent& e) {
  if (e.commandId() == ownButtonId_) {
    own();
    return true;
  }
  return EditorDialog::command(e);
}

// Runs a modal entry dialog and returns true when it ends with 1. On any other result, or an
// exception (shown as message 554), it returns false and leaves `answer` as it was.
bool SettingsListDialog::ask(unsigned long id, const std::string& title, const std::string& prompt,
                             const std::string& initial, unsigned limit, std::string& answer) {
  EntryRequest request;
  request.title = title;
  request.prompt = prompt;
  request.initialText = initial;
  // The request holds 16 bits, so a larger limit is clamped first; a plain cast would turn 70000
  // into 4464.
  request.textLimit = static_cast<uint16_t>(limit > 65535 ? 65535 : limit);
  request.windowId = static_cast<int32_t>(id);
  try {
    EntryDialog entry(this, request);
    if (entry.showModally() != 1) return false;
  } catch (const std::exception& e) {
    const char* ins[] = {e.what()};
    lexmsgn(view_ && lexviewalive(view_) ? view_ : nullptr, 554, 1, ins);
    return false;
  }
  answer = request.result;
  return true;
}

int SettingsListDialog::issueSet(const std::string& parameters) {
  // The view can be closed while the dialog is up, so its pointer is checked before each use and
  // replaced by null when dead. Callers that update the list take a negative result as a refused
  // SET.
  return qulissuecmd(view_ && lexviewalive(view_) ? view_ : nullptr, "SET", parameters.c_str());
}

// Inserts before the first item that is not less, comparing bytes, and returns the position. A new
// "B 2" between "A 1" and "C 3" lands at 1. Items of the same name end up side by side, which
// afterAddition() relies on.
long SettingsListDialog::addSorted(const std::string& text) {
  long at = 0;
  while (at < list_->count() && list_->itemText(at) < text) ++at;
  return list_->add(at, text);
}

void SettingsListDialog::afterRemoval(long removed) {
  // Refilling a nearly empty list brings back the placeholder line once the last real item is
  // gone.
  if (list_->count() < 2) {
    fill();
    if (list_->count()) list_->select(0);
  } else {
    // Selects the item before the removed one, or the new first item when the first was removed.
    list_->select(removed > 0 ? removed - 1 : 0);
  }
}

// Keeps one item per name after an insertion. The replaced item may be on either side, as the
// value takes part in the sort: with "X 1" listed, "X 2" goes behind it and "X 0" in front.
void SettingsListDialog::afterAddition(long added) {
  std::string name = firstWord(list_->itemText(added));
  if (added > 0 && firstWord(list_->itemText(added - 1)) == name) {
    list_->remove(added - 1);
    // Removing the item in front moves the new one up by one.
    --added;
  } else if (added + 1 < list_->count() && firstWord(list_->itemText(added + 1)) == name) {
    list_->remove(added + 1);
  }
  if (list_->selection() == corvel::IListBox::notFound) list_->select(added);
  // The first real item joins the placeholder, giving a count of 2; the refill drops the
  // placeholder.
  if (list_->count() < 3) fill();
}

// Asks for a new value for the selected item and issues it, for example SET GLOBAL.X 5. The
// placeholder names nothing and is skipped, and the list changes after the command has succeeded,
// so a cancelled or refused change leaves it alone.
void SettingsListDialog::changeItem(const std::string& placeholder, const char* prefix,
                                    unsigned long entryId, int promptNumber) {
  long at = list_->selection();
  if (at == corvel::IListBox::notFound) return;
  std::string item = list_->itemText(at);
  if (item == placeholder) return;
  std::string name = firstWord(item).substr(0, kNameMax);
  std::string value;
  if (!ask(entryId, message(91, name.c_str()), message(promptNumber) + " " + name, restOf(item),
           256, value))
    return;
  if (issueSet(prefix + name + " " + value) < 0) return;
  // An empty value is still sent, as the name and a blank, and then takes the item off the list.
  // Otherwise the name is unchanged, so the item can keep its place in the order.
  if (!value.empty()) {
    list_->setItemText(at, name + " " + value);
    list_->select(at);
  } else {
    list_->remove(at);
    afterRemoval(at);
  }
}

bool SettingsListDialog::askNew(unsigned long entryId, int titleNumber, int promptNumber,
                                std::string& entry) {
  return ask(entryId, message(titleNumber), message(promptNumber), "", 256, entry);
}

// `entry` is name and value as typed, so "X 5" becomes SET GLOBAL.X 5 and is then listed in that
// same form.
void SettingsListDialog::addItem(const char* prefix, const std::string& entry) {
  if (issueSet(prefix + entry) < 0) return;
  afterAddition(addSorted(entry));
}

// ---- globals ----------------------------------------------------------------------------------
GlobalsDialog::GlobalsDialog(corvel::IWindow* owner, DocView* view)
    : SettingsListDialog(3300, 3316, 3313, 3312, 3312, false, owner, view) {
  loadValues();
  prepare();
}

void GlobalsDialog::fill() {
  list_->removeAll();
  // No `rp` and an empty variable list both show the placeholder, message 293, which ok() passes
  // to changeItem() to recognise it.
  NamedValue* v = rp ? rp->globalVariables : nullptr;
  if (!v) {
    list_->addAsLast(message(293));
    return;
  }
  for (; v; v = v->next) addSorted(std::string(v->name ? v->name : "") + " " + (v->value ? v->value : ""));
}

void GlobalsDialog::loadValues() {
  fill();
  finish();
}

bool GlobalsDialog::ok(corvel::ICommandEvent&) {
  changeItem(message(293), "GLOBAL.", 3310, 536);
  return true;
}

void GlobalsDialog::own() {
  std::string entry;
  if (!askNew(3311, 535, 99, entry)) return;
  // Checked before the SET, so an overlong name is reported rather than cut to a different
  // variable's name.
  if (firstWord(entry).size() > kNameMax) {
    const char* ins[] = {"GLOBAL ", entry.c_str()};
    lexmsgn(view_ && lexviewalive(view_) ? view_ : nullptr, 174, 2, ins);
    return;
  }
  addItem("GLOBAL.", entry);
}

// ---- options ----------------------------------------------------------------------------------
class OptionsDialog::Help : public corvel::IHelpHandler {
 public:
  explicit Help(OptionsDialog* d) : dialog_(d) {}

 protected:
  bool help(corvel::IControlEvent& e) override {
    if (e.controlId() != dialog_->list()->id()) return false;
    dialog_->helpOnList();
    return true;
  }

 private:
  OptionsDialog* dialog_;
};

OptionsDialog::OptionsDialog(corvel::IWindow* owner, DocView* view)
    : SettingsListDialog(2400, 2416, 2411, 2413, 2413, true, owner, view) {
  help_ = std::make_unique<Help>(this);
  help_->handleEventsFor(list_.get());
  loadValues();
  prepare();
}

// Runs before the base destructor releases list_, so the handler is detached from a control that
// still exists.
OptionsDialog::~OptionsDialog() { help_->stopHandlingEventsFor(list_.get()); }

void OptionsDialog::helpOnList() {
  std::string p = parameter();
  if (p.empty()) return;
  std::string line = "HELP " + p + " Parameter";
  qlqli(view_ && lexviewalive(view_) ? view_ : nullptr, line.c_str());
}

// Lists the rows in table order, unsorted. Query-only rows carry message 263 after the padded
// name; selectionChanged() and showAnswer() look for that text to tell them apart, and parameter()
// reads the name up to the first blank.
void OptionsDialog::fill() {
  list_->removeAll();
  std::string queryOnly = message(263);
  char line[128];
  for (const QstabEntry& row : qstab) {
    if (row.queryOnly) {
      std::snprintf(line, sizeof line, "%-16s%s", row.name, queryOnly.c_str());
      list_->addAsLast(line);
    } else {
      list_->addAsLast(row.name);
    }
  }
}

void OptionsDialog::loadValues() {
  fill();
  finish();
}

std::string OptionsDialog::parameter() const {
  long at = list_->selection();
  return at == corvel::IListBox::notFound ? std::string() : firstWord(list_->itemText(at)).substr(0, kNameMax);
}

// Shows the current answer for `p` and enables the own button for a parameter that can be
// switched: not query-only, with ON or OFF in its value, and no PENDING in the answer. "X ON"
// enables it, "X 12" does not.
void OptionsDialog::showAnswer(const std::string& p) {
  std::string answer = setquery::query(view_ && lexviewalive(view_) ? view_ : nullptr, p.c_str());
  value_->setText(answer);
  long at = list_->selection();
  bool queryOnly = at != corvel::IListBox::notFound &&
                   list_->itemText(at).find(message(263)) != std::string::npos;
  // The answer echoes the name in upper case: ON or OFF count only in the value, or every name
  // holding them (FONTSIZE, POSITION) would seem to switch.
  std::string value = restOf(answer);
  own_->enable(!queryOnly &&
               (value.find("ON") != std::string::npos || value.find("OFF") != std::string::npos) &&
               answer.find("PENDING") == std::string::npos);
}

void OptionsDialog::selectionChanged() {
  long at = list_->selection();
  if (at == corvel::IListBox::notFound) return;
  change_->enable(list_->itemText(at).find(message(263)) == std::string::npos);
  showAnswer(parameter());
}

bool OptionsDialog::ok(corvel::ICommandEvent&) {
  std::string p = parameter();
  if (p.empty()) return true;
  std::string current = restOf(setquery::query(view_ && lexviewalive(view_) ? view_ : nullptr, p.c_str()));
  std::string value;
  // Name and value together stay within 2496: a name of 8 leaves 2488. parameter() returns at most
  // 32 characters, so the subtraction cannot wrap.
  unsigned limit = static_cast<unsigned>(2496 - p.size());
  if (!ask(2410, message(91, p.c_str()), message(251) + " " + p, current, limit, value)) return true;
  issueSet(p + " " + value);
  // Queries again instead of showing the typed text, so the display is right even when the SET was
  // refused.
  showAnswer(p);
  return true;
}

void OptionsDialog::own() {
  std::string p = parameter();
  if (p.empty()) return;
  issueSet(p + " INVERSE");
  showAnswer(p);
}

// ---- key actions --------------------------------------------------------------------------------
ActionDialog::ActionDialog(corvel::IWindow* owner, DocView* view)
    : SettingsListDialog(2600, 2615, 2610, 2611, 3312, false, owner, view) {
  loadValues();
  prepare();
}

void ActionDialog::fill() {
  list_->removeAll();
  Document* d = view_ && lexviewalive(view_) ? view_->document : nullptr;
  if (d) {
    char name[KEY_NAME_MAX];
    for (int key = 1; key < LEX_KEYS; ++key) {
      int action = d->keyActions[key];
      // A key whose action number is its own number is left out; a key with action 0 is listed.
      if (action != 0 && action == key) continue;
      if (keyname(name, key, 0) != 0 || !*name) continue;
      std::string answer = setquery::query(view_, (std::string("ACTION.") + name).c_str());
      // The answer starts with the queried name, which restOf() drops in favour of the plain key
      // name.
      addSorted(std::string(name) + " " + restOf(answer));
    }
  }
  // Reached with an empty list both without a live view and when no key qualified.
  if (!list_->count()) list_->addAsLast(message(524));
}

void ActionDialog::loadValues() {
  fill();
  finish();
}

bool ActionDialog::ok(corvel::ICommandEvent&) {
  changeItem(message(524), "ACTION.", 2620, 532);
  return true;
}

void ActionDialog::own() {
  std::string entry;
  if (!askNew(2630, 531, 92, entry)) return;
  if (firstWord(entry).size() > kNameMax) {
    std::string what = quilrestext(2612);
    const char* ins[] = {what.c_str()};
    QulShowMsg(view_ && lexviewalive(view_) ? view_ : nullptr, 528, 1, ins, QUL_MB_OK, nullptr);
    return;
  }
  addItem("ACTION.", entry);
}

namespace {
// The initializer exists for its side effect: it registers the three dialogs during static
// initialization. The order across source files is not fixed, so setdialogfunction() must work
// before other files' globals are constructed.
const bool g_registered = [] {
  setdialogfunction(4187, showowneddialog<GlobalsDialog>);
  setdialogfunction(4184, showowneddialog<OptionsDialog>);
  setdialogfunction(4181, showowneddialog<ActionDialog>);
  return true;
}();
}  // namespace
