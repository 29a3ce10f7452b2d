// The break manager watcher: breakpoints and watches added, changed and deleted during a
// request reach the front end as breakpoint change packets behind the reply.
#include <gtest/gtest.h>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

class BreakWatcher : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        fake::ModDesc full = fake::module(
            "FULL",
            {fake::view(ModView::textView, {fake::file("/src/FULL.c", {"a", "bb", "ccc"})}),
             fake::view(ModView::listingView, {fake::file("/lst/FULL.lst", {"1", "2", "3"})}),
             fake::view(ModView::statementView, {fake::file("/stm/FULL", {"s1", "s2", "s3"})})},
            {fake::entry("main", 1, 3, true)}, true);
        fake::ProgDesc p;
        p.modules = {full};
        made->fakeMachine().catalogue("LIB", "PGM") = p;
        unsigned char existed = 0;
        job->debugProgram("LIB", "PGM", Process::mainProgram, existed);
        mod = &job->fakeProg(0).fakeMod(0);
    }

    // Runs the step inside a request of the tests' own and answers what came back.
    Exchange during(std::function<void()> step) {
        ScopedCommand cmd(testCode, [&](TestCommand&) { step(); });
        return exchange(request(testCode));
    }

    fake::FakeProcess* job = nullptr;
    fake::FakeMod* mod = nullptr;
};

TEST_F(BreakWatcher, ALineBreakpointWithItsConditionAndViews) {
    BreakManager& bm = *made->breakManager();
    ModView* text = mod->findView(1);
    Break* brk = nullptr;
    Exchange e = during([&] {
        int rc = 0;
        SourcePosition at(text, 2, 1);
        fake::FakeFrequency f(1, 2, 9);
        brk = bm.add(rc, &at, text, "X > 1", &f);
    });
    ASSERT_NE(brk, nullptr);
    EXPECT_EQ(e.reply.kinds(), 0x40000000u);
    ASSERT_EQ(e.changes.size(), 1u);
    const Bytes& b = e.changes[0];
    EXPECT_EQ(u32(b, 4), 2u);
    const std::size_t i = 20;
    EXPECT_EQ(u32(b, i), static_cast<std::uint32_t>(brk->identifier()));
    EXPECT_EQ(b[i + 4], 0x50);
    EXPECT_EQ(u16(b, i + 6), 0u);
    EXPECT_EQ(u32(b, i + 14), 2u);  // every, to, from
    EXPECT_EQ(u32(b, i + 18), 9u);
    EXPECT_EQ(u32(b, i + 22), 1u);
    EXPECT_EQ(str(b, u32(b, i + 26)), "main");
    EXPECT_EQ(str(b, u32(b, i + 30)), "LIB/PGM");
    EXPECT_EQ(str(b, u32(b, i + 34)), "FULL");
    EXPECT_EQ(str(b, u32(b, i + 38)), "FULL.c");
    EXPECT_EQ(u32(b, i + 46), 0u);
    EXPECT_EQ(u32(b, i + 54), static_cast<std::uint32_t>(mod->entries()[0]->processIdentifier()));
    EXPECT_EQ(u32(b, i + 70), 1u);
    EXPECT_EQ(u32(b, i + 74), 0u);
    EXPECT_EQ(u16(b, i + 82), 3u);
    for (int v = 0; v < 3; ++v) {
        std::size_t at = i + 84 + 12 * v;
        EXPECT_EQ(u16(b, at), mod->identifier());
        EXPECT_EQ(u16(b, at + 2), v + 1);
        EXPECT_EQ(u32(b, at + 4), 1u);
        EXPECT_EQ(u32(b, at + 8), 2u);
    }
    std::uint32_t cond = u32(b, i + 42);
    EXPECT_EQ(cond, i + 120);
    EXPECT_EQ(u32(b, cond), cond + 16);
    EXPECT_EQ(str(b, u32(b, cond + 4)), "X > 1");
    EXPECT_EQ(u32(b, cond + 8), 1u);
    EXPECT_EQ(u16(b, cond + 16), mod->identifier());
    EXPECT_EQ(u16(b, cond + 18), 1u);
    EXPECT_EQ(u32(b, cond + 20), 1u);
    EXPECT_EQ(u32(b, cond + 24), 2u);

    // Disabled later: the changed bit alone; deleted: the deleted bit.
    Exchange off = during([&] { brk->disable(); });
    ASSERT_EQ(off.changes.size(), 1u);
    EXPECT_EQ(off.changes[0][24], 0x08);
    long id = brk->identifier();
    Exchange gone = during([&] { bm.remove(brk); });
    ASSERT_EQ(gone.changes.size(), 1u);
    EXPECT_EQ(u32(gone.changes[0], 20), static_cast<std::uint32_t>(id));
    EXPECT_EQ(gone.changes[0][24] & 0x80, 0x80);
}

TEST_F(BreakWatcher, AWatchHasNoViewBlocksAndNoNames) {
    BreakManager& bm = *made->breakManager();
    Break* w = nullptr;
    Exchange e = during([&] {
        int rc = 0;
        w = bm.addWatch(rc, "COUNTER", 4, nullptr);
    });
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(e.changes.size(), 1u);
    const Bytes& b = e.changes[0];
    const std::size_t i = 20;
    EXPECT_EQ(u16(b, i + 6), 6u);
    for (std::size_t ref = 26; ref <= 42; ref += 4) EXPECT_EQ(u32(b, i + ref), 0u) << ref;
    EXPECT_EQ(u32(b, i + 46), 4u);
    EXPECT_EQ(str(b, u32(b, i + 74)), std::to_string(w->watchAddress()));
    EXPECT_EQ(u16(b, i + 82), 3u);
    EXPECT_EQ(u32(b, 8), b.size());
    EXPECT_EQ(b.size(), i + 84 + 2 + std::to_string(w->watchAddress()).size());
}

TEST_F(BreakWatcher, NotificationsOutsideARequestAreDropped) {
    BreakManager& bm = *made->breakManager();
    int rc = 0;
    SourcePosition at(mod->findView(1), 1, 1);
    ASSERT_NE(bm.add(rc, &at, mod->findView(1), nullptr, nullptr), nullptr);
    Exchange next = exchange(request(42));
    EXPECT_TRUE(next.changes.empty());
}

}  // namespace
