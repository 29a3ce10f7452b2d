// Modal dialogs, message boxes and the standard dialogs answered by the test responder.
#include "support.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>

using namespace corvel;

namespace {

// A small line-number dialog: OK accepts digits only, else it shows a message and stays open.
class LineDialog : public IFrameWindow, public ICommandHandler {
 public:
  LineDialog()
      : IFrameWindow("Go to line", 2200, nullptr, IRectangle(), IFrameWindow::dialogStyle),
        client(32776, this, this),
        field(2204, &client, &client),
        buttons(9999, &client, &client),
        ok(1, &buttons, &buttons, IRectangle(), IWindow::visible | IPushButton::defaultButton),
        cancel(2, &buttons, &buttons) {
    ok.setText("OK");
    cancel.setText("Cancel");
    client.addToCell(&field, 1, 1).addToCell(&buttons, 1, 2);
    setClient(&client);
    handleEventsFor(this);
  }
  IMultiCellCanvas client;
  IEntryField field;
  ISetCanvas buttons;
  IPushButton ok, cancel;
  std::string accepted;

 protected:
  bool command(ICommandEvent& e) override {
    if (e.commandId() == 1) {
      std::string t = field.text();
      if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) {
        IMessageBox(this).setTitle("Editor").show("Type a line number.", IMessageBox::okButton | IMessageBox::errorIcon);
        return true;  // stays open
      }
      accepted = t;
      dismiss(1);
      return true;
    }
    if (e.commandId() == 2) {
      dismiss(2);
      return true;
    }
    return false;
  }
  bool systemCommand(ICommandEvent& e) override {
    if (e.commandId() != ISystemCommand::close) return false;
    dismiss(2);
    return true;
  }
};

}  // namespace

TEST_F(CorvelTest, ModalDialogAnsweredWithButtonOneReturnsOne) {
  testkit::TestResponder answers;
  IFrameWindow bare("Bare", 9000);
  IPushButton one(1, &bare, &bare);  // nobody handles it: the button ends the run with its id
  answers.answerDialog(1);
  EXPECT_EQ(bare.showModally(), 1u);
  EXPECT_FALSE(bare.isModal());
  EXPECT_FALSE(bare.isVisible());

  LineDialog dlg;
  answers.answerDialog(1, {{2204, "12x"}}).answerDialog(1, {{2204, "120"}});
  EXPECT_EQ(dlg.showModally(), 1u);
  EXPECT_EQ(dlg.accepted, "120");
  auto shown = answers.shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].kind, testkit::TestResponder::Kind::dialog);
  EXPECT_EQ(shown[1].id, 2200u);
  EXPECT_EQ(shown[2].kind, testkit::TestResponder::Kind::messageBox);  // the first answer was refused
  EXPECT_EQ(shown[2].text, "Type a line number.");
  EXPECT_EQ(shown[2].title, "Editor");
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(answers.pending(), 0);
}

TEST_F(CorvelTest, UnansweredDialogsEndWithZeroAndCloseBoxCancels) {
  testkit::TestResponder answers;
  LineDialog dlg;
  EXPECT_EQ(dlg.showModally(), 0u);
  EXPECT_EQ(answers.unanswered(), 1);

  // A command nobody knows leaves the dialog open; the close box then cancels it.
  LineDialog again;
  struct Late : ICommandHandler {
    bool command(ICommandEvent& e) override { return e.commandId() == 4711; }
  } late;
  late.handleEventsFor(&again);
  answers.clear();
  answers.answerDialog(4711).answerDialog(testkit::TestResponder::closeBox);
  EXPECT_EQ(again.showModally(), 2u);
  EXPECT_EQ(answers.shown().size(), 2u);
  EXPECT_EQ(answers.unanswered(), 0);

  // A frame that handles no close command is dismissed with 2 by its close box.
  IFrameWindow bare("Bare", 9001);
  answers.answerDialog(testkit::TestResponder::closeBox);
  EXPECT_EQ(bare.showModally(), 2u);
}

TEST_F(CorvelTest, NestedModalDialogsTakeTheirAnswersInTurn) {
  testkit::TestResponder answers;
  struct Outer : IFrameWindow, ICommandHandler {
    Outer() : IFrameWindow("Outer", 1), button(5, this, this) { handleEventsFor(this); }
    IPushButton button;
    unsigned long innerResult = 0;
    bool command(ICommandEvent& e) override {
      if (e.commandId() != 5) return false;
      LineDialog inner;
      innerResult = inner.showModally();  // a modal run inside a modal run
      dismiss(innerResult == 1 ? 10 : 20);
      return true;
    }
  } outer;
  answers.answerDialog(5).answerDialog(1, {{2204, "7"}});
  EXPECT_EQ(outer.showModally(), 10u);
  EXPECT_EQ(outer.innerResult, 1u);
}

TEST_F(CorvelTest, ModalDialogShownFromAnotherThreadRunsOnTheWindowThread) {
  testkit::TestResponder answers;
  answers.answerDialog(1, {{2204, "33"}});
  LineDialog* dlg = nullptr;
  std::atomic<bool> done{false};
  unsigned long r = 0;
  std::string accepted;
  std::thread engine([&] {
    IApplication::runOnWindowThread([&] { dlg = new LineDialog; });
    r = dlg->showModally();
    IApplication::runOnWindowThread([&] {
      accepted = dlg->accepted;
      delete dlg;
    });
    done = true;
  });
  EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, 5000));
  engine.join();
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(accepted, "33");
}

TEST_F(CorvelTest, MessageBoxesAnswerWhatTheResponderSays) {
  testkit::TestResponder answers;
  answers.answerMessageBox(IMessageBox::yes);
  IMessageBox box(nullptr);
  box.setTitle("Editor");
  EXPECT_EQ(box.show("Save changes?", IMessageBox::yesNoButton | IMessageBox::queryIcon), IMessageBox::yes);
  EXPECT_EQ(IMessageBox::yes, 6);
  // Unanswered: a question gets no answer and is counted; a notice is simply acknowledged.
  EXPECT_EQ(box.show("Really?", IMessageBox::yesNoCancelButton), IMessageBox::unknown);
  EXPECT_EQ(box.show("Done.", IMessageBox::okButton), IMessageBox::ok);
  EXPECT_EQ(answers.unanswered(), 1);

  const std::pair<unsigned, std::vector<IMessageBox::Response>> table[] = {
      {IMessageBox::okButton, {IMessageBox::ok}},
      {IMessageBox::okCancelButton, {IMessageBox::ok, IMessageBox::cancel}},
      {IMessageBox::yesNoButton, {IMessageBox::yes, IMessageBox::no}},
      {IMessageBox::yesNoCancelButton, {IMessageBox::yes, IMessageBox::no, IMessageBox::cancel}},
      {IMessageBox::retryCancelButton, {IMessageBox::retry, IMessageBox::cancel}},
      {IMessageBox::abortRetryIgnoreButton, {IMessageBox::abort, IMessageBox::retry, IMessageBox::ignore}}};
  for (auto& [style, want] : table) EXPECT_EQ(IMessageBox::responsesOf(style | IMessageBox::warningIcon), want);

  // From a thread of its own, as the debugger engine shows them.
  answers.answerMessageBox(IMessageBox::retry);
  IMessageBox::Response fromThread = IMessageBox::unknown;
  std::thread t([&] { fromThread = IMessageBox(nullptr).show("Host not answering.", IMessageBox::retryCancelButton); });
  t.join();
  EXPECT_EQ(fromThread, IMessageBox::retry);
}

TEST_F(CorvelTest, FileAndFontDialogsAndTheClipboard) {
  testkit::TestResponder answers;
  answers.answerFileDialog({"/tmp/a.c", "/tmp/b.c"}).answerFileDialog({});
  IFileDialog::Settings s;
  s.title = "Open";
  s.multipleSelection = true;
  std::vector<std::string> chosen;
  EXPECT_TRUE(IFileDialog::show(nullptr, s, chosen));
  EXPECT_EQ(chosen, (std::vector<std::string>{"/tmp/a.c", "/tmp/b.c"}));
  EXPECT_FALSE(IFileDialog::show(nullptr, s, chosen));
  EXPECT_TRUE(chosen.empty());

  answers.answerFontDialog("DejaVu Sans Mono", 14).cancelFontDialog();
  IFontDialog::Settings fs;
  fs.fixedOnly = true;
  IFont font;
  EXPECT_TRUE(IFontDialog::show(nullptr, fs, font));
  EXPECT_EQ(font.name(), "DejaVu Sans Mono");
  EXPECT_EQ(font.pointSize(), 14);
  EXPECT_FALSE(IFontDialog::show(nullptr, fs, font));
  EXPECT_EQ(font.pointSize(), 14);  // unchanged when cancelled

  IClipboard::setText("line 1\r\nline 2\r\n");
  EXPECT_TRUE(IClipboard::hasText());
  EXPECT_EQ(IClipboard::text(), "line 1\r\nline 2\r\n");
  IClipboard::empty();
  EXPECT_FALSE(IClipboard::hasText());

  EXPECT_THROW(testkit::TestResponder second, IInvalidRequest);  // one at a time
}

// A save dialog that names a file that exists asks first, and "No" is a cancel; the caller's
// pane gets the answer's fields before the dialog answers.
TEST_F(CorvelTest, ASaveDialogAsksBeforeItNamesAnExistingFile) {
  testkit::TestResponder answers;
  char dir[] = "/tmp/corvel-save-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string existing = std::string(dir) + "/there.txt";
  { std::FILE* f = std::fopen(existing.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  IFileDialog::Settings s;
  s.title = "Save As";
  s.save = true;
  IMultiCellCanvas pane(1800, nullptr, nullptr);
  ICheckBox box(1714, &pane, &pane);
  s.pane = &pane;
  std::vector<std::string> chosen;
  answers.answerFileDialog({existing}, {{1714, "1"}}).answerMessageBox(IMessageBox::no);
  EXPECT_FALSE(IFileDialog::show(nullptr, s, chosen));
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(box.isSelected());
  answers.answerFileDialog({existing}).answerMessageBox(IMessageBox::yes);
  EXPECT_TRUE(IFileDialog::show(nullptr, s, chosen));
  answers.answerFileDialog({std::string(dir) + "/new.txt"});
  EXPECT_TRUE(IFileDialog::show(nullptr, s, chosen));
  // An open dialog never asks.
  s.save = false;
  answers.answerFileDialog({existing});
  EXPECT_TRUE(IFileDialog::show(nullptr, s, chosen));
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_EQ(answers.shown().size(), 6u);
  std::remove(existing.c_str());
  ::rmdir(dir);
}

// The owner of an open message box or modal dialog can go while it waits (a posted event closes
// the editor window): the box and the dialog end with 0 at once, and nothing is freed twice.
TEST_F(CorvelTest, BoxesAndDialogsEndWhenTheirOwnerGoesWhileTheyWait) {
  using Clock = std::chrono::steady_clock;
  // Headless, nobody answering, they would not wait at all.
  testkit::TestResponder waits;
  waits.letWait();
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "message box" : "modal dialog");
    auto* owner = new IFrameWindow("Editor", 10);
    owner->show();
    IWindow* gone = owner;
    ITimer killer;
    killer.start(
        [&] {
          killer.stop();
          delete gone;
        },
        30);
    auto start = Clock::now();
    unsigned long r = 99;
    if (kind == 0) {
      r = IMessageBox(owner).setTitle("Editor").show("Save changes?", IMessageBox::yesNoButton);
    } else {
      IFrameWindow dlg("Find", 2300, owner, IRectangle(), IFrameWindow::dialogStyle);
      r = dlg.showModally();
      EXPECT_FALSE(dlg.isValid());
      EXPECT_FALSE(dlg.isModal());
    }
    EXPECT_EQ(r, 0u);
    // Far below the 10 s after which an unanswered wait is ended anyway.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 5000);
  }
}

// Headless and with no responder, nobody can answer: a box answers at once, Cancel where it has
// one (so that nothing is done unasked), else its default button, and a modal dialog ends at
// once as its Cancel ends it; each says so on standard error, one line.
TEST_F(CorvelTest, HeadlessBoxesAndDialogsAnswerAtOnceAndSaySo) {
  if (!IApplication::isHeadless()) GTEST_SKIP() << "a display: a person could answer";
  const struct {
    unsigned style;
    IMessageBox::Response answer;
    const char* said;
  } cases[] = {
      {IMessageBox::okButton, IMessageBox::ok, "-> OK"},
      {IMessageBox::yesNoButton, IMessageBox::yes, "-> Yes"},
      {IMessageBox::yesNoButton | IMessageBox::defButton2, IMessageBox::no, "-> No"},
      {IMessageBox::yesNoCancelButton, IMessageBox::cancel, "-> Cancel"},
      {IMessageBox::okCancelButton, IMessageBox::cancel, "-> Cancel"},
      {IMessageBox::abortRetryIgnoreButton | IMessageBox::defButton3, IMessageBox::ignore, "-> Ignore"},
  };
  using Clock = std::chrono::steady_clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    EXPECT_EQ(IMessageBox(nullptr).setTitle("Editor").show("Save the changes\nnow?", c.style), c.answer);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("corvel: message box \"Editor\": Save the changes now? ") + c.said + "\n");
  }
  testing::internal::CaptureStderr();
  LineDialog d;
  d.field.setText("12");
  EXPECT_EQ(d.showModally(), 0u);
  EXPECT_FALSE(d.isModal());
  EXPECT_EQ(d.accepted, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "corvel: dialog \"Go to line\" -> Cancel\n");
}

