// Message lines and marks in the sources, opening a message, and the editor's reports back.
#include "list_fixture.h"

#include <sys/stat.h>

namespace listtest {
namespace {
using Lines = std::vector<std::string>;

// The line number goes in three times, as the message's line and as the start and end of its
// range: err(3, 1, 2, "A E", "three") gives "ERROR 0 1 1 3 3 1 3 2 A E 0 5 three". The file number
// is fixed at 1 to match fid.
std::string err(int line, int col, int endCol, const std::string& id, const std::string& text) {
  return "ERROR 0 1 1 " + std::to_string(line) + " " + std::to_string(line) + " " + std::to_string(col) +
         " " + std::to_string(line) + " " + std::to_string(endCol) + " " + id + " 0 " +
         std::to_string(text.size()) + " " + text;
}
std::string fid(const std::string& name) {
  return "FILEID 0 1 0 " + std::to_string(name.size()) + " " + name;
}

// A test calls load first, which fills file and the list, then open, which makes the message's
// source the current document. marks and shownLines look at the current document, so they tell
// about the source only after an open.
class Lines10 : public ListTest {
 protected:
  // Lists messages of a 10-line file; each record's id carries its severity ("A E").
  void load(const Lines& messages, const std::string& name = "a.c") {
    file = numbered(name, 10);
    Lines records{fid(file)};
    records.insert(records.end(), messages.begin(), messages.end());
    ASSERT_EQ(list("SHOWERR " + events("ev.evt", records)), 0);
    ASSERT_NE(errorList(), nullptr);
  }
  // Indexes follow the order of the events file and are not checked; the message must have been
  // loaded.
  qxlist::MessageNode& message(std::size_t i, std::size_t f = 0) {
    return *errorList()->container().files()[f]->messages[i];
  }
  // Goes through the cursor as a user would: command 1093 opens whatever entry is cursored.
  void open(std::size_t i) {
    errorList()->container().setCursor(message(i).object);
    errorList()->runCommand(1093);
  }
  int marks(Document* d = nullptr) {
    int n = 0;
    for (MarkNode* m = (d ? d : current())->marks; m; m = m->next) ++n;
    return n;
  }
  // Relies on the "> " that elements puts before show lines. The numbered files have no text line
  // that starts that way, so nothing else is picked up.
  std::vector<std::string> shownLines() {
    Lines out;
    for (const auto& e : elements())
      if (e.rfind("> ", 0) == 0) out.push_back(e);
    return out;
  }
  std::string file;
};

TEST_F(Lines10, AllMessagesGoBelowTheirLinesInListOrderWithAMarkEach) {
  load({err(3, 1, 2, "A E", "three"), err(7, 1, 2, "B W", "seven"), err(7, 4, 5, "C I", "seven too")});
  errorList()->runCommand(1043);
  open(0);
  EXPECT_EQ(std::string(current()->name), file);
  EXPECT_EQ(elements(), (Lines{"line 1", "line 2", "line 3", "> A E three", "line 4", "line 5", "line 6",
                               "line 7", "> B W seven", "> C I seven too", "line 8", "line 9", "line 10"}));
  EXPECT_EQ(marks(), 3);
  EXPECT_EQ(query("LINENUMBER"), "3");
}

TEST_F(Lines10, AMessageBeyondTheEndMarksNothingAndSaysSo) {
  load({err(3, 1, 2, "A E", "three"), err(12, 1, 2, "B E", "twelve")});
  errorList()->runCommand(1043);
  open(0);
  EXPECT_EQ(marks(), 0);
  EXPECT_TRUE(shownLines().empty());
  ASSERT_EQ(boxIds().size(), 1u);
  EXPECT_EQ(boxIds()[0].substr(0, 7), "ZRN4018");
}

TEST_F(Lines10, AMessageAboutLineZeroGoesAboveTheFirstLineWithNoSpareLineLeft) {
  load({err(0, 0, 0, "A E", "the file")});
  errorList()->runCommand(1043);
  open(0);
  Lines e = elements();
  ASSERT_EQ(e.size(), 11u);
  EXPECT_EQ(e[0], "> A E the file");
  EXPECT_EQ(e[1], "line 1");
  EXPECT_EQ(marks(), 0) << "a message about the whole file gets no mark";
}

TEST_F(Lines10, TheListsOwnEditsMarkNoMessageChanged) {
  load({err(0, 0, 0, "A E", "the file"), err(1, 1, 2, "B E", "first line")});
  errorList()->runCommand(1043);
  open(0);
  // The second opening gives the list a chance to notice a change, so an edit of its own taken for
  // the user's would show up in the icon or the changed flag below.
  open(1);
  EXPECT_EQ(shownLines(), (Lines{"> A E the file", "> B E first line"}));
  EXPECT_EQ(message(1).icon, 0u) << "the spare line above line 1 is the list's own edit";
  EXPECT_FALSE(errorList()->container().files()[0]->changed);
}

TEST_F(Lines10, ADocumentNumberOpensThatDocument) {
  ASSERT_EQ(run("QL " + numbered("doc.c", 10)), 2);
  Document* doc = current();
  const std::string number = std::to_string(doc->docNum);
  // A file name made of a colon and a number stands for the open document of that number, not for
  // a file on disk.
  ASSERT_EQ(list("SHOWERR " + events("ev.evt", {fid(":" + number), err(4, 1, 2, "A E", "four")})), 0);
  EXPECT_EQ(tree()[0], qxlist::listText(1291) + " " + number);
  // Makes another document current, so that open has to switch back and cannot pass by staying
  // where it is.
  run("GODOC DOCNUM " + std::to_string(start->document->docNum));
  ASSERT_NE(current(), doc);
  open(0);
  EXPECT_EQ(current(), doc);
  EXPECT_EQ(query("LINENUMBER"), "4");
}

TEST_F(Lines10, TheInsertionRunsAgainOnlyWhenTheOptionOrTheFileAsksForIt) {
  load({err(3, 1, 2, "A E", "three"), err(7, 1, 2, "B W", "seven")});
  errorList()->runCommand(1043);
  open(0);
  EXPECT_EQ(shownLines().size(), 2u);
  // The user deletes the message lines (EMSG D would also report its own place mark as a
  // deleted line, which by itself makes the list insert again).
  for (int n = static_cast<int>(elements().size()); n >= 1; --n) {
    // Going from the last element up keeps the remaining numbers valid. The message lines are
    // elements 4 and 9; deleting 4 first would move the other one to 8.
    if (elements()[n - 1].rfind("> ", 0) != 0) continue;
    run("FIND ELEMENT " + std::to_string(n));
    run("DELETE");
  }
  ASSERT_TRUE(shownLines().empty());
  open(1);
  EXPECT_TRUE(shownLines().empty()) << "1043: the file's lines were inserted once";

  errorList()->runCommand(1041);  // the options changed: the next opening inserts again
  open(0);
  // Inserting again replaces the marks: two messages still have two marks, not four.
  EXPECT_EQ(marks(), 2);
  // Copied as a string, since a new insertion would give the message another mark name.
  const std::string mark = message(0).markName;
  open(1);
  EXPECT_EQ(message(0).markName, mark) << "1041: nothing asks for the insertion, no new marks";
  EXPECT_TRUE(shownLines().empty());
  errorList()->runCommand(1042);
  open(1);
  EXPECT_EQ(shownLines(), (Lines{"> B W seven"})) << "1042 inserts at every opening";
  EXPECT_EQ(message(0).markName, mark) << "and keeps the marks of an unchanged file";
}

TEST_F(Lines10, ATemporaryFileOpensForViewingOnly) {
  file = numbered("listing.lst", 10);
  // The " 1" after the name is the temporary flag, which the list turns into BROWSE and READONLY
  // for the opened document.
  ASSERT_EQ(list("SHOWERR " + events("ev.evt", {fid(file) + " 1", err(2, 1, 2, "A E", "two")})), 0);
  ASSERT_TRUE(errorList()->container().files()[0]->temporary);
  open(0);
  EXPECT_EQ(std::string(current()->name), file);
  EXPECT_EQ(query("BROWSE"), "ON");
  EXPECT_EQ(query("READONLY"), "ON");
  EXPECT_EQ(query("LINENUMBER"), "2");
}

TEST_F(Lines10, ASecondMessageOfAnUnchangedFileKeepsTheMarksAndGetsTheOnlyLine) {
  load({err(3, 1, 2, "A E", "three"), err(7, 1, 2, "B W", "seven")}, "my dir a.c");
  open(0);  // option 1042: the opened message's line only
  EXPECT_EQ(shownLines(), (Lines{"> A E three"}));
  // Both messages get their marks at the first opening, though only the opened one gets its line.
  ASSERT_EQ(marks(), 2);
  const std::string markOf7 = message(1).markName;
  open(1);
  EXPECT_EQ(shownLines(), (Lines{"> B W seven"})) << "the old line went, found by its unquoted name";
  EXPECT_EQ(marks(), 2);
  EXPECT_EQ(message(1).markName, markOf7);
  EXPECT_EQ(query("LINENUMBER"), "7");
}

TEST_F(Lines10, OpeningMarksTheColumnsOrTheLineAndRestoresTheEditorsSettings) {
  load({err(4, 5, 9, "A E", "cols"), err(6, 0, 0, "B E", "whole")});
  // Recording is switched on and the error limit read beforehand, so a setting that the opening
  // changes and does not put back is noticed.
  run("SET RECORDING ON");
  const std::string limit = query("LIMITERROR");
  open(0);
  EXPECT_EQ(query("LINENUMBER"), "4");
  EXPECT_EQ(query("POSITION"), "5");
  EXPECT_EQ(query("RECORDING"), "ON");
  EXPECT_EQ(query("LIMITERROR"), limit);
  // Columns 0 and 0 give no range within the line, so only the line is checked here.
  open(1);
  EXPECT_EQ(query("LINENUMBER"), "6");
}

TEST_F(Lines10, KeysFromTestUiOpenTheCursoredMessage) {
  load({err(3, 2, 4, "A E", "three")});
  list("SHOWERRWITHFOCUS");
  // The cursor starts on the file's entry, so one DOWN reaches its first message. The plug-in
  // handles the keys before run returns, so the result can be checked at once.
  EXPECT_EQ(run("TESTUI KEYS DOWN"), 0);
  EXPECT_EQ(errorList()->container().cursored(), message(0).object);
  EXPECT_EQ(run("TESTUI KEYS ENTER"), 0);
  EXPECT_EQ(std::string(current()->name), file);
  EXPECT_EQ(query("LINENUMBER"), "3");
  EXPECT_EQ(query("POSITION"), "2");
  EXPECT_EQ(run("TESTUI NOSUCH"), -1);
}

TEST_F(Lines10, TheSearchWindowNeverInserts) {
  file = numbered("a.c", 10);
  std::string ev = events("find.evt", {fid(file), err(3, 2, 4, "VANTFIND I", "line 3")});
  // Built by hand instead of through LIST. The test does not delete it: the LIST CLOSE in TearDown
  // destroys the search window too.
  qxlist::listwindow::searchWindow = new qxlist::listwindow(nullptr, nullptr, 1);
  auto& c = qxlist::listwindow::searchWindow->container();
  ASSERT_EQ(qxlist::readEventsFile(c, ev, false), 1);
  c.setCursor(c.files()[0]->messages[0]->object);
  qxlist::listwindow::searchWindow->runCommand(1093);
  EXPECT_EQ(std::string(current()->name), file);
  EXPECT_TRUE(shownLines().empty());
  EXPECT_EQ(marks(), 0);
  EXPECT_EQ(query("POSITION"), "2");
}

TEST_F(Lines10, EditsOfMarkedLinesComeBackToTheList) {
  load({err(3, 1, 2, "A E", "three"), err(7, 1, 2, "B W", "seven")});
  open(0);
  run("FIND LINE 7");
  // An edit of a marked line is reported to the list by the editor, which sets the changed icon
  // and the status text but leaves the file's changed flag alone. The deletion below gives another
  // icon and does set the flag.
  ASSERT_EQ(run("SET CONTENT LINE 7"), 0);
  EXPECT_EQ(message(1).icon, 4803u);
  EXPECT_EQ(errorList()->status(), qxlist::insertTexts(qxlist::listText(1272), "7", file));
  EXPECT_FALSE(errorList()->container().files()[0]->changed);
  run("FIND LINE 3");
  run("DELETE");
  EXPECT_EQ(message(0).icon, 4804u);
  EXPECT_TRUE(errorList()->container().files()[0]->changed);
}

TEST_F(Lines10, ADeletedLineReportWithoutAMarkStillMarksTheFileChanged) {
  load({err(3, 1, 2, "A E", "three")});
  open(0);
  auto& f = *errorList()->container().files()[0];
  EXPECT_FALSE(f.changed);
  // No message has this mark, so there is nothing to flag as changed. Only the deletion report
  // below counts for the file as a whole.
  list("CHANGEDLINE NOSUCH");
  EXPECT_FALSE(f.changed);
  list("DELETEDLINE NOSUCH");
  EXPECT_TRUE(f.changed);
}

TEST_F(Lines10, NextErrorSelectsTheMessageOfTheCurrentLineUnlessItWasEdited) {
  load({err(3, 1, 2, "A E", "three"), err(7, 1, 2, "B W", "seven")});
  auto* w = errorList();
  EXPECT_EQ(w->selecterror(file, "7", "B W seven"), 0);
  EXPECT_EQ(w->container().cursored(), message(1).object);
  EXPECT_EQ(w->selecterror(file, "7", "B W seven, edited"), 1);
  EXPECT_EQ(w->selecterror(file, "3", "B W seven"), 1);
}

TEST_F(Lines10, OfTwoEntriesOfOneNameOnlyTheFirstIsSelectedAndBothGetTheMark) {
  file = numbered("a.c", 10);
  // The PROCESSOR record in between starts a new set of files, so number 1 can be used again and
  // the same name gets a second entry.
  ASSERT_EQ(list("SHOWERR " + events("ev.evt", {fid(file), err(3, 1, 2, "A E", "three"), "PROCESSOR 0 0 1",
                                               fid(file), err(3, 1, 2, "A E", "three")})),
            0);
  auto& c = errorList()->container();
  ASSERT_EQ(c.files().size(), 2u);
  EXPECT_EQ(errorList()->selecterror(file, "3", "A E three"), 0);
  EXPECT_EQ(c.cursored(), message(0, 0).object);
  // Sets the mark names directly, so that both entries share one without opening the file.
  message(0, 0).markName = message(0, 1).markName = "7";
  EXPECT_EQ(qxlist::markChangedLine(c, file, "3", "7", false), 0);
  EXPECT_EQ(message(0, 0).icon, 4803u);
  EXPECT_EQ(message(0, 1).icon, 4803u);
}

TEST_F(Lines10, ANameWithADoubleQuoteIsNotHandedToTheEditor) {
  // The file does exist under this name, so the refusal comes from the quotes and not from a
  // missing file.
  std::string odd = numbered("say\"hi\" x.c", 10);
  ASSERT_EQ(list("SHOWERR " + events("ev.evt", {fid(odd), err(3, 1, 2, "A E", "three")})), 0);
  Document* before = current();
  open(0);
  EXPECT_EQ(current(), before);
  EXPECT_EQ(errorList()->status(), qxlist::insertTexts(qxlist::listText(1207), odd));
}

}  // namespace
}  // namespace listtest
