// Breakpoints and watches set on the simulated host through the breakpoint manager: the
// requests each operation sends, the results and the manager's events.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <fstream>

#include "debugged_job.h"
#include "corvel/test_responder.h"
#include "model/dbg_exception.h"
#include "objects/breakpoint.h"
#include "objects/breakpointmanager.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxthread.h"
#include "objects/program.h"
#include "views/view.h"

namespace {

using bktest::Call;

// Twenty text lines; every line but 5 holds a statement (line 17 is statement 16).
std::string payroll() {
    std::string f = "module PAYMOD main compiler 00070001\nproc main 1 1 19\n";
    for (int i = 1; i <= 20; ++i) f += "source line " + std::to_string(i) + "\n";
    for (int i = 1; i <= 20; ++i)
        if (i != 5) f += "stmt " + std::to_string(i) + "\n";
    return f;
}

struct ManagerEvents : Watchable {
    BreakpointManager* manager = nullptr;
    std::vector<std::pair<long, Break*>> seen;
    void observedChanged(Watchable*, long event) override { seen.emplace_back(event, manager->changedBreak()); }
    std::vector<long> events() const {
        std::vector<long> out;
        for (auto& e : seen) out.push_back(e.first);
        return out;
    }
};

class Breakpoints : public bktest::DebuggedJob {
protected:
    void SetUp() override {
        debugPayroll(payroll());
        if (HasFatalFailure()) return;
        thread->stepIntoDelayedWait();
        thread->waitForStop();
        text = static_cast<View*>(module->locateView(SimpleName("*TEXT")));
        observer.manager = &manager;
        manager.addObserver(&observer);
    }
    void TearDown() override {
        manager.removeObserver(&observer);
        for (Breakpoint* b : PointerList<Breakpoint>(Breakpoint::breakList())) Breakpoint::remove(b);
        endJob();
    }
    Breakpoint* add(int& result, long line, const char* condition) {
        SourcePosition at(text, line, 1);
        return static_cast<Breakpoint*>(manager.add(result, &at, text, condition, nullptr));
    }
    std::string id() const { return "int:" + std::to_string(text->id()); }

    View* text = nullptr;
    BreakpointManager manager;
    ManagerEvents observer;
};

TEST_F(Breakpoints, AddingSetsTheBreakpointOnTheHostFirstAndFindsOneAlreadyThere) {
    int result = -1;
    Breakpoint* b = add(result, 17, "X=1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(result, 0);
    auto commands = onLines("QteSubmitDebugCommand");
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0][0], "interrupt");
    EXPECT_EQ(commands[0][1], id());
    EXPECT_EQ(commands[0][2], "str:BREAK 17 WHEN X=1");
    EXPECT_EQ(commands[0].size(), 4u);  // and the compiler identifier
    EXPECT_EQ(observer.seen, (std::vector<std::pair<long, Break*>>{{BreakManager::added, b}}));
    EXPECT_EQ(std::string(b->name()), std::to_string(b->identifier()) + ": MYLIB/PAYROLL PAYMOD:17 WHEN X=1 *TEXT view");
    EXPECT_EQ(manager.find(b->identifier()), b);

    // The same line, and the statement-view line mapped to it, take no second breakpoint.
    EXPECT_EQ(add(result, 17, nullptr), nullptr);
    EXPECT_EQ(result, 1);
    View* statements = const_cast<View*>(static_cast<const View*>(module->statementView()));
    SourcePosition statement16(statements, 16, 1);
    EXPECT_EQ(manager.add(result, &statement16, statements, nullptr, nullptr), nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(onLines("QteAddBreakpoint").empty());
    // Line 0, a line past the view and a line without a statement cannot take one.
    for (long line : {0L, 21L, 5L}) {
        EXPECT_EQ(add(result, line, nullptr), nullptr) << line;
        EXPECT_EQ(result, 2) << line;
    }
    EXPECT_EQ(onLines("QteSubmitDebugCommand").size(), 1u);
    EXPECT_TRUE(onLines("QteAddBreakpoint").empty());
    EXPECT_EQ(observer.seen.size(), 1u);
}

TEST_F(Breakpoints, ConditionsNoneEmptyAndBlanks) {
    int result = -1;
    Breakpoint* none = add(result, 2, nullptr);
    Breakpoint* empty = add(result, 3, "");
    Breakpoint* blanks = add(result, 4, "   ");
    ASSERT_TRUE(none && empty && blanks);
    EXPECT_EQ(none->trigger(), nullptr);
    EXPECT_STREQ(empty->trigger(), "");
    EXPECT_STREQ(blanks->trigger(), "");
    const std::string t = id();
    EXPECT_EQ(onLines("QteAddBreakpoint"), (std::vector<Call>{{"interrupt", t, "int:2", "int:1"},
                                                             {"interrupt", t, "int:3", "int:1"},
                                                             {"interrupt", t, "int:4", "int:1"}}));
    EXPECT_TRUE(onLines("QteSubmitDebugCommand").empty());
    // A condition of two lines never reaches the host.
    EXPECT_THROW(add(result, 6, "X=1\nCLEAR 6"), DbgException);
    EXPECT_TRUE(onLines("QteSubmitDebugCommand").empty());
}

TEST_F(Breakpoints, DisablingSendsNothingAndAUsedUpBreakpointIsOnlyReportedEnabled) {
    int result = -1;
    auto f = manager.createFrequency(result, 1, 1, 5);
    ASSERT_EQ(result, 0);
    SourcePosition at(text, 8, 1);
    auto* b = static_cast<Breakpoint*>(manager.add(result, &at, text, nullptr, f.get()));
    ASSERT_NE(b, nullptr);
    const size_t sent = calls().size();
    b->disable();
    EXPECT_EQ(calls().size(), sent);
    EXPECT_FALSE(b->abled());
    b->xhitCount = 5;
    b->xactive = false;
    b->enable();
    EXPECT_EQ(calls().size(), sent);
    EXPECT_TRUE(b->abled());
    EXPECT_EQ(observer.events(), (std::vector<long>{BreakManager::added, BreakManager::disabled, BreakManager::enabled}));
    // Not used up and not on the host: set again.
    b->xhitCount = 0;
    b->enable();
    EXPECT_EQ(onLines("QteAddBreakpoint").size(), 2u);
    EXPECT_TRUE(b->xactive);
    // Removing an active one takes it off the host first.
    const long number = b->identifier();
    manager.remove(number);
    EXPECT_EQ(onLines("QteRemoveBreakpoint"), (std::vector<Call>{{"interrupt", id(), "int:8", "int:1"}}));
    EXPECT_EQ(observer.events().back(), BreakManager::deleted);
    EXPECT_EQ(manager.find(number), nullptr);
    manager.remove(12345);  // unknown: nothing
}

TEST_F(Breakpoints, FrequenciesAreCheckedInOrder) {
    struct Case {
        std::uint32_t from, every, to;
        int result;
    };
    for (const Case& c : {Case{0, 0, 0, 1}, Case{5, 0, 3, 3}, Case{5, 0, 0, 2}, Case{1, 2, 0, 0}}) {
        int result = -1;
        auto f = manager.createFrequency(result, c.from, c.every, c.to);
        EXPECT_EQ(result, c.result) << c.from << "," << c.every << "," << c.to;
        EXPECT_EQ(f != nullptr, c.result == 0);
    }
}

TEST_F(Breakpoints, WatchesOnAViewAndUnboundOnes) {
    corvel::testkit::ensureApplication();
    corvel::testkit::TestResponder answers;
    int result = -1;
    // Line 5 holds no statement: a watch is set there all the same.
    SourcePosition at5(text, 5, 1);
    auto* w = static_cast<Breakpoint*>(manager.addWatch(result, text, &at5, "X", 4, nullptr));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(result, 0);
    auto sets = onLines("SetWatch");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(Call(sets[0].begin(), sets[0].begin() + 5), (Call{"interrupt", "str:X", id(), "int:5", "int:4"}));
    EXPECT_EQ(w->type(), Break::watch);
    EXPECT_GT(w->watchNumber(), 0);
    EXPECT_EQ(manager.findWatch(w->watchNumber()), w);
    w->disable();
    auto clears = onLines("ClearWatch");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(Call(clears[0].begin(), clears[0].begin() + 3),
              (Call{"interrupt", "int:" + std::to_string(w->watchNumber()), id()}));
    EXPECT_FALSE(w->xactive);

    // The expression form sends nothing and stays disabled until it is enabled at a stop.
    const size_t sent = calls().size();
    auto* u = static_cast<Breakpoint*>(manager.addWatch(result, "TOTAL", 8, nullptr));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(calls().size(), sent);
    EXPECT_FALSE(u->abled());
    EXPECT_EQ(u->modView(), nullptr);
    EXPECT_EQ(observer.seen.back(), (std::pair<long, Break*>{BreakManager::added, u}));
    // Refused by the host: unbound again, message 128.
    ASSERT_EQ(sim.command("on SetWatch times 1 failure"), "ok");
    u->enable();
    EXPECT_EQ(u->modView(), nullptr);
    EXPECT_FALSE(u->abled());
    ASSERT_FALSE(answers.shown().empty());
    EXPECT_NE(answers.shown().back().text.find("TOTAL"), std::string::npos) << answers.shown().back().text;
    // Accepted: bound to where the thread stopped.
    u->enable();
    EXPECT_TRUE(u->abled());
    ASSERT_NE(u->modView(), nullptr);
    EXPECT_EQ(u->pos()->line(0), thread->stoppedAt()->position()->line(0));
    auto last = onLines("SetWatch").back();
    EXPECT_EQ(last[1], "str:TOTAL");

    // Remove all: one ClearAllWatches, then one remove-all for the program with active breaks.
    auto* again = static_cast<Breakpoint*>(manager.addWatch(result, "LOOSE", 2, nullptr));
    ASSERT_NE(again, nullptr);
    SourcePosition at2(text, 2, 1);
    ASSERT_NE(manager.add(result, &at2, text, nullptr, nullptr), nullptr);
    manager.removeAll();
    EXPECT_TRUE(Breakpoint::breakList().empty());
    EXPECT_EQ(onLines("ClearAllWatches").size(), 1u);
    EXPECT_EQ(onLines("QteRemoveAllBreakpoints"), (std::vector<Call>{{"interrupt", id()}}));
}

TEST_F(Breakpoints, RemovingAllWithOnlyUnboundWatchesSendsNothing) {
    int result = -1;
    manager.addWatch(result, "A", 4, nullptr);
    manager.addWatch(result, "B", 4, nullptr);
    const size_t sent = calls().size();
    manager.removeAll();
    EXPECT_EQ(calls().size(), sent);
    EXPECT_TRUE(Breakpoint::breakList().empty());
    EXPECT_FALSE(Breakpoint::anyWatches());
    EXPECT_EQ(manager.changedBreak(), nullptr);  // the removed one is not answered
}

}  // namespace

namespace {

struct ThreadEvents : Watchable {
    std::vector<long> seen;
    void observedChanged(Watchable*, long event) override {
        if (event > 0) seen.push_back(event);
    }
};

TEST_F(Breakpoints, AFrequencyStopsOnItsHitsAndIsTakenOffAfterTheLast) {
    int result = -1;
    auto f = manager.createFrequency(result, 2, 1, 4);
    SourcePosition at8(text, 8, 1);  // statement 7
    ASSERT_NE(manager.add(result, &at8, text, nullptr, f.get()), nullptr);
    ThreadEvents told;
    thread->addObserver(&told);
    ASSERT_EQ(sim.command("on Continue times 4 event execution 0100000000 7"), "ok");
    std::vector<size_t> removalsAfter;
    for (int i = 0; i < 4; ++i) {
        thread->continu();
        removalsAfter.push_back(onLines("QteRemoveBreakpoint").size());
    }
    thread->removeObserver(&told);
    EXPECT_EQ(onLines("Continue").size(), 5u);
    EXPECT_EQ(told.seen, (std::vector<long>{Thread::stoppedAtBreak, Thread::stoppedAtBreak, Thread::stoppedAtBreak,
                                            Thread::ended}));
    // Taken off the host at the fourth hit, before the last Continue.
    EXPECT_EQ(removalsAfter, (std::vector<size_t>{0, 0, 1, 1}));
    auto n = names();
    auto removal = std::find(n.begin(), n.end(), "interrupt QteRemoveBreakpoint");
    ASSERT_NE(removal, n.end());
    EXPECT_EQ(std::count(removal, n.end(), "interrupt Continue"), 1);
}

TEST_F(Breakpoints, RunningToALineUsesABreakpointOfItsOwnAndPutsTheUsersBack) {
    int result = -1;
    const std::string t = id();
    SourcePosition at2(text, 2, 1);
    Breakpoint* before = static_cast<Breakpoint*>(manager.add(result, &at2, text, nullptr, nullptr));
    ASSERT_NE(before, nullptr);
    const long first = before->identifier();
    const size_t events = observer.seen.size();

    // No breakpoint at line 10: one of the thread's own for the run, not reported.
    const size_t adds = onLines("QteAddBreakpoint").size();
    SourcePosition at10(text, 10, 1);
    // The program passes line 2 first: that breakpoint is off the host for this run.
    manager.remove(before);
    EXPECT_EQ(thread->runTo(text, &at10), 0);
    EXPECT_EQ(thread->state(), Thread::runToSuccessful);
    auto added = onLines("QteAddBreakpoint");
    ASSERT_EQ(added.size(), adds + 1);
    EXPECT_EQ(added.back(), (Call{"interrupt", t, "int:10", "int:1"}));
    // Taken off again once the program stood at the line.
    EXPECT_EQ(onLines("QteRemoveBreakpoint").back(), (Call{"interrupt", t, "int:10", "int:1"}));
    EXPECT_EQ(observer.seen.size(), events + 1);  // the removal of line 2's only
    EXPECT_TRUE(Breakpoint::breakList().empty());
    SourcePosition at12(text, 12, 1);
    Breakpoint* after = static_cast<Breakpoint*>(manager.add(result, &at12, text, nullptr, nullptr));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->identifier(), first + 2);  // the thread's own took a number

    // A line without a statement: nothing at all.
    const size_t sent = calls().size();
    SourcePosition at5(text, 5, 1);
    EXPECT_EQ(thread->runTo(text, &at5), -1);
    EXPECT_EQ(calls().size(), sent);

    // An enabled unconditional breakpoint of every hit stops the run itself: only Continue.
    const size_t addsBefore = onLines("QteAddBreakpoint").size(), continues = onLines("Continue").size();
    EXPECT_EQ(thread->runTo(text, &at12), 0);
    EXPECT_EQ(thread->state(), Thread::runToSuccessful);
    EXPECT_EQ(onLines("QteAddBreakpoint").size(), addsBefore);
    EXPECT_EQ(onLines("Continue").size(), continues + 1);

    // An enabled conditional one: added plain for the run, its condition given back after.
    SourcePosition at16(text, 16, 1);
    ASSERT_NE(manager.add(result, &at16, text, "X=1", nullptr), nullptr);
    EXPECT_EQ(thread->runTo(text, &at16), 0);
    EXPECT_EQ(thread->state(), Thread::runToSuccessful);
    EXPECT_EQ(onLines("QteAddBreakpoint").back()[2], "int:16");
    auto commands = onLines("QteSubmitDebugCommand");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands.back()[2], "str:BREAK 16 WHEN X=1");

    // Another breakpoint on the way stops first: state 1, the thread's own removed all the same.
    SourcePosition at18(text, 18, 1), at20(text, 20, 1);
    ASSERT_NE(manager.add(result, &at18, text, nullptr, nullptr), nullptr);
    const size_t listed = Breakpoint::breakList().size();
    EXPECT_EQ(thread->runTo(text, &at20), 0);
    EXPECT_EQ(thread->state(), Thread::stoppedAtBreak);
    EXPECT_EQ(onLines("QteRemoveBreakpoint").back()[2], "int:20");
    EXPECT_EQ(Breakpoint::breakList().size(), listed);
}

}  // namespace

namespace {

TEST_F(Breakpoints, ChangingABreakpointsPlaceConditionAndFrequency) {
    int result = -1;
    const std::string t = id();
    SourcePosition at6(text, 6, 1), at9(text, 9, 1), at5(text, 5, 1);
    auto* b = static_cast<Breakpoint*>(manager.add(result, &at6, text, nullptr, nullptr));
    auto* other = static_cast<Breakpoint*>(manager.add(result, &at9, text, nullptr, nullptr));
    ASSERT_TRUE(b && other);
    b->xhitCount = 3;
    size_t sent = calls().size();
    observer.seen.clear();
    // Its own line and condition: nothing sent, the hit count back to 0, reported changed.
    int f = -1;
    auto every2 = manager.createFrequency(f, 1, 2, 0);
    EXPECT_EQ(b->change(&at6, text, nullptr, every2.get()), 0);
    EXPECT_EQ(calls().size(), sent);
    EXPECT_EQ(b->xhitCount, 0u);
    EXPECT_EQ(b->frequency()->every(), 2u);
    EXPECT_EQ(observer.seen, (std::vector<std::pair<long, Break*>>{{BreakManager::changed, b}}));
    // A line without a statement: 1 and nothing changes.
    EXPECT_EQ(b->change(&at5, text, nullptr, nullptr), 1);
    EXPECT_EQ(b->pos()->line(0), 6);
    EXPECT_EQ(calls().size(), sent);
    EXPECT_EQ(observer.seen.size(), 1u);
    // Onto the other's line, same condition: no add, the other goes, the old place comes off.
    const size_t adds = onLines("QteAddBreakpoint").size();
    EXPECT_EQ(b->change(&at9, text, nullptr, nullptr), 0);
    EXPECT_EQ(onLines("QteAddBreakpoint").size(), adds);
    EXPECT_EQ(onLines("QteRemoveBreakpoint"), (std::vector<Call>{{"interrupt", t, "int:6", "int:1"}}));
    EXPECT_EQ(observer.events(), (std::vector<long>{BreakManager::changed, BreakManager::deleted, BreakManager::changed}));
    EXPECT_EQ(Breakpoint::breakList().size(), 1u);
    EXPECT_EQ(b->pos()->line(0), 9);
    // A new condition at its own line goes to the host as a command.
    EXPECT_EQ(b->change(&at9, text, "Y>2", nullptr), 0);
    EXPECT_EQ(onLines("QteSubmitDebugCommand").back()[2], "str:BREAK 9 WHEN Y>2");
    EXPECT_STREQ(b->trigger(), "Y>2");
}

TEST_F(Breakpoints, ChangingAWatchsFrequencyAloneSendsNothing) {
    int result = -1;
    SourcePosition at3(text, 3, 1);
    auto* w = static_cast<Breakpoint*>(manager.addWatch(result, text, &at3, "X", 4, nullptr));
    ASSERT_NE(w, nullptr);
    const size_t sent = calls().size();
    auto f = manager.createFrequency(result, 3, 1, 0);
    EXPECT_EQ(w->changeWatch("X", w->watchLength(), f.get()), 0);
    EXPECT_EQ(calls().size(), sent);
    EXPECT_EQ(w->frequency()->from(), 3u);
    EXPECT_EQ(observer.events().back(), BreakManager::changed);
    // A new expression: cleared and set again on the host.
    EXPECT_EQ(w->changeWatch("Y", 2, nullptr), 0);
    EXPECT_EQ(onLines("ClearWatch").size(), 1u);
    EXPECT_EQ(onLines("SetWatch").back()[1], "str:Y");
    EXPECT_STREQ(w->watchExpression(), "Y");
    // Refused, then the old one set again: 2.
    ASSERT_EQ(sim.command("on SetWatch times 1 failure"), "ok");
    EXPECT_EQ(w->changeWatch("Z", 2, nullptr), 2);
    EXPECT_STREQ(w->watchExpression(), "Y");
}

}  // namespace

namespace {

TEST_F(Breakpoints, ADisabledBreakpointTheHostStopsAtIsTakenOffAndTheProgramRunsOn) {
    int result = -1;
    SourcePosition at8(text, 8, 1);
    auto* b = static_cast<Breakpoint*>(manager.add(result, &at8, text, nullptr, nullptr));
    ASSERT_NE(b, nullptr);
    const size_t sent = calls().size();
    b->disable();
    EXPECT_EQ(calls().size(), sent);
    EXPECT_EQ(observer.events().back(), BreakManager::disabled);
    ThreadEvents told;
    thread->addObserver(&told);
    thread->continu();
    thread->removeObserver(&told);
    EXPECT_EQ(told.seen, (std::vector<long>{Thread::ended}));
    EXPECT_EQ(onLines("QteRemoveBreakpoint"), (std::vector<Call>{{"interrupt", id(), "int:8", "int:1"}}));
    EXPECT_EQ(onLines("Continue").size(), 2u);
    EXPECT_FALSE(b->xactive);
}

TEST_F(Breakpoints, AWatchTheHostSetsInPartOrNotAtAllShowsItsMessage) {
    corvel::testkit::ensureApplication();
    corvel::testkit::TestResponder answers;
    struct Case {
        int status;
        bool shown;
    };
    SourcePosition at3(text, 3, 1);
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
        const size_t before = answers.shown().size();
        ASSERT_EQ(sim.command("on SetWatch times 1 reply SuccessCallback i:64 i:7 i:4 i:" + std::to_string(c.status) +
                              " s:0000A0"),
                  "ok");
        int result = -1;
        Break* w = manager.addWatch(result, text, &at3, "X", 4, nullptr);
        EXPECT_NE(w, nullptr) << c.status;  // made in each case
        EXPECT_EQ(answers.shown().size(), before + (c.shown ? 1 : 0)) << c.status;
    }
}

}  // namespace

namespace {

// The job's breakpoints go with the job: through its remove-all, with the program it removes,
// and when it ends.
TEST_F(Breakpoints, TheJobRemovesItsBreakpointsWithOneHostRequestOrNoneWhenTheHostKeepsThem) {
    int result = -1;
    for (bool keepHost : {false, true}) {
        SourcePosition at2(text, 2, 1), at3(text, 3, 1);
        ASSERT_NE(manager.add(result, &at2, text, nullptr, nullptr), nullptr);
        ASSERT_NE(manager.add(result, &at3, text, "X=1", nullptr), nullptr);
        manager.addWatch(result, "LOOSE", 2, nullptr);
        // The module lists the two of its views, not the unbound watch.
        EXPECT_EQ(module->listBreaks()->size(), 2u);
        observer.seen.clear();
        const size_t sent = calls().size();
        job->removeAllBreaks(keepHost ? 1 : 0);
        EXPECT_TRUE(Breakpoint::breakList().empty()) << keepHost;
        EXPECT_EQ(observer.events(), (std::vector<long>{1, 1, 1})) << keepHost;
        const std::vector<Call> all = calls();
        std::vector<std::string> names;
        for (size_t i = sent; i < all.size(); ++i) names.push_back(all[i][1]);
        EXPECT_EQ(names, keepHost ? std::vector<std::string>{} : std::vector<std::string>{"QteRemoveAllBreakpoints"});
    }
}

TEST_F(Breakpoints, ARemovedProgramAndAnEndedJobLeaveNoBreakpointOverTheirViews) {
    int result = -1;
    SourcePosition at2(text, 2, 1);
    ASSERT_NE(manager.add(result, &at2, text, nullptr, nullptr), nullptr);
    observer.seen.clear();
    job->removeProgram(job->findProgram(SimpleName("PAYROLL")));
    EXPECT_TRUE(Breakpoint::breakList().empty());
    EXPECT_EQ(observer.events(), (std::vector<long>{1}));
    EXPECT_EQ(callsOf("QteRemoveAllBreakpoints").size(), 1u);

    // Again in debug, a breakpoint set, and the job ended: it goes too, the host not asked.
    unsigned char existed = 0;
    job->debugProgram(nullptr, "PAYROLL", Process::mainProgram, existed);
    module = job->findProgram(SimpleName("PAYROLL"))->findModule(SimpleName("PAYMOD"));
    text = static_cast<View*>(module->locateView(SimpleName("*TEXT")));
    SourcePosition again(text, 2, 1);
    ASSERT_NE(manager.add(result, &again, text, nullptr, nullptr), nullptr);
    observer.seen.clear();
    machine->undebugProcess(nullptr);
    EXPECT_TRUE(Breakpoint::breakList().empty());
    EXPECT_EQ(observer.events(), (std::vector<long>{1}));
    EXPECT_EQ(callsOf("QteRemoveAllBreakpoints").size(), 1u);
    EXPECT_EQ(callsOf("QteRemoveBreakpoint").size(), 0u);
}

struct Seen : Watchable {
    std::vector<long> events;
    void observedChanged(Watchable*, long event) override { events.push_back(event); }
};

// The debugger ends its job before its breakpoint manager, so that the manager hears of each
// breakpoint that goes with the job.
class DebuggerTeardown : public bktest::Host {};

TEST_F(DebuggerTeardown, TheDebuggerEndsItsJobBeforeItsBreakpointManager) {
    std::string lib = vant::testing::homeDir() + "/host/MYLIB";
    std::filesystem::create_directories(lib);
    std::ofstream(lib + "/PAYROLL.dbgpgm") << payroll();
    DebuggerUserInterface ui;
    std::unique_ptr<Debugger> debugger(Debugger::create(&ui));
    const char* argv[] = {"", "", "127.0.0.1", nullptr};
    ASSERT_TRUE(debugger->parseArgs(3, argv));
    ASSERT_TRUE(debugger->start());
    auto* m = static_cast<KarnBackend*>(debugger->currentMachine());
    std::unique_ptr<ProcessList> jobs = m->listProcesses();
    m->debugProcess((*jobs)[0].get());
    unsigned char existed = 0;
    m->currentJob()->debugProgram(nullptr, "PAYROLL", Process::mainProgram, existed);
    Module* module = m->currentJob()->findProgram(SimpleName("PAYROLL"))->findModule(SimpleName("PAYMOD"));
    View* text = static_cast<View*>(module->locateView(SimpleName("*TEXT")));
    m->currentJob()->moxThread()->stepIntoDelayedWait();
    m->currentJob()->moxThread()->waitForStop();
    Seen seen;
    BreakManager* manager = debugger->breakManager();
    manager->addObserver(&seen);
    int result = -1;
    SourcePosition at2(text, 2, 1);
    ASSERT_NE(manager->add(result, &at2, text, nullptr, nullptr), nullptr);
    debugger.reset();
    EXPECT_EQ(seen.events, (std::vector<long>{0, 1}));
    EXPECT_TRUE(Breakpoint::breakList().empty());
    EXPECT_EQ(callsOf("EndRemoteDebug").size(), 1u);
}

}  // namespace

namespace {

TEST_F(Breakpoints, RunningToALineTakesItsOwnBreakpointAwayWhenTheLineDrops) {
    SourcePosition at10(text, 10, 1);
    ASSERT_EQ(sim.command("on Continue times 1 drop"), "ok");
    EXPECT_THROW(thread->runTo(text, &at10), ConnectionEcp);
    // Nothing of the run is left in the engine's list: the line is free for the user's own.
    EXPECT_TRUE(Breakpoint::breakList().empty());
    EXPECT_EQ(manager.find(text, &at10), nullptr);
}

}  // namespace

namespace {

TEST_F(Breakpoints, TheBreakpointsOfAJobGoWithIt) {
    int result = -1;
    SourcePosition at10(text, 10, 1);
    Breakpoint* b = static_cast<Breakpoint*>(manager.add(result, &at10, text, nullptr, nullptr));
    ASSERT_NE(b, nullptr);
    // The program must not stop there while the job ends: only the engine's record stays.
    machine->removeAllBreakpoints(text);
    observer.seen.clear();
    machine->unDebugJob();
    // Reported deleted while it still stood at its line; none is left naming the job's views.
    EXPECT_EQ(observer.events(), (std::vector<long>{BreakManager::deleted}));
    EXPECT_TRUE(Breakpoint::breakList().empty());
    // Debugged again, the line takes a breakpoint of its own.
    machine->debugProcess((*jobs)[0].get());
    job = machine->currentJob();
    unsigned char existed = 0;
    job->debugProgram(nullptr, "PAYROLL", Process::mainProgram, existed);
    module = job->findProgram(SimpleName("PAYROLL"))->findModule(SimpleName("PAYMOD"));
    text = static_cast<View*>(module->locateView(SimpleName("*TEXT")));
    SourcePosition again(text, 10, 1);
    EXPECT_NE(manager.add(result, &again, text, nullptr, nullptr), nullptr);
    EXPECT_EQ(result, 0);
}

}  // namespace

namespace {

TEST_F(Breakpoints, ADisabledWatchTheHostKeptIsNotReportedWhenItStops) {
    int result = -1;
    SourcePosition at3(text, 3, 1);
    auto* w = static_cast<Breakpoint*>(manager.addWatch(result, text, &at3, "X", 4, nullptr));
    ASSERT_NE(w, nullptr);
    // The host refuses to clear it: disabled in the engine, still set on the host.
    ASSERT_EQ(sim.command("on ClearWatch times 1 failure"), "ok");
    EXPECT_THROW(w->disable(), BackendErrorEcp);
    EXPECT_FALSE(w->abled());
    ASSERT_EQ(sim.command("on Continue times 1 event watch " + std::to_string(w->watchNumber()) + " 0 1"), "ok");
    ThreadEvents told;
    thread->addObserver(&told);
    thread->continu();
    thread->removeObserver(&told);
    // The program runs on past it to its end.
    EXPECT_EQ(told.seen, (std::vector<long>{Thread::ended}));
}

}  // namespace

namespace {

// A "Watch_Stop" naming a module of MYLIB/TWOMODS as call datums, with action 1 and one
// statement, no lines and no stack rows.
// TWOMODS of MYLIB: the modules MODA (main) and MODB.
void writeTwoModules() {
    std::ofstream(vant::testing::homeDir() + "/host/MYLIB/TWOMODS.dbgpgm")
        << "module MODA main compiler 00070001\nproc a 1 1 2\nsource a1\nsource a2\nstmt 1\nstmt 2\n"
           "module MODB compiler 00070001\nproc b 2 1 3\nsource b1\nsource b2\nsource b3\nstmt 1\nstmt 2\nstmt 3\n";
}

std::string watchStopIn(const char* moduleName, long watchNumber, int statement) {
    auto field = [](std::string s) {
        std::string out = "s:";
        for (size_t i = 0; i < 10; ++i) out += i < s.size() ? std::string(1, s[i]) : "%20";
        return out;
    };
    return "raw Watch_Stop " + field("TWOMODS") + " " + field("MYLIB") + " " + field("*PGM") + " " +
           field(moduleName) + " i:" + std::to_string(watchNumber) + " i:0 i:1 i:1 i:" +
           std::to_string(statement) + " i:0 i:0 i:" + std::to_string(statement) + " i:0 i:0 i:0";
}

TEST_F(Breakpoints, AWatchStopsTheThreadInTheModuleTheHostNames) {
    writeTwoModules();
    unsigned char existed = 0;
    job->debugProgram(nullptr, "TWOMODS", Process::program, existed);
    Program* two = job->findProgram(SimpleName("TWOMODS"));
    Module* a = two->findModule(SimpleName("MODA"));
    Module* b = two->findModule(SimpleName("MODB"));
    a->registerAllViews();
    View* aText = static_cast<View*>(a->locateView(SimpleName("*TEXT")));
    int result = -1;
    SourcePosition at1(aText, 1, 1);
    auto* w = static_cast<Breakpoint*>(manager.addWatch(result, aText, &at1, "SHARED", 4, nullptr));
    ASSERT_NE(w, nullptr);
    // The storage changes while MODB runs: the thread stands at MODB's statement 3.
    ASSERT_EQ(sim.command("on Continue times 1 event " + watchStopIn("MODB", w->watchNumber(), 3)), "ok");
    thread->continu();
    ASSERT_EQ(thread->state(), Thread::stoppedAtWatch);
    EXPECT_EQ(thread->stoppedAtWatchNumber(), w->watchNumber());
    MoxFrame* stop = thread->stoppedAt();
    EXPECT_EQ(stop->module(), b);
    EXPECT_EQ(stop->stopPosition().line(0), 3);
    EXPECT_EQ(two->currentModule(), b);
}

}  // namespace

namespace {

// The rule that sends a Watch_Stop of the watch at MODB's statement 3 of TWOMODS right ahead of
// the next CallStack's reply, then the rule's further actions.
std::string watchStopAheadOfCallStack(long watch, const std::string& more = "") {
    return "on CallStack times 1 call " + watchStopIn("MODB", watch, 3).substr(std::string("raw ").size()) + more;
}

// A watch stop in a program not yet in debug comes ahead of a CallStack reply: its handling
// prepares the program with requests of its own, nested in the CallStack wait, which still
// completes on its own reply.
TEST_F(Breakpoints, AWatchStopThatPreparesItsProgramLetsTheRequestItInterruptedComplete) {
    writeTwoModules();
    int result = -1;
    SourcePosition at3(text, 3, 1);
    auto* w = static_cast<Breakpoint*>(manager.addWatch(result, text, &at3, "SHARED", 4, nullptr));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(job->findProgram(SimpleName("TWOMODS")), nullptr);
    ASSERT_EQ(sim.command(watchStopAheadOfCallStack(w->watchNumber())), "ok");
    const size_t before = calls().size();
    EXPECT_NO_THROW(machine->callStack());
    // The program was prepared inside the wait, and the CallStack's reply was taken as its own.
    EXPECT_NE(job->findProgram(SimpleName("TWOMODS")), nullptr);
    EXPECT_GT(calls().size(), before + 1);
    EXPECT_EQ(thread->state(), Thread::stoppedAtWatch);
    EXPECT_EQ(thread->stoppedAtWatchNumber(), w->watchNumber());
    // The lines are left as a stop leaves them: the next request goes and is answered.
    EXPECT_NO_THROW(machine->callStack());
}

// A refusal of that request, coming while the handler's requests run, is its answer too.
TEST_F(Breakpoints, ARefusalThatComesWhileAWatchStopPreparesItsProgramAnswersTheRequest) {
    writeTwoModules();
    int result = -1;
    SourcePosition at3(text, 3, 1);
    auto* w = static_cast<Breakpoint*>(manager.addWatch(result, text, &at3, "SHARED", 4, nullptr));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(sim.command(watchStopAheadOfCallStack(w->watchNumber(), " ; failure")), "ok");
    const auto began = std::chrono::steady_clock::now();
    EXPECT_THROW(machine->callStack(), BackendErrorEcp);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4)) << "answered, not timed out";
    EXPECT_NE(job->findProgram(SimpleName("TWOMODS")), nullptr);
    EXPECT_NO_THROW(machine->callStack());
}

}  // namespace
