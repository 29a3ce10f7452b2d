// The prefix area: signatures of prefix entries, PREFIXRENUMBER and PREFIXPROCESS.
#include "state_fixture.h"

#include "commands/setquery/setquery.h"
#include "quiledit/prefix.h"

#include <algorithm>

using editortest::elementAt;
using editortest::lines;
using statetest::StateTest;

namespace {

// Drives the prefix signature function, PREFIXRENUMBER, FIND PREFIXNUMBER and PREFIXPROCESS, and
// checks return codes, messages and the document left behind. The number tests first run SET
// PREFIXFORMAT, which fills each element's prefixNumber from its leading digits, and then read the
// numbers back through the helper. The process tests skip the SET command: they put commands
// straight into the document's table, write prefixEntry by hand and then run PREFIXPROCESS.
class PrefixTest : public StateTest {
 protected:
  static std::vector<uint32_t> numbers(const Document* d) {
    std::vector<uint32_t> out;
    // The walk starts behind d->top, so the first number returned belongs to the first text
    // element.
    for (Element* e = d->top->next; e; e = e->next) out.push_back(e->prefixNumber);
    return out;
  }
  // A prefix command, put where SET ACTIONPREFIX. puts it.
  static void prefixCommand(Document* d, const char* signature, const char* command) {
    // The table is created on first use, and calloc makes each chain start out empty.
    if (!d->prefixCommands)
      d->prefixCommands =
          static_cast<PrefixCommandChain**>(std::calloc(PREFIX_CHAINS, sizeof(PrefixCommandChain*)));
    // The signature is stored as given, so callers must pass the normalised form, "D9" and not
    // "d3".
    PrefixCommandChain** slot = prefixcommandslot(d->prefixCommands, signature);
    auto* c = static_cast<PrefixCommandChain*>(std::calloc(1, sizeof(PrefixCommandChain)));
    c->name = lexstrdup(signature);
    c->command = lexstrdup(command);
    *slot = c;
  }
};

TEST_F(PrefixTest, SignatureIgnoresBlanksCaseAndTheValueOfNumbers) {
  // Blanks vanish, letters become upper case and each run of digits shrinks to one 9, so
  // "a1b22c333" gives "A9B9C9". The last case shows the cut after 20 characters.
  const std::pair<const char*, const char*> cases[] = {
      {"d3", "D9"}, {"D 12", "D9"}, {"d", "D"}, {"  cc 10 x", "CC9X"}, {"", ""},
      {"a1b22c333", "A9B9C9"}, {"123456789012345678901234", "9"},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRST"}};
  for (const auto& [text, want] : cases) {
    // Room for the 20 characters of the longest signature and its terminating null.
    char buffer[21];
    EXPECT_STREQ(prefixsignature(text, buffer), want) << text;
  }
  char buffer[21];
  EXPECT_STREQ(prefixsignature(nullptr, buffer), "");
}

TEST_F(PrefixTest, RenumberCountsFromTheStartInSteps) {
  // SET PREFIXFORMAT takes each element's prefix off the front of its text.
  DocView* v = make({"00005a", "00006b", "00007c"});
  Document* d = v->document;
  ASSERT_EQ(run(v, "SET PREFIXFORMAT 99999"), 0);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(numbers(d), (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_EQ(run(v, "PREFIXRENUMBER"), 0);
  EXPECT_EQ(numbers(d), (std::vector<uint32_t>{100, 200, 300}));
  EXPECT_TRUE(d->docOptions3 & DOC3_PREFIXASCENDING);
  // A single argument is both start and step; with a second one, as in "10 1" below, the step is
  // separate.
  EXPECT_EQ(run(v, "PREFIXRENUMBER 10"), 0);
  EXPECT_EQ(numbers(d), (std::vector<uint32_t>{10, 20, 30}));
  EXPECT_EQ(run(v, "PREFIXRENUMBER 10 1"), 0);
  EXPECT_EQ(numbers(d), (std::vector<uint32_t>{10, 11, 12}));
  EXPECT_EQ(run(v, "PREFIXRENUMBER 0 -5"), 0) << "values not above 0 take the defaults";
  EXPECT_EQ(numbers(d), (std::vector<uint32_t>{100, 200, 300}));
}

TEST_F(PrefixTest, RenumberRefusesWithoutAFormatOrWhenTheNumbersDoNotFit) {
  DocView* v = make({"a", "b", "c"});
  Document* d = v->document;
  logLines();
  EXPECT_EQ(run(v, "PREFIXRENUMBER"), -2);
  EXPECT_TRUE(shown(368));
  DocView* w = make({"01a", "02b", "03c"});
  v = w;
  d = w->document;
  ASSERT_EQ(run(v, "SET PREFIXFORMAT 99"), 0);
  run(v, "PREFIXRENUMBER 10 1");
  // This would need 50, 100 and 150, but the format 99 has room for two digits only.
  EXPECT_EQ(run(v, "PREFIXRENUMBER 50"), -1);
  EXPECT_TRUE(shown(369));
  EXPECT_EQ(numbers(d), (std::vector<uint32_t>{10, 11, 12})) << "the numbers stay";
  EXPECT_EQ(run(v, "PREFIXRENUMBER 33"), 0) << "33, 66, 99 fit below 100";
}

TEST_F(PrefixTest, FindPrefixNumberNeedsAscendingNumbers) {
  DocView* v = make({"001a", "002b", "003c"});
  Document* d = v->document;
  ASSERT_EQ(run(v, "SET PREFIXFORMAT 999"), 0);
  run(v, "PREFIXRENUMBER 10");
  // No element has 25: the numbers are 10, 20 and 30, and the cursor lands on the one with 20.
  EXPECT_EQ(run(v, "FIND PREFIXNUMBER 25"), 0);
  EXPECT_EQ(editortest::text(v->currentElement), "b");
  elementAt(d, 3)->prefixNumber = 5;
  // Writing prefixNumber directly bypasses the commands, so the ascending flag has to be cleared
  // by hand to match 10, 20, 5.
  d->docOptions3 &= ~DOC3_PREFIXASCENDING;
  logLines();
  EXPECT_EQ(run(v, "FIND PREFIXNUMBER 25"), 5);
  EXPECT_TRUE(shown(366));
  // The numbers are still out of order, yet the answer changes from 5 to 4, so the modulus
  // condition takes precedence.
  d->prefixModulus = 1;
  EXPECT_EQ(run(v, "FIND PREFIXNUMBER 25"), 4);
  EXPECT_TRUE(shown(365));
}

TEST_F(PrefixTest, ProcessRunsTheCommandOfEachPendingEntry) {
  DocView* v = make({"one", "two", "three"});
  Document* d = v->document;
  prefixCommand(d, "I", "INSERT new");
  prefixCommand(d, "D9", "INSERT deleted");
  elementAt(d, 1)->prefixEntry = lexstrdup("i");
  elementAt(d, 2)->prefixEntry = lexstrdup("   ");
  elementAt(d, 3)->prefixEntry = lexstrdup("d 3");
  v->currentElement = elementAt(d, 2);
  rp->lastFind = lexstrdup("ANY kept");
  EXPECT_EQ(run(v, "PREFIXPROCESS"), 0);
  // Each INSERT lands behind the element that held its entry, although the cursor started on
  // "two".
  EXPECT_EQ(lines(d), (std::vector<std::string>{"one", "new", "two", "three", "deleted"}));
  // The inserted "new" has moved "two" from second to third place.
  EXPECT_EQ(elementAt(d, 3)->prefixEntry, nullptr) << "an all-blank entry is removed";
  EXPECT_STREQ(rp->lastFind, "ANY kept");
  for (MarkNode* n = d->marks; n; n = n->next)
    ADD_FAILURE() << "mark left behind: " << n->mark->name;
  EXPECT_EQ(editortest::text(v->currentElement), "deleted") << "the cursor ends at the last command";
}

TEST_F(PrefixTest, ProcessWithoutPendingEntriesLeavesTheCursor) {
  DocView* v = make({"one", "two"});
  Document* d = v->document;
  // With a command registered, only the lack of entries can keep it from running.
  prefixCommand(d, "I", "INSERT new");
  v->currentElement = elementAt(d, 2);
  v->cursorColumn = v->cursorPosition = 2;
  EXPECT_EQ(run(v, "PREFIXPROCESS"), 0);
  EXPECT_EQ(v->currentElement, elementAt(d, 2));
  EXPECT_EQ(v->cursorColumn, 2);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
