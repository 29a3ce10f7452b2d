// Message texts by number: message n is line n + 9000 of the message file, without the
// severity letter and its blank; at most nine inserts; no message file gives no text, one box
// and one alarm at the next refresh.
#include "editor_fixture.h"

#include "model/hooks.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "commands/setquery.h"
#include "quiledit/extension.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using editortest::EditorTest;

namespace {

class MessageTexts : public EditorTest {
 protected:
  void TearDown() override {
    setmessagefilename(nullptr);
    modelhooks.soundAlarm = savedAlarm;
    EditorTest::TearDown();
  }
  void (*savedAlarm)(int, int) = modelhooks.soundAlarm;
};

TEST_F(MessageTexts, AMessageIsItsLineOfTheFileWithUpToNineInserts) {
  char buffer[1024];
  std::vector<const char*> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(i == 1 ? "first" : "later");
  struct Case {
    uint16_t count;
    const char* const* inserts;
    std::string text;
  } cases[] = {
      {1, twelve.data(), "The window system reported an error: first"},
      {12, twelve.data(), "The window system reported an error: first"},
      {0, twelve.data(), "The window system reported an error: "},
      {3, nullptr, "The window system reported an error: "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(qulgetm(554, buffer, c.count, c.inserts)), c.text) << c.count;
  EXPECT_TRUE(answers->shown().empty());
}

// A message whose insert the user typed fits the buffer its caller gives it: QUERY DOC. with
// a long qualifier that names no document answers message 95 with the qualifier in it.
TEST_F(MessageTexts, AMessageWithALongTypedInsertFitsItsCallersBuffer) {
  DocView* v = make({"a"});
  const std::string qualifier(700, '9');
  const std::string name = "DOC." + qualifier;
  char answer[QUIL_QUERY_ANSWER];
  lexquer(v, name.c_str(), answer);
  char expected[1024];
  const char* ins[] = {qualifier.c_str()};
  EXPECT_EQ(std::string(answer), name + " " + qulgetm(95, expected, 1, ins));
}

int alarms = 0;

// The same for a message that the file lacks.
TEST_F(MessageTexts, WithoutItsMessageFileTheEditorShowsOneBoxAndSoundsOneAlarm) {
  alarms = 0;
  modelhooks.soundAlarm = [](int, int) { ++alarms; };
  root->flags |= ROOT_BEEPON;
  struct Case {
    const char* file;  // none: the editor's own
    uint16_t number;
  } cases[] = {{"NOSUCHFILE.MSG", 554}, {nullptr, 999}};
  for (const Case& c : cases) {
    alarms = 0;
    root->flags &= ~ROOT_ALARMPENDING;
    const size_t before = answers->shown().size();
    setmessagefilename(c.file);
    char buffer[1024] = "stale";
    EXPECT_EQ(std::string(qulgetm(c.number, buffer, 0, nullptr)), "") << c.number;
    auto shown = answers->shown();
    ASSERT_EQ(shown.size(), before + 1) << c.number;
    EXPECT_EQ(shown.back().title, "Editor");
    EXPECT_EQ(alarms, 0) << "the alarm waits for the refresh";
    lexsshow(nullptr);
    lexsshow(nullptr);
    EXPECT_EQ(alarms, 1) << c.number;
  }
}

}  // namespace
