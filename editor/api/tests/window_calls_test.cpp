// What a plug-in thread's query and command get back from the event window: the value after
// the parameter word, nothing for a view that was quit, -8 or none without the window.
#include "editor_fixture.h"

#include "quiledit/binding.h"
#include "model/internal.h"
#include "commands/tables.h"

#include <corvel/application.h>
#include <corvel/test_responder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using editortest::EditorTest;
using editortest::lines;
using editortest::pumpUntil;

namespace {

class WindowCallsTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    corvel::testkit::ensureApplication();
    ASSERT_EQ(lexcreateeventwindow(), 0);
  }
  void TearDown() override {
    closeeventwindow(1);
    EditorTest::TearDown();
  }
  static EditHandle handleFor(DocView* v) {
    return EditHandle{rp, v, v->document, v->document->workspace, 0, 0, 0};
  }
};

TEST_F(WindowCallsTest, AThreadsQueryAnswersTheValueAfterTheParameterWord) {
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  const uint8_t flags = root->flags;
  root->flags |= ROOT_MSGON;
  std::string whole, value;
  std::atomic<bool> done{false};
  std::thread plugin([&] {
    char buffer[QUIL_QUERY_ANSWER];
    if (char* a = EditQueryParameter(&h, nullptr, "MESSAGES", buffer)) {
      whole = buffer;
      value = a;
    }
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  plugin.join();
  root->flags = flags;
  EXPECT_EQ(whole, "MESSAGES ON");
  EXPECT_EQ(value, "ON");
}

// A view that was quit gets nothing run and nothing answered, not even a value that needs no
// view; without an event window the calls fail as out of storage.
TEST_F(WindowCallsTest, AQuitViewAndAMissingWindowAnswerWhatTheCallerCanTell) {
  DocView* keep = make({"k"}, "keep");
  DocView* v = make({"a"});
  EditHandle h = handleFor(v);
  Document* d = v->document;
  made.erase(std::find(made.begin(), made.end(), d));
  editortest::dropDocument(d);
  int invoked = 0;
  std::string answer = "none";
  std::atomic<bool> done{false};
  EditHandle call = h;
  std::thread plugin([&] {
    invoked = EditInvokeCommand(&call, "INSERT", "x");
    char buffer[QUIL_QUERY_ANSWER];
    if (char* a = EditQueryParameter(&h, nullptr, "MESSAGES", buffer)) answer = a;
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  plugin.join();
  EXPECT_EQ(invoked, -12);
  EXPECT_EQ(call.view, v) << "the failed call left the handle as it was";
  EXPECT_EQ(answer, "");
  EXPECT_EQ(lines(keep->document), (std::vector<std::string>{"k"}));

  closeeventwindow(1);
  EditHandle k = handleFor(keep);
  char buffer[QUIL_QUERY_ANSWER];
  int rcInvoke = 0, rcPost = 0;
  char* query = buffer;
  std::thread late([&] {
    EditHandle other = k;
    rcInvoke = EditInvokeCommand(&other, "INSERT", "x");
    rcPost = EditPostCommand(&k, "INSERT", "x");
    query = EditQueryParameter(&k, nullptr, "MESSAGES", buffer);
  });
  late.join();
  EXPECT_EQ(rcInvoke, -8);
  EXPECT_EQ(rcPost, -8);
  EXPECT_EQ(query, nullptr);
}

// The view a command leaves current may be freed by the window thread as soon as the caller
// runs again (here by a command the command posted): the handle's document is taken while the
// view still lives (the address sanitizer sees any later read).
int quitsAfterwards(DocView* view, char*) {
  postcommand(lexeventhandle(), view, "QQUIT", "");
  return 0;
}

TEST_F(WindowCallsTest, TheHandleGetsTheDocumentOfTheViewLeftCurrentWhileThatViewLives) {
  const int top = keywordlookup(KW_COMMANDS, "TOP", kKeywordCounts[KW_COMMANDS]);
  ASSERT_GE(top, 0);
  const ComtabEntry saved = comtab[top];
  comtab[top].handler = quitsAfterwards;
  make({"k"}, "keep");  // the editor goes on without the documents quit here
  for (int round = 0; round < 40; ++round) {
    DocView* v = make({"a"});
    Document* d = v->document;
    made.erase(std::find(made.begin(), made.end(), d));
    EditHandle h = handleFor(v);
    std::atomic<bool> done{false};
    int rc = -1;
    std::thread plugin([&] {
      rc = EditInvokeCommand(&h, "TOP", nullptr);
      done = true;
    });
    const bool ended = pumpUntil([&] { return done.load() && !lexviewalive(v); });
    plugin.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(h.view, v);
    EXPECT_EQ(h.document, d);
  }
  comtab[top] = saved;
}

// A command or query for no view in particular works in the view of the current view window.
TEST_F(WindowCallsTest, ACallForNoViewWorksInTheViewOfTheCurrentViewWindow) {
  DocView* v = make({"a"});
  v->hostWindow = reinterpret_cast<ViewWindow*>(v);  // any window object will do here
  std::string answer = "none";
  int rc = -1;
  std::atomic<bool> done{false};
  std::thread plugin([&] {
    rc = EditInvokeCommand(nullptr, "INSERT", "from a thread");
    char buffer[QUIL_QUERY_ANSWER];
    if (char* a = EditQueryParameter(nullptr, nullptr, "ELEMENT", buffer)) answer = a;
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  plugin.join();
  v->hostWindow = nullptr;
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "from a thread"}));
  EXPECT_EQ(answer, "2") << "the number of the element the command inserted";
}

}  // namespace
