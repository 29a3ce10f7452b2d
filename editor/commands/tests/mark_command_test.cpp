// MARK as a user runs it: setting, moving, finding and clearing named marks, and a view's
// include, exclude and font settings of a mark.
#include "state_fixture.h"

#include <algorithm>

using editortest::elementAt;
using statetest::StateTest;

namespace {

// Each test starts from the same four lines, so line numbers in the MARK operands can be read
// against alpha, beta, gamma and delta.
class MarkCommandTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    doc({"alpha", "beta", "gamma", "delta"});
  }
  // Walks the mark's per-view list for this view's entry. Null means either that no such mark
  // exists or that the view has no entry for it, so a test must know the entry is there before
  // reading through the result.
  MarkViewNode* node(const char* name) {
    Mark* m = lexFindMark(d, name);
    for (MarkViewNode* n = m ? m->viewList : nullptr; n; n = n->next)
      if (n->view == v) return n;
    return nullptr;
  }
};

TEST_F(MarkCommandTest, SetCreatesThenMovesAndFindGoesBack) {
  at(2, 3);
  EXPECT_EQ(run(v, "MARK SET A"), 0);
  // Moves off the marked position, so that FIND has to bring both line and column back.
  at(4, 1);
  EXPECT_EQ(run(v, "MARK FIND A"), 0);
  EXPECT_EQ(number(d, v->currentElement), 2);
  EXPECT_EQ(v->cursorColumn, 3);
  EXPECT_EQ(run(v, "MARK SET A 4 2 3 1"), 2);
  Mark* m = lexFindMark(d, "A");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->firstElement, elementAt(d, 3));
  EXPECT_EQ(m->firstColumn, 1);
  EXPECT_EQ(m->lastElement, elementAt(d, 4));
  EXPECT_EQ(m->lastColumn, 2);
  char extra[] = "SET A 1 1 2 2 3";  // more words than the command table lets through
  EXPECT_EQ(qlmark(v, extra), -3);
  EXPECT_EQ(run(v, "MARK SET #"), 0);
  EXPECT_NE(lexFindMark(d, "#2"), nullptr) << "A took number 1";
}

TEST_F(MarkCommandTest, FindReportsMissingAndDetachedMarks) {
  logLines();
  char noName[] = "FIND";
  EXPECT_EQ(qlmark(v, noName), -2);
  EXPECT_TRUE(logLines().empty()) << "no message without a name";
  EXPECT_EQ(run(v, "MARK FIND NONE"), 1);
  EXPECT_TRUE(shown(189, {"NONE"}));
  run(v, "MARK SET B 3 0 3 0");
  // After this the mark still exists but has no place to go to, so FIND answers 3 with message
  // 188, not the 1 and message 189 of an unknown name.
  ASSERT_GE(lexscra(v, elementAt(d, 3), 0), 0);
  logLines();
  EXPECT_EQ(run(v, "MARK FIND B"), 3);
  EXPECT_TRUE(shown(188, {"B"}));
  EXPECT_EQ(run(v, "MARK XYZ"), -3);
}

TEST_F(MarkCommandTest, ClearRunsTheDeleteExitAndForgetsTheMark) {
  // The exit is a command line to which the mark's name is added: "MSG GONE" for mark C reaches
  // the recorded MSG with the parameters "GONE C".
  d->markDeleteExit = lexstrdup("MSG GONE");
  record("MSG");
  run(v, "MARK SET C 2 1 2 3");
  EXPECT_EQ(run(v, "MARK CLEAR C"), 0);
  EXPECT_EQ(lexFindMark(d, "C"), nullptr);
  EXPECT_EQ(elementAt(d, 2)->markList, nullptr);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "GONE C");
  EXPECT_EQ(run(v, "MARK CLEAR C"), 1);
}

TEST_F(MarkCommandTest, IncludeAndExcludeSetTheViewBits) {
  run(v, "MARK SET A");
  EXPECT_EQ(run(v, "MARK INCLUDE A"), 0);
  ASSERT_NE(node("A"), nullptr);
  EXPECT_EQ(node("A")->viewFlags & 1u, 1u);
  // This bit belongs to the view, not to the mark's entry, and must go off again once no mark is
  // included.
  EXPECT_TRUE(v->viewFlags3 & 0x02);
  EXPECT_EQ(run(v, "MARK INCLUDE A OFF"), 0);
  EXPECT_EQ(node("A")->viewFlags & 1u, 0u);
  EXPECT_FALSE(v->viewFlags3 & 0x02) << "no mark is shown in the view any more";
  EXPECT_EQ(run(v, "MARK EXCLUDE A INVERSE"), 0);
  EXPECT_EQ(node("A")->viewFlags & 2u, 2u);
  EXPECT_EQ(run(v, "MARK EXCLUDE A MAYBE"), -2);
  EXPECT_EQ(run(v, "MARK INCLUDE NONE"), 1);
}

TEST_F(MarkCommandTest, SetfontTakesLettersNumbersHexAndFontClasses) {
  run(v, "MARK SET A");
  struct Case {
    const char* font;
    int rc;
    // Compared only when rc is 0, so the -1 of the refused fonts is just a filler. X41 is hex, 4 *
    // 16 + 1 = 65, while 065 is read as decimal despite its leading zero.
    int value;
  } cases[] = {{"X41", 0, 65}, {"BLOCK", 0, 2}, {"065", 0, 65}, {"Q", 0, 'Q'},
               {"PREFIXENTRY", 0, 18}, {"0", -1, -1}, {"NOTAFONT", -2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    EXPECT_EQ(run(v, std::string("MARK SETFONT A ") + c.font), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(node("A")->font, c.value);
      EXPECT_TRUE(node("A")->viewFlags & 4u);
    }
  }
  // 18 comes from PREFIXENTRY, the last font accepted in the table.
  EXPECT_EQ(node("A")->font, 18) << "refused fonts leave the font as it was";
  logLines();
  EXPECT_EQ(lexcall(v, "MARK", "SETFONT A 0"), -1);
  EXPECT_TRUE(logLines().empty()) << "a font of 0 is refused without a message";
  EXPECT_EQ(run(v, "MARK SETFONT A"), 0);
  EXPECT_FALSE(node("A")->viewFlags & 4u) << "no font: the mark's own font goes";
}

TEST_F(MarkCommandTest, DirtyExitRunsWhenAMarkedTextChanges) {
  d->markDirtyExit = lexstrdup("MSG DIRTY");
  record("MSG");
  run(v, "MARK SET A 2 1 2 4");
  // The text is replaced by a direct call, not a command, so the exit must be run by the text
  // change itself, and just once.
  ASSERT_GE(lexputtext("BETA", v, elementAt(d, 2), 0, 0), 0);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].parameters, "DIRTY A");
}

TEST_F(MarkCommandTest, AnEmptyDocumentRefusesAtOnce) {
  DocView* empty = make({});
  EXPECT_EQ(run(empty, "MARK SET A"), -1);
}

}  // namespace
