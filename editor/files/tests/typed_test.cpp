// Commands issued as typed, the Save All action and the answers about a view's window.
#include "command_fixture.h"
#include "files/save.h"
#include "files/typed.h"
#include "commands/setquery.h"

#include <corvel/test_responder.h>

#include "vant_testing/home.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace commandtest {
namespace {

namespace fs = std::filesystem;

class Typed : public CommandTest {
 protected:
  void TearDown() override {
    qulsetmetricssource(nullptr);
    CommandTest::TearDown();
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string last() { return rp->lastCommand ? rp->lastCommand : ""; }
};

TEST_F(Typed, AnIssuedCommandIsTheOneThatEqualsRepeats) {
  const std::string file = vant::testing::homeDir() + "/typed.txt";
  DocView* v = make({"one"}, file.c_str());
  EXPECT_EQ(qulissuecmd(v, "save", nullptr), 0);
  EXPECT_EQ(last(), "save");
  EXPECT_EQ(read(file), "one\n");

  ASSERT_EQ(qlqli(v, "INSERT two"), 0);
  EXPECT_EQ(qulissuecmd(v, "=", nullptr), 0);  // repeats the save and stays the same
  EXPECT_EQ(last(), "save");
  EXPECT_EQ(read(file), "one\ntwo\n");

  EXPECT_EQ(qulissuecmd(v, "query", "linebreak"), 0);
  EXPECT_EQ(last(), "query linebreak");
  EXPECT_EQ(fVoptSaved, 0);  // the typed state ends with the command
  fs::remove(file);
}

TEST_F(Typed, TheSaveAllActionSavesTheChangedNamedDocumentsAndSaysSo) {
  const std::string file = vant::testing::homeDir() + "/saveall.txt";
  DocView* v = make({"text"}, file.c_str());
  v->document->changeCount = 1;
  qulsaveall(v);
  EXPECT_EQ(read(file), "text\n");
  EXPECT_EQ(v->document->changeCount, 0);
  ASSERT_FALSE(answers->shown().empty());
  EXPECT_EQ(answers->shown().back().text, msg(450));
  fs::remove(file);
}

TEST_F(Typed, SaveAllPromptSavesWhatTheUserKeepsSelected) {
  const std::string a = vant::testing::homeDir() + "/prompt-a.txt";
  const std::string b = vant::testing::homeDir() + "/prompt-b.txt";
  DocView* va = make({"a"}, a.c_str());
  DocView* vb = make({"b"}, b.c_str());
  va->document->changeCount = vb->document->changeCount = 1;

  // Cancel: nothing is saved and the command after PROMPT does not run.
  answers->answerDialog(files::kSaveAllCancel);
  EXPECT_EQ(qlqli(va, "SAVEALL PROMPT INSERT after"), 0);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(editortest::lines(va->document), std::vector<std::string>{"a"});
  EXPECT_EQ(root->dialogUpCount, 0);

  // OK with every document still selected saves both, then runs the command.
  answers->answerDialog(files::kSaveAllOk);
  EXPECT_EQ(qlqli(va, "SAVEALL prompt INSERT after"), 0);
  EXPECT_EQ(read(a), "a\n");
  EXPECT_EQ(read(b), "b\n");
  EXPECT_EQ(editortest::lines(va->document), (std::vector<std::string>{"a", "after"}));
  EXPECT_EQ(answers->unanswered(), 0);
  fs::remove(a);
  fs::remove(b);
}

TEST_F(Typed, TheMetricsAnswerFitsTheCellIntoTheDesktop) {
  struct Case {
    WindowMetrics sizes;
    bool withView;
    const char* answer;
  } cases[] = {
      {{1024, 768, 8, 16}, true, "48 128 (pels: 768 x 1024 charsize: 8 x 16)"},
      {{1920, 1080, 7, 15}, true, "72 274 (pels: 1080 x 1920 charsize: 7 x 15)"},
      // No cell yet (no view window): nothing fits, and nothing is divided by zero.
      {{1024, 768, 0, 0}, true, "0 0 (pels: 768 x 1024 charsize: 0 x 0)"},
      {{1024, 768, 8, 16}, false, "0 0 (pels: 768 x 1024 charsize: 0 x 0)"},
  };
  DocView* v = make({"a"});
  static WindowMetrics current;
  qulsetmetricssource([](DocView*) { return current; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    current = c.sizes;
    char buffer[128] = "x";
    qulwindowmetrics(buffer, c.withView ? v : nullptr);
    EXPECT_STREQ(buffer, c.answer);
  }
  // QUERY SCREEN gives the same answer.
  current = cases[0].sizes;
  char answer[2536] = "";
  lexquer(v, "SCREEN", answer);
  EXPECT_STREQ(answer, (std::string("SCREEN ") + cases[0].answer).c_str());
  char state[64] = "x";
  EXPECT_EQ(qulwindowstate(v, state), 0);  // a view without a frame is neither
  EXPECT_STREQ(state, "");
}

}  // namespace
}  // namespace commandtest
