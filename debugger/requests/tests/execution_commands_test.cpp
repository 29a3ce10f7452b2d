// ExecuteProgram (2) and TerminateProgram (25) on a job whose program runs and stops as the
// tests script it.
#include <gtest/gtest.h>

#include <algorithm>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

// Fixture that leaves the thread stopped in MYLIB/PGM before each test. A test then scripts the
// next stop, or lets the fake thread run by its breakpoints, sends a request and compares the
// reply and change packets with the state of the thread.
class Execution : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        fake::FileDesc main = fake::file("/src/MODA.rpg", {"a = 1;", "b = 2;", "", "c = 3;", "d"});
        main.executable = {true, true, false, true, true};
        fake::ProgDesc p;
        p.modules = {fake::module("MODA",
                                  {fake::view(ModView::textView, {main}),
                                   fake::view(ModView::listingView, {fake::file("/l", {"1"})})},
                                  {fake::entry("main", 1, 5, true)}, true)};
        made->fakeMachine().catalogue("MYLIB", "PGM") = p;
        // The second program reuses the same description with only the opm flag changed, so a
        // difference in the replies comes from that flag.
        p.opm = true;
        made->fakeMachine().catalogue("MYLIB", "OPMPGM") = p;
        prepareAndStop("PGM");
    }
    // Adds a program to the job and steps into it. It also points mod at the new program's module,
    // so later execute() calls address that one; the step counts as one resume of the thread.
    void prepareAndStop(const char* program) {
        unsigned char existed = 0;
        job->debugProgram("MYLIB", program, Process::mainProgram, existed);
        mod = &job->fakeProg(job->progCount() - 1).fakeMod(0);
        thread().stepInto(nullptr, 1);
    }
    fake::FakeThread& thread() { return job->fakeThread(); }
    fake::FakeBreakManager& manager() { return made->fakeBreakManager(); }

    // Part 0 stands for the current module and is replaced by its id, so a test cannot send a part
    // of 0 through here. In the packet the action is at byte 12, the part at 14, the view at 16,
    // the file, fixed at 1, at 18, the line at 22 and the step count at 26.
    Bytes execute(unsigned char how, std::uint32_t line = 0, std::uint32_t steps = 1,
                  std::uint16_t view = 1, std::uint16_t part = 0) const {
        if (!part) part = static_cast<std::uint16_t>(mod->identifier());
        return Fields().u32(1).u8(how).u8(0).u16(part).u16(view).u32(1).u32(line).u32(steps).build(2);
    }
    // Lists the kind of each change packet, read from byte 4, in the order sent, so comparisons
    // also check the order. In these tests 3 is the location, 4 a monitored expression and 10 the
    // stack.
    static std::vector<std::uint32_t> kinds(const Exchange& e) {
        std::vector<std::uint32_t> k;
        for (const Bytes& c : e.changes) k.push_back(u32(c, 4));
        return k;
    }
    // The body from 24 on is all zero (46 bytes of reply before any message).
    static void expectZeroBody(const Exchange& e) {
        // ASSERT_GE returns from this function alone, so it guards the loop against a short reply
        // but does not stop the calling test.
        ASSERT_GE(e.reply.bytes.size(), 46u);
        for (std::size_t at = 24; at < 46; ++at) EXPECT_EQ(e.reply.bytes[at], 0) << at;
    }

    fake::FakeProcess* job = nullptr;
    fake::FakeMod* mod = nullptr;
};

TEST_F(Execution, OnlyTheKnownActionsAreTaken) {
    // The values lie around and between the accepted actions 1, 2, 3, 5 and 8, with both ends of
    // the byte range.
    for (unsigned char how : {0, 4, 6, 7, 9, 255}) {
        Exchange e = exchange(execute(how));
        EXPECT_EQ(e.reply.type(), 2u);
        EXPECT_EQ(e.reply.rc(), 1u) << int(how);
        EXPECT_TRUE(isMessage(e.reply.message(), 303)) << e.reply.message();
        // The message follows the full 46-byte reply, so a refused request still carries its body,
        // all zero.
        EXPECT_EQ(e.reply.messageOffset(), 46u);
        expectZeroBody(e);
        EXPECT_TRUE(e.changes.empty());
    }
    // The single resume is the step made in SetUp; none of the refused requests moved the thread.
    EXPECT_EQ(thread().resumes, 1);
}

TEST_F(Execution, StepsUseOnlyTheViewAndTheCount) {
    long line = thread().stopLine();
    for (unsigned char how : {1, 3, 2}) {
        Exchange e = exchange(execute(how, 0, 1, 1, 999));
        EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
        EXPECT_EQ(u32(e.reply.bytes, 24), thread().identifier());
        EXPECT_EQ(u16(e.reply.bytes, 28), 0u);
        EXPECT_EQ(u32(e.reply.bytes, 34), 0u);
        EXPECT_EQ(e.reply.messageOffset(), 0u);
        EXPECT_EQ(e.reply.length(), 46u);
        // Each of the three actions moves the thread on by one line, so the expected line grows
        // with every round.
        EXPECT_EQ(thread().stopLine(), ++line);
        // The stack is not monitored: the location only.
        EXPECT_EQ((kinds(e)), (std::vector<std::uint32_t>{3}));
    }
    for (unsigned char how : {1, 2}) {
        // The module has two views, so view 3 is the first one missing.
        Exchange e = exchange(execute(how, 0, 1, 3));
        EXPECT_EQ(e.reply.rc(), 11u);
        EXPECT_TRUE(isMessage(e.reply.message(), 303)) << e.reply.message();
        expectZeroBody(e);
    }
}

TEST_F(Execution, ARunThatStopsAtABreakpoint) {
    int rc = 0;
    SourcePosition line4(&mod->fakeView(0), 4, 1);
    // The breakpoint has to sit on the line where the scripted stop will be reported, because the
    // reply looks it up from there.
    Break* brk = manager().add(rc, &line4, &mod->fakeView(0), nullptr, nullptr);
    ASSERT_NE(brk, nullptr);
    // Stack changes are sent only while the stack is monitored, so it is enabled here to get the
    // packet of kind 10.
    thread().fakeStack().enable();
    std::vector<std::unique_ptr<fake::FakeFrame>> frames;
    frames.push_back(std::make_unique<fake::FakeFrame>("main", &mod->fakeView(0), 4,
                                                       std::vector<std::string>{"PGM"}));
    thread().fakeStack().setFrames(std::move(frames));
    thread().script(fake::stopAt(Thread::stoppedAtBreak, 4));

    Exchange e = exchange(execute(5));
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    const Bytes& b = e.reply.bytes;
    // Byte 28 holds the reason for the stop: 0 after a step, 1 for a breakpoint, 2 for a watch and
    // 3 for the program's end. Byte 34 counts the breakpoints reported, and the id is at 38.
    EXPECT_EQ(u16(b, 28), 1u);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), 1u);
    EXPECT_EQ(u32(b, 38), static_cast<std::uint32_t>(brk->identifier()));
    EXPECT_EQ(b[42], 0);
    EXPECT_EQ((kinds(e)), (std::vector<std::uint32_t>{3, 10}));
    // The reply announces the kinds of change that go with it as a mask, one bit per kind, and
    // this has to agree with the packets sent.
    EXPECT_EQ(e.reply.kinds(), E_ChangePacket::kind_bit(3) | E_ChangePacket::kind_bit(10));
    EXPECT_EQ(u32(e.changes[1], 24), 1u);  // one frame
    EXPECT_EQ(u32(e.changes[1], 32), 4u);  // written "changed"

    // A stop reported at a line without a breakpoint is a processing failure.
    thread().script(fake::stopAt(Thread::stoppedAtBreak, 5));
    Exchange odd = exchange(execute(5));
    EXPECT_EQ(odd.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(odd.reply.message(), 301)) << odd.reply.message();
    expectZeroBody(odd);
    EXPECT_TRUE(odd.changes.empty());
}

TEST_F(Execution, ARunPassesBreakpointsThatDoNotStopIt) {
    fake::FakeView& text = mod->fakeView(0);
    int rc = 0;
    std::unique_ptr<BreakFrequency> second = manager().createFrequency(rc, 2, 1, 0);
    SourcePosition line2(&text, 2, 1), line4(&text, 4, 1), line5(&text, 5, 1);
    manager().add(rc, &line2, &text, nullptr, second.get());
    Break* stops = manager().add(rc, &line4, &text, nullptr, nullptr);
    manager().add(rc, &line5, &text, nullptr, nullptr)->disable();

    // Nothing is scripted here, so the fake thread works out its stop from the breakpoints
    // themselves.
    Exchange e = exchange(execute(5));
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(u16(e.reply.bytes, 28), 1u);
    EXPECT_EQ(u32(e.reply.bytes, 38), static_cast<std::uint32_t>(stops->identifier()));
    EXPECT_EQ(thread().stopLine(), 4);
    // Past the last breakpoint the program ends.
    Exchange ended = exchange(execute(5));
    EXPECT_EQ(u16(ended.reply.bytes, 28), 3u);
}

TEST_F(Execution, ARunToTheEndAnswersTheEndOnly) {
    Exchange e = exchange(execute(5));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(u16(e.reply.bytes, 28), 3u);
    EXPECT_EQ(e.reply.message(), text(104));
    // Once the program has ended there is no location or stack to report, so the reply comes
    // without change packets.
    EXPECT_TRUE(e.changes.empty());
    EXPECT_EQ(e.reply.kinds(), 0u);
    // The job stays until TerminateProgram.
    EXPECT_EQ(made->fakeMachine().currentProcess(), job);
}

TEST_F(Execution, ABackEndFailureDuringTheRunAnswersTheZeroBody) {
    const std::string host = "SYS1";
    struct Case {
        const char* what;
        // Each function throws from inside the resumed thread, as a back end failing in mid-run
        // would. The exception type decides the return code: 301 for a connection error, 126 for
        // the other two.
        std::function<void()> raise;
        std::uint32_t rc;
        unsigned message;
    } cases[] = {
        {"line dropped", [&] { throw ConnectionEcp(312, host.c_str(), __FILE__, __LINE__); }, 301,
         312},
        {"program ended", [] { throw ProgramEndedEcp(__FILE__, __LINE__); }, 126, 328},
        {"program information", [] {
             HostErrorBlock b = HostErrorBlock::make("CPF9810", "refused");
             throw BackendErrorEcp(&b, nullptr, __FILE__, __LINE__, 330);
         }, 126, 330},
    };
    for (const Case& c : cases) {
        // Every round starts from a stopped thread, so that the failure of the case before does
        // not influence the next run.
        thread().setState(Thread::stoppedAtStepCompletion, false);
        thread().script(fake::failing(c.raise));
        Exchange e = exchange(execute(5));
        EXPECT_EQ(e.reply.rc(), c.rc) << c.what;
        EXPECT_TRUE(isMessage(e.reply.message(), c.message)) << c.what << ": " << e.reply.message();
        expectZeroBody(e);
        EXPECT_TRUE(e.changes.empty()) << c.what;
    }
}

TEST_F(Execution, WatchStopsNameTheWatchAndWhereItStopped) {
    int rc = 0;
    Break* watch = manager().addWatch(rc, "COUNTER", 4, nullptr);
    ASSERT_NE(watch, nullptr);
    // The stop carries only this number, and through it the reply finds the watch and its
    // expression. It is a different value from the breakpoint identifier sent at byte 38.
    const long number = static_cast<fake::FakeBreak*>(watch)->watchNumber();
    struct Case {
        unsigned char state;
        std::string message;
    } cases[] = {
        {Thread::stoppedAtWatch, text(121, "COUNTER", "MYLIB/PGM")},
        {Thread::stoppedAtWatchFailure, text(112, "COUNTER")},
    };
    for (const Case& c : cases) {
        fake::Stop s = fake::stopAt(c.state, 2);
        s.watchNumber = number;
        thread().script(s);
        Exchange e = exchange(execute(5));
        EXPECT_EQ(e.reply.rc(), 0u);
        EXPECT_EQ(u16(e.reply.bytes, 28), 2u);
        EXPECT_EQ(u32(e.reply.bytes, 34), 1u);
        EXPECT_EQ(u32(e.reply.bytes, 38), static_cast<std::uint32_t>(watch->identifier()));
        // Byte 42 tells the kind of breakpoint: 6 for a watch, where a stop at a line breakpoint
        // has 0.
        EXPECT_EQ(e.reply.bytes[42], 6);
        // Message 121 also names the module, so its expected text is built with a third insert
        // directly from the message handler. The failure message needs only the expression.
        if (c.state == Thread::stoppedAtWatch)
            EXPECT_EQ(e.reply.message(),
                      std::string(E_BrentaCooperativeDebugger::message_handler().get(
                          121, "COUNTER", "MYLIB/PGM", "MODA")));
        else
            EXPECT_EQ(e.reply.message(), c.message);
    }

    // In an OPM program the module is not named.
    prepareAndStop("OPMPGM");
    // The watch set earlier is used again with the second program, so only the program name and
    // the missing module differ in the message.
    fake::Stop s = fake::stopAt(Thread::stoppedAtWatch, 2);
    s.watchNumber = number;
    thread().script(s);
    Exchange opm = exchange(execute(5));
    EXPECT_EQ(opm.reply.message(), text(122, "COUNTER", "MYLIB/OPMPGM"));
}

TEST_F(Execution, RunningToALine) {
    // Action 8 needs no breakpoint: the thread reports a reason of its own for reaching the line.
    Exchange e = exchange(execute(8, 4));
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(thread().state(), Thread::runToSuccessful);
    EXPECT_EQ(thread().stopLine(), 4);
    EXPECT_EQ((kinds(e)), (std::vector<std::uint32_t>{3}));

    // Lines that cannot be run to leave the thread where it stands.
    for (std::uint32_t line : {3u, 99u}) {
        const int resumes = thread().resumes;
        Exchange refused = exchange(execute(8, line));
        EXPECT_EQ(refused.reply.rc(), 0u);
        EXPECT_EQ(refused.reply.message(), text(212)) << line;
        EXPECT_EQ(thread().resumes, resumes);
        EXPECT_EQ(u32(refused.reply.bytes, 24), thread().identifier());
        EXPECT_EQ((kinds(refused)), (std::vector<std::uint32_t>{3}));
    }
    // A stop whose reason has a message of its own: that message replaces 212.
    thread().setState(Thread::stoppedAtBreakFailure, false);
    int rc = 0;
    SourcePosition line4(&mod->fakeView(0), 4, 1);
    manager().add(rc, &line4, &mod->fakeView(0), nullptr, nullptr);
    Exchange failure = exchange(execute(8, 3));
    EXPECT_EQ(failure.reply.message(), text(208));
    EXPECT_EQ(u16(failure.reply.bytes, 28), 1u);

    // A part or view that does not exist is an error in the request, with return codes 5 and 11,
    // unlike a line that cannot be run to.
    const std::pair<Bytes, std::uint32_t> wrong[] = {{execute(8, 4, 1, 1, 77), 5},
                                                    {execute(8, 4, 1, 3), 11}};
    for (const auto& [request, rc] : wrong) {
        Exchange x = exchange(request);
        EXPECT_EQ(x.reply.rc(), rc);
        EXPECT_TRUE(isMessage(x.reply.message(), 303)) << x.reply.message();
    }
}

TEST_F(Execution, AfterAStepTheMonitoredExpressionsAreEvaluatedAgain) {
    int value = 0;
    // Each evaluation raises the counter and returns it as the value, so the test can see that an
    // evaluation took place and the result always differs from the last.
    fake::setEvaluation("X", {[&value](ExpressionTree& t) {
                             t.addScalarSubExpression("X", "int", std::to_string(++value).c_str());
                         }});
    // MonitorExpression: enabled, descriptor at 16, its place at 32, the text at 44.
    Writer w;
    // The packet is written whole, header included, so the offsets are plain positions: 8 header
    // bytes and 8 more bring the descriptor to 16, its four words end at 32, and the 12 bytes of
    // the place bring the text to 44.
    w.u32(3).u32(0);
    w.b.push_back(0x80);
    w.b.push_back(0);
    w.u16(7).u32(16);
    w.u32(32).u32(44).u32(0).u32(0);
    w.u16(static_cast<std::uint16_t>(mod->identifier())).u16(1).u32(1).u32(2);
    w.str("X");
    Exchange monitored = exchange(w.b);
    ASSERT_EQ(monitored.reply.rc(), 0u) << monitored.reply.message();
    // Taken after the request because monitoring may already evaluate the expression; only
    // evaluations from here on belong to the step.
    const int evaluations = value;

    Exchange e = exchange(execute(1));
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_GT(value, evaluations);
    std::vector<std::uint32_t> k = kinds(e);
    ASSERT_FALSE(k.empty());
    // The location comes first, and the new value of the expression somewhere after it.
    EXPECT_EQ(k.front(), 3u);
    EXPECT_NE(std::find(k.begin(), k.end(), 4u), k.end());

    // The program's end evaluates nothing.
    const int before = value;
    // This run goes to the program's end, so neither a change packet nor a further evaluation may
    // follow.
    EXPECT_TRUE(exchange(execute(5)).changes.empty());
    EXPECT_EQ(value, before);
}

TEST_F(Execution, TerminateEndsTheJobOnce) {
    // Built while the job is still there, because execute() reads the part id from mod.
    const Bytes run = execute(5);
    Exchange first = exchange(request(25));
    EXPECT_EQ(first.reply.type(), 25u);
    EXPECT_EQ(first.reply.rc(), 0u) << first.reply.message();
    // 24 bytes are the common head of a reply, so a successful termination has neither a body nor
    // a message.
    EXPECT_EQ(first.reply.length(), 24u);
    EXPECT_EQ(made->fakeMachine().currentProcess(), nullptr);

    Exchange second = exchange(request(25));
    EXPECT_EQ(second.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(second.reply.message(), 301)) << second.reply.message();

    // No thread: the reply has no body.
    Exchange ran = exchange(run);
    EXPECT_EQ(ran.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(ran.reply.message(), 301)) << ran.reply.message();
    // The message follows the 24-byte head directly. With a thread present, a refused request puts
    // it at 46, after the zero body.
    EXPECT_EQ(ran.reply.messageOffset(), 24u);
}

}  // namespace
