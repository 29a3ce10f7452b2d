// The entry, command and compare dialogs.
#include "dialogs/entry_dialogs.h"

#include "commands/interpreter.h"
#include "commands/keys.h"
#include "commands/setquery/setquery.h"
#include "dialogs/dialog_common.h"
#include "dialogs/dialog_owner.h"
#include "dialogs/history_list.h"
#include "files/typed.h"
#include "quiledit/model.h"
#include "window/dispatch.h"
#include "window/event_window.h"
#include "window/system.h"
#include "window/view_window.h"

#include <corvel/application.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

std::string stripWhite(const std::string& s) {
  const char* white = " \t\n\v\f\r";
  size_t a = s.find_first_not_of(white);
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(white) - a + 1);
}

std::string documentLabel(const Document* d) {
  if (d->name && *d->name) return d->name;
  return "Document " + std::to_string(d->docNum);
}

int showCommand(DocView* view, void*) {
  IssueCommandDialog d(dialogowner(view).window, view);
  return static_cast<int>(d.showModally());
}
// LINEREAD's line: the entry dialog with the LINEREAD title and prompt.
int lineRead(void*, const char* initial, int length, char* answer) {
  if (!corvel::IApplication::isInitialized() || length < 1) return -1;
  EntryRequest r;
  r.prompt = entryPrompt();
  r.initialText = initial ? initial : "";
  r.textLimit = static_cast<uint16_t>(length > 65535 ? 65535 : length);
  // The command hands the view's window handle, not a window of this layer: the dialog is
  // the desktop's.
  EntryDialog d(nullptr, r);
  if (d.showModally() != 1) return 0;
  const size_t n = std::min(r.result.size(), static_cast<size_t>(length));
  std::memcpy(answer, r.result.data(), n);
  answer[n] = 0;
  return 1;
}

// COMPARE: asks for the other file or document; on OK compares with it as if typed. 1 when
// the dialog ended with OK.
int compare(DocView* view, void*) {
  if (!view) return 0;
  CompareRequest request;
  CompareDialog d(dialogowner(view).window, view, request);
  if (d.showModally() != 1) return 0;
  if (lexviewalive(view)) qulissuecmd(view, "COMPARE", compareparameters(request).c_str());
  return 1;
}

struct Registration {
  Registration() {
    setdialogfunction(4161, showCommand);
    setdialogfunction(4162, compare);
    // The window layer may bring a line reader of its own; this one serves until then.
    if (!commandhooks.lineRead) commandhooks.lineRead = lineRead;
  }
} registration;

}  // namespace

// ---- the entry dialog ---------------------------------------------------------------------

class EntryDialog::Help : public corvel::IHelpHandler {
 public:
  explicit Help(EntryDialog* d) : d_(d) {}

 protected:
  bool help(corvel::IControlEvent&) override { return d_->help(); }

 private:
  EntryDialog* d_;
};

EntryDialog::EntryDialog(corvel::IWindow* owner, EntryRequest& request)
    : EditorDialog(request.windowId ? static_cast<unsigned long>(request.windowId) : kLineRead,
                   request.title.empty() ? entryTitle() : request.title, owner),
      request_(request) {
  help_ = std::make_unique<Help>(this);
  help_->handleEventsFor(this);
  createControls();
  loadValues();
  prepare();
}

EntryDialog::~EntryDialog() { help_->stopHandlingEventsFor(this); }

void EntryDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  prompt_ = std::make_unique<corvel::IStaticText>(kPrompt, page, page);
  field_ = std::make_unique<corvel::IEntryField>(kField, page, page);
  field_->setLimit(request_.textLimit);
  dialogwidth(*field_, 50);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 50);
  page->addToCell(prompt_.get(), 1, 1);
  page->addToCell(field_.get(), 1, 2);
  page->addToCell(buttons_.get(), 1, 3);
}

void EntryDialog::loadValues() {
  if (!request_.prompt.empty()) prompt_->setText(request_.prompt);
  if (!request_.initialText.empty()) {
    field_->setText(request_.initialText);
    field_->selectAll();
  }
  finishLoad(buttons_.get());
}

void EntryDialog::prepare() { field_->setFocus(); }

bool EntryDialog::ok(corvel::ICommandEvent&) {
  request_.result = stripWhite(field_->text());
  dismiss(1);
  return true;
}

bool EntryDialog::help() {
  if (id() != kLineRead) return false;
  qlqli(nullptr, "HELP LINEREAD");
  return true;
}

// ---- the command dialog -------------------------------------------------------------------

IssueCommandDialog::IssueCommandDialog(corvel::IWindow* owner, DocView* view)
    : EditorDialog(1300, 1314, owner), view_(view) {
  createControls();
  loadValues();
  prepare();
}

void IssueCommandDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  label_ = std::make_unique<corvel::IStaticText>(kLabel, page, page);
  field_ = std::make_unique<corvel::IComboBox>(kField, page, page);
  field_->setLimit(254);
  dialogwidth(*field_, 50);
  dialogwidth(*label_, 45);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 50);
  page->addToCell(label_.get(), 1, 1);
  page->addToCell(field_.get(), 1, 2);
  page->addToCell(buttons_.get(), 1, 3);
}

void IssueCommandDialog::loadValues() {
  const int n = countring();
  // From the current entry back in time.
  std::string buffer(RECALL_LINE_MAX + 1, '\0');
  for (int i = 0; i < n; ++i) {
    buffer[0] = 0;
    getring(buffer.data());
    std::string text(buffer.c_str());
    if (text.size() > 254) text.resize(254);
    field_->addAsLast(text);
    prevring();
  }
  label_->setText(n >= 2 ? quilrestext(1313) : "");
  if (field_->count() > 0) field_->select(0);
  finishLoad(buttons_.get());
}

void IssueCommandDialog::prepare() { field_->setFocus(); }

bool IssueCommandDialog::ok(corvel::ICommandEvent&) {
  const std::string text = stripblanks(field_->text());
  const bool listed = field_->locateText(text) != corvel::IComboBox::notFound;
  DocView* view = view_;
  dismiss(1);
  // The rest runs as if the dialog were gone.
  if (text.empty()) return true;
  const std::string check = setquery::commandCheckText();
  if (!check.empty()) {
    int rc = qlqli(view, (check + " " + text).c_str());
    if (rc == -1) lexcall(view, "SET", "COMMANDCHECK");
    if (rc != 0) return true;
  }
  if (char* copy = lexstrdup(text.c_str()))
    if (posteditorevent(QUL_EVENT_TYPED, reinterpret_cast<uintptr_t>(copy),
                        reinterpret_cast<uintptr_t>(view)) != 0)
      std::free(copy);
  if (listed || !view) return true;
  ViewWindow* start = nullptr;
  for (ViewWindow* w : ViewWindow::all())
    if (w->shownView() == view) start = w;
  if (!start) return true;
  ViewWindow* w = start;
  do {
    if (w->commandLine) w->commandLine->addAsFirst(text);
    w = w->next();
  } while (w && w != start);
  return true;
}

// ---- the compare dialog -------------------------------------------------------------------

CompareDialog::CompareDialog(corvel::IWindow* owner, DocView* view, CompareRequest& request)
    : EditorDialog(2650, 2656, owner), view_(view), request_(request) {
  createControls();
  loadValues();
  prepare();
}

void CompareDialog::createControls() {
  corvel::IMultiCellCanvas* page = clientCanvas();
  instruction_ = std::make_unique<corvel::IStaticText>(kLabel, page, page);
  name_ = std::make_unique<corvel::IStaticText>(kLabel, page, page);
  field_ = std::make_unique<corvel::IComboBox>(kField, page, page);
  field_->setLimit(259);
  dialogwidth(*field_, 30);
  buttons_ = std::make_unique<ButtonRow>(page, DLG_STANDARD, 2655);
  page->addToCell(instruction_.get(), 1, 1);
  page->addToCell(name_.get(), 1, 2);
  page->addToCell(field_.get(), 1, 3);
  page->addToCell(buttons_.get(), 1, 4);
}

void CompareDialog::loadValues() {
  const Document* own = view_ ? view_->document : nullptr;
  if (own) name_->setText(documentLabel(own));
  if (rp && rp->currentDocument) {
    const Document* first = rp->currentDocument;
    const Document* d = first;
    do {
      if (d != own) {
        field_->addAsLast(documentLabel(d));
        handles_.push_back(d->name && *d->name ? 0 : d->docNum);
      }
      d = d->next;
    } while (d && d != first);
  }
  if (field_->count() > 0) {
    field_->select(0);
    instruction_->setText(quilrestext(2654));
  } else {
    instruction_->setText(quilrestext(2653));
  }
  finishLoad(buttons_.get());
}

void CompareDialog::prepare() { field_->setFocus(); }

bool CompareDialog::ok(corvel::ICommandEvent&) {
  const std::string text = stripblanks(field_->text());
  long at = field_->locateText(text);
  if (at >= 0 && at < static_cast<long>(handles_.size())) request_.documentNumber = handles_[at];
  request_.name = text;
  dismiss(1);
  return true;
}

std::string compareparameters(const CompareRequest& request) {
  if (request.documentNumber) return "DOCNUM " + std::to_string(request.documentNumber);
  return "\"" + request.name + "\"";
}
