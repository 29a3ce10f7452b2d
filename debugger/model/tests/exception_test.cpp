#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "model/coherence.h"
#include "model/dbg_exception.h"
#include "model/simple_name.h"

namespace {

struct MessageCase {
    std::function<std::unique_ptr<DbgException>()> make;
    int id;
    const char* className;
    const char* message;
};

TEST(DebuggerExceptions, IdentifiersClassNamesAndMessages) {
    const MessageCase cases[] = {
        {[] { return std::make_unique<InternalErrorException>("a>b", "x", 12); }, 305,
         "InternalErrorException",
         "INTERNAL ERROR: Failure by the condition:  \"a>b\" in x, line 12."},
        {[] { return std::make_unique<UnimplementedEcp>(
                  "ViewInDebug::changePosition(const Position *position) method", "f", 1); },
         306, "UnimplementedEcp",
         "The ViewInDebug::changePosition(const Position *position) method is not implemented."},
        {[] { return std::make_unique<AlreadyIsEcp>("job", "QPADEV0001", "running or has ended",
                                                    "f", 1); },
         307, "AlreadyIsEcp", "The job QPADEV0001 is already running or has ended."},
        {[] { return std::make_unique<InterruptEcp>("f", 7); }, 320, "InterruptEcp",
         "Interrupt Exception was thrown."},
        {[] { return std::make_unique<NoSuchItemEcp>("variable", "PATHX", "f", 1); }, 321,
         "NoSuchItemEcp.", "The variable named PATHX doesn't exist."},
        {[] { return std::make_unique<NoItemsEcp>("breakpoints", "module", "MOD1", "f", 1); },
         322, "NoItemsEcp.", "There are no breakpoints in module MOD1."},
        {[] { return std::make_unique<NotInDebugEcp>("view", "TEXT", "f", 1); }, 323,
         "NotInDebugEcp", "The view TEXT is not in debug."},
        {[] { return std::make_unique<StillIsExp>("evaluator", "an evaluator",
                                                  "not successfully evaluated", "f", 1); },
         324, "StillIsExp", "The evaluator an evaluator is still in not successfully evaluated."},
        {[] { return std::make_unique<TooLongEcp>("ABCDEFGHIJK", "f", 1); }, 325, "TooLongEcp",
         "The name ABCDEFGHIJK is too long."},
        {[] { return std::make_unique<RangeErrorEcp>(10, 5, "f", 1); }, 326, "RangeErrorEcp",
         "The request starting at 10 for  5 lines is out of range."},
        {[] { return std::make_unique<ProgramEndedEcp>("f", 1); }, 328, "ProgramEndedEcp",
         "Program terminated"},
        {[] { return std::make_unique<NoDebugDataEcp>("PGM1", "f", 1); }, 329, "NoDebugDataEcp",
         "Program: PGM1  does not have debug data"},
    };
    for (const MessageCase& c : cases) {
        auto e = c.make();
        SCOPED_TRACE(c.className);
        EXPECT_EQ(e->exceptionID(), c.id);
        EXPECT_STREQ(e->exceptionName(), c.className);
        ASSERT_NE(e->errorMessage(), nullptr);
        EXPECT_STREQ(e->errorMessage(), c.message);
        EXPECT_EQ(e->flag(), c.id == 305 ? 1 : 0);
        // Every one of them is caught by the back end's base.
        EXPECT_NE(dynamic_cast<MoxDebuggerException*>(e.get()), nullptr);
        EXPECT_NE(dynamic_cast<DebuggerException*>(e.get()), nullptr);
    }
}

TEST(DebuggerExceptions, MessageTextIsClassFileAndLineUnlessTheClassSaysOtherwise) {
    InterruptEcp i("f", 7);
    EXPECT_EQ(i.messageText(), "(InterruptEcp, f, 7)");
    EXPECT_STREQ(i.fileName(), "f");
    EXPECT_EQ(i.lineNumber(), 7);
    DbgException plain(nullptr, "Ostrel", "engine.cpp", 42, 102, 0, 9);
    EXPECT_EQ(plain.errorMessage(), nullptr);
    EXPECT_EQ(plain.messageText(), "(Ostrel, engine.cpp, 42)");
    EXPECT_EQ(NoDebugDataEcp("PGM1", "f", 1).messageText(), "PGM1");
    EXPECT_EQ(ConnectionEcp(315, "sys1", "f", 1).messageText(), "sys1");
}

TEST(DebuggerExceptions, SettingAppendingAndCopyingTheMessage) {
    NoSuchItemEcp e("variable", "A", "f", 1);
    e.setErrorMessage("");
    EXPECT_EQ(e.errorMessage(), nullptr);
    e.appendErrorMessage(nullptr);
    EXPECT_EQ(e.errorMessage(), nullptr);
    e.appendErrorMessage("first");
    e.appendErrorMessage(" second");
    EXPECT_STREQ(e.errorMessage(), "first second");
    NoSuchItemEcp copy(e);
    e.setErrorMessage("changed");
    EXPECT_STREQ(copy.errorMessage(), "first second");  // its own text
    EXPECT_STREQ(copy.exceptionName(), "NoSuchItemEcp.");
    EXPECT_EQ(copy.exceptionID(), 321);
}

TEST(DebuggerExceptions, ConnectionTextsByKind) {
    const std::pair<int, const char*> cases[] = {
        {310, "There already is a connection to sys1."},
        {311, "Timed out while trying to connect to sys1."},
        {312, "The connection to sys1 dropped unexpectly."},
        {313, "Connection to sys1 refused by host.  Maybe the Brunnet subsystem is not running on "
              "host.  Please contact your system administer to start the Brunnet subsystem for "
              "you."},
        {314, "There is no connection to sys1."},
        {315, "Unable to locate the host sys1."},
        {316, "The connection (Interrupt line) to sys1 dropped unexpectly."},
        {317, "The connection (Service line) to sys1 dropped unexpectly."},
        {318, "Brunnet is not compatible with the version of the debug server on sys1."},
        {319, "Unknown connection problem with sys1."},
        {400, "Unknown connection problem with sys1."},
    };
    for (auto [kind, text] : cases) {
        ConnectionEcp e(kind, "sys1", "f", 1);
        EXPECT_EQ(e.exceptionID(), kind);
        EXPECT_STREQ(e.errorMessage(), text) << kind;
    }
    // Built once: a message set afterwards is the one answered.
    ConnectionEcp e(315, "sys1", "f", 1);
    e.errorMessage();
    e.setErrorMessage("kept");
    EXPECT_STREQ(e.errorMessage(), "kept");
}

TEST(DebuggerExceptions, BackendErrorFromTheHostErrorBlock) {
    HostErrorBlock block = HostErrorBlock::make("CPF9801", "Object \x81 not found");
    BackendErrorEcp e(&block, nullptr, "karnbackend.cpp", 88);
    EXPECT_EQ(e.exceptionID(), 308);
    EXPECT_STREQ(e.errorMessage(),
                 "ERROR_CODE:\n  ExceptionID: CPF9801\n  Description: Object \x81 not found\n");
    // The OEM u-umlaut (0x81) is 0xFC in the ANSI page.
    EXPECT_EQ(e.messageText(), "CPF9801 Object \xFC not found");
    EXPECT_TRUE(e.msgIdIs("CPF9801"));
    EXPECT_FALSE(e.msgIdIs("CPF980"));  // the shorter id's NUL takes part
    EXPECT_FALSE(e.msgIdIs("CPFAC08"));
    // The block is the exception's own copy, and rebuilt messages follow it.
    block.messageText = "other";
    EXPECT_STREQ(e.errorMessage(),
                 "ERROR_CODE:\n  ExceptionID: CPF9801\n  Description: Object \x81 not found\n");
    BackendErrorEcp info(&block, nullptr, "f", 1, 330);
    EXPECT_EQ(info.exceptionID(), 330);
    BackendErrorEcp copy(e);
    EXPECT_EQ(copy.messageText(), e.messageText());
}

TEST(CoherenceReport, FramedLinesInOrder) {
    std::ostringstream out;
    dbgmodel::writeCoherenceReport(out, "JobInDebug::coherenceCheck()", "xhostName.len() > 0",
                                   "jobindebug.cpp", 120);
    const std::string stars(54, '*');
    EXPECT_EQ(out.str(), stars + "\nFailure:     JobInDebug::coherenceCheck()\n"
                                 "Failed expr: xhostName.len() > 0\n"
                                 "File:        jobindebug.cpp\n"
                                 "Line:        120.\n" +
                             stars + "\n\n");
    std::ostringstream none;
    dbgmodel::writeCoherenceReport(none, "X::coherenceCheck()", nullptr, "f", 1);
    EXPECT_NE(none.str().find("\nFailed expr: unknown\n"), std::string::npos);
}

// What each class does after the report: raise the internal error, raise TooLongEcp, go on.
TEST(CoherenceReport, EachClassReportsThenRaisesOrGoesOn) {
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(
        {
            try {
                BackendErrorEcp e(nullptr, nullptr, "f", 1);
            } catch (InternalErrorException& ie) {
                EXPECT_NE(std::string(ie.errorMessage()).find("\"xerror!=NULL\""),
                          std::string::npos);
                throw;
            }
        },
        InternalErrorException);
    std::string backend = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(backend.find("Failure:     BackendErrorEcp::coherenceCheck()\n"
                           "Failed expr: xerror!=NULL\n"),
              std::string::npos);

    ::testing::internal::CaptureStderr();
    ConnectionEcp noHost(312, "", "f", 1);  // reported, then goes on
    std::string conn = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(conn.find("Failure:     ConnectionEcp::coherenceCheck()\n"
                        "Failed expr: xhostName.len() > 0\n"),
              std::string::npos);
    EXPECT_STREQ(noHost.errorMessage(), "The connection to  dropped unexpectly.");

    ::testing::internal::CaptureStderr();
    ConnectionEcp longHost(312, std::string(2000, 'h').c_str(), "f", 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("xhostName.len() < 2000"),
              std::string::npos);

    ::testing::internal::CaptureStderr();
    SimpleName empty;  // the only name that is not ten characters long
    EXPECT_THROW(empty.coherenceCheck("names.cpp", 33), TooLongEcp);
    std::string names = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(names.find("Failure:     SimpleName::coherenceCheck()\n"
                         "Failed expr: xname.len() == MaxNameLength\n"
                         "File:        names.cpp\n"
                         "Line:        33.\n"),
              std::string::npos);

    ::testing::internal::CaptureStderr();
    ConnectionEcp fine(312, "sys1", "f", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
