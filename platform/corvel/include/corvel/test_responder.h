// Help for tests of modules that show windows: the application for tests, an answering machine
// for modal dialogs, message boxes and the standard dialogs, pictures of windows, and keys and
// mouse sent to windows. Tests run with the offscreen platform and need no display.
//
//   corvel::testkit::ensureApplication();
//   corvel::testkit::TestResponder answers;          // installed while it lives
//   answers.answerMessageBox(corvel::IMessageBox::yes);
//   answers.answerDialog(1, {{2204, "42"}});          // put "42" in field 2204, press button 1
//   ... code that shows the box and the dialog ...
//   EXPECT_EQ(answers.shown()[0].text, "Save changes?");
//   EXPECT_EQ(answers.unanswered(), 0);
//
// A modal dialog (`IFrameWindow::showModally`) is shown for real; the responder then sets the
// fields by window id (entry field and static text: the text; combination box: the text, or the
// item with that text when not editable; list box: selects the item with that text; check box and
// radio button: "1" selects, "0" deselects; three-state check box: "0", "1" or "2"; spin
// button: the number) and presses the button with
// the answer's id (or sends that command to the frame when no button has it). A dialog that stays
// open takes the next queued dialog answer. With nothing queued a dialog is dismissed with 0 and
// a message box answers 0 (`IMessageBox::unknown`), and both count as unanswered; a box with
// only an OK button answers OK without counting. Without a responder, on the offscreen platform
// (headless), a message box answers at once (Cancel where it has one, else its default button)
// and a modal dialog ends at once with 0, as its Cancel ends it; each writes a line to standard
// error. `letWait()` makes boxes and dialogs wait for real instead (a test of the wait itself).
#pragma once

#include "corvel/event.h"
#include "corvel/geometry.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace corvel {
class IWindow;
class IFrameWindow;
class IImage;
class IFont;
class IContainerControl;
}

namespace corvel::testkit {

// Makes the application on the calling thread (offscreen unless QT_QPA_PLATFORM says else).
void ensureApplication();

class TestResponder {
 public:
  enum class Kind { messageBox, dialog, fileDialog, fontDialog };
  struct Shown {
    Kind kind;
    std::string title;
    std::string text;        // message box text
    unsigned long id = 0;    // dialog frame id
    long answer = 0;         // the answer given
    bool answered = false;
  };
  using Fields = std::vector<std::pair<unsigned long, std::string>>;

  TestResponder();   // installs; one responder at a time (a second raises IInvalidRequest)
  ~TestResponder();  // uninstalls
  TestResponder(const TestResponder&) = delete;
  TestResponder& operator=(const TestResponder&) = delete;

  // A dialog answer that presses the frame's close box instead of a button.
  static constexpr unsigned long closeBox = 0xF060;

  // Queued answers, each kind in its own queue, taken in order. Thread-safe.
  TestResponder& answerMessageBox(int response);
  TestResponder& answerDialog(unsigned long buttonId, Fields fields = {});
  // The same with the fields set as the user would set them (enterField): each raises the
  // notices of the user's action, so the dialog's handlers see them before the button.
  TestResponder& answerDialogAsUser(unsigned long buttonId, Fields fields = {});
  // An answer that runs `act` on the dialog: it may set fields, press buttons, look at
  // controls. When the dialog is still open afterwards, the next queued answer is taken.
  TestResponder& actOnDialog(std::function<void(IFrameWindow&)> act);
  // Empty: cancel. The fields are set, as the user sets them, on the pane of the caller's own
  // controls that the dialog shows (IFileDialog::Settings::pane).
  TestResponder& answerFileDialog(std::vector<std::string> chosen, Fields fields = {});
  TestResponder& answerFontDialog(const std::string& face, int pointSize);
  TestResponder& cancelFontDialog();
  // Message boxes and modal dialogs are shown and wait for real (until their owner goes or a
  // test ends them), on the offscreen platform too.
  TestResponder& letWait(bool on = true);

  std::vector<Shown> shown() const;
  int unanswered() const;
  // Answers still queued.
  int pending() const;
  void clear();

  // The installed responder, or null.
  static TestResponder* current();

  struct Impl;
  Impl* impl() const { return impl_; }

 private:
  Impl* impl_;
};

// Sets the field with that id under the frame as the user would, raising the notices of the
// user's action: an entry field or an editable combination box gets the text typed (a change
// notice), or, when an editable combination box has an item with exactly that text, the item
// chosen (a select notice); a list box or a read-only combination box gets the item with that
// text chosen; a check box or radio button is clicked when "1" or "0" asks for another state; a
// three-state check box is clicked until it shows "0", "1" or "2" (unchecked, checked,
// indeterminate). False, with a note on standard error, when no such field or value exists.
bool enterField(IWindow& frame, unsigned long id, const std::string& value);

// Drags the entries of `source` over `target`'s entry `over` (0: its free space) and drops them
// there, through the same drag and drop events as the user's: true when the drop took place.
bool dropEntries(IContainerControl& source, const std::vector<unsigned long>& items,
                 IContainerControl& target, unsigned long over);

// Handles waiting events for at most maxMs milliseconds.
void processEvents(int maxMs = 0);
// Waits (handling events) until cond holds or maxMs passed; answers cond().
template <class F>
bool waitFor(F cond, int maxMs = 2000);
bool grabToPng(const IWindow& window, const std::string& path);
// A screenshot of the window: the pixels the window system shows where the window is (on X,
// read back from the server), not the window painted anew.
IImage grabScreen(const IWindow& window);
// Opens the submenu of the frame's menu bar item `id` with a click on the item, as the user
// does: true once it is shown. closeMenus closes every open menu again.
bool openMenuBarItem(IFrameWindow& frame, unsigned long id, int maxMs = 2000);
void closeMenus();

// Keys and mouse, delivered to the window as the window system would.
enum Modifier : unsigned { noModifier = 0, shift = 1, ctrl = 2, alt = 4 };
void keyClick(IWindow& w, IKeyboardEvent::VirtualKey key, unsigned modifiers = noModifier);
void keyClick(IWindow& w, char character, unsigned modifiers = noModifier);
void typeText(IWindow& w, const std::string& utf8);
// button 1 left, 2 right, 3 middle; p in the window's coordinates.
void mousePress(IWindow& w, int button, IPoint p, unsigned modifiers = noModifier);
void mouseRelease(IWindow& w, int button, IPoint p, unsigned modifiers = noModifier);
void mouseClick(IWindow& w, int button, IPoint p, unsigned modifiers = noModifier);
void mouseDoubleClick(IWindow& w, int button, IPoint p, unsigned modifiers = noModifier);
void mouseMove(IWindow& w, IPoint p);
// Moves the pointer over w (enter notice), as fly-over help expects.
void hover(IWindow& w);

bool waitForImpl(bool (*cond)(void*), void* ctx, int maxMs);
template <class F>
bool waitFor(F cond, int maxMs) {
  return waitForImpl([](void* c) { return static_cast<bool>((*static_cast<F*>(c))()); }, &cond, maxMs);
}

}  // namespace corvel::testkit
