// The entry dialog through which a REXX macro reads a line from its user (PULL from the
// terminal, and trace input): a title, the prompt the macro said last, one entry field, OK and
// Cancel.
#include "commands/macros.h"

#if __has_include(<corvel/frame.h>)
#include <corvel/application.h>
#include <corvel/canvas.h>
#include <corvel/controls.h>
#include <corvel/frame.h>
// Shows a modal dialog on the toolkit's window thread and hands the typed line back through a
// plain C function. PullDialog only lays out the controls and exposes the entry's text;
// qulpullprompt runs it, turns the pressed button into a return code and copies the line. Where
// the toolkit's headers are absent, the function reports that no dialog is available.
#define QUL_PULL_DIALOG 1
#endif

#include <algorithm>
#include <cstring>
#include <string>

namespace {
#ifdef QUL_PULL_DIALOG
constexpr unsigned long kDialogId = 1800, kPromptId = 1801, kEntryId = 1802;
constexpr unsigned long kOk = 1, kCancel = 2;

class PullDialog : public corvel::IFrameWindow {
 public:
  PullDialog(corvel::IWindow* owner, const std::string& title, const std::string& prompt,
             unsigned long limit)
      : corvel::IFrameWindow(title, kDialogId, owner, corvel::IRectangle(),
                             corvel::IFrameWindow::dialogStyle),
        grid_(kDialogId, this, this),
        prompt_(kPromptId, &grid_, &grid_),
        entry_(kEntryId, &grid_, &grid_),
        ok_(kOk, &grid_, &grid_, corvel::IRectangle(),
            corvel::IWindow::visible | corvel::IWindow::tabStop |
                corvel::IPushButton::defaultButton),
        cancel_(kCancel, &grid_, &grid_) {
    setClient(&grid_);
    prompt_.setText(prompt);
    entry_.setLimit(limit);
    ok_.setText("OK");
    cancel_.setText("Cancel");
    grid_.addToCell(&prompt_, 2, 2, 4).addToCell(&entry_, 2, 4, 4).addToCell(&ok_, 2, 6)
        .addToCell(&cancel_, 3, 6);
    grid_.setColumnWidth(5, 8);
    grid_.setRowHeight(7, 8);
  }
  std::string text() const { return entry_.text(); }

 private:
  // Must stay declared before the controls: they take its address as parent and owner during
  // construction, and they are destroyed before it.
  corvel::IMultiCellCanvas grid_;
  corvel::IStaticText prompt_;
  corvel::IEntryField entry_;
  corvel::IPushButton ok_, cancel_;
};
#endif
}  // namespace

// Returns 0 with the line, 1 if the dialog ended other than by OK, and -1 if it could not be
// shown. `answer` needs room for `maximum` + 1 bytes.
extern "C" int qulpullprompt(void* owner, const char* title, const char* prompt, int maximum,
                             char* answer) {
  if (!answer || maximum < 0) return -1;
  answer[0] = 0;
#ifdef QUL_PULL_DIALOG
  if (!corvel::IApplication::isInitialized()) return -1;
  std::string line;
  unsigned long result = 0;
  // The lambda writes to locals by reference, so it must have finished before the result is
  // tested. The text is read while the dialog still exists.
  corvel::IApplication::runOnWindowThread([&] {
    PullDialog dialog(static_cast<corvel::IWindow*>(owner), title ? title : "",
                      prompt ? prompt : "", static_cast<unsigned long>(maximum));
    result = dialog.showModally();
    line = dialog.text();
  });
  if (result != kOk) return 1;
  // The field's limit counts characters; the buffer holds `maximum` bytes.
  const size_t n = std::min(line.size(), static_cast<size_t>(maximum));
  // With a maximum of 10 and a line of 12 bytes, 10 are copied and the terminator goes to
  // answer[10].
  std::memcpy(answer, line.data(), n);
  answer[n] = 0;
  return 0;
#else
  (void)owner;
  (void)title;
  (void)prompt;
  return -1;
#endif
}
