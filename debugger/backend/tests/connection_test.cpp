// The back end's connection to the host: the router logon and its bytes, the two lines, the
// version check, the request discipline and its replies, ping, the end of debugging and
// disconnect, all against the host debug simulator on loopback.
#include <gtest/gtest.h>

#include <chrono>

#include "backend_fixture.h"
#include "hostapi/job.h"
#include "model/dbg_exception.h"

namespace {

using bktest::Call;
using bktest::Host;

// Pairs are upper case with one blank between them and none at the end, so byte n starts at
// character 3*n; the logon test cuts bytes out by that rule. Reading each byte as unsigned char
// keeps c >> 4 within 0 to 15 for bytes from 0x80 up. The bytes 02 F6 give "02 F6".
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Gives the same format as hex, so both results can be joined in one expected text. b holds two
// digits and the terminator. "Connect" gives "43 6F 6E 6E 65 63 74"; the string's own ending zero
// is not included, so callers append " 00" themselves.
std::string quoted(const std::string& text) {
    std::string s;
    for (char c : text) {
        if (!s.empty()) s += ' ';
        char b[3];
        std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(c));
        s += b;
    }
    return s;
}

class Connection : public Host {};

TEST_F(Connection, TheLogonSendsConnectThenStartsTheServerForTheCachedUser) {
    auto m = connected();
    EXPECT_TRUE(m->connected());
    EXPECT_EQ(events.seen, (std::vector<long>{0, 1}));
    // The first router call, byte for byte: a call by name with its import id.
    auto sent = relay->sent();
    // Fatal on failure, because sent[0] and sent[1] are both indexed below.
    ASSERT_GE(sent.size(), 2u);
    std::string first = hex(sent[0]);
    // Skips 14 bytes of three characters each and takes 11 characters, which are four bytes with
    // their blanks. The id is copied from the message into the expected text, so its value is not
    // checked, only its place.
    std::string id = first.substr(14 * 3, 11);
    // The lengths in front of the strings count the ending zero: 7 + 1 = 8 for "Connect" and 5 + 1
    // = 6 for "3.3.7".
    std::string expected = "00 02 01 F6 00 00 00 00 01 F6 00 00 00 04 " + id + " 01 F5 00 00 00 08 " +
                           quoted("Connect") + " 00 01 F5 00 00 00 06 " + quoted("3.3.7") + " 00";
    // Only the start is compared; whatever follows the version string is left open.
    EXPECT_EQ(first.substr(0, expected.size()), expected);
    // The second router connection asks for the debug server.
    auto starts = callsOf("Start_MOX_Debugger_Server");
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(starts[0].size(), 6u);
    EXPECT_EQ(starts[0][0], "int:5");
    // Both locations must be TCP on the loopback address; the port in the middle is not checked.
    for (int i : {1, 2}) {
        const std::string& loc = starts[0][i];
        EXPECT_EQ(loc.rfind("str:TCP:", 0), 0u) << loc;
        EXPECT_NE(loc.find(":127.0.0.1"), std::string::npos) << loc;
    }
    EXPECT_EQ(starts[0][3], "str:USER1     ");
    EXPECT_EQ(starts[0][4], "str:<masked>");
    EXPECT_EQ(starts[0][5], "int:850");
    // The password went out, padded to ten, and was wiped once the logon was stored.
    EXPECT_NE(sent[1].find("PW        "), std::string::npos);
    EXPECT_STREQ(m->password(), "");
    EXPECT_EQ(m->serverVersion(), "3.3.7");
}

// Every row starting with 3 connects, while 5.0 and the rows after it are refused with kind 318.
// The minor parts still matter for the supported functions: 3.1 has none, 3.2 has 0x40000000,
// 3.3.7 has 0xC0000000, and 3.3.8 and 3.9 have 0xF8000000.
TEST_F(Connection, OnlyTheMajorVersionOfTheServerIsCompared) {
    struct Case {
        const char* version;
        bool connects;
        // Compared only in rows that connect; the zero in a refused row is filler.
        std::uint32_t functions;
    };
    const Case cases[] = {{"3.9", true, 0xF8000000u}, {"3.1", true, 0},
                          {"3.2", true, 0x40000000u},  {"3.3.7", true, 0xC0000000u},
                          {"3.3.8", true, 0xF8000000u}, {"5.0", false, 0},
                          {"", false, 0},              {"x", false, 0}};
    for (const Case& c : cases) {
        // The version has to be set before connect, since the back end learns it during the logon.
        // Each row therefore also makes a back end of its own.
        ASSERT_EQ(sim.command(std::string("version ") + c.version), "ok");
        KarnBackend m("127.0.0.1");
        if (c.connects) {
            ASSERT_NO_THROW(m.connect()) << c.version;
            EXPECT_EQ(m.SupportedServerFunctions(), c.functions) << c.version;
            m.disconnect();
        } else {
            // A try block rather than EXPECT_THROW, because the kind inside the exception is
            // examined; ADD_FAILURE catches the case where nothing is thrown.
            try {
                m.connect();
                ADD_FAILURE() << c.version << " connected";
            } catch (ConnectionEcp& e) {
                EXPECT_EQ(e.failureKind(), 318) << c.version;
            }
            EXPECT_FALSE(m.connected());
        }
    }
}

// Uses static functions only, so it needs no simulated host and no fixture. Code pages 932 and 936
// map to themselves, the other three to a different number.
TEST(ConnectionValues, CodePagesAndTheRouterAddress) {
    EXPECT_EQ(KarnBackend::codepage_map(1252), 850u);
    EXPECT_EQ(KarnBackend::codepage_map(949), 934u);
    EXPECT_EQ(KarnBackend::codepage_map(950), 938u);
    EXPECT_EQ(KarnBackend::codepage_map(932), 932u);
    EXPECT_EQ(KarnBackend::codepage_map(936), 936u);
    // The port is looked up at each call: with the variable set the address carries 3500, and once
    // it is removed the same call gives 3001.
    setenv("VQDRNDBGPORT", "3500", 1);
    EXPECT_EQ(KarnBackend::wellKnownAddress("10.1.2.3"), "TCP:3500:10.1.2.3");
    unsetenv("VQDRNDBGPORT");
    EXPECT_EQ(KarnBackend::wellKnownAddress("10.1.2.3"), "TCP:3001:10.1.2.3");
    try {
        // Names under .invalid are reserved and never resolve, so the lookup fails on every
        // machine.
        KarnBackend::wellKnownAddress("no.such.host.invalid");
        ADD_FAILURE();
    } catch (ConnectionEcp& e) {
        EXPECT_EQ(e.failureKind(), 315);
    }
}

TEST_F(Connection, RepliesOfOtherKindsAndMessagesLeaveTheWaitRunning) {
    auto m = connected();
    auto before = m->listProcesses();
    // During one ListJobs the client gets a message and a callback of another kind. Neither may
    // end the wait or be taken for the job list, so the second list must equal the first.
    ASSERT_EQ(sim.command("on ListJobs times 1 message hello ; call SuccessCallback i:22"), "ok");
    auto after = m->listProcesses();
    ASSERT_EQ(after->size(), before->size());
    // The last entry is a null pointer that closes the list, hence i + 1 < size: dereferencing it
    // would crash.
    for (size_t i = 0; i + 1 < after->size(); ++i) {
        EXPECT_STREQ((*after)[i]->name(), (*before)[i]->name());
        EXPECT_EQ((*after)[i]->identifier(), (*before)[i]->identifier());
    }
    // A failure of Ping carries its kind alone: ping answers false.
    ASSERT_EQ(sim.command("on Ping times 1 failure"), "ok");
    // ping prints its progress to standard output. A capture must be ended by GetCapturedStdout
    // before the next one can start.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m->ping());
    testing::internal::GetCapturedStdout();
    // One of ResolveLibrary carries an error code.
    ASSERT_EQ(sim.command("on ResolveLibrary times 1 failure CPF9810 Library not found"), "ok");
    try {
        m->resolveLibrary("QPADEV0001", "USER1", JobNumber(123456L), "*LIBL", "PAYROLL", "*PGM");
        ADD_FAILURE();
    } catch (BackendErrorEcp& e) {
        EXPECT_EQ(e.exceptionID(), 308);
        EXPECT_TRUE(e.msgIdIs("CPF9810"));
    }
    EXPECT_TRUE(m->connected());
}

TEST_F(Connection, ASecondConnectAndALostServiceLine) {
    auto m = connected();
    // Counted before the second connect, to show that the refusal with kind 310 comes before
    // anything is sent to the router.
    size_t routerCalls = callsOf("Connect").size();
    try {
        m->connect();
        ADD_FAILURE();
    } catch (ConnectionEcp& e) {
        EXPECT_EQ(e.failureKind(), 310);
    }
    EXPECT_EQ(callsOf("Connect").size(), routerCalls);  // no line was made

    ASSERT_EQ(sim.command("on ListJobs times 1 drop"), "ok");
    // Removes the 0 and 1 that connecting left, so that only the event of the lost line remains.
    events.seen.clear();
    try {
        m->listProcesses();
        ADD_FAILURE();
    } catch (ConnectionEcp& e) {
        EXPECT_EQ(e.failureKind(), 317);
    }
    EXPECT_EQ(events.seen, (std::vector<long>{4}));
    EXPECT_FALSE(m->connected());
    // The simulator records what reached it on its own threads: let the record settle first.
    size_t received = calls().size();
    // Looks every 100 ms and stops once two counts in a row agree, or after two seconds. A record
    // arriving late would otherwise be taken for something the second listProcesses sent.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (calls().size() == received) break;
        received = calls().size();
    }
    try {
        m->listProcesses();
        ADD_FAILURE();
    } catch (ConnectionEcp& e) {
        // Kind 314, not 317: the loss is already known, so the request is refused before it is
        // sent and the record does not grow.
        EXPECT_EQ(e.failureKind(), 314);
        EXPECT_STREQ(e.errorMessage(), "There is no connection to 127.0.0.1.");
    }
    EXPECT_EQ(calls().size(), received);
}

TEST_F(Connection, TheJobListIsAskedForEveryActiveJob) {
    auto m = connected();
    auto jobs = m->listProcesses();
    // Two jobs and the closing null pointer.
    ASSERT_EQ(jobs->size(), 3u);
    EXPECT_EQ(jobs->back(), nullptr);
    auto asked = callsOf("ListJobs");
    ASSERT_EQ(asked.size(), 1u);
    // The first argument is three fields run together, padded to 10, 10 and 6 characters; the
    // second is padded to 10.
    EXPECT_EQ(asked[0], (Call{"str:*ALL      *ALL      *ALL  ", "str:*ACTIVE   "}));
    Process* job = (*jobs)[0].get();
    EXPECT_STREQ(job->name(), "QPADEV0001");
    EXPECT_STREQ(job->userName(), "USER1     ");
    EXPECT_EQ(job->identifier(), 123456);
    EXPECT_EQ(job->mashine(), m.get());
    try {
        job->findThread(1);
        ADD_FAILURE();
    } catch (NotInDebugEcp& e) {
        EXPECT_EQ(e.exceptionID(), 323);
        EXPECT_STREQ(e.errorMessage(), "The job QPADEV0001 is not in debug.");
    }
    EXPECT_STREQ(job->applicationTimeStamp(), "010101000000");
    // The setter is reached through Job, hence the cast. Of the 15 characters given, the first 12
    // are kept.
    static_cast<Job*>(job)->setStartPgmTimeStamp("240315101112XYZ");
    EXPECT_STREQ(job->applicationTimeStamp(), "240315101112");
}

TEST_F(Connection, PingPassesUntilTheReplyOrFive) {
    auto m = connected();
    // The first ping is called by name: the host's binding takes a pass of its own.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m->ping());
    // One # is printed for each pass of the wait, and a newline at its end.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "##\n");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m->ping());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "#\n");
    ASSERT_EQ(sim.command("on Ping times 1 silent"), "ok");
    testing::internal::CaptureStdout();
    // With no reply, ping gives up after the fifth pass and answers false instead of throwing.
    EXPECT_FALSE(m->ping());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "#####\n");
    // The late reply of the silent ping never comes; the next ping has its own.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m->ping());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "#\n");
}

TEST_F(Connection, EndingDebugAndDisconnecting) {
    auto m = connected();
    m->endRemoteDebug();
    auto seen = names();
    // The three calls must be the last ones received, and in this order.
    std::vector<std::string> tail(seen.end() - 3, seen.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"service BndPgmTermNotify", "service EndSourceDebug",
                                              "service EndRemoteDebug"}));
    EXPECT_EQ(callsOf("BndPgmTermNotify").back(), (Call{"int:0", "str:", "str:"}));

    events.seen.clear();
    auto before = std::chrono::steady_clock::now();
    m->disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(events.seen, (std::vector<long>{2, 3}));
    EXPECT_FALSE(m->connected());
    EXPECT_EQ(names().back(), "service Shut_Down");
    // The simulator outlives the connection and still takes commands.
    EXPECT_TRUE(sim.command("on Ping times 1 silent") == "ok");
}

TEST_F(Connection, WaitsTheHostLeavesOpenAreBounded) {
    KarnBackend::WaitBounds b = KarnBackend::waitBounds();
    // Shortened to 300 ms so that each silent case ends soon. The bounds are static, so they are
    // set before the back ends below are made.
    b.replyMs = 300;
    b.lineMs = 300;
    KarnBackend::setWaitBounds(b);
    {
        // A reply that never comes.
        auto m = connected();
        ASSERT_EQ(sim.command("on ListJobs times 1 silent"), "ok");
        events.seen.clear();
        try {
            m->listProcesses();
            ADD_FAILURE();
        } catch (ConnectionEcp& e) {
            EXPECT_EQ(e.failureKind(), 319);
        }
        EXPECT_EQ(events.seen, (std::vector<long>{4}));
        // Detached before the back end is destroyed at the end of the block, as events is shared
        // with the blocks that follow.
        m->removeObserver(&events);
    }
    {
        // Lines the host does not close at disconnect.
        auto m = connected();
        ASSERT_EQ(sim.command("on Shut_Down times 1 silent"), "ok");
        events.seen.clear();
        EXPECT_THROW(m->disconnect(), ConnectionEcp);
        // A disconnect that ends well reports 2 and 3; here 4 takes the place of 3, yet the back
        // end counts as disconnected all the same.
        EXPECT_EQ(events.seen, (std::vector<long>{2, 4}));
        EXPECT_FALSE(m->connected());
        m->removeObserver(&events);
    }
    {
        // A host that takes one line only.
        ASSERT_EQ(sim.command("signon oneline service"), "ok");
        KarnBackend m("127.0.0.1");
        // This back end is made by hand because connect is expected to fail, so the observer is
        // added here.
        m.addObserver(&events);
        events.seen.clear();
        try {
            m.connect();
            ADD_FAILURE();
        } catch (ConnectionEcp& e) {
            EXPECT_EQ(e.failureKind(), 311);
        }
        // The 1 of a completed connect is absent: the attempt begins with 0 and ends with 3.
        EXPECT_EQ(events.seen, (std::vector<long>{0, 3}));
        m.removeObserver(&events);
    }
}

}  // namespace
