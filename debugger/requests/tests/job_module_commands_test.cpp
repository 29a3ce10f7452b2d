// GetJobList (215), AddModule (52) and RemoveModule (53), with the module and part change
// packets the process watcher queues for programs added and removed.
#include <gtest/gtest.h>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

class JobAndModules : public Commands {
protected:
    static Bytes jobList(const std::string& filter) {
        Fields f;
        if (filter.empty())
            f.u32(0);
        else
            f.offsetOf(filter);
        return f.build(215);
    }
    static Bytes addModule(const std::string& name, std::uint32_t type = 0) {
        Fields f;
        if (name.empty())
            f.u32(0);
        else
            f.offsetOf(name);
        f.u32(type);
        return f.build(52);
    }
    static Bytes removeModule(std::uint32_t id) { return Fields().u32(id).build(53); }
};

TEST_F(JobAndModules, TheJobListHoldsTheMatchingJobsInHostOrder) {
    onMachine = [](fake::FakeMachine& m) {
        m.addJob("ABC", "USER", 1234);
        m.addJob("XYZ", "USER", 5);
        m.addJob("ABD", "OTHER", 999999);
    };
    ASSERT_EQ(exchange(initialize()).reply.rc(), 0u);
    Exchange e = exchange(jobList("AB*/*ALL/"));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(u32(e.reply.bytes, 24), 2u);
    EXPECT_EQ(u32(e.reply.bytes, 28), 32u);
    EXPECT_EQ(str(e.reply.bytes, 32), "ABC/USER/001234");
    EXPECT_EQ(str(e.reply.bytes, 32 + 2 + 15), "ABD/OTHER/999999");

    Exchange one = exchange(jobList("*/USER/000005"));
    EXPECT_EQ(u32(one.reply.bytes, 24), 1u);
    EXPECT_EQ(str(one.reply.bytes, 32), "XYZ/USER/000005");

    Exchange all = exchange(jobList(""));
    EXPECT_EQ(u32(all.reply.bytes, 24), 3u);

    Exchange none = exchange(jobList("NOPE/*/*"));
    EXPECT_EQ(none.reply.rc(), 0u);
    EXPECT_EQ(u32(none.reply.bytes, 24), 0u);
    EXPECT_EQ(u32(none.reply.bytes, 28), 32u);
    EXPECT_EQ(none.reply.bytes.size(), 32u);
}

TEST_F(JobAndModules, TheJobListNeedsAMachine) {
    Exchange e = exchange(jobList(""));
    EXPECT_EQ(e.reply.rc(), 1u);  // the fake back end has no machine before initialise
}

TEST_F(JobAndModules, AddingAProgramAnnouncesItAndItsPartsInPacketsOfTen) {
    fake::FakeProcess& job = debugJob();
    std::vector<std::string> parts;
    for (int i = 1; i <= 23; ++i) parts.push_back("M" + std::to_string(i));
    made->fakeMachine().catalogue("MYLIB", "MYPGM") = programOf(parts);

    Exchange e = exchange(addModule("MYLIB/MYPGM"));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.messageOffset(), 0u);
    EXPECT_EQ(e.reply.kinds(), 0x80000000u | 0x00100000u);
    ASSERT_EQ(e.changes.size(), 4u);
    // The module packet came first, then the part packets behind it.
    const Bytes& m = e.changes[0];
    EXPECT_EQ(u32(m, 4), 12u);
    EXPECT_EQ(u32(m, 8), m.size());
    EXPECT_EQ(u32(m, 12), 1u);
    EXPECT_EQ(u32(m, 16), 1u);
    EXPECT_EQ(m[20], 0x04 | 0x08 | 0x40);
    ASSERT_EQ(job.progCount(), 1u);
    const fake::FakeProg& prog = job.fakeProg(0);
    EXPECT_EQ(u32(m, 21), prog.identifier());
    EXPECT_EQ(str(m, u32(m, 25)), "MYLIB/MYPGM");
    EXPECT_EQ(str(m, u32(m, 29)), "MYLIB/MYPGM");
    EXPECT_EQ(u16(m, 33), 23u);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(u16(m, 35 + 2 * i), prog.fakeMod(static_cast<std::size_t>(i)).identifier());
    const std::uint32_t sizes[] = {10, 10, 3};
    for (int p = 0; p < 3; ++p) {
        const Bytes& b = e.changes[static_cast<std::size_t>(p + 1)];
        EXPECT_EQ(u32(b, 4), 1u);
        EXPECT_EQ(u32(b, 12), 23u);
        EXPECT_EQ(u32(b, 16), sizes[p]);
        EXPECT_EQ(u32(b, 8), b.size());
        // The first item: its part id and the added flags.
        std::uint32_t item = u32(b, 20);
        EXPECT_EQ(u16(b, item), prog.fakeMod(static_cast<std::size_t>(10 * p)).identifier());
        EXPECT_EQ(b[item + 2], 0xA0 | 0x02);
    }

    // The same program again: message 216, no change packet; as a service program 217.
    Exchange again = exchange(addModule("MYLIB/MYPGM"));
    EXPECT_EQ(again.reply.rc(), 0u);
    EXPECT_EQ(again.reply.message(), text(216, "MYLIB/MYPGM"));
    EXPECT_TRUE(again.changes.empty());
    EXPECT_EQ(again.reply.kinds(), 0u);
}

TEST_F(JobAndModules, AServiceProgramAlreadyDebuggedAnswers217) {
    debugJob();
    made->fakeMachine().catalogue("MYLIB", "SRV") = programOf({"S1"});
    EXPECT_EQ(exchange(addModule("MYLIB/SRV", 1)).changes.size(), 2u);
    Exchange again = exchange(addModule("MYLIB/SRV", 1));
    EXPECT_EQ(again.reply.message(), text(217, "MYLIB/SRV"));
    EXPECT_TRUE(again.changes.empty());
}

TEST_F(JobAndModules, AddModuleRefusesNamesItCannotUse) {
    debugJob();
    for (const char* name : {"", "MYLIB/ABCDEFGHIJK", "ABCDEFGHIJK/P", "MYLIB/"}) {
        Exchange e = exchange(addModule(name));
        EXPECT_EQ(e.reply.rc(), 0u) << name;
        EXPECT_EQ(e.reply.message(), text(209, name)) << name;
        EXPECT_TRUE(e.changes.empty());
    }
}

TEST_F(JobAndModules, ProgramInformationRefusedByTheHostIsMessage227) {
    debugJob();
    fake::ProgDesc d = programOf({"M"});
    d.refuseWithMsgId = "CPF9810";
    made->fakeMachine().catalogue("MYLIB", "BAD") = d;
    Exchange e = exchange(addModule("MYLIB/BAD"));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_TRUE(isMessage(e.reply.message(), 227)) << e.reply.message();
    EXPECT_NE(e.reply.message().find("CPF9810"), std::string::npos);
    EXPECT_TRUE(e.changes.empty());
}

TEST_F(JobAndModules, OtherHostFailuresPassThrough) {
    debugJob();
    Exchange e = exchange(addModule("MYLIB/NOSUCH"));
    EXPECT_EQ(e.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(e.reply.message(), 321)) << e.reply.message();
}

TEST_F(JobAndModules, RemovingProgramsAnswersWhatTheJobSays) {
    fake::FakeProcess& job = debugJob();
    made->fakeMachine().catalogue("MYLIB", "MAIN") = programOf({"A"});
    made->fakeMachine().catalogue("MYLIB", "OTHER") = programOf({"B", "C"});
    unsigned char existed = 0;
    Prog* prepared = job.debugProgram("MYLIB", "MAIN", Process::mainProgram, existed);
    Exchange prep = exchange(removeModule(static_cast<std::uint32_t>(prepared->identifier())));
    EXPECT_EQ(prep.reply.rc(), 0u);
    EXPECT_EQ(prep.reply.message(), text(107));
    EXPECT_TRUE(prep.changes.empty());

    ASSERT_EQ(exchange(addModule("MYLIB/OTHER")).reply.rc(), 0u);
    std::uint32_t other = static_cast<std::uint32_t>(job.fakeProg(1).identifier());
    Exchange removed = exchange(removeModule(other));
    EXPECT_EQ(removed.reply.rc(), 0u);
    EXPECT_EQ(removed.reply.messageOffset(), 0u);
    ASSERT_EQ(removed.changes.size(), 2u);
    EXPECT_EQ(removed.changes[0][20], 0x04 | 0x08 | 0x20);
    EXPECT_EQ(u32(removed.changes[1], 16), 2u);
    std::uint32_t item = u32(removed.changes[1], 20);
    EXPECT_EQ(removed.changes[1][item + 2], 0x10 | 0x02);
    EXPECT_EQ(job.progCount(), 1u);

    Exchange unknown = exchange(removeModule(other));
    EXPECT_EQ(unknown.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(unknown.reply.message(), 321)) << unknown.reply.message();
}

TEST_F(JobAndModules, WithoutADebuggedJobTheCommandsAreNotActive) {
    ASSERT_EQ(exchange(initialize()).reply.rc(), 0u);
    for (const Bytes& r : {addModule("MYLIB/P"), removeModule(1)}) {
        Exchange e = exchange(r);
        EXPECT_EQ(e.reply.rc(), 1u);
        EXPECT_TRUE(isMessage(e.reply.message(), 301)) << e.reply.message();
    }
}

}  // namespace
