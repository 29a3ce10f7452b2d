// Number and word readers, string tests, file lookup, case tables, double-byte support, the
// host form of texts and named values.
#include "editor_fixture.h"
#include "vant_testing/home.h"
#include "platform/system/codepage.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace editortest;

namespace {
class TextUtilTest : public EditorTest {};

// Runs a test body on a double-byte system, then goes back to the single-byte tables.
class DbcsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    useDbcs();
  }
};

std::string run(char* (*f)(char*), std::string s) {
  f(s.data());
  return std::string(s.c_str());
}
}  // namespace

TEST_F(TextUtilTest, Atonum) {
  struct Case {
    const char* text;
    int value;
    int err;
  } cases[] = {{"50000", 0, 1}, {"-5", -5, 0}, {" 12 ", 12, 0}, {"32767", 32767, 0},
               {"32768", 0, 1}, {"12a", 12, 1}, {"", 0, 0},       {"-40000", -40000, 0},
               {"  7", 7, 0},   {"1 2", 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(atonum(c.text), c.value) << c.text;
    EXPECT_EQ(numerr, c.err) << c.text;
  }
  EXPECT_EQ(atonuml("70000"), 70000);
  EXPECT_EQ(numerr, 0);
  EXPECT_EQ(atonuml("99999999999999999999999"), atonuml("99999999999999999999999"));
  EXPECT_EQ(numerr, 1);  // too long for any number: an error, not an overflow
}

TEST_F(TextUtilTest, Abbrev) {
  struct Case {
    const char* word;
    const char* keyword;
    int minimum;
    int result;
  } cases[] = {{"QU", "QUERY", 2, 1},  {"Q", "QUERY", 2, 0},     {"QUERY", "QUERY", 2, 1},
               {"QUERYX", "QUERY", 2, 0}, {"QX", "QUERY", 1, 0}, {"", "QUERY", 0, 1},
               {"qu", "QUERY", 2, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(abbrev(c.word, c.keyword, c.minimum), c.result) << c.word << " " << c.minimum;
}

TEST_F(TextUtilTest, WordsBlanksAndNames) {
  EXPECT_EQ(run(lexspac, "  a   b  "), "a b");
  EXPECT_EQ(run(lexspac, "   "), "");
  EXPECT_EQ(run(lexspac, "abc"), "abc");
  EXPECT_EQ(run(lexspac, " x  y   z"), "x y z");

  struct Ext {
    const char* name;
    const char* ext;
  } exts[] = {{"a.b\\c", nullptr}, {"a.b.c", "c"}, {"dir.x/file", nullptr}, {"file", nullptr},
              {"/p/q.cbl", "cbl"}, {"x.", ""}};
  for (const auto& e : exts) {
    const char* got = findext(e.name);
    if (!e.ext)
      EXPECT_EQ(got, nullptr) << e.name;
    else
      EXPECT_STREQ(got, e.ext) << e.name;
  }

  EXPECT_EQ(htoi("1aF"), 0x1AF);
  EXPECT_EQ(htoi("ffz9"), 0xFF);
  EXPECT_EQ(allblnk(nullptr), 1);
  EXPECT_EQ(allblnk("   "), 1);
  EXPECT_EQ(allblnk(" x "), 0);
  EXPECT_EQ(strequ("a", "a"), 1);
  EXPECT_EQ(strequ("a", "A"), 0);

  char out[8];
  EXPECT_EQ(safecpy(out, "word rest", sizeof out), 1);
  EXPECT_STREQ(out, "word");
  EXPECT_EQ(safecpy(out, "toolongword", sizeof out), 0);
  EXPECT_STREQ(out, "toolong");
  char q[32];
  EXPECT_EQ(safecpy2(q, "\"a b\" c", sizeof q), 1);
  EXPECT_STREQ(q, "\"a b\"");
  EXPECT_EQ(safecpy2(q, "\"x\"y\" z", sizeof q), 1);  // a quote inside stays
  EXPECT_STREQ(q, "\"x\"y\"");
  EXPECT_EQ(safecpy2(q, "plain word", sizeof q), 1);
  EXPECT_STREQ(q, "plain");

  int pos = 0;
  EXPECT_EQ(strlocfa("Hello World", "WORLD", 5, 0, &pos), 0);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(strlocfa("Hello World", "WORLD", 5, 1, &pos), 1);
}

TEST_F(TextUtilTest, UpperAndLowerCaseFollowTheCodePage) {
  EXPECT_EQ(run(UpStrNls, "abc xyz 09"), "ABC XYZ 09");
  EXPECT_EQ(run(UpStrNls, "\xE9t\xE9 \xFF\x9A"), "\xC9T\xC9 \x9F\x8A");  // é, ÿ, š
  EXPECT_EQ(run(UpStrNls, "\xDF\xF7"), "\xDF\xF7");  // ß and ÷ have no upper case
  EXPECT_EQ(run(LoStrNls, "ABC \xC9\x8A\x9F"), "abc \xE9\x9A\xFF");
  for (int c = 0; c < 256; ++c)
    if (lexuppertab[c] != c) { EXPECT_EQ(lexlowertab[lexuppertab[c]], c) << c; }
}

TEST_F(TextUtilTest, OnASingleByteSystemEveryByteIsSingle) {
  EXPECT_EQ(lexisdbcs(), 0);
  const char t[] = "\x81\x40\x82\xA0 a";
  char mask[16];
  EXPECT_EQ(lexbytemask(t, 6, mask), 0);
  EXPECT_STREQ(mask, "000000");
  for (int p = 1; p <= 6; ++p) EXPECT_EQ(lexbytetype(t, 6, p), 0);
  EXPECT_EQ(hostlinelength(t, 6), 6);
  EXPECT_EQ(IsBlankAt("\x81\x40"), 0);
  char buf[8];
  EXPECT_STREQ(GetDBCSRange(buf), "");
}

TEST_F(DbcsTest, ByteTypesMasksAndBlanks) {
  // "a", a double-byte character 0x82 0xA0, the double-byte blank, "b".
  const char t[] = "a\x82\xA0\x81\x40" "b";
  char mask[16];
  EXPECT_EQ(lexbytemask(t, 6, mask), 1);
  EXPECT_STREQ(mask, "012120");
  int types[] = {0, 1, 4, 1, 4, 0, 0};
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(lexbytetype(t, 6, p), types[p - 1]) << p;
  EXPECT_EQ(lexbytetype(t, 6, 0), 0);  // 0 counts as 1
  EXPECT_EQ(lexbytetype("\x1E\x1F", 2, 1), 2);
  EXPECT_EQ(lexbytetype("\x1E\x1F", 2, 2), 3);
  // A second byte that is itself in the lead range: the run before it decides.
  const char run3[] = "\x81\x81\x81";
  EXPECT_EQ(lexbytetype(run3, 3, 2), 4);
  EXPECT_EQ(lexbytetype(run3, 3, 3), 1);

  EXPECT_EQ(IsBlankAt("\x81\x40"), 2);
  EXPECT_EQ(allblnk(" \x81\x40 "), 1);
  EXPECT_EQ(run(lexspac, " \x81\x40x\x81\x40\x81\x40y "), "x y");
  EXPECT_EQ(run(UpStrNls, "a\x82\x61z"), "A\x82\x61Z");  // the second byte 'a' is kept
  EXPECT_EQ(run(LoStrNls, "A\x82\x41Z"), "a\x82\x41z");
  char buf[64];
  EXPECT_STREQ(GetDBCSRange(buf), "129 159 224 252 ");
  EXPECT_EQ(DBCStype[0x1E], 2);
  EXPECT_EQ(DBCStype[0x1F], 3);
}

TEST_F(DbcsTest, HostFormWithShiftOutAndShiftIn) {
  // Two separate double-byte runs get two shift-out/shift-in pairs.
  char t[64] = "a\x82\xA0\x82\xA1" "b\x83\x40" "c";
  EXPECT_EQ(hostlinelength(t, static_cast<int>(std::strlen(t))), 9 + 4);
  EXPECT_EQ(EditAddSOSI(t, 60), 1);
  EXPECT_STREQ(t, "a\x1E\x82\xA0\x82\xA1\x1F" "b\x1E\x83\x40\x1F" "c");
  // Adding again changes nothing; deleting gives the plain text back.
  EXPECT_EQ(EditAddSOSI(t, 60), 1);
  EXPECT_STREQ(t, "a\x1E\x82\xA0\x82\xA1\x1F" "b\x1E\x83\x40\x1F" "c");
  EXPECT_EQ(hostlinelength(t, static_cast<int>(std::strlen(t))), 13);
  EditDeleteSOSI(t);
  EXPECT_STREQ(t, "a\x82\xA0\x82\xA1" "b\x83\x40" "c");
  // Out of room: the run is closed with a shift-in and the result says it was cut.
  char u[64] = "ab\x82\xA0\x82\xA1\x82\xA2";
  EXPECT_EQ(EditAddSOSI(u, 7), 0);
  EXPECT_STREQ(u, "ab\x1E\x82\xA0\x1F");
  EXPECT_LE(std::strlen(u), 7u);
}

TEST_F(DbcsTest, TextLimitCutsKeepDoubleByteCharactersWhole) {
  DocView* v = make({"x"});
  Document* d = v->document;
  Element* e = elementAt(d, 1);
  d->textLimit = 4;
  d->limitError = 1;
  // Cutting at 4 would split the second double-byte character.
  EXPECT_EQ(lexputtext("a\x82\xA0\x82\xA1", v, e, 0, 0), 11);
  EXPECT_EQ(text(e), "a\x82\xA0");
  // In MAINTAIN mode the host length counts the shift bytes.
  d->textMode = 1;
  d->textLimit = 6;
  EXPECT_EQ(lexputtext("a\x1E\x82\xA0\x82\xA1\x1F", v, e, 0, 0), 11);
  EXPECT_EQ(text(e), "a\x1E\x82\xA0\x1F");
  EXPECT_LE(hostlinelength(lexstrc(e->text), e->text.length), 6);
  // Font letters after a lead byte follow the lead byte's letter.
  d->textMode = 0;
  d->textLimit = 2499;
  ASSERT_EQ(lexputtext("a\x82\xA0" "b", v, e, 0, 0), 0);
  ASSERT_EQ(lexfont2("ABCD", v, e), 0);
  EXPECT_EQ(fonts(e), "ABBD");
  // The cursor never rests on a second byte.
  v->currentElement = e;
  v->cursorColumn = 3;
  fixupDBCSpos(v);
  EXPECT_EQ(v->cursorColumn, 2);
}

TEST_F(TextUtilTest, FindFileAlongTheEditorPath) {
  std::string home = vant::testing::homeDir();
  std::string a = home + "/pa", b = home + "/pb";
  ::mkdir(a.c_str(), 0700);
  ::mkdir(b.c_str(), 0700);
  std::ofstream(b + "/PROFSYS.QLU") << "x";
  std::ofstream(a + "/local.mac") << "x";
  char* saved = rp->libraryPath ? lexstrdup(rp->libraryPath) : nullptr;
  lexstrset(&rp->libraryPath, (a + ":" + b).c_str());
  char out[PATH_MAX];
  ASSERT_NE(findfile(nullptr, "PROFSYS.QLU", out, -1), nullptr);
  EXPECT_EQ(std::string(out), b + "/PROFSYS.QLU");
  ASSERT_NE(findfile(nullptr, "profsys.qlu", out, -1), nullptr);  // capitals found without case
  EXPECT_EQ(std::string(out), b + "/PROFSYS.QLU");
  EXPECT_EQ(findfile(nullptr, "missing.qlu", out, 0), nullptr);
  // Mode 2: only where the name points.
  EXPECT_EQ(findfile(nullptr, "PROFSYS.QLU", out, 2), nullptr);
  ASSERT_NE(findfile(nullptr, (a + "/local.mac").c_str(), out, 2), nullptr);
  // Mode -1 never looks in the named directory.
  EXPECT_EQ(findfile(nullptr, (a + "/local.mac").c_str(), out, -1), nullptr);
  // A ';'-separated editor path as stored settings give it.
  lexstrset(&rp->libraryPath, (a + ";" + b).c_str());
  EXPECT_NE(findfile(nullptr, "PROFSYS.QLU", out, 0), nullptr);
  std::free(rp->libraryPath);
  rp->libraryPath = saved;
}

TEST_F(TextUtilTest, NamedValues) {
  NamedValue* list = nullptr;
  ASSERT_NE(lexnewvar(&list, "build.dir", "/work"), nullptr);
  ASSERT_NE(lexnewvar(&list, "Instance", "VANT"), nullptr);
  NamedValue* v = lexfindvar(list, "BUILD.DIR");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v->name, "BUILD.DIR");
  EXPECT_STREQ(lexvarvalue(v), "/work");
  EXPECT_EQ(lexsetvar(v, "/other"), 0);
  EXPECT_STREQ(lexvarvalue(lexfindvar(list, "build.dir")), "/other");
  char names[64];
  EXPECT_STREQ(lexvarnames(list, names, sizeof names), "INSTANCE BUILD.DIR");
  lexdelvar(lexfindvar(list, "instance"));
  EXPECT_STREQ(lexvarnames(list, names, sizeof names), "BUILD.DIR");
  EXPECT_EQ(lexfindvar(list, "INSTANCE"), nullptr);
  lexdelvar(list);
  EXPECT_EQ(list, nullptr);
}

TEST_F(TextUtilTest, TokensAreRunsOfOneFontLetter) {
  DocView* v = make({"ab  cd", "", "xyz"});
  Document* d = v->document;
  Element* e1 = elementAt(d, 1);
  Element* e3 = elementAt(d, 3);
  ASSERT_EQ(lexfont2("KKWWII", v, e1), 0);
  v->currentElement = e1;
  v->cursorColumn = 1;
  struct Step {
    int (*move)(Document*, DocView*, int);
    int result;
    Element* element;
    int column;
  } steps[] = {{CodeTokenNext, 0, e1, 3}, {CodeTokenNext, 0, e1, 5}, {CodeTokenNext, 0, e3, 1},
               {CodeTokenNext, -1, e3, 1}, {CodeTokenPrev, 0, e1, 5}, {CodeTokenPrev, 0, e1, 3},
               {CodeTokenPrev, 0, e1, 1}, {CodeTokenPrev, -1, e1, 1}};
  int i = 0;
  for (const auto& s : steps) {
    EXPECT_EQ(s.move(d, v, 0), s.result) << "step " << i;
    EXPECT_EQ(v->currentElement, s.element) << "step " << i;
    EXPECT_EQ(v->cursorColumn, s.column) << "step " << i;
    ++i;
  }
}

// A word end is the last byte of the run of one font letter; where the document's words run
// across elements (letters then compared without case) the run goes on into the elements that
// follow while each begins with that letter, never into an empty one.
TEST_F(TextUtilTest, FindWordEndRunsOverOneFontLetter) {
  DocView* v = make({"abcde", "fg", "hi", "", "jk", "plain"});
  Document* d = v->document;
  ASSERT_EQ(lexfont2("KKKWW", v, elementAt(d, 1)), 0);
  ASSERT_EQ(lexfont2("WW", v, elementAt(d, 2)), 0);
  ASSERT_EQ(lexfont2("wK", v, elementAt(d, 3)), 0);
  ASSERT_EQ(lexfont2("KK", v, elementAt(d, 5)), 0);
  struct Case {
    bool across;
    int element, column;
    char letter;
    int endElement, endColumn;
  } cases[] = {
      {false, 1, 1, 'K', 1, 3},  // within the element
      {false, 1, 2, 'K', 1, 3},  // from inside the run
      {false, 1, 4, 'W', 1, 5},  // the element's end ends the word
      {true, 1, 4, 'W', 3, 1},   // on through "fg" into "hi", whose 'w' is the same letter
      {true, 1, 4, 'w', 3, 1},   // the letter asked for is folded too
      {true, 1, 1, 'K', 1, 3},   // a run that ends inside its element stays there
      {true, 3, 2, 'K', 3, 2},   // the empty element after stops it
      {true, 5, 1, 'K', 5, 2},   // "plain" has no fonts: its default letter is not 'K'
      {false, 1, 9, 'K', 1, 5},  // beyond the text: limited to it
      {false, 6, 3, 'K', 6, 3},  // no font string: the column stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "element " << c.element << " column " << c.column
                                    << " letter " << c.letter << (c.across ? " across" : ""));
    if (c.across)
      d->docOptions2 |= DOC2_WORDSACROSS;
    else
      d->docOptions2 &= ~DOC2_WORDSACROSS;
    EXPECT_EQ(FindWordEnd(v, elementAt(d, c.element), c.column, c.letter), c.endColumn);
    EXPECT_EQ(v->currentElement, elementAt(d, c.endElement));
    EXPECT_EQ(v->cursorColumn, c.endColumn);
  }
}

TEST_F(TextUtilTest, TheDoubleByteWorkstationCodePageGivesTheLeadBytes) {
  platform::system::setWorkstationCodePage(932);
  ASSERT_EQ(lexnlssetup(), 0);
  char buf[64];
  EXPECT_EQ(lexisdbcs(), 1);
  EXPECT_STREQ(GetDBCSRange(buf), "129 159 224 252 ");
  EXPECT_EQ(rp->countryInfo.codePage, 932u);
  EXPECT_EQ(DBCStab[0x81], 1);
  EXPECT_EQ(DBCStab[0xA0], 0);
  EXPECT_EQ(run(UpStrNls, "a\xE9"), "A\xE9");  // only ASCII letters change on a DBCS page
  platform::system::setWorkstationCodePage(1252);
  ASSERT_EQ(lexnlssetup(), 0);
  EXPECT_EQ(lexisdbcs(), 0);
  EXPECT_EQ(rp->countryInfo.codePage, 1252u);
}

// The shift-byte checks of character entry on a double-byte system: the rescan sets one pair
// around each run, the adjustment says what a character adds and where the cursor goes, and
// the fit test counts the shift bytes of the host form.
TEST_F(DbcsTest, ShiftByteRescanAdjustmentAndFit) {
  const std::string d1 = "\x81\x40", d2 = "\x81\x41", so = "\x1E", si = "\x1F";
  struct Rescan {
    std::string text, after;
  } rescans[] = {
      {so + d1 + "x", so + d1 + si + "x"},             // a run left open is closed
      {d1 + si, so + d1 + si},                         // a run without its shift-out gets one
      {"a" + so + si + "b", "ab"},                     // an empty pair goes
      {so + d1 + si + so + d2 + si, so + d1 + d2 + si},  // runs side by side become one
      {"x" + si + "y" + so, "xy"},                     // shift bytes around no run go
      {"abc", "abc"},
  };
  for (const Rescan& c : rescans) {
    SCOPED_TRACE(c.text);
    std::string buffer = c.text + std::string(8, '\0');
    int n = ScanSOSIRuns(buffer.data(), static_cast<int>(c.text.size()),
                         static_cast<int>(buffer.size()), nullptr);
    EXPECT_EQ(buffer.substr(0, static_cast<size_t>(std::max(n, 0))), c.after);
  }
  std::string tight = so + d1 + "x";
  EXPECT_EQ(ScanSOSIRuns(tight.data(), 4, 4, nullptr), -1);
  EXPECT_EQ(tight, so + d1 + "x");

  const std::string dbRun = so + d1 + d2 + si;
  struct Adjust {
    std::string text;
    int position, bytes, inserting;
    int needed, advance;
  } adjusts[] = {
      {dbRun, 4, 1, 1, 3, 2},   // a single byte inside a run: the run splits
      {dbRun, 2, 1, 1, 1, 0},   // on the run's first character: before the run
      {dbRun, 7, 1, 1, 1, 1},   // after it
      {dbRun, 7, 2, 1, 2, 1},   // a double-byte character after a run joins it
      {"ab", 2, 2, 1, 4, 3},    // one among single bytes gets its own pair
      {dbRun, 4, 2, 0, 0, 2},   // overwriting one inside a run adds nothing
  };
  for (const Adjust& c : adjusts) {
    SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.bytes));
    int needed = -99, advance = -99;
    SOSIAdjust(c.text.data(), static_cast<int>(c.text.size()), c.position, c.bytes, c.inserting,
               &needed, &advance);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(advance, c.advance);
  }

  EXPECT_EQ(CheckSOSIInsert("ab", 2, 2, 2, 6), 1);  // a, shift-out, 2 bytes, shift-in, b
  EXPECT_EQ(CheckSOSIInsert("ab", 2, 2, 2, 5), 0);
  EXPECT_EQ(CheckSOSIInsert("ab", 2, 2, 1, 3), 1);
}
