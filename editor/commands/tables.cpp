// The keyword rows, the command table and the key and dialog names, and the one lookup routine
// over the rows. Every row is sorted in byte order: the lookup is a binary search, and the
// indexes of row 0 (the command table) and row 6 (primitive operation numbers) are fixed.
#include "commands/tables.h"
#include "commands/handlers.h"

#include <string_view>

// The command table, one row a command: its word, its handler, whether it may run without a
// view, and the most parameter words it accepts (ANY: any number). Row 0 of the keywords and
// `comtab` are both derived from it, so a word and its entry cannot drift apart. Sorted in byte
// order: the index of a word in row 0 is the index of its entry. The commands built above this
// layer (files, printing, parsers, the extension binding) hold a stand-in here until their own
// layer installs its row at start (installcommands).
#define QL_COMMANDS(X) \
  X("ADD", qladd, 0, 1) \
  X("ALARM", qlalarm, 1, 2) \
  X("ALL", qlall, 0, ANY) \
  X("BEGIN", qlbegin, 0, 0) \
  X("BLOCK", qlblock, 0, ANY) \
  X("BOTTOM", qlbotto, 0, 0) \
  X("CHANGE", qlchange, 0, ANY) \
  X("CHECK", qlcheck, 0, 1) \
  X("CLIP", qlclip, 0, 1) \
  X("COMPARE", qlcompare, 1, ANY) \
  X("DBCSSIM", dbcssim, 1, 8) \
  X("DELETE", qldelete, 0, 1) \
  X("DIALOG", qldialog, 1, 1) \
  X("DUMP", qldump, 0, ANY) \
  X("DUP", qldup, 0, 1) \
  X("END", qlend, 0, 0) \
  X("EXIT", qlexit, 1, 1) \
  X("EXTRACT", qlextract, 1, ANY) \
  X("FILE", qlfile, 0, ANY) \
  X("FIND", qlfind, 0, ANY) \
  X("FOCUS", qlfocus, 0, 0) \
  X("GET", standinabove, 0, ANY) \
  X("GML", qlgml, 0, ANY) \
  X("GODOC", qlgodoc, 1, ANY) \
  X("GORING", qlgoring, 0, ANY) \
  X("GOVIEW", qlgoview, 0, ANY) \
  X("HELP", qlhelp, 1, ANY) \
  X("INSERT", qlinser, 0, ANY) \
  X("KEYREAD", qlkeyread, 0, 0) \
  X("LINEREAD", qllineread, 1, ANY) \
  X("LOAD", standinabove, 0, ANY) \
  X("LOADFONTS", qlloadfonts, 1, ANY) \
  X("LOCK", qllock, 0, ANY) \
  X("MACRO", qlrex, 1, ANY) \
  X("MACRODROP", qlmacrodrop, 1, 1) \
  X("MACROLOAD", qlmacroload, 1, 1) \
  X("MARK", qlmark, 0, 6) \
  X("MSG", qlmsg, 1, ANY) \
  X("MULT", qlmult, 1, ANY) \
  X("NEXT", qlnext, 0, ANY) \
  X("OPENCLOSE", qlopenclose, 0, 1) \
  X("POPUP", qlpopup, 0, 0) \
  X("PRC", standinprc, 0, ANY) \
  X("PREFIXPROCESS", qlprefixprocess, 0, 0) \
  X("PREFIXRENUMBER", qlprefixrenumber, 0, 2) \
  X("PRESERVE", qlpreserve, 0, 0) \
  X("PREV", qlprev, 0, ANY) \
  X("PRGML", standinprgml, 0, ANY) \
  X("PRIMITIVE", qlprimitive, 0, ANY) \
  X("PRINT", standinabove, 1, ANY) \
  X("PRQL", standinprql, 0, ANY) \
  X("PRREXX", standinprrexx, 0, ANY) \
  X("QL", standinabove, 1, ANY) \
  X("QLC", hQlc, 1, ANY) \
  X("QLI", hQli, 1, ANY) \
  X("QLN", hQln, 1, ANY) \
  X("QLQUIL", hQlquil, 1, ANY) \
  X("QLR", hQlr, 1, ANY) \
  X("QQUIT", qlqquit, 0, 0) \
  X("QUERY", qlquery, 1, ANY) \
  X("QUIT", qlquit, 0, 0) \
  X("QUITVIEW", qlquitview, 0, 1) \
  X("RECORD", qlrecord, 1, ANY) \
  X("REPEAT", qlrepeat, 1, ANY) \
  X("RESET", qlreset, 0, 0) \
  X("RESTORE", qlrestore, 0, 0) \
  X("SAVE", standinabove, 0, ANY) \
  X("SAVEALL", standinabove, 1, ANY) \
  X("SAVESET", qlsaveset, 0, ANY) \
  X("SCROLL", qlscroll, 0, ANY) \
  X("SET", qlset, 1, ANY) \
  X("SETOLDLINES", qlsetoldlines, 0, 0) \
  X("SORT", qlsort, 0, ANY) \
  X("SPLITJOIN", qlsplitjoin, 0, 2) \
  X("SSHOW", qlsshow, 1, 0) \
  X("START", qlstart, 1, ANY) \
  X("STOP", qlstop, 1, ANY) \
  X("SUBMIT", qlsubmit, 1, ANY) \
  X("SUBSTITUTE", qlsubstitute, 0, 1) \
  X("TOP", qltop, 0, 0) \
  X("TRIGGER", qltrigg, 0, 1) \
  X("UNDO", qlundo, 0, 1) \
  X("UNLINK", standinabove, 1, ANY)

namespace {
// The same -1 that `wordLimit` documents for any number of words. The macro above can use it
// before this line because its body is only read where it is expanded, further down.
constexpr int ANY = -1;

// Keeps the word of each row and drops the other three columns. The array has to be constexpr,
// since the order check below reads its strings at compile time.
#define QL_COMMAND_NAME(name, handler, viewless, limit) name,
constexpr const char* kRow0[] = {QL_COMMANDS(QL_COMMAND_NAME)};
#undef QL_COMMAND_NAME

// A word ending in "." stands for a family: "KEY." accepts "KEY.F1", and the caller deals with
// what follows the dot. The dot is below every letter in byte order, so "ACTION." comes before
// "ACTIONBAR."; a new word must be placed by that rule, and the row's entry in `kKeywordCounts`
// raised with it.
const char* const kRow1[] = {
    "ACTION.", "ACTIONBAR.", "ACTIONBARID.", "ACTIONPREFIX.", "AUTONAME", "AUTOSTOP",
    "COMMANDCHECK", "CONTENT", "CREATING", "DBCS.", "DELETING", "DIRECTORY", "DOCVAR.",
    "ELEMENTCHANGEEXIT", "FILEDIALOG.", "FONTS", "FULLPARSE", "GLOBAL.", "HELP.", "KEY.",
    "LASTFIND", "LINEREAD.", "LPATH", "LSTYPE.", "MARKDELETEEXIT", "MARKDIRTYEXIT", "NAME",
    "OVERFONT.", "OVERLAY.", "PARSER", "POPUPINIT", "POPUPLINK.", "POPUPMENU.", "POPUPMENUID.",
    "PREFIX", "PREFIXDEFAULTTEXT", "PREFIXDISPLAYFORMAT", "PREFIXENTRY", "PROJECT",
    "RECENTFILECMD", "RULERTEXT", "SUBMENUINIT.", "SYNONYM.", "TOOLBAR.", "VIEWHELP", "VIEWNAME"};

// The dotted and plain forms of a word are separate entries with separate indexes: "FONT." takes
// "FONT.x", while "FONTLIST" and "FONTSIZE" must match whole. "COLOR." and "COLOUR." are likewise
// two entries, so code that goes by the index has to handle both.
const char* const kRow2[] = {
    "ACCELERATOR.", "ACTIONBARLIST", "ACTIONLIST", "ACTIONPREFIXLIST", "ACTIONS", "ALARM",
    "AUTOBLANKS", "AUTOCHANGES", "AUTOCHECK", "AUTOCOUNT", "AUTONEXT", "AUTOPARSE", "AUTOPREFIX",
    "AUTOSYMBOLS", "AUTOTIME", "BACKGROUND", "BASEFONT", "BEEP", "BEEPLENGTH", "BEEPTONE", "BIDI",
    "BLOCKDEFAULTTYPE", "BLOCKDOC", "BLOCKEND", "BLOCKLENGTH", "BLOCKSHOW", "BLOCKSTART",
    "BLOCKTYPE", "BLOCKVIEW", "BOUND", "BROWSE", "CHANGES", "CLASS", "CLASSES", "COLOR.",
    "COLOUR.", "COMMANDLINE", "COMPACT", "CONTEXT", "COUNTRY", "CURSORCOL", "CURSORPOS",
    "CURSORROW", "DBCSRANGE", "DEFAULT.", "DEFAULTS", "DEPTH", "DIAG", "DIRTY", "DISPDEPTH",
    "DISPWIDTH", "DOC.", "DOCCONTENT", "DOCLIST", "DOCNUM", "DOCTYPE", "DOCUMENTS", "DOCVARLIST",
    "DRIVE", "EDITMODE", "ELEMENT", "ELEMENTS", "EMPHASIS", "ENVIRONMENT", "EXCLUDE",
    "EXPANDTABS", "FACE.", "FACELIST", "FIELDS", "FILL", "FILTER.", "FIND.", "FINDHISTORY",
    "FINDOPTIONS", "FLOW", "FOCUS.", "FONT.", "FONTLIST", "FONTSIZE", "FORMAT", "FORMATTER",
    "FORMWIDTH", "GLOBALLIST", "GROUP.", "HEX", "HIGHLIGHT", "HORIZSCROLL", "HOVERHELP",
    "IDLETIME", "IMPMACRO", "IMPSET", "INCLUDE", "INDENT", "INSERTING", "KEYLIST", "LASTKEY",
    "LASTLINE", "LENGTH", "LEVEL", "LIMITERROR", "LINEBREAK", "LINENUMBER", "LINES", "LINKED",
    "LOADEDMACROS", "MARK.", "MARKEXCLUDE.", "MARKFONT.", "MARKID.", "MARKINCLUDE.", "MARKLIST",
    "MARKRANGE.", "MARKRANGELIST", "MARKS", "MENUACTIVE.", "MENUCHECK.", "MESSAGEDISPLAYED",
    "MESSAGELINE", "MESSAGES", "MODES", "NOBLANKS", "NOSAVE", "OLDLINE", "OVERHANG", "PAD",
    "PARENT", "PENDING", "POPUPMENULIST", "POSITION", "PREFIXFORMAT", "PREFIXPROTECT",
    "PREFIXSHOW", "PROFILE", "PROFILES", "PROTECT", "RAWTEXT", "READONLY", "RECALL",
    "RECENTMENUSHOW", "RECENTPATHSHOW", "RECENTSIZE", "RECORDING", "RESOLVE.", "REXX", "RING",
    "RINGLIST", "RINGNUM", "RINGS", "RINGSELECTOR", "RULER", "SCREEN", "SECONDS", "SHOW",
    "SHOWCURRENT", "SHOWS", "SIDESCROLL", "SOSI", "SPACE", "SPILL", "SPLIT", "STATUSLINE",
    "SUBGROUP", "SYMBOL.", "SYMBOLLIST", "SYMBOLS", "SYNONYMLIST", "TABCURSORPOS", "TABS",
    "TEXTLIMIT", "TIMEOUT", "TOOLBARLIST", "TOOLSHOW", "TOOLVIEW", "TRIGPOS", "UNPROTECT",
    "VERSION", "VIEW.", "VIEWLIST", "VIEWNUM", "WINDOW", "WINDOWID", "WINDOWMAP", "WINDOWPOS",
    "WINDOWSHOW", "WORDCHARS", "WRAP"};

const char* const kRow3[] = {"BACKGROUND", "BLOCK", "CONTEXT", "EXPANDHIDE", "FILL", "HIGHLIGHT",
                             "MESSAGE", "NOTICE", "OVERLAY", "PREFIXENTRY", "PREFIXNUMBER",
                             "PREFIXTEXT", "SPACE", "STATUS", "SYMBOL", "UNDEFINED"};

const char* const kRow4[] = {"BOTTOM", "NEXT", "ROW", "TOP"};

const char* const kRow5[] = {"CANCEL", "CASE", "COLUMNNUMS", "COLUMNS", "FINDSTRING",
                             "FORWARD", "HISTORY", "HISTORYSIZE", "MARK", "MATCH", "PROMPT",
                             "REPLACESTRING", "SCOPE", "SHIFT", "WRAP"};

// A word's position is its operation number, so a word put in the middle renumbers all that
// follow: one added after CHAR (2) would move CURSORDOWN from 3 to 4.
const char* const kRow6[] = {
    "BEGINELEMENT", "BEGINLINE", "CHAR", "CURSORDOWN", "CURSORLEFT", "CURSORRIGHT", "CURSORUP",
    "DELETECHAR", "DELETEWORD", "ENDELEMENT", "ENDLINE", "HARDTAB", "INSERTCHAR", "JUMP",
    "NEWLINE", "NEXTTAB", "NULL", "PREVIOUSTAB", "REPLACECHAR", "RUBOUT", "SELECTDOWN",
    "SELECTDRAG", "SELECTEND", "SELECTFILEEND", "SELECTFILEHOME", "SELECTHOME", "SELECTLEFT",
    "SELECTPAGEDOWN", "SELECTPAGELEFT", "SELECTPAGERIGHT", "SELECTPAGEUP", "SELECTRIGHT",
    "SELECTUP", "SELECTWORD", "SELECTWORDDOWN", "SELECTWORDLEFT", "SELECTWORDRIGHT",
    "SELECTWORDUP", "SETCURSOR", "SETPOINTER", "SPACETAB", "TOGGLECOMMAND", "TOGGLEINSERT",
    "TOGGLEMESSAGE", "TOGGLEPREFIX", "TOPLINE", "TRUNCATE", "WORDLEFT", "WORDRIGHT"};

// These three words are in row 5 too, but at other positions: CASE, HISTORYSIZE and MATCH are 0, 1
// and 2 here, and 1, 7 and 9 there. An index means something only together with the row it was
// found in.
const char* const kRow7[] = {"CASE", "HISTORYSIZE", "MATCH"};

// The lookup takes its upper bound from `kKeywordCounts`, not from the array. A count too high
// would let it read past the row, and one too low would hide the last words, so a mismatch stops
// the build. For row 0 this also ties the 83 of `comtab` to the macro's rows.
static_assert(sizeof kRow0 / sizeof *kRow0 == kKeywordCounts[0]);

// Comparing neighbours is enough, because the order is transitive. The test is strict, so a word
// listed twice fails as well as one out of place. string_view compares chars as unsigned bytes,
// the same order `keywordlookup` searches by.
constexpr bool sortedRow(const char* const* row, int count) {
  for (int i = 1; i < count; ++i)
    if (!(std::string_view(row[i - 1]) < std::string_view(row[i]))) return false;
  return true;
}
// Row 0 is the one row declared constexpr, so it is the one whose order can be tested here. The
// other rows have their counts checked below, and their order has to be kept by hand.
static_assert(sortedRow(kRow0, kKeywordCounts[0]), "the command table is sorted in byte order");
static_assert(sizeof kRow1 / sizeof *kRow1 == kKeywordCounts[1]);
static_assert(sizeof kRow2 / sizeof *kRow2 == kKeywordCounts[2]);
static_assert(sizeof kRow3 / sizeof *kRow3 == kKeywordCounts[3]);
static_assert(sizeof kRow4 / sizeof *kRow4 == kKeywordCounts[4]);
static_assert(sizeof kRow5 / sizeof *kRow5 == kKeywordCounts[5]);
static_assert(sizeof kRow6 / sizeof *kRow6 == kKeywordCounts[6]);
static_assert(sizeof kRow7 / sizeof *kRow7 == kKeywordCounts[7]);

// The entries that take a const line are the interpreter's own entries.
int hQlc(DocView* v, char* p) { return qlqlc(v, p); }
// A function taking a const line has another type than `QlHandler`, so its address cannot go in
// the table. A wrapper with the table's signature can, and the call adds the const.
int hQli(DocView* v, char* p) { return qlqli(v, p); }
int hQln(DocView* v, char* p) { return qlqln(v, p); }
int hQlquil(DocView* v, char* p) { return qlquil(v, p); }
int hQlr(DocView* v, char* p) { return qlqlr(v, p); }

// Modifier masks of the key names: every combination 0..7 except those listed.
constexpr int32_t keyMask(std::initializer_list<int> refused) {
  // Starts with all eight combinations allowed, then clears one bit for each one refused.
  // keyMask({A}) clears bit 2 and gives 0xFB; keyMask({PLAIN, A}) clears bits 0 and 2 and gives
  // 0xFA.
  int32_t m = 0xFF;
  for (int c : refused) m &= ~(1 << c);
  return m;
}
// These are bit positions, not masks: each is the sum 4 Ctrl + 2 Alt + 1 Shift, so CS is 5 and
// selects bit 5 (0x20). TAB refuses 1, 2, 3, 5 and 7, which leaves 0x51: plain, Ctrl and Ctrl+Alt.
constexpr int PLAIN = 0, S = 1, A = 2, AS = 3, C = 4, CS = 5, CA = 6, CAS = 7;
}  // namespace

extern "C" {
// The order must follow the `KeywordRow` values, as callers pick a row by that number. The arrays
// themselves are local to this file and are reached from outside through this table.
const char* const* const keywordtab[KW_ROWS] = {kRow0, kRow1, kRow2, kRow3,
                                                kRow4, kRow5, kRow6, kRow7};

#define QL_COMMAND_ENTRY(name, handler, viewless, limit) {handler, viewless, limit},
// The second expansion of the same list, so entry i belongs to word i of row 0. It holds only
// constants and function addresses and is therefore filled before any static initializer runs,
// which lets `installcommands` be called from one in another source file, whatever the order of
// the files.
ComtabEntry comtab[83] = {QL_COMMANDS(QL_COMMAND_ENTRY)};
#undef QL_COMMAND_ENTRY

// Unlike the keyword rows this table is not sorted, so a binary search does not work on it. Keys
// fill entries 0 to 39 with numbers rising by one from 292 (entry 39 is 331), and dialogs fill 40
// to 70. A row added or removed needs `CK_KEYS` or `CK_DIALOGS` changed too: a row too many does
// not compile, but one too few leaves a last entry whose name is null instead of empty.
CktabEntry cktab[CK_KEYS + CK_DIALOGS + 1] = {
    {"F1", 292, keyMask({}), 0, nullptr},
    {"F2", 293, keyMask({}), 0, nullptr},
    {"F3", 294, keyMask({}), 0, nullptr},
    {"F4", 295, keyMask({A}), 0, nullptr},
    {"F5", 296, keyMask({A}), 0, nullptr},
    {"F6", 297, keyMask({}), 0, nullptr},
    {"F7", 298, keyMask({A}), 0, nullptr},
    {"F8", 299, keyMask({A}), 0, nullptr},
    {"F9", 300, keyMask({A}), 0, nullptr},
    {"F10", 301, keyMask({PLAIN, A}), 0, nullptr},
    {"F11", 302, keyMask({}), 0, nullptr},
    {"F12", 303, keyMask({}), 0, nullptr},
    {"BACKSPACE", 304, keyMask({}), 0, "Backspace"},
    {"TAB", 305, keyMask({S, A, AS, CS, CAS}), 0, "Tab"},
    {"BACKTAB", 306, keyMask({S, A, AS, CS, CAS}), 0, "Back tab"},
    {"ENTER", 307, keyMask({}), 0, "Enter"},
    {"ESC", 308, keyMask({S, A, C}), 0, "Esc"},
    {"PADENTER", 309, keyMask({}), 0, "Pad enter"},
    {"PGUP", 310, keyMask({}), 0, "Page up"},
    {"PGDN", 311, keyMask({}), 0, "Page down"},
    {"END", 312, keyMask({}), 0, "End"},
    {"HOME", 313, keyMask({}), 0, "Home"},
    {"LEFT", 314, keyMask({}), 0, "Left"},
    {"UP", 315, keyMask({}), 0, "Up"},
    {"RIGHT", 316, keyMask({}), 0, "Right"},
    {"DOWN", 317, keyMask({}), 0, "Down"},
    {"INS", 318, keyMask({}), 0, "Insert"},
    {"DEL", 319, keyMask({CA, CAS}), 0, "Delete"},
    {"BUTTON1DOUBLE", 320, keyMask({}), 0, nullptr},
    {"BUTTON2DOUBLE", 321, keyMask({}), 0, nullptr},
    {"BUTTON3DOUBLE", 322, keyMask({}), 0, nullptr},
    {"BUTTON1DOWN", 323, keyMask({}), 0, nullptr},
    {"BUTTON2DOWN", 324, keyMask({}), 0, nullptr},
    {"BUTTON3DOWN", 325, keyMask({}), 0, nullptr},
    {"BUTTON1DRAG", 326, keyMask({}), 0, nullptr},
    {"BUTTON2DRAG", 327, keyMask({}), 0, nullptr},
    {"BUTTON3DRAG", 328, keyMask({}), 0, nullptr},
    {"BUTTON1UP", 329, keyMask({}), 0, nullptr},
    {"BUTTON2UP", 330, keyMask({}), 0, nullptr},
    {"BUTTON3UP", 331, keyMask({}), 0, nullptr},
    // dialogs: name, id, without a view, toolset only
    {"NEW", 4001, 1, 0, nullptr},
    {"OPEN", 4002, 1, 0, nullptr},
    {"BROWSE", 4003, 1, 1, nullptr},
    {"GETFILE", 4005, 0, 0, nullptr},
    {"SAVEAS", 4008, 0, 0, nullptr},
    {"PROPERTIES", 4010, 0, 1, nullptr},
    {"PRINT", 4011, 1, 0, nullptr},
    {"FINDCHANGE", 4026, 0, 0, nullptr},
    {"ELEMENT", 4062, 0, 0, nullptr},
    {"DATE", 4063, 0, 0, nullptr},
    {"FINDMARK", 4068, 0, 0, nullptr},
    {"MARKNAME", 4081, 0, 0, nullptr},
    {"FILTER", 4091, 0, 0, nullptr},
    {"FILTERDATE", 4092, 0, 0, nullptr},
    {"COMMANDLINE", 4161, 1, 0, nullptr},
    {"COMPARE", 4162, 0, 0, nullptr},
    {"ACTION", 4181, 0, 0, nullptr},
    {"NAMEPATTERN", 4189, 1, 1, nullptr},
    {"SOURCETYPES", 4230, 1, 1, nullptr},
    {"AUTOSAVE", 4183, 1, 1, nullptr},
    {"RESEQUENCE", 4164, 1, 1, nullptr},
    {"OPTIONS", 4184, 0, 0, nullptr},
    {"FONTS", 4185, 1, 0, nullptr},
    {"COLORS", 4188, 1, 0, nullptr},
    {"TOKENS", 4186, 0, 0, nullptr},
    {"GLOBALS", 4187, 1, 0, nullptr},
    {"CHANGEPROF", 4202, 0, 0, nullptr},
    {"CUSTOMIZE", 4217, 1, 0, nullptr},
    {"SERVERLIST", 4245, 0, 1, nullptr},
    {"RINGS", 4124, 0, 0, nullptr},
    {"LOGO", 4280, 1, 0, nullptr},
    {"", 0, 0, 0, nullptr},
};

// A binary search in which one comparison serves both whole words and dotted prefixes. For "ROW"
// in row 4 with count 4, the first probe is index 1, "NEXT", which is smaller, so `low` becomes 2;
// the next probe is index 2, which matches and is returned.
int keywordlookup(int row, const char* text, int count) {
  // A bad row, a null text or an empty range gives the same -1 as an unknown word, so callers
  // cannot tell these cases apart.
  if (row < 0 || row >= KW_ROWS || !text || count <= 0) return -1;
  // A smaller count limits the search to the first words of the row; a larger one is cut to the
  // row's length so that no probe leaves the array.
  if (count > kKeywordCounts[row]) count = kKeywordCounts[row];
  const char* const* words = keywordtab[row];
  // Bytes are compared unsigned, so the order is the same whether plain char is signed or not, and
  // a byte of 0x80 or more sorts above the keywords' letters.
  auto* t = reinterpret_cast<const unsigned char*>(text);
  int low = 0, high = count - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    auto* k = reinterpret_cast<const unsigned char*>(words[mid]);
    int cmp = 0;
    size_t i = 0;
    // Runs over the keyword, not the text. A shorter text differs at its terminator and ends the
    // loop there, so it is never read beyond its end.
    for (; k[i]; ++i) {
      // A text that ends first compares smaller: its terminator is below every keyword byte.
      if (t[i] != k[i]) {
        cmp = t[i] < k[i] ? -1 : 1;
        break;
      }
    }
    // Zero here means only that the text begins with the whole keyword; what follows in the text
    // decides whether that is a match.
    if (cmp == 0) {
      // "KEY.F1" matches "KEY." in row 1 and returns 19. "KEY" alone does not, since its
      // terminator already differed from the dot; "KEY." with nothing after it does, so the caller
      // has to check for an empty rest.
      if (i > 0 && k[i - 1] == '.') return mid;
      if (t[i] == 0) return mid;
      // "TOPS" probed against "TOP" in row 4 goes on to the upper half; there is none, so the
      // result is -1 and not the index of "TOP".
      cmp = 1;  // a longer text sorts after the keyword
    }
    if (cmp < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}
}  // extern "C"

// Each row is handled on its own: a refused one does not undo those before it or stop those after
// it. Nothing is locked here, which suits calls made at start, before other threads read `comtab`.
bool installcommands(std::initializer_list<CommandRow> rows) {
  // Stays true for an empty list, as no row was refused.
  bool all = true;
  for (const CommandRow& r : rows) {
    // A null word comes back as -1, and the test of `i` below then ends the condition before the
    // null could reach the string comparison.
    int i = keywordlookup(KW_COMMANDS, r.word, kKeywordCounts[KW_COMMANDS]);
    // Only an exact word of row 0: the table's words and indexes are fixed.
    if (i < 0 || std::string_view(keywordtab[KW_COMMANDS][i]) != r.word || !r.handler) {
      all = false;
      continue;
    }
    comtab[i] = {r.handler, r.viewless, r.wordLimit};
  }
  return all;
}
