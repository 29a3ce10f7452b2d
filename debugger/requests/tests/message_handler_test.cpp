// The message handler over the engine's message file, and its boxes answered by the window
// layer's test responder.
#include <gtest/gtest.h>

#include <string>

#include "corvel/dialogs.h"
#include "corvel/test_responder.h"
#include "platform/system/msgfile.h"
#include "requests/e_brenta_cooperative_debugger.h"
#include "model/message_handler.h"

namespace {

TEST(MessageHandler, FetchesTextsWithInserts) {
    MessageHandler& h = E_BrentaCooperativeDebugger::message_handler();
    EXPECT_STREQ(h.get(102), "The debugger engine does not support this request.");
    EXPECT_STREQ(h.get(), "The debugger engine does not support this request.");
    EXPECT_STREQ(h.get(205, "QPADEV0001", "KARN1"), "No job QPADEV0001 was found on KARN1.");
    // A missing insert is empty.
    EXPECT_STREQ(h.get(223, "PGM"), "The part of the breakpoint was not found: program PGM, source , include .");
    EXPECT_STREQ(h.get(19), "Debugger");
}

TEST(MessageHandler, TheLastTextCanBeAnInsertOfTheNext) {
    // The inserts are taken before the buffer they may lie in is emptied.
    MessageHandler& h = E_BrentaCooperativeDebugger::message_handler();
    h.get(205, "J1", "SYS1");
    EXPECT_STREQ(h.get(301, h.get()), "The debugger engine failed unexpectedly. No job J1 was found on SYS1.");
}

TEST(MessageHandler, TheFileHasEveryNumberTheEngineUses) {
    const platform::system::MessageFile& f =
        platform::system::MessageFile::shared("DBGENGINE.MSG");
    ASSERT_TRUE(f.loaded());
    for (int n = 1; n <= 21; ++n) EXPECT_NE(f.find(n), nullptr) << n;
    for (int n : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 118,
                  121, 122, 123, 124, 125, 128, 129, 131, 132, 133, 134, 136, 137, 138, 142, 201,
                  203, 204, 205, 206, 207, 208, 209, 210, 212, 213, 214, 215, 216, 217, 218, 219,
                  220, 221, 222, 223, 224, 227, 301, 303})
        EXPECT_NE(f.find(n), nullptr) << n;
    // Every identifier of the exception family has its message, the back end's usage
    // exception (304) among them.
    for (int n = 304; n <= 330; ++n)
        if (n != 309) {
            EXPECT_NE(f.find(n), nullptr) << n;
        }
}

TEST(MessageHandler, MissingMessageOrFileRaisesAndSaysWhich) {
    MessageHandler& h = E_BrentaCooperativeDebugger::message_handler();
    h.get(102);
    try {
        h.get(99);
        FAIL();
    } catch (const OstrelProcessingException& e) {
        EXPECT_STREQ(e.what(), "Msg File DBGENGINE.MSG: msgID 99, Error 317");
        EXPECT_EQ(e.exceptionID(), 301);
    }
    EXPECT_STREQ(h.get(), "Msg File DBGENGINE.MSG: msgID 99, Error 317");

    MessageHandler none("NOSUCHFILE.MSG");
    EXPECT_THROW(none.get(102), OstrelProcessingException);
    EXPECT_STREQ(none.get(), "Msg File NOSUCHFILE.MSG: msgID 102, Error 2");
}

TEST(MessageHandler, TooLongTextsAreRefused) {
    MessageHandler& h = E_BrentaCooperativeDebugger::message_handler();
    std::string longInsert(2000, 'x');
    try {
        h.get(111, longInsert.c_str());
        FAIL();
    } catch (const OstrelProcessingException& e) {
        EXPECT_STREQ(e.what(), "Retrieved message too long");
    }
    // "The text " + insert + " was not found." is 1023 characters: still allowed.
    std::string fits(1023 - std::string("The text  was not found.").size(), 'y');
    EXPECT_EQ(std::string(h.get(111, fits.c_str())).size(), 1023u);
    std::string over = fits + "y";
    EXPECT_THROW(h.get(111, over.c_str()), OstrelProcessingException);
}

TEST(MessageHandler, CopiesKeepTheTextButNotTheStyles) {
    MessageHandler h;
    EXPECT_EQ(h.box_style(), 0x40u);
    EXPECT_EQ(h.system_style(), 0x12040u);
    corvel::testkit::TestResponder answers;
    h.show(104, nullptr, 0x30u);
    EXPECT_EQ(h.box_style(), 0x30u);
    h.get(104);
    MessageHandler copy(h);
    EXPECT_STREQ(copy.get(), "The program has ended.");
    EXPECT_EQ(copy.box_style(), 0x40u);
    EXPECT_EQ(answers.shown().at(0).text, "The program has ended.");
}

TEST(MessageHandler, BoxesAreTitledWithMessage19AndWaitForTheAnswer) {
    corvel::testkit::TestResponder answers;
    answers.answerMessageBox(corvel::IMessageBox::ok);
    MessageHandler& h = E_BrentaCooperativeDebugger::message_handler();
    int answer = h.show(101, "MYLIB/PGM1", "123456/DEV/QPADEV0001", "KARN1");
    EXPECT_EQ(answer, corvel::IMessageBox::ok);
    // A task-modal box: the text is kept although fetching the title reuses the buffer.
    h.show_task_modal(118, 0x11040);
    EXPECT_EQ(h.system_style(), 0x11040u);
    auto shown = answers.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Debugger");
    EXPECT_EQ(shown[0].text,
              "Program MYLIB/PGM1 has been prepared for debugging in job 123456/DEV/QPADEV0001 "
              "on KARN1. Start it on the host now.");
    EXPECT_EQ(shown[1].title, "Debugger");
    EXPECT_EQ(shown[1].text, "The watch was set, but the host reported a limitation.");
    EXPECT_EQ(answers.unanswered(), 0);
}

}  // namespace
