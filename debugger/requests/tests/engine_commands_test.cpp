// Initialise (29) and terminate (42): the tables of the initialise reply, the protocol level,
// finding the host in the engine arguments, the back end's answers, and ending the run.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "platform/system/named_event.h"

using namespace cmdtest;

namespace {

class EngineCommands : public Commands {};

// Checks every table of an initialise reply; the capability word 4 is returned.
std::uint32_t checkTables(const Reply& r) {
    const Bytes& b = r.bytes;
    EXPECT_EQ(r.type(), 29u);
    EXPECT_EQ(u32(b, 24), 302u);
    EXPECT_EQ(u16(b, 28), 6u);
    EXPECT_EQ(u16(b, 30), 4u);
    for (int at = 32; at < 52; at += 4) EXPECT_EQ(u32(b, at), 0u);
    EXPECT_EQ(u16(b, 52), 3u);
    EXPECT_EQ(u16(b, 54), 9u);
    EXPECT_EQ(u32(b, 56), 2u);
    EXPECT_EQ(u32(b, 60), 0u);
    EXPECT_EQ(u32(b, 84), 0u);  // no exception table
    // The views from 108, each 10 bytes, their names at the end of the reply.
    EXPECT_EQ(u32(b, 72), 108u);
    const char* names[] = {"*Text", "*Listing", "*Statement"};
    for (int i = 0; i < 3; ++i) {
        std::size_t e = 108 + 10 * i;
        EXPECT_EQ(u16(b, e), 2u);
        EXPECT_EQ(u16(b, e + 2), 2u);
        EXPECT_EQ(str(b, u32(b, e + 4)), names[i]);
        EXPECT_EQ(b[e + 8], 0xC0);
        EXPECT_EQ(b[e + 9], 0);
    }
    // The representation names follow the view table directly, in place.
    std::uint32_t at = u32(b, 76);
    EXPECT_EQ(at, 138u);
    const unsigned reps[] = {1, 2, 3, 4, 5, 6, 21, 8, 9};
    for (unsigned m : reps) {
        EXPECT_EQ(str(b, at), E_BrentaCooperativeDebugger::message_handler().get(m));
        at += 2 + u16(b, at);
    }
    EXPECT_EQ(u32(b, 80), at);
    EXPECT_EQ(u32(b, at), 1u);
    EXPECT_EQ(str(b, u32(b, at + 4)), E_BrentaCooperativeDebugger::message_handler().get(17));
    EXPECT_EQ(u32(b, at + 8), 2u);
    EXPECT_EQ(str(b, u32(b, at + 12)), E_BrentaCooperativeDebugger::message_handler().get(18));
    at += 16;
    EXPECT_EQ(u32(b, 96), at);
    const std::uint32_t fct[] = {0x60000000u, 0x14400000u, 0xF0000000u, 0, 0,
                                 0x80000000u, 0xA0000000u, 0x54000000u, 0, 0};
    for (int w = 0; w < 10; ++w)
        if (w != 4) { EXPECT_EQ(u32(b, at + 4 * w), fct[w]) << w; }
    std::uint32_t word4 = u32(b, at + 16);
    EXPECT_EQ(u32(b, 100), at + 40);
    EXPECT_EQ(str(b, at + 40), "KPBDBGH.HLP");
    EXPECT_EQ(u32(b, 104), at + 40 + 13);
    EXPECT_EQ(str(b, at + 53), "KPBDBGT.INF");
    EXPECT_EQ(r.length(), b.size());
    return word4;
}

TEST_F(EngineCommands, InitialiseAnswersTheTablesAndConnects) {
    Exchange e = exchange(initialize(302, "x /eSYS1 y"));
    EXPECT_EQ(e.sent, 0);
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(e.reply.messageOffset(), 0u);
    EXPECT_EQ(checkTables(e.reply), 0x89908000u);
    EXPECT_TRUE(e.changes.empty());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CooperativeDebugger->backend(), made);
    EXPECT_TRUE(made->fakeMachine().connected());
    EXPECT_STREQ(made->fakeMachine().name(), "SYS1");
}

TEST_F(EngineCommands, AnOldFrontEndGetsTheTablesAndNoBackEnd) {
    Exchange e = exchange(initialize(301));
    EXPECT_EQ(e.reply.rc(), 1u);
    EXPECT_EQ(e.reply.message(), text(201));
    EXPECT_EQ(checkTables(e.reply), 0x89908000u);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(CooperativeDebugger->backend(), nullptr);
}

TEST_F(EngineCommands, AHostWithoutWatchesClearsTheWatchBits) {
    onMachine = [](fake::FakeMachine& m) { m.setSupportedServerFunctions(0x40000000u); };
    Exchange e = exchange(initialize());
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(checkTables(e.reply), 0x81900000u);
}

TEST_F(EngineCommands, TheHostComesFromTheArgumentsOrTheEnvironment) {
    struct Case {
        const char* arguments;
        const char* variable;  // null: VQDRNDEBUGHOST unset
        const char* host;
    } cases[] = {
        {"a /eHOSTX b", nullptr, "HOSTX"},
        {"a /eHOSTX b", "VARHOST", "HOSTX"},
        {"a/eHOSTX", nullptr, "EMPTYHOST"},
        {"a/eHOSTX", "VARHOST", "VARHOST"},
        {"a/eX /eHOSTY", nullptr, "HOSTY"},
        {"x /e", nullptr, "SLASHEEMP"},
        {"x /e y", "VARHOST", "VARHOST"},
        {"/eFIRST", nullptr, "FIRST"},
        {"", nullptr, "EMPTYHOST"},
        {"", "  SPACED\t ", "SPACED"},
        {"plain words", nullptr, "EMPTYHOST"},
    };
    for (const Case& c : cases) {
        if (c.variable)
            setenv("VQDRNDEBUGHOST", c.variable, 1);
        else
            unsetenv("VQDRNDEBUGHOST");
        Exchange e = exchange(initialize(302, c.arguments));
        EXPECT_EQ(e.reply.rc(), 0u) << c.arguments;
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->lastArgs.size(), 3u);
        EXPECT_EQ(made->lastArgs[0], "");
        EXPECT_EQ(made->lastArgs[1], "");
        EXPECT_EQ(made->lastArgs[2], c.host) << c.arguments << " / " << (c.variable ? c.variable : "-");
        // The next run starts over with a new back end.
        exchange(request(42));
        made = nullptr;
    }
}

TEST_F(EngineCommands, ARejectedParseAndAFailedStartAnswerTheirMessages) {
    onCreate = [](fake::FakeDebugger& d) { d.refuseArgs = true; };
    Exchange refused = exchange(initialize(302, "/eHOSTX"));
    EXPECT_EQ(refused.reply.rc(), 3u);
    EXPECT_EQ(refused.reply.message(), text(204, ""));
    checkTables(refused.reply);

    exchange(request(42));
    onCreate = [](fake::FakeDebugger& d) { d.failStart = true; };
    Exchange failed = exchange(initialize(302, "/eHOSTX"));
    EXPECT_EQ(failed.reply.rc(), 318u);
    EXPECT_EQ(failed.reply.message(), text(203, "HOSTX"));
    checkTables(failed.reply);
}

TEST_F(EngineCommands, AConnectionFailureIsTheExceptionsMessageAndEndsTheRun) {
    onMachine = [](fake::FakeMachine& m) { m.refuseConnect = 315; };
    platform::system::NamedEvent ended = platform::system::NamedEvent::create("DBGSEM02");
    ASSERT_TRUE(ended.valid());
    ended.reset();
    Exchange e = exchange(initialize(302, "/eNOWHERE"));
    EXPECT_EQ(e.reply.rc(), 1u);
    EXPECT_EQ(e.reply.message(), text(315, "NOWHERE"));
    EXPECT_TRUE(ended.isSet());
}

TEST_F(EngineCommands, NoDebuggerFromTheBackEndIsAProcessingFailure) {
    allowCreate = false;
    Exchange e = exchange(initialize());
    EXPECT_EQ(e.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(e.reply.message(), 301)) << e.reply.message();
    EXPECT_EQ(CooperativeDebugger->backend(), nullptr);
}

TEST_F(EngineCommands, TerminateWithoutInitialiseSignalsTheLauncher) {
    platform::system::NamedEvent ended = platform::system::NamedEvent::create("DBGSEM02");
    ASSERT_TRUE(ended.valid());
    ended.reset();
    Exchange e = exchange(request(42));
    EXPECT_EQ(e.reply.bytes.size(), 24u);
    EXPECT_EQ(e.reply.type(), 42u);
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.length(), 24u);
    EXPECT_TRUE(ended.isSet());
    EXPECT_TRUE(e.changes.empty());
}

TEST_F(EngineCommands, TerminateEndsTheBackEndWithoutNewsOfTheDyingJob) {
    fake::FakeProcess& job = debugJob();
    made->fakeMachine().catalogue("MYLIB", "PGM1") = programOf({"M1", "M2"});
    unsigned char existed = 0;
    job.addProgram("MYLIB", "PGM1", Process::program, existed);
    Exchange e = exchange(request(42));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.bytes.size(), 24u);
    EXPECT_TRUE(e.changes.empty());
    EXPECT_EQ(CooperativeDebugger->backend(), nullptr);
    EXPECT_EQ(CooperativeDebugger->watched_process(), nullptr);
    // A later initialise makes a new back end and connects again.
    made = nullptr;
    Exchange again = exchange(initialize());
    EXPECT_EQ(again.reply.rc(), 0u);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(created, 2);
    EXPECT_TRUE(made->fakeMachine().connected());
}

}  // namespace
