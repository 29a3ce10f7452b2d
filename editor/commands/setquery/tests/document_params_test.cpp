// Second reading of the document, editing, editor-wide and element parameters: bounds,
// refusals and what a SET leaves in the records.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sq_fixture.h"

namespace {
using setquerytest::SetQueryTest;

struct Step {
  const char* set;  // null: query only
  int rc;
  const char* name;
  const char* answer;
};

class ParamsTest : public SetQueryTest {
 protected:
  // Each step's SET (when it has one) and then its QUERY answer.
  void run(DocView* v, std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.set ? s.set : s.name);
      if (s.set) { EXPECT_EQ(set(v, s.set), s.rc); }
      EXPECT_EQ(answer(v, s.name), s.answer);
    }
  }
};

TEST_F(ParamsTest, DocumentValuesAndRefusals) {
  DocView* v = make({"1234567890", "abc"});
  run(v,
      {
          {"TEXTLIMIT 10", 0, "TEXTLIMIT", "TEXTLIMIT 10"},
          {"TEXTLIMIT 9", 2, "TEXTLIMIT", "TEXTLIMIT 9"},
          {"TEXTLIMIT x", -2, "TEXTLIMIT", "TEXTLIMIT 9"},
          {"TEXTLIMIT 20 x", -3, "TEXTLIMIT", "TEXTLIMIT 9"},
          {"LIMITERROR ignore", 0, "LIMITERROR", "LIMITERROR IGNORE"},
          {"LIMITERROR cancel x", -3, "LIMITERROR", "LIMITERROR IGNORE"},
          {"LIMITERROR", -2, "LIMITERROR", "LIMITERROR IGNORE"},
          {"CHANGES 2147483647", 0, "CHANGES", "CHANGES 2147483647"},
          {"CHANGES 2147483648", -2, "CHANGES", "CHANGES 2147483647"},
          {"CHANGES 3", 0, "AUTOCHANGES", "AUTOCHANGES 3"},
          {"AUTOCHANGES 2", 0, "AUTOCHANGES", "AUTOCHANGES 2"},
          {"AUTOCOUNT 32768", -2, "AUTOCOUNT", "AUTOCOUNT 50"},
          {"AUTOCOUNT 32767", 0, "AUTOCOUNT", "AUTOCOUNT 32767"},
          {"AUTOTIME 3 X", -3, "AUTOTIME", "AUTOTIME 3"},
          {"EXPANDTABS ON", 0, "EXPANDTABS", "EXPANDTABS ON"},
          {"TABS 10 20 EVERY 4", 0, "TABS", "TABS 10 20 EVERY 4"},
          {"TABS 3 2600", -2, "TABS", "TABS 10 20 EVERY 4"},
          {"TABS EVERY 0", -2, "TABS", "TABS 10 20 EVERY 4"},
          {"TABS EVERY", -2, "TABS", "TABS 10 20 EVERY 4"},
          {"TABS 5 X", -2, "TABS", "TABS 10 20 EVERY 4"},
          {"NOSAVE on", 0, "NOSAVE", "NOSAVE ON"},
          {"BROWSE ON", 0, "BROWSE", "BROWSE ON"},
          {"READONLY INVERSE", 0, "READONLY", "READONLY ON"},
          {"READONLY INVERSE", 0, "READONLY", "READONLY OFF"},
          {"READONLY maybe", -2, "READONLY", "READONLY OFF"},
          {"PROFILES", 0, "PROFILES", "PROFILES "},
          {"PROFILES exit load", 0, "PROFILES", "PROFILES Load Exit"},
          {"PROFILE myprof rest", 0, "PROFILE", "PROFILE MYPROF"},
          {"DOCTYPE", 0, "DOCTYPE", "DOCTYPE  "},
          {"DOCTYPE a b", -3, "DOCTYPE", "DOCTYPE  "},
          {"PARSER COBOL  parm1 parm2", 0, "PARSER", "PARSER COBOL  parm1 parm2"},
          {"AUTOPARSE OFF", 0, "AUTOPARSE", "AUTOPARSE OFF"},
          {"FULLPARSE cmd x", 0, "FULLPARSE", "FULLPARSE cmd x"},
          {"PROJECT proj", 0, "PROJECT", "PROJECT proj"},
          {"LINEBREAK", 0, "LINEBREAK", "LINEBREAK DOS"},
          {"VIEWNAME", 0, "VIEWNAME", "VIEWNAME "},
          {"AUTONAME a\\b", 0, "AUTONAME", "AUTONAME a/b"},
          {"DRIVE C", -2, "DRIVE", "DRIVE "},
          {"DRIVE CC", -2, "DRIVE", "DRIVE "},
      });
}

TEST_F(ParamsTest, ElementCursorAndVariables) {
  DocView* v = make({"one", "two", "three"});
  run(v,
      {
          {nullptr, 0, "ELEMENT", "ELEMENT 1"},
          {nullptr, 0, "ELEMENTS", "ELEMENTS 3"},
          {nullptr, 0, "LINES", "LINES 3"},
          {nullptr, 0, "LINENUMBER", "LINENUMBER 1"},
          {nullptr, 0, "LENGTH", "LENGTH 3"},
          {"CURSORPOS 0", -2, "CURSORPOS", "CURSORPOS 1"},
          {"CURSORPOS 32768", -2, "CURSORPOS", "CURSORPOS 1"},
          {"CURSORPOS 32767", 0, "CURSORPOS", "CURSORPOS 32767"},
          {"CURSORPOS 2 x", -3, "CURSORPOS", "CURSORPOS 32767"},
          {"POSITION 0", 0, "POSITION", "POSITION 0"},
          {"CURSORCOL 5", 0, "CURSORCOL", "CURSORCOL 5"},
          {"CURSORCOL 0", -2, "CURSORCOL", "CURSORCOL 5"},
          {"FOCUS.TOP -350", 0, "FOCUS.TOP", "FOCUS.TOP -350"},
          {"FOCUS.TOP 351", -2, "FOCUS.TOP", "FOCUS.TOP -350"},
          {"FOCUS.TOP -351", -2, "FOCUS.TOP", "FOCUS.TOP -350"},
          {nullptr, 0, "FOCUS.NEXT", "FOCUS.NEXT -350"},
          {"FOCUS.SIDE 3", -2, "FOCUS.SIDE", ""},
          {"DOCCONTENT docTruncated", 0, "DOCCONTENT", "DOCCONTENT DOCTRUNCATED"},
          {"DOCCONTENT bad", -2, "DOCCONTENT", "DOCCONTENT DOCTRUNCATED"},
          {"FORMAT BREAK ABSOLUTE 5 NOFLOW", 0, "FORMAT", "FORMAT  ABSOLUTE 5 BREAK"},
          {"FORMAT ABSOLUTE -1", -2, "FORMAT", "FORMAT  ABSOLUTE 5 BREAK"},
          {"FORMAT AFTER", -2, "FORMAT", "FORMAT  ABSOLUTE 5 BREAK"},
          {"FORMAT ABSOLUTE 1 BEFORE 2", -2, "FORMAT", "FORMAT  ABSOLUTE 5 BREAK"},
          {"CONTENT  new text", 0, "CONTENT", "CONTENT  new text"},
          {nullptr, 0, "CURSORPOS", "CURSORPOS 1"},
          {nullptr, 0, "BLOCKTYPE", "BLOCKTYPE UNSET"},
          {nullptr, 0, "BLOCKDOC", "BLOCKDOC "},
          {nullptr, 0, "BLOCKSTART", "BLOCKSTART "},
          {nullptr, 0, "BLOCKLENGTH", "BLOCKLENGTH "},
          {"DOCVAR.a  two  blanks", 0, "DOCVAR.A", "DOCVAR.A  two  blanks"},
          {"DOCVAR.a", 0, "DOCVAR.A", ""},
          {"DOCVAR.a", -2, "DOCVARLIST", "DOCVARLIST "},
          {"GLOBAL.g v", 0, "GLOBAL.G", "GLOBAL.G v"},
          {nullptr, 0, "DOC.9999", ("DOC.9999 " + msg(95, {"9999"})).c_str()},
      });
  EXPECT_EQ(answer(nullptr, "BLOCKTYPE"), "BLOCKTYPE UNSET");
  EXPECT_EQ(answer(nullptr, "GLOBAL.G"), "GLOBAL.G v");
  EXPECT_EQ(set(nullptr, "GLOBAL.G"), 0);
  EXPECT_EQ(answer(nullptr, "DOCUMENTS"), "DOCUMENTS 1");
}

TEST_F(ParamsTest, EditingValuesAndRefusals) {
  DocView* v = make({"text"});
  run(v,
      {
          {"INSERTING AFTER", 0, "INSERTING", "INSERTING AFTER"},
          {"INSERTING ON", 0, "INSERTING", "INSERTING ON"},
          {"INSERTING OFF", 0, "INSERTING", "INSERTING OFF"},
          {"WRAP OFF", 0, "WRAP", "WRAP OFF"},
          {"SPILL 19", -2, "SPILL", "SPILL 0"},
          {"SPILL 2500", 0, "SPILL", "SPILL 2500"},
          {"INDENT 6", -2, "INDENT", "INDENT 0"},
          {"INDENT 4", 0, "INDENT", "INDENT 4"},
          {"OVERHANG 501", -2, "OVERHANG", "OVERHANG 0"},
          {"OVERHANG 500", 0, "OVERHANG", "OVERHANG 500"},
          {"SOSI COUNT", -4, "SOSI", "SOSI IGNORE"},
          {"SOSI xx", -2, "SOSI", "SOSI IGNORE"},
          {"BIDI visual", 0, "BIDI", "BIDI VISUAL"},
          {"BIDI x", -2, "BIDI", "BIDI VISUAL"},
          {"AUTOSTOP ON cmd here", 0, "AUTOSTOP", "AUTOSTOP ON cmd here"},
          {"AUTOSTOP OFF", 0, "AUTOSTOP", "AUTOSTOP OFF"},
          {"AUTOSTOP bad", -2, "AUTOSTOP", "AUTOSTOP OFF"},
          {"FIELDS 5 10", 0, "FIELDS", "FIELDS 5 10 "},
          {"FIELDS 2600", -2, "FIELDS", "FIELDS 5 10 "},
          {"FIELDS", 0, "FIELDS", "FIELDS "},
          {"EDITMODE alt", 0, "EDITMODE", "EDITMODE ALTERNATE"},
          {"EDITMODE INVERSE", 0, "EDITMODE", "EDITMODE SYSTEM"},
          {"EDITMODE SY", -2, "EDITMODE", "EDITMODE SYSTEM"},
          {"PENDING change", 0, "PENDING", "PENDING CHANGE"},
          {"PENDING both", 0, "PENDING", "PENDING BOTH"},
          {"PENDING OFF", 0, "PENDING", "PENDING OFF"},
          {"PENDING x", -2, "PENDING", "PENDING OFF"},
          {"OLDLINE 7", 0, "OLDLINE", "OLDLINE 7"},
          {"TRIGPOS 3", 0, "TRIGPOS", "TRIGPOS 3"},
          {"TABCURSORPOS 2", 0, "TABCURSORPOS", "TABCURSORPOS 2"},
          {"CREATING  cmd a", 0, "CREATING", "CREATING  cmd a"},
          {"CREATING", 0, "CREATING", "CREATING "},
          {"ELEMENTCHANGEEXIT x", 0, "ELEMENTCHANGEEXIT", "ELEMENTCHANGEEXIT x"},
          {"MARKDIRTYEXIT y", 0, "MARKDIRTYEXIT", "MARKDIRTYEXIT y"},
          {"DBCS.CHECK ON", 0, "DBCS.CHECK", "DBCS.CHECK ON"},
          {"RECORDING OFF", 0, "RECORDING", "RECORDING OFF"},
          {"RECORDING X", -2, "RECORDING", "RECORDING OFF"},
      });
}

TEST_F(ParamsTest, EditorWideValuesAndRefusals) {
  DocView* v = make({"text"});
  // These values outlive the test in its process: the tests after it get them back.
  std::vector<std::string> kept;
  for (const char* name : {"BEEPLENGTH", "ALARM", "RECALL", "RECENTSIZE"}) kept.push_back(answer(nullptr, name));
  run(nullptr,
      {
          {"BEEPTONE 49", -2, "BEEPTONE", "BEEPTONE 440"},
          {"BEEPLENGTH 1001", -2, "BEEPLENGTH", "BEEPLENGTH 20"},
          {"BEEPLENGTH 1000", 0, "BEEPLENGTH", "BEEPLENGTH 1000"},
          {"ALARM ON", 0, "ALARM", "ALARM ON"},
          {"DIAG TRACE ON", 0, "DIAG", "DIAG TRACE COMMANDS OFF"},
          {"DIAG COMMANDS ON", 0, "DIAG", "DIAG TRACE COMMANDS ON"},
          {"DIAG NOTHING", -2, "DIAG", "DIAG TRACE COMMANDS ON"},
          {"RECALL 10 comm pu", 0, "RECALL", "RECALL 10 COMMANDLINE PULLDOWN"},
          {"RECALL xyz", -2, "RECALL", "RECALL 10 COMMANDLINE PULLDOWN"},
          {"RECENTSIZE 11", -2, "RECENTSIZE", "RECENTSIZE 0"},
          {"RECENTSIZE 10", 0, "RECENTSIZE", "RECENTSIZE 10"},
          {"FILEDIALOG.DRIVE D", 0, "FILEDIALOG.DRIVE", "FILEDIALOG.DRIVE D:\\"},
          {"FILEDIALOG.X 1", -2, "FILEDIALOG.X", ""},
          {"LINEREAD.TITLE My title", 0, "LINEREAD.TITLE", "LINEREAD.TITLE My title"},
          {"LINEREAD.X a", -2, "LINEREAD.X", ""},
          {nullptr, 0, "VERSION", "VERSION Editor V2R1M00 (Driver Jul 17 1997)"},
          {nullptr, 0, "RESOLVE.TABS", "RESOLVE.TABS QUERY"},
          {nullptr, 0, "RESOLVE.LIST.X", "RESOLVE.LIST.X QUERY"},
          {nullptr, 0, "RESOLVE.ZZQQ", "RESOLVE.ZZQQ ?"},
          {"LASTFIND ANY abc", 0, "LASTFIND", "LASTFIND ANY abc"},
      });
  run(v,
      {
          {"FINDHISTORY 26", -2, "FINDHISTORY", "FINDHISTORY 10"},
          {"RECENTMENUSHOW MIDDLE", -2, "RECENTMENUSHOW", "RECENTMENUSHOW TOP"},
          {"RECENTMENUSHOW top", 0, "RECENTMENUSHOW", "RECENTMENUSHOW TOP"},
          {"RECENTFILECMD", 0, "RECENTFILECMD", "RECENTFILECMD "},
      });
  EXPECT_EQ(set(nullptr, "DIAG TRACE OFF"), 0);
  EXPECT_EQ(set(nullptr, "DIAG COMMANDS OFF"), 0);
  for (const std::string& k : kept) EXPECT_EQ(set(nullptr, k), 0) << k;
}

}  // namespace

namespace {
TEST_F(ParamsTest, BlockAndElementNumbers) {
  DocView* v = make({"one", "two", "three"});
  Element* first = v->document->top->next;
  Element* second = first->next;
  rp->blockType = 3;
  rp->blockDocument = v->document;
  rp->blockFirst = second;
  rp->blockLast = second;
  rp->blockFirstColumn = 2;
  rp->blockLastColumn = 3;
  const std::string blockDoc = "BLOCKDOC " + std::to_string(v->document->docNum);
  run(nullptr, {{nullptr, 0, "BLOCKTYPE", "BLOCKTYPE CHARACTER"},
                {nullptr, 0, "BLOCKLENGTH", "BLOCKLENGTH 2"},
                {nullptr, 0, "BLOCKSTART", "BLOCKSTART 2 2"},
                {nullptr, 0, "BLOCKEND", "BLOCKEND 2 3"},
                {nullptr, 0, "BLOCKDOC", blockDoc.c_str()}});
  rp->blockType = 1;
  rp->blockFirst = first;
  rp->blockFirstColumn = rp->blockLastColumn = 0;
  run(nullptr, {{nullptr, 0, "BLOCKLENGTH", "BLOCKLENGTH 2"}});
  v->currentElement = second;
  run(v, {{"SHOW ON", 0, "SHOW", "SHOW ON"},
          {nullptr, 0, "ELEMENT", "ELEMENT 2"},
          {nullptr, 0, "LINES", "LINES 2"},
          {nullptr, 0, "ELEMENTS", "ELEMENTS 3"}});
  v->currentElement = second->next;
  run(v, {{nullptr, 0, "LINENUMBER", "LINENUMBER 2"},
          {nullptr, 0, "ELEMENT", "ELEMENT 3"},
          {"TEXTLIMIT 4", 2, "TEXTLIMIT", "TEXTLIMIT 4"}});
  rp->blockType = 0;
  rp->blockDocument = nullptr;
  EXPECT_EQ(set(nullptr, "DOCVAR.x 1"), -12);
  EXPECT_EQ(answer(nullptr, "DOCVAR.X"), "DOCVAR.X ");
}
}  // namespace

namespace {
TEST_F(ParamsTest, WordCharsTakeTheWholeValue) {
  DocView* v = make({"one"});
  run(v, {{"WORDCHARS ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-", 0, "WORDCHARS",
           "WORDCHARS -0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_"},
          {"WORDCHARS ab c", 0, "WORDCHARS", "WORDCHARS abc"},
          {"TABS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", 0, "TABS",
           "TABS 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 EVERY 8"},
          {"PROFILE abcdefghijklmnopqrstuvwxyz0123456789", 0, "PROFILE",
           "PROFILE ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
          });
}
}  // namespace

namespace {
// A change count of more digits than any number holds is refused with message 174, as a count
// the store would turn negative is, and leaves the count as it was.
TEST_F(ParamsTest, ChangeCountsOutOfRangeAreRefused) {
  DocView* v = make({"a"});
  run(v, {{"CHANGES 12", 0, "CHANGES", "CHANGES 12"},
          {"CHANGES 99999999999999999999", -2, "CHANGES", "CHANGES 12"},
          {"CHANGES 9223372036854775808", -2, "CHANGES", "CHANGES 12"},
          {"CHANGES 4294967296", -2, "CHANGES", "CHANGES 12"},
          {"CHANGES 0000000000012", -2, "CHANGES", "CHANGES 12"},
          {"CHANGES 2147483647 1", -3, "CHANGES", "CHANGES 12"}});
  EXPECT_TRUE(logged(msg(174, {"99999999999999999999", "CHANGES"})));
}
}  // namespace

namespace {
// A parent handle of more digits than a handle holds is refused with the usual message and
// leaves the old handle, instead of ending SET with an exception.
TEST_F(ParamsTest, ParentHandleOutOfRangeIsRefused) {
  run(nullptr, {{"PARENT 12345", 0, "PARENT", "PARENT 12345"},
                {"PARENT 99999999999999999999", -2, "PARENT", "PARENT 12345"},
                {"PARENT 18446744073709551615", 0, "PARENT", "PARENT 18446744073709551615"},
                {"PARENT 18446744073709551616", -2, "PARENT", "PARENT 18446744073709551615"},
                {"PARENT 0", 0, "PARENT", "PARENT 0"},
                {"PARENT -1", -2, "PARENT", "PARENT 0"}});
  EXPECT_TRUE(logged(msg(174, {"18446744073709551616", "PARENT"})));
}
}  // namespace

namespace {
// SET FORMAT counts one change more, also while an undo step is open (a negative count).
TEST_F(ParamsTest, FormatCountsOneChange) {
  DocView* v = make({"one"});
  v->document->changeCount = 4;
  run(v, {{"FORMAT BREAK", 0, "CHANGES", "CHANGES 5"}});
  v->document->changeCount = -5;
  run(v, {{"FORMAT FLOW", 0, "CHANGES", "CHANGES 6"},
          {"FORMAT NOSUCH", -2, "CHANGES", "CHANGES 6"},
          {nullptr, 0, "FORMAT", "FORMAT  FLOW"}});
  EXPECT_LT(v->document->changeCount, 0) << "the open step stays open";
}
}  // namespace

namespace {
// Two local files whose names differ only by case keep their own reopening commands; a host
// member is found again whatever the case of its name.
TEST_F(ParamsTest, RecentFileCommandsKeepLocalNamesApart) {
  DocView* upperFile = make({"a"}, "/work/A.txt");
  DocView* lowerFile = make({"b"}, "/work/a.txt");
  DocView* member = make({"c"}, "LIB/SRC(MEMBER)");
  DocView* memberAgain = make({"d"}, "lib/src(member)");
  ASSERT_EQ(set(upperFile, "RECENTFILECMD EDIT upper"), 0);
  ASSERT_EQ(set(lowerFile, "RECENTFILECMD EDIT lower"), 0);
  EXPECT_EQ(value(upperFile, "RECENTFILECMD"), "EDIT upper");
  EXPECT_EQ(value(lowerFile, "RECENTFILECMD"), "EDIT lower");
  ASSERT_EQ(set(member, "RECENTFILECMD EDIT member"), 0);
  EXPECT_EQ(value(memberAgain, "RECENTFILECMD"), "EDIT member");
  ASSERT_EQ(set(memberAgain, "RECENTFILECMD EDIT again"), 0);
  EXPECT_EQ(value(member, "RECENTFILECMD"), "EDIT again");
  EXPECT_EQ(value(upperFile, "RECENTFILECMD"), "EDIT upper");
}
}  // namespace

namespace {
// SET NAME on a document not yet confirmed as a read-only file lifts the read-only state only
// when the new file may be written by its mode bits (root may write any file) or does not
// exist yet.
TEST_F(ParamsTest, NameLiftsReadOnlyOnlyForAWritableFile) {
  const std::string dir = std::string(getenv("HOME")) + "/";
  const std::string locked = dir + "locked.txt", open = dir + "open.txt";
  for (const std::string* f : {&locked, &open}) {
    FILE* out = fopen(f->c_str(), "w");
    ASSERT_NE(out, nullptr);
    fclose(out);
  }
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  DocView* v = make({"a"});
  auto lock = [&] {
    v->document->docOptions3 |= DOC3_READONLYFILE;
    v->viewFlags |= VIEW_READONLY | VIEW_BROWSE | VIEW_READONLYFILE;
  };
  lock();
  ASSERT_EQ(set(v, "NAME " + locked), 0);
  EXPECT_EQ(value(v, "READONLY"), "ON");
  EXPECT_EQ(value(v, "BROWSE"), "ON");
  ASSERT_EQ(set(v, "NAME " + open), 0);
  EXPECT_EQ(value(v, "READONLY"), "OFF");
  EXPECT_EQ(value(v, "BROWSE"), "OFF");
  lock();
  ASSERT_EQ(set(v, "NAME " + dir + "new.txt"), 0);
  EXPECT_EQ(value(v, "READONLY"), "OFF");
}
}  // namespace
