// The job in debug against the simulated host: starting and ending remote debugging, the
// identifiers it grants, its debug attribute and the start time stamp of its program; and the
// host's time stamps and compiler identifiers.
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "hostapi/compilerid.h"
#include "hostapi/submitresult.h"
#include "hostapi/timestamp.h"
#include "model/dbg_exception.h"
#include "objects/jobindebug.h"

namespace {

using bktest::Call;

// Checks the job in debug from both sides: what the engine's objects answer and which calls, with
// which arguments, reached the simulated host. A fixture test gets a connected machine and its job
// list, then normally puts the first listed job into debug and goes on through the machine's
// current job. Events sent to observers are compared with the host's call list, so the order of
// notification and request counts as well. The tests of identifiers, time stamps and debug command
// results use plain byte blocks built in memory and need no host.
class JobHost : public bktest::Host {
protected:
    // The machine connected, and the listed job QPADEV0001 of the signed-on user.
    void SetUp() override {
        Host::SetUp();
        machine = connected();
        jobs = machine->listProcesses();
        ASSERT_STREQ((*jobs)[0]->name(), "QPADEV0001");
    }
    // The variable belongs to the whole process and would leak into later tests. The machine can
    // still be null if SetUp failed early. The observer is withdrawn while the machine exists, and
    // the machine goes before the base fixture is taken down.
    void TearDown() override {
        unsetenv("VQDRNUPRD");
        if (machine) machine->removeObserver(&events);
        machine.reset();
        Host::TearDown();
    }
    Process* listed() { return (*jobs)[0].get(); }
    // Raises instead of returning null when no job is in debug, so a test has to call debugProcess
    // first.
    JobInDebug* job() { return machine->currentJob(); }
    std::unique_ptr<KarnBackend> machine;
    std::unique_ptr<ProcessList> jobs;
};

TEST_F(JobHost, DebuggingAJobStartsRemoteDebugWithTheProductionChoice) {
    struct Case {
        const char* value;  // null: unset
        const char* sent;
    };
    // Only the single letter y or n, in either case, makes a choice. Unset, empty and the word yes
    // all send an empty text.
    for (const Case& c : {Case{nullptr, ""}, Case{"", ""}, Case{"yes", ""}, Case{"y", "*YES"},
                          Case{"Y", "*YES"}, Case{"n", "*NO"}, Case{"N", "*NO"}}) {
        if (c.value)
            setenv("VQDRNUPRD", c.value, 1);
        else
            unsetenv("VQDRNUPRD");
        // Drops the removal event that the end of the previous round left behind.
        events.seen.clear();
        machine->debugProcess(listed());
        EXPECT_EQ(events.seen, (std::vector<long>{Machine::processAdded}));
        // Calls pile up over the rounds, so the last one belongs to this round. The user name
        // travels padded with blanks to ten characters.
        EXPECT_EQ(callsOf("StartRemoteDebug").back(),
                  (Call{"str:QPADEV0001", "str:USER1     ", "str:123456", std::string("str:") + c.sent}))
            << (c.value ? c.value : "(unset)");
        // Without this the next round would be refused, as a second job cannot be debugged beside
        // the first.
        machine->undebugProcess(machine->currentProcess());
    }
}

TEST_F(JobHost, ASecondJobIsRefusedAndEndingTheJobTellsTheHost) {
    machine->debugProcess(listed());
    Process* first = machine->currentProcess();
    try {
        machine->debugProcess((*jobs)[1].get());
        ADD_FAILURE();
    } catch (AlreadyIsEcp& e) {
        EXPECT_EQ(e.exceptionID(), 307);
        EXPECT_STREQ(e.errorMessage(), "The job QPADEV0001 is already in debug mode.");
    }
    // The refusal comes before any request: the first job stays current and the host has seen one
    // start only.
    EXPECT_EQ(machine->currentProcess(), first);
    EXPECT_EQ(callsOf("StartRemoteDebug").size(), 1u);

    // Event 6 comes before the host hears of it.
    size_t before = 0;
    // Runs its function inside the notification, which lets the test look at the host's call list
    // at that very moment.
    struct Counting : Watchable {
        std::function<void(long)> seen;
        void observedChanged(Watchable*, long e) override { seen(e); }
    } counting;
    counting.seen = [&](long e) {
        if (e == Machine::processRemoved) before = calls().size();
    };
    machine->addObserver(&counting);
    machine->undebugProcess(first);
    machine->removeObserver(&counting);
    auto seen = names();
    // The count taken during the event plus exactly three calls proves that all three requests
    // follow the event.
    ASSERT_EQ(seen.size(), before + 3);
    EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
              (std::vector<std::string>{"service BndPgmTermNotify", "service EndSourceDebug",
                                        "service EndRemoteDebug"}));
    EXPECT_EQ(machine->currentProcess(), nullptr);
    // No program was debugged, so no view was registered and there is none to withdraw.
    EXPECT_TRUE(callsOf("QteRemoveDebugView").empty());
}

TEST_F(JobHost, ALookupInAJobWithoutPrograms) {
    machine->debugProcess(listed());
    try {
        // With no program at all the lookup raises NoItemsEcp, while ending an unknown program
        // number below raises NoSuchItemEcp.
        job()->findProgram(SimpleName("*LIBL"), SimpleName("PAYROLL"), SimpleName("*PGM"));
        ADD_FAILURE();
    } catch (NoItemsEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "There are no programs in job QPADEV0001.");
    }
    try {
        job()->undebugProgram(9);
        ADD_FAILURE();
    } catch (NoSuchItemEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "The program ID named 9 doesn't exist.");
    }
    // Both lists come back as null, not as empty lists, so callers have to test the pointer.
    EXPECT_EQ(job()->listPrograms(), nullptr);
    EXPECT_EQ(job()->listThreads(), nullptr);
    EXPECT_THROW(job()->findThread(1), NotInDebugEcp);
}

TEST_F(JobHost, IdentifiersAreGrantedByTheJob) {
    machine->debugProcess(listed());
    JobInDebug* j = job();
    // Made-up addresses: granting, revoking and finding must work without following the pointers.
    Mod* a = reinterpret_cast<Mod*>(0x10);
    Mod* b = reinterpret_cast<Mod*>(0x20);
    EXPECT_EQ(j->grantUniqueModID(a), 1u);
    EXPECT_EQ(j->grantUniqueModID(b), 2u);
    j->revokeModID(1);
    // A revoked number is not granted again: 1 is free, yet the next grant gives 3.
    EXPECT_EQ(j->grantUniqueModID(a), 3u);
    EXPECT_EQ(j->findMod(0), nullptr);
    EXPECT_EQ(j->findMod(1), nullptr);
    EXPECT_EQ(j->findMod(2), b);
    EXPECT_EQ(j->findMod(4), nullptr);  // the table's size
    // Programs and entries have counters of their own, so each starts at 1 although the modules
    // have reached 3.
    EXPECT_EQ(j->assignProgID(), 1u);
    EXPECT_EQ(j->assignProgID(), 2u);
    EXPECT_EQ(j->assignProgID(), 3u);
    EXPECT_EQ(j->grantUniqueEntryId(), 1u);
    EXPECT_EQ(j->grantUniqueEntryId(), 2u);
}

TEST_F(JobHost, TheProductionAttributeAndTheStartTimeStamp) {
    machine->debugProcess(listed());
    job()->setUpdateProductionFiles(1);
    // Name and value are both sent padded with blanks to ten characters, yet the value read back
    // equals the unpadded name.
    EXPECT_EQ(callsOf("QteSetDebugAttribute").back(), (Call{"str:*UPDPROD  ", "str:*YES      "}));
    EXPECT_EQ(machine->retrieveDebugAttribute(SimpleName("*UPDPROD")), SimpleName("*YES"));

    // The reply carries fifteen characters of text; the job keeps the first twelve as its time
    // stamp.
    ASSERT_EQ(sim.command("on BndPgmTermNotify times 1 reply SuccessCallback i:25 s:240315101112XYZ"), "ok");
    machine->boundProgramTermNotify(SimpleName("MYLIB"), SimpleName("PAYROLL"), 1);
    EXPECT_STREQ(job()->applicationTimeStamp(), "240315101112");
    // Withdrawing the notification reads no time stamp.
    machine->boundProgramTermNotify(SimpleName(), SimpleName(), 0);
    EXPECT_STREQ(job()->applicationTimeStamp(), "240315101112");
    // The number is sent first although it is the last argument, and empty names travel as empty
    // texts without padding.
    EXPECT_EQ(callsOf("BndPgmTermNotify").back(), (Call{"int:0", "str:", "str:"}));
}

TEST(HostProgramValues, ProgramTypesAskNothingOfTheHost) {
    KarnBackend m("127.0.0.1");
    EXPECT_TRUE(m.IsMoxPgmType(SimpleName("MYLIB"), SimpleName("PAYROLL")));
    EXPECT_FALSE(m.connected());
}

TEST(HostProgramValues, CompilerIdentifiersAndTimeStamps) {
    // Builds a 20-byte identifier: the head bytes in front, zeros behind them and, if asked for, a
    // single 1 at the given place.
    auto id = [](std::initializer_list<int> head, int nonzeroAt = -1) {
        std::string b(20, '\0');
        int i = 0;
        for (int v : head) b[static_cast<size_t>(i++)] = static_cast<char>(v);
        if (nonzeroAt >= 0) b[static_cast<size_t>(nonzeroAt)] = 1;
        return b;
    };
    EXPECT_EQ(CompilerID(id({0x00, 0x17, 0x00, 0x02}).data()).type(), 1);
    // The bytes behind the head must all be zero: a 1 at the last place, 19, or at the first, 4,
    // makes the type unknown.
    EXPECT_EQ(CompilerID(id({0x00, 0x17, 0x00, 0x02}, 19).data()).type(), 0);
    EXPECT_EQ(CompilerID(id({0x00, 0x17, 0x00, 0x02}, 4).data()).type(), 0);
    EXPECT_EQ(CompilerID(id({0x02, 0x00, 0x17, 0x00}).data()).type(), 0);
    // Row t must give type t + 1 and language languages[t]. For example row 1, {0, 7, 0, 1}, is
    // type 2 with language 6.
    const int types[][4] = {{0, 0x17, 0, 2}, {0, 7, 0, 1}, {0, 6, 0, 0}, {0, 5, 0, 0}, {0, 5, 0, 1},
                            {0, 0x14, 0, 0}, {0, 0x17, 0, 1}, {0, 7, 0, 0}, {0, 6, 0, 1}};
    const int languages[] = {5, 6, 9, 1, 2, 3, 8, 6, 9};
    for (int t = 0; t < 9; ++t) {
        // The string behind data() ends with this statement, so the identifier has to hold its own
        // copy of the bytes.
        CompilerID c(id({types[t][0], types[t][1], types[t][2], types[t][3]}).data());
        EXPECT_EQ(c.type(), t + 1);
        EXPECT_EQ(CompilerID::language(c.type()), languages[t]);
        CompilerID copy(c);
        EXPECT_EQ(copy.type(), c.type());
        EXPECT_EQ(copy.str(), c.str());
    }
    EXPECT_EQ(CompilerID::language(CompilerID::unknown), 0);

    // Thirteen bytes with a zero inside and no terminator: the length is fixed, whereas a string
    // function would stop after three.
    const char stamp[13] = {'1', '2', '3', '\0', '5', '6', '7', '8', '9', '0', '1', '2', '3'};
    TimeStamp t(stamp);
    EXPECT_EQ(t.len(), 13u);
    EXPECT_EQ(t.str()[3], '\0');
    TimeStamp copy(t);
    EXPECT_EQ(copy.str(), t.str());
}

}  // namespace

namespace {

// A results block of entries (kind, value 1, value 2) and a text area behind them.
struct Results {
    // At most 64, since the text area starts directly behind the 64th place.
    std::vector<TE_RESULTS_T> entries;
    std::string text;
    // Holds the block that build returns a pointer into; the pointer is good until the next build
    // or the end of this object.
    std::vector<char> bytes;
    // The offset of a text appended to the text area.
    int32_t add(const std::string& t) {
        // Offsets count from the start of the block: the first text lies at 12 + 768 = 780, and
        // after a one-character text the next lies at 781.
        int32_t at = static_cast<int32_t>(12 + 12 * 64 + text.size());
        text += t;
        return at;
    }
    TE_RESULT_BUFFER_T* build() {
        // Entries are given before the texts are placed: room for 64 keeps the offsets fixed.
        entries.resize(std::max<size_t>(entries.size(), 0));
        size_t size = 12 + 12 * 64 + text.size();
        bytes.assign(size, '\0');
        TE_OUTPUT_BUFFER_HDR_T h{0, static_cast<int32_t>(size), static_cast<int32_t>(entries.size())};
        std::memcpy(bytes.data(), &h, sizeof h);
        std::memcpy(bytes.data() + 12, entries.data(), 12 * entries.size());
        std::memcpy(bytes.data() + 12 + 12 * 64, text.data(), text.size());
        return reinterpret_cast<TE_RESULT_BUFFER_T*>(bytes.data());
    }
    static TE_RESULTS_T entry(unsigned char kind, int32_t a = 0, int32_t b = 0) {
        TE_RESULTS_T r{};
        r.Kind = kind;
        r.Value1 = a;
        r.Value2 = b;
        return r;
    }
};

TEST(DebugCommandResults, EvaluationsBreakPositionsAndQualify) {
    Results two;
    int32_t a = two.add("A"), one = two.add("1"), b = two.add("B"), v2 = two.add("2\x01x");
    // An evaluation is opened by kind 6 and closed by kind 9; kinds 7 and 8 give offset and length
    // of name and value. The second value has three bytes, but the result ends before its byte 1.
    two.entries = {Results::entry(6, 1), Results::entry(7, a, 1), Results::entry(8, one, 1), Results::entry(9),
                   Results::entry(6, 1), Results::entry(7, b, 1), Results::entry(8, v2, 3), Results::entry(9)};
    EXPECT_EQ(SubmitResult(two.build()).evalResult(), "A = 1\nB = 2\n");
    // Cuts off the second value and its closing entry; the half evaluation then adds nothing to
    // the result.
    two.entries.resize(6);
    EXPECT_EQ(SubmitResult(two.build()).evalResult(), "A = 1\n");

    Results empty;
    int32_t x = empty.add("X");
    empty.entries = {Results::entry(6, 1), Results::entry(7, x, 1), Results::entry(8, x, 0), Results::entry(9)};
    EXPECT_EQ(SubmitResult(empty.build()).evalResult(), "X = \n");
    // An offset outside the block reads nothing.
    empty.entries[1] = Results::entry(7, 100000, 5);
    EXPECT_EQ(SubmitResult(empty.build()).evalResult(), " = \n");

    Results brk;
    // The line comes from the last entry, 20, and not from 10 or 15; the column is 1.
    brk.entries = {Results::entry(2, 3), Results::entry(5, 10), Results::entry(3, 15), Results::entry(5, 20)};
    SourcePosition at = SubmitResult(brk.build()).breakResult();
    EXPECT_EQ(at.line(0), 20);
    EXPECT_EQ(at.column(0), 1);
    brk.entries = {Results::entry(2, 0)};
    try {
        SubmitResult(brk.build()).breakResult();
        ADD_FAILURE();
    } catch (InternalErrorException& e) {
        EXPECT_NE(std::string(e.errorMessage()).find("expected _TE_kBreakR"), std::string::npos);
    }
    Results qual;
    qual.entries = {Results::entry(10, 57)};
    EXPECT_EQ(SubmitResult(qual.build()).qualResult(), 57);
}

}  // namespace

TEST_F(JobHost, AWatchAskedForWhileTheProgramRunsNeverLeaves) {
    size_t received = calls().size();
    events.seen.clear();
    try {
        machine->addWatch(nullptr, SourcePosition(nullptr, 3, 1), "X", 4);
        ADD_FAILURE();
    } catch (ConnectionEcp& e) {
        EXPECT_EQ(e.failureKind(), 319);
    }
    // The request fails with a dropped connection, while the host's call count stays as it was.
    EXPECT_EQ(events.seen, (std::vector<long>{Machine::connectionDropped}));
    EXPECT_EQ(calls().size(), received);
}
