// The Quil API as a kind-1 plug-in uses it: a real plug-in (tests/plugins/qxtquil.cpp) calls
// each function from inside its command, through the editor program, and records the answer and
// the current element's text afterwards. A failing call answers what the same command answers
// when typed.
#include "editor_fixture.h"
#include "probe.h"

#include "commands/interpreter.h"
#include "quiledit/binding.h"
#include "quiledit/undo.h"

#include <gtest/gtest.h>

#include <string>

using editortest::EditorTest;

namespace {

class QuilApiTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    root->flags &= ~ROOT_MSGON;  // messages go to the log only, never to a box
    probeTake();
  }
  void TearDown() override {
    loxunlinkall();
    for (Document* d : made) undodeletestore(d);
    EditorTest::TearDown();
  }
  // What the plug-in recorded for one call, its line end dropped.
  std::string drive(DocView* v, const std::string& call) {
    EXPECT_EQ(qlqli(v, ("TQUIL " + call).c_str()), 0) << call;
    std::string got = probeTake();
    if (!got.empty() && got.back() == '\n') got.pop_back();
    return got;
  }
  // The answer of the same command typed into a document like the one the plug-in works on;
  // the plug-in's document stays the current one.
  int typed(int current, const char* command) {
    Document* keep = root->currentDocument;
    DocView* twin = make({"one", "TWO", "three"});
    Element* e = twin->document->top;
    for (int i = 0; i < current; ++i) e = e->next;
    twin->currentElement = e;
    int rc = qlqli(twin, command);
    root->currentDocument = keep;
    return rc;
  }
};

TEST_F(QuilApiTest, EachFunctionRunsForTheCurrentViewAndGivesItsAnswer) {
  DocView* v = make({"one", "three"});
  v->currentElement = v->document->top->next;
  EXPECT_EQ(drive(v, "INSERT two"), "INSERT 0 [two]");
  EXPECT_EQ(drive(v, "NEXT"), "NEXT 0 [three]");
  EXPECT_EQ(drive(v, "PREV"), "PREV 0 [two]");
  EXPECT_EQ(drive(v, "SETTEXT TWO"), "SETTEXT 0 [TWO]");
  EXPECT_EQ(v->document->top->next->next->fonts.length, 0u);
  EXPECT_EQ(drive(v, "QUERY element"), "QUERY 0 <ELEMENT 2> [TWO]");
  EXPECT_EQ(drive(v, "CALL TOP"), "CALL 0 [one]");
  EXPECT_EQ(drive(v, "COMMAND NEXT"), "COMMAND 0 [TWO]");
  EXPECT_EQ(drive(v, "NEXT"), "NEXT 0 [three]");
  const std::vector<std::string> lines = {"one", "TWO", "three"};
  EXPECT_EQ(editortest::lines(v->document), lines);

  // The error answers: those of the commands as typed.
  const int pastEnd = typed(3, "NEXT");
  EXPECT_NE(pastEnd, 0);
  EXPECT_EQ(drive(v, "NEXT"), "NEXT " + std::to_string(pastEnd) + " [three]");
  const int pastTop = typed(1, "PREV");
  EXPECT_NE(pastTop, 0);
  ASSERT_EQ(drive(v, "CALL TOP"), "CALL 0 [one]");
  EXPECT_EQ(drive(v, "PREV"), "PREV " + std::to_string(pastTop) + " [one]");
  const int unknown = typed(1, "NOSUCHWORD x");
  EXPECT_LT(unknown, 0);
  EXPECT_EQ(drive(v, "COMMAND NOSUCHWORD x"), "COMMAND " + std::to_string(unknown) + " [one]");
  const int badSet = typed(1, "SET NOSUCHPARAMETER 1");
  EXPECT_LT(badSet, 0);
  EXPECT_EQ(drive(v, "CALL SET NOSUCHPARAMETER 1"), "CALL " + std::to_string(badSet) + " [one]");
  EXPECT_EQ(drive(v, "QUERY NOSUCHPARAMETER"), "QUERY 0 <> [one]");
  EXPECT_EQ(editortest::lines(v->document), lines);
}

}  // namespace
