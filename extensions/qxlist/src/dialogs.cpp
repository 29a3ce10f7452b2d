// The dialog base of the list window and its find and events-files dialogs.
#include "dialogs.h"
#include "list.h"

#include "corvel/graphics.h"
#include "corvel/text.h"
#include "quiledit/extension.h"

#include <functional>

namespace qxlist {

// Buttons, selections and edits of a dialog's controls become the dialog's operations.
class ListDialog::Handler {
 public:
  // The three handlers only keep a reference to the dialog, so a Handler must not outlive it. No
  // event arrives until attach() is called.
  explicit Handler(ListDialog& d) : commands_(d), selects_(d), edits_(d) {}
  void attach(corvel::IWindow* w) {
    commands_.handleEventsFor(w);
    selects_.handleEventsFor(w);
    edits_.handleEventsFor(w);
  }
  // Undoes attach() and needs the same window, still alive: the dialog's destructor calls it
  // before it frees the canvas.
  void detach(corvel::IWindow* w) {
    commands_.stopHandlingEventsFor(w);
    selects_.stopHandlingEventsFor(w);
    edits_.stopHandlingEventsFor(w);
  }

 private:
  struct Commands : corvel::ICommandHandler {
    explicit Commands(ListDialog& d) : d(d) {}
    // The ids are those given to addButton: 1 and 2 come from addOk and addCancel. An id not
    // listed here goes to the virtual command(), whose base version reports it as not handled.
    bool command(corvel::ICommandEvent& e) override {
      switch (e.commandId()) {
        case 1: d.ok(); return true;
        case 2: d.cancel(); return true;
        case 1005: d.button1005(); return true;
        case 1006: d.button1006(); return true;
        default: return d.command(e.commandId());
      }
    }
    ListDialog& d;
  };
  struct Selects : corvel::ISelectHandler {
    explicit Selects(ListDialog& d) : d(d) {}
    bool selected(corvel::IControlEvent& e) override { return d.selected(e.controlId()); }
    // chosen() passes on to selected() unless overridden; the answer is dropped and the event is
    // reported as not handled.
    bool enter(corvel::IControlEvent& e) override {
      d.chosen(e.controlId());
      return false;
    }
    ListDialog& d;
  };
  struct Edits : corvel::IEditHandler {
    explicit Edits(ListDialog& d) : d(d) {}
    // Runs on each edit, so the buttons follow the text as it is typed.
    bool edit(corvel::IControlEvent&) override {
      d.updateControls();
      return false;
    }
    ListDialog& d;
  };
  Commands commands_;
  Selects selects_;
  Edits edits_;
};

ListDialog::ListDialog(unsigned long id, listwindow* owner, uint32_t* callerValue, unsigned long titleId,
                       Style style)
    : corvel::IFrameWindow("", id, owner, corvel::IRectangle(), style), owner_(owner), caller_(callerValue) {
  info_ = std::make_unique<myInfoArea>(this, kResources, 0);
  client_ = std::make_unique<corvel::IMultiCellCanvas>(32776, this, this);
  handler_ = std::make_unique<Handler>(*this);
  title_ = std::make_unique<corvel::ITitle>(this, titleId ? listText(titleId) : std::string());
  // In a constructor the virtual call runs ListDialog's own version, not an override. An id of 0
  // leaves the title empty.
  if (titleId) setTitleText(titleId);
  // The desktop's default GUI font, which a new frame has, rebuilt from its face (at most 32
  // characters) and point size.
  const corvel::IFont gui = font();
  dialogFont_ = corvel::IFont(gui.name().substr(0, 32), gui.pointSize());
  setFont(dialogFont_);
  client_->setFont(dialogFont_);
  setClient(client_.get());
  buttons_ = std::make_unique<corvel::ISetCanvas>(1014, client_.get(), client_.get());
  info_->setExtensionHeight(info_->minimumHeight() + 5);
  handler_->attach(client_.get());
  setIcon(listPicture(4802));
  // The pointer must lead to two words that outlive the dialog, as cancel() writes both back.
  if (caller_) {
    saved_[0] = caller_[0];
    saved_[1] = caller_[1];
  }
}

// The handlers let go of the canvas while it still exists, and the buttons go before the canvases
// they were created on. A derived dialog's own controls are already gone by now, since its members
// are destroyed before this body runs.
ListDialog::~ListDialog() {
  handler_->detach(client_.get());
  buttonList_.clear();
  buttons_.reset();
  handler_.reset();
  client_.reset();
  info_.reset();
  title_.reset();
}

void ListDialog::setTitleText(unsigned long id) { setTitle(corvel::cp1252ToUtf8(listText(id))); }

// The result is stored before the dismissal, so dialogResult() is right as soon as the modal run
// ends.
void ListDialog::finish(int result) {
  result_ = result;
  dismiss(static_cast<unsigned long>(result));
}

void ListDialog::ok() { finish(1); }

// Goes straight to finish() and not through cancel(), because the overrides of cancel() use the
// window that is being destroyed. The caller's words are not written back on this path.
void ListDialog::ownerGone() {
  ownerGone_ = true;
  finish(2);
}

// Puts back the two words as they were at construction, undoing changes made while the dialog was
// open; ok() leaves them as they are.
void ListDialog::cancel() {
  if (caller_) {
    caller_[0] = saved_[0];
    caller_[1] = saved_[1];
  }
  finish(2);
}

bool ListDialog::command(unsigned long) { return false; }
bool ListDialog::selected(unsigned long) { return false; }

// Gives null for an id the dialog has not added, so callers test the result.
corvel::IPushButton* ListDialog::button(unsigned long id) const {
  for (const auto& b : buttonList_)
    if (b->id() == id) return b.get();
  return nullptr;
}

// The dialog owns the button. The returned reference stays valid as more are added, because the
// vector moves only the pointers when it grows.
corvel::IPushButton& ListDialog::addButton(unsigned long id, unsigned long label, Style style) {
  buttonList_.push_back(std::make_unique<corvel::IPushButton>(id, buttons_.get(), client_.get(),
                                                              corvel::IRectangle(), style));
  buttonList_.back()->setText(corvel::cp1252ToUtf8(listText(label)));
  return *buttonList_.back();
}

corvel::IPushButton& ListDialog::addOk(unsigned long label) { return addButton(1, label); }
corvel::IPushButton& ListDialog::addCancel() { return addButton(2, 1262); }
corvel::IPushButton& ListDialog::addHelp() {
  return addButton(1000, 1263, visible | tabStop | corvel::IPushButton::helpButton);
}

// Call it once the cells are filled, since the canvas's least size depends on them. A least size
// of 300 by 120 gives the corners (100,100) and (500,320), a client area of 400 by 220.
void ListDialog::sizeToCanvas() {
  corvel::ISize least = client_->minimumSize();
  moveSizeToClient(corvel::IRectangle(100, 100, 100 + least.width + 100, 100 + least.height + 100));
}

// ---- find -------------------------------------------------------------------------------------

FindInListDialog::FindInListDialog(listwindow* owner) : ListDialog(1016, owner, nullptr, 1229) {
  label_ = std::make_unique<corvel::IStaticText>(1017, &canvas(), &canvas());
  label_->setText(corvel::cp1252ToUtf8(listText(1233)));
  field_ = std::make_unique<corvel::IEntryField>(1018, &canvas(), &canvas());
  field_->setLimit(259);
  field_->setText(corvel::cp1252ToUtf8(owner->findText));
  addOk(1230).setDefault();
  addCancel();
  addHelp();
  canvas().addToCell(label_.get(), 2, 2).addToCell(field_.get(), 2, 3).addToCell(&buttons(), 2, 5);
  canvas().setColumnWidth(2, 0, true);
  sizeToCanvas();
  // Comes after the buttons are added, because updateControls() looks them up by id.
  updateControls();
  field_->setFocus();
}

void FindInListDialog::updateControls() {
  const bool any = !field_->text().empty();
  if (auto* b = button(1)) b->enable(any);
  // With OK greyed Tab must still reach a button.
  if (auto* b = button(2)) b->enableTabStop(!any);
}

// The text is kept in the window before the search, so the next find dialog opens with it. Empty
// text leaves the dialog open.
void FindInListDialog::ok() {
  const std::string text = corvel::utf8ToCp1252(field_->text());
  if (text.empty()) return;
  window().findText = text;
  findInList(window().container(), text);
  finish(1);
  window().setFocus();
}

void FindInListDialog::cancel() {
  ListDialog::cancel();
  window().setFocus();
}

// ---- events files -------------------------------------------------------------------------------

EventsFilesDialog::EventsFilesDialog(listwindow* owner, uint32_t* callerValue)
    : ListDialog(1002, owner, callerValue, 1214) {
  label_ = std::make_unique<corvel::IStaticText>(1003, &canvas(), &canvas());
  label_->setText(corvel::cp1252ToUtf8(listText(1215)));
  names_ = std::make_unique<corvel::IComboBox>(1004, &canvas(), &canvas());
  names_->setLimit(259);
  for (const auto& n : splitNames(owner->openedFiles)) names_->addAsLast(corvel::cp1252ToUtf8(n));
  // Offers the first remembered name, so that OK is enabled from the start when there is one.
  if (names_->count() > 0) names_->setText(names_->itemText(0));
  addOk(1216).setDefault();
  addCancel();
  addButton(1005, 1218);
  addButton(1006, 1219);
  addHelp();
  canvas().addToCell(label_.get(), 2, 2).addToCell(names_.get(), 2, 3).addToCell(&buttons(), 2, 5);
  canvas().setColumnWidth(2, 0, true);
  sizeToCanvas();
  updateControls();
  names_->setFocus();
}

// A name of blanks and tabs counts as empty. Button 1005 needs a selected entry, button 1006 at
// least one entry.
void EventsFilesDialog::updateControls() {
  const bool text = trim(names_->text()) != "";
  if (auto* b = button(1)) b->enable(text);
  if (auto* b = button(2)) b->enableTabStop(!text);
  if (auto* b = button(1005)) b->enable(names_->selection() != corvel::IComboBox::notFound);
  if (auto* b = button(1006)) b->enable(names_->count() > 0);
}

bool EventsFilesDialog::selected(unsigned long) {
  updateControls();
  return false;
}

// Replaces the window's whole list with the first 99 entries; with 120 in the box, the last 21 are
// dropped.
void EventsFilesDialog::storeNames() {
  std::vector<std::string> names;
  for (long i = 0; i < names_->count() && names.size() < 99; ++i)
    names.push_back(corvel::utf8ToCp1252(names_->itemText(i)));
  window().openedFiles = joinNames(names);
}

void EventsFilesDialog::ok() {
  const std::string name = trim(corvel::utf8ToCp1252(names_->text()));
  if (name.empty()) return;
  info().setText(corvel::cp1252ToUtf8(insertTexts(listText(1274), "")));
  // No input may reach the dialog during the load. The names are stored first, because storing
  // afterwards would overwrite any change the load makes to openedFiles.
  disable();
  storeNames();
  loadEventsFile(window(), name);
  finish(1);
  window().setFocus();
}

// The names are stored here too: deletions made by buttons 1005 and 1006 have already happened and
// Cancel does not take them back.
void EventsFilesDialog::cancel() {
  storeNames();
  ListDialog::cancel();
  window().setFocus();
}

void EventsFilesDialog::button1005() {
  const long sel = names_->selection();
  if (sel == corvel::IComboBox::notFound) return;
  const std::string text = names_->itemText(sel);
  // Runs from the end so that a removal does not shift entries still to be looked at. With a, b, a
  // and the first a selected, entries 2 and 0 go and b stays.
  for (long i = names_->count() - 1; i >= 0; --i)
    if (names_->itemText(i) == text) names_->remove(i);
  deleteEventsFile(window(), corvel::utf8ToCp1252(text));
  updateControls();
}

void EventsFilesDialog::button1006() {
  // The files are deleted while the box still holds their names; it is emptied afterwards.
  for (long i = 0; i < names_->count(); ++i) deleteEventsFile(window(), corvel::utf8ToCp1252(names_->itemText(i)));
  names_->removeAll();
  updateControls();
}

// A name already in the box is not added again. The update enables button 1006 once the first
// entry arrives.
void EventsFilesDialog::fileLoaded(const std::string& name) {
  const std::string text = corvel::cp1252ToUtf8(name);
  if (names_->locateText(text) == corvel::IComboBox::notFound) names_->addAsLast(text);
  updateControls();
}

// ---- opening ------------------------------------------------------------------------------------

namespace {
// slot is the window's own pointer to its open dialog, so a second request finds the dialog and
// only gives it the focus.
void runDialog(listwindow& w, ListDialog*& slot, const std::function<ListDialog*()>& make) {
  if (slot) {
    slot->setFocus();
    return;
  }
  std::unique_ptr<ListDialog> d(make());
  // Set before the modal run, so that calls arriving meanwhile, such as eventsFileLoaded(), can
  // reach the dialog.
  slot = d.get();
  // A weak pointer tells afterwards whether the window still exists; neither w nor slot may be
  // touched once it has expired.
  const std::weak_ptr<void> alive = w.life();
  QuilDialogUp(1);
  d->showModally();
  QuilDialogUp(0);
  d.reset();
  if (alive.expired()) return;  // the window went while the dialog ran, its pointer with it
  slot = nullptr;
  // The list window gets the focus back, its tree the keys.
  if (w.isVisible()) w.showWindow(true);
}
}  // namespace

void openFindDialog(listwindow& w) {
  runDialog(w, w.findDialog, [&] { return new FindInListDialog(&w); });
}

void openEventsFilesDialog(listwindow& w) {
  runDialog(w, w.eventsDialog, [&] { return new EventsFilesDialog(&w); });
}

void eventsFileLoaded(listwindow& w, const std::string& name) {
  // The cast gives null when no dialog is open, and the name is then ignored.
  if (auto* d = dynamic_cast<EventsFilesDialog*>(w.eventsDialog)) d->fileLoaded(name);
}

}  // namespace qxlist
