// GET as a user sees it: a file's lines inserted after the current element, and the files that
// it refuses, with the document left as it was.
#include "command_fixture.h"
#include "files/commands.h"
#include "model/hooks.h"

#include "vant_testing/home.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace commandtest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs GET through qlqli against real files and compares its return code and the document's lines,
// and where a refusal is expected the first logged message too. SetUp gives the running test a
// directory of its own, path() names a file in it and write() fills it. Where a message is
// checked, logLines() is called once before the command and its result dropped, so that shown()
// then reads what GET logged. The toolsetDialogs switch and the modelhooks table are shared beyond
// a single test, so a test that changes them has to put them back.
class Get : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The test's name is part of the path, so tests that all use a file called "f" don't meet.
    // Removing the directory first clears what an interrupted run left behind.
    dir = vant::testing::homeDir() + "/get-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form doesn't throw, so a failed removal can't keep the lines below from
    // running.
    fs::remove_all(dir, ec);
    toolsetDialogs = 0;
    CommandTest::TearDown();
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Binary mode keeps "\r\n" and "\n" exactly as given. The stream is a temporary, closed at the
  // end of the statement, so the bytes are in the file before GET opens it; an existing file is
  // replaced.
  static void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // An empty log gives "", so a missing message shows up as a failed comparison and not as a bad
  // access.
  std::string shown() {
    Lines l = logLines();
    return l.empty() ? "" : l.front();
  }
  std::string dir;
};

TEST_F(Get, InsertsTheLinesAfterTheCurrentElementOrRefusesTheFileWhole) {
  const std::string longLine(2500, 'y');
  struct Case {
    const char* name;
    std::string bytes;  // none: the name is made a directory
    int result;
    // "one\ntwo" gives the same two lines as the "crlf" case: a last line needs no line end. In
    // "blanks", trailing blanks and an empty line are both kept. In "long", "first" could be read
    // before the 2500-character line, yet it isn't inserted either.
    Lines lines;        // the document afterwards, which held "a", "b" with "a" current
    int message;        // 0: none
  } cases[] = {
      {"crlf", "one\r\ntwo\r\n", 0, {"a", "one", "two", "b"}, 0},
      {"lf", "one\ntwo", 0, {"a", "one", "two", "b"}, 0},
      {"lfonly", "one\r\n", 0, {"a", "one\r", "b"}, 0},
      {"empty", "", 0, {"a", "b"}, 0},
      {"blanks", "x  \n\n", 0, {"a", "x  ", "", "b"}, 0},
      {"long", "first\n" + longLine + "\nlast\n", -6, {"a", "b"}, 586},
      {"dir", {}, -6, {"a", "b"}, 31},
      {"missing", "-", -1, {"a", "b"}, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocView* v = make({"a", "b"});
    std::string file = path(c.name);
    // "empty" and "dir" both have no bytes, so the name tells them apart; "-" creates nothing,
    // which leaves the file missing.
    if (c.bytes.empty() && std::string(c.name) == "dir")
      fs::create_directories(file);
    else if (c.bytes != "-")
      write(file, c.bytes);
    v->currentElement = v->document->top->next;
    logLines();
    // With UNIX line ends only "\n" ends a line, so the "\r" of "one\r\n" stays in the text as
    // "one\r".
    std::string options = std::string(c.name) == "lfonly" ? " -LB UNIX" : "";
    EXPECT_EQ(qlqli(v, ("GET " + file + options).c_str()), c.result);
    EXPECT_EQ(editortest::lines(v->document), c.lines);
    if (c.message == 39) {
      // Message 39 carries at most the first 80 characters of the path, so the test holds however
      // long the home directory is.
      EXPECT_EQ(shown(), msg(39, {file.substr(0, 80)}));
    } else if (c.message == 31) {
      EXPECT_EQ(shown(), msg(31, {file, msg(27)}));
    } else if (c.message == 586) {
      EXPECT_EQ(shown(), msg(586));
    }
  }
}

TEST_F(Get, TheLastLineGotIsCurrentAndAnEmptyDocumentStartsAtItsFirst) {
  std::string file = path("f");
  write(file, "one\ntwo\n");
  DocView* v = make({"a", "b"});
  v->currentElement = v->document->top->next;
  // Column 3 is set beforehand to show that GET moves the current element to "two" but leaves the
  // cursor column alone.
  v->cursorColumn = v->cursorPosition = 3;
  ASSERT_EQ(qlqli(v, ("GET \"" + file + "\"").c_str()), 0);
  EXPECT_EQ(std::string(v->currentElement->text.data, v->currentElement->text.length), "two");
  EXPECT_EQ(v->cursorColumn, 3);

  DocView* empty = make({});
  // An empty document has no line to stand on, so top itself is current and the lines go in after
  // it.
  empty->currentElement = empty->document->top;
  ASSERT_EQ(qlqli(empty, ("GET " + file).c_str()), 0);
  EXPECT_EQ(editortest::lines(empty->document), (Lines{"one", "two"}));
  EXPECT_EQ(empty->currentElement, empty->document->top->next);
  EXPECT_EQ(empty->cursorColumn, 1);
}

TEST_F(Get, OptionsCutPrefixColumnsAndBadOnesAreRefused) {
  std::string file = path("f");
  write(file, "0001abc\n0002de\n");
  DocView* v = make({});
  // NNNN cuts four columns from the start of the line: "0001abc" becomes "abc".
  ASSERT_EQ(qlqli(v, ("GET " + file + " -PF NNNN").c_str()), 0);
  EXPECT_EQ(editortest::lines(v->document), (Lines{"abc", "de"}));

  write(file, "ab0001cd\nxy00  \n");
  DocView* w = make({});
  // The 3 is the column where the cut starts, so columns 3 to 6 go: "ab0001cd" becomes "abcd", and
  // "xy00  " becomes "xy" though its columns hold blanks as well as digits.
  ASSERT_EQ(qlqli(w, ("GET " + file + " /PREFIXFORMAT NNNN 3").c_str()), 0);
  EXPECT_EQ(editortest::lines(w->document), (Lines{"abcd", "xy"}));

  DocView* x = make({"a"});
  logLines();
  // The file itself is readable, so the refusal can only come from the option's value.
  EXPECT_EQ(qlqli(x, ("GET " + file + " -LB NOSUCH").c_str()), -1);
  EXPECT_EQ(shown(), msg(194, {"NOSUCH", "GET"}));
  EXPECT_EQ(qlqli(x, ("GET " + file + " -BIDI SIDEWAYS").c_str()), -1);
  EXPECT_EQ(shown(), msg(194, {"SIDEWAYS", "GET"}));
  EXPECT_EQ(editortest::lines(x->document), Lines{"a"});
  EXPECT_EQ(qlqli(x, "GET"), -2);
  EXPECT_EQ(shown(), msg(37, {"GET"}));
}

TEST_F(Get, AFifoOrADeviceIsRefusedWithoutWaiting) {
  std::string fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO that has no writer would normally block, and /dev/zero never reaches an end, so
  // a GET that tried to read either would hang the test.
  for (const std::string& file : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    DocView* v = make({"a"});
    logLines();
    EXPECT_EQ(qlqli(v, ("GET " + file).c_str()), -6);
    EXPECT_EQ(shown(), msg(31, {file, msg(27)}));
    EXPECT_EQ(editortest::lines(v->document), Lines{"a"});
  }
}

// A regular file whose reading fails (here the kernel's image of this process's memory, whose
// first page is never mapped) is refused whole: its error, and nothing of it inserted.
TEST_F(Get, AFileWhoseReadFailsIsRefusedWithNothingInserted) {
  struct stat st{};
  ASSERT_EQ(::stat("/proc/self/mem", &st), 0);
  // Were it not a regular file, GET could refuse it for its kind, as it does a FIFO, and the read
  // error would go untested.
  ASSERT_TRUE(S_ISREG(st.st_mode));
  DocView* v = make({"a", "b"});
  logLines();
  EXPECT_EQ(qlqli(v, "GET /proc/self/mem"), -6);
  // The second value is the errno number here, where a directory or a device has the text of
  // message 27.
  EXPECT_EQ(shown(), msg(31, {"/proc/self/mem", std::to_string(EIO)}));
  EXPECT_EQ(editortest::lines(v->document), (Lines{"a", "b"}));
}

TEST_F(Get, AReadOnlyViewRefusesAndTheToolsetAsksTheProductPlugIn) {
  std::string file = path("f");
  write(file, "one\n");
  DocView* v = make({"a"});
  v->viewFlags |= VIEW_READONLY;
  logLines();
  EXPECT_EQ(qlqli(v, ("GET " + file).c_str()), -7);
  EXPECT_EQ(shown(), msg(147));
  v->viewFlags &= ~VIEW_READONLY;

  // With the toolset's dialogs a host member is got by the product plug-in: "VANT I".
  static std::string asked;
  auto saved = modelhooks.extensionCommand;
  modelhooks.extensionCommand = [](const char* word, const char* parameters, DocView*,
                                   Element*) {
    asked = std::string(word) + " " + parameters;
    // An arbitrary value that shows the hook's result comes back as GET's own.
    return 7;
  };
  toolsetDialogs = 1;
  EXPECT_EQ(qlqli(v, "GET LIB/FILE(MBR) -LB DOS"), 7);
  toolsetDialogs = 0;
  modelhooks.extensionCommand = saved;
  EXPECT_EQ(asked, "VANT I LIB/FILE(MBR) -LB DOS");
  // GET inserts nothing itself once the hook has taken the request.
  EXPECT_EQ(editortest::lines(v->document), Lines{"a"});
}

}  // namespace
}  // namespace commandtest
