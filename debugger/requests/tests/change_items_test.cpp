// The items of the module, part, thread and stack change packets, built straight from objects
// of the in-memory model, and the framing rules every kind keeps.
#include <gtest/gtest.h>

#include "fake_model.h"
#include "request_helpers.h"
#include "requests/e_module_change_packet.h"
#include "requests/e_part_change_packet.h"
#include "requests/e_stack_change_packet.h"
#include "requests/e_thread_change_packet.h"

using namespace reqtest;

namespace {

Bytes closed(E_ChangePacket& p) {
    p.fixup_header(p.changed_items());
    void* buffer = nullptr;
    std::uint32_t size = 0;
    std::uint32_t n = p.send(&buffer, &size);
    const unsigned char* b = static_cast<const unsigned char*>(buffer);
    return Bytes(b, b + n);
}

class ChangeItems : public ::testing::Test {
protected:
    void SetUp() override {
        const char* args[] = {"vantdbg", "SYS1"};
        dbg.parseArgs(2, args);
        dbg.start();
        fake::ModDesc full = fake::module(
            "FULL",
            {fake::view(ModView::textView, {fake::file("/src/FULL.c", {"a", "bb", "ccc"})}),
             fake::view(ModView::listingView, {fake::file("/lst/FULL.lst", {"1", "2", "3"})}),
             fake::view(ModView::statementView, {fake::file("/stm/FULL", {"s1", "s2", "s3"})})},
            {fake::entry("main", 2, 3, true)}, true);
        fake::ProgDesc p;
        p.modules = {full, fake::module("OTHER", {fake::view(ModView::textView,
                                                               {fake::file("/o", {"x"})})})};
        p.modules.push_back(fake::module("THIRD", {}));
        dbg.fakeMachine().catalogue("LIB", "PGM") = p;
        job = &dbg.fakeMachine().debugJob("J", "U", 1);
        unsigned char existed = 0;
        job->debugProgram("LIB", "PGM", Process::mainProgram, existed);
        mod = &job->fakeProg(0).fakeMod(0);
    }
    void TearDown() override { fake::reset(); }

    DebuggerUserInterface ui;
    fake::FakeDebugger dbg{&ui};
    fake::FakeProcess* job = nullptr;
    fake::FakeMod* mod = nullptr;
};

TEST_F(ChangeItems, OneItemHasNoTableAndSeveralHaveOne) {
    E_PartChangePacket one(*mod, E_PartChangePacket::added);
    Bytes b1 = closed(one);
    EXPECT_EQ(u16(b1, 20), mod->identifier());

    E_PartChangePacket three(3);
    for (int i = 0; i < 3; ++i) three.add_part(job->fakeProg(0).fakeMod(static_cast<std::size_t>(i)), 0);
    Bytes b3 = closed(three);
    EXPECT_EQ(u32(b3, 16), 3u);
    EXPECT_EQ(u32(b3, 20), 32u);
    EXPECT_EQ(u16(b3, 32), mod->identifier());
    EXPECT_EQ(u16(b3, u32(b3, 28)), job->fakeProg(0).fakeMod(2).identifier());

    E_PartChangePacket none(0);
    EXPECT_THROW(none.add_part(*mod, 0), OstrelProcessingException);
    Bytes b0 = closed(none);
    EXPECT_EQ(b0.size(), 20u);
    EXPECT_EQ(u32(b0, 8), 20u);

    E_PartChangePacket two(2);
    two.add_part(*mod, 0);
    EXPECT_THROW(two.fixup_header(1), OstrelProcessingException);
}

TEST_F(ChangeItems, UnknownWhatValuesAreRefused) {
    E_PartChangePacket part(1);
    EXPECT_THROW(part.add_part(*mod, 3), OstrelProcessingException);
    E_ModuleChangePacket module(1);
    EXPECT_THROW(module.add_module(job->fakeProg(0), 2), OstrelProcessingException);
}

TEST_F(ChangeItems, APartWithoutViewsHasThreeEmptyBlocks) {
    E_PartChangePacket p(job->fakeProg(0).fakeMod(2), E_PartChangePacket::removed);
    Bytes b = closed(p);
    EXPECT_EQ(b[22], 0x10 | 0x02);
    EXPECT_EQ(u32(b, 24), 3u);
    std::size_t views = 20 + 24;
    for (std::size_t i = views; i < views + 3 * 28; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(str(b, u32(b, 28)), "THIRD");
    EXPECT_EQ(str(b, u32(b, 32)), "THIRD");
    EXPECT_EQ(u32(b, 40), job->fakeProg(0).identifier());
    EXPECT_EQ(b.size(), views + 3 * 28 + 2 * 7);
}

TEST_F(ChangeItems, AnEndedThreadHasNoViewBlocks) {
    job->fakeThread().setState(Thread::ended, false);
    E_DUChangePacket p(job->fakeThread());
    Bytes b = closed(p);
    EXPECT_EQ(u32(b, 4), 8u);
    EXPECT_EQ(b.size(), 40u);
    EXPECT_EQ(u16(b, 22), 2u);
    EXPECT_EQ(u32(b, 32), 1u);  // thread identifier
    EXPECT_EQ(u32(b, 36), 3u);
}

TEST_F(ChangeItems, AStoppedThreadGivesItsLocationInEveryView) {
    job->fakeThread().stepInto(nullptr, 1);
    ASSERT_EQ(job->fakeThread().state(), Thread::stoppedAtStepCompletion);
    E_LocationChangePacket p(job->fakeThread());
    Bytes b = closed(p);
    EXPECT_EQ(u32(b, 4), 3u);
    ASSERT_EQ(b.size(), 20u + 20 + 36);
    EXPECT_EQ(u16(b, 22), 0u);
    // The text view's current position is the stop line; the other views keep theirs (line 1).
    const std::uint32_t lines[] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        std::size_t at = 40 + 12 * i;
        EXPECT_EQ(u16(b, at), mod->identifier());
        EXPECT_EQ(u16(b, at + 2), i + 1);
        EXPECT_EQ(u32(b, at + 4), 1u);
        EXPECT_EQ(u32(b, at + 8), lines[i]) << i;
    }
    EXPECT_EQ(mod->fakeView(1).fakeFile(0).status(), File::verified);
}

TEST_F(ChangeItems, ARunningThreadHasNoItem) {
    job->fakeThread().stepIntoDelayedWait();
    E_LocationChangePacket p(1);
    EXPECT_THROW(p.add_thread(job->fakeThread()), DbgException);
    EXPECT_EQ(p.changed_items(), 0u);
}

TEST_F(ChangeItems, StackItems) {
    fake::FakeThread& t = job->fakeThread();
    E_StackChangePacket disabled(t, E_StackChangePacket::freed);
    Bytes d = closed(disabled);
    EXPECT_EQ(d.size(), 36u);
    EXPECT_EQ(u32(d, 24), 0u);
    EXPECT_EQ(u32(d, 28), 1u);
    EXPECT_EQ(u32(d, 32), 1u);

    std::vector<std::unique_ptr<fake::FakeFrame>> frames;
    frames.push_back(std::make_unique<fake::FakeFrame>("main", &mod->fakeView(0), 3,
                                                       std::vector<std::string>{"PGM", "", "LIB"}));
    frames.push_back(std::make_unique<fake::FakeFrame>("caller", nullptr, 0,
                                                       std::vector<std::string>{"QCMD"}));
    t.fakeStack().setFrames(std::move(frames));
    t.fakeStack().enable();
    E_StackChangePacket p(t, E_StackChangePacket::monitored);
    Bytes b = closed(p);
    EXPECT_EQ(u32(b, 24), 2u);
    EXPECT_EQ(u32(b, 32), 6u);
    std::uint32_t r1 = u32(b, 36), r2 = u32(b, 40);
    EXPECT_EQ(r1, 44u);
    const std::uint32_t record = 2 + 36 + 16 + 36;
    EXPECT_EQ(r2, r1 + record);
    EXPECT_EQ(u16(b, r1), 1u);
    EXPECT_EQ(str(b, u32(b, r1 + 2)), "PGM");
    EXPECT_EQ(u32(b, r1 + 6), 0u);  // an empty column has no text
    EXPECT_EQ(str(b, u32(b, r1 + 10)), "LIB");
    EXPECT_EQ(u32(b, r1 + 46), 3u);
    EXPECT_EQ(u32(b, r1 + 50), r1 + 54);
    for (int i = 0; i < 3; ++i) {
        std::size_t at = r1 + 54 + 12 * i;
        EXPECT_EQ(u16(b, at), mod->identifier());
        EXPECT_EQ(u16(b, at + 2), i + 1);
        EXPECT_EQ(u32(b, at + 4), 1u);
        EXPECT_EQ(u32(b, at + 8), 3u);
    }
    EXPECT_EQ(u16(b, r2), 2u);
    for (std::size_t i = r2 + 54; i < r2 + 90; ++i) EXPECT_EQ(b[i], 0) << i;
}

}  // namespace
