// Stops of the debugged program against the simulated host: the stop events served inside the
// engine's waits, running and stepping the thread, and the stops the host machine does not
// report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

#include "debugged_job.h"
#include "model/dbg_exception.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxthread.h"
#include "objects/program.h"
#include "views/view.h"
#include "views/viewindebug.h"

namespace {

using bktest::Call;

// Six statements of main on text lines 2..12 and listing lines 11..21.
const char* const kPayroll = R"(module PAYMOD main compiler 00070001
proc main 1 1 6
source l1
source l2
source l3
source l4
source l5
source l6
source l7
source l8
source l9
source l10
source l11
source l12
source l13
listing L1
listing L2
listing L3
listing L4
listing L5
listing L6
listing L7
listing L8
listing L9
listing L10
listing L11
listing L12
listing L13
listing L14
listing L15
listing L16
listing L17
listing L18
listing L19
listing L20
listing L21
listing L22
stmt 2 11
stmt 4 13
stmt 6 15
stmt 8 17
stmt 10 19
stmt 12 21
)";

// Each event the thread notifies, with the state the thread reads meanwhile.
struct ThreadEvents : Watchable {
    // Must be set before the observer is added, because observedChanged reads the thread's state
    // through it.
    MoxThread* thread = nullptr;
    std::vector<std::pair<long, int>> seen;
    // The event and the state are kept side by side because they can differ: a stop is announced
    // while the thread still reads refreshed. Negative events are left out.
    void observedChanged(Watchable*, long event) override {
        if (event >= 0) seen.emplace_back(event, thread->state());
    }
};

// Each test starts with PAYROLL in debug and its thread not yet stopped. A test that ends the job
// sets job to null, which tells TearDown that the thread must not be touched.
class Stops : public bktest::DebuggedJob {
protected:
    void SetUp() override {
        debugPayroll(kPayroll);
        // A fatal assertion inside debugPayroll only returns from that function, so without this
        // check SetUp would go on to use a thread that may not be there.
        if (HasFatalFailure()) return;
        observer.thread = thread;
        thread->addObserver(&observer);
    }
    void TearDown() override {
        if (job) thread->removeObserver(&observer);
        endJob();
    }
    View* view(const char* type) { return module->locateView(SimpleName(type)); }
    // Stops at statement 1 with the first step.
    void firstStop() {
        // This call only sends the step and leaves the thread running; the stop is taken in by
        // waitForStop(). Both are needed before a test can ask where the program stands.
        thread->stepIntoDelayedWait();
        thread->waitForStop();
    }
    // Gives the view's id in the form in which the simulated host records an integer argument.
    std::string id(const char* type) { return "int:" + std::to_string(view(type)->id()); }

    ThreadEvents observer;
};

TEST_F(Stops, TheFirstStepStopsAndTheStoppedLineServesTheNextRequests) {
    const std::string text = id("*TEXT");
    thread->stepIntoDelayedWait();
    // Before the first stop requests go out on the service line; from the stop on they use the
    // interrupt line, as the later checks show.
    EXPECT_EQ(onLines("QteStep"), (std::vector<Call>{{"service", text, "int:1", "str:*INTO     "}}));
    EXPECT_EQ(thread->state(), Thread::running);
    thread->waitForStop();
    EXPECT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
    // At the second event the state still reads refreshed, so the final state is set only after
    // the observers were told.
    EXPECT_EQ(observer.seen, (std::vector<std::pair<long, int>>{{Thread::running, Thread::running},
                                                                {Thread::stoppedAtStepCompletion, Thread::refreshed}}));
    EXPECT_TRUE(machine->interruptLineCurrent());
    EXPECT_EQ(machine->stopState(), 1);
    // The stopped module's other views were registered while the program stood.
    auto registrations = onLines("QteRegisterDebugView");
    // Only the third registration, that of *LISTING, was caused by the stop, and it went out on
    // the interrupt line.
    ASSERT_EQ(registrations.size(), 3u);
    EXPECT_EQ(registrations[2].front(), "interrupt");
    EXPECT_EQ(registrations[2].back(), "str:*LISTING  ");
    // Statement 1 stands on text line 2: the event named the lines, nothing was mapped.
    EXPECT_TRUE(onLines("QteMapViewPosition").empty());
    EXPECT_EQ(view("*TEXT")->currentPosition()->line(0), 2);
    EXPECT_EQ(view("*LISTING")->currentPosition()->line(0), 11);
    MoxFrame* frame = thread->stoppedAt();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->stopPosition().line(0), 1);
    EXPECT_EQ(thread->currentFrame(), frame);
    // Registering the listing view made it the module's current view.
    EXPECT_STREQ(frame->name(), "MYLIB/PAYROLL PAYMOD:11 *LISTING view");
    thread->stepOver(view("*TEXT"), 2);
    EXPECT_EQ(onLines("QteStep").back(), (Call{"interrupt", text, "int:2", "str:*OVER     "}));
    // The only Continue so far: a step from a stop has to resume the program as well, while the
    // very first step did not.
    EXPECT_EQ(onLines("Continue"), (std::vector<Call>{{"interrupt", "int:0", "int:0"}}));
    EXPECT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
    EXPECT_EQ(thread->stoppedAt()->stopPosition().line(0), 3);
    EXPECT_EQ(view("*TEXT")->currentPosition()->line(0), 6);
}

TEST_F(Stops, RunOperationsInTheWrongStateRaiseAndSendNothing) {
    // The state is checked before anything goes to the host, so the number of calls must not
    // change.
    const size_t before = calls().size();
    // Compares the whole message. An exception of another type is not caught here and fails the
    // test by itself.
    auto raises = [&](auto&& f, const char* text) {
        try {
            f();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const AlreadyIsEcp& e) {
            EXPECT_STREQ(e.what(), text);
        }
    };
    const char* running = "The job QPADEV0001 is already running or has ended.";
    raises([&] { thread->stepInto(view("*TEXT"), 1); }, running);
    raises([&] { thread->stepOver(view("*TEXT"), 1); }, running);
    raises([&] { thread->continu(); }, running);
    raises([&] { thread->stoppedAt(); }, running);
    raises([&] { thread->unmonMessageText(); }, running);
    EXPECT_EQ(calls().size(), before);
    firstStop();
    raises([&] { thread->waitForStop(); }, "The job QPADEV0001 is already Already is stopped.");
    raises([&] { thread->unmonMessageText(); }, running);
}

TEST_F(Stops, StopReasonsAndTheProgramsEnd) {
    firstStop();
    struct Case {
        const char* flags;
        long state;
    };
    // Without a breakpoint of the engine a breakpoint stop is not reported: the step stop ends it.
    sim.command("on Continue times 2 event execution 0100000000 3");
    // Taken after the two calls scripted above are used up. The second flag marks a breakpoint and
    // the third a finished step; with both set, the step is what gets reported.
    sim.command("on Continue times 1 event execution 0110000000 4");
    thread->continu();
    EXPECT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
    // One Continue is the caller's; the other two are sent by the engine to run on from the
    // breakpoint stops at statement 3.
    EXPECT_EQ(onLines("Continue"), (std::vector<Call>(3, Call{"interrupt", "int:0", "int:0"})));
    EXPECT_EQ(thread->stoppedAt()->stopPosition().line(0), 4);
    // With no flag set there is no reason to report, which is an error and not a stop to run on
    // from.
    sim.command("on Continue times 1 event execution 0000000000 5");
    try {
        thread->continu();
        ADD_FAILURE() << "an unknown stop reason was taken";
    } catch (const InternalErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("Unknown stop reason hit"), std::string::npos) << e.what();
    }
    // The stopped line stays in use after the error, so later requests still go out on it.
    EXPECT_TRUE(machine->interruptLineCurrent());
}

TEST_F(Stops, TheProgramsEndIsAStateAndAnExceptionIsAStopWithItsMessage) {
    firstStop();
    // Scripted for one Continue only, so the second one below runs the program to its end.
    sim.command("on Continue times 1 event exception HSM1234 Division by zero");
    thread->continu();
    EXPECT_EQ(thread->state(), Thread::stoppedAtException);
    EXPECT_EQ(thread->unmonMessageID(), std::optional<std::string>("HSM1234"));
    EXPECT_EQ(thread->unmonMessageText(), std::optional<std::string>("Division by zero"));
    thread->continu();
    EXPECT_EQ(thread->state(), Thread::ended);
    EXPECT_EQ(machine->stopState(), 2);
    // As with a stop, the end is announced while the state still reads refreshed.
    EXPECT_EQ(observer.seen.back(), (std::pair<long, int>{Thread::ended, Thread::refreshed}));
    // After the end there is no stopped program to serve, so the interrupt line is given up.
    EXPECT_FALSE(machine->interruptLineCurrent());
}

TEST_F(Stops, TheEndDuringARequestEndsItsWaitAfterTheThreadHasEnded) {
    firstStop();
    // The host ends the program while the request waits for its reply.
    sim.command("on QteRetrieveDebugAttribute times 1 silent");
    // Waits until the request is recorded, at most 500 times 10 ms, so that the end arrives during
    // the wait and not before it.
    std::thread host([&] {
        for (int i = 0; i < 500 && callsOf("QteRetrieveDebugAttribute").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sim.command("event ended");
    });
    EXPECT_THROW(machine->retrieveDebugAttribute(SimpleName("UPDPROD")), ProgramEndedEcp);
    // The thread must be joined before it goes out of scope, or the program is terminated. The
    // expectation above is not a fatal one, so this line is reached even if it fails.
    host.join();
    EXPECT_EQ(thread->state(), Thread::ended);
}

}  // namespace

namespace {

TEST_F(Stops, EndingAtAStopResumesTheProgramFirst) {
    firstStop();
    machine->unDebugJob();
    job = nullptr;
    // Keeps only the four calls whose order matters, each with the line it was sent on, so other
    // requests in between do not disturb the check.
    std::vector<std::string> order;
    for (const Call& c : calls())
        if (c.size() >= 2 && (c[1] == "BndPgmTermNotify" || c[1] == "EndSourceDebug" || c[1] == "Continue" ||
                              c[1] == "EndRemoteDebug"))
            order.push_back(c[0] + " " + c[1]);
    // The first BndPgmTermNotify is the preparation's.
    ASSERT_GE(order.size(), 5u);
    // Stepping back four from the end relies on the size asserted above. Continue must come after
    // the last request on the interrupt line, and only then does the service line end remote
    // debugging.
    EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()),
              (std::vector<std::string>{"interrupt BndPgmTermNotify", "interrupt EndSourceDebug", "interrupt Continue",
                                        "service EndRemoteDebug"}));
    EXPECT_EQ(onLines("BndPgmTermNotify").back(), (Call{"interrupt", "int:0", "str:", "str:"}));
}

TEST_F(Stops, DisconnectingAtAStopResumesTheProgramAndClosesBothLines) {
    firstStop();
    machine->disconnect();
    auto n = names();
    auto cont = std::find(n.begin(), n.end(), "interrupt Continue");
    ASSERT_NE(cont, n.end());
    // The search begins at the Continue, so a Shut_Down sent before it would not count.
    EXPECT_NE(std::find(cont, n.end(), "service Shut_Down"), n.end());
    EXPECT_FALSE(machine->connected());
}

}  // namespace

#include "objects/breakpoint.h"

namespace {

// Returns the message of the expected exception. The fallback text has no digit and no "on line7"
// in it, so a call that raises nothing fails each of the searches below.
template <class F>
std::string missing(F&& f) {
    try {
        f();
    } catch (const NoSuchItemEcp& e) {
        return e.what();
    }
    return "nothing raised";
}

TEST_F(Stops, BreakpointRecordsAreNumberedFoundAndPrinted) {
    firstStop();
    View* text = view("*TEXT");
    View* listing = view("*LISTING");
    const SourcePosition at7(text, 7, 1);
    // The list is static, so a record left over from another test would upset the numbers and
    // finds below.
    ASSERT_TRUE(Breakpoint::breakList().empty());
    EXPECT_NE(missing([&] { Breakpoint::find(1); }).find("1"), std::string::npos);
    EXPECT_NE(missing([&] { Breakpoint::find(*text, at7); }).find("on line7"), std::string::npos);
    EXPECT_NE(missing([&] { Breakpoint::findActive(*text, at7); }).find("on line7"), std::string::npos);
    EXPECT_NE(missing([&] { Breakpoint::findWatch(2); }).find("2"), std::string::npos);
    EXPECT_FALSE(Breakpoint::anyWatches());

    // Numbers rise by one and are never reused.
    const BreakPointFrequency every;
    // The constructor enters the record in the list by itself: find() returns c without any call
    // to add it.
    auto* a = new Breakpoint(text, SourcePosition(text, 2, 1), "", every, true, false);
    auto* b = new Breakpoint(text, SourcePosition(text, 4, 1), "", every, true, false);
    auto* c = new Breakpoint(text, SourcePosition(text, 8, 1), "", every, true, false);
    // The counter also runs on from test to test, so numbers are checked relative to this one.
    const long first = a->identifier();
    EXPECT_EQ(b->identifier(), first + 1);
    EXPECT_EQ(Breakpoint::find(first + 2), c);
    // A record can be removed by its number or by its pointer; it is not to be used afterwards.
    Breakpoint::remove(first);
    Breakpoint::remove(b);
    Breakpoint::remove(first + 2);
    EXPECT_TRUE(Breakpoint::breakList().empty());

    // Listing line 15 and text line 6 are statement 3: found from either view, the older first.
    auto* onListing = new Breakpoint(listing, SourcePosition(listing, 15, 1), "", every, true, false);
    EXPECT_EQ(onListing->identifier(), first + 3);
    auto* onText = new Breakpoint(text, SourcePosition(text, 6, 1), "I > 10", every, false, false);
    EXPECT_EQ(Breakpoint::find(*text, SourcePosition(text, 6, 1)), onListing);
    EXPECT_EQ(Breakpoint::find(*listing, SourcePosition(listing, 15, 1)), onListing);
    // An inactive record is passed over by findActive() but still found by find(), so the newer
    // onText is returned by one and the older onListing by the other.
    onListing->xactive = false;
    EXPECT_EQ(Breakpoint::findActive(*text, SourcePosition(text, 6, 1)), onText);
    EXPECT_EQ(Breakpoint::find(*text, SourcePosition(text, 6, 1)), onListing);
    const std::string printed =
        std::to_string(onText->identifier()) + ": MYLIB/PAYROLL PAYMOD:6 WHEN I > 10 *TEXT view";
    EXPECT_EQ(onText->name(), printed);
    EXPECT_EQ(onText->trigger(), std::string("I > 10"));
    // An empty condition is given back as a null pointer, not as an empty string.
    EXPECT_EQ(onListing->trigger(), nullptr);
    Breakpoint::remove(onListing);
    Breakpoint::remove(onText);

    // The 5 is the watch's own number, which findWatch() looks for; it is separate from the
    // identifier that every record gets from the counter.
    auto* watch = new Breakpoint(text, SourcePosition(text, 6, 1), 5, "X", 4, "", every);
    EXPECT_TRUE(Breakpoint::anyWatches());
    EXPECT_EQ(Breakpoint::findWatch(5), watch);
    Breakpoint::remove(watch);
    EXPECT_FALSE(Breakpoint::anyWatches());
}

}  // namespace

namespace {

TEST_F(Stops, BreakpointRequestsSendTheViewAndTheFirstPairOnly) {
    firstStop();
    View* text = view("*TEXT");
    const std::string t = id("*TEXT");
    SourcePosition twoPairs(text, 6, 3);
    twoPairs.addPair(8, 1);
    machine->addBreakpoint(text, twoPairs);
    machine->removeBreakpoint(text, twoPairs);
    machine->addBreakpoint(text, SourcePosition(text, 8, 1));
    machine->removeAllBreakpoints(text);
    EXPECT_EQ(onLines("QteAddBreakpoint"),
              (std::vector<Call>{{"interrupt", t, "int:6", "int:3"}, {"interrupt", t, "int:8", "int:1"}}));
    EXPECT_EQ(onLines("QteRemoveBreakpoint"), (std::vector<Call>{{"interrupt", t, "int:6", "int:3"}}));
    EXPECT_EQ(onLines("QteRemoveAllBreakpoints"), (std::vector<Call>{{"interrupt", t}}));
    // No breakpoint is left on the host: the program runs to its end.
    thread->continu();
    EXPECT_EQ(thread->state(), Thread::ended);
    // A view that was never registered sends nothing.
    const size_t before = calls().size();
    // CompilerID is given 20 bytes, the length of a compiler id in the program information.
    const char noCompiler[20] = {};
    View unregistered(9, SimpleName("*TEXT"), TimeStamp("1261226120000"), CompilerID(noCompiler), module);
    // A view without a registration has no id the host would know, so the call raises before
    // anything is sent.
    EXPECT_THROW(machine->addBreakpoint(&unregistered, SourcePosition(&unregistered, 1, 1)), NotInDebugEcp);
    EXPECT_EQ(calls().size(), before);
}

}  // namespace

namespace {

TEST_F(Stops, TheLinesAnEventNamesMapTheStopAndLinesOf0AreAskedFor) {
    firstStop();
    // The first stop may have asked for mappings of its own, so only the growth from here is
    // checked.
    const size_t mapped = onLines("QteMapViewPosition").size();
    // Statement 5 stands on text line 10; the event names line 12 and listing line 20.
    sim.command("on Continue times 1 event execution 0010000000 5 text 12 listing 20");
    thread->continu();
    EXPECT_EQ(onLines("QteMapViewPosition").size(), mapped);
    EXPECT_EQ(view("*TEXT")->currentPosition()->line(0), 12);
    // Neither line given: the host is asked once, for both views.
    sim.command("on Continue times 1 event execution 0010000000 6 text 0 listing 0");
    thread->continu();
    auto maps = onLines("QteMapViewPosition");
    ASSERT_EQ(maps.size(), mapped + 1);
    EXPECT_NE(std::find(maps.back().begin(), maps.back().end(), "int:2"), maps.back().end());
    // The same number as before by another route: 12 is where the fixture puts statement 6.
    EXPECT_EQ(view("*TEXT")->currentPosition()->line(0), 12);
}

TEST_F(Stops, AStopsStatementsReachTheStopPositionLastFirst) {
    firstStop();
    sim.command("on Continue times 1 event execution 0010000000 4 stmts 4,9");
    thread->continu();
    const SourcePosition& at = thread->stoppedAt()->stopPosition();
    // Two statements at one stop become two pairs. Index 0 holds the last one named, so code that
    // reads only line(0) sees 9 and not 4.
    ASSERT_EQ(at.numberOfPositions(), 2);
    EXPECT_EQ(at.line(0), 9);
    EXPECT_EQ(at.line(1), 4);
    EXPECT_EQ(at.column(0), 1);
    EXPECT_EQ(at.column(1), 1);
}

// The stop record of PAYMOD in MYLIB/PAYROLL as datums, with the reason flags and a count of
// statements (1, 2, 3 follow).
std::string stopRecord(const char* flags, int count) {
    // Fills the text to ten characters, writing each blank as %20 because plain blanks part the
    // datums. Longer text is cut at ten.
    auto field = [](std::string s) {
        std::string out = "s:";
        for (size_t i = 0; i < 10; ++i) out += i < s.size() ? std::string(1, s[i]) : "%20";
        return out;
    };
    // Three statements follow whatever count is stated, so a count of 4 claims more than the
    // record holds.
    return field("PAYROLL") + " " + field("MYLIB") + " " + field("*PGM") + " " + field("PAYMOD") + " " +
           field(flags) + " i:" + std::to_string(count) + " i:1 i:2 i:3";
}

TEST_F(Stops, HostRecordsOutsideTheirBoundsAreErrorsOfTheBackEnd) {
    firstStop();
    // One stack row with a leading blank. Its first four characters are the level, which the
    // second case cuts off and replaces by 0.
    const std::string row = " i:1 i:1 i:1 i:1 s:PAYROLL%20%20%20 s:MYLIB%20%20%20%20%20 s:PAYMOD%20%20%20%20 o:00 i:0 s:main";
    struct Case {
        const char* what;
        std::string event;
    };
    const std::vector<Case> cases{
        {"four statements", "raw Execution_Stop " + stopRecord("0010000000", 4) + " i:1 i:2 i:11 i:0"},
        {"a stack level of 0",
         "raw Execution_Stop " + stopRecord("0010000000", 1) + " i:1 i:2 i:11 i:1 i:0" + row.substr(4)},
        {"a stack count past the rows", "raw Execution_Stop " + stopRecord("0010000000", 1) + " i:1 i:2 i:11 i:2" + row},
        {"an oversized message block", "raw UnMonitored_Exception_Stop " + stopRecord("1000000000", 1) +
                                           " i:600 s:HSM1234 s:QCPFMSG%20%20%20 s:QSYS%20%20%20%20%20%20 s:%20"
                                           " s:data s:text i:0"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The record is refused before the thread becomes stopped, so the remaining cases can
            // simply send an event and wait for it.
            if (first) {
                // The first arrives while Continue waits; the program is left running.
                ASSERT_EQ(sim.command("on Continue times 1 event " + c.event), "ok");
                thread->continu();
            } else {
                ASSERT_EQ(sim.command("event " + c.event), "ok");
                thread->waitForStop();
            }
            ADD_FAILURE() << "nothing raised";
        } catch (const DbgException&) {
        } catch (const std::exception& e) {
            // A plain library exception, such as one from a container index, would reach callers
            // that expect only the back end's own type. The handler for that type stands first so
            // that it is tried first.
            ADD_FAILURE() << "not an error of the back end: " << e.what();
        }
        // Reached after the handlers too, so only the first case goes through Continue.
        first = false;
    }
}

}  // namespace

namespace {

TEST_F(Stops, AStopInsteadOfContinuesReplyLeavesTheStoppedLineCurrent) {
    firstStop();
    // Continue gets no reply; the next stop comes in its place. The caller learns of it by an
    // exception, but the stop itself is fully taken over.
    ASSERT_EQ(sim.command("on Continue times 1 silent ; event execution 0010000000 3"), "ok");
    EXPECT_THROW(thread->continu(), InterruptEcp);
    EXPECT_TRUE(machine->interruptLineCurrent());
    EXPECT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
    EXPECT_EQ(thread->stoppedAt()->stopPosition().line(0), 3);
}

TEST_F(Stops, AFailedContinueRaisesAnErrorOfItsOwn) {
    firstStop();
    // An earlier failure leaves its block behind.
    ASSERT_EQ(sim.command("on QteRetrieveDebugAttribute times 1 failure CPF9999 Something else"), "ok");
    EXPECT_THROW(machine->retrieveDebugAttribute(SimpleName("UPDPROD")), BackendErrorEcp);
    ASSERT_EQ(sim.command("on Continue times 1 failure"), "ok");
    try {
        thread->continu();
        ADD_FAILURE() << "a refused Continue was taken";
    } catch (BackendErrorEcp& e) {
        const std::string text = e.messageText();
        EXPECT_EQ(text.find("CPF9999"), std::string::npos) << text;
        EXPECT_NE(text.find("could not be resumed"), std::string::npos) << text;
    }
    // The program was not resumed and still stands at its stop, so the stopped line has to remain
    // in use.
    EXPECT_TRUE(machine->interruptLineCurrent());
}

TEST_F(Stops, TheProgramTheThreadStandsInIsNotTakenOutOfDebug) {
    firstStop();
    // The result tells why nothing was removed: 2 while the thread stands in the program, 1 for
    // the main program once the thread has ended.
    EXPECT_EQ(job->undebugProgram(program->identifier()), 2);
    thread->continu();
    ASSERT_EQ(thread->state(), Thread::ended);
    // Ended: answered as for a running thread, the main program staying.
    EXPECT_EQ(job->undebugProgram(program->identifier()), 1);
}

TEST_F(Stops, AnExceptionWhileDebuggingEndsIsResumedAndNotReported) {
    firstStop();
    // EndSourceDebug goes out while the program is stopped, so the exception arrives in the middle
    // of ending and must be resumed, or the program would be left standing.
    ASSERT_EQ(sim.command("on EndSourceDebug times 1 event exception HSM1234 Late"), "ok");
    // Drops the events of the first stop, so only those of the ending are looked at.
    observer.seen.clear();
    machine->unDebugJob();
    job = nullptr;
    for (const auto& [event, state] : observer.seen) EXPECT_NE(event, Thread::stoppedAtException);
    // The resuming Continue goes out on the interrupt line, which the host may record after the
    // service line's last request.
    for (int i = 0; i < 200 && onLines("Continue").size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(onLines("Continue").size(), 2u);
}

}  // namespace

namespace {

TEST_F(Stops, AnExceptionOfALaterSessionIsReportedAfterEndingDebugFailedOnTheHost) {
    firstStop();
    // The host refuses the last request of ending. Whatever makes exceptions be resumed unreported
    // during the ending must still be undone, or the next session would miss its own.
    ASSERT_EQ(sim.command("on EndRemoteDebug times 1 failure"), "ok");
    EXPECT_THROW(machine->unDebugJob(), BackendErrorEcp);
    // The job is debugged again over the same connection: an exception of its program stops it.
    machine->debugProcess((*jobs)[0].get());
    job = machine->currentJob();
    unsigned char existed = 0;
    job->debugProgram(nullptr, "PAYROLL", Process::mainProgram, existed);
    // The thread belongs to the new session and has to be fetched again. module is not set again,
    // so view(), which reads it, is not used from here on.
    thread = job->moxThread();
    thread->stepIntoDelayedWait();
    thread->waitForStop();
    ASSERT_EQ(thread->state(), Thread::stoppedAtStepCompletion);
    ASSERT_EQ(sim.command("on Continue times 1 event exception HSM1234 Division by zero"), "ok");
    thread->continu();
    EXPECT_EQ(thread->state(), Thread::stoppedAtException);
}

}  // namespace

namespace {

TEST_F(Stops, AStopNotToReportWhileWaitingRunsTheProgramOn) {
    // The first step ends at a breakpoint the engine does not know: the program goes on to its end.
    ASSERT_EQ(sim.command("on QteStep times 1 event execution 0100000000 1"), "ok");
    // The stop at statement 1 is dropped inside waitForStop(), which sends the one Continue itself
    // and goes on waiting, so the caller sees only the end.
    thread->stepIntoDelayedWait();
    thread->waitForStop();
    EXPECT_EQ(thread->state(), Thread::ended);
    EXPECT_EQ(onLines("Continue").size(), 1u);
}

}  // namespace

namespace {

TEST_F(Stops, AnExceptionDuringTheLastRequestOfEndingLeavesItsReplyAwaited) {
    firstStop();
    // The host refuses to end remote debugging, and the program's exception comes first.
    ASSERT_EQ(sim.command("on EndRemoteDebug times 1 delay 300 ; failure"), "ok");
    std::thread host([&] {
        for (int i = 0; i < 500 && callsOf("EndRemoteDebug").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sim.command("event exception HSM1234 Late");
    });
    // The refusal must still be what ends the call. If the event were taken for the reply, the
    // error would be lost and the late reply would remain unread.
    EXPECT_THROW(machine->unDebugJob(), BackendErrorEcp);
    host.join();
    // The job is gone in the engine although the host refused, so TearDown must not use it.
    job = nullptr;
}

}  // namespace
