// The find and change dialog among the editor's windows: it goes away with the minimised editor
// and comes back with it, and when Find or Cancel puts it aside the typing goes on in the view.
#include "window/tests/ring_fixture.h"

#include "commands/dialog_settings.h"
#include "commands/setquery/settings_store.h"
#include "dialogs/find_dialog.h"
#include "quiledit/binding.h"
#include "quiledit/find.h"
#include "window/dispatch.h"
#include "window/frame_services.h"

#include <corvel/test_responder.h>

#include <gtest/gtest.h>

namespace {

using corvel::testkit::enterField;

class FindDialogWindows : public windowtest::RingWindowTest {
 protected:
  void SetUp() override {
    RingWindowTest::SetUp();
    editorsettings::close();  // nothing of the test is kept
    findsettingsforget();
  }
  void TearDown() override {
    delete findChangeDialog();
    qulrestoreall();
    findsettingsforget();
    RingWindowTest::TearDown();
  }
  // On a real window system the dialog takes the focus a moment after it is shown.
  FindChangeDialog* open() {
    EXPECT_EQ(showFindChangeDialog(), 1);
    corvel::testkit::processEvents(20);
    FindChangeDialog* d = findChangeDialog();
    if (d) corvel::testkit::waitFor([&] { return d->isActive(); }, 2000);
    return d;
  }
};

TEST_F(FindDialogWindows, ItIsHiddenWithTheMinimisedEditorAndComesBackOnlyWhenItWasShown) {
  DocView* v = make({"a"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  FindChangeDialog* d = open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->isVisible());
  qulminimizeall(v);
  EXPECT_EQ(minimizedframe(), w->editFrame());
  EXPECT_FALSE(d->isVisible());
  qulrestoreall();
  EXPECT_TRUE(d->isVisible());
  // Put aside before, it stays aside.
  d->hide();
  qulminimizeall(v);
  qulrestoreall();
  EXPECT_FALSE(d->isVisible());
  // A dialog that went is not shown again by the restore.
  d->show();
  qulminimizeall(v);
  delete d;
  ASSERT_EQ(findChangeDialog(), nullptr);
  qulrestoreall();  // would reach the freed dialog otherwise
  EXPECT_EQ(minimizedframe(), nullptr);
}

TEST_F(FindDialogWindows, FindThatHidesItAndCancelHandTheFocusToTheView) {
  DocView* v = make({"one", "two foo"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  FindChangeDialog* d = open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "nowhere"));
  d->find();
  corvel::testkit::processEvents(20);
  // Not found: the dialog stays, the find field keeps the focus.
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(w->text()->hasFocus());
  ASSERT_TRUE(enterField(*d, FindChangeDialog::kFindField, "foo"));
  d->find();
  corvel::testkit::processEvents(20);
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(w->text()->hasFocus());
  // Shown again, Cancel puts it aside the same way.
  d = open();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(w->text()->hasFocus());
  d->cancel();
  corvel::testkit::processEvents(20);
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(w->text()->hasFocus());
}

TEST_F(FindDialogWindows, TheEndOfTheEditorHidesIt) {
  DocView* v = make({"a"});
  ASSERT_NE(ring(v), nullptr);
  ASSERT_EQ(lexcreateeventwindow(), 0);
  FindChangeDialog* d = open();
  ASSERT_NE(d, nullptr);
  closeeventwindow(1);
  EXPECT_FALSE(d->isVisible());
  // Nothing brings it back that was shown before the end.
  qulminimizeall(v);
  qulrestoreall();
  EXPECT_FALSE(d->isVisible());
}

TEST_F(FindDialogWindows, AnEditorThatEndsMinimisedForgetsTheDialogWasShown) {
  DocView* v = make({"a"});
  ASSERT_NE(ring(v), nullptr);
  ASSERT_EQ(lexcreateeventwindow(), 0);
  FindChangeDialog* d = open();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->isVisible());
  qulminimizeall(v);  // hidden, and remembered as shown
  EXPECT_FALSE(d->isVisible());
  closeeventwindow(1);
  qulrestoreall();
  EXPECT_FALSE(d->isVisible());
}

// The dispatcher's dialogs belong to the view's frame; a view without a window's to the event
// window, whose handle the dispatcher hands them.
TEST_F(FindDialogWindows, DispatchedDialogsAreOwnedByTheFrameElseTheEventWindow) {
  DocView* v = make({"a", "b"});
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  DocView* hidden = make({"c"});
  ASSERT_EQ(lexcreateeventwindow(), 0);
  for (int number : {4091, 4062, 4063, 4161}) {
    for (DocView* view : {v, hidden}) {
      SCOPED_TRACE(number);
      unsigned long owner = 0;
      answers->actOnDialog([&](corvel::IFrameWindow& f) {
        owner = f.owner() ? static_cast<unsigned long>(f.owner()->handle()) : 0;
      });
      answers->answerDialog(2);
      showDialogById(view, number);
      if (view == v)
        EXPECT_EQ(owner, static_cast<unsigned long>(w->frame()->handle()));
      else
        EXPECT_EQ(owner, reinterpret_cast<uintptr_t>(lexeventhandle()));
    }
  }
  closeeventwindow(1);
}

}  // namespace
