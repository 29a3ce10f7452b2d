// Reading events files into the error list and the search window.
#include "list_fixture.h"

namespace listtest {
namespace {
using Lines = std::vector<std::string>;

// Builds one ERROR record. The start line goes in twice, the end is on the same line two columns
// on, and the text's length stands before the text so that the text can hold blanks. err(1, 5, 3,
// "L", "E", "five-3") gives "ERROR 0 1 1 5 5 3 5 5 L E 0 6 five-3".
std::string err(int file, int line, int col, const std::string& id, const std::string& sev,
                const std::string& text, int cls = 1) {
  return "ERROR 0 " + std::to_string(file) + " " + std::to_string(cls) + " " + std::to_string(line) + " " +
         std::to_string(line) + " " + std::to_string(col) + " " + std::to_string(line) + " " +
         std::to_string(col + 2) + " " + id + " " + sev + " 0 " + std::to_string(text.size()) + " " + text;
}
// Builds one FILEID record with the name's length before the name: fid(1, "/w/a.c") gives "FILEID
// 0 1 0 6 /w/a.c". The tail follows the name and is not counted in that length.
std::string fid(int n, const std::string& name, const std::string& tail = "") {
  return "FILEID 0 " + std::to_string(n) + " 0 " + std::to_string(name.size()) + " " + name + tail;
}

class Reader : public ListTest {};

TEST_F(Reader, ReadsATableOfSmallEventsFiles) {
  struct Case {
    const char* what;
    Lines records;
    Lines tree;
  };
  std::vector<std::string> hundred;
  // A file and one message for each number from 1 to 100. The expected tree ends at 99, as file
  // number 100 is the first outside 0 to 99.
  for (int i = 1; i <= 100; ++i) {
    hundred.push_back(fid(i, "/w/f" + std::to_string(i)));
    hundred.push_back(err(i, 1, 1, "VANTFIND", "I", "hit"));
  }
  Lines hundredTree;
  for (int i = 1; i <= 99; ++i) {
    hundredTree.push_back("/w/f" + std::to_string(i));
    hundredTree.push_back("  VANTFIND I hit");
  }
  const Case cases[] = {
      {"file 0 without its FILEID goes to file 1",
       {fid(1, "/w/a.c"), err(0, 2, 1, "X1", "E", "zero"), err(1, 1, 1, "X2", "W", "one")},
       {"/w/a.c", "  X2 W one", "  X1 E zero"}},
      {"two processor blocks using file 1 give two entries",
       {fid(1, "/w/a.c"), err(1, 1, 1, "A", "E", "first"), "PROCESSOR 0 0 1", fid(1, "/w/b.c"),
        err(1, 1, 1, "B", "E", "second")},
       {"/w/a.c", "  A E first", "/w/b.c", "  B E second"}},
      {"a document number", {fid(1, ":42"), err(1, 1, 1, "A", "I", "doc")}, {"Document 42", "  A I doc"}},
      {"classes first, then lines and columns; equal ones in file order",
       {fid(1, "/w/a.c"), err(1, 9, 1, "C2", "E", "late", 2), err(1, 5, 3, "L", "E", "five-3"),
        err(1, 5, 3, "M", "E", "five-3b"), err(1, 5, 1, "N", "E", "five-1"), err(1, 7, 1, "Z", "E", "zero", 0)},
       {"/w/a.c", "  Z E zero", "  N E five-1", "  L E five-3", "  M E five-3b", "  C2 E late"}},
      {"reading stops at file 100's first message", hundred, hundredTree},
      {"a file without messages goes", {fid(1, "/w/a.c"), fid(2, "/w/b.c"), err(2, 1, 1, "A", "I", "b")},
       {"/w/b.c", "  A I b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case loads the same file name into the same window, so an exact tree also shows that
    // nothing of the case before is left.
    std::string file = events("ev.evt", c.records);
    EXPECT_EQ(list("SHOWERR " + file), 0);
    EXPECT_EQ(tree(), c.tree);
  }
}

TEST_F(Reader, AFilteredFileKeepsOneEmptyEntry) {
  std::string file = events("ev.evt", {fid(1, "/w/a.c"), err(1, 1, 1, "A", "I", "info"), fid(2, "/w/b.c"),
                                       err(2, 1, 1, "B", "E", "bad")});
  list("SHOWERR");  // makes the window
  errorList()->runCommand(1031);  // information out
  // The filter is set before this load, so it must apply to entries as they are read. File 1 loses
  // its only message and gets text 1235 in its place, unlike a file that had no messages at all,
  // which is dropped.
  list("SHOWERR " + file);
  EXPECT_EQ(tree(), (Lines{"/w/a.c", "  " + qxlist::listText(1235), "/w/b.c", "  B E bad"}));
}

TEST_F(Reader, AFileWithoutTimestampListsNothingAndSaysSoOnce) {
  // Written as plain text, because the records here must start with PROCESSOR and have no
  // TIMESTAMP before them.
  std::string file = write("bad.evt", "PROCESSOR 0 0 1\n" + fid(1, "/w/a.c") + "\n" + err(1, 1, 1, "A", "I", "x") + "\n");
  list("SHOWERR " + file);
  EXPECT_TRUE(tree().empty());
  // Text 1285 shows, and then the box, which clears the info area.
  EXPECT_EQ(boxIds(), (Lines{"ZRN4007E"}));
}

TEST_F(Reader, BadRecordsStopTheReadingAndKeepWhatCameBefore) {
  struct Case {
    const char* what;
    std::string bad;
    // Whether a message box is expected: a malformed record raises one, a file number out of range
    // ends the reading quietly.
    bool box;
  };
  // The first record ends at the text length and has no text after it. 4294967296 is 2 to the
  // power 32, one more than 32 bits can hold.
  const Case cases[] = {
      {"an ERROR of 13 words", "ERROR 0 1 1 2 2 1 2 1 A E 0 4", true},
      {"a line beyond 32 bits", err(1, 1, 1, "A", "E", "x").replace(16, 1, "4294967296"), true},
      {"a file number outside 0 to 99", err(150, 1, 1, "A", "E", "x"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes from the case before would otherwise be counted in this one.
    shown.clear();
    // The good record after the bad one tells stopping from skipping: it must not be listed, while
    // the one before it must stay.
    std::string file = events("ev.evt", {fid(1, "/w/a.c"), err(1, 1, 1, "OK", "I", "kept"), c.bad,
                                         err(1, 2, 1, "NO", "I", "after")});
    list("SHOWERR " + file);
    EXPECT_EQ(tree(), (Lines{"/w/a.c", "  OK I kept"}));
    EXPECT_EQ(boxIds().size(), c.box ? 1u : 0u);
  }
}

TEST_F(Reader, SearchHitsReadWithTheirIdentifierOnlyInTheErrorList) {
  std::string file = events("find.evt", {fid(1, "/W/A.C"), err(1, 3, 5, "VANTFIND", "I", "int x;")});
  list("SHOWERR " + file);
  EXPECT_EQ(tree(), (Lines{"/W/A.C", "  VANTFIND I int x;"}));
  qxlist::listwindow::searchWindow = new qxlist::listwindow(nullptr, nullptr, 1);
  // A file that was read answers 1; the missing file in the next test answers -1.
  EXPECT_EQ(qxlist::readEventsFile(qxlist::listwindow::searchWindow->container(), file, false), 1);
  EXPECT_EQ(tree(qxlist::listwindow::searchWindow), (Lines{"/W/A.C", "  int x;"}));
}

TEST_F(Reader, AMissingFileSaysSoAndListsNothing) {
  // Makes the window first, since errorList() is used directly below.
  list("SHOWERR");
  EXPECT_EQ(qxlist::readEventsFile(errorList()->container(), work + "/none.evt", false), -1);
  EXPECT_EQ(errorList()->status(), qxlist::insertTexts(qxlist::listText(1207), work + "/none.evt"));
}

}  // namespace
}  // namespace listtest
