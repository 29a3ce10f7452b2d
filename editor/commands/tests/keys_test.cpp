// Key names and numbers, action definitions, the key dispatch, PRIMITIVE, KEYREAD and LINEREAD.
#include "command_fixture.h"

#include "commands/keys.h"
#include "screen/screen.h"
#include "recording_text_window.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
using commandtest::CommandTest;

struct PrimCall {
  int operation, value;
};
std::vector<PrimCall> g_prims;

class KeysTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_prims.clear();
    commandhooks.primitive = [](DocView*, int operation, int value) {
      g_prims.push_back({operation, value});
      return 0;
    };
  }
  void TearDown() override {
    commandhooks.primitive = nullptr;
    commandhooks.keyRead = nullptr;
    commandhooks.lineRead = nullptr;
    CommandTest::TearDown();
  }
  static int key(const char* name) { return keynumber(name, 0); }
  // A document made as the fixture makes it, with what its defaults logged forgotten.
  DocView* fresh(std::initializer_list<std::string> ls = {}, const char* name = "test") {
    DocView* v = make(ls, name);
    logLines();
    return v;
  }
};

TEST_F(KeysTest, KeyNamesAndNumbersFollowTheNumbering) {
  struct Name {
    int key;
    const char* name;
    const char* display;
  } names[] = {
      {32, "032", "032"},     {97, "a", "a"},           {256, "A", "A"},
      {291, "9", "9"},        {748, "C-A-F1", "Ctrl+Alt+F1"},
      {560, "C-A", "Ctrl+A"}, {307, "ENTER", "Enter"}, {605, "C-F10", "Ctrl+F10"},
      {256 + 76 * 7 + 75, "C-A-S-BUTTON3UP", "Ctrl+Alt+Shift+BUTTON3UP"},
  };
  char buffer[KEY_NAME_MAX];
  for (const Name& n : names) {
    EXPECT_EQ(keyname(buffer, n.key, 0), 0) << n.key;
    EXPECT_STREQ(buffer, n.name) << n.key;
    EXPECT_EQ(keyname(buffer, n.key, 1), 0) << n.key;
    EXPECT_STREQ(buffer, n.display) << n.key;
  }
  for (int bad : {0, -1, 864, 5000}) {
    EXPECT_EQ(keyname(buffer, bad, 0), -1) << bad;
    EXPECT_STREQ(buffer, "") << bad;
  }

  struct Number {
    const char* text;
    int display;
    int key;
  } numbers[] = {
      {"C-A", 0, 560},        {"c-a", 0, 560},      {"C-F10", 0, 605},   {"X41", 0, 65},
      {"x7e", 0, 126},        {"a", 0, 97},         {"032", 0, 32},      {"C-A-F1", 0, 748},
      {"ENTER", 0, 307},      {"s-enter", 0, 256 + 76 + 36 + 15},            {"A-1", 0, 256 + 152 + 27},
      {"Ctrl+Alt+F1", 1, 748}, {"ctrl+a", 1, 560},  {"Page up", 1, 310},
      {"S-A", 0, -1},         {"A-F4", 0, -1},      {"F10", 0, -1},      {"A-F10", 0, -1},
      {"Q-A", 0, -1},         {"C-", 0, -1},        {"NOSUCHKEY", 0, -1}, {"X1G", 0, -1},
      {"999", 0, -1},         {"X400", 0, -1},      {"Shift+A", 1, -1},  {"Meta+A", 1, -1},
      {"C-A-", 0, -1},        {"", 0, -1},
  };
  for (const Number& n : numbers) EXPECT_EQ(keynumber(n.text, n.display), n.key) << n.text;

  // Every named key gives its own number back (a plain letter or digit reads as its character).
  for (int k = 256; k < LEX_KEYS; ++k) {
    ASSERT_EQ(keyname(buffer, k, 0), 0);
    if (std::strlen(buffer) == 1) continue;
    int back = keynumber(buffer, 0);
    EXPECT_TRUE(back == k || back == -1) << buffer;
  }
}

TEST_F(KeysTest, ActionDefinitionsSetTheTables) {
  DocView* v = fresh({"one"});
  Document* d = v->document;
  int up = key("F5");
  struct Case {
    const char* definition;
    int rc;
    int value;
  } cases[] = {
      {"PRIMITIVE CURSORUP", 0, 870},
      {"primitive cursorup extra", 0, 870},
      {"PRIMITIVE INSERTCHAR X41", 0, 1441},
      {"PRIMITIVE REPLACECHAR a", 0, 1120 + 'a'},
      {"PRIMITIVE CHAR 032", 0, 1632 + 32},
      {"PRIMITIVE INSERTCHAR 'abc'", 0, 0},
      {"PRIMITIVE NOSUCH", -1, 0},
      {"PRIMITIVE CHAR C-A", -1, 0},
      {"TOP", 0, 0},
      {"", 0, up},
  };
  for (const Case& c : cases) {
    int before = d->keyActions[up];
    EXPECT_EQ(lexseta(v, up, c.definition, 0, 0), c.rc) << c.definition;
    EXPECT_EQ(d->keyActions[up], c.rc == 0 ? c.value : before) << c.definition;
  }
  EXPECT_EQ(lexactiontext(d, up, 0), nullptr);

  // A command line replaces the key's old one; the same text again only moves it to the front.
  int f6 = key("F6");
  ASSERT_EQ(lexseta(v, up, "NEXT", 0, 0), 0);
  ASSERT_EQ(lexseta(v, f6, "BOTTOM", 0, 0), 0);
  ASSERT_EQ(d->actionDefinitions->key, f6);
  ASSERT_EQ(lexseta(v, up, "NEXT", 0, 0), 0);
  EXPECT_EQ(d->actionDefinitions->key, up);
  ASSERT_EQ(lexseta(v, up, "PREV", 0, 0), 0);
  int count = 0;
  for (ActionDefinition* a = d->actionDefinitions; a; a = a->next)
    if (a->key == up && !a->prefixArea) ++count;
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(lexactiontext(d, up, 0), "PREV");
  // The prefix area has a table of its own.
  ASSERT_EQ(lexseta(v, up, "TOP", 0, 1), 0);
  EXPECT_STREQ(lexactiontext(d, up, 1), "TOP");
  EXPECT_STREQ(lexactiontext(d, up, 0), "PREV");
  // A primitive in place of a command line removes the definition.
  ASSERT_EQ(lexseta(v, up, "PRIMITIVE NULL", 0, 0), 0);
  EXPECT_EQ(lexactiontext(d, up, 0), nullptr);
  EXPECT_EQ(lexseta(v, 0, "TOP", 0, 0), -1);
  EXPECT_EQ(lexseta(v, LEX_KEYS, "TOP", 0, 0), -1);
}

TEST_F(KeysTest, KeysRunTheirActions) {
  DocView* v = fresh({"one", "two", "three"});
  Document* d = v->document;
  int f5 = key("F5"), f6 = key("F6"), f7 = key("F7");
  ASSERT_EQ(lexseta(v, f5, "NEXT", 0, 0), 0);
  ASSERT_EQ(lexseta(v, f6, "PRIMITIVE CURSORDOWN", 0, 0), 0);
  ASSERT_EQ(lexseta(v, f7, "=", 0, 0), 0);

  std::free(rp->lastCommand);
  rp->lastCommand = lexstrdup("BOTTOM");
  EXPECT_EQ(lexkeycmd(v, f5), 0);
  EXPECT_EQ(v->currentElement, editortest::elementAt(d, 2));
  EXPECT_STREQ(rp->lastCommand, "NEXT");
  EXPECT_EQ(fVoptSaved, 0);

  // "=" repeats the last command and leaves it the last command.
  EXPECT_EQ(lexkeycmd(v, f7), 0);
  EXPECT_EQ(v->currentElement, editortest::elementAt(d, 3));
  EXPECT_STREQ(rp->lastCommand, "NEXT");

  EXPECT_EQ(lexkeycmd(v, f6), 0);
  ASSERT_EQ(g_prims.size(), 1u);
  EXPECT_EQ(g_prims[0].operation, 0);
  EXPECT_EQ(g_prims[0].value, 864 + 3);

  // In the prefix area the prefix definition applies where one is set.
  ASSERT_EQ(lexseta(v, f5, "TOP", 0, 1), 0);
  v->cursorWindowColumn = 0;
  EXPECT_EQ(lexkeycmd(v, f5), 0);
  EXPECT_EQ(v->currentElement, editortest::elementAt(d, 1));
  v->cursorWindowColumn = 1;

  // The window's key handling: the key map first, then the action; an unassigned key goes to
  // the primitives, and their answer 1 means not handled.
  g_prims.clear();
  rp->keyMap[f7] = static_cast<int16_t>(f6);
  EXPECT_EQ(keyaction(v, f7), 0);
  ASSERT_EQ(g_prims.size(), 1u);
  EXPECT_EQ(g_prims[0].value, 864 + 3);
  rp->keyMap[f7] = static_cast<int16_t>(f7);
  EXPECT_EQ(lexsetk(v, f7, "F6"), 0);
  EXPECT_EQ(rp->keyMap[f7], f6);
  EXPECT_EQ(lexsetk(v, f7, "NOSUCHKEY"), -1);
  EXPECT_EQ(lexsetk(v, f7, ""), 0);
  EXPECT_EQ(rp->keyMap[f7], f7);
  commandhooks.primitive = nullptr;
  // Without the stand-in a character key types its character; a named key the primitives do
  // not know stays unhandled.
  std::vector<std::string> before = editortest::lines(v->document);
  EXPECT_EQ(keyaction(v, key("C-S-F11")), 1);
  EXPECT_EQ(editortest::lines(v->document), before);
  EXPECT_EQ(keyaction(v, 'x'), 0);
  EXPECT_NE(editortest::lines(v->document), before);
}

TEST_F(KeysTest, KeysRunTheirOwnPrimitivesWithActionsOff) {
  DocView* v = fresh({"one", "two", "three"});
  const int f5 = key("F5"), f6 = key("F6");
  ASSERT_EQ(lexseta(v, f5, "NEXT", 0, 0), 0);
  ASSERT_EQ(lexseta(v, f6, "PRIMITIVE CURSORDOWN", 0, 0), 0);
  Element* start = v->currentElement;
  rp->flags2 &= static_cast<uint8_t>(~ROOT2_ACTIONS);
  // Neither the command nor the assigned primitive: each key's own primitive.
  EXPECT_EQ(keyaction(v, f5), 0);
  EXPECT_EQ(keyaction(v, f6), 0);
  rp->flags2 |= ROOT2_ACTIONS;
  EXPECT_EQ(v->currentElement, start);
  ASSERT_EQ(g_prims.size(), 2u);
  EXPECT_EQ(g_prims[0].operation, 0);
  EXPECT_EQ(g_prims[0].value, f5);
  EXPECT_EQ(g_prims[1].value, f6);
  // On again, the command runs.
  g_prims.clear();
  EXPECT_EQ(keyaction(v, f5), 0);
  EXPECT_TRUE(g_prims.empty());
  EXPECT_NE(v->currentElement, start);
}

TEST_F(KeysTest, PrimitiveCommand) {
  DocView* v = fresh({"one"});
  EXPECT_EQ(qlqli(v, "PRIMITIVE CURSORUP"), 0);
  EXPECT_EQ(qlqli(v, "PRIMITIVE INSERTCHAR 'abc'"), 0);
  EXPECT_EQ(qlqli(v, "PRIMITIVE REPLACECHAR X41"), 0);
  EXPECT_EQ(qlqli(v, "PRIMITIVE CHAR \"x\""), 0);  // too short for a quoted text: one character
  std::vector<int> values;
  for (const PrimCall& p : g_prims) values.push_back(p.value);
  EXPECT_EQ(values, (std::vector<int>{870, 1376 + 'a', 1376 + 'b', 1376 + 'c', 1120 + 65, 1632 + 'x'}));
  EXPECT_TRUE(logLines().empty());

  // Left-over words are reported, and the operation still runs.
  g_prims.clear();
  EXPECT_EQ(qlqli(v, "PRIMITIVE CURSORUP twice"), 0);
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(6, {"twice", "PRIMITIVE"})});
  ASSERT_EQ(g_prims.size(), 1u);
  EXPECT_EQ(g_prims[0].value, 870);

  for (const char* bad : {"PRIMITIVE NOSUCH", "PRIMITIVE INSERTCHAR C-A", "PRIMITIVE CHAR"}) {
    g_prims.clear();
    EXPECT_EQ(qlqli(v, bad), -1) << bad;
    auto log = logLines();
    ASSERT_FALSE(log.empty()) << bad;
    EXPECT_EQ(log[0], msg(145)) << bad;
    EXPECT_TRUE(g_prims.empty()) << bad;
  }
  EXPECT_EQ(qlprimitive(v, const_cast<char*>("  ")), -1);

  // A view that shows nothing runs no primitive.
  g_prims.clear();
  v->entryFlags |= 0x10;
  EXPECT_EQ(lexprim(v, 0, 870), 0);
  EXPECT_TRUE(g_prims.empty());
  v->entryFlags &= ~0x10;
}

TEST_F(KeysTest, KeyreadAndLineread) {
  DocView* v = fresh({"one"});
  // Without a window no key can be read and no line entered.
  EXPECT_EQ(qlqli(v, "KEYREAD"), -1);
  EXPECT_EQ(qlqli(v, "LINEREAD 5"), -1);
  logLines();

  commandhooks.keyRead = [](DocView*) { return 748; };
  EXPECT_EQ(qlqli(v, "KEYREAD"), 0);
  EXPECT_EQ(rp->keyreadKey, 748);
  EXPECT_EQ(rp->keyreadState, 748);

  static std::string offered;
  static int offeredLength;
  commandhooks.lineRead = [](void*, const char* initial, int length, char* answer) {
    offered = initial;
    offeredLength = length;
    std::strcpy(answer, "typed");
    return 1;
  };
  EXPECT_EQ(qlqli(v, "LINEREAD 5 abcdefgh"), 0);
  EXPECT_EQ(offered, "abcde");
  EXPECT_EQ(offeredLength, 5);
  EXPECT_STREQ(rp->linereadText, "typed");
  EXPECT_EQ(rp->keyreadState, 307);
  commandhooks.lineRead = [](void*, const char*, int, char* answer) {
    answer[0] = 0;
    return 0;
  };
  EXPECT_EQ(qlqli(v, "LINEREAD 2499"), 0);
  EXPECT_EQ(rp->keyreadState, 308);
  EXPECT_STREQ(rp->linereadText, "");

  for (const char* bad : {"LINEREAD 0", "LINEREAD 2500", "LINEREAD", "LINEREAD x"}) {
    EXPECT_EQ(qlqli(v, bad), -1) << bad;
    auto log = logLines();
    ASSERT_FALSE(log.empty()) << bad;
    EXPECT_EQ(log[0], msg(187, {"Length", "LINEREAD"})) << bad;
  }
}

TEST_F(KeysTest, AfterEachWindowActionTheParseCheckpointAndRefreshRun) {
  DocView* v = fresh({"one", "two"});
  Document* d = v->document;
  ASSERT_EQ(initview(d, v, "second", 0, nullptr, 0), 1);
  DocView* second = d->views;
  logLines();
  record("TRIGGER");
  record("SUBSTITUTE");
  record("CHECK");
  editortest::RecordingTextWindow window;
  v->windowRows = 3;
  lexsettextwindow(v, &window, &window);

  // A change pending in another view is dropped, and with AUTOCHECK it becomes a checkpoint.
  d->docOptions |= DOC_AUTOCHECK;
  second->checkpointElement = editortest::elementAt(d, 2);
  lexcheckpt(v);
  EXPECT_EQ(second->checkpointElement, nullptr);
  EXPECT_EQ(v->checkpointElement, v->currentElement);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].command, "CHECK");
  calls().clear();

  // The view moved on from its pending change: parse, substitution and checkpoint by the
  // document's flags, then the screen.
  d->docOptions |= DOC_AUTOPARSE | DOC_AUTOSYMBOLS;
  v->currentElement = editortest::elementAt(d, 2);
  lexpostcmd(v);
  std::vector<std::string> ran;
  for (const auto& c : calls()) ran.push_back(c.command);
  EXPECT_EQ(ran, (std::vector<std::string>{"TRIGGER", "SUBSTITUTE", "CHECK"}));
  EXPECT_EQ(v->checkpointElement, nullptr);
  EXPECT_EQ(window.rowText(1), "two");
  // While the parser runs no second parse starts.
  calls().clear();
  d->docOptions |= DOC_PARSING;
  lexpostcmd(v);
  ran.clear();
  for (const auto& c : calls()) ran.push_back(c.command);
  EXPECT_EQ(ran, (std::vector<std::string>{"SUBSTITUTE", "CHECK"}));
  d->docOptions &= ~(DOC_AUTOPARSE | DOC_AUTOSYMBOLS | DOC_AUTOCHECK | DOC_PARSING);
  lexfreerows(v);
  lexfreerows(second);
}

}  // namespace
