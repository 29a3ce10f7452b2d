// QUIT and QUITVIEW of views shown in ring windows: the quit prompt of a changed document keeps
// it or ends it with its window, and QUITVIEW of one of several views ends that view and its
// ring window only.
#include "ring_fixture.h"

#include "model/internal.h"
#include "quiledit/model.h"
#include "window/view_window.h"

#include <corvel/test_responder.h>
#include "vant_testing/home.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class QuitViewTest : public windowtest::RingWindowTest {};

TEST_F(QuitViewTest, QuitOfAChangedDocumentAsksAndCancelKeepsItNoEndsIt) {
  DocView* v = editortest::newDocument({"a"}, "quit.txt");
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  v->document->changeCount = 1;
  answers->answerMessageBox(QUL_ID_CANCEL);
  EXPECT_EQ(qlqli(v, "QUIT"), 1);
  corvel::testkit::processEvents(20);
  auto shown = answers->shown();
  EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                         [&](const auto& s) { return s.text == msg(15, {"quit.txt"}); }),
            shown.end());
  ASSERT_TRUE(lexviewalive(v));
  EXPECT_TRUE(ViewWindow::exists(w));
  EXPECT_EQ(v->window, w);

  answers->answerMessageBox(QUL_ID_NO);
  EXPECT_EQ(qlqli(v, "QUIT"), 0);
  corvel::testkit::processEvents(20);
  EXPECT_FALSE(lexviewalive(v));
  EXPECT_FALSE(ViewWindow::exists(w));
}

// Yes to the quit prompt saves the document under its name, then ends it with its window.
TEST_F(QuitViewTest, QuitOfAChangedDocumentAnsweredYesSavesItThenEndsIt) {
  const std::string file = vant::testing::homeDir() + "/quit-yes.txt";
  DocView* v = editortest::newDocument({"kept line"}, file.c_str());
  ViewWindow* w = ring(v);
  ASSERT_NE(w, nullptr);
  v->document->changeCount = 1;
  answers->answerMessageBox(QUL_ID_YES);
  EXPECT_EQ(qlqli(v, "QUIT"), 0);
  corvel::testkit::processEvents(20);
  EXPECT_FALSE(lexviewalive(v));
  EXPECT_FALSE(ViewWindow::exists(w));
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "kept line\n");
}

TEST_F(QuitViewTest, QuitviewOfOneOfTwoViewsEndsItAndItsRingWindowOnly) {
  DocView* a = make({"a", "b"});
  ASSERT_EQ(initview(a->document, a, "2", 0, nullptr, 0), 1);
  DocView* b = a->document->views == a ? a->next : a->document->views;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b, a);
  auto [wa, wb] = splitRing(a, b);
  ASSERT_TRUE(wa && wb && wa != wb);
  ASSERT_EQ(qlqli(b, "QUITVIEW"), 0);
  corvel::testkit::processEvents(20);
  EXPECT_FALSE(lexviewalive(b));
  EXPECT_FALSE(ViewWindow::exists(wb));
  ASSERT_TRUE(lexviewalive(a));
  EXPECT_TRUE(ViewWindow::exists(wa));
  EXPECT_EQ(a->window, wa);
  EXPECT_EQ(a->document->views, a);
  EXPECT_EQ(a->next, nullptr);
}

}  // namespace
