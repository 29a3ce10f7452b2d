// The back end's objects without a host: the debugger and its factory, the host job values, the
// machine's state and logon values, and the interpretation of host stops with stand-ins for the
// module, its breakpoints and the thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/karnbackend.h"
#include "backend/moxdebugger.h"
#include "hostapi/job.h"
#include "model/dbg_exception.h"
#include "objects/breakpoint.h"
#include "objects/breakpointmanager.h"
#include "objects/module.h"
#include "objects/moxthread.h"
#include "objects/program.h"
#include "views/stmtview.h"
#include "views/viewfile.h"
#include "views/viewindebug.h"
#include "views/viewlineinfo.h"

namespace {

struct Events : Watchable {
    std::vector<long> seen;
    std::function<void(long)> during;
    void observedChanged(Watchable*, long event) override {
        seen.push_back(event);
        if (during) during(event);
    }
};

TEST(Debugger, ArgumentsMakeTheMachine) {
    DebuggerUserInterface ui;
    std::unique_ptr<Debugger> d(Debugger::create(&ui));
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->name(), "brunnet");
    EXPECT_STREQ(d->version(), "2.0.1");
    EXPECT_EQ(d->userInterface(), &ui);
    Events events;
    d->addObserver(&events);

    // The program name alone is no usable command line: parsing raises, and neither a machine nor
    // an event comes of it.
    const char* one[] = {"x"};
    try {
        d->parseArgs(1, one);
        ADD_FAILURE();
    } catch (MoxDebugger::BadUsage& e) {
        EXPECT_EQ(e.exceptionID(), 304);
        EXPECT_STREQ(e.errorMessage(),
                     "Usage: brunnet [-h] [-rold | -rcur | -rnew | -ralpha] [-commandline] karn-hostname\n");
    }
    EXPECT_EQ(d->currentMachine(), nullptr);
    EXPECT_TRUE(events.seen.empty());

    // The option lets start succeed without connecting; the last word becomes the machine's name.
    const char* three[] = {"x", "-dontconnect", "127.0.0.1", nullptr};
    EXPECT_TRUE(d->parseArgs(3, three));
    EXPECT_EQ(events.seen, (std::vector<long>{Debugger::machineAdded}));
    ASSERT_NE(d->currentMachine(), nullptr);
    EXPECT_STREQ(d->currentMachine()->name(), "127.0.0.1");
    EXPECT_TRUE(d->start());
    EXPECT_FALSE(d->currentMachine()->connected());

    // removeMachine tells its observers while the machine is still current.
    Machine* m = d->currentMachine();
    Machine* seenDuring = nullptr;
    // Runs inside the notification, so it catches which machine is current at the time of the
    // event and not afterwards.
    events.during = [&](long e) {
        if (e == Debugger::machineRemoved) seenDuring = d->currentMachine();
    };
    EXPECT_EQ(d->removeMachine("127.0.0.1"), 0);
    EXPECT_EQ(seenDuring, m);
    EXPECT_EQ(d->currentMachine(), nullptr);
    // removeMachine only detaches the machine; deleting it is left to the caller.
    delete m;
    // The observer is declared after the debugger and is therefore destroyed first, so it has to
    // be withdrawn here.
    d->removeObserver(&events);
}

TEST(Debugger, TheLastWordIsTheHostWhateverItIs) {
    DebuggerUserInterface ui;
    std::unique_ptr<Debugger> d(Debugger::create(&ui));
    const char* two[] = {"x", "-dontconnect", nullptr};
    EXPECT_TRUE(d->parseArgs(2, two));
    // The only word serves twice, as host name and as option.
    EXPECT_STREQ(d->currentMachine()->name(), "-dontconnect");
    EXPECT_TRUE(d->start());  // the option was seen as well: nothing connects
    EXPECT_FALSE(d->currentMachine()->connected());
}

TEST(Debugger, OneBreakpointManagerPerDebugger) {
    DebuggerUserInterface ui;
    std::unique_ptr<Debugger> d(Debugger::create(&ui));
    BreakManager* first = d->breakManager();
    EXPECT_EQ(d->breakManager(), first);
    int result = -1;
    // The arguments are first hit, step and last hit. Success sets the result to 0 and returns an
    // object; a first hit of 0 gives null and the result 1.
    auto f = first->createFrequency(result, 2, 1, 4);
    EXPECT_EQ(result, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->to(), 4u);
    EXPECT_EQ(first->createFrequency(result, 0, 1, 0), nullptr);
    EXPECT_EQ(result, 1);
    // From here on the first manager must not be used. The next debugger still has to hand out a
    // manager, and the same one on each call.
    d.reset();
    std::unique_ptr<Debugger> again(Debugger::create(&ui));
    BreakManager* second = again->breakManager();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(again->breakManager(), second);
}

TEST(HostValues, JobNumbersAndStatuses) {
    struct Case {
        std::string text;
        const char* number;
    };
    // Digits are filled with zeros to six places, leading blanks and trailing letters are dropped,
    // and a text without digits becomes 000000. A value starting with an asterisk is put in upper
    // case and padded with blanks.
    for (const Case& c : {Case{"12", "000012"}, Case{" 12abc", "000012"}, Case{"*all", "*ALL  "},
                          Case{"abc", "000000"}, Case{"123456", "123456"}})
        EXPECT_STREQ(JobNumber(c.text).text(), c.number) << c.text;
    EXPECT_STREQ(JobNumber().text(), "000000");
    EXPECT_STREQ(JobNumber(42L).text(), "000042");
    EXPECT_STREQ(JobNumber("123456789").text(), "123456");  // a record field: six characters
    try {
        // The same kind of text that is cut when given as a character pointer raises when given as
        // a string: seven characters are one too many.
        JobNumber(std::string("1234567"));
        ADD_FAILURE();
    } catch (TooLongEcp& e) {
        EXPECT_EQ(e.exceptionID(), 325);
        EXPECT_STREQ(e.errorMessage(), "The name 1234567 is too long.");
    }
    // The status follows the same two ways with ten characters: a pointer is cut there, and the
    // eleven characters of *ACTIVEJOBS raise.
    EXPECT_STREQ(JobStatus(std::string("*active")).text(), "*ACTIVE   ");
    EXPECT_STREQ(JobStatus("*outq     more").text(), "*OUTQ     ");
    EXPECT_THROW(JobStatus(std::string("*ACTIVEJOBS")), TooLongEcp);
}

TEST(HostMachine, StateEventsAndLogonValues) {
    KarnBackend m("127.0.0.1");
    Events events;
    m.addObserver(&events);
    m.stateChangedTo(Machine::connectCompleted);
    EXPECT_TRUE(m.connected());
    // A disconnect that has only begun leaves the machine connected; its completion or a dropped
    // connection ends that.
    m.stateChangedTo(Machine::startingDisconnect);
    EXPECT_TRUE(m.connected());
    m.stateChangedTo(Machine::disconnectCompleted);
    EXPECT_FALSE(m.connected());
    m.stateChangedTo(Machine::connectCompleted);
    m.stateChangedTo(Machine::connectionDropped);
    EXPECT_FALSE(m.connected());
    // Every state change is passed on as an event of the same number, in order and with the
    // repeated connect included.
    EXPECT_EQ(events.seen, (std::vector<long>{1, 2, 3, 1, 4}));
    m.removeObserver(&events);

    m.setUser("user1");
    // The length makes the value a fixed field in upper case: user1 gains five blanks, and the
    // thirteen characters of the password are cut to ten.
    m.setUserLen(10);
    EXPECT_STREQ(m.user(), "USER1     ");
    m.setPassword("longpassword1");
    m.setPasswordLen(10);
    EXPECT_STREQ(m.password(), "LONGPASSWO");

    try {
        m.listModules("x");
        ADD_FAILURE();
    } catch (UnimplementedEcp& e) {
        EXPECT_STREQ(e.errorMessage(),
                     "The KarnMachine::listModules(const char *qualifier) method is not implemented.");
    }
    // The job in debug: none yet, and none at all while not connected.
    try {
        m.currentJob();
        ADD_FAILURE();
    } catch (ConnectionEcp& e) {
        EXPECT_EQ(e.failureKind(), 314);
    }
    m.stateChangedTo(Machine::connectCompleted);
    try {
        m.currentJob();
        ADD_FAILURE();
    } catch (NoItemsEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "There are no jobs in debug mode.");
    }
    // In the same state where currentJob raises, currentProcess returns null.
    EXPECT_EQ(m.currentProcess(), nullptr);
    // The connected state was set by hand with no host behind it, so it is taken back before the
    // machine is destroyed.
    m.stateChangedTo(Machine::connectionDropped);
}

TEST(HostMachine, AnEmptyHostNameIsReportedAndRaises) {
    // The constructor writes its report to the error stream before it raises, so capturing has to
    // begin ahead of it.
    testing::internal::CaptureStderr();
    EXPECT_THROW(KarnBackend(""), InternalErrorException);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Failure:     KarnMachine::coherenceCheck()"), std::string::npos) << report;
    EXPECT_NE(report.find("Failed expr: xhostName.len() > 0"), std::string::npos) << report;
    EXPECT_NE(report.find(std::string(54, '*')), std::string::npos);
}

// ---- stop interpretation ----------------------------------------------------------------

// A machine whose requests are stand-ins: the two removals are recorded.
class StandInMachine : public KarnMachine {
public:
    // The name must not be empty, or the coherence check in the constructor raises.
    StandInMachine() : KarnMachine("STANDIN") {}
    SharedMemory* logonCache() override { return nullptr; }
    void connect() override {}
    void disconnect() override {}
    bool ping() override { return true; }
    std::uint32_t SupportedServerFunctions() const override { return 0; }
    void debugProcess(Process*) override {}
    void undebugProcess(Process*) override {}
    void continu(MoxThread*, bool) override {}
    std::unique_ptr<JobList> listJobs(const SimpleName&, const SimpleName&, const JobNumber&,
                                      const JobStatus&) override {
        return std::make_unique<JobList>();
    }
    void endRemoteDebug() override {}
    void startRemoteDebug(const SimpleName&, const JobNumber&, const SimpleName&) override {}
    std::string resolveLibrary(const SimpleName&, const SimpleName&, const JobNumber&,
                               const SimpleName&, const SimpleName&, const char*) override {
        return "";
    }
    void setDebugAttribute(const SimpleName&, const SimpleName&) override {}
    SimpleName retrieveDebugAttribute(const SimpleName&) override { return SimpleName(); }
    void boundProgramTermNotify(const SimpleName&, const SimpleName&, long) override {}
    bool IsMoxPgmType(const SimpleName&, const SimpleName&) override { return true; }
    // Keeps the line only, so a removal at statement 7 reads "break 7".
    void removeBreakpoint(const ModView*, const SourcePosition& p) override {
        removed.push_back("break " + std::to_string(p.line(0)));
    }
    void removeWatch(const ModView*, long n) override { removed.push_back("watch " + std::to_string(n)); }
    void stepCommand(const ModView*, unsigned long, StepType) override {}
    void addBreakpoint(const ModView*, const SourcePosition&) override {}
    void removeAllBreakpoints(const ModView*) override {}
    void waitOnStop(MoxThread*) override {}
    std::optional<std::string> unmonMessageID() const override { return std::nullopt; }
    std::optional<std::string> unmonMessageText() const override { return std::nullopt; }
    ShortMatBPgm_T* retrievePgmInfo(const SimpleName&, const SimpleName&, const SimpleName&) override {
        return nullptr;
    }
    SubmitResult submitDebugCommand(const ModView*, const std::string&) override { return SubmitResult(); }
    const WatchReply& addWatch(const ModView*, const SourcePosition&, const char*, long) override {
        return watch;
    }
    std::unique_ptr<ViewInDebug> registerDebugView(const View&) override { return nullptr; }
    std::unique_ptr<ViewLineInfo> retrieveViewLineInfo(const View&, long, long) override { return nullptr; }
    std::unique_ptr<ViewFile> retrieveViewFile(View&) override { return nullptr; }
    std::unique_ptr<StmtView> retrieveStmtView(View&) override { return nullptr; }
    TE_TEXT_BUFFER_T* retrieveViewText(const View&, long, long, long) override { return nullptr; }
    void removeDebugView(const View&) override {}
    std::vector<std::unique_ptr<SourcePosition>> mapViewPosition(const View&, const SourcePosition&,
                                                                 unsigned long, const View* const*) override {
        return {};
    }
    // addWatch returns a reference to this, so it must live as long as the machine.
    WatchReply watch;
    std::vector<std::string> removed;
};

// A thread that records what it is told.
class StandInThread : public MoxThread {
public:
    StandInThread() : MoxThread(nullptr, 1) {}
    // The tests set this to 1 to make the thread look as if it were in the middle of a step.
    int executionMode() const override { return stepping; }
    // Only what it is told: the stop frames need a prepared program.
    void breakpointHit(Breakpoint* b) override {
        told.push_back("hit");
        last = b;
    }
    // The position is handed over to the thread, so it is deleted here. A completed step has no
    // breakpoint, hence the null.
    void stepCompleted(Module*, SourcePosition* p) override {
        told.push_back("step");
        delete p;
        last = nullptr;
    }
    void watchHit(Breakpoint* b, const ModView*, const SourcePosition&) override {
        told.push_back("watch");
        last = b;
    }
    void breakConditionFailure(Breakpoint* b) override {
        told.push_back("condition");
        last = b;
    }
    Breakpoint* stoppedBreak() const { return last; }
    std::vector<std::string> told;
    // Not owned: it points to a breakpoint local to a test and must not be followed once that one
    // is gone.
    Breakpoint* last = nullptr;
    int stepping = 0;
};

struct StopCase : ::testing::Test {
    StandInMachine machine;
    StandInThread thread;
    Program program{SimpleName("MYLIB"), SimpleName("MYLIB"), SimpleName("PAYROLL"), nullptr};
    // Uses program in its initialiser, so it has to stay declared after it.
    Module* module = makeModule(program);
    static Module* makeModule(Program& p) {
        auto list = std::make_unique<OwnedList<Module>>();
        list->push_back(std::make_unique<Module>(SimpleName("PAYMOD"), true, true, 0, 0, &p));
        // Taken before the list is moved into the program. The pointer stays good because the list
        // owns the module by pointer and the module itself does not move.
        Module* m = list->back().get();
        p.setModules(std::move(list), true);
        return m;
    }
    // Stops and breakpoints share this number; a breakpoint elsewhere would not be found by the
    // stop.
    long statement = 7;

    void stop(unsigned char reason, long watchNumber = 0) {
        // The mark would otherwise remain from an earlier stop and hide what this one did.
        machine.clearStopNotReported();
        machine.handleStop(&thread, &program, SimpleName("PAYMOD"), reason, &statement, 1, watchNumber);
    }
    // The hits of 1 .. n that stop, for a breakpoint of this frequency.
    std::vector<int> stopsOver(const BreakPointFrequency& f, int n, std::vector<std::string>& removed) {
        // Being constructed on the module is enough for the stop handling to find it; nothing else
        // registers it here.
        Breakpoint b(module, module->statementView(), SourcePosition(nullptr, statement, 1), f);
        std::vector<int> stops;
        for (int hit = 1; hit <= n; ++hit) {
            size_t before = thread.told.size();
            size_t removals = machine.removed.size();
            stop(KarnMachine::stopBreakpoint);
            // A hit counts as a stop if the thread was told anything, whatever it was.
            if (thread.told.size() > before) stops.push_back(hit);
            if (machine.removed.size() > removals) removed.push_back("at " + std::to_string(hit));
            // Once inactive, the breakpoint has been removed from the host, so no further hits are
            // played.
            if (!b.xactive) break;
        }
        return stops;
    }
};

TEST_F(StopCase, HitFrequenciesDecideWhichHitsStop) {
    struct Case {
        BreakPointFrequency f;
        std::vector<int> stops;
        std::vector<std::string> removed;
    };
    // From 3, every 2 and no end gives 3, 5, 7 within eight hits. From 2 to 4 stops at 2, 3, 4 and
    // removes at 4. From 5, every 3, up to 6 stops at 5 only, as the next would be 8, but hit 6
    // still removes the breakpoint without stopping.
    const Case cases[] = {{{3, 2, 0}, {3, 5, 7}, {}},
                          {{2, 1, 4}, {2, 3, 4}, {"at 4"}},
                          {{5, 3, 6}, {5}, {"at 6"}},
                          {{1, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, {}}};
    for (const Case& c : cases) {
        std::vector<std::string> removed;
        EXPECT_EQ(stopsOver(c.f, 8, removed), c.stops) << c.f.from() << "," << c.f.every() << "," << c.f.to();
        EXPECT_EQ(removed, c.removed) << c.f.from() << "," << c.f.every() << "," << c.f.to();
    }
    // The default frequency never counts.
    Breakpoint every(module, nullptr, SourcePosition(nullptr, statement, 1));
    stop(KarnMachine::stopBreakpoint);
    stop(KarnMachine::stopBreakpoint);
    // Both stops reach the thread while the counter stays at zero.
    EXPECT_EQ(every.xhitCount, 0u);
    EXPECT_EQ(thread.stoppedBreak(), &every);
}

TEST_F(StopCase, DisabledUnknownAndWatchStops) {
    {
        Breakpoint off(module, nullptr, SourcePosition(nullptr, statement, 1));
        // Disabling sends nothing by itself in this test's record: the removal at the host comes
        // with the next hit, which is kept from the thread and leaves the breakpoint inactive.
        off.disable();
        stop(KarnMachine::stopBreakpoint);
        EXPECT_TRUE(thread.told.empty());
        EXPECT_TRUE(machine.stopNotReported());
        EXPECT_EQ(machine.removed, (std::vector<std::string>{"break 7"}));
        EXPECT_FALSE(off.xactive);
        // A failed condition at a disabled breakpoint is kept quiet too.
        stop(KarnMachine::stopBreakConditionFailure);
        EXPECT_TRUE(thread.told.empty());
    }
    // A breakpoint the engine does not know: not reported.
    stop(KarnMachine::stopBreakpoint);
    EXPECT_TRUE(machine.stopNotReported());
    EXPECT_TRUE(thread.told.empty());

    // A watch whose frequency passes while stepping is a completed step.
    Breakpoint watch(module, nullptr, SourcePosition(nullptr, statement, 1), BreakPointFrequency(2, 1, 0), true, 3);
    thread.stepping = 1;
    stop(KarnMachine::stopWatch, 3);
    EXPECT_EQ(thread.told, (std::vector<std::string>{"step"}));
    stop(KarnMachine::stopWatch, 3);
    EXPECT_EQ(thread.told, (std::vector<std::string>{"step", "watch"}));
    thread.stepping = 0;
    stop(KarnMachine::stopWatch, 99);  // no such watch
    EXPECT_TRUE(machine.stopNotReported());

    // Reasons the handling does not know raise an internal error and are not passed over as
    // unreported stops.
    for (unsigned char reason : {4, 7}) {
        try {
            stop(reason);
            ADD_FAILURE() << int(reason);
        } catch (InternalErrorException& e) {
            EXPECT_NE(std::string(e.errorMessage()).find("Unknown stop reason hit"), std::string::npos);
        }
    }
}

}  // namespace
