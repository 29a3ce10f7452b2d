// The call stack of the stopped thread against the simulated host: the rows of the CallStack
// replies and of the stops turned into frames, their columns and headings, merging partial
// replies, making a frame viewable; and the watch stops that show a message instead of stopping.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "debugged_job.h"
#include "corvel/test_responder.h"
#include "model/dbg_exception.h"
#include "objects/breakpoint.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxstack.h"
#include "objects/moxthread.h"
#include "objects/program.h"
#include "views/view.h"

namespace {

using bktest::Call;

// main holds statements 1 to 8, calc 9 to 12; one text line a statement.
const char* const kPayroll = R"(module PAYMOD main compiler 00070001
proc main 1 1 8
proc calc 2 9 12
source s1
source s2
source s3
source s4
source s5
source s6
source s7
source s8
source s9
source s10
source s11
source s12
stmt 1
stmt 2
stmt 3
stmt 4
stmt 5
stmt 6
stmt 7
stmt 8
stmt 9
stmt 10
stmt 11
stmt 12
)";
const char* const kNoDebug = R"(module NDMOD main nodebug
proc helper 1 1 1
source x
stmt 1
)";

// The rows of the usual test stack: main, calc (where the program stands), the host's machinery.
const char* const kRows =
    "stack 1 11 1 7 PAYROLL MYLIB PAYMOD 0 main ; 2 12 2 10 PAYROLL MYLIB PAYMOD 1 _Z4calci ;"
    " 3 13 0 0 QTEDBGS QSYS QTEDBGS 0 QteDebugHandler";

class CallStack : public bktest::DebuggedJob {
protected:
    void SetUp() override {
        debugPayroll(kPayroll, {{"NODBG", kNoDebug}});
        if (HasFatalFailure()) return;
        stack = thread->getStack();
        // The first step stops at statement 1; the next run stops in calc.
        thread->stepIntoDelayedWait();
        thread->waitForStop();
        ASSERT_EQ(sim.command(kRows), "ok");
        ASSERT_EQ(sim.command("on Continue times 1 event execution 0010000000 10"), "ok");
        thread->continu();
        ASSERT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
    }
    void TearDown() override {
        for (Breakpoint* b : PointerList<Breakpoint>(Breakpoint::breakList())) Breakpoint::remove(b);
        endJob();
    }
    MoxStackFrame* frame(size_t index) { return stack->frames()->at(index).get(); }
    std::vector<unsigned long> levels() {
        std::vector<unsigned long> out;
        for (const auto& f : *stack->frames()) out.push_back(f->level());
        return out;
    }
    static std::string column(const Frame* f, int c) {
        const char* t = f->columnData(c);
        return t ? t : "(none)";
    }

    MoxStack* stack = nullptr;
};

TEST_F(CallStack, EnablingAsksOnceAndBuildsTheFramesUpToTheStoppedProcedure) {
    EXPECT_FALSE(stack->isEnabled());
    EXPECT_EQ(stack->countTotalFrames(), 0);
    try {
        stack->listFrames();
        ADD_FAILURE() << "a disabled stack listed frames";
    } catch (const NoSuchItemEcp& e) {
        EXPECT_STREQ(e.what(), "The call stack named call stack doesn't exist.");
    }
    // The stop came while the stack was off: Continue carried flag 0 and key 0.
    EXPECT_EQ(onLines("Continue").back(), (Call{"interrupt", "int:0", "int:0"}));
    stack->enable();
    stack->enable();
    EXPECT_EQ(onLines("CallStack"), (std::vector<Call>{{"interrupt", "int:0"}}));
    ASSERT_EQ(stack->countTotalFrames(), 2);
    EXPECT_EQ(stack->countChangedFrames(), 2);
    EXPECT_EQ(stack->listFrames()->size(), 2u);
    EXPECT_STREQ(frame(0)->name(), "MYLIB     /PAYROLL   :PAYMOD    /main:7");
    const std::vector<std::string> first{"1", "MYLIB     ", "PAYROLL   ", "PAYMOD    ", "main", "7", "OPM", "11"};
    for (int c = 1; c <= 8; ++c) EXPECT_EQ(column(frame(0), c), first[static_cast<size_t>(c - 1)]) << c;
    EXPECT_EQ(column(frame(1), 5), "calc(int)");
    EXPECT_EQ(column(frame(1), 7), "MOX");
    EXPECT_EQ(column(frame(1), 9), "(none)");
    EXPECT_EQ(stack->getYoungestFrame(), frame(1));

    // The headings come once, each column under the host heading it shows.
    ASSERT_EQ(Stack::numberColumns(), 8);
    const char* const* headings = Stack::getColumnHeadings();
    const std::vector<std::string> shown{"Level", "Library", "Program", "Module",
                                         "Procedure", "Statement", "Type", "Key"};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(std::string(headings[c]), shown[static_cast<size_t>(c)]);
    EXPECT_EQ(Stack::numberColumns(), 8);
    EXPECT_EQ(callsOf("StackHeadings").size(), 1u);

    // Later requests carry the youngest frame's key; a stop's rows rebuild the stack.
    machine->callStack();
    EXPECT_EQ(onLines("CallStack").back(), (Call{"interrupt", "int:12"}));
    ASSERT_EQ(sim.command("on Continue times 1 event execution 0010000000 11"), "ok");
    thread->continu();
    EXPECT_EQ(onLines("Continue").back(), (Call{"interrupt", "int:1", "int:12"}));
    EXPECT_EQ(stack->countTotalFrames(), 2);
    // A statement of 0 shows no statement; a program type the host does not name shows none.
    ASSERT_EQ(sim.command("stack 1 11 1 7 PAYROLL MYLIB PAYMOD 0 main ; 2 14 2 0 PAYROLL MYLIB PAYMOD 5 calc"), "ok");
    machine->callStack();
    EXPECT_EQ(column(frame(1), 6), "");
    EXPECT_EQ(column(frame(1), 7), "(none)");
    EXPECT_EQ(column(frame(1), 8), "14");
    stack->disable();
    stack->disable();
    EXPECT_EQ(stack->countChangedFrames(), 0);
    EXPECT_EQ(stack->getYoungestFrame(), nullptr);
}

TEST_F(CallStack, PartialRepliesKeepTheOlderFramesAndForeignOnesChangeNothing) {
    ASSERT_EQ(sim.command("stack 1 21 1 2 PAYROLL MYLIB PAYMOD 0 main ; 2 22 1 3 PAYROLL MYLIB PAYMOD 0 main ;"
                          " 3 23 1 4 PAYROLL MYLIB PAYMOD 0 main ; 4 24 1 5 PAYROLL MYLIB PAYMOD 0 main ;"
                          " 5 25 2 10 PAYROLL MYLIB PAYMOD 1 _Z4calci"),
              "ok");
    stack->enable();
    ASSERT_EQ(levels(), (std::vector<unsigned long>{1, 2, 3, 4, 5}));
    MoxStackFrame* kept = frame(1);
    ASSERT_EQ(sim.command("stack 3 33 1 6 PAYROLL MYLIB PAYMOD 0 main ; 4 34 2 10 PAYROLL MYLIB PAYMOD 1 _Z4calci"),
              "ok");
    machine->callStack();
    EXPECT_EQ(levels(), (std::vector<unsigned long>{1, 2, 3, 4}));
    EXPECT_EQ(frame(1), kept);
    EXPECT_EQ(frame(2)->hostKey(), 33u);
    EXPECT_EQ(stack->countChangedFrames(), 2);
    // A reply above the count appends, also past a gap.
    ASSERT_EQ(sim.command("stack 7 47 2 10 PAYROLL MYLIB PAYMOD 1 _Z4calci"), "ok");
    machine->callStack();
    EXPECT_EQ(levels(), (std::vector<unsigned long>{1, 2, 3, 4, 7}));
    // No row of the stopped procedure (another module, another dictionary id): nothing changes.
    ASSERT_EQ(sim.command("stack 1 51 2 10 PAYROLL MYLIB OTHERMOD 1 _Z4calci ; 2 52 3 10 PAYROLL MYLIB PAYMOD 1 x"),
              "ok");
    machine->callStack();
    EXPECT_EQ(levels(), (std::vector<unsigned long>{1, 2, 3, 4, 7}));
    // No rows at all: nothing is built.
    ASSERT_EQ(sim.command("stack none"), "ok");
    machine->callStack();
    EXPECT_EQ(stack->countTotalFrames(), 5);
}

TEST_F(CallStack, AFrameIsViewableWhenItsModuleHasDebugData) {
    ASSERT_EQ(sim.command("stack 1 61 1 0 NODBG MYLIB NDMOD 0 helper ; 2 62 1 7 PAYROLL MYLIB PAYMOD 0 main ;"
                          " 3 63 2 10 PAYROLL MYLIB PAYMOD 1 _Z4calci"),
              "ok");
    stack->enable();
    ASSERT_EQ(stack->countTotalFrames(), 3);
    MoxStackFrame* nodebug = frame(0);
    EXPECT_THROW(nodebug->view(), NoSuchItemEcp);
    try {
        nodebug->position();
        ADD_FAILURE() << "an unviewable frame had a position";
    } catch (const NoSuchItemEcp& e) {
        EXPECT_NE(std::string(e.what()).find("position named MYLIB     /NODBG"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(nodebug->makeViewable());
    EXPECT_FALSE(nodebug->isViewable());
    EXPECT_FALSE(nodebug->makeViewable());
    EXPECT_FALSE(nodebug->isViewable());

    MoxStackFrame* main = frame(1);
    ASSERT_TRUE(main->makeViewable());
    EXPECT_TRUE(main->isViewable());
    EXPECT_TRUE(main->makeViewable());
    EXPECT_EQ(main->view(), module->currentModView());
    // Statement 7 of main stands on line 7 of the module's views.
    EXPECT_EQ(main->position()->line(0), 7);
}

TEST_F(CallStack, EndingDuringACallStackWaitRaisesAfterTheThreadHasEnded) {
    ASSERT_EQ(sim.command("on CallStack times 1 silent ; event ended"), "ok");
    try {
        machine->callStack();
        ADD_FAILURE() << "the end was not raised";
    } catch (const ProgramEndedEcp& e) {
        EXPECT_EQ(e.exceptionID(), 328);
        EXPECT_STREQ(e.what(), "Program terminated");
    }
    EXPECT_EQ(thread->state(), Thread::ended);
}

// ---- watch stops that show a message ---------------------------------------------------------

// A "Watch_Stop" of the stopped module as call datums: watch number, condition, action and
// statements, then statement, text and listing line and no stack rows.
std::string watchStop(int number, int action, std::vector<int> statements) {
    auto field = [](std::string s) {
        std::string out = "s:";
        for (size_t i = 0; i < 10; ++i) out += i < s.size() ? std::string(1, s[i]) : "%20";
        return out;
    };
    std::string d = field("PAYROLL") + " " + field("MYLIB") + " " + field("*PGM") + " " + field("PAYMOD");
    d += " i:" + std::to_string(number) + " i:0 i:" + std::to_string(action) +
         " i:" + std::to_string(statements.size());
    for (size_t i = 0; i < 3; ++i) d += " i:" + std::to_string(i < statements.size() ? statements[i] : 0);
    d += " i:0 i:0 i:0 i:0";
    return d;
}

TEST_F(CallStack, WatchStopsAheadOfAReplyShowTheirMessageAndTheReplyStillCompletes) {
    corvel::testkit::ensureApplication();
    corvel::testkit::TestResponder answers;
    View* text = module->locateView(SimpleName("*TEXT"));
    new Breakpoint(text, SourcePosition(text, 6, 1), 5, "TOTAL", 4, "", BreakPointFrequency());
    stack->enable();
    struct Case {
        int action;
        std::vector<int> statements;
        std::string shown;
    };
    const std::vector<Case> cases{
        {2, {4}, "The watch on TOTAL was triggered at statement 4 in program PAYROLL, module PAYMOD."},
        {2, {4, 5}, "The watch on TOTAL was triggered at statement   in program PAYROLL, module PAYMOD."},
        {3, {4}, "The watch on TOTAL was triggered at statement 4 in program PAYROLL."},
    };
    for (const Case& c : cases) {
        const size_t before = answers.shown().size();
        ASSERT_EQ(sim.command("on CallStack times 1 call Watch_Stop " + watchStop(5, c.action, c.statements)), "ok");
        machine->callStack();
        ASSERT_EQ(answers.shown().size(), before + 1);
        EXPECT_EQ(answers.shown().back().text, c.shown);
        EXPECT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
        EXPECT_EQ(stack->countTotalFrames(), 2);
        EXPECT_TRUE(machine->interruptLineCurrent());
    }
    // A watch number the engine does not know fails the wait it came into.
    ASSERT_EQ(sim.command("on CallStack times 1 call Watch_Stop " + watchStop(9, 2, {4})), "ok");
    EXPECT_THROW(machine->callStack(), NoSuchItemEcp);
}

}  // namespace

namespace {

TEST_F(CallStack, AWatchMessageWhileTheProgramStandsDoesNotResumeTheNextRun) {
    corvel::testkit::ensureApplication();
    corvel::testkit::TestResponder answers;
    View* text = module->locateView(SimpleName("*TEXT"));
    new Breakpoint(text, SourcePosition(text, 6, 1), 5, "TOTAL", 4, "", BreakPointFrequency());
    ASSERT_EQ(sim.command("on CallStack times 1 call Watch_Stop " + watchStop(5, 2, {4})), "ok");
    machine->callStack();
    ASSERT_EQ(answers.shown().size(), 1u);
    // The next run is one Continue to the step stop it asks for, not a second one past it.
    const size_t continues = onLines("Continue").size();
    ASSERT_EQ(sim.command("on Continue times 1 event execution 0010000000 4"), "ok");
    thread->continu();
    EXPECT_EQ(onLines("Continue").size(), continues + 1);
    EXPECT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
}

}  // namespace
