// Numbered message boxes and the time stamp of severe messages.
#include "command_fixture.h"
#include "recording_text_window.h"

#include "screen/screen.h"

#include <ctime>
#include <stdexcept>

namespace commandtest {
namespace {

class MessageBoxes : public CommandTest {};

TEST_F(MessageBoxes, TitleNamesTheMessageAndTheAnswerComesBack) {
  answers->answerMessageBox(QUL_ID_NO);
  const char* ins[] = {"FIND"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(QulShowMsg(nullptr, 990, 1, ins, QUL_MB_YESNO, nullptr), QUL_ID_NO);
  std::string err = testing::internal::GetCapturedStderr();
  auto shown = answers->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Editor - ZRN9990E - Error");
  EXPECT_EQ(shown[0].text, msg(990, {"FIND"}));
  EXPECT_EQ(root->dialogUpCount, 0);
  // An error is written to the error stream with a time stamp.
  EXPECT_NE(err.find("           Editor - ZRN9990E - Error " + msg(990, {"FIND"})),
            std::string::npos)
      << err;
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(990, {"FIND"})});
}

// The screen is brought up to date before a box appears over it.
TEST_F(MessageBoxes, TheScreenIsRefreshedBeforeTheBoxIsShown) {
  DocView* v = make({"first", "second"});
  editortest::RecordingTextWindow window;
  v->windowRows = 3;
  v->windowColumns = 20;
  lexsettextwindow(v, &window, &window);
  v->refreshLevel = 4;
  const char* ins[] = {"FIND"};
  QulShowMsg(v, 990, 1, ins, QUL_MB_OK, nullptr);
  EXPECT_EQ(answers->shown().size(), 1u);
  EXPECT_EQ(window.rowText(0), "first");
  EXPECT_EQ(window.rowText(1), "second");
  lexfreerows(v);
}

// A window that fails while the screen is refreshed for the box does not keep the box away.
TEST_F(MessageBoxes, AFailingRefreshStillShowsTheBox) {
  DocView* v = make({"first"});
  editortest::RecordingTextWindow window;
  v->windowRows = 2;
  v->windowColumns = 20;
  lexsettextwindow(v, &window, &window);
  window.onDraw = [] { throw std::runtime_error("no device"); };
  v->refreshLevel = 4;
  const char* ins[] = {"FIND"};
  EXPECT_NO_THROW(QulShowMsg(v, 990, 1, ins, QUL_MB_OK, nullptr));
  EXPECT_EQ(answers->shown().size(), 1u);
  lexfreerows(v);
}

TEST_F(MessageBoxes, AMessageMissingFromTheFileGoesToTheMessageLine) {
  EXPECT_EQ(QulShowMsg(nullptr, 7777, 0, nullptr, QUL_MB_OK, nullptr), 8);
  // Shown as a plain text without a view (a box titled "Editor"), never as a numbered box.
  auto shown = answers->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Editor");
  EXPECT_NE(shown[0].text.find("ZRN16777"), std::string::npos);
  auto log = logLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("ZRN16777"), std::string::npos);
}

TEST_F(MessageBoxes, InformationIsNotWrittenToTheErrorStream) {
  testing::internal::CaptureStderr();
  QulShowMsg(nullptr, 147, 0, nullptr, QUL_MB_OK, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  auto shown = answers->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Editor - ZRN9147I - Information");
}

TEST_F(MessageBoxes, AShownTextGoesToTheLineOrABoxAndAlwaysToTheLog) {
  DocView* v = make();
  const char* ins[] = {"FIND"};
  // No view window: a box titled "Editor".
  lexmsgn(v, 990, 1, ins);
  auto shown = answers->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Editor");
  EXPECT_EQ(shown[0].text, msg(990, {"FIND"}));
  EXPECT_EQ(root->dialogUpCount, 0);
  EXPECT_EQ(logLines(), std::vector<std::string>{msg(990, {"FIND"})});

  // MESSAGES OFF: no box, still logged.
  root->flags &= ~ROOT_MSGON;
  lexmsgn(nullptr, 990, 1, ins);
  root->flags |= ROOT_MSGON;
  EXPECT_EQ(answers->shown().size(), 1u);
  EXPECT_EQ(logLines().size(), 1u);

  // A view shown by a host window: the message line, no box.
  v->hostWindow = reinterpret_cast<ViewWindow*>(v);  // any window object will do here
  lexmsgn(v, 990, 1, ins);
  v->hostWindow = nullptr;
  EXPECT_EQ(answers->shown().size(), 1u);
  EXPECT_EQ(std::string(v->messageText), msg(990, {"FIND"}));
  EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(MessageBoxes, EveryMessageTheCommandsShowIsInTheFile) {
  for (int n : {8, 86, 111, 129, 147, 148, 149, 150, 151, 187, 237, 286, 321, 396, 515, 520, 990}) {
    EXPECT_EQ(msg(n).find("message not found"), std::string::npos) << n;
    // A message the file lacks reads as no text (and a box).
    EXPECT_NE(msg(n), "") << n;
  }
  EXPECT_TRUE(answers->shown().empty());
}

TEST(ErrorTimeStamp, TwelveHourClockWithPaddedFields) {
  struct Case {
    int month, day, year, hour, minute;
    const char* expected;
  } cases[] = {
      {1, 5, 2026, 0, 7, "01-05-2026  12:07 AM"},
      {12, 31, 1999, 12, 0, "12-31-1999  12:00 PM"},
      {7, 14, 2030, 13, 45, "07-14-2030  01:45 PM"},
      {3, 9, 2024, 11, 59, "03-09-2024  11:59 AM"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_year = c.year - 1900;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    EXPECT_EQ(lexerrortimestamp(t), c.expected);
  }
}

}  // namespace
}  // namespace commandtest
