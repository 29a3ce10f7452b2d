// The key customisation dialog and the CUSTOM.QL it writes.
#include "dialogs/key_custom.h"

#include "commands/handlers.h"
#include "commands/setquery/setquery.h"
#include "dialogs/dialog_owner.h"
#include "model/internal.h"
#include "quiledit/binding.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "window/actions.h"
#include "window/dispatch.h"
#include "window/system.h"

#include <platform/system/file_write.h>

#include <strings.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

// Lets the user pick a base key set and a behaviour for each listed key, then writes the result as
// a macro and switches to it. Keys and behaviours are handled as row numbers into the tables
// below, and the same numbers index the list boxes, the KeyCustomisation arrays and the resource
// texts, so a reordered row must be moved in all of them. The dialog reads the current state
// through QUERY answers, edits it in values_, and on OK passes it to customql(). Trying another
// base set runs its macro in a scratch document, not in the user's own.
const CustomKey custkeytab[kCustomKeys] = {
    {"ENTER", 3, 0},        {"C-ENTER", 1, 22},      {"A-ENTER", 4, 22},  {"S-ENTER", 22, 22},
    {"BACKSPACE", 5, 5},    {"C-BACKSPACE", 6, 22},  {"A-BACKSPACE", 7, 22},
    {"S-BACKSPACE", 22, 22}, {"DEL", 8, 8},          {"C-DEL", 9, 22},    {"A-DEL", 22, 22},
    {"S-DEL", 10, 22},      {"TAB", 18, 18},
};

// The positions are the numbers used in custkeytab: ENTER's 3 and 0 are SPLITLINE and NEWLINE.
// Entry 21 must stay at kUserDefined; it stands for an action not found in this table and is not
// written out as a command.
const char* const keyBehaviourCommands[kKeyBehaviours] = {
    "NEWLINE",          "OPENLINE",           "OPENCLOSE OPEN",     "SPLITLINE",
    "PREFIXPROCESS",    "Primitive RUBOUT",   "DELETE",             "QK_UNDO",
    "Primitive DELETECHAR", "Primitive TRUNCATE", "QK_CLIPCUT",     "CUABS",
    "CUADEL",           "DELETE1",            "DELETE2",            "DELETE3",
    "BACK1",            "BACK2",              "PRIMITIVE SPACETAB", "PRIMITIVE HARDTAB",
    "PRIMITIVE NEXTTAB", "!!USRDEFED!!",      "PRIMITIVE NULL",
};

const char* const baseKeySets[6] = {"QUIL", "SANVO", "OMREL", "BRASC", "QUARNE", "TOLVIK"};

namespace {
constexpr unsigned long kAccelerator = 9502, kBehaviours = 9503, kKeys = 9504, kSets = 9505;

// True for the QK_ entries, 7 and 10. Only these can have an accelerator key.
bool isAction(int behaviour) { return std::string(keyBehaviourCommands[behaviour]).rfind("QK_", 0) == 0; }

// The value of a QUERY answer: what follows the echoed name and its blanks.
std::string answerOf(DocView* view, const std::string& name) {
  std::string a = setquery::query(view, name.c_str());
  // An answer such as "ACTION.ENTER  NEWLINE" yields "NEWLINE"; a name with nothing after it
  // yields an empty string, which readKeys() takes as a key without an action.
  size_t blank = a.find(' ');
  if (blank == std::string::npos) return {};
  size_t value = a.find_first_not_of(' ', blank);
  return value == std::string::npos ? std::string() : a.substr(value);
}

// A document of its own, not shown and running no profiles, that stands for a key set.
DocView* scratchView(DocView* view, const char* options) {
  std::string line = std::string("QL \"\" ") + options;
  qlqli(view, line.c_str());
  Document* d = rp ? rp->currentDocument : nullptr;
  return d && lexdocalive(d) ? d->views : nullptr;
}

std::string quoted(const std::string& command) { return "'" + command + "'\n"; }
}  // namespace

std::string customql(const KeyCustomisation& k) {
  std::string out = "/* Customize key behaviour */\n";
  // loadValues() reads the base set back from this line, by its first 22 characters and its fifth
  // word, so wording and position must match there.
  out += "/* Base key behaviour: " + k.baseSet + " */\n";
  // The base set's macro comes first so that the SET lines after it override what it assigns. QUIL
  // needs no macro.
  if (!k.baseSet.empty() && k.baseSet != "QUIL") out += quoted("MACRO " + k.baseSet);
  for (int b = 0; b < kKeyBehaviours; ++b)
    if (isAction(b) && k.accelerator[b] >= 0 && k.accelerator[b] < kNoAccelerator)
      out += quoted(std::string("SET ACCELERATOR.") + keyBehaviourCommands[b] + " " +
                    custkeytab[k.accelerator[b]].name);
  for (int r = 0; r < kCustomKeys; ++r) {
    int b = k.behaviour[r];
    // A key that already serves as the accelerator of its own behaviour was covered by the loop
    // above, so it gets no ACTION line. A user-defined action has no command text here to write.
    if (b < 0 || b >= kKeyBehaviours || b == kUserDefined || k.accelerator[b] == r) continue;
    out += quoted(std::string("SET ACTION.") + custkeytab[r].name + " " + keyBehaviourCommands[b]);
  }
  // loadValues() recognises a customised set by this value and only then reads the base set from
  // the file.
  out += quoted("SET GLOBAL.KEYS CUSTOM");
  return out;
}

std::string customqlname(DocView* view) {
  char found[PATH_MAX];
  if (findfile(view, "CUSTOM.QL", found, -1)) return found;
  if (findfile(view, "PROFILE.QL", found, -1)) {
    std::string p = found;
    // "PROFILE.QL" is 10 characters long; cutting them off leaves the directory with its
    // separator, so "dir/PROFILE.QL" gives "dir/CUSTOM.QL".
    return p.substr(0, p.size() - 10) + "CUSTOM.QL";
  }
  return "CUSTOM.QL";
}

class KeyCustomizeDialog::Handlers : public corvel::ISelectHandler {
 public:
  explicit Handlers(KeyCustomizeDialog* d) : dialog_(d) {}

 protected:
  bool selected(corvel::IControlEvent& e) override {
    switch (e.controlId()) {
      case kBehaviours: dialog_->behaviourSelected(); return true;
      case kKeys: dialog_->keySelected(); return true;
      case kSets: dialog_->baseKeySetChanged(); return true;
      default: return false;
    }
  }

 private:
  KeyCustomizeDialog* dialog_;
};

KeyCustomizeDialog::KeyCustomizeDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(9500, 9556, owner), view_(view) {
  createControls();
  loadValues();
  prepare();
}

KeyCustomizeDialog::~KeyCustomizeDialog() {
  // Events are cut off first, since a handler call would reach controls that are released below.
  if (handlers_) handlers_->stopHandlingEventsFor(this);
  buttons_.reset();
  accelerator_.reset();
  behaviours_.reset();
  keys_.reset();
  sets_.reset();
  setLabel_.reset(); keyLabel_.reset(); behaviourLabel_.reset(); blank1_.reset(); blank2_.reset();
}

void KeyCustomizeDialog::createControls() {
  using namespace corvel;
  IMultiCellCanvas* c = clientCanvas();
  auto label = [&](unsigned long text) {
    auto l = std::make_unique<IStaticText>(kLabelId, c, c);
    if (text) l->setText(quilrestext(text));
    return l;
  };
  setLabel_ = label(9555);
  sets_ = std::make_unique<IComboBox>(kSets, c, c);
  sets_->setMinimumRows(10);
  keyLabel_ = label(9554);
  keys_ = std::make_unique<IListBox>(kKeys, c, c);
  blank1_ = label(0);
  accelerator_ = std::make_unique<IPushButton>(kAccelerator, c, c);
  accelerator_->setText(quilrestext(9552));
  blank2_ = label(0);
  behaviourLabel_ = label(9553);
  behaviours_ = std::make_unique<IListBox>(kBehaviours, c, c);
  buttons_ = std::make_unique<ButtonRow>(c, DLG_STANDARD, 50);
  c->addToCell(setLabel_.get(), 2, 2);
  c->addToCell(sets_.get(), 4, 2);
  c->addToCell(keyLabel_.get(), 2, 4);
  // The key list spans rows 5 to 7, and the two blanks and the button share those rows in column
  // 6, which puts the button beside the middle of the list.
  c->addToCell(keys_.get(), 2, 5, 3, 3);
  c->addToCell(blank1_.get(), 6, 5);
  c->addToCell(accelerator_.get(), 6, 6);
  c->addToCell(blank2_.get(), 6, 7);
  c->addToCell(behaviourLabel_.get(), 2, 10);
  c->addToCell(behaviours_.get(), 2, 11, 5, 3);
  c->addToCell(buttons_.get(), 2, 16, 4);
  for (unsigned long r : {1ul, 3ul, 17ul}) c->setRowHeight(r, 10);
  c->setRowHeight(5, 25);
  for (unsigned long r : {7ul, 9ul, 15ul}) c->setRowHeight(r, 45);
  for (unsigned long col : {1ul, 3ul, 5ul, 7ul}) c->setColumnWidth(col, 10);
}

void KeyCustomizeDialog::readKeys(DocView* view) {
  for (int r = 0; r < kCustomKeys; ++r) {
    std::string a = answerOf(view, std::string("ACTION.") + custkeytab[r].name);
    int b = kUserDefined;
    // An unset key falls back to its table default. A command that matches no table entry leaves b
    // at kUserDefined. The comparison ignores case because the table itself mixes cases.
    if (a.empty()) {
      b = custkeytab[r].unset;
    } else {
      for (int n = 0; n < kKeyBehaviours; ++n)
        if (strcasecmp(a.c_str(), keyBehaviourCommands[n]) == 0) {
          b = n;
          break;
        }
    }
    values_.behaviour[r] = b;
  }
}

void KeyCustomizeDialog::loadValues() {
  file_ = customqlname(view_);
  DocView* view = view_;
  DocView* scratch = nullptr;
  // Actions are queried through a view, so without one a scratch document supplies the values
  // until the reads below are done.
  if (!view) view = scratch = scratchView(nullptr, "/nfl /nw");

  for (const char* s : baseKeySets) sets_->addAsLast(s);
  std::string keys = setquery::query(view, "GLOBAL.KEYS");
  // "GLOBAL.KEYS " is 12 characters long; what follows is the name of the set. An answer without a
  // value counts as QUIL.
  std::string set = keys.size() > 12 ? keys.substr(12) : "QUIL";
  if (strcasecmp(set.c_str(), "CUSTOM") != 0) {
    values_.baseSet = set;
  } else {
    std::ifstream in(file_);
    std::string first, second;
    if (std::getline(in, first) && std::getline(in, second) &&
        second.compare(0, 22, "/* Base key behaviour:") == 0) {
      std::istringstream words(second);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.size() >= 5) values_.baseSet = w[4];
    }
  }
  if (long at = sets_->locateText(values_.baseSet); at != corvel::IComboBox::notFound)
    sets_->select(at);
  else
    sets_->setText(values_.baseSet);

  for (int b = 0; b < kKeyBehaviours; ++b) {
    // Resource ids run downwards: behaviour 0 has text 9551 and behaviour 22 has 9529. The key
    // names below do the same from 9520.
    behaviours_->addAsLast(quilrestext(9551 - b));
    values_.accelerator[b] = kNoAccelerator;
    if (!isAction(b)) continue;
    std::string key = answerOf(view, std::string("ACCELERATOR.") + keyBehaviourCommands[b]);
    // An accelerator on a key outside the table matches no row, so the entry stays at
    // kNoAccelerator.
    for (int r = 0; r < kCustomKeys && !key.empty(); ++r)
      if (strcasecmp(key.c_str(), custkeytab[r].name) == 0) {
        values_.accelerator[b] = r;
        break;
      }
  }
  for (int r = 0; r < kCustomKeys; ++r) keys_->addAsLast(quilrestext(9520 - r));
  readKeys(view);
  keys_->select(0);
  // The handlers are attached only further down, so the first selection is carried through by
  // hand: the key picks its behaviour, and the behaviour sets the state of the accelerator button.
  keySelected();
  behaviourSelected();
  if (scratch && lexviewalive(scratch)) lexqquit(scratch->document);

  handlers_ = std::make_unique<Handlers>(this);
  handlers_->handleEventsFor(this);
  finishLoad(buttons_.get());
}

void KeyCustomizeDialog::prepare() { keys_->setFocus(); }

void KeyCustomizeDialog::keySelected() {
  long key = keys_->selection();
  if (key < 0 || key >= kCustomKeys) return;
  behaviours_->select(values_.behaviour[key]);
}

void KeyCustomizeDialog::behaviourSelected() {
  long key = keys_->selection(), b = behaviours_->selection();
  if (b < 0 || b >= kKeyBehaviours) return;
  // The choice is recorded for the selected key at once, so moving to another key loses nothing;
  // the file changes only on OK.
  if (key >= 0 && key < kCustomKeys) values_.behaviour[key] = static_cast<int>(b);
  accelerator_->enable(isAction(static_cast<int>(b)));
}

void KeyCustomizeDialog::setAccelerator() {
  long key = keys_->selection(), b = behaviours_->selection();
  if (key < 0 || key >= kCustomKeys || b < 0 || b >= kKeyBehaviours) return;
  // Each behaviour holds one key row, so a second choice replaces the first.
  values_.accelerator[b] = static_cast<int>(key);
}

void KeyCustomizeDialog::baseKeySetChanged() {
  // Key actions belong to a document: a scratch one stands for the chosen set.
  DocView* kept = view_;
  DocView* scratch = scratchView(view_, "/nfl /np /nw");
  if (!scratch) return;
  for (const CustomKey& k : custkeytab) {
    // The scratch document first gets the editor's own actions, such as "ACTION.ENTER SPLITLINE",
    // so that keys the chosen macro leaves alone show those.
    std::string line = std::string("ACTION.") + k.name + " " + keyBehaviourCommands[k.own];
    qlset(scratch, line.data());
  }
  std::string set = sets_->text();
  if (set != "QUIL" && lexviewalive(scratch)) {
    std::string line = "MACRO " + set;
    qlqli(scratch, line.c_str());
  }
  // The macro may have closed the scratch document, hence the check. readKeys() replaces all the
  // behaviours, including ones changed in this dialog, while the accelerators stay as they are.
  if (lexviewalive(scratch)) readKeys(scratch);
  keySelected();
  if (lexviewalive(scratch)) lexqquit(scratch->document);
  // Running a macro can also end the user's view; it is dropped here so that ok() does not pass on
  // a dead pointer.
  view_ = kept && lexviewalive(kept) ? kept : nullptr;
}

bool KeyCustomizeDialog::ok(corvel::ICommandEvent&) {
  // The text is taken rather than the list selection, so a set name that is not in the list works
  // too.
  values_.baseSet = sets_->text();
  // As a profile does, the file is written without asking; a failure leaves the old one.
  platform::system::replaceFile(file_, customql(values_));
  dismiss(1);
  // This must follow the write, because MACRO CUSTOM runs the file just replaced.
  switchkeyset(view_ && lexviewalive(view_) ? view_ : nullptr, "'MACRO CUSTOM'");
  return true;
}

bool KeyCustomizeDialog::command(corvel::ICommandEvent& e) {
  switch (e.commandId()) {
    case 1: return ok(e);
    case kAccelerator: setAccelerator(); return true;
    default: return EditorDialog::command(e);
  }
}

namespace {
const bool g_registered = [] {
  setdialogfunction(4217, showowneddialog<KeyCustomizeDialog>);
  return true;
}();
}  // namespace
