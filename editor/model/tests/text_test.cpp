// Element texts and fonts: the text limit rules, font strings, padding, display text and true
// numbers.
#include "editor_fixture.h"

#include <cstring>
#include <string>

using namespace editortest;

namespace {
class TextTest : public EditorTest {};

std::string withTrailingBlanks(size_t text, size_t blanks) {
  return std::string(text, 'a') + std::string(blanks, ' ');
}
}  // namespace

TEST_F(TextTest, LimitErrorRulesKeepTruncateOrRefuse) {
  struct Case {
    std::string text;
    int textLimit;
    int limitError;  // 0 CANCEL, 1 TRUNCATE, 2 IGNORE
    int result;
    size_t stored;
    int lastLimit;
  } cases[] = {
      {std::string(3000, 'x'), 2499, 2, 11, 2499, 2},  // IGNORE cuts at 2499
      {std::string(2600, 'x'), 80, 1, 11, 80, 2},      // TRUNCATE cuts at the document limit
      {std::string(2600, 'x'), 80, 0, -6, 5, 3},       // CANCEL refuses: the old text stays
      {std::string(100, 'x'), 80, 2, 10, 100, 1},      // IGNORE keeps a text within 2499
      {std::string(3000, 'x'), 2499, 0, -6, 5, 3},
      {std::string(80, 'x'), 80, 0, 0, 80, 0},         // at the limit
      {withTrailingBlanks(70, 30), 80, 0, 0, 80, 0},   // only blanks beyond: dropped silently
      {withTrailingBlanks(2400, 700), 2499, 0, 0, 2499, 0},
      {withTrailingBlanks(85, 30), 80, 1, 11, 80, 2},
  };
  for (const auto& c : cases) {
    DocView* v = make({"start"});
    Document* d = v->document;
    d->textLimit = static_cast<uint16_t>(c.textLimit);
    d->limitError = static_cast<int16_t>(c.limitError);
    Element* e = elementAt(d, 1);
    takeMacroLog();
    EXPECT_EQ(lexputtext(c.text.c_str(), v, e, 0, 0), c.result) << c.text.size() << " " << c.textLimit;
    EXPECT_EQ(e->text.length, c.stored);
    EXPECT_EQ(d->lastLimitResult, c.lastLimit);
    EXPECT_LE(e->text.length, 2499u);
    std::string log = takeMacroLog();
    if (c.result == -6) {
      EXPECT_EQ(text(e), "start");
      EXPECT_NE(log.find("text limit"), std::string::npos) << log;  // message 231
    } else {
      EXPECT_EQ(text(e), c.text.substr(0, c.stored));
      EXPECT_EQ(log.find("text limit"), std::string::npos);
    }
  }
}

TEST_F(TextTest, ReadOnlyViewsRefuseUnlessForcedAndReadOnlyFilesAlways) {
  DocView* v = make({"old"});
  Element* e = elementAt(v->document, 1);
  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(lexputtext("new", v, e, 0, 0), -5);
  EXPECT_EQ(lexputtext("forced", v, e, 1, 0), 0);
  v->viewFlags |= VIEW_READONLYFILE;
  EXPECT_EQ(lexputtext("never", v, e, 1, 0), -5);
  EXPECT_EQ(text(e), "forced");
}

TEST_F(TextTest, TextChangesKeepCursorLongestTextAndWidestLineInStep) {
  DocView* v = make({"abcdefghij", "xy"});
  Document* d = v->document;
  Element* e = elementAt(d, 1);
  v->currentElement = e;
  v->cursorPosition = 9;
  v->widestLine = 10;
  ASSERT_EQ(lexputtext("abc", v, e, 0, 0), 0);
  EXPECT_EQ(v->cursorPosition, 4);
  EXPECT_TRUE(v->viewFlags3 & 0x01);  // the widest line shrank: recompute
  EXPECT_EQ(d->longestText, 10);
  updatemaxwidth(v);
  EXPECT_EQ(v->widestLine, 3);
  ASSERT_EQ(lexputtext(std::string(40, 'z').c_str(), v, elementAt(d, 2), 0, 0), 0);
  EXPECT_EQ(v->widestLine, 40);
  EXPECT_EQ(d->longestText, 40);

  // SET CONTENT resets the font string when the length changes, not otherwise.
  ASSERT_EQ(lexfont2("ABC", v, e), 0);
  ASSERT_EQ(lexsettext("xyz", v, e), 0);
  EXPECT_EQ(fonts(e), "ABC");
  ASSERT_EQ(lexsettext("wxyz", v, e), 0);
  EXPECT_EQ(fonts(e), "");
}

TEST_F(TextTest, FontStrings) {
  DocView* v = make({"hello"});
  Element* e = elementAt(v->document, 1);
  struct Case {
    const char* fonts;
    int result;
    const char* stored;
  } cases[] = {
      {"AABBC", 0, "AABBC"},
      {"!!!!!", 0, ""},  // only the default letter: stored empty
      {"!!AB!", 0, "!!AB!"},
      {"AAB", -2, "!!AB!"},  // wrong length: refused, the old string stays
      {"AAAAAAAA", -2, "!!AB!"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    takeMacroLog();
    EXPECT_EQ(lexfont2(c.fonts, v, e), c.result) << c.fonts;
    EXPECT_EQ(fonts(e), c.stored) << c.fonts;
    std::string log = takeMacroLog();
    if (c.result == -2) {
      EXPECT_NE(log.find("font string has " + std::to_string(std::strlen(c.fonts)) +
                         " characters but the text has 5"),
                std::string::npos)
          << log;  // message 165 with the two lengths
    }
  }
  // lexputfont cuts a font string to the limit before storing it.
  v->document->textLimit = 3;
  v->document->limitError = 1;
  ASSERT_EQ(lexputtext("abcdef", v, e, 0, 0), 11);
  EXPECT_EQ(lexputfont("abc", "ABCDEF", v, e), 0);
  EXPECT_EQ(fonts(e), "ABC");
}

TEST_F(TextTest, PaddingAppendsPadCharactersToTheColumn) {
  DocView* v = make({"0123456789"});
  Document* d = v->document;
  Element* e = elementAt(d, 1);
  EXPECT_EQ(lexepad(v, e, 8), 0);
  EXPECT_EQ(text(e), "0123456789");
  d->padCharacter = '.';
  ASSERT_EQ(lexfont2("AAAAAAAAAA", v, e), 0);
  EXPECT_EQ(lexepad(v, e, 15), 0);
  EXPECT_EQ(text(e), "0123456789.....");
  EXPECT_EQ(fonts(e).size(), 15u);
  EXPECT_EQ(fonts(e).substr(0, 10), "AAAAAAAAAA");
  // TRUNCATE refuses padding past the limit and records it.
  d->textLimit = 20;
  d->limitError = 1;
  EXPECT_EQ(lexepad(v, e, 25), 11);
  EXPECT_EQ(d->lastLimitResult, 2);
  EXPECT_EQ(e->text.length, 15u);
  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(lexepad(v, e, 18), -5);
}

TEST_F(TextTest, DisplayTextExpandsTabsByTheTabStops) {
  DocView* v = make({"ab\tc", "\tx\ty", "plain"});
  Document* d = v->document;
  struct Case {
    int element;
    std::vector<int> stops;  // none: TABS EVERY interval
    int interval;
    const char* shown;
  } cases[] = {
      {1, {}, 8, "ab      c"},   // a tab at column 3 is six blanks
      {2, {}, 8, "        x       y"},
      {2, {}, 4, "    x   y"},
      {2, {5, 12}, 8, "    x      y"},
      {1, {2, 6}, 3, "ab   c"},
      {3, {}, 8, "plain"},
  };
  char shown[8193], shownFonts[8193];
  int d2t[8193], t2d[2501];
  for (const auto& c : cases) {
    std::free(d->tabStops);
    d->tabStops = nullptr;
    if (!c.stops.empty()) {
      d->tabStops = static_cast<int32_t*>(std::calloc(c.stops.size() + 1, sizeof(int32_t)));
      d->tabStops[0] = static_cast<int32_t>(c.stops.size());
      for (size_t i = 0; i < c.stops.size(); ++i) d->tabStops[i + 1] = c.stops[i];
    }
    d->tabInterval = c.interval;
    Element* e = elementAt(d, c.element);
    tabwidth(d, e);
    v->viewFlags |= VIEW_EXPANDTABS;
    int n = 0;
    int differs = displaytext(v, e, &n, 0, shown, shownFonts, d2t, t2d);
    EXPECT_EQ(std::string(shown, n), c.shown) << c.element << " " << c.interval;
    EXPECT_EQ(differs, std::strchr(lexstrc(e->text), '\t') ? 1 : 0);
    EXPECT_EQ(e->displayWidth, n);
    EXPECT_EQ(t2d[e->text.length], n);
    EXPECT_EQ(d2t[n], static_cast<int>(e->text.length));
    // Every shown column maps back to the text position it comes from and forth to its start.
    for (int col = 0; col < n; ++col) EXPECT_LE(t2d[d2t[col]], col);
    EXPECT_EQ(tabcollapsepos(d, e, tabexpandpos(d, e, e->text.length)), static_cast<int>(e->text.length));
    // Without EXPANDTABS the stored text is shown.
    v->viewFlags &= ~VIEW_EXPANDTABS;
    displaytext(v, e, &n, 0, shown, nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(shown, n), text(e));
  }
}

TEST_F(TextTest, DisplayTextWritesOutSymbolsForTheRawText) {
  DocView* v = make({"a<b"});
  Document* d = v->document;
  Element* e = elementAt(d, 1);
  ASSERT_EQ(lexfont2("!S!", v, e), 0);
  auto* s = static_cast<SymbolEntry*>(std::calloc(1, sizeof(SymbolEntry)));
  s->name = lexstrdup("&lt.");
  s->character = '<';
  s->attr1 = 'S';
  s->attr2 = ' ';
  d->symbolList = s;
  d->symbolTable = static_cast<SymbolEntry**>(std::calloc(256, sizeof(SymbolEntry*)));
  d->symbolTable['<'] = s;
  d->symbolStarts = static_cast<uint8_t*>(std::calloc(256, 1));
  d->symbolStarts['&'] = 1;
  v->viewFlags |= VIEW_FORMATTER;
  char raw[2501];
  int n = lexrawtext(v, e, raw, sizeof raw);
  EXPECT_EQ(std::string(raw, n), "a&lt.b");
  EXPECT_EQ(v->viewFlags & VIEW_RAWTEXT, 0);  // restored

  // SUBSTITUTE turns the name back into its character with the symbol's font letter.
  ASSERT_EQ(lexputtext("x&lt.y", v, e, 0, 0), 0);
  lexstrfree(e->fonts);
  v->currentElement = e;
  EXPECT_EQ(lexsubst(v, ""), 0);
  EXPECT_EQ(text(e), "x<y");
  EXPECT_EQ(fonts(e), "!S!");
  EXPECT_EQ(lexsubst(v, ""), 2);  // nothing more to replace
  EXPECT_EQ(lexsubst(v, "bad"), -2);
}

TEST_F(TextTest, TrueNumbersAddStepsBackToAnAbsoluteElement) {
  DocView* v = make({"a", "b", "c", "d"});
  Document* d = v->document;
  Element* a = elementAt(d, 1);
  Element* b = elementAt(d, 2);
  Element* c = elementAt(d, 3);
  Element* e4 = elementAt(d, 4);
  a->flags4 = 0x01;  // absolute 10
  a->trueNumber = 10;
  a->flags4 |= 0x02;  // and 5 after it
  a->trueStep = 5;
  c->flags4 = 0x04;  // 2 before it
  c->trueNumber = 2;
  EXPECT_EQ(lextrue2(v, a), 10);
  EXPECT_EQ(lextrue2(v, b), 15);
  EXPECT_EQ(lextrue2(v, c), 17);
  EXPECT_EQ(lextrue2(v, e4), 17);  // the step before c counts for what follows too
  a->flags4 = 0;
  EXPECT_EQ(lextrue2(v, c), 2);  // no absolute element: the sum up to the sentinel
  takeMacroLog();
  EXPECT_EQ(lextrue2(v, d->top), 0);
  EXPECT_NE(takeMacroLog().find("LEXTRUE"), std::string::npos);  // message 142
}
