// The primitive editing operations as keys and PRIMITIVE lines reach them: dispatch, cursor
// moves and tabs, typing with PAD, fields and the text limit, deletion, and the selections.
#include "state_fixture.h"

#include "commands/keys.h"
#include "commands/setquery.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "recording_text_window.h"

#include <cstring>
#include <string>
#include <vector>

using editortest::lines;
using statetest::Lines;
using statetest::StateTest;

namespace {

std::vector<std::pair<int, int>> g_seen;

class PrimopsTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    layoutcurrent = 0;
    keyRepeatStep = 1;
  }
  void TearDown() override {
    commandhooks.primitive = nullptr;
    layoutcurrent = 0;
    rp->blockDefaultType = 4;
    StateTest::TearDown();
  }
  // The cursor on element n at a column, the view laid out around it.
  void place(int n, int column) {
    v->viewFlags |= VIEW_IMPSET;
    at(n, column);
    v->cursorWindowColumn = 1;
    v->refreshLevel = REFRESH_VIEW;
    lexrefresh(v);
  }
  int prim(const std::string& words) { return run(v, "PRIMITIVE " + words); }
  int key(int number) { return lexprimop(v, 0, number); }
  std::string line(int n) { return text(el(n)); }
  std::string query(const char* name) {
    char answer[400] = "";
    lexquer(v, name, answer);
    return answer;
  }
  // The block: type, first element and column, last element and column.
  std::vector<int> blockNow() {
    return {rp->blockType, number(d, rp->blockFirst), rp->blockFirstColumn,
            number(d, rp->blockLast), rp->blockLastColumn};
  }
  bool alarmed() {
    bool on = (rp->flags & ROOT_ALARMPENDING) != 0;
    rp->flags &= ~ROOT_ALARMPENDING;
    return on;
  }
};

// Every primitive name is keyword row 6 in order: PRIMITIVE runs it as 864 + its index, and the
// character primitives as the character ranges.
TEST_F(PrimopsTest, EveryNameIsDispatchedAsItsNumber) {
  doc({"abc"});
  commandhooks.primitive = [](DocView*, int operation, int value) {
    g_seen.push_back({operation, value});
    return 0;
  };
  // Row 6 holds the 49 names in byte order; a few fixed points of the numbering.
  ASSERT_EQ(kKeywordCounts[KW_PRIMITIVES], 49);
  const char* const* names = keywordtab[KW_PRIMITIVES];
  for (int i = 1; i < 49; ++i) EXPECT_LT(std::strcmp(names[i - 1], names[i]), 0) << names[i];
  struct Fixed {
    const char* name;
    int number;
  } fixed[] = {{"BEGINELEMENT", 864}, {"CHAR", 866},       {"NULL", 880},
               {"SELECTDRAG", 885},   {"SELECTWORDUP", 901}, {"TRUNCATE", 910},
               {"WORDRIGHT", 912}};
  for (const Fixed& f : fixed)
    EXPECT_EQ(864 + keywordlookup(KW_PRIMITIVES, f.name, 49), f.number) << f.name;
  for (int i = 0; i < 49; ++i) {
    SCOPED_TRACE(names[i]);
    g_seen.clear();
    std::string words = names[i];
    bool typing = words == "CHAR" || words == "INSERTCHAR" || words == "REPLACECHAR";
    if (typing) words += " a";
    EXPECT_EQ(prim(words), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].first, 0);
    int expected = 864 + i;
    if (words == "CHAR a") expected = 1632 + 'a';
    if (words == "INSERTCHAR a") expected = 1376 + 'a';
    if (words == "REPLACECHAR a") expected = 1120 + 'a';
    EXPECT_EQ(g_seen[0].second, expected);
  }
  commandhooks.primitive = nullptr;
  logLines();
  EXPECT_EQ(prim("NOSUCHTHING"), -1);
  EXPECT_TRUE(shown(145));
}

// Keys the primitives do not handle answer 1 and change nothing; every primitive runs on a
// document without failing.
TEST_F(PrimopsTest, UnlistedKeysAnswerOneAndEveryPrimitiveRuns) {
  doc({"alpha beta", "gamma"});
  for (int k : {308, 309, 256, 320, 500, 615, 863, 1376, 1632}) {
    SCOPED_TRACE(k);
    place(1, 3);
    EXPECT_EQ(key(k), 1);
    EXPECT_EQ(lines(d), (Lines{"alpha beta", "gamma"}));
    EXPECT_EQ(v->cursorColumn, 3);
    EXPECT_EQ(v->currentElement, el(1));
  }
  for (int op = 864; op <= 912; ++op) {
    SCOPED_TRACE(op);
    doc({"alpha beta", "gamma"});
    place(1, 3);
    EXPECT_GE(key(op), 0);
    EXPECT_TRUE(lexviewalive(v));
  }
}

// A key the primitives do not handle leaves the view's mode as it was, though its range
// (1376, 1632, beyond 1887) names a mode of its own; lexprim answers 0 whatever the key.
TEST_F(PrimopsTest, UnlistedKeysKeepTheModeAndLexprimAnswersZero) {
  doc({"alpha"});
  for (const char* mode : {"OFF", "ON", "AFTER"}) {
    for (int k : {308, 1376, 1632, 1888, 2000}) {
      SCOPED_TRACE(std::string(mode) + " key " + std::to_string(k));
      run(v, std::string("SET INSERTING ") + mode);
      place(1, 3);
      EXPECT_EQ(key(k), 1);
      EXPECT_EQ(query("INSERTING"), std::string("INSERTING ") + mode);
      EXPECT_EQ(lexprim(v, 0, k), 0);
      EXPECT_EQ(query("INSERTING"), std::string("INSERTING ") + mode);
      EXPECT_EQ(line(1), "alpha");
    }
  }
}

// A nonzero operation carries a double-byte character for CHAR, INSERTCHAR or REPLACECHAR;
// anything else through the exported entry is not handled and puts no byte into the text.
TEST_F(PrimopsTest, ANonzeroOperationTypesOnlyADoubleByteCharacter) {
  struct Case {
    int operation, value;
  } cases[] = {{870, 0}, {880, 0x4181}, {866, 0}, {866, 'a'}, {876, 0x4100}, {882, 0x0041}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.operation) + " " + std::to_string(c.value));
    doc({"abc"});
    run(v, "SET INSERTING OFF");
    place(1, 2);
    EXPECT_EQ(lexprimop(v, c.operation, c.value), 1);
    EXPECT_EQ(lexprim(v, c.operation, c.value), 0);
    EXPECT_EQ(line(1), "abc");
    EXPECT_EQ(v->cursorColumn, 2);
    EXPECT_EQ(query("INSERTING"), "INSERTING OFF");
  }
}

TEST_F(PrimopsTest, TabsFollowTheStopsThenTheInterval) {
  doc({std::string(30, 'x')});
  run(v, "SET TABS 10 20");
  place(1, 1);
  for (int stop : {10, 20, 28, 36}) {
    EXPECT_EQ(prim("NEXTTAB"), 0);
    EXPECT_EQ(v->cursorColumn, stop);
  }
  for (int stop : {28, 20, 10, 1}) {
    EXPECT_EQ(prim("PREVIOUSTAB"), 0);
    EXPECT_EQ(v->cursorColumn, stop);
  }
  run(v, "SET TABS");
  struct Case {
    int from;
    const char* op;
    int to;
  } cases[] = {{1, "NEXTTAB", 8},      {8, "NEXTTAB", 16},      {2497, "NEXTTAB", 2499},
               {20, "PREVIOUSTAB", 16}, {16, "PREVIOUSTAB", 8}, {3, "PREVIOUSTAB", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " from " + std::to_string(c.from));
    place(1, c.from);
    EXPECT_EQ(prim(c.op), 0);
    EXPECT_EQ(v->cursorColumn, c.to);
  }
}

// With tabs expanded a tab fills several columns but is one character: the cursor steps over
// it to the right as over any other, and NEXTTAB never stays on it.
TEST_F(PrimopsTest, ExpandedTabsAreSteppedOverWhole) {
  struct Case {
    const char* text;
    int from;
    const char* op;
    int to;
  } cases[] = {
      {"\tabc\tdef", 1, "CURSORRIGHT", 2}, {"ab\tc", 3, "CURSORRIGHT", 4},
      {"ab\tc", 4, "CURSORLEFT", 3},       {"\tabc\tdef", 2, "CURSORLEFT", 1},
      {"\tabc", 1, "NEXTTAB", 2},           {"ab\tc", 2, "CURSORRIGHT", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " from " + std::to_string(c.from) + " in " + c.text);
    doc({c.text});
    run(v, "SET EXPANDTABS ON");
    place(1, c.from);
    EXPECT_EQ(prim(c.op), 0);
    EXPECT_EQ(v->cursorColumn, c.to);
  }
}

TEST_F(PrimopsTest, BacktabAtColumnOneEntersThePrefixAreaAndNexttabLeavesIt) {
  doc({"abc"});
  v->prefixDisplayFormat.prefixWidth = 5;
  place(1, 1);
  EXPECT_EQ(key(306), 0);  // BACKTAB
  EXPECT_EQ(v->cursorWindowColumn, -4);
  EXPECT_EQ(prim("NEXTTAB"), 0);
  EXPECT_EQ(v->cursorWindowColumn, 1);
  EXPECT_EQ(v->cursorColumn, 1);
  EXPECT_EQ(prim("TOGGLEPREFIX"), 0);
  EXPECT_EQ(v->cursorWindowColumn, -4);
  EXPECT_EQ(prim("TOGGLEPREFIX"), 0);
  EXPECT_EQ(v->cursorWindowColumn, 1);
}

// Typed into the prefix area, characters go into the element's prefix entry; PREFIXPROTECT
// keeps it as it is.
TEST_F(PrimopsTest, TypingInThePrefixAreaFillsThePrefixEntry) {
  doc({"abc"});
  v->prefixDisplayFormat.prefixWidth = 5;
  place(1, 1);
  key(306);
  EXPECT_EQ(prim("CHAR d"), 0);
  EXPECT_EQ(el(1)->prefixEntry, nullptr) << "PREFIXPROTECT is on";
  run(v, "SET PREFIXPROTECT OFF");
  EXPECT_EQ(prim("CHAR 'dd'"), 0);
  ASSERT_NE(el(1)->prefixEntry, nullptr);
  EXPECT_STREQ(el(1)->prefixEntry, "dd   ");
  EXPECT_EQ(v->cursorWindowColumn, -2);
  key(306);
  EXPECT_EQ(prim("DELETECHAR"), 0);
  EXPECT_STREQ(el(1)->prefixEntry, "d    ");
  EXPECT_EQ(line(1), "abc");
}

// Typing beyond the end fills the gap with the pad character, in either mode.
TEST_F(PrimopsTest, TypingBeyondTheEndPadsWithThePadCharacter) {
  for (const char* mode : {"OFF", "ON"}) {
    SCOPED_TRACE(mode);
    doc({"abcde"});
    run(v, "SET PAD .");
    run(v, std::string("SET INSERTING ") + mode);
    place(1, 10);
    EXPECT_EQ(prim("CHAR X"), 0);
    EXPECT_EQ(line(1), "abcde....X");
    EXPECT_EQ(v->cursorColumn, 11);
  }
}

TEST_F(PrimopsTest, InsertReplaceAndAfterModesPlaceTheCharacter) {
  struct Case {
    const char* inserting;
    int column;
    const char* after;
  } cases[] = {{"OFF", 2, "aXc"}, {"ON", 2, "aXbc"}, {"AFTER", 2, "abXc"},
               {"AFTER", 4, "abcX"}, {"OFF", 4, "abcX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.inserting) + " at " + std::to_string(c.column));
    doc({"abc"});
    run(v, std::string("SET INSERTING ") + c.inserting);
    place(1, c.column);
    EXPECT_EQ(prim("CHAR X"), 0);
    EXPECT_EQ(line(1), c.after);
  }
}

// At the text limit an insertion takes one of the blanks that end the element; an element with
// no blanks to give sounds the alarm and stays as it was.
TEST_F(PrimopsTest, InsertingAtTheTextLimitTakesATrailingBlank) {
  std::string withBlanks = std::string(69, 'a') + "   ";
  std::string full = std::string(71, 'a') + "z";
  doc({withBlanks, full});
  run(v, "SET TEXTLIMIT 72");
  run(v, "SET INSERTING ON");
  place(1, 1);
  EXPECT_EQ(prim("CHAR X"), 0);
  EXPECT_EQ(line(1), "X" + std::string(69, 'a') + "  ");
  EXPECT_FALSE(alarmed());
  place(2, 1);
  EXPECT_EQ(prim("CHAR X"), 0);
  EXPECT_EQ(line(2), full);
  EXPECT_TRUE(alarmed());
  place(2, 73);
  EXPECT_EQ(prim("CHAR X"), 0) << "beyond the limit in either mode";
  EXPECT_EQ(line(2), full);
  EXPECT_TRUE(alarmed());
}

// An element already longer than the text limit (loaded so, or the limit lowered since) still
// takes what does not lengthen it: replacing, deleting and truncating neither cut it to the
// limit nor are refused, whatever LIMITERROR says.
TEST_F(PrimopsTest, AnElementOverTheLimitTakesChangesThatDoNotLengthenIt) {
  const std::string longLine = std::string(90, 'a') + "bcdefghij";
  struct Case {
    const char* limitError;
    const char* op;
    int column;
    std::string after;
  } cases[] = {
      {"CANCEL", "CHAR X", 5, "aaaaXaaaa"},  {"TRUNCATE", "CHAR X", 5, "aaaaXaaaa"},
      {"CANCEL", "DELETECHAR", 1, "aaaaaaaaa"}, {"TRUNCATE", "DELETECHAR", 1, "aaaaaaaaa"},
      {"CANCEL", "TRUNCATE", 50, std::string(49, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.limitError) + " " + c.op);
    doc({longLine});
    run(v, "SET INSERTING OFF");
    run(v, "SET TEXTLIMIT 72");
    run(v, std::string("SET LIMITERROR ") + c.limitError);
    ASSERT_EQ(line(1), longLine);
    logLines();
    place(1, c.column);
    EXPECT_EQ(prim(c.op), 0);
    std::string now = line(1);
    EXPECT_EQ(now.substr(0, 9), c.after.substr(0, 9));
    int expected = std::string(c.op) == "CHAR X" ? 99 : std::string(c.op) == "DELETECHAR" ? 98 : 49;
    EXPECT_EQ(static_cast<int>(now.size()), expected);
    EXPECT_FALSE(shown(231));
    EXPECT_FALSE(alarmed());
  }
}

// Fields: an insertion shifts only up to the blanks that end the field, a deletion keeps the
// text after the field in its columns.
TEST_F(PrimopsTest, FieldsKeepTheTextAfterTheFieldInPlace) {
  const std::string before = "abcdefghijklmn     tuvwxyz";
  doc({before});
  run(v, "SET FIELDS 10 20");
  run(v, "SET INSERTING ON");
  place(1, 12);
  EXPECT_EQ(prim("CHAR X"), 0);
  EXPECT_EQ(line(1), "abcdefghijkXlmn    tuvwxyz");
  doc({before});
  run(v, "SET FIELDS 10 20");
  place(1, 12);
  EXPECT_EQ(prim("DELETECHAR"), 0);
  EXPECT_EQ(line(1), "abcdefghijkmn      tuvwxyz");
  EXPECT_EQ(line(1).find('t'), 19u);
}

TEST_F(PrimopsTest, RuboutDeleteAndTruncateWithinTheElement) {
  struct Case {
    int element, column;
    const char* op;
    Lines after;
    int cursor;
  } cases[] = {
      {2, 1, "RUBOUT", {"abc", "def"}, 1},    // never joins elements
      {2, 3, "RUBOUT", {"abc", "df"}, 2},
      {2, 9, "RUBOUT", {"abc", "def"}, 8},    // beyond the end only moves
      {2, 2, "DELETECHAR", {"abc", "df"}, 2},
      {2, 4, "DELETECHAR", {"abc", "def"}, 4},
      {1, 2, "TRUNCATE", {"a", "def"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " at " + std::to_string(c.column));
    doc({"abc", "def"});
    run(v, "CHECK");
    place(c.element, c.column);
    EXPECT_EQ(prim(c.op), 0);
    EXPECT_EQ(lines(d), c.after);
    EXPECT_EQ(v->currentElement, el(c.element));
    EXPECT_EQ(v->cursorColumn, c.cursor);
    run(v, "CHECK");
    run(v, "UNDO");
    EXPECT_EQ(lines(d), (Lines{"abc", "def"})) << "UNDO takes the change back";
  }
}

// On a wrapped element TRUNCATE clears to the end of the cursor's row, not of the element.
TEST_F(PrimopsTest, TruncateOnAWrappedElementKeepsTheFollowingRows) {
  doc({"aaaa bbbb cccc dddd eeee ffff gggg"});
  v->windowColumns = 15;
  run(v, "SET FORMATTER ON");
  place(1, 6);
  RowSegment* s = v->rowTables.segments[v->cursorScreenRow - 1];
  ASSERT_NE(s, nullptr);
  ASSERT_LT(s->start + s->length, 34) << "the element is wrapped";
  std::string rest = line(1).substr(static_cast<size_t>(s->start + s->length));
  int rowEnd = s->start + s->length;
  EXPECT_EQ(prim("ENDLINE"), 0);
  EXPECT_EQ(v->cursorColumn, rowEnd) << "the last character the row shows";
  place(1, 6);
  EXPECT_EQ(prim("TRUNCATE"), 0);
  EXPECT_EQ(line(1), "aaaa " + rest);
  EXPECT_NE(line(1).find("gggg"), std::string::npos);
}

// Shift bytes: a rubout never takes the opening shift-out, a character alone between two
// double-byte runs goes with the shift bytes around it, and shift bytes cannot be typed.
TEST_F(PrimopsTest, ShiftBytesStayBalanced) {
  const std::string opening = "\x1E" "ab" "\x1F";
  const std::string between = "\x1E" "\x81\x40" "\x1F" "a" "\x1E" "\x81\x41" "\x1F";
  doc({opening, between});
  d->textMode = 1;
  place(1, 2);
  EXPECT_EQ(prim("RUBOUT"), 0);
  EXPECT_EQ(line(1), opening);
  place(2, 5);
  EXPECT_EQ(prim("DELETECHAR"), 0);
  EXPECT_EQ(line(2), "\x1E" "\x81\x40" "\x81\x41" "\x1F");
  place(1, 3);
  EXPECT_EQ(key(0x1E), 0);
  EXPECT_EQ(line(1), opening);
}

// Text mode 1: a character typed into a double-byte run splits it, with the shift bytes set
// anew, and the cursor ends after the character, off any shift byte.
TEST_F(PrimopsTest, ACharacterTypedIntoARunSplitsItWithItsShiftBytes) {
  useDbcs();
  const std::string d1 = "\x81\x40", d2 = "\x81\x41";
  const std::string dbRun = "\x1E" + d1 + d2 + "\x1F";
  struct Case {
    std::string text;
    int column;
    std::string after;
    int cursor;
  } cases[] = {
      {dbRun, 4, "\x1E" + d1 + "\x1F" "x" "\x1E" + d2 + "\x1F", 7},  // inside: the run splits
      {dbRun, 2, "x" + dbRun, 3},                                      // on its first character
      {dbRun, 7, dbRun + "x", 8},                                  // after it
      {"ab", 2, "axb", 3},                                         // no run: as ever
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    doc({c.text});
    d->textMode = 1;
    run(v, "SET INSERTING ON");
    place(1, c.column);
    EXPECT_EQ(prim("CHAR x"), 0);
    EXPECT_EQ(line(1), c.after);
    EXPECT_EQ(v->cursorColumn, c.cursor);
  }
}

// RUBOUT right of a shift-in takes the double-byte character before it, never the shift-in
// alone: the shift bytes stay paired.
TEST_F(PrimopsTest, RuboutAfterAShiftInKeepsTheShiftBytesPaired) {
  useDbcs();
  struct Case {
    std::string text;
    int column;
    std::string after;
  } cases[] = {
      {"\x1E" "\x81\x40" "\x1F" "b", 5, "b"},
      {"a" "\x1E" "\x81\x40" "\x81\x41" "\x1F" "b", 8, "a" "\x1E" "\x81\x40" "\x1F" "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    doc({c.text});
    d->textMode = 1;
    place(1, c.column);
    EXPECT_EQ(prim("RUBOUT"), 0);
    EXPECT_EQ(line(1), c.after);
  }
}

// With a dead key pending the character is placed and the cursor stays; the exit clears the
// dead key and the key-event bits.
TEST_F(PrimopsTest, ADeadKeyLeavesTheCursorWhereItWas) {
  doc({"abc"});
  run(v, "SET INSERTING OFF");
  place(1, 2);
  v->entryFlags |= 0x80;
  v->entryFlags2 |= 0x01;
  EXPECT_EQ(prim("CHAR X"), 0);
  EXPECT_EQ(line(1), "aXc");
  EXPECT_EQ(v->cursorColumn, 2);
  EXPECT_EQ(v->entryFlags & 0x80, 0);
  EXPECT_EQ(v->entryFlags2 & 0x03, 0);
}

// The character key ranges type in a mode of their own; INSERTCHAR inserts one character, and
// the view is back in its own mode once the window has laid it out; before that the mode set
// for the character stays.
TEST_F(PrimopsTest, CharacterRangesAndInsertcharChooseTheMode) {
  struct Case {
    int value;
    const char* after;
  } cases[] = {{1376 + 65, "aAbc"}, {1120 + 65, "aAc"}, {1632 + 65, "aAc"}};
  editortest::RecordingTextWindow window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    doc({"abc"});
    run(v, "SET INSERTING OFF");
    lexsettextwindow(v, &window, &window);
    place(1, 2);
    lexsshow(v);
    ASSERT_EQ(layoutcurrent, 1);
    EXPECT_EQ(key(c.value), 0);
    EXPECT_EQ(line(1), c.after);
    EXPECT_EQ(query("INSERTING"), "INSERTING OFF");
    lexsettextwindow(v, nullptr, nullptr);
  }
  for (bool laidOut : {true, false}) {
    SCOPED_TRACE(laidOut ? "laid out" : "not laid out");
    doc({"abc"});
    run(v, "SET INSERTING OFF");
    lexsettextwindow(v, &window, &window);
    place(1, 2);
    lexsshow(v);
    if (!laidOut) layoutcurrent = 0;
    EXPECT_EQ(prim("INSERTCHAR x"), 0);
    EXPECT_EQ(line(1), "axbc");
    EXPECT_EQ(query("INSERTING"), laidOut ? "INSERTING OFF" : "INSERTING ON");
    lexsettextwindow(v, nullptr, nullptr);
  }
  doc({"abc"});
  run(v, "SET INSERTING ON");
  place(1, 1);
  EXPECT_EQ(prim("TOGGLEINSERT"), 0);
  EXPECT_EQ(query("INSERTING"), "INSERTING OFF") << "TOGGLEINSERT lasts";
}

TEST_F(PrimopsTest, ProtectedAndReadOnlyElementsTakeNoText) {
  doc({"abc"});
  v->viewFlags |= VIEW_READONLY;
  for (const char* op : {"CHAR X", "DELETECHAR", "TRUNCATE"}) {
    SCOPED_TRACE(op);
    place(1, 2);
    EXPECT_EQ(prim(op), 0);
    EXPECT_EQ(line(1), "abc");
    EXPECT_TRUE(alarmed());
  }
}

TEST_F(PrimopsTest, CursorMovesAlongTheElementAndItsRow) {
  doc({"abc", "defgh"});
  struct Case {
    int element, column;
    const char* op;
    int toElement, toColumn;
  } cases[] = {
      {1, 2, "CURSORRIGHT", 1, 3},  {1, 2, "CURSORLEFT", 1, 1},   {2, 3, "BEGINELEMENT", 2, 1},
      {2, 3, "ENDELEMENT", 2, 6},   {2, 3, "BEGINLINE", 2, 1},    {2, 3, "ENDLINE", 2, 6},
      {2, 3, "CURSORUP", 1, 3},     {1, 2, "CURSORDOWN", 2, 2},   {1, 2, "NEWLINE", 2, 1},
      {1, 5, "CURSORRIGHT", 1, 6},  {1, 1, "WORDRIGHT", 2, 1},    {2, 4, "WORDLEFT", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " from " + std::to_string(c.column));
    place(c.element, c.column);
    EXPECT_EQ(prim(c.op), 0);
    EXPECT_EQ(v->currentElement, el(c.toElement));
    EXPECT_EQ(v->cursorColumn, c.toColumn);
    EXPECT_EQ(v->cursorPosition, std::min<int>(c.toColumn, static_cast<int>(el(c.toElement)->text.length) + 1));
  }
  place(2, 3);
  v->horizontalOffset = 2;
  EXPECT_EQ(key(313), 0);  // HOME with the text scrolled sideways
  EXPECT_EQ(v->horizontalOffset, 0);
  EXPECT_EQ(v->cursorColumn, 1);
}

// Held on the window's first column, LEFT moves by the key-repeat step; elsewhere by one.
TEST_F(PrimopsTest, HeldLeftAtTheWindowEdgeMovesByTheRepeatStep) {
  doc({std::string(60, 'x')});
  place(1, 40);
  v->horizontalOffset = 39;
  v->cursorWindowColumn = 1;
  int column = 40;
  for (int step : {1, 2, 3, 4, 4}) {
    keyRepeatStep = step;
    v->horizontalOffset = column - 1;
    v->cursorWindowColumn = 1;
    layoutcurrent = 1;  // the window laid the row out as it stands
    EXPECT_EQ(key(314), 0);
    column -= step;
    EXPECT_EQ(v->cursorColumn, column);
  }
  place(1, 30);
  keyRepeatStep = 3;
  EXPECT_EQ(key(314), 0);
  EXPECT_EQ(v->cursorColumn, 29) << "away from the edge the step is one";
  EXPECT_EQ(keyRepeatStep, 1);
}

TEST_F(PrimopsTest, SelectEndMarksToTheEndByTheBlockType) {
  struct Case {
    int type;
    int lastColumn;
  } cases[] = {{4, 11}, {3, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    doc({"abcdefghij"});
    rp->blockDefaultType = c.type;
    place(1, 3);
    EXPECT_EQ(prim("SELECTEND"), 0);
    EXPECT_EQ(rp->blockType, c.type);
    EXPECT_EQ(rp->blockFirst, el(1));
    EXPECT_EQ(rp->blockFirstColumn, 3);
    EXPECT_EQ(rp->blockLastColumn, c.lastColumn);
    run(v, "BLOCK CLEAR");
  }
}

TEST_F(PrimopsTest, SelectRightStartsExtendsAndReplacesBlocks) {
  doc({"abcdefghij", "klm"});
  rp->blockDefaultType = 3;
  place(1, 3);
  EXPECT_EQ(prim("SELECTRIGHT"), 0);
  EXPECT_EQ(blockNow(), (std::vector<int>{3, 1, 3, 1, 4}));
  EXPECT_EQ(v->cursorColumn, 4);
  EXPECT_EQ(prim("SELECTRIGHT"), 0);
  EXPECT_EQ(rp->blockLastColumn, 5);
  run(v, "BLOCK CLEAR");
  place(2, 1);
  run(v, "BLOCK MARK ELEMENT");
  place(1, 3);
  EXPECT_EQ(prim("SELECTRIGHT"), 0);
  EXPECT_EQ(rp->blockType, 3) << "an ELEMENT block gives way to a new one";
  EXPECT_EQ(rp->blockFirst, el(1));
  EXPECT_EQ(rp->blockLast, el(1));
  run(v, "BLOCK CLEAR");
  place(1, 30);
  v->windowColumns = 80;
  EXPECT_EQ(prim("SELECTPAGELEFT"), 0);
  EXPECT_EQ(rp->blockType, 2);
  EXPECT_EQ(rp->blockFirstColumn, 1);
  EXPECT_EQ(rp->blockLastColumn, 30);
  run(v, "BLOCK CLEAR");
  place(2, 2);
  EXPECT_EQ(prim("SELECTFILEHOME"), 0);
  EXPECT_EQ(rp->blockType, 1);
  EXPECT_EQ(rp->blockFirst, el(1));
  EXPECT_EQ(rp->blockLast, el(2));
}

// Typing over a selection replaces it.
TEST_F(PrimopsTest, TypingReplacesTheSelection) {
  doc({"abcdefghij"});
  rp->blockDefaultType = 4;
  run(v, "SET INSERTING OFF");
  place(1, 3);
  prim("SELECTRIGHT");
  prim("SELECTRIGHT");
  EXPECT_EQ(prim("CHAR X"), 0);
  EXPECT_EQ(line(1), "abXefghij");
  EXPECT_EQ(rp->blockType, 0);
}

TEST_F(PrimopsTest, SelectWordAndDeleteWordFindTheNearestWord) {
  doc({"one two", "", "three"});
  place(2, 5);
  EXPECT_EQ(prim("SELECTWORD"), 0);
  EXPECT_EQ(rp->blockFirst, el(1)) << "a blank element selects the last word before it";
  EXPECT_EQ(rp->blockFirstColumn, 5);
  run(v, "BLOCK CLEAR");

  doc({"hello world", ""});
  place(2, 1);
  EXPECT_EQ(prim("DELETEWORD"), 0);
  EXPECT_EQ(lines(d), (Lines{" world", ""})) << "the search wraps to the top";

  doc({"...", ""});
  place(2, 1);
  EXPECT_EQ(prim("DELETEWORD"), 0);
  EXPECT_EQ(lines(d), (Lines{"...", ""})) << "no word, nothing deleted";

  doc({"alpha beta"});
  place(1, 7);
  EXPECT_EQ(prim("DELETEWORD"), 0);
  EXPECT_EQ(lines(d), (Lines{"alpha "}));
}

// In a coloured element the word is the run of its font letter, which in a document whose
// words run across elements goes on into the next element.
TEST_F(PrimopsTest, SelectWordInAColouredElementEndsWithItsFontLetter) {
  for (bool across : {false, true}) {
    SCOPED_TRACE(across ? "across" : "within");
    doc({"ab cd", "ef gh"});
    rp->blockDefaultType = 3;
    ASSERT_EQ(lexfont2("KKWWW", v, el(1)), 0);
    ASSERT_EQ(lexfont2("wwKKK", v, el(2)), 0);
    if (across) d->docOptions2 |= DOC2_WORDSACROSS;
    place(1, 4);
    EXPECT_EQ(prim("SELECTWORD"), 0);
    EXPECT_EQ(rp->blockType, 3);
    EXPECT_EQ(rp->blockFirst, el(1));
    EXPECT_EQ(rp->blockFirstColumn, 3);
    EXPECT_EQ(rp->blockLast, across ? el(2) : el(1));
    EXPECT_EQ(rp->blockLastColumn, across ? 2 : 5);
    run(v, "BLOCK CLEAR");
  }
}

// JUMP goes back to the place of the last change.
TEST_F(PrimopsTest, JumpGoesToTheLastChange) {
  doc({"abc", "def", "ghi"});
  run(v, "CHECK");
  place(2, 2);
  prim("CHAR X");
  run(v, "CHECK");
  place(3, 1);
  EXPECT_EQ(prim("JUMP"), 0);
  EXPECT_EQ(v->currentElement, el(2));
  EXPECT_EQ(v->cursorColumn, 3);
}

}  // namespace

namespace {

// Double-byte characters are deleted whole, an overwritten first byte leaves no orphan, and a
// double-byte character is typed as one.
TEST_F(PrimopsTest, DoubleByteCharactersStayWhole) {
  useDbcs();
  struct Case {
    int column;
    const char* op;
    const char* after;
  } cases[] = {{2, "DELETECHAR", "ab"}, {3, "DELETECHAR", "ab"}, {2, "CHAR X", "aX b"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " at " + std::to_string(c.column));
    doc({"a\x81\x40" "b"});
    run(v, "SET INSERTING OFF");
    place(1, c.column);
    EXPECT_EQ(prim(c.op), 0);
    EXPECT_EQ(line(1), c.after);
  }
  doc({"ab"});
  place(1, 3);
  EXPECT_EQ(lexprimop(v, 866, 0x81 | (0x41 << 8)), 0);
  EXPECT_EQ(line(1), "ab\x81\x41");
  EXPECT_EQ(v->cursorColumn, 5);
}

// SELECTLEFT from column 1 of a STREAM selection reaches back over the element end.
TEST_F(PrimopsTest, SelectLeftCrossesIntoThePreviousElement) {
  doc({"ab", "cd"});
  rp->blockDefaultType = 4;
  place(2, 1);
  EXPECT_EQ(prim("SELECTLEFT"), 0);
  EXPECT_EQ(blockNow(), (std::vector<int>{4, 1, 3, 2, 1}));
  EXPECT_EQ(v->currentElement, el(1));
}


// SELECTLEFT with nothing left of the cursor (column 1 of the first element) reaches no
// further: a STREAM selection does not turn round to take the character right of the cursor.
TEST_F(PrimopsTest, SelectLeftAtTheStartOfTheDocumentSelectsNothing) {
  struct Case {
    int type;
    std::vector<int> block;
  } cases[] = {{4, {4, 1, 1, 1, 1}}, {3, {3, 1, 1, 1, 1}}, {2, {2, 1, 1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    doc({"ab", "cd"});
    rp->blockDefaultType = c.type;
    place(1, 1);
    EXPECT_EQ(prim("SELECTLEFT"), 0);
    EXPECT_EQ(blockNow(), c.block);
    EXPECT_EQ(v->currentElement, el(1));
    EXPECT_EQ(v->cursorColumn, 1);
    run(v, "BLOCK CLEAR");
  }
}
}  // namespace

namespace {

// Held on the first text row, UP scrolls by the key-repeat step; CURSORUP always by one.
TEST_F(PrimopsTest, HeldUpOnTheFirstRowScrollsByTheRepeatStep) {
  std::vector<std::string> ls;
  for (int i = 1; i <= 20; ++i) ls.push_back("line " + std::to_string(i));
  doc(ls);
  v->windowRows = v->fitRows = 5;
  v->viewFlags |= VIEW_IMPSET;
  at(12, 1);
  v->cursorScreenRow = 1;
  v->refreshLevel = REFRESH_VIEW;
  lexrefresh(v);
  ASSERT_EQ(v->cursorScreenRow, 1);
  keyRepeatStep = 3;
  EXPECT_EQ(key(315), 0);
  EXPECT_EQ(v->currentElement, el(9));
  keyRepeatStep = 3;
  EXPECT_EQ(prim("CURSORUP"), 0);
  EXPECT_EQ(v->currentElement, el(8));
}

}  // namespace
