// The keyword rows, their lookup and the command, key and dialog tables.
#include "commands/tables.h"
#include "commands/handlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Checks the tables that turn a typed word into something to run: the rows of keywordtab, searched
// by keywordlookup, the command table comtab and the key and dialog table cktab. The index found
// in row KW_COMMANDS is also the index in comtab, so a word and its handler must keep the same
// position in both. The tests therefore prove the order of the rows first, then the matching
// rules, then the entries reached through an index. The tables are shared by the whole test
// program, so the test that installs a handler puts the old entry back.
TEST(KeywordTables, EveryRowIsSortedInByteOrderWithoutDuplicates) {
  for (int row = 0; row < KW_ROWS; ++row) {
    for (int i = 1; i < kKeywordCounts[row]; ++i) {
      const auto* a = reinterpret_cast<const unsigned char*>(keywordtab[row][i - 1]);
      const auto* b = reinterpret_cast<const unsigned char*>(keywordtab[row][i]);
      // Strictly less than zero rejects a repeated word as well as a misplaced one. strcmp
      // compares bytes as unsigned values, so a byte above 0x7F belongs after all ASCII letters.
      EXPECT_LT(std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)), 0)
          << "row " << row << ": " << a << " before " << b;
    }
  }
}

// This includes the words that end in a dot: "FIND." looked up as it stands must give its own
// index, and FINDHISTORY in the same row must not be taken for it.
TEST(KeywordTables, EveryKeywordOfEveryRowFindsItself) {
  for (int row = 0; row < KW_ROWS; ++row)
    for (int i = 0; i < kKeywordCounts[row]; ++i)
      EXPECT_EQ(keywordlookup(row, keywordtab[row][i], kKeywordCounts[row]), i)
          << keywordtab[row][i];
}

// A table word that ends in a dot stands for a family and matches longer text that begins with it:
// "ACTION.C-F1" finds "ACTION.". Without its dot the text finds no family, so "ACTION" gives no
// match. Other words match only as a whole.
TEST(KeywordTables, LookupMatchesWholeWordsAndFamilies) {
  struct Case {
    int row;
    const char* text;
    const char* expected;  // null: no match
  } cases[] = {
      {KW_COMMANDS, "FIND", "FIND"},
      {KW_COMMANDS, "FIN", nullptr},        // commands are never abbreviated here
      {KW_COMMANDS, "FINDX", nullptr},
      {KW_COMMANDS, "", nullptr},
      {KW_COMMANDS, "find", nullptr},       // callers upper-case first
      {KW_SETONLY, "ACTION.C-F1", "ACTION."},
      {KW_SETONLY, "ACTION", nullptr},
      {KW_SETONLY, "ACTIONBAR.X", "ACTIONBAR."},
      {KW_SETQUERY, "FIND.CASE", "FIND."},
      {KW_SETQUERY, "FINDHISTORY", "FINDHISTORY"},
      {KW_SETQUERY, "FIND", nullptr},
      {KW_SETQUERY, "MARK.X", "MARK."},
      {KW_SETQUERY, "MARKS", "MARKS"},
      {KW_PRIMITIVES, "NULL", "NULL"},
      {KW_FILTER, "MATCH", "MATCH"},
  };
  for (const Case& c : cases) {
    int i = keywordlookup(c.row, c.text, kKeywordCounts[c.row]);
    if (!c.expected) {
      EXPECT_EQ(i, -1) << c.text;
    } else {
      // A miss is -1, which must not reach keywordtab as an index, so the test stops here.
      ASSERT_GE(i, 0) << c.text;
      // Comparing the word found, not its index, keeps these cases valid when words are added to a
      // row.
      EXPECT_STREQ(keywordtab[c.row][i], c.expected) << c.text;
    }
  }
}

// Pins positions as numbers, with the row lengths 83 and 49 written out. The last words sit at 82
// and 48, one less than the length. A word added before FIND moves it from 19, and the entries of
// comtab must then move with it.
TEST(KeywordTables, FixedIndexesOfCommandsAndPrimitives) {
  EXPECT_EQ(keywordlookup(KW_COMMANDS, "FIND", 83), 19);
  EXPECT_EQ(keywordlookup(KW_COMMANDS, "ADD", 83), 0);
  EXPECT_EQ(keywordlookup(KW_COMMANDS, "UNLINK", 83), 82);
  EXPECT_EQ(keywordlookup(KW_PRIMITIVES, "BEGINELEMENT", 49), 0);
  EXPECT_EQ(keywordlookup(KW_PRIMITIVES, "CHAR", 49), 2);
  EXPECT_EQ(keywordlookup(KW_PRIMITIVES, "WORDRIGHT", 49), 48);
}

// Samples the entries through the same lookup a command word needs. The limits 0 and -1 are
// different values and must not be confused: QQUIT and SSHOW hold 0, FIND and SET hold -1.
TEST(CommandTable, ViewAndWordLimitsOfTheCommands) {
  struct Case {
    const char* command;
    int viewless;
    int limit;
  } cases[] = {{"ALARM", 1, 2},   {"FIND", 0, -1},  {"MARK", 0, 6},   {"SET", 1, -1},
               {"DBCSSIM", 1, 8}, {"QQUIT", 0, 0},  {"DIALOG", 1, 1}, {"SSHOW", 1, 0},
               {"INSERT", 0, -1}, {"UNLINK", 1, -1}, {"SPLITJOIN", 0, 2}};
  for (const Case& c : cases) {
    int i = keywordlookup(KW_COMMANDS, c.command, 83);
    ASSERT_GE(i, 0) << c.command;
    EXPECT_EQ(comtab[i].viewless, c.viewless) << c.command;
    EXPECT_EQ(comtab[i].wordLimit, c.limit) << c.command;
    EXPECT_NE(comtab[i].handler, nullptr) << c.command;
  }
}

// Every command word runs its own handler: the word's index in row 0 is its entry's index.
TEST(CommandTable, EveryWordRunsItsOwnHandler) {
  const struct {
    const char* command;
    QlHandler handler;
  } pairs[] = {
      {"ADD", qladd},
      {"ALARM", qlalarm},
      {"ALL", qlall},
      {"BEGIN", qlbegin},
      {"BLOCK", qlblock},
      {"BOTTOM", qlbotto},
      {"CHANGE", qlchange},
      {"CHECK", qlcheck},
      {"CLIP", qlclip},
      {"COMPARE", qlcompare},
      {"DBCSSIM", dbcssim},
      {"DELETE", qldelete},
      {"DIALOG", qldialog},
      {"DUMP", qldump},
      {"DUP", qldup},
      {"END", qlend},
      {"EXIT", qlexit},
      {"EXTRACT", qlextract},
      {"FILE", qlfile},
      {"FIND", qlfind},
      {"FOCUS", qlfocus},
      {"GET", nullptr},
      {"GML", qlgml},
      {"GODOC", qlgodoc},
      {"GORING", qlgoring},
      {"GOVIEW", qlgoview},
      {"HELP", qlhelp},
      {"INSERT", qlinser},
      {"KEYREAD", qlkeyread},
      {"LINEREAD", qllineread},
      {"LOAD", nullptr},
      {"LOADFONTS", qlloadfonts},
      {"LOCK", qllock},
      {"MACRO", qlrex},
      {"MACRODROP", qlmacrodrop},
      {"MACROLOAD", qlmacroload},
      {"MARK", qlmark},
      {"MSG", qlmsg},
      {"MULT", qlmult},
      {"NEXT", qlnext},
      {"OPENCLOSE", qlopenclose},
      {"POPUP", qlpopup},
      {"PRC", nullptr},
      {"PREFIXPROCESS", qlprefixprocess},
      {"PREFIXRENUMBER", qlprefixrenumber},
      {"PRESERVE", qlpreserve},
      {"PREV", qlprev},
      {"PRGML", nullptr},
      {"PRIMITIVE", qlprimitive},
      {"PRINT", nullptr},
      {"PRQL", nullptr},
      {"PRREXX", nullptr},
      {"QL", nullptr},
      {"QLC", nullptr},
      {"QLI", nullptr},
      {"QLN", nullptr},
      {"QLQUIL", nullptr},
      {"QLR", nullptr},
      {"QQUIT", qlqquit},
      {"QUERY", qlquery},
      {"QUIT", qlquit},
      {"QUITVIEW", qlquitview},
      {"RECORD", qlrecord},
      {"REPEAT", qlrepeat},
      {"RESET", qlreset},
      {"RESTORE", qlrestore},
      {"SAVE", nullptr},
      {"SAVEALL", nullptr},
      {"SAVESET", qlsaveset},
      {"SCROLL", qlscroll},
      {"SET", qlset},
      {"SETOLDLINES", qlsetoldlines},
      {"SORT", qlsort},
      {"SPLITJOIN", qlsplitjoin},
      {"SSHOW", qlsshow},
      {"START", qlstart},
      {"STOP", qlstop},
      {"SUBMIT", qlsubmit},
      {"SUBSTITUTE", qlsubstitute},
      {"TOP", qltop},
      {"TRIGGER", qltrigg},
      {"UNDO", qlundo},
      {"UNLINK", nullptr}};
  // The list must be as long as the command row, so a new command word fails here until it has a
  // line of its own above.
  ASSERT_EQ(sizeof pairs / sizeof *pairs, static_cast<size_t>(kKeywordCounts[KW_COMMANDS]));
  for (const auto& p : pairs) {
    int i = keywordlookup(KW_COMMANDS, p.command, kKeywordCounts[KW_COMMANDS]);
    ASSERT_GE(i, 0) << p.command;
    // The lookup must land on the very word asked for, otherwise the handler compared below would
    // belong to another command.
    EXPECT_STREQ(keywordtab[KW_COMMANDS][i], p.command);
    // The interpreter's own entries (QLC, QLI, ...) are the table's wrappers of qlqlc and so on;
    // the commands of the layers above hold their stand-ins in this program (the engine's
    // tests see their owners' handlers installed).
    if (p.handler)
      EXPECT_EQ(comtab[i].handler, p.handler) << p.command;
    else
      EXPECT_NE(comtab[i].handler, nullptr) << p.command;
  }
}

// A layer above installs only rows of the table's own words, exactly as spelled; the rest of the
// table stays as it is.
TEST(CommandTable, OnlyAWordOfTheTableCanBeInstalled) {
  const int load = keywordlookup(KW_COMMANDS, "LOAD", kKeywordCounts[KW_COMMANDS]);
  // A copy of the whole entry, since installing replaces the handler, the view flag and the word
  // limit together.
  const ComtabEntry saved = comtab[load];
  // The value 7 is never seen: the test compares the handler's address and does not call it. A
  // lambda without captures converts to the plain function pointer the table holds.
  QlHandler mine = [](DocView*, char*) { return 7; };
  // "LOA" is only the beginning of LOAD. It must be refused like an unknown word and leave LOAD's
  // entry alone.
  EXPECT_FALSE(installcommands({{"NOSUCHCOMMAND", mine, 1, -1}, {"LOA", mine, 1, -1}}));
  EXPECT_EQ(comtab[load].handler, saved.handler);
  EXPECT_TRUE(installcommands({{"LOAD", mine, 1, 2}}));
  EXPECT_EQ(comtab[load].handler, mine);
  EXPECT_EQ(comtab[load].viewless, 1);
  EXPECT_EQ(comtab[load].wordLimit, 2);
  // The checks since the copy was taken are EXPECTs, which do not leave the test when they fail,
  // so this line is reached and later tests see the old handler.
  comtab[load] = saved;
}

TEST(KeyAndDialogTable, KeysAreNumberedInOrderAndDialogsEndTheTable) {
  // Key numbers run without gaps from 292, so a key's row is its number less 292: row 9 has number
  // 301.
  for (int i = 0; i < CK_KEYS; ++i) EXPECT_EQ(cktab[i].number, 292 + i) << cktab[i].name;
  EXPECT_STREQ(cktab[0].name, "F1");
  EXPECT_STREQ(cktab[CK_KEYS - 1].name, "BUTTON3UP");
  // F10 cannot be named plain or with Alt; TAB not with S, A, A-S, C-S, C-A-S.
  EXPECT_EQ(cktab[9].flags1 & 0x01, 0);
  EXPECT_EQ(cktab[9].flags1 & 0x04, 0);
  EXPECT_NE(cktab[9].flags1 & 0x10, 0);
  // Equality pins the whole byte to 0x51, so a bit set in addition fails too, not just a missing
  // one.
  EXPECT_EQ(cktab[13].flags1, 0x01 | 0x10 | 0x40);
  EXPECT_STREQ(cktab[15].display, "Enter");

  std::set<std::string> names;
  int dialogs = 0;
  // The dialogs follow the keys directly and an empty name ends the table. Without that last row
  // this loop would run past the end.
  for (int i = CK_KEYS; cktab[i].name[0]; ++i, ++dialogs) names.insert(cktab[i].name);
  EXPECT_EQ(dialogs, CK_DIALOGS);
  // The set keeps one copy of each name, so a size equal to the number of rows proves that no two
  // dialogs share a name.
  EXPECT_EQ(names.size(), static_cast<size_t>(CK_DIALOGS));
  EXPECT_STREQ(cktab[CK_KEYS].name, "NEW");
  EXPECT_EQ(cktab[CK_KEYS + CK_DIALOGS - 1].number, 4280);
}

}  // namespace
