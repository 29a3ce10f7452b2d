// The opened-files history, the window's settings, finding in the list and status texts.
#include "list_fixture.h"

#include "toolset/vantprofile.h"

#include <filesystem>

namespace listtest {
namespace {
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The count before the name is its length, so fid("/w/a") gives "FILEID 0 1 0 4 /w/a". A name
// changed by hand without its count would make a wrong record.
std::string fid(const std::string& name) {
  return "FILEID 0 1 0 " + std::to_string(name.size()) + " " + name;
}
// The text is counted as in fid(): err("x") gives "ERROR 0 1 1 2 2 1 2 3 ID I 0 1 x". The file
// number is fixed at 1, so the message belongs to the file that fid() names.
std::string err(const std::string& text, const std::string& sev = "I") {
  return "ERROR 0 1 1 2 2 1 2 3 ID " + sev + " 0 " + std::to_string(text.size()) + " " + text;
}

class Settings : public ListTest {
 protected:
  // Opens the list on first use. A test that wants stored settings to count must write them to the
  // profile before its first call of this or of opened().
  qxlist::listwindow& window() {
    if (!errorList()) list("SHOWERR");
    return *errorList();
  }
  Lines opened() { return qxlist::splitNames(window().openedFiles); }
};

TEST_F(Settings, TheHistoryKeepsEachNameOnceMostRecentFirst) {
  std::string a = events("A.evt", {fid("/w/a"), err("x")});
  std::string b = events("B.evt", {fid("/w/b"), err("y")});
  std::string lowerA = work + "/a.evt";
  // Needs a file system that tells case apart: where A.evt and a.evt are one file, copy_file
  // throws.
  fs::copy_file(a, lowerA);
  auto& w = window();
  // Names are compared without regard to case; the last spelling is kept.
  w.openedFiles = qxlist::joinNames({b, a});
  // The history holds a name equal to this one but for case, yet no file is spelt so. The load
  // fails and must not move that entry to the front.
  EXPECT_EQ(qxlist::loadEventsFile(w, work + "/A.EVT"), 0) << "no such file: nothing changes";
  EXPECT_EQ(opened(), (Lines{b, a}));
  // b already stands first, so a successful load neither adds it again nor changes the order.
  EXPECT_EQ(qxlist::loadEventsFile(w, b), 1);
  EXPECT_EQ(opened(), (Lines{b, a}));
  std::string viewBefore = w.viewText();
  qxlist::loadEventsFile(w, work + "/none.evt");
  EXPECT_EQ(opened(), (Lines{b, a}));
  EXPECT_EQ(w.viewText(), viewBefore);
  Lines many;
  // 101 names, /w/e0 to /w/e100, fill the history. Loading a puts it in front and pushes out
  // /w/e100, so the size stays 101 and /w/e99 becomes the last.
  for (int i = 0; i < 101; ++i) many.push_back("/w/e" + std::to_string(i));
  w.openedFiles = qxlist::joinNames(many);
  qxlist::loadEventsFile(w, a);
  Lines now = opened();
  ASSERT_EQ(now.size(), 101u);
  EXPECT_EQ(now.front(), a);
  EXPECT_EQ(now.back(), "/w/e99") << "the oldest went";
}

TEST_F(Settings, TheLastSpellingOfANameIsKept) {
  auto& w = window();
  // The files are read by their own names; the history keeps the spelling of the last load.
  std::string upperName = events("EV.evt", {fid("/w/a"), err("x")});
  std::string other = events("other.evt", {fid("/w/b"), err("y")});
  // The link gives one file two spellings that can both be opened.
  fs::create_symlink(upperName, work + "/ev.evt");
  qxlist::loadEventsFile(w, upperName);
  qxlist::loadEventsFile(w, other);
  // The history goes from EV.evt to other.evt, EV.evt. This load then takes out EV.evt, the same
  // name but for case, and puts ev.evt in front, which leaves two entries.
  qxlist::loadEventsFile(w, work + "/ev.evt");
  EXPECT_EQ(opened(), (Lines{work + "/ev.evt", other}));
}

TEST_F(Settings, AutoDeleteAtCloseDeletesTheListedFilesAndEmptiesTheList) {
  for (bool autoDelete : {true, false}) {
    SCOPED_TRACE(autoDelete);
    std::string a = events("a.evt", {fid("/w/a"), err("x")});
    auto& w = window();
    // 1052 is a toggle and starts checked, so one command turns Auto Delete off for the second
    // pass.
    if (!autoDelete) w.runCommand(1052);
    // A source shown by mistake is no events file: Auto Delete leaves it.
    std::string source = write("keep.c", "int x;\n");
    qxlist::loadEventsFile(w, source);
    qxlist::loadEventsFile(w, a);
    EXPECT_EQ(list("CLOSE"), 0);
    EXPECT_EQ(fs::exists(a), !autoDelete);
    EXPECT_TRUE(fs::exists(source));
    // The profile is opened after CLOSE, so that it shows what the closing window stored. With
    // Auto Delete the opened files are not kept, as the events file they name is gone.
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    EXPECT_EQ(p.elementWithKey("Opened files", "Error List").empty(), autoDelete);
    EXPECT_EQ(p.elementWithKey("Auto Delete", "Error List"), autoDelete ? "1" : "0");
  }
}

TEST_F(Settings, AFirstStartChecksTheDefaults) {
  auto& w = window();
  for (unsigned long id : {1031, 1032, 1033, 1034, 1035, 1036, 1042, 1056, 1046, 1047, 1050, 1052})
    EXPECT_TRUE(w.isChecked(id)) << id;
  for (unsigned long id : {1041, 1043, 1049, 1051}) EXPECT_FALSE(w.isChecked(id)) << id;
  // The filter holds one letter for each severity shown; 1031 to 1035 switch them.
  EXPECT_EQ(w.severityFilter, "IWEST");
}

TEST_F(Settings, StoredSettingsComeBack) {
  {
    // The block ends the profile object before window() opens the list, which takes its settings
    // from there.
    VANTProfile p("Application settings", "ZRNCVANT.INI");
    p.addOrReplaceElementWithKey("Include Options", "0 1 1 1 1 1", "Error List");
    p.addOrReplaceElementWithKey("Message Insertion Options", "0 0 1", "Error List");
    // These values turn round two defaults: 1049 becomes checked and 1047 unchecked.
    p.addOrReplaceElementWithKey("Toolbar Options", "1 0 1 0 0", "Error List");
    // %00 parts the names and %25 stands for a percent sign, while blanks are stored as they are.
    // The value therefore gives two names, the second being /w/100%.evt.
    p.addOrReplaceElementWithKey("Opened files", "/my dir/a b.evt%00/w/100%25.evt", "Error List");
  }
  auto& w = window();
  EXPECT_EQ(w.severityFilter, "WEST");
  EXPECT_FALSE(w.isChecked(1031));
  EXPECT_TRUE(w.isChecked(1043));
  EXPECT_TRUE(w.isChecked(1049));
  EXPECT_FALSE(w.isChecked(1047));
  // 1052 is checked on a first start, but a section that exists without its key counts as off.
  EXPECT_FALSE(w.isChecked(1052)) << "a stored section without the key";
  EXPECT_EQ(opened(), (Lines{"/my dir/a b.evt", "/w/100%.evt"}));
  list("CLOSE");
  // opened() goes through window(), which shows the list again if CLOSE has left none.
  EXPECT_EQ(opened(), (Lines{"/my dir/a b.evt", "/w/100%.evt"})) << "and round-trips";
}

TEST_F(Settings, AMaximisedWindowReopensAtItsRestoreRectangle) {
  auto& w = window();
  w.showWindow(false);
  w.moveSizeTo(corvel::IRectangle(50, 60, 450, 360));
  corvel::testkit::processEvents(50);
  // Taken before maximising and after the events have run, so the test compares with the place the
  // window really got, not with the one asked for.
  corvel::IRectangle normal = w.restoreRect();
  w.maximize();
  corvel::testkit::processEvents(50);
  list("CLOSE");
  VANTProfile p("Application settings", "ZRNCVANT.INI");
  EXPECT_EQ(p.integerWithKey("LEFT", "Error List"), normal.left);
  EXPECT_EQ(p.integerWithKey("RIGHT", "Error List"), normal.right);
  EXPECT_EQ(p.integerWithKey("TOP", "Error List"), normal.top);
  EXPECT_EQ(p.integerWithKey("BOTTOM", "Error List"), normal.bottom);
}

TEST_F(Settings, FindWrapsAndSaysWhere) {
  auto& w = window();
  // In an empty list the search ends with the same text, 1302, as a search without a match.
  qxlist::findInList(w.container(), "any");
  EXPECT_EQ(w.status(), qxlist::insertTexts(qxlist::utilText(1302), "any"));
  list("SHOWERR " + events("a.evt", {fid("/w/a.c"), err("alpha"), err("Beta"), err("gamma")}));
  auto& c = w.container();
  auto objects = c.allObjects();  // file, alpha, beta, gamma
  // The search starts behind the cursor. From Beta it passes gamma, wraps and comes back to Beta
  // itself: 1304. From Beta to alpha it wraps to another entry: 1301. From alpha, gamma lies
  // ahead: 1303.
  c.setCursor(objects[2]);
  EXPECT_EQ(qxlist::findInList(c, "bEtA"), 1);
  EXPECT_EQ(c.cursored(), objects[2]);
  EXPECT_EQ(w.status(), qxlist::insertTexts(qxlist::utilText(1304), "bEtA"));
  EXPECT_EQ(qxlist::findInList(c, "ALPHA"), 1);
  EXPECT_EQ(c.cursored(), objects[1]);
  EXPECT_EQ(w.status(), qxlist::insertTexts(qxlist::utilText(1301), "ALPHA"));
  EXPECT_EQ(qxlist::findInList(c, "gam"), 1);
  EXPECT_EQ(w.status(), qxlist::insertTexts(qxlist::utilText(1303), "gam"));
  EXPECT_EQ(qxlist::findInList(c, "delta"), 0);
  EXPECT_EQ(w.status(), qxlist::insertTexts(qxlist::utilText(1302), "delta"));
}

TEST_F(Settings, TheSeverityItemsFilterTheList) {
  list("SHOWERR " + events("a.evt", {fid("/w/a.c"), err("info"), err("warn", "W")}));
  auto& w = window();
  w.runCommand(1036);  // no refresh after a change
  for (unsigned long id : {1031, 1032, 1033, 1034, 1035}) w.runCommand(id);
  EXPECT_EQ(w.severityFilter, "");
  // Taking a severity away works at once, even without refresh. A file with no message left keeps
  // its entry and shows text 1235 below it.
  EXPECT_EQ(tree(), (Lines{"/w/a.c", "  " + qxlist::listText(1235)}));
  w.runCommand(1032);
  EXPECT_EQ(w.severityFilter, "W");
  EXPECT_EQ(tree(), (Lines{"/w/a.c", "  " + qxlist::listText(1235)})) << "nothing read again";
  w.runCommand(1036);
  w.runCommand(1031);
  // Letters are appended as the items are checked, W first and then I. The tree still follows the
  // order of the events file.
  EXPECT_EQ(w.severityFilter, "WI");
  EXPECT_EQ(tree(), (Lines{"/w/a.c", "  ID I info", "  ID W warn"})) << "read again";
}

TEST_F(Settings, TheWindowsGoWithTheLastDocument) {
  std::string a = events("a.evt", {fid("/w/a"), err("x")});
  list("SHOWERR " + a);
  ASSERT_NE(errorList(), nullptr);
  ASSERT_EQ(run("QL " + numbered("other.c", 2)), 2);
  run("QQUIT");
  EXPECT_NE(errorList(), nullptr) << "another document is left";
  // This ends the last document. The list goes with it, and Auto Delete, on by default, removes
  // the events file.
  run("QQUIT");
  EXPECT_EQ(errorList(), nullptr);
  EXPECT_FALSE(fs::exists(a));
  // The fixture's start view went with its document, so a new document must supply another one.
  ASSERT_EQ(lexnewdoc("start", 0, nullptr, 0), 1);
  start = rp->currentDocument->views;
}

TEST_F(Settings, StatusTextsFillTheirInserts) {
  // An empty first insert removes its marker, while an empty second or third one leaves %2 or %3
  // standing in the text.
  EXPECT_EQ(qxlist::insertTexts("a%1b%2c", "", ""), "ab%2c");
  EXPECT_EQ(qxlist::insertTexts("%1 %2 %3 %4", "1", "2", "", "4"), "1 2 %3 4");
}

TEST_F(Settings, RemovingTheLastMessageOfAFileRemovesTheFile) {
  list("SHOWERR " + events("a.evt", {fid("/w/a.c"), err("one"), "FILEID 0 2 0 6 /w/b.c",
                                     "ERROR 0 2 1 1 1 1 1 1 ID I 0 3 two"}));
  auto& w = window();
  auto& c = w.container();
  c.setCursor(c.files()[1]->messages[0]->object);
  // The message "two" is the only one of /w/b.c, so the file entry goes with it.
  w.runCommand(1094);
  EXPECT_EQ(tree(), (Lines{"/w/a.c", "  ID I one"}));
  c.setCursor(c.files()[0]->object);
  w.runCommand(1094);
  EXPECT_EQ(tree(), (Lines{"/w/a.c", "  ID I one"})) << "a file entry is left alone";
  c.setCursor(c.files()[0]->messages[0]->object);
  // The cursor is on a message, which has nothing below it; the command collapses the file entry
  // above.
  w.runCommand(1021);  // collapse from a message
  EXPECT_FALSE(c.control().isExpanded(c.files()[0]->object));
}

}  // namespace
}  // namespace listtest
