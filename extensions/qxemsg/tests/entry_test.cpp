// EMSG as the user drives it: the subcommand letters, moving between message lines, asking for
// them, deleting them and the help for the message under the cursor.
#include "emsg_fixture.h"

#include "vant_testing/home.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace emsgtest {
namespace {

// These texts are looked for inside the log, so whatever else the log line holds does not matter.
const std::string kWrapped = "Found after wrapping around.";
const std::string kOnly = "This is the only message line.";
const std::string kNone = "There is no message line.";


class Entry : public EmsgTest {
 protected:
  // The message lines are elements 2 and 4 of five, with plain lines before, between and after
  // them.
  Document* twoMessages() {
    return openWithClasses("out.lst", {{"a", ""}, {"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"},
                                      {"c", ""}});
  }
};

TEST_F(Entry, OnlyTheFirstLetterOfTheFirstWordCounts) {
  twoMessages();
  for (const char* line : {"emsg n", "EMSG Next", "EMSG N"}) {
    SCOPED_TRACE(line);
    // Back to element 1 for each spelling; without this the second pass would move on from 2 to 4.
    run("FIND ELEMENT 1");
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(element(), 2);
  }
  // An unknown letter, no word at all and blanks alone are answered alike with -2, and the cursor
  // stays on element 2.
  EXPECT_EQ(emsg("X"), -2);
  EXPECT_EQ(run("EMSG"), -2);
  EXPECT_EQ(emsg("   "), -2);
  EXPECT_EQ(element(), 2);
}

// Each case starts on element `from` and expects to land on `to`. With messages at 2 and 4, N from
// 2 reaches 4 silently, while N from 4 finds nothing below, starts over at the top, stops at 2 and
// says so. A single message line, or none, leaves the cursor where it was and gives a text of its
// own.
TEST_F(Entry, NextAndPreviousWrapAroundAndSayWhy) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> lines;
    int from;
    const char* letter;
    int to;
    std::string said;  // empty: nothing
  } cases[] = {
      {{{"a", ""}, {"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"}, {"c", ""}}, 2, "N", 4, ""},
      {{{"a", ""}, {"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"}, {"c", ""}}, 4, "N", 2, kWrapped},
      {{{"a", ""}, {"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"}, {"c", ""}}, 4, "U", 2, ""},
      {{{"a", ""}, {"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"}, {"c", ""}}, 2, "U", 4, kWrapped},
      {{{"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"}}, 3, "N", 1, kWrapped},
      {{{"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"}}, 1, "U", 3, kWrapped},
      {{{"a", ""}, {"m", "MESSAGE"}, {"b", ""}}, 2, "N", 2, kOnly},
      {{{"a", ""}, {"m", "MESSAGE"}, {"b", ""}}, 2, "U", 2, kOnly},
      {{{"a", ""}, {"b", "DATA"}, {"c", ""}}, 2, "N", 2, kNone},
      {{{"a", ""}, {"b", ""}, {"c", ""}}, 2, "U", 2, kNone},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n << " " << c.letter);
    // Every case gets its own file name, because the documents of earlier cases stay open until
    // TearDown.
    openWithClasses("out" + std::to_string(n++) + ".lst", c.lines);
    run("FIND ELEMENT " + std::to_string(c.from));
    // The log and the alarm flag both keep what earlier commands left in them, so both are cleared
    // right before the command under test.
    takeLog();
    rp->flags &= ~ROOT_ALARMPENDING;
    EXPECT_EQ(emsg(c.letter), 0);
    EXPECT_EQ(element(), c.to);
    // The flag has to be set exactly when a text is expected, which includes kOnly and kNone,
    // where nothing wraps.
    EXPECT_EQ((rp->flags & ROOT_ALARMPENDING) != 0, !c.said.empty()) << "the alarm sounds when it wraps";
    std::string log = takeLog();
    if (c.said.empty()) EXPECT_EQ(log, "");
    else EXPECT_NE(log.find(c.said), std::string::npos) << log;
  }
}

// The answer works like a return code: 0 when a message line exists, 1 when there is none.
TEST_F(Entry, QueryAnswersWhetherMessageLinesExistAndLeavesTheCursor) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> lines;
    int answer;
  } cases[] = {
      {{{"a", ""}, {"b", ""}}, 1},                 // MESSAGE not even a class of the document
      {{{"a", ""}, {"b", "MESSAGE"}}, 0},
      {{{"a", "DATA"}, {"b", "DATA"}, {"c", "MESSAGE"}}, 0},
      {{{"a", "MESSAGE"}, {"b", ""}}, 0},          // a message before the first source line
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    openWithClasses("q" + std::to_string(n++) + ".lst", c.lines);
    // n has been raised by now, so n == 1 means the first case; its class list is cut down to
    // DATA.
    if (c.answer == 1 && n == 1) run("SET CLASSES DATA");
    run("FIND ELEMENT 2");
    // The column is set too, so that a query which came back to the right element at another
    // column would be noticed.
    run("SET CURSORPOS 2");
    EXPECT_EQ(emsg("Q"), c.answer);
    EXPECT_EQ(element(), 2);
    EXPECT_EQ(query("CURSORPOS"), "2");
  }
  // Without MESSAGE among the document's classes, also after other classes were added.
  openWithClasses("plain.lst", {{"a", "DATA"}, {"b", "DATA"}});
  // Confirms the starting condition: with MESSAGE in the list, the 1 below would say only that no
  // line carries it.
  EXPECT_EQ(query("CLASSES").find("MESSAGE"), std::string::npos);
  EXPECT_EQ(emsg("Q"), 1);
}

TEST_F(Entry, DeleteTakesEveryMessageLineAndKeepsTheDocumentsModes) {
  // Without MESSAGE among the classes nothing changes.
  Document* d = openWithClasses("plain.c", {{"a", ""}, {"b", "DATA"}});
  // Having nothing to delete counts as success, so the answer is 0 here as well.
  EXPECT_EQ(emsg("D"), 0);
  EXPECT_EQ(texts(d), (std::vector<std::string>{"a", "b"}));

  struct Case {
    int from;
    // Counted after the deletion. From element 2 the cursor goes on to b, which becomes element 2
    // once m1 is gone; from element 5 nothing follows, so it ends on c, the last of the three
    // lines left.
    int endsOn;  // element afterwards
    std::vector<std::string> left;
  } cases[] = {
      {1, 1, {"a", "b", "c"}},
      {2, 2, {"a", "b", "c"}},  // from m1: the next line that is no message line
      {5, 3, {"a", "b", "c"}},  // from m4, the last: the bottom
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    d = openWithClasses("d" + std::to_string(n++) + ".c",
                        {{"a", ""}, {"m1", "MESSAGE"}, {"b", ""}, {"c", ""}, {"m4", "MESSAGE"}});
    // The deletion has to work in a read-only document and leave it read-only, which the READONLY
    // query at the end of the loop checks.
    run("SET READONLY ON");
    run("FIND ELEMENT " + std::to_string(c.from));
    EXPECT_EQ(emsg("D"), 0);
    EXPECT_EQ(texts(d), c.left);
    EXPECT_EQ(element(), c.endsOn);
    EXPECT_EQ(query("READONLY"), "ON");
  }
  // Adjacent message lines, the first line among them.
  d = openWithClasses("adjacent.c", {{"m0", "MESSAGE"}, {"m1", "MESSAGE"}, {"a", ""},
                                     {"m2", "MESSAGE"}, {"m3", "MESSAGE"}, {"b", ""}});
  EXPECT_EQ(emsg("D"), 0);
  // A loop that skipped the line after each one it deleted would leave m1 and m3 standing here.
  EXPECT_EQ(texts(d), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(element(), 1);
}

TEST_F(Entry, DeletingARangeLeavesTheMessageLinesBelowIt) {
  Document* d = openWithClasses("r.c", {{"a", ""}, {"m1", "MESSAGE"}, {"b", ""}, {"m2", "MESSAGE"},
                                        {"c", ""}, {"m3", "MESSAGE"}});
  ASSERT_EQ(emsg("Q"), 0);  // binds the extension
  // The cast is not checked by the compiler, so the signature written here must agree with the
  // exported function.
  auto range = reinterpret_cast<int (*)(int, int)>(symbol("DeleteMsgRange"));
  ASSERT_NE(range, nullptr);
  // Elements 1 to 4 are a, m1, b and m2, so two lines go and m3, formerly element 6, moves up to
  // 4.
  EXPECT_EQ(range(1, 4), 0);
  EXPECT_EQ(texts(d), (std::vector<std::string>{"a", "b", "c", "m3"}));
  // Zero sets no limit at either end, so the remaining message line goes too.
  EXPECT_EQ(range(0, 0), 0);
  EXPECT_EQ(texts(d), (std::vector<std::string>{"a", "b", "c"}));
  // A range that runs to the end leaves the message lines above it.
  d = openWithClasses("e.c", {{"a", ""}, {"m1", "MESSAGE"}, {"m2", "MESSAGE"}, {"m3", "MESSAGE"}});
  // Starts at m2, element 3, and runs to the end; m1 at element 2 lies above the range and stays.
  EXPECT_EQ(range(3, 0), 0);
  EXPECT_EQ(texts(d), (std::vector<std::string>{"a", "m1"}));
}

// A stand-in for the book viewer on PATH that writes its arguments, one a line.
class Help : public EmsgTest {
 protected:
  void SetUp() override {
    EmsgTest::SetUp();
    bin = vant::testing::homeDir() + "/bin";
    shelf = vant::testing::homeDir() + "/shelf";
    ::mkdir(bin.c_str(), 0700);
    ::mkdir(shelf.c_str(), 0700);
    out = bin + "/args";
    std::ofstream script(bin + "/vistel");
    // The arguments are written to a temporary name and then renamed, so a reader that finds the
    // file finds it complete.
    script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << out << ".tmp\nmv " << out
           << ".tmp " << out << "\n";
    // Closing writes out the buffered text; the script has to be whole before the editor can start
    // it.
    script.close();
    ::chmod((bin + "/vistel").c_str(), 0700);
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The directory goes in front of the old PATH, so this script is found before a real viewer of
    // the same name.
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    setenv("BOOKSHELF", shelf.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("BOOKSHELF");
    EmsgTest::TearDown();
  }
  // The unnamed stream is destroyed at the end of the statement, so the book is written and closed
  // on return.
  void book(const std::string& name) { std::ofstream(shelf + "/" + name) << ".topic X\ntext\n"; }
  std::vector<std::string> viewerArguments() {
    // The viewer runs on its own after EMSG has answered, so its output is polled for, up to 500
    // times 10 ms or about five seconds. The file is removed once read, so the next call cannot
    // pick up old arguments.
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(out);
      if (in) {
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);) args.push_back(line);
        std::remove(out.c_str());
        return args;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A text instead of a failure here: the caller's comparison then fails and shows it.
    return {"(the viewer did not start)"};
  }
  std::string bin, shelf, out, oldPath;
};

TEST_F(Help, TheViewerGetsTheBookFoundOnTheShelfAndTheMessageId) {
  book("zrnXYZ.inf");
  openWithClasses("h.lst", {{"XYZ0123E text", "MESSAGE"},
                            {"x.c(12:3) : error XYZ0456: text", "MESSAGE"}});
  EXPECT_EQ(emsg("H"), 0);
  // The book name is built from the prefix XYZ, and the viewer gets the id without its severity
  // letter: XYZ0123E becomes XYZ0123.
  EXPECT_EQ(viewerArguments(), (std::vector<std::string>{shelf + "/zrnXYZ.inf", "XYZ0123"}));
  // The book of the release first.
  book("zrnXYZ21.inf");
  run("FIND ELEMENT 2");
  EXPECT_EQ(emsg("H HELP"), 0);
  // zrnXYZ.inf is still on the shelf, so this shows which of two matching books is preferred.
  EXPECT_EQ(viewerArguments(), (std::vector<std::string>{shelf + "/zrnXYZ21.inf", "XYZ0456"}));
  // The symbol's address is taken as the characters themselves, not as a pointer to them.
  auto result = static_cast<const char*>(symbol("result"));
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result), shelf + "/zrnXYZ21.inf");
}

TEST_F(Help, WithoutAMessageOrABookTheArgumentRuns) {
  book("zrnXYZ21.inf");
  Document* d = openWithClasses("h.lst", {{"XYZ0123E not marked", ""},
                                          {"ABC0001E no book", "MESSAGE"},
                                          {"a/b0001E odd prefix", "MESSAGE"},
                                          {"words only", "MESSAGE"}});
  // Each line lacks something different: the first has an id and a book but no MESSAGE class, the
  // second has no book, the third has a prefix with a slash in it and the fourth has no id.
  for (int line : {1, 2, 3, 4}) {
    SCOPED_TRACE(line);
    run("FIND ELEMENT " + std::to_string(line));
    EXPECT_EQ(emsg("H INSERT helped"), 0);
    // The new line follows element `line` and so is element line + 1, which is index `line` in
    // this zero-based vector.
    EXPECT_EQ(texts(d)[line], "helped");
    // Takes the inserted line out again, so the four lines keep their numbers for the next pass.
    run("DELETE");
  }
  // Clears anything left from before, so a file found below could come only from the next command.
  std::remove(out.c_str());
  EXPECT_EQ(emsg("H"), 0) << "without an argument the fallback is an empty command";
  // That nothing starts can be seen only by waiting; a viewer started by mistake gets 100 ms to
  // leave its file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::ifstream(out)) << "no viewer started";
}

}  // namespace
}  // namespace emsgtest
