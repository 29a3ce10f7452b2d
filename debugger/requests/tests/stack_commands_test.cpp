// The stack commands: MonitorStack (13), FreeStack (14), BuildStackView (15),
// SetStackEnablement (58) and GetStackDetails (218) on the thread of a job in debug.
#include <gtest/gtest.h>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

class StackCommands : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        made->fakeMachine().catalogue("MYLIB", "PGM") =
            programOf({"MODA"}, {"one", "two", "three", "four"});
        unsigned char existed = 0;
        job->debugProgram("MYLIB", "PGM", Process::mainProgram, existed);
        view = &job->fakeProg(0).fakeMod(0).fakeView(0);
        std::vector<std::unique_ptr<fake::FakeFrame>> frames;
        frames.push_back(std::make_unique<fake::FakeFrame>(
            "newest", view, 3, std::vector<std::string>{"PGM", "MYLIB", "MODA"}));
        frames.push_back(std::make_unique<fake::FakeFrame>(
            "caller", nullptr, 0, std::vector<std::string>{"QCMD", "QSYS"}));
        stack().setFrames(std::move(frames));
    }
    fake::FakeStack& stack() { return job->fakeThread().fakeStack(); }

    static Bytes monitor(std::uint32_t code) { return Fields().u32(1).build(code); }
    static Bytes enablement(std::uint32_t word) { return Fields().u32(1).u32(word).build(58); }
    static Bytes buildView(std::uint32_t frame) { return Fields().u32(1).u32(frame).build(15); }

    // The stack change packet's frame count and what value (its one item begins at 20).
    static std::uint32_t frameCount(const Bytes& p) { return u32(p, 24); }
    static std::uint32_t what(const Bytes& p) { return u32(p, 32); }

    fake::FakeProcess* job = nullptr;
    fake::FakeView* view = nullptr;
};

TEST_F(StackCommands, MonitorStackEnablesAndReportsEvenWhenAlreadyEnabled) {
    for (int round = 0; round < 2; ++round) {
        Exchange e = exchange(monitor(13));
        EXPECT_EQ(e.reply.type(), 13u);
        EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
        EXPECT_EQ(e.reply.length(), 24u);
        EXPECT_EQ(e.reply.kinds(), E_ChangePacket::kind_bit(10));
        ASSERT_EQ(e.changes.size(), 1u);
        EXPECT_EQ(u32(e.changes[0], 4), 10u);
        EXPECT_EQ(u32(e.changes[0], 20), 1u);  // the thread
        EXPECT_EQ(frameCount(e.changes[0]), 2u);
        EXPECT_EQ(what(e.changes[0]), 6u);
        EXPECT_TRUE(stack().isEnabled());
    }
}

TEST_F(StackCommands, FreeStackReportsTheFramesItLetsGo) {
    stack().enable();
    Exchange e = exchange(monitor(14));
    EXPECT_EQ(e.reply.type(), 14u);
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    ASSERT_EQ(e.changes.size(), 1u);
    EXPECT_EQ(frameCount(e.changes[0]), 2u);
    EXPECT_EQ(what(e.changes[0]), 1u);
    EXPECT_FALSE(stack().isEnabled());

    // Freed again (now disabled): the packet lists no frames.
    Exchange again = exchange(monitor(14));
    ASSERT_EQ(again.changes.size(), 1u);
    EXPECT_EQ(frameCount(again.changes[0]), 0u);
    EXPECT_EQ(what(again.changes[0]), 1u);
}

TEST_F(StackCommands, SetStackEnablementFollowsTheHighBit) {
    Exchange on = exchange(enablement(0x80000000u));
    EXPECT_EQ(on.reply.type(), 58u);
    EXPECT_TRUE(stack().isEnabled());
    ASSERT_EQ(on.changes.size(), 1u);
    EXPECT_EQ(what(on.changes[0]), 4u);
    EXPECT_EQ(frameCount(on.changes[0]), 2u);

    Exchange off = exchange(enablement(0x7FFFFFFFu));
    EXPECT_EQ(off.reply.rc(), 0u);
    EXPECT_FALSE(stack().isEnabled());
    EXPECT_TRUE(off.changes.empty());
    EXPECT_EQ(off.reply.kinds(), 0u);
}

TEST_F(StackCommands, BuildStackViewAnswersTheFramesPlace) {
    stack().enable();
    Exchange e = exchange(buildView(1));
    EXPECT_EQ(e.reply.type(), 15u);
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    ASSERT_EQ(e.reply.length(), 36u);
    EXPECT_EQ(u16(e.reply.bytes, 24), job->fakeProg(0).fakeMod(0).identifier());
    EXPECT_EQ(u16(e.reply.bytes, 26), 1u);
    EXPECT_EQ(u32(e.reply.bytes, 28), 1u);
    EXPECT_EQ(u32(e.reply.bytes, 32), 3u);
    EXPECT_TRUE(e.changes.empty());
}

TEST_F(StackCommands, AFrameWithoutAViewAnswers224AndAZeroPlace) {
    stack().enable();
    Exchange e = exchange(buildView(2));
    EXPECT_EQ(e.reply.rc(), 11u);
    EXPECT_EQ(e.reply.message(), text(224));
    ASSERT_EQ(e.reply.messageOffset(), 36u);
    for (std::size_t at = 24; at < 36; at += 4) EXPECT_EQ(u32(e.reply.bytes, at), 0u);
}

TEST_F(StackCommands, BuildStackViewRefusesFramesItDoesNotHave) {
    stack().enable();
    for (std::uint32_t frame : {0u, 3u, 0xFFFFFFFFu}) {
        Exchange e = exchange(buildView(frame));
        EXPECT_EQ(e.reply.rc(), 1u) << frame;
        EXPECT_TRUE(isMessage(e.reply.message(), 303)) << e.reply.message();
        // The zero place is there even so, the message behind it.
        ASSERT_EQ(e.reply.messageOffset(), 36u);
        EXPECT_EQ(u32(e.reply.bytes, 32), 0u);
    }
    stack().disable();
    Exchange disabled = exchange(buildView(1));
    EXPECT_EQ(disabled.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(disabled.reply.message(), 303));
}

TEST_F(StackCommands, StackDetailsListTheColumnHeadings) {
    fake::setColumnHeadings({"Program", "Library", "Module", "Procedure", "Statement",
                             "Invocation", "", "Kind"});
    Exchange e = exchange(request(218));
    EXPECT_EQ(e.reply.type(), 218u);
    EXPECT_EQ(e.reply.rc(), 0u);
    const Bytes& b = e.reply.bytes;
    EXPECT_EQ(u32(b, 24), 8u);
    EXPECT_EQ(u32(b, 28), 68u);
    EXPECT_EQ(u32(b, 32), 8u);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(u32(b, 36 + 4 * i), i + 1);
    const char* expected[] = {"Program", "Library", "Module", "Procedure", "Statement",
                              "Invocation", nullptr, "Kind"};
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::size_t d = 68 + 16 * i;
        EXPECT_EQ(u32(b, d), i + 1);
        if (expected[i])
            EXPECT_EQ(str(b, u32(b, d + 4)), expected[i]);
        else
            EXPECT_EQ(u32(b, d + 4), 0u);
        EXPECT_EQ(u32(b, d + 8), 1u);
        EXPECT_EQ(u32(b, d + 12), 1u);
    }
    // The posted headings follow the 12 + 32 + 128 bytes of the body.
    EXPECT_EQ(u32(b, 68 + 4), 24u + 12 + 32 + 128);
    EXPECT_TRUE(e.changes.empty());
}

TEST_F(StackCommands, StackDetailsWithoutHeadingsHaveNoColumns) {
    Exchange e = exchange(request(218));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(u32(e.reply.bytes, 24), 0u);
    EXPECT_EQ(u32(e.reply.bytes, 28), 36u);
    EXPECT_EQ(e.reply.length(), 36u);
}

TEST_F(StackCommands, WithoutAJobThereIsNoThread) {
    made->fakeMachine().undebugProcess(nullptr);
    for (const Bytes& r : {monitor(13), monitor(14), enablement(0x80000000u), buildView(1)}) {
        Exchange e = exchange(r);
        EXPECT_EQ(e.reply.rc(), 1u);
        EXPECT_TRUE(isMessage(e.reply.message(), 301)) << e.reply.message();
        EXPECT_TRUE(e.changes.empty());
    }
}

}  // namespace
