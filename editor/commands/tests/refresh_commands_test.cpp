// The screen refresh with the commands it runs or that end its views: an element change exit
// that closes the window, and QQUIT.
#include "screen/tests/screen_fixture.h"

#include "commands/interpreter.h"
#include "commands/tables.h"

#include <cstdlib>
#include <cstring>

namespace {
using editortest::RecordingTextWindow;
using screentest::ScreenTest;

// A command run by ELEMENTCHANGEEXIT may close the view's window: the refresh of that view ends
// there and touches the window no more.
RecordingTextWindow* g_closing = nullptr;
int closeWindow(DocView* v, char*) {
  lexsettextwindow(v, nullptr, nullptr);
  delete g_closing;
  g_closing = nullptr;
  return 0;
}

TEST_F(ScreenTest, AnElementChangeExitThatClosesTheWindowEndsThatViewsRefresh) {
  g_closing = new RecordingTextWindow;
  DocView* v = shown(numbered(3), 3, 20, *g_closing);
  RecordingTextWindow other;
  DocView* w = shown(numbered(2), 2, 20, other);
  const int msgIndex = keywordlookup(KW_COMMANDS, "MSG", kKeywordCounts[KW_COMMANDS]);
  ASSERT_GE(msgIndex, 0);
  const ComtabEntry saved = comtab[msgIndex];
  comtab[msgIndex].handler = closeWindow;
  v->elementChangeExit = strdup("MSG closing");
  v->viewFlags0 |= 0x04 | 0x80;  // status line and cursor wait to be shown too
  lexsshow(v);
  comtab[msgIndex] = saved;
  EXPECT_EQ(g_closing, nullptr);
  EXPECT_EQ(lextextwindow(v), nullptr);
  EXPECT_EQ(other.rowText(0), "line 1");  // the other views are still refreshed
  (void)w;
}

// QQUIT takes the document's views out of the refresh with their rows, whether or not a view was
// ever laid out: the refresh keeps no window for a view that is gone, and the next document is
// painted through its own window alone.
TEST_F(ScreenTest, QquitTakesItsViewsOutOfTheRefresh) {
  for (bool laidOut : {true, false}) {
    SCOPED_TRACE(laidOut ? "laid out" : "never laid out");
    RecordingTextWindow old;
    DocView* ending = editortest::newDocument({"old one", "old two"});
    ending->windowRows = 3;
    ending->windowColumns = 20;
    lexsettextwindow(ending, &old, &old);
    if (laidOut) {
      lexsshow(ending);
      ASSERT_FALSE(old.take().empty());
      ASSERT_NE(ending->rowSegmentPool, nullptr);
    }
    ASSERT_EQ(qlqli(ending, "QQUIT"), 0);
    EXPECT_EQ(lextextwindow(ending), nullptr);

    RecordingTextWindow w;
    DocView* v = shown({"new one"}, 3, 20, w);
    lexsshow(v);
    EXPECT_FALSE(w.take().empty());
    EXPECT_TRUE(old.take().empty());
    lexfreerows(v);
  }
}

}  // namespace
