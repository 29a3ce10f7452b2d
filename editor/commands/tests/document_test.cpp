// Documents: creation, numbering, the circular chain and the document defaults.
#include "editor_fixture.h"
#include "commands/defaults.h"

#include <cstring>
#include <set>

using namespace editortest;

namespace {
class DocumentTest : public EditorTest {};

std::vector<uint32_t> chainNumbers() {
  std::vector<uint32_t> out;
  Document* first = rp->currentDocument;
  if (!first) return out;
  // Start at the lowest number so that the order can be checked.
  Document* lowest = first;
  for (Document* d = first->next; d != first; d = d->next)
    if (d->docNum < lowest->docNum) lowest = d;
  Document* d = lowest;
  do {
    out.push_back(d->docNum);
    d = d->next;
  } while (d != lowest);
  return out;
}
}  // namespace

TEST_F(DocumentTest, NewDocumentHoldsOnlyTheSentinelAndItsCreationValues) {
  DocView* v = make();
  Document* d = v->document;
  ASSERT_NE(d->top, nullptr);
  EXPECT_EQ(text(d->top), "(Empty)");
  EXPECT_EQ(d->top->flags & ELEM_TOP, ELEM_TOP);
  EXPECT_EQ(d->top->next, nullptr);
  EXPECT_EQ(d->top->prev, nullptr);
  EXPECT_EQ(d->bottom, d->top);
  EXPECT_EQ(d->elementCount, 0);
  // AUTOCHECK comes on with the document defaults' SET lines.
  EXPECT_EQ(d->docOptions, DOC_NOELEMENTS | DOC_AUTOCHECK | DOC_AUTOSYMBOLS | DOC_CREATED);
  EXPECT_EQ(d->docOptions3, DOC3_PREFIXASCENDING);
  EXPECT_EQ(d->docOptions4 & DOC4_FILTERS, DOC4_FILTERS);
  EXPECT_EQ(d->profileStages, 0x1Du);
  EXPECT_EQ(d->lineBreakMode, 3);  // UNIX: a new file gets LF line ends
  EXPECT_EQ(d->autosaveIdleSeconds, 2);
  EXPECT_EQ(d->autosaveCount, 50);
  EXPECT_EQ(d->autosaveMinutes, 5);
  EXPECT_NEAR(d->autosaveDeadline, lextime() + 300, 2);
  EXPECT_EQ(d->textLimit, 2499);
  EXPECT_EQ(d->limitError, 0);
  EXPECT_EQ(d->prefixModulus, 1);
  EXPECT_EQ(d->tabInterval, 8);
  EXPECT_EQ(d->classCount, 1);
  EXPECT_STREQ(d->classNames[0], "DATA");
  EXPECT_STREQ(d->docType, " ");
  EXPECT_STREQ(d->profileName, "");
  EXPECT_STREQ(d->parserName, "");
  EXPECT_STREQ(d->gmlFonts, "ABCEIJMQRSTX-!");
  EXPECT_EQ(d->padCharacter, ' ');
  EXPECT_EQ(d->layoutGeneration, 1);
  EXPECT_EQ(d->findHistorySize, 10);
  EXPECT_EQ(d->root, rp);
  EXPECT_NE(d->workspace, nullptr);
  EXPECT_NE(d->accessSemaphore, nullptr);
  // Every key acts as itself unless the default key lines gave it a command (0) or a primitive.
  for (int i = 0; i < LEX_KEYS; ++i) {
    ASSERT_TRUE(d->keyActions[i] == i || d->keyActions[i] == 0 || d->keyActions[i] >= 864) << i;
    ASSERT_EQ(d->prefixKeyActions[i], i);
  }
  // Word characters: the code page's letters, the digits and 0x90, 0xE1.
  for (int c : {int('a'), int('Z'), int('0'), int('9'), 0x90, 0xE1, 0xE9, 0xC9}) EXPECT_TRUE(d->wordCharacters[c]) << c;
  for (int c : {int(' '), int('-'), int('.'), int('_'), 0xD7}) EXPECT_FALSE(d->wordCharacters[c]) << c;
  // The first view: number 1, the sentinel current, insert mode on, cursor at column 1.
  EXPECT_EQ(d->views, v);
  EXPECT_EQ(v->next, nullptr);
  EXPECT_EQ(v->viewNum, 1u);
  EXPECT_EQ(d->lastViewNumber, 1);
  EXPECT_EQ(v->currentElement, d->top);
  EXPECT_EQ(v->cursorColumn, 1);
  EXPECT_TRUE(v->entryFlags & 0x40);
  EXPECT_EQ(v->window, nullptr);
  EXPECT_EQ(rp->currentDocument, d);
}

TEST_F(DocumentTest, DocumentsAreNumberedInOneAscendingCircularChain) {
  uint32_t base = rp->lastDocumentNumber;
  DocView* a = make({}, "a");
  DocView* b = make({}, "b");
  DocView* c = make({}, "c");
  EXPECT_EQ(a->document->docNum, base + 1);
  EXPECT_EQ(b->document->docNum, base + 2);
  EXPECT_EQ(c->document->docNum, base + 3);
  EXPECT_EQ(a->document->next, b->document);
  EXPECT_EQ(b->document->next, c->document);
  EXPECT_EQ(rp->currentDocument, c->document);
  auto numbers = chainNumbers();
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(std::set<uint32_t>(numbers.begin(), numbers.end()).size(), numbers.size());

  // A document made after others were freed still takes the next higher number, and goes
  // after the highest one.
  dropDocument(c->document);
  made.pop_back();
  dropDocument(a->document);
  made.erase(made.begin());
  rp->currentDocument = b->document;
  DocView* d = make({}, "d");
  EXPECT_EQ(d->document->docNum, base + 4);
  EXPECT_EQ(b->document->next, d->document);
  numbers = chainNumbers();
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
}

TEST_F(DocumentTest, DocumentDefaultsDropShowElementsAndResetTextElements) {
  DocView* v = make({"one", "two", "three"});
  Document* d = v->document;
  Element* two = elementAt(d, 2);
  // A message line after "two", and a parsed look on "one".
  ASSERT_EQ(lexinsert2("a message", v, two, 0, nullptr, 1), 0);
  two->next->flags2 |= ELEM2_SHOWMSG;
  Element* one = elementAt(d, 1);
  ASSERT_EQ(lexfont2("AAB", v, one), 0);
  one->classMask = 0x40000000u;
  one->formatLevel = 3;
  one->flags4 = 0x7;
  d->classCount = 2;
  d->classNames[1] = lexstrdup("CODE");
  std::free(d->gmlFonts);
  d->gmlFonts = lexstrdup("AB");
  d->keyActions[300] = 5;
  d->tabInterval = 3;

  lexdocdefaults(v, 0);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(d->elementCount, 3);
  for (Element* e = d->top->next; e; e = e->next) {
    EXPECT_EQ(e->classMask, 0x80000000u);
    EXPECT_EQ(e->fonts.length, 0u);
    EXPECT_EQ(e->defaultFont, '!');
    EXPECT_EQ(e->formatLevel, 0);
    EXPECT_EQ(e->flags4, 0u);
  }
  EXPECT_EQ(d->classCount, 1);
  EXPECT_STREQ(d->classNames[0], "DATA");
  EXPECT_EQ(d->classNames[1], nullptr);
  EXPECT_STREQ(d->gmlFonts, "ABCEIJMQRSTX-!");
  EXPECT_EQ(d->keyActions[300], 300);
  EXPECT_EQ(d->tabInterval, 8);
  EXPECT_EQ(d->limitError, 0);
}

TEST_F(DocumentTest, DefaultSettingLinesAreTheDocumentDefaults) {
  size_t n = 0, k = 0;
  const char* const* s = lexdefaultsettings(&n);
  const char* const* keys = lexdefaultkeys(&k);
  ASSERT_EQ(n, 30u);
  EXPECT_STREQ(s[0], "SYNONYM./ FIND EMPHASIS ANY ");
  EXPECT_STREQ(s[10], "SYNONYM.BOTTOM 3 BOTTOM");
  EXPECT_STREQ(s[29], "NOBLANKS ON");
  ASSERT_EQ(k, 101u);
  EXPECT_STREQ(keys[0], "ACTION.F2 OPENCLOSE");
  EXPECT_STREQ(keys[100], "ACTION.DEL DELETE2");
}

TEST_F(DocumentTest, AutosaveWithoutANameShowsMessage155AndSavesNothing) {
  DocView* v = make({"x"});
  Document* d = v->document;
  d->changeCount = 7;
  EXPECT_EQ(lexautosave(d), 0);
  EXPECT_NE(takeMacroLog().find("no autosave name"), std::string::npos);
  EXPECT_EQ(d->changeCount, 7);

  // With a name but no SAVE command yet: the save fails, the document stays as changed as it
  // was and the deadline moves on.
  d->autoName = lexstrdup("/tmp/auto name.sav");
  d->autosaveDeadline = 0;
  EXPECT_EQ(lexautosave(d), 0);
  EXPECT_EQ(d->changeCount, 7);
  EXPECT_EQ(d->autosaveChangeBase, 7);
  EXPECT_FALSE(v->viewFlags & VIEW_READONLY);
  EXPECT_FALSE(d->docOptions & DOC_AUTOSAVING);
  EXPECT_NEAR(d->autosaveDeadline, lextime() + 300, 2);
  std::string log = takeMacroLog();
  EXPECT_NE(log.find("Autosaving /tmp/auto name.sav"), std::string::npos) << log;
  EXPECT_NE(log.find("Autosave failed with return code -"), std::string::npos) << log;
}
