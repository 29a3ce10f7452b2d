// SetEventBreakpoint (35): watches set plainly or at a location, replaced, and refused.
#include <gtest/gtest.h>

#include <optional>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

// A SetEventBreakpoint request; the expression block is there when an expression is given.
struct SetWatch {
    // The defaults describe a plain new watch: action 1 sets one, while action 3 changes the one
    // named by id. Bit 0x8000 of attr asks for the watch to be bound to the place in where.
    std::uint16_t action = 1, attr = 0;
    std::uint32_t every = 1, to = 0, from = 1, length = 4, id = 0;
    std::optional<std::string> expression = std::string("COUNTER");
    EStdView where;

    // Offsets are written as zero and patched once their target's position is known. They count
    // from the start of the packet, so the 8 header bytes are added to the body size. The
    // expression block begins at body byte 50, so 58 goes into the slot at body byte 22; the text
    // begins at body byte 66, so its offset is 74. Without an expression the block slot stays
    // zero.
    Bytes build() const {
        Writer w;
        w.u16(action).u16(0).u16(attr).u32(every).u32(to).u32(from).u32(0);
        const std::size_t blockSlot = w.b.size();
        w.u32(0).u32(length);
        w.u16(where.part_id).u16(where.view_number).u32(where.source_file_index)
            .u32(where.line_number);
        w.u32(0).u32(id);
        auto patch = [&](std::size_t slot) {
            const std::uint32_t at = static_cast<std::uint32_t>(8 + w.b.size());
            // The slot lies behind the write position, so its bytes are overwritten in place, high
            // byte first: 58 becomes 0, 0, 0, 58.
            for (int i = 0; i < 4; ++i) w.b[slot + i] = static_cast<unsigned char>(at >> (24 - 8 * i));
        };
        if (expression) {
            patch(blockSlot);
            // The text offset is the second word of the block, so its slot is worked out before
            // the block's four words are appended and move the end.
            const std::size_t textSlot = w.b.size() + 4;
            w.u32(0).u32(0).u32(0).u32(0);
            patch(textSlot);
            w.str(*expression);
        }
        return request(35, w.b);
    }
};

class Watches : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        fake::FileDesc main = fake::file("/src/MODA.rpg", {"a = 1;", "b = 2;", "c = 3;"});
        fake::ProgDesc p;
        p.modules = {fake::module(
            "MODA", {fake::view(ModView::textView, {main, fake::file("/inc/C.rpg", {"d"})})},
            {fake::entry("main", 1, 4, true)}, true)};
        // The program is catalogued before debugProgram asks for it by library and name, and mod
        // can be fetched only after that call has given the job its program.
        made->fakeMachine().catalogue("MYLIB", "PGM") = p;
        unsigned char existed = 0;
        job->debugProgram("MYLIB", "PGM", Process::mainProgram, existed);
        mod = &job->fakeProg(0).fakeMod(0);
    }

    // The part id is read from the module instead of being a constant, so this works only after
    // SetUp has filled in mod.
    SetWatch at(std::uint32_t file, std::uint32_t line) const {
        SetWatch s;
        s.where = EStdView{static_cast<std::uint16_t>(mod->identifier()), 1, file, line};
        return s;
    }
    fake::FakeBreakManager& manager() { return made->fakeBreakManager(); }
    // Finds the watch a change packet reports through the breakpoint id at byte 20. The cast
    // relies on the manager being the fake one; tests assert that the result is not null before
    // they use it.
    fake::FakeBreak* watch(const Bytes& packet) {
        return static_cast<fake::FakeBreak*>(manager().find(static_cast<long>(u32(packet, 20))));
    }

    fake::FakeProcess* job = nullptr;
    fake::FakeMod* mod = nullptr;
};

TEST_F(Watches, APlainWatchAndOneBoundToItsLine) {
    Exchange plain = exchange(at(1, 2).build());
    EXPECT_EQ(plain.reply.type(), 35u);
    EXPECT_EQ(plain.reply.rc(), 0u) << plain.reply.message();
    EXPECT_EQ(u32(plain.reply.bytes, 24), 0u);
    ASSERT_EQ(plain.changes.size(), 1u);
    fake::FakeBreak* w = watch(plain.changes[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->type(), Break::watch);
    EXPECT_STREQ(w->watchExpression(), "COUNTER");
    EXPECT_EQ(w->watchLength(), 4);
    EXPECT_EQ(w->modView(), nullptr);

    SetWatch bound = at(1, 2);
    bound.attr = 0x8000;
    Exchange b = exchange(bound.build());
    ASSERT_EQ(b.changes.size(), 1u);
    fake::FakeBreak* located = watch(b.changes[0]);
    ASSERT_NE(located, nullptr);
    // View numbers in requests count from 1 and fakeView counts from 0, so view 1 of the request
    // is fakeView(0) here.
    EXPECT_EQ(located->modView(), &mod->fakeView(0));
    ASSERT_NE(located->pos(), nullptr);
    EXPECT_EQ(located->pos()->line(0), 2);
    // Bit 15 enables nothing here: both stay as set.
    EXPECT_TRUE(w->abled());
    EXPECT_TRUE(located->abled());
}

TEST_F(Watches, TheLengthToWatchIsAtMost128) {
    // 128 is the last length accepted and 129 the first refused. 0xFFFFFFFF would be -1 as a
    // signed number and pass a plain "at most 128" test, so it shows that the length is compared
    // as unsigned.
    for (std::uint32_t length : {128u, 129u, 0xFFFFFFFFu}) {
        SetWatch s = at(1, 1);
        s.length = length;
        Exchange e = exchange(s.build());
        if (length == 128) {
            EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
            EXPECT_EQ(e.changes.size(), 1u);
        } else {
            EXPECT_EQ(e.reply.rc(), 1u);
            EXPECT_EQ(e.reply.message(), text(113));
            EXPECT_TRUE(e.changes.empty());
        }
    }
    // Only the request for 128 left a watch behind.
    EXPECT_EQ(manager().count(), 1u);
}

TEST_F(Watches, RequestsThatSetNoWatch) {
    struct Case {
        const char* what;
        SetWatch request;
        std::uint32_t rc;
        std::string message;  // empty: none
    };
    // Each request differs from a valid one in a single field. attr stays 0 in all of them, so the
    // place is checked even when the watch would not be bound to it.
    SetWatch noFrequency = at(1, 1);
    noFrequency.every = 0;
    SetWatch noView = at(1, 1);
    noView.where.view_number = 3;
    // A missing file differs from the other cases: the reply has return code 0 and no message, and
    // only the absent change packet shows that nothing was set.
    SetWatch noFile = at(5, 1);
    SetWatch noLine = at(1, 7);
    const Case cases[] = {
        {"frequency refused", noFrequency, 1, text(222)},
        {"no such view", noView, 1, text(218, "*Text")},
        {"no such file", noFile, 0, ""},
        {"no such line", noLine, 1, text(113)},
    };
    for (const Case& c : cases) {
        Exchange e = exchange(c.request.build());
        EXPECT_EQ(e.reply.rc(), c.rc) << c.what;
        EXPECT_EQ(e.reply.message(), c.message) << c.what;
        EXPECT_TRUE(e.changes.empty()) << c.what;
    }
    // Kept out of the table because only the message number is compared here, not the full text.
    SetWatch badAction = at(1, 1);
    badAction.action = 2;
    Exchange bad = exchange(badAction.build());
    EXPECT_EQ(bad.reply.rc(), 309u);
    EXPECT_TRUE(isMessage(bad.reply.message(), 303)) << bad.reply.message();
    // Counts over the whole test, so it also covers the missing file, whose return code alone
    // would look like success.
    EXPECT_EQ(manager().count(), 0u);
}

TEST_F(Watches, AnUnknownPartTakesTheLocationWhereTheThreadStopped) {
    job->fakeThread().script(fake::stopAt(Thread::stoppedAtStepCompletion, 3));
    job->fakeThread().stepInto(nullptr, 1);
    SetWatch s;
    s.attr = 0x8000;
    s.where = EStdView{99, 2, 7, 40};
    Exchange e = exchange(s.build());
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    ASSERT_EQ(e.changes.size(), 1u);
    fake::FakeBreak* w = watch(e.changes[0]);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->modView(), &mod->fakeView(0));
    EXPECT_EQ(w->pos()->line(0), 3);

    // Without a stopped thread there is no location to take.
    job->fakeThread().script(fake::programEnd());
    job->fakeThread().run();
    Exchange ended = exchange(s.build());
    EXPECT_EQ(ended.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(ended.reply.message(), 307)) << ended.reply.message();
    // The one watch is from the first request; the refused one added nothing.
    EXPECT_EQ(manager().count(), 1u);
}

TEST_F(Watches, ReplacingAWatch) {
    Exchange set = exchange(at(1, 1).build());
    ASSERT_EQ(set.changes.size(), 1u);
    fake::FakeBreak* w = watch(set.changes[0]);
    ASSERT_NE(w, nullptr);

    SetWatch change = at(1, 1);
    change.action = 3;
    // Action 3 finds its watch by this id. The checks below go on using the same pointer w, so the
    // watch is changed in place and keeps its identity.
    change.id = static_cast<std::uint32_t>(w->identifier());
    change.expression = "TOTAL";
    change.length = 8;
    Exchange changed = exchange(change.build());
    EXPECT_EQ(changed.reply.rc(), 0u) << changed.reply.message();
    EXPECT_EQ(u32(changed.reply.bytes, 24), 0u);
    ASSERT_EQ(changed.changes.size(), 1u);
    EXPECT_EQ(changed.changes[0].at(24) & 0x08, 0x08);
    EXPECT_STREQ(w->watchExpression(), "TOTAL");
    EXPECT_EQ(w->watchLength(), 8);

    change.expression = "BAD";
    // refuseChange selects how the fake fails a change. With 2 the reply still has return code 0,
    // its message names both expressions, and the old expression stays in force.
    w->refuseChange = 2;
    Exchange kept = exchange(change.build());
    EXPECT_EQ(kept.reply.rc(), 0u);
    EXPECT_EQ(kept.reply.message(), text(114, "BAD", "TOTAL"));
    EXPECT_STREQ(w->watchExpression(), "TOTAL");

    w->refuseChange = 3;
    Exchange lost = exchange(change.build());
    EXPECT_EQ(lost.reply.rc(), 0u);
    EXPECT_EQ(lost.reply.message(), text(115, "BAD", "TOTAL"));

    // A refusal code other than 2 and 3 is answered as a processing failure with return code 1.
    w->refuseChange = 1;
    Exchange odd = exchange(change.build());
    EXPECT_EQ(odd.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(odd.reply.message(), 301)) << odd.reply.message();

    // Moves the id away from the only watch set, so the request fails on the lookup with 307.
    change.id += 50;
    Exchange unknown = exchange(change.build());
    EXPECT_EQ(unknown.reply.rc(), 307u);
    EXPECT_TRUE(isMessage(unknown.reply.message(), 303)) << unknown.reply.message();
}

TEST_F(Watches, AWatchTheHostRefusesIsItsError) {
    manager().refuseWatch = "CPF7A05";
    Exchange e = exchange(at(1, 1).build());
    EXPECT_EQ(e.reply.rc(), 1u);
    EXPECT_TRUE(isMessage(e.reply.message(), 308)) << e.reply.message();
    // The host's own message id has to reach the user inside the text of message 308.
    EXPECT_NE(e.reply.message().find("CPF7A05"), std::string::npos);
    EXPECT_EQ(manager().count(), 0u);
}

}  // namespace
