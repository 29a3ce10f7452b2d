// PrepareProgram (30) and StartProgram (31) against hosts of the in-memory model whose jobs run
// and stop as the tests script them.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "corvel/test_responder.h"
#include "platform/system/named_event.h"

using namespace cmdtest;

namespace {

class Programs : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        onMachine = [this](fake::FakeMachine& m) {
            m.addJob("QPADEV0001", "DEV", 123456);
            m.addJob("QPADEV0002", "DEV", 5);
            m.addJob("BATCH", "OPS", 77);
            fake::FileDesc main = fake::file("/src/MODA.rpg", {"a = 1;", "b = 2;", "c = 3;", "d"});
            fake::ProgDesc p;
            p.modules = {fake::module("MODA", {fake::view(ModView::textView, {main})},
                                      {fake::entry("main", 2, 4, true)}, true),
                         fake::module("MODB", {fake::view(ModView::textView, {main})})};
            m.catalogue("MYLIB", "PGM") = p;
            fake::ProgDesc bare = p;
            bare.debugData = false;
            m.catalogue("MYLIB", "BARE") = bare;
            m.onDebug = [this](fake::FakeProcess& job) {
                job.setTimeStamp(stamp);
                for (const fake::Stop& s : firstStops) job.fakeThread().script(s);
            };
        };
        ASSERT_EQ(exchange(initialize()).reply.rc(), 0u);
    }

    static Bytes prepare(const std::string& name, const std::string& job) {
        return Fields().offsetOf(name).offsetOf("PARM1").u32(7).u32(8).u32(9).offsetOf(job).build(30);
    }
    fake::FakeMachine& machine() { return made->fakeMachine(); }
    static std::vector<std::uint32_t> kinds(const Exchange& e) {
        std::vector<std::uint32_t> k;
        for (const Bytes& c : e.changes) k.push_back(u32(c, 4));
        return k;
    }
    static bool has(const Exchange& e, std::uint32_t kind) {
        for (std::uint32_t k : kinds(e))
            if (k == kind) return true;
        return false;
    }

    std::string stamp = "010203040506";
    std::vector<fake::Stop> firstStops;
};

TEST_F(Programs, AFilterThatMatchesTwoJobsAttachesNothing) {
    Exchange e = exchange(prepare("MYLIB/PGM", "QPADEV*/DEV/*"));
    EXPECT_EQ(e.reply.type(), 30u);
    EXPECT_EQ(e.reply.rc(), 127u);
    EXPECT_EQ(e.reply.message(), text(206, "QPADEV*/DEV/*", "SYS1"));
    EXPECT_TRUE(e.changes.empty());
    EXPECT_EQ(machine().currentProcess(), nullptr);
    // The body names the requested program, with no machine and a zero time stamp.
    for (std::size_t at = 24; at < 36; at += 2) EXPECT_EQ(u16(e.reply.bytes, at), 0u);
    EXPECT_EQ(u32(e.reply.bytes, 36), 0u);
    EXPECT_EQ(str(e.reply.bytes, u32(e.reply.bytes, 40)), "MYLIB/PGM");

    Exchange none = exchange(prepare("MYLIB/PGM", "NOSUCH/*/*"));
    EXPECT_EQ(none.reply.rc(), 127u);
    EXPECT_EQ(none.reply.message(), text(205, "NOSUCH/*/*", "SYS1"));
    EXPECT_EQ(machine().currentProcess(), nullptr);
}

TEST_F(Programs, PreparingSignalsTheLauncherAndWaitsForTheFirstStop) {
    platform::system::NamedEvent prepared = platform::system::NamedEvent::create("DBGSEM01");
    ASSERT_TRUE(prepared.valid());
    // The launcher starts the program on the host: it must have been told before the wait.
    bool setAtTheWait = false;
    fake::Stop first = fake::stopAt(Thread::stoppedAtStepCompletion, 2);
    first.raise = [&] { setAtTheWait = prepared.isSet(); };  // returns: the stop is taken
    firstStops = {first};
    Exchange e = exchange(prepare("MYLIB/PGM", "QPADEV0001/DEV/*"));
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(e.reply.messageOffset(), 0u);
    EXPECT_TRUE(setAtTheWait);
    EXPECT_TRUE(prepared.isSet());
    const Bytes& b = e.reply.bytes;
    const std::uint16_t sent[] = {6, 5, 4, 2, 1, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u16(b, 24 + 2 * i), sent[i]) << i;
    EXPECT_EQ(str(b, u32(b, 36)), "SYS1");
    EXPECT_EQ(str(b, u32(b, 40)), "MYLIB/PGM");
    EXPECT_EQ(u32(b, 44), 0u);
    EXPECT_EQ(u32(b, 48), 0u);

    auto* job = machine().fakeProcess();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->identifier(), 123456);
    EXPECT_EQ(CooperativeDebugger->watched_process(), job);
    EXPECT_EQ(job->fakeThread().state(), Thread::stoppedAtStepCompletion);
    EXPECT_EQ(job->fakeThread().stopLine(), 2);
    // The program's module and part packets, then the thread and its location.
    std::vector<std::uint32_t> k = kinds(e);
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[0], 12u);
    EXPECT_EQ(k[2], 8u);
    EXPECT_EQ(k[3], 3u);
    EXPECT_EQ(u32(e.changes[3], 32), job->fakeThread().identifier());
}

TEST_F(Programs, WithoutTheLauncherMessage101IsShownAndThePreparationCompletes) {
    corvel::testkit::ensureApplication();
    corvel::testkit::TestResponder answers;
    std::size_t shownAtTheWait = 0;
    fake::Stop first = fake::stopAt(Thread::stoppedAtStepCompletion, 2);
    first.raise = [&] { shownAtTheWait = answers.shown().size(); };  // returns: the stop is taken
    firstStops = {first};
    Exchange e = exchange(prepare("PGM", "*/*/123456"));
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(shownAtTheWait, 1u);
    ASSERT_EQ(answers.shown().size(), 1u);
    EXPECT_EQ(answers.shown()[0].text,
              std::string(E_BrentaCooperativeDebugger::message_handler().get(
                  101, "MYLIB/PGM", "QPADEV0001/DEV/123456", "SYS1")));
    EXPECT_TRUE(has(e, 8));
    EXPECT_TRUE(has(e, 3));
}

TEST_F(Programs, ProgramsThatCannotBePrepared) {
    platform::system::NamedEvent prepared = platform::system::NamedEvent::create("DBGSEM01");
    Exchange badName = exchange(prepare("MYLIB/ABCDEFGHIJKL", "BATCH/*/*"));
    EXPECT_EQ(badName.reply.rc(), 128u);
    EXPECT_EQ(badName.reply.message(), text(209, "MYLIB/ABCDEFGHIJKL"));
    EXPECT_FALSE(prepared.isSet());

    // A back-end failure: the packets queued so far go, the failure is the host's.
    Exchange noData = exchange(prepare("MYLIB/BARE", "BATCH/*/*"));
    EXPECT_EQ(noData.reply.rc(), 128u);
    EXPECT_TRUE(isMessage(noData.reply.message(), 329)) << noData.reply.message();
    EXPECT_TRUE(noData.changes.empty());
    EXPECT_FALSE(prepared.isSet());

    // A second preparation first releases the job of the first.
    ASSERT_EQ(exchange(prepare("MYLIB/PGM", "BATCH/*/*")).reply.rc(), 0u);
    firstStops = {fake::programEnd()};
    Exchange ended = exchange(prepare("MYLIB/PGM", "QPADEV0002/*/*"));
    EXPECT_EQ(ended.reply.rc(), 128u);
    EXPECT_EQ(ended.reply.message(), text(104));
    EXPECT_TRUE(ended.changes.empty());
    EXPECT_EQ(machine().currentProcess(), nullptr);
}

TEST_F(Programs, AMissingOrOddTimeStampIsSentAsZeros) {
    platform::system::NamedEvent prepared = platform::system::NamedEvent::create("DBGSEM01");
    const std::pair<const char*, std::vector<std::uint16_t>> cases[] = {
        {"", {0, 0, 0, 0, 0, 0}},
        {"99x1 2123", {0, 0, 12, 0, 99, 0}},
        {"1231235959", {0, 59, 59, 31, 12, 23}},
    };
    for (const auto& [text, sent] : cases) {
        stamp = text;
        Exchange e = exchange(prepare("MYLIB/PGM", "BATCH/*/*"));
        ASSERT_EQ(e.reply.rc(), 0u) << e.reply.message();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(u16(e.reply.bytes, 24 + 2 * i), sent[i]) << text;
    }
}

TEST_F(Programs, StartRunsToTheStartOfMainUnlessItStandsThere) {
    platform::system::NamedEvent prepared = platform::system::NamedEvent::create("DBGSEM01");
    // The first stop is elsewhere: StartProgram runs to line 2.
    firstStops = {fake::stopAt(Thread::stoppedAtStepCompletion, 4)};
    ASSERT_EQ(exchange(prepare("MYLIB/PGM", "BATCH/*/*")).reply.rc(), 0u);
    fake::FakeThread& thread = machine().fakeProcess()->fakeThread();
    const int before = thread.resumes;
    Exchange e = exchange(request(31));
    EXPECT_EQ(e.reply.type(), 31u);
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(thread.resumes, before + 1);
    EXPECT_EQ(thread.stopLine(), 2);
    EXPECT_EQ(u32(e.reply.bytes, 24), thread.identifier());
    EXPECT_EQ(u16(e.reply.bytes, 28), 0u);
    EXPECT_EQ(u32(e.reply.bytes, 30), 0u);
    EXPECT_EQ((kinds(e)), (std::vector<std::uint32_t>{8, 3}));

    // Standing there already: no run, the same answer.
    Exchange again = exchange(request(31));
    EXPECT_EQ(thread.resumes, before + 1);
    EXPECT_EQ((kinds(again)), (std::vector<std::uint32_t>{8, 3}));
}

TEST_F(Programs, StartAnswersWhyTheThreadStands) {
    platform::system::NamedEvent prepared = platform::system::NamedEvent::create("DBGSEM01");
    ASSERT_EQ(exchange(prepare("MYLIB/PGM", "BATCH/*/*")).reply.rc(), 0u);
    fake::FakeThread& thread = machine().fakeProcess()->fakeThread();
    fake::Stop exception = fake::stopAt(Thread::stoppedAtException, 2);
    exception.messageId = "MCH1211";
    exception.messageText = "Attempt made to divide by zero.";
    struct Case {
        fake::Stop stop;
        std::uint16_t reason;
        std::string message;
    } cases[] = {
        {fake::stopAt(Thread::stoppedAtBreak, 2), 1, ""},
        {fake::stopAt(Thread::stoppedAtBreakFailure, 2), 1, text(208)},
        {exception, 0, text(105, "MCH1211", "Attempt made to divide by zero.")},
        {fake::stopAt(Thread::stoppedAtWatch, 2), 0, ""},
    };
    for (const Case& c : cases) {
        thread.script(c.stop);
        thread.stepInto(nullptr, 1);
        Exchange e = exchange(request(31));
        EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
        EXPECT_EQ(u16(e.reply.bytes, 28), c.reason);
        EXPECT_EQ(e.reply.message(), c.message);
        EXPECT_EQ((kinds(e)), (std::vector<std::uint32_t>{8, 3}));
    }
    // The program ends on its way to main.
    thread.script(fake::stopAt(Thread::stoppedAtStepCompletion, 4));
    thread.stepInto(nullptr, 1);
    thread.script(fake::programEnd());
    Exchange ended = exchange(request(31));
    EXPECT_EQ(ended.reply.rc(), 0u);
    EXPECT_EQ(u16(ended.reply.bytes, 28), 3u);
    EXPECT_EQ(ended.reply.message(), text(104));
    EXPECT_EQ((kinds(ended)), (std::vector<std::uint32_t>{8, 3}));
}

TEST_F(Programs, StartWithoutAJobOrAMainEntry) {
    Exchange noJob = exchange(request(31));
    EXPECT_EQ(noJob.reply.rc(), 0u);
    EXPECT_EQ(noJob.reply.message(), text(103));
    EXPECT_EQ(u32(noJob.reply.bytes, 24), 0u);
    EXPECT_TRUE(noJob.changes.empty());

    // A job whose main module is not debuggable: message 103, and where the thread stands.
    fake::FakeProcess& job = machine().debugJob("QPADEV0001", "DEV", 123456);
    fake::ProgDesc p = programOf({"M"});
    p.modules[0].debuggable = false;
    machine().catalogue("MYLIB", "NODBG") = p;
    unsigned char existed = 0;
    job.debugProgram("MYLIB", "NODBG", Process::mainProgram, existed);
    job.fakeThread().stepInto(nullptr, 1);
    Exchange e = exchange(request(31));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.message(), text(103));
    EXPECT_EQ(u32(e.reply.bytes, 24), job.fakeThread().identifier());
    EXPECT_EQ((kinds(e)), (std::vector<std::uint32_t>{8, 3}));
}

}  // namespace
