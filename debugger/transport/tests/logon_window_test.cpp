// The logon window, shown offscreen and answered by the window layer's test responder.
#include "transport/logon/logon_machine.h"
#include "transport/logon/logon_window.h"
#include "transport/logon/shared_memory.h"
#include "transport/process_end.h"

#include "corvel/test_responder.h"
#include "platform/system/named_event.h"
#include "model/message_handler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int g_ended = -1;
void recordEnd(int code) { g_ended = code; }

// The texts of the engine's message file, which the window shows when no handler is passed in.
std::string message(unsigned n, const char* i1 = nullptr, const char* i2 = nullptr) {
  static MessageHandler h;
  return h.get(n, i1, i2);
}

struct LogonWindow : ::testing::Test {
  LogonCredentials machine{"SYS1"};
  SharedMemory keeper;
  SharedMemory cache;
  ProcessEndHook previous = nullptr;

  void SetUp() override {
    corvel::testkit::ensureApplication();
    g_ended = -1;
    previous = setProcessEndHook(recordEnd);
    ASSERT_EQ(keeper.SharedMemCreate(), 0);
    ASSERT_EQ(cache.SharedMemOpen(), 0);
    machine.setLogonCache(&cache);
  }
  void TearDown() override {
    setProcessEndHook(previous);
    cache.SharedMemClose();
    keeper.SharedMemClose();
  }
  std::vector<std::string> boxes(const corvel::testkit::TestResponder& answers) {
    std::vector<std::string> out;
    for (const auto& s : answers.shown())
      if (s.kind == corvel::testkit::TestResponder::Kind::messageBox) out.push_back(s.text);
    return out;
  }
};

TEST_F(LogonWindow, EmptyHostShowsMessage133AndTheDialogStaysOpen) {
  corvel::testkit::TestResponder answers;
  answers.answerDialog(1, {{3020, ""}, {3000, "someone"}, {3010, "pw"}})
      .answerDialog(1, {{3020, "hosta"}, {3000, "abcdefghijkl"}, {3010, "secret"}});
  logon(&machine);
  EXPECT_EQ(boxes(answers), std::vector<std::string>{message(133)});
  EXPECT_EQ(answers.unanswered(), 0);
  EXPECT_STREQ(machine.name(), "hosta");
  EXPECT_STREQ(machine.user(), "ABCDEFGHIJ");  // held at ten by the field, upper-cased
  EXPECT_STREQ(machine.password(), "SECRET    ");
  EXPECT_EQ(g_ended, -1);
}

TEST_F(LogonWindow, BlankHostIsRefusedLikeAnEmptyOne) {
  corvel::testkit::TestResponder answers;
  answers.answerDialog(1, {{3020, "   "}}).answerDialog(1, {{3020, "SYS2"}});
  logon(&machine);
  EXPECT_EQ(boxes(answers), std::vector<std::string>{message(133)});
  EXPECT_STREQ(machine.name(), "SYS2");
}

TEST_F(LogonWindow, InitialHostIsTheMachinesUnlessItNamesNoHost) {
  ASSERT_EQ(cache.SharedMemWrite("HOSTA", "U", "P"), 0);
  ASSERT_EQ(cache.SharedMemWrite("HOSTB", "U", "P"), 0);
  struct Case {
    const char* machineName;
    const char* proposed;
  } cases[] = {{"SYS1", "SYS1"}, {"EMPTYHOST", "HOSTB"}, {"SLASHEEMP", "HOSTB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.machineName);
    machine.setName(c.machineName);
    corvel::testkit::TestResponder answers;
    answers.answerDialog(1);  // OK with the fields as the dialog filled them
    logon(&machine);
    EXPECT_STREQ(machine.name(), c.proposed);
  }
  // The host list holds the cached hosts in cache order.
  Aid_logonDialog d(nullptr, &machine);
  auto* hosts = dynamic_cast<corvel::IComboBox*>(d.windowWithId(3020));
  ASSERT_NE(hosts, nullptr);
  ASSERT_EQ(hosts->count(), 2);
  EXPECT_EQ(hosts->itemText(0), "HOSTA");
  EXPECT_EQ(hosts->itemText(1), "HOSTB");

  // Without a current record the refused name is not proposed either.
  ASSERT_EQ(cache.SharedMemDeleteAll(), 0);
  machine.setName("EMPTYHOST");
  corvel::testkit::TestResponder answers;
  answers.answerDialog(1).answerDialog(2);
  logon(&machine);
  EXPECT_STREQ(machine.name(), "");
  EXPECT_EQ(g_ended, 0);  // the empty host kept the dialog; the second answer cancelled it
}

TEST_F(LogonWindow, CancelSignalsTheLauncherAndEndsTheProcess) {
  platform::system::NamedEvent ended = platform::system::NamedEvent::create("DBGSEM02");
  ASSERT_TRUE(ended.valid());
  corvel::testkit::TestResponder answers;
  answers.answerDialog(2);
  logon(&machine);
  EXPECT_EQ(boxes(answers), std::vector<std::string>{message(132)});
  EXPECT_EQ(g_ended, 0);
  EXPECT_TRUE(ended.isSet());
  EXPECT_STREQ(machine.name(), "SYS1");  // nothing confirmed
}

TEST_F(LogonWindow, ShowsTheMessagesOfTheHandlerTheBackEndPassesIn) {
  // A handler over a file that does not exist fetches nothing, so the window shows no box.
  MessageHandler none("NOSUCHENGINE.MSG");
  machine.setMessageHandler(&none);
  corvel::testkit::TestResponder answers;
  answers.answerDialog(2);
  logon(&machine);
  EXPECT_TRUE(boxes(answers).empty());
  EXPECT_EQ(g_ended, 0);
}

TEST_F(LogonWindow, CloseBoxCancelsAndHelpKeepsTheDialog) {
  corvel::testkit::TestResponder answers;
  answers.answerDialog(3).answerDialog(corvel::testkit::TestResponder::closeBox);
  logon(&machine);  // no launcher event exists: it is skipped
  EXPECT_EQ(boxes(answers), (std::vector<std::string>{message(134), message(132)}));
  EXPECT_EQ(g_ended, 0);
}

TEST_F(LogonWindow, MissingResourcesAreReportedAndTheWindowStillComes) {
  corvel::testkit::TestResponder answers;
  answers.answerDialog(1, {{3020, "SYS3"}});
  logonWithResources(&machine, "NOSUCHRESOURCES.MSG");
  EXPECT_EQ(boxes(answers), std::vector<std::string>{message(136, "KPBDRC.DLL:", "PATH")});
  EXPECT_STREQ(machine.name(), "SYS3");
  logonWithResources(&machine, "KPBDRC.MSG");
  EXPECT_EQ(logonResourceText(Aid_logonDialog::hostLabel), "Host:");
}

TEST(LogonMachineSetters, LengthsUpperCasePadAndCut) {
  LogonCredentials m;
  m.setUser("ab");
  m.setUserLen(10);
  EXPECT_STREQ(m.user(), "AB        ");
  m.setPassword("abcdefghijklmnop");
  m.setPasswordLen(10);
  EXPECT_STREQ(m.password(), "ABCDEFGHIJ");
  m.setName(nullptr);
  EXPECT_STREQ(m.name(), "");
}

}  // namespace
