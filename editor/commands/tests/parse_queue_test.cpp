// The live-parse queue: queuing once per element, blocks of 50, the live parse and TRIGGER with
// a parser registered in-process in place of the built-in PRC, and the live parse when things
// go wrong: a failing parser, and a parser that deletes a line still waiting in the queue.
#include "state_fixture.h"

#include <algorithm>

using editortest::elementAt;
using statetest::StateTest;

namespace {

// Follows elements into the parse queue and out again, with testParser standing in for the PRC
// command. Edits queue elements while DOC_AUTOPARSE is on, and lextrig queues them directly by
// code; an empty code, FP or the TRIGGER command then works the queue off. The parser logs each
// text it is called for, so a test can compare which elements were parsed and in what order, while
// queued() and blocks() look at what is left.
std::vector<std::string>& parsed() {
  static std::vector<std::string> p;
  return p;
}
int failOn = 0;  // the call that fails (0: none)
Element* deleteOnFirst = nullptr;  // deleted by the parser's first call

// A parser: it sees each element as the view's current element.
int testParser(DocView* view, char*) {
  parsed().push_back(editortest::text(view->currentElement));
  if (parsed().size() == 1 && deleteOnFirst) lexscra(view, deleteOnFirst, 0);
  // The call number is the size of the log, so clearing parsed() in the middle of a test also
  // starts the count for failOn again.
  return static_cast<int>(parsed().size()) == failOn ? -7 : 0;
}

class ParseQueueTest : public StateTest {
 protected:
  // The log, the switches and the command table outlive a single test, so they are set afresh each
  // time.
  void SetUp() override {
    StateTest::SetUp();
    parsed().clear();
    failOn = 0;
    deleteOnFirst = nullptr;
    comtab[keywordlookup(KW_COMMANDS, "PRC", kKeywordCounts[KW_COMMANDS])].handler = testParser;
  }
  // A document parsed live by the test's parser.
  void doc(std::initializer_list<std::string> lines) {
    StateTest::doc(lines);
    std::free(d->parserName);
    d->parserName = lexstrdup("PRC");
    d->docOptions |= DOC_AUTOPARSE;
  }
  // Slots within a block's count can be null, so the count alone would say too much; only entries
  // still holding an element are added up.
  int queued() {
    int n = 0;
    for (ParseQueueBlock* b = d->parseQueue; b; b = b->older)
      for (int i = 0; i < b->count; ++i) n += b->slots[i] != nullptr;
    return n;
  }
  int blocks() {
    int n = 0;
    for (ParseQueueBlock* b = d->parseQueue; b; b = b->older) ++n;
    return n;
  }
};

TEST_F(ParseQueueTest, AnElementChangedTwiceIsQueuedOnce) {
  doc({"a", "b"});
  ASSERT_GE(lexputtext("a1", v, el(1), 0, 1), 0);
  ASSERT_GE(lexputtext("a2", v, el(1), 0, 1), 0);
  // The element is in the queue already, so a deletion code adds its flag to the same entry, not a
  // second entry.
  ASSERT_EQ(lextrig("DEL", v, el(1)), 0);
  EXPECT_EQ(queued(), 1);
  EXPECT_TRUE(el(1)->flags & ELEM_PEND_CH);
  EXPECT_TRUE(el(1)->flags & ELEM_PEND_DEL);
}

TEST_F(ParseQueueTest, QueuingTheSentinelQueuesTheFirstElement) {
  doc({"first"});
  ASSERT_EQ(lextrig("PR", v, d->top), 0);
  EXPECT_EQ(queued(), 1);
  // An element queued by PR alone carries the PRONLY flag as well.
  EXPECT_EQ(el(1)->flags & (ELEM_PEND_PR | ELEM_PEND_PRONLY), ELEM_PEND_PR | ELEM_PEND_PRONLY);
  EXPECT_FALSE(d->top->flags & ELEM_PEND_PR);
}

TEST_F(ParseQueueTest, DropOfAnElementThatIsNotQueuedChangesNothing) {
  doc({"a", "b"});
  ASSERT_EQ(lextrig("CH", v, el(1)), 0);
  EXPECT_EQ(lextrig("DROP", v, el(2)), 0);
  EXPECT_EQ(queued(), 1);
  EXPECT_EQ(lextrig("DROP", v, el(1)), 0);
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(el(1)->flags & ELEM_PEND_CH, 0);
  // An unknown code answers -1, unlike a DROP with nothing to drop, which answers 0.
  EXPECT_EQ(lextrig("XX", v, el(1)), -1);
}

TEST_F(ParseQueueTest, FiftyOneChangesMakeTwoBlocksAndAParseLeavesOneEmptyBlock) {
  std::vector<std::string> lines(51, "x");
  v = make({});
  // This test does not go through the fixture's doc(), so DOC_AUTOPARSE is not set here and the 51
  // entries come from the lextrig calls below.
  d = v->document;
  for (auto& l : lines) editortest::insertLine(v, l);
  std::free(d->parserName);
  d->parserName = lexstrdup("PRC");
  for (int i = 1; i <= 51; ++i) ASSERT_EQ(lextrig("CH", v, el(i)), 0);
  // The first 50 entries fill one block and the last one opens a second.
  EXPECT_EQ(blocks(), 2);
  v->currentElement = el(7);
  EXPECT_EQ(lextrig("", v, el(1)), 0);
  EXPECT_EQ(parsed().size(), 51u);
  EXPECT_EQ(blocks(), 1);
  EXPECT_EQ(d->parseQueue->count, 0);
  EXPECT_EQ(v->currentElement, el(7)) << "the view goes back where it was";
  for (int i = 1; i <= 51; ++i) ASSERT_EQ(el(i)->flags & 0x78, 0) << i;
}

TEST_F(ParseQueueTest, ATriggerWithAFailingParserStopsReportsAndEmptiesTheQueue) {
  doc({"one", "two", "three", "four", "five"});
  for (int i = 1; i <= 5; ++i) ASSERT_GE(lexputtext(("new " + std::to_string(i)).c_str(), v, el(i), 0, 1), 0);
  EXPECT_EQ(queued(), 5);
  failOn = 3;
  // Drops the messages logged so far, so that the search below finds only those of TRIGGER.
  logLines();
  EXPECT_EQ(run(v, "TRIGGER"), -2);
  EXPECT_EQ(parsed(), (std::vector<std::string>{"new 1", "new 2", "new 3"}));
  EXPECT_EQ(queued(), 0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(el(i)->flags & (ELEM_PEND_CH | ELEM_PEND_DEL | ELEM_PEND_PR), 0);
  // A failed parse also switches the live parse off for the document.
  EXPECT_EQ(d->docOptions & DOC_AUTOPARSE, 0);
  auto log = logLines();
  // The command answers -2, while the message names the parser's own code, -7.
  EXPECT_NE(std::find(log.begin(), log.end(), msg(163, {"-7", "PRC"})), log.end());
}

TEST_F(ParseQueueTest, TriggerWithOnlyParserEntriesParsesNothing) {
  doc({"a", "b"});
  ASSERT_EQ(lextrig("PR", v, el(1)), 0);
  ASSERT_EQ(lextrig("PR", v, el(2)), 0);
  // With nothing but PR entries the parser is not called, yet the queue is emptied.
  EXPECT_EQ(run(v, "TRIGGER"), 0);
  EXPECT_TRUE(parsed().empty());
  EXPECT_EQ(queued(), 0);
}

TEST_F(ParseQueueTest, AParseRunningAlreadyAnswersOne) {
  doc({"a"});
  ASSERT_EQ(lextrig("CH", v, el(1)), 0);
  // Set by hand to look like a parse in progress; it has to be cleared again before the blank
  // parser name can be tested.
  d->docOptions |= DOC_PARSING;
  EXPECT_EQ(lextrig("", v, el(1)), 1);
  EXPECT_EQ(lextrig2(v), 1);
  d->docOptions &= ~DOC_PARSING;
  lexstrset(&d->parserName, " ");
  EXPECT_EQ(lextrig("", v, el(1)), -3);
}

TEST_F(ParseQueueTest, AFullParseGoesOnWithTheQueuedElements) {
  doc({"one", "two", "three"});
  lexstrset(&d->fullParseCommand, "PRC");
  v->currentElement = el(1);
  EXPECT_EQ(lextrig("FP", v, nullptr), 0);
  EXPECT_EQ(parsed(), (std::vector<std::string>{"one"})) << "nothing queued: the command alone";
  parsed().clear();
  ASSERT_EQ(lextrig("CH", v, el(3)), 0);
  ASSERT_EQ(lextrig("PR", v, el(2)), 0);
  EXPECT_EQ(lextrig("FP", v, nullptr), 0);
  // The full parse command runs first, on the current element. The queue follows in the order of
  // queuing, so "three" comes before "two", and here the PR entry is parsed too.
  EXPECT_EQ(parsed(), (std::vector<std::string>{"one", "three", "two"}));
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(v->currentElement, el(1));
  parsed().clear();
  // The log was just cleared, so call 1 is the full parse command itself.
  failOn = 1;
  ASSERT_EQ(lextrig("CH", v, el(3)), 0);
  EXPECT_EQ(lextrig("FP", v, nullptr), -2) << "a failed full parse calls nothing more";
  EXPECT_EQ(parsed().size(), 1u);
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(d->docOptions & DOC_AUTOPARSE, 0);
}

TEST_F(ParseQueueTest, PendingDeletesGoAfterTheParse) {
  doc({"keep", "message line", "keep too"});
  // The line is only flagged and listed here; it leaves the document once the parse below has run.
  ASSERT_NE(lexpendingdeleteadd(v, el(2)), nullptr);
  EXPECT_TRUE(el(2)->flags2 & ELEM2_PENDDELETE);
  ASSERT_EQ(lextrig("CH", v, el(1)), 0);
  EXPECT_EQ(lextrig("", v, el(1)), 0);
  EXPECT_EQ(editortest::lines(d), (std::vector<std::string>{"keep", "keep too"}));
  EXPECT_EQ(d->pendingDeletes, nullptr);
}

TEST_F(ParseQueueTest, ALiveParseThatFailsStopsButEmptiesTheQueue) {
  doc({"a", "b", "c", "d"});
  for (int i = 1; i <= 4; ++i) ASSERT_GE(lextrig("CH", v, el(i)), 0);
  // Element 4 is queued by CH already, so this gives it a second pending flag that has to be
  // cleared although the parse stops before reaching it.
  ASSERT_GE(lextrig("PR", v, el(4)), 0);
  failOn = 3;
  EXPECT_EQ(lextrig("", v, nullptr), -2);
  EXPECT_EQ(parsed(), (std::vector<std::string>{"a", "b", "c"}));
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(el(i)->flags & (ELEM_PEND_CH | ELEM_PEND_DEL | ELEM_PEND_PR | ELEM_PEND_PRONLY), 0);
  EXPECT_EQ(d->parseQueue->count, 0);
  EXPECT_EQ(d->parseQueue->older, nullptr);
  EXPECT_EQ(d->docOptions & DOC_AUTOPARSE, 0);
  EXPECT_EQ(d->docOptions & DOC_PARSING, 0);
  // The queue was emptied by the failure, so a new run has nothing to call the parser for and
  // answers 0.
  EXPECT_EQ(lextrig("", v, nullptr), 0) << "nothing left to parse";
}

TEST_F(ParseQueueTest, ALineDeletedWhileQueuedIsNotParsedAndComesBackWithUndo) {
  doc({"a", "b", "c"});
  ASSERT_EQ(run(v, "CHECK"), 0);
  ASSERT_GE(lexputtext("A", v, el(1), 0, 0), 0);
  ASSERT_GE(lexputtext("C", v, el(3), 0, 0), 0);
  // Element 3 is still waiting when the parser handles element 1 and deletes it, so its entry must
  // be gone before the parse gets there.
  deleteOnFirst = el(3);
  EXPECT_EQ(lextrig("", v, nullptr), 0);
  EXPECT_EQ(parsed().front(), "A");
  EXPECT_EQ(std::count(parsed().begin(), parsed().end(), "C"), 0) << "a deleted line is not parsed";
  ASSERT_EQ(run(v, "CHECK"), 0);
  ASSERT_EQ(run(v, "UNDO"), 0);
  EXPECT_EQ(editortest::lines(d), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
