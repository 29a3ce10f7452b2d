// The live parse when things go wrong: a failing parser in the live parse, and a parser that
// deletes a line still waiting in the queue while the undo history keeps it.
#include "state_fixture.h"

#include <algorithm>

using editortest::elementAt;
using statetest::StateTest;

namespace {

// Puts reviewParser in place of the PRC command and drives the live parse through lextrig, which
// queues an element when given a code and parses the queue when given an empty one. The parser
// logs the current element's text, and can fail on a chosen call or delete an element on its
// first. These switches are shared by the tests, so SetUp resets them.
std::vector<std::string>& seen() {
  static std::vector<std::string> p;
  return p;
}
int failAt = 0;
Element* deleteOnFirst = nullptr;

int reviewParser(DocView* view, char*) {
  seen().push_back(editortest::text(view->currentElement));
  if (seen().size() == 1 && deleteOnFirst) lexscra(view, deleteOnFirst, 0);
  // The text is logged before the count is compared, so 3 fails the third call and 0 matches none.
  return static_cast<int>(seen().size()) == failAt ? -7 : 0;
}

class ParseQueueFailureTest : public StateTest {
 protected:
  DocView* v = nullptr;
  Document* d = nullptr;
  void SetUp() override {
    StateTest::SetUp();
    seen().clear();
    failAt = 0;
    deleteOnFirst = nullptr;
    comtab[keywordlookup(KW_COMMANDS, "PRC", kKeywordCounts[KW_COMMANDS])].handler = reviewParser;
  }
  void doc(std::initializer_list<std::string> lines) {
    v = make(lines);
    d = v->document;
    std::free(d->parserName);
    d->parserName = lexstrdup("PRC");
    d->docOptions |= DOC_AUTOPARSE;
  }
  Element* el(int n) { return elementAt(d, n); }
};

TEST_F(ParseQueueFailureTest, ALiveParseThatFailsStopsButEmptiesTheQueue) {
  doc({"a", "b", "c", "d"});
  for (int i = 1; i <= 4; ++i) ASSERT_GE(lextrig("CH", v, el(i)), 0);
  ASSERT_GE(lextrig("PR", v, el(4)), 0);
  failAt = 3;
  // The parser's own -7 does not come through; the caller gets -2.
  EXPECT_EQ(lextrig("", v, nullptr), -2);
  EXPECT_EQ(seen(), (std::vector<std::string>{"a", "b", "c"}));
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(el(i)->flags & (ELEM_PEND_CH | ELEM_PEND_DEL | ELEM_PEND_PR | ELEM_PEND_PRONLY), 0);
  EXPECT_EQ(d->parseQueue->count, 0);
  EXPECT_EQ(d->parseQueue->older, nullptr);
  EXPECT_EQ(d->docOptions & DOC_AUTOPARSE, 0);
  EXPECT_EQ(d->docOptions & DOC_PARSING, 0);
  EXPECT_EQ(lextrig("", v, nullptr), 0) << "nothing left to parse";
}

TEST_F(ParseQueueFailureTest, ALineDeletedWhileQueuedIsNotParsedAndComesBackWithUndo) {
  doc({"a", "b", "c"});
  ASSERT_EQ(run(v, "CHECK"), 0);
  ASSERT_GE(lexputtext("A", v, el(1), 0, 0), 0);
  ASSERT_GE(lexputtext("C", v, el(3), 0, 0), 0);
  deleteOnFirst = el(3);
  EXPECT_EQ(lextrig("", v, nullptr), 0);
  EXPECT_EQ(seen().front(), "A");
  EXPECT_EQ(std::count(seen().begin(), seen().end(), "C"), 0) << "a deleted line is not parsed";
  // The check before the edits and this one enclose them, so a single UNDO brings back both the
  // old texts and the deleted line.
  ASSERT_EQ(run(v, "CHECK"), 0);
  ASSERT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(editortest::lines(d), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
