// EMSG P: the marked messages of a compile output go after their lines in the sources.
#include "emsg_fixture.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <corvel/controls.h>
#include <corvel/frame.h>

namespace emsgtest {
namespace {

class Insert : public EmsgTest {
 protected:
  void SetUp() override {
    EmsgTest::SetUp();
    // Five ones let EMSG A mark all five named severities, so the filter hides no message from
    // these tests.
    run("SET GLOBAL.MFO_SEV_OPTIONS 11111");
  }
  // Only puts the file on disk. The sources are not opened here, because loading them is part of
  // what EMSG P has to do.
  void write(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(name[0] == '/' ? name : dir + "/" + name, std::ios::binary);
    for (const auto& l : lines) out << l << "\n";
  }
  // The open document of that file, none when there is none.
  Document* document(const std::string& name) {
    const std::string path = name[0] == '/' ? name : dir + "/" + name;
    // The documents form a ring, so the walk ends when it is back at its start, and the do loop
    // makes sure the starting document is compared too. At least one document must be open. The
    // comparison is by full path and exact case.
    Document* first = rp->currentDocument;
    Document* d = first;
    do {
      if (d->name && path == d->name) return d;
      d = d->next;
    } while (d && d != first);
    return nullptr;
  }
  // Marks every message of the output and inserts them.
  int markAndInsert(Document* output) {
    // A and P work on the current document, and an earlier insert leaves a source current, so the
    // output is selected first.
    run("QLI GODOC DOCNUM " + std::to_string(output->docNum));
    EXPECT_EQ(emsg("A"), 0);
    return emsg("P");
  }
  const std::vector<std::string> source = {"l1", "l2", "l3", "l4", "l5"};
};

// An inserted message as shown() renders it: it has the class MESSAGE and is a show line, while
// the source lines around it carry DATA.
std::string msg(const std::string& text) { return text + " [MESSAGE] (show)"; }

TEST_F(Insert, MessagesLandAfterTheirLinesInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> output;
    std::vector<std::string> after;
  } cases[] = {
      {"any order",
       {"x.c(4) : error A1: d", "x.c(2) : error A2: b", "x.c(4) : warning A3: e",
        "x.c(1) : error A4: a"},
       {"l1 [DATA]", msg("x.c(1) : error A4: a"), "l2 [DATA]", msg("x.c(2) : error A2: b"),
        "l3 [DATA]", "l4 [DATA]", msg("x.c(4) : error A1: d"), msg("x.c(4) : warning A3: e"),
        "l5 [DATA]"}},
      {"line 0 and the last line",
       {"x.c(5) : error A1: last", "x.c(0) : error A2: before", "x.c:1: first line."},
       {msg("x.c(0) : error A2: before"), "l1 [DATA]", msg("x.c:1: first line."), "l2 [DATA]",
        "l3 [DATA]", "l4 [DATA]", "l5 [DATA]", msg("x.c(5) : error A1: last")}},
      {"past the end",
       {"x.c(9) : error A1: far", "x.c(3) : error A2: near"},
       {"l1 [DATA]", "l2 [DATA]", "l3 [DATA]", msg("x.c(3) : error A2: near"), "l4 [DATA]",
        "l5 [DATA]", msg("x.c(9) : error A1: far")}},
      {"a listing's message of three lines",
       {"ZVX1234I E 2.7 bad thing", "   more one", "   more two", "", "   1   1.1  /none.c",
        "   7   1.1  x.c"},
       {"l1 [DATA]", "l2 [DATA]", msg("ZVX1234I E 2.7 bad thing"), msg("   more one"),
        msg("   more two"), "l3 [DATA]", "l4 [DATA]", "l5 [DATA]"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("x.c", source);
    Document* output = open("out" + std::to_string(n++) + ".lst", c.output);
    EXPECT_EQ(markAndInsert(output), 0);
    Document* x = document("x.c");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(shown(x), c.after);
    // The insert leaves the source current, not the output it started from.
    EXPECT_EQ(current(), x);
    for (const std::string& line : shown(output))
      EXPECT_EQ(line.find("MESSAGE"), std::string::npos) << "the output keeps no marks";
    // The source is closed without saving, so the next case loads a clean x.c and does not meet
    // these messages again.
    run("QLI GODOC DOCNUM " + std::to_string(x->docNum));
    run("QQUIT");
  }
}

TEST_F(Insert, ASecondRunLeavesOneCopyAndOtherSpellingsAreFilesOfTheirOwn) {
  write("x.c", source);
  // The name differs from x.c only in case. The message queue keeps such names together, yet the
  // messages must still reach two separate documents.
  write("X.C", {"L1", "L2"});
  Document* output = open("out.lst", {"x.c(1) : error A1: a", "X.C(1) : error A2: b",
                                      "x.c(2) : error A3: c"});
  // The first pass takes the marks off the output, so the second marks and inserts again into
  // sources that already hold the messages. The expected lines are the same both times: old copies
  // are replaced, not added to.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(markAndInsert(output), 0);
    ASSERT_NE(document("x.c"), nullptr);
    ASSERT_NE(document("X.C"), nullptr);
    EXPECT_EQ(shown(document("x.c")),
              (std::vector<std::string>{"l1 [DATA]", msg("x.c(1) : error A1: a"), "l2 [DATA]",
                                        msg("x.c(2) : error A3: c"), "l3 [DATA]", "l4 [DATA]",
                                        "l5 [DATA]"}));
    EXPECT_EQ(shown(document("X.C")), (std::vector<std::string>{
                                          "L1 [DATA]", msg("X.C(1) : error A2: b"), "L2 [DATA]"}));
  }
}

TEST_F(Insert, TheListingsDirectoryIsTriedBeforeTheUserIsAsked) {
  ::mkdir((dir + "/build").c_str(), 0700);
  ::mkdir((dir + "/build/src").c_str(), 0700);
  // The listing says src/a.c, which does not exist under the test's directory; it is found beside
  // the listing, under build.
  write("build/src/a.c", {"a1", "a2"});
  Document* output = open("build/out.lst", {"src/a.c(2) : error A1: two"});
  EXPECT_EQ(markAndInsert(output), 0);
  Document* a = document("build/src/a.c");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(current(), a);
  EXPECT_EQ(shown(a), (std::vector<std::string>{"a1 [DATA]", "a2 [DATA]", msg("src/a.c(2) : error A1: two")}));
  EXPECT_EQ(document("src/a.c"), nullptr) << "the empty document made for the name is gone";

  // Open already: that document takes the messages.
  output = open("build/out2.lst", {"src/a.c(1) : error A2: one"});
  EXPECT_EQ(markAndInsert(output), 0);
  EXPECT_EQ(current(), a);
  EXPECT_EQ(shown(a), (std::vector<std::string>{"a1 [DATA]", msg("src/a.c(1) : error A2: one"), "a2 [DATA]"}));
}

// What the user answers in LINEREAD's entry dialog (its field is 2510): the text offered is
// noted, the answer typed, then OK (1) or Cancel (2).
struct Asked {
  // Grows by one entry per dialog, so its size tells how often the user was asked.
  std::vector<std::string> offered;
  std::string answer;
  int key = 1;  // 1 ENTER, 0 ESC
};

// The handler keeps a reference to asked, so that object has to outlive the last dialog it
// answers.
void answerLineRead(corvel::testkit::TestResponder& boxes, Asked& asked) {
  boxes.actOnDialog([&asked](corvel::IFrameWindow& d) {
    auto* field = dynamic_cast<corvel::IEntryField*>(d.windowWithId(2510));
    ASSERT_NE(field, nullptr);
    // The offered text is noted before enterField replaces it with the answer.
    asked.offered.push_back(field->text());
    if (asked.key) corvel::testkit::enterField(d, 2510, asked.answer);
    // The button press is only queued here; processEvents then delivers it, which closes the
    // dialog.
    d.postEvent(corvel::IEvent::command, asked.key ? 1UL : 2UL);
    corvel::testkit::processEvents(20);
  });
}

TEST_F(Insert, ASourceFoundNowhereIsAskedForUntilTheUserGivesUp) {
  ::mkdir((dir + "/build").c_str(), 0700);
  ::mkdir((dir + "/elsewhere").c_str(), 0700);
  ::mkdir((dir + "/elsewhere/src").c_str(), 0700);
  write("elsewhere/src/b.c", {"b1", "b2"});

  // The user names the directory: the file is loaded from there under its full name.
  Asked asked{{}, dir + "/elsewhere", 1};
  answerLineRead(*boxes, asked);
  Document* output = open("build/out.lst", {"src/b.c(1) : error B1: one"});
  takeLog();
  EXPECT_EQ(markAndInsert(output), 0);
  // Asked exactly once, and the directory offered is the test's own, not the listing's.
  EXPECT_EQ(asked.offered, std::vector<std::string>{dir});
  // The relative name from the message is joined to the directory typed in, so src/b.c is loaded
  // from elsewhere/src/b.c.
  Document* b = document("elsewhere/src/b.c");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(current(), b);
  EXPECT_EQ(shown(b), (std::vector<std::string>{"b1 [DATA]", msg("src/b.c(1) : error B1: one"), "b2 [DATA]"}));
  // The second half starts from the test's directory again, whatever the load has made the working
  // directory.
  ASSERT_EQ(::chdir(dir.c_str()), 0);

  // The user gives up: the messages go into the empty document of the name.
  Asked escaped{{}, "", 0};
  answerLineRead(*boxes, escaped);
  output = open("build/out2.lst", {"src/c.c(3) : error C1: three"});
  EXPECT_EQ(markAndInsert(output), 0);
  EXPECT_EQ(escaped.offered.size(), 1u);
  // With no file found, the name is taken relative to the listing's directory, so the new document
  // is build/src/c.c.
  Document* c = document("build/src/c.c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(current(), c);
  EXPECT_EQ(texts(c).back(), "src/c.c(3) : error C1: three");
}

TEST_F(Insert, TheLineUnderTheCursorOfFileIsWhereTheSourceShowsUp) {
  write("x.c", source);
  Document* output = open("out.lst", {"x.c(1) : error A1: a", "x.c(4:2) : error A2: b"});
  run("FIND ELEMENT 2");
  EXPECT_EQ(emsg("F"), 0);
  EXPECT_EQ(emsg("P"), 0);
  Document* x = document("x.c");
  ASSERT_EQ(current(), x);
  // The line number is compared, not the element: the message inserted after l1 has already moved
  // l4 to element 5.
  EXPECT_EQ(query("LINENUMBER"), "4");
  // Without one the cursor goes to the first message line.
  run("QQUIT");
  run("QLI GODOC DOCNUM " + std::to_string(output->docNum));
  EXPECT_EQ(markAndInsert(output), 0);
  // The first message stands right after l1 and is therefore element 2.
  EXPECT_EQ(element(), 2);
}

TEST_F(Insert, NothingMarkedSaysSoAndAnswersOne) {
  Document* output = open("out.lst", {"x.c(1) : error A1: a", "plain"});
  takeLog();
  EXPECT_EQ(emsg("P"), 1);
  EXPECT_NE(takeLog().find("No compiler message is marked."), std::string::npos);
  EXPECT_EQ(current(), output);
  // Marked lines that name no source are skipped: nothing is left to insert.
  run("SET CLASSES " + query("CLASSES") + " MESSAGE");
  // The line "plain" is marked by hand although it has no message form, so P finds a mark but no
  // source to go with it.
  run("FIND ELEMENT 2");
  run("SET CLASS MESSAGE");
  EXPECT_EQ(emsg("P"), 1);
  // The mark on "plain" is taken off even though nothing could be inserted.
  EXPECT_EQ(shown(output), (std::vector<std::string>{"x.c(1) : error A1: a [DATA]", "plain [DATA]"}));
}

}  // namespace
}  // namespace emsgtest
