// PRGML as a user sees it: the command's options, the markup table, what each element becomes
// (tags, control words, comments, text), the joining of flowing text into paragraphs, the
// open-tag stack, show lines, and how far a keystroke's live parse reaches.
#include "parsers/gml_parser.h"
#include "parsers/parsers.h"
#include "parsers_fixture.h"

using statetest::Lines;

namespace {
using namespace gml;

// name type markup-font text-font end push blanks ABSOLUTE FLOW BEFORE AFTER PRESPACE POSTSPACE
// BREAK FINAL before after template heading classes
const char* kTable =
    "* the test's markup\n"
    "\"b Y B ? N Y N 0 0 0 0 0 0 0 0 0 0 hp1 N\n"
    "#CLASSES LIST_ITEM\n"
    "e   X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "ehp1 X B ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "ep  X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "eul X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "exmp X M ? Y N N 0 0 0 0 0 0 0 0 0 0 - N\n"
    "h1  T M H N Y N 1 0 1 1 0 0 0 0 1 1 - Y\n"
    "hp1 Y B B N Y N 0 1 0 0 0 0 0 0 0 0 - N\n"
    "li  X M ? N N N 0 1 0 0 0 0 0 0 0 0 - N list_item\n"
    "p   M M R N N N 0 0 1 0 0 0 0 0 1 0 - N\n"
    "ul  M M R N Y N 0 0 1 0 0 0 0 0 1 0 {LIST,num,Items,1} N\n"
    "xmp M M X N Y N 0 0 1 0 0 0 0 0 1 0 - N\n";

// Every test gets its own markup table and symbol file, found through the editor path. Commands
// run through the interpreter, so results are judged by lines, class bits and log.
class GmlTest : public parserstest::ParserTest {
 protected:
  // The base SetUp comes first because it makes the directory that writeFile and setPath use.
  // Loaded tables outlive a command, so they are forgotten to keep one test's table out of the
  // next.
  void SetUp() override {
    ParserTest::SetUp();
    parsers::forgetMarkupTables();
    writeFile("QUILGML.MKP", kTable);
    writeFile("QUILGML.SYM", "* no symbols\n");
    setPath(dir());
  }
  // Loads the lines as a new document with the cursor at its start and answers the command's
  // return code, so refusals can be tested as well as results.
  int parse(const Lines& ls, const std::string& options = "ALL") {
    doc(ls);
    at(1, 1);
    logLines();
    return run(v, "PRGML " + options);
  }
};

TEST_F(GmlTest, TheFirstRunSetsTheClassesAndSettingsOfTheDocument) {
  ASSERT_EQ(parse({"text"}), 0);
  const char* names[] = {"TEXT",   "MARKUP", "REPRESENT",   "ANNOTATE",  "COMMENT",
                         "SCRIPT", "HEADER", "STARTMARKUP", "ENDMARKUP", "LIST_ITEM"};
  // The parser's nine names come first and the table's #CLASSES name follows. Class bits are given
  // out from the top down, so LIST_ITEM at index 9 has bit 31 - 9 = 22.
  ASSERT_EQ(d->classCount, 10);
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(d->classNames[i], names[i]) << i;
  EXPECT_EQ(v->spillColumn, 65);
  EXPECT_EQ(el(1)->classMask & 0xFFC00000u, C_TEXT);
}

// A control word and ".cm" split after the semicolon, while ".*" keeps the rest of its line. A tag
// is split from the text on both sides. The unknown ":zz." stays text, as does "<p>" until SDEL or
// DELIMS makes the angle brackets delimiters.
TEST_F(GmlTest, EachElementBecomesTagControlWordCommentOrText) {
  const struct {
    const char* line;
    const char* options;
    Lines after;
    uint32_t classes;  // of the first element
    char font;
  } cases[] = {
      {".cm x", "ALL", {".cm x"}, C_COMMENT, 'C'},
      {".CM x;y", "ALL", {".CM x;", "y"}, C_COMMENT, 'C'},
      {".* a;b", "ALL", {".* a;b"}, C_COMMENT, 'C'},
      {".sk 1;more", "ALL", {".sk 1;", "more"}, C_SCRIPT, 'S'},
      {".sk 1", "ALL NOSCR", {".sk 1"}, C_TEXT, 'R'},
      {":p.Hello", "ALL", {":p.", "Hello"}, C_MARKUP | C_STARTMARKUP | C_ENDMARKUP, 'M'},
      {"a :p.b", "ALL", {"a ", ":p.", "b"}, C_TEXT, 'R'},
      {":zz.x", "ALL", {":zz.x"}, C_TEXT, 'R'},
      {"<p>x", "ALL", {"<p>x"}, C_TEXT, 'R'},
      {"<p>x", "ALL SDEL", {"<p>", "x"}, C_MARKUP | C_STARTMARKUP | C_ENDMARKUP, 'M'},
      {"<p>x", "ALL DELIMS <>/", {"<p>", "x"}, C_MARKUP | C_STARTMARKUP | C_ENDMARKUP, 'M'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.options);
    parsers::forgetMarkupTables();
    ASSERT_EQ(parse({c.line}, c.options), 0);
    EXPECT_EQ(editortest::lines(d), c.after);
    EXPECT_EQ(el(1)->classMask & 0xFFC00000u, c.classes);
    EXPECT_EQ(el(1)->defaultFont, c.font);
  }
}

TEST_F(GmlTest, ATagGetsTheValuesOfItsTableEntryAndAnUnknownTagIsReported) {
  // The first two lines split into ":h1.", "Title", ":li." and "item", so el(3) is the li tag.
  ASSERT_EQ(parse({":h1.Title", ":li.item", ":zz."}), 0);
  EXPECT_EQ(el(1)->trueNumber, 1);
  EXPECT_EQ(el(1)->trueStep, 1);
  EXPECT_TRUE(el(1)->flags4 & F_ABSOLUTE);
  EXPECT_TRUE(el(1)->classMask & C_HEADER);
  EXPECT_TRUE(el(2)->classMask & C_HEADER);  // the heading's one line of text
  EXPECT_EQ(el(3)->classMask & (1u << 22), 1u << 22);  // li's extra class
  EXPECT_TRUE(shown(236, {"zz.", "QUILZVX.MKP"}));
}

// "one two" takes in "three four.", whose full stop makes "five" start anew. A stop before a
// closing parenthesis still ends the sentence, but the one that closes the symbol "&amp." does
// not. PARA joins across the stop with two blanks, NOSTOPS with one, and ".sk" keeps the texts
// around it apart.
TEST_F(GmlTest, FlowingTextJoinsIntoParagraphsUntilASentenceEnds) {
  const struct {
    Lines before;
    const char* options;
    Lines after;
  } cases[] = {
      {{":p.", "one two", "three four.", "five", ":ep."},
       "ALL",
       {":p.", "one two three four.", "five", ":ep."}},
      {{":p.", "one.", "two"}, "ALL PARA", {":p.", "one.  two"}},
      {{":p.", "see &amp.", "more"}, "ALL", {":p.", "see &amp. more"}},
      {{":p.", "one.", "two"}, "ALL NOSTOPS", {":p.", "one. two"}},
      {{":p.", "(quoted.)", "two"}, "ALL", {":p.", "(quoted.)", "two"}},
      {{":p.", "a", ".sk", "b"}, "ALL", {":p.", "a", ".sk", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before[1] + " " + c.options);
    parsers::forgetMarkupTables();
    ASSERT_EQ(parse(c.before, c.options), 0);
    EXPECT_EQ(editortest::lines(d), c.after);
  }
}

TEST_F(GmlTest, AnEmptyLineStaysAfterMarkupOrWhenNewAndGoesBetweenOldText) {
  ASSERT_EQ(parse({":p.", "", "a.", "", "b"}), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":p.", "", "a.", "", "b"}));
  at(1, 1);
  // To the second run these lines are old, so the empty line between the texts goes. "b" still
  // does not join, since "a." ends a sentence.
  ASSERT_EQ(run(v, "PRGML ALL"), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":p.", "", "a.", "b"}));
}

TEST_F(GmlTest, AJoinNeverPassesTheTextLimitAndLosesNoBytes) {
  // 2000 bytes, one blank and 498 of the 600 make a line of 2499. The other 102 become the next
  // line, and 498 + 102 = 600 shows that nothing is dropped.
  ASSERT_EQ(parse({":p.", std::string(2000, 'a'), std::string(600, 'b')}), 0);
  EXPECT_EQ(editortest::lines(d),
            (Lines{":p.", std::string(2000, 'a') + " " + std::string(498, 'b'),
                   std::string(102, 'b')}));
  EXPECT_TRUE(shown(202, {"1"}));
}

TEST_F(GmlTest, ALoneEndMarkerBecomesTheEndTagOfTheInnermostTag) {
  // The xmp entry has push Y, so the tag is on the stack when ":e." comes. The marker's "e" and
  // that name make ":exmp.".
  ASSERT_EQ(parse({":xmp.", "text", ":e."}), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":xmp.", "text", ":exmp."}));
  EXPECT_TRUE(el(3)->classMask & C_MARKUP);
}

TEST_F(GmlTest, TheFiftiethOpenTagEndsTheRun) {
  // No xmp is closed, so the fiftieth finds forty-nine open. The run stops with -3, lists those
  // forty-nine and repeats the code in message 204.
  Lines ls(50, ":xmp.");
  ASSERT_EQ(parse(ls), -3);
  auto log = logLines();
  auto has = [&](const std::string& line) {
    return std::count(log.begin(), log.end(), line);
  };
  EXPECT_EQ(has(msg(205)), 1);
  EXPECT_EQ(has(": xmp X"), 49);
  EXPECT_EQ(has(msg(204, {"-3"})), 1);
  // Forty-nine are allowed.
  parsers::forgetMarkupTables();
  EXPECT_EQ(parse(Lines(49, ":xmp.")), 0);
}

TEST_F(GmlTest, AListTemplateShowsTheLabelOrTheNumberOfItsAttribute) {
  // The first ul has no num, so its template falls back on the label Items; the second shows its
  // num, 3. Show lines are elements of their own after the tag, which makes them el(2) and el(5).
  ASSERT_EQ(parse({":ul.", "x", ":ul num=3.", "y"}), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":ul.", "[Items ul]", "x", ":ul num=3.", "[ul 3]", "y"}));
  EXPECT_EQ(el(2)->flags2 & ELEM2_SHOWKIND, ELEM2_SHOWOTHER);
  EXPECT_TRUE(el(2)->classMask & C_REPRESENT);
  EXPECT_EQ(el(5)->classMask & (3u << 21), 3u << 21);
  // A second run replaces the show lines instead of adding more.
  at(1, 1);
  ASSERT_EQ(run(v, "PRGML ALL"), 0);
  EXPECT_EQ(editortest::lines(d).size(), 6u);
  ASSERT_EQ(run(v, "PRGML ALL NOREP"), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":ul.", "x", ":ul num=3.", "y"}));
}

TEST_F(GmlTest, ATagWhoseAttributesRunOnContinuesOverTheNextElement) {
  // ":ul" lacks its closing period, so "num=4." is read as attributes, not as text. The
  // continuation gets a leading blank, and only the element where the tag ends carries
  // C_ENDMARKUP.
  ASSERT_EQ(parse({":ul", "num=4.", "text"}, "ALL NOREP"), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":ul", " num=4.", "text"}));
  EXPECT_EQ(el(1)->classMask & (C_MARKUP | C_ENDMARKUP), C_MARKUP);
  EXPECT_EQ(el(2)->classMask & (C_MARKUP | C_ENDMARKUP), C_MARKUP | C_ENDMARKUP);
  EXPECT_TRUE(el(3)->classMask & C_TEXT);
}

TEST_F(GmlTest, TestReportsEndTagsThatDoNotMatchAndTagsLeftOpen) {
  // ":ep." does not close xmp, so the one mistake gives two messages: the mismatch, and xmp left
  // open at the end. The return code stays 0.
  ASSERT_EQ(parse({":xmp.", "text", ":ep."}, "ALL TEST"), 0);
  auto log = logLines();
  auto has = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  EXPECT_TRUE(has(msg(200, {"e", "p", "xmp"})));
  EXPECT_TRUE(has(msg(203, {"xmp"})));
}

TEST_F(GmlTest, AReadOnlyViewIsParsedAndStaysReadOnly) {
  doc({":p.text"});
  v->viewFlags |= VIEW_READONLY;
  at(1, 1);
  ASSERT_EQ(run(v, "PRGML ALL"), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":p.", "text"}));
  EXPECT_TRUE(v->viewFlags & VIEW_READONLY);
}

TEST_F(GmlTest, OneParsesTheMarkupUnitAroundTheCursor) {
  ASSERT_EQ(parse({"a.", "b."}, "ALL"), 0);
  // Both lines get unparsed tags after the whole parse. If ONE went beyond the unit at the cursor,
  // ":p.y" in element 1 would be split as well.
  ASSERT_GE(lexputtext(":p.x", v, el(2), 0, 1), 0);
  ASSERT_GE(lexputtext(":p.y", v, el(1), 0, 1), 0);
  at(2, 1);
  uint64_t before = parsers::gmlElementsHandled();
  ASSERT_EQ(run(v, "PRGML ONE"), 0);
  EXPECT_EQ(parsers::gmlElementsHandled() - before, 2u);  // the tag and the piece split off
  EXPECT_EQ(editortest::lines(d), (Lines{":p.y", ":p.", "x"}));
  EXPECT_EQ(v->currentElement, el(2));
}

// The return code tells what was refused: -1 an option, -2 the markup table, -4 the symbol file,
// -8 a second #CLASSES line. Where b follows p, b is the entry named, as entries have to be in
// ascending order.
TEST_F(GmlTest, BadOptionsAndTablesAreRefused) {
  const struct {
    const char* table;  // null: the test's table
    const char* options;
    int rc;
    int message;
    std::vector<std::string> inserts;
  } cases[] = {
      {nullptr, "LIST", 0, 233, {}},
      {nullptr, "DELIMS ab", -1, 235, {"ab"}},
      {nullptr, "ALL ONE", -1, 238, {"ALL ONE", "PRGML"}},
      {nullptr, "SIDEWAYS", -1, 6, {"SIDEWAYS", "PRGML"}},
      {nullptr, "MARKUP NONE", -2, 39, {"NONE.MKP"}},
      {nullptr, "SYMBOL NONE", -4, 39, {"NONE.SYM"}},
      {nullptr, "REFRESH", -2, 39, {""}},
      {"p X M R N N N\nb X M R N N N\n", "ALL", -2, 101, {"b", "QUILGML.MKP"}},
      {"#CLASSES A\n#CLASSES B\n", "ALL", -8, 375, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    parsers::forgetMarkupTables();
    writeFile("QUILGML.MKP", c.table ? c.table : kTable);
    EXPECT_EQ(parse({"x"}, c.options), c.rc);
    EXPECT_TRUE(shown(c.message, c.inserts));
  }
}

TEST_F(GmlTest, ListNamesTheLoadedTablesAndRefreshReadsOneAgain) {
  ASSERT_EQ(parse({"x"}), 0);
  logLines();
  EXPECT_EQ(run(v, "PRGML LIST"), 0);
  auto log = logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], msg(234));
  EXPECT_EQ(log.back(), "QUILZVX.MKP");
  writeFile("QUILGML.MKP", "zz X M R N N N 0 0 0 0 0 0 0 0 0 0 - N\n");
  EXPECT_EQ(run(v, "PRGML REFRESH"), 0);
  EXPECT_TRUE(shown(232, {"QUILZVX.MKP"}));
  ASSERT_EQ(run(v, "PRGML ALL"), 0);
  EXPECT_EQ(el(1)->classMask & C_TEXT, C_TEXT);
}

TEST_F(GmlTest, TypedShortFormsBecomeTheirTagAndItsEndTag) {
  ASSERT_EQ(parse({":p.", "x"}), 0);
  liveParser("PRGML");
  // The table entry for the short form names hp1, so it turns into ":hp1." and the closing quote
  // into ":ehp1.". These tags split the typed line into five elements.
  type(2, "a \"bbold\" c", parsers::gmlElementsHandled);
  std::string all;
  for (const std::string& l : editortest::lines(d)) all += l + "|";
  EXPECT_EQ(all, ":p.|a |:hp1.|bold|:ehp1.| c|");
  // ALL expands nothing.
  ASSERT_GE(lexputtext("\"bx", v, el(2), 0, 1), 0);
  at(1, 1);
  ASSERT_EQ(run(v, "PRGML ALL"), 0);
  EXPECT_EQ(text(el(2)), "\"bx");
}

TEST_F(GmlTest, AKeystrokeReparsesOnlyItsParagraph) {
  Lines ls;
  for (int i = 0; i < 100; ++i) {
    ls.push_back(":p.");
    ls.push_back("line " + std::to_string(i) + ".");
  }
  ASSERT_EQ(parse(ls), 0);
  ASSERT_EQ(editortest::lines(d).size(), 200u);
  liveParser("PRGML");
  EXPECT_EQ(type(100, "line fifty.", parsers::gmlElementsHandled, 3), 2u);
  EXPECT_EQ(v->currentElement, el(100));
  // Typing a tag into a line splits it; the pieces the split makes are not parsed again.
  EXPECT_LE(type(100, "line :p.x", parsers::gmlElementsHandled, 3), 4u);
  EXPECT_EQ(text(el(100)), "line ");
  EXPECT_EQ(text(el(101)), ":p.");
  EXPECT_EQ(text(el(102)), "x");
}

}  // namespace

namespace {

TEST_F(GmlTest, ANewLineThatStartsWithABlankStartsAParagraph) {
  // Typed lines are new: a leading blank begins a paragraph of its own in text-taking mode,
  // where an old flowing line with one is joined.
  ASSERT_EQ(parse({":p.", "one two", " three"}), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":p.", "one two", " three"}));
  EXPECT_FALSE(el(3)->flags4 & F_FLOW);
}

TEST_F(GmlTest, ShowLinesAreMadeAgainNotAddedWhenATagLineIsTyped) {
  ASSERT_EQ(parse({":ul.", "x"}), 0);
  ASSERT_EQ(editortest::lines(d), (Lines{":ul.", "[Items ul]", "x"}));
  liveParser("PRGML");
  // Writing the same text again still makes the live parse handle the tag, so the old show line
  // has to go when the new one is made.
  type(1, ":ul.", parsers::gmlElementsHandled, 3);
  EXPECT_EQ(editortest::lines(d), (Lines{":ul.", "[Items ul]", "x"}));
}

TEST_F(GmlTest, AViewComesBackToItsShowLineOrToTheTextItsLineWasJoinedTo) {
  ASSERT_EQ(parse({":ul.", "x"}), 0);
  at(2, 3);
  ASSERT_EQ(run(v, "PRGML"), 0);
  ASSERT_EQ(editortest::lines(d), (Lines{":ul.", "[Items ul]", "x"}));
  EXPECT_EQ(v->currentElement, el(2));
  EXPECT_EQ(v->cursorColumn, 3);

  ASSERT_EQ(parse({":p.", "one.", "two"}), 0);
  // Column 2 of "two" is the "w". After the join it follows the four characters of "one." and two
  // blanks: 4 + 2 + 2 = 8.
  at(3, 2);
  ASSERT_EQ(run(v, "PRGML PARA"), 0);
  ASSERT_EQ(editortest::lines(d), (Lines{":p.", "one.  two"}));
  EXPECT_EQ(v->currentElement, el(2));
  EXPECT_EQ(v->cursorColumn, 8);  // still on the "w"
}

TEST_F(GmlTest, AnEndTagsListTemplateReadsTheAttributesOfTheTagBeforeIt) {
  // Replaces the table before the first command reads it. ":eol." has no attributes itself: its
  // template takes num=3 from the ":ol" tag, so the label End is not used.
  writeFile("QUILGML.MKP",
            "eol X M ? Y N N 0 0 0 0 0 0 0 0 0 0 {LIST,num,End,1} N\n"
            "ol  M M R N Y N 0 0 1 0 0 0 0 0 1 0 - N\n");
  ASSERT_EQ(parse({":ol num=3.", "x", ":eol."}), 0);
  EXPECT_EQ(editortest::lines(d), (Lines{":ol num=3.", "x", "[eol 3]", ":eol."}));
}

TEST_F(GmlTest, AControlWordOrCommentEndingAtASemicolonLetTheTextAfterItFlowOn) {
  // A ".*" comment is never split, but its ";" still decides as the split position does.
  const struct {
    const char* line;
    bool flows;  // the text line after it
  } cases[] = {
      {".sk 1;", true},
      {".sk 1", false},
      {".* a; b", true},
      {".* a b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    parsers::forgetMarkupTables();
    ASSERT_EQ(parse({c.line, "text"}), 0);
    ASSERT_EQ(editortest::lines(d), (Lines{c.line, "text"}));
    // The lines come out unchanged in each case, so only this flag shows whether the text may flow
    // on.
    EXPECT_EQ((el(2)->flags4 & F_FLOW) != 0, c.flows);
  }
}

TEST_F(GmlTest, UnderRigidAFlowingLineThatGoesOnWithATagJoinsIt) {
  const struct {
    bool flows;  // the second line
    Lines after;
  } cases[] = {
      {true, {":ul num=4.", "text"}},
      {false, {":ul", " num=4.", "text"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flows);
    parsers::forgetMarkupTables();
    doc({":ul", "num=4.", "text"});
    // The flag is set by hand because a line just loaded does not carry it. With it, RIGID joins
    // "num=4." to ":ul"; without it, the line stays apart.
    if (c.flows) el(2)->flags4 |= F_FLOW;
    at(3, 2);
    ASSERT_EQ(run(v, "PRGML ALL NOREP RIGID"), 0);
    EXPECT_EQ(editortest::lines(d), c.after);
    EXPECT_EQ(el(1)->classMask & (C_MARKUP | C_STARTMARKUP), C_MARKUP | C_STARTMARKUP);
    // The last line is "text", so the one before it ends the tag: el(1) when joined, el(2) when
    // not.
    EXPECT_TRUE(el(int(c.after.size()) - 1)->classMask & C_ENDMARKUP);
  }
}

}  // namespace
