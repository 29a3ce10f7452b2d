/*
 * Builds and runs the small modal frames of the dialogs, and keeps the counters by which tests
 * make dialogs fail. A caller creates a Form, adds its rows from top to bottom, and then calls
 * run, which puts the buttons below them and waits for an answer. The row counter is shared by the
 * methods that add controls, so the order of the calls is the order on the screen. The controls
 * stay readable after run until the Form is destroyed.
 */
#include "internal.h"

#include <atomic>

namespace hostopen {
namespace detail {
namespace {
std::atomic<int> creationFailures{0}, showFailures{0};

// Takes one failure from the counter if any is left. When the exchange fails, n is loaded with the
// current value, so the loop tries again or stops at zero; the counter is never taken below zero.
bool take(std::atomic<int>& counter) {
  int n = counter.load();
  while (n > 0)
    if (counter.compare_exchange_weak(n, n - 1)) return true;
  return false;
}
}  // namespace

void checkCreation(const char* dialog) {
  if (take(creationFailures)) throw DialogError(std::string("The dialog cannot be made: ") + dialog);
}

void checkShow(const char* dialog) {
  if (take(showFailures)) throw DialogError(std::string("The dialog cannot be shown: ") + dialog);
}

using namespace corvel;

// Column 1, column 4 and row 1 are margins, so the controls go into columns 2 and 3 from row 2 on.
Form::Form(const std::string& title, unsigned long id, IWindow* owner)
    : frame_(title, id, owner, IRectangle(), IFrameWindow::dialogStyle), client_(0x8008, &frame_, &frame_) {
  client_.setColumnWidth(1, 10);
  client_.setColumnWidth(4, 10);
  client_.setRowHeight(1, 10);
  frame_.setClient(&client_);
}

// Children go before their parents.
Form::~Form() {
  while (!controls_.empty()) controls_.pop_back();
}

IEntryField& Form::entry(unsigned long id, const std::string& text, const std::string& value) {
  label(0, text, "");
  auto* e = new IEntryField(id, &client_, &client_);
  controls_.emplace_back(e);
  e->setText(value);
  e->setMinimumSize(ISize(240, 24));
  // label has already moved row_ on, so the field goes one row back: with row_ at 2 the caption
  // takes row 2, row_ becomes 3, and the field joins row 2.
  client_.addToCell(e, 3, row_ - 1);
  return *e;
}

ICheckBox& Form::check(unsigned long id, const std::string& text, bool on) {
  auto* c = new ICheckBox(id, &client_, &client_);
  controls_.emplace_back(c);
  c->setText(text);
  c->select(on);
  client_.addToCell(c, 2, row_++, 2);
  return *c;
}

// With id 0 only the caption is made and returned; with another id a second text in column 3 shows
// the value and is returned.
IStaticText& Form::label(unsigned long id, const std::string& text, const std::string& value) {
  auto* l = new IStaticText(0, &client_, &client_);
  controls_.emplace_back(l);
  l->setText(text);
  client_.addToCell(l, 2, row_);
  IStaticText* shown = l;
  if (id != 0) {
    shown = new IStaticText(id, &client_, &client_);
    controls_.emplace_back(shown);
    shown->setText(value);
    client_.addToCell(shown, 3, row_);
  }
  ++row_;
  return *shown;
}

IListBox& Form::list(unsigned long id, bool multiple) {
  auto* l = new IListBox(id, &client_, &client_, IRectangle(),
                         IWindow::visible | IWindow::tabStop | (multiple ? IListBox::multipleSelect : IWindow::Style(0)));
  controls_.emplace_back(l);
  l->setMinimumSize(ISize(300, 200));
  client_.addToCell(l, 2, row_++, 2);
  return *l;
}

IPushButton& Form::button(unsigned long id, const std::string& text) {
  auto* b = new IPushButton(id, &client_, &client_);
  controls_.emplace_back(b);
  b->setText(text);
  client_.addToCell(b, 2, row_++);
  return *b;
}

// Meant for one call per Form, as each call adds another pair of buttons.
bool Form::run() {
  auto* buttons = new ISetCanvas(2, &client_, &client_);
  // The canvas is stored before its buttons, so the destructor, which works from the back, deletes
  // the buttons first.
  controls_.emplace_back(buttons);
  auto* ok = new IPushButton(1, buttons, buttons, IRectangle(), IWindow::visible | IPushButton::defaultButton);
  controls_.emplace_back(ok);
  ok->setText("OK");
  auto* cancel = new IPushButton(2, buttons, buttons);
  controls_.emplace_back(cancel);
  cancel->setText("Cancel");
  // row_ itself becomes a gap: after two rows it is 4, so row 4 is the gap, row 5 holds the
  // buttons and row 6 is the bottom margin.
  client_.addToCell(buttons, 2, row_ + 1, 2);
  client_.setRowHeight(row_, 5);
  client_.setRowHeight(row_ + 2, 10);
  // The buttons nobody handles end the run with their ids.
  return frame_.showModally() == 1;
}

}  // namespace detail
}  // namespace hostopen

namespace hostopen::testing {
// Replaces whatever is left of an earlier count, so 0 turns the failures off.
void failCreations(int count) { detail::creationFailures = count; }
void failShows(int count) { detail::showFailures = count; }
}  // namespace hostopen::testing
