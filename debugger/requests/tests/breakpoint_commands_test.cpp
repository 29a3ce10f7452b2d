// The line breakpoint requests: SetBreakpoint (1), ClearBreakpoint (32), DisableBreakpoint (33)
// and EnableBreakpoint (34), with the breakpoint change packets they cause.
#include <gtest/gtest.h>

#include <optional>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

// A SetBreakpoint request; texts that are empty are absent (offset 0).
struct SetBreak {
    std::uint16_t action = 1, type = 0, attr = 0x8000;
    std::uint32_t every = 1, to = 0, from = 1;
    std::string exe, src, inc;
    std::optional<std::string> condition;
    std::uint32_t id = 0;
    EStdView where;

    Bytes build() const {
        Writer w;
        w.u16(action).u16(type).u16(attr).u32(every).u32(to).u32(from).u32(0);
        const std::size_t exeSlot = w.b.size();
        w.u32(0).u32(0).u32(0);
        const std::size_t blockSlot = w.b.size();
        w.u32(0).u32(0).u32(id).u32(0).u32(0);
        w.u16(where.part_id).u16(where.view_number).u32(where.source_file_index)
            .u32(where.line_number);
        auto patch = [&](std::size_t slot) {
            const std::uint32_t at = static_cast<std::uint32_t>(8 + w.b.size());
            for (int i = 0; i < 4; ++i) w.b[slot + i] = static_cast<unsigned char>(at >> (24 - 8 * i));
        };
        const std::string* texts[] = {&exe, &src, &inc};
        for (int i = 0; i < 3; ++i)
            if (!texts[i]->empty()) {
                patch(exeSlot + 4 * i);
                w.str(*texts[i]);
            }
        if (condition) {
            patch(blockSlot);
            const std::size_t conditionSlot = w.b.size() + 4;
            w.u32(0).u32(0).u32(0).u32(0);
            patch(conditionSlot);
            w.str(*condition);
        }
        return request(1, w.b);
    }
};

class Breakpoints : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        fake::FileDesc main = fake::file("/src/MODA.rpg", {"a = 1;", "b = 2;", "", "c = 3;"});
        main.executable = {true, true, false, true};
        fake::FileDesc copy = fake::file("/inc/COPY.rpg", {"d = 4;", "e = 5;"});
        copy.include = true;
        fake::ProgDesc p;
        p.modules = {fake::module("MODA", {fake::view(ModView::textView, {main, copy})},
                                  {fake::entry("main", 1, 6, true)}, true)};
        made->fakeMachine().catalogue("MYLIB", "PGM") = p;
        unsigned char existed = 0;
        job->debugProgram("MYLIB", "PGM", Process::mainProgram, existed);
        mod = &job->fakeProg(0).fakeMod(0);
    }

    SetBreak at(std::uint32_t file, std::uint32_t line) const {
        SetBreak s;
        s.where = EStdView{static_cast<std::uint16_t>(mod->identifier()), 1, file, line};
        return s;
    }
    fake::FakeBreakManager& manager() { return made->fakeBreakManager(); }
    static Bytes byId(std::uint32_t code, std::uint32_t id) { return Fields().u32(id).build(code); }
    // The breakpoint change packet's breakpoint and flags (its one item begins at 20).
    static std::uint32_t breakId(const Bytes& p) { return u32(p, 20); }
    static unsigned flags(const Bytes& p) { return p.at(24); }

    fake::FakeProcess* job = nullptr;
    fake::FakeMod* mod = nullptr;
};

TEST_F(Breakpoints, AFrequencyTheManagerRefusesSetsNothing) {
    struct Case {
        std::uint32_t every, to, from;
        bool accepted;
    } cases[] = {{1, 0, 0, false}, {0, 0, 1, false}, {1, 3, 5, false}, {2, 0, 5, true},
                 {1, 5, 5, true}};
    std::uint32_t line = 1;
    std::vector<std::uint32_t> set;
    for (const Case& c : cases) {
        SetBreak s = at(1, c.accepted ? line++ : 1);
        s.every = c.every;
        s.to = c.to;
        s.from = c.from;
        Exchange e = exchange(s.build());
        EXPECT_EQ(e.reply.type(), 1u);
        if (c.accepted) {
            EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
            ASSERT_EQ(e.changes.size(), 1u);
            set.push_back(breakId(e.changes[0]));
        } else {
            EXPECT_EQ(e.reply.rc(), 1u) << c.every << " " << c.to << " " << c.from;
            EXPECT_EQ(e.reply.message(), text(222));
            EXPECT_TRUE(e.changes.empty());
        }
    }
    EXPECT_EQ(manager().count(), 2u);
    // The breakpoint keeps the request's frequency.
    const BreakFrequency* open = manager().find(static_cast<long>(set.at(0)))->frequency();
    EXPECT_EQ(open->every(), 2u);
    EXPECT_EQ(open->to(), 0u);
    EXPECT_EQ(open->from(), 5u);
}

TEST_F(Breakpoints, ANewBreakpointIsAnsweredInItsChangePacket) {
    SetBreak s = at(1, 2);
    s.condition = "b > 1";
    Exchange e = exchange(s.build());
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    EXPECT_EQ(e.reply.messageOffset(), 0u);
    EXPECT_EQ(u32(e.reply.bytes, 24), 0u);
    ASSERT_EQ(e.changes.size(), 1u);
    EXPECT_EQ(u32(e.changes[0], 4), 2u);
    EXPECT_EQ(flags(e.changes[0]), 0x50u);
    ASSERT_EQ(manager().count(), 1u);
    Break* b = manager().find(breakId(e.changes[0]));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->trigger(), "b > 1");
    EXPECT_EQ(b->pos()->line(0), 2);
    EXPECT_TRUE(b->abled());
}

TEST_F(Breakpoints, ALineWithABreakpointAnswersItsIdentifier) {
    Exchange first = exchange(at(1, 4).build());
    ASSERT_EQ(first.changes.size(), 1u);
    const std::uint32_t id = breakId(first.changes[0]);
    Exchange again = exchange(at(1, 4).build());
    EXPECT_EQ(again.reply.rc(), 0u);
    EXPECT_EQ(again.reply.message(), text(215));
    EXPECT_EQ(u32(again.reply.bytes, 24), id);
    EXPECT_TRUE(again.changes.empty());
    EXPECT_EQ(manager().count(), 1u);
}

TEST_F(Breakpoints, WithoutTheEnabledBitTheBreakpointIsSetThenDisabled) {
    SetBreak s = at(1, 1);
    s.attr = 0;
    Exchange e = exchange(s.build());
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    ASSERT_EQ(e.changes.size(), 2u);
    EXPECT_EQ(flags(e.changes[0]), 0x50u);
    EXPECT_EQ(flags(e.changes[1]), 0x08u);
    EXPECT_EQ(breakId(e.changes[0]), breakId(e.changes[1]));
    ASSERT_EQ(manager().count(), 1u);
    EXPECT_FALSE(manager().find(breakId(e.changes[0]))->abled());
}

TEST_F(Breakpoints, RequestsThatPlaceNothing) {
    auto inserts = [](const char* a, const char* b, const char* c) {
        return std::string(E_BrentaCooperativeDebugger::message_handler().get(223, a, b, c));
    };
    struct Case {
        const char* what;
        SetBreak request;
        std::uint32_t rc;
        std::string message;
    };
    SetBreak notExecutable = at(1, 3);
    SetBreak noLine = at(1, 9);
    SetBreak noFile = at(3, 1);
    noFile.exe = "MYLIB/PGM";
    noFile.src = "MODA";
    noFile.inc = "NONE.rpg";
    SetBreak noPart = noFile;
    noPart.where.part_id = 77;
    SetBreak listing = at(1, 1);
    listing.where.view_number = 2;
    const Case cases[] = {
        {"line refused", notExecutable, 0, text(214)},
        {"no such line", noLine, 1, text(214)},
        {"no such file", noFile, 1, inserts("MYLIB/PGM", "MODA", "NONE.rpg")},
        {"no such part", noPart, 1, inserts("MYLIB/PGM", "MODA", "NONE.rpg")},
        {"no such view", listing, 1, text(218, "*Text")},
    };
    for (const Case& c : cases) {
        Exchange e = exchange(c.request.build());
        EXPECT_EQ(e.reply.rc(), c.rc) << c.what;
        EXPECT_EQ(e.reply.message(), c.message) << c.what;
        EXPECT_EQ(u32(e.reply.bytes, 24), 0u) << c.what;
        EXPECT_TRUE(e.changes.empty()) << c.what;
    }
    EXPECT_EQ(manager().count(), 0u);
}

TEST_F(Breakpoints, TypeAndActionOutsideTheProtocolAreFrontEndFailures) {
    SetBreak badType = at(1, 1);
    badType.type = 1;
    SetBreak badAction = at(1, 1);
    badAction.action = 2;
    const std::pair<SetBreak, std::uint32_t> cases[] = {{badType, 308}, {badAction, 309}};
    for (const auto& [request, rc] : cases) {
        Exchange e = exchange(request.build());
        EXPECT_EQ(e.reply.rc(), rc);
        EXPECT_TRUE(isMessage(e.reply.message(), 303)) << e.reply.message();
    }
    EXPECT_EQ(manager().count(), 0u);
}

TEST_F(Breakpoints, LocatedByNamesItGoesToTheNamedIncludeOrQuietlyNowhere) {
    // File 1 is asked for, but the include named is file 2 of the view: its line 2 is view
    // line 6.
    SetBreak named = at(1, 2);
    named.attr = 0x8000 | 0x4000;
    named.where.part_id = 0;
    named.exe = "MYLIB/PGM";
    named.src = "MODA";
    named.inc = "COPY.rpg";
    Exchange e = exchange(named.build());
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    ASSERT_EQ(e.changes.size(), 1u);
    Break* b = manager().find(breakId(e.changes[0]));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pos()->line(0), 6);

    SetBreak otherProgram = named;
    otherProgram.exe = "MYLIB/OTHER";
    SetBreak otherModule = named;
    otherModule.src = "MODX";
    SetBreak noFile = named;
    noFile.where.source_file_index = 9;
    SetBreak pastTheInclude = named;
    pastTheInclude.where.line_number = 3;  // COPY.rpg has two lines
    for (const SetBreak& quiet : {otherProgram, otherModule, noFile}) {
        Exchange q = exchange(quiet.build());
        EXPECT_EQ(q.reply.rc(), 0u);
        EXPECT_EQ(q.reply.messageOffset(), 0u) << q.reply.message();
        EXPECT_TRUE(q.changes.empty());
    }
    Exchange past = exchange(pastTheInclude.build());
    EXPECT_EQ(past.reply.rc(), 1u);
    EXPECT_EQ(past.reply.message(), text(214));
    EXPECT_EQ(manager().count(), 1u);
}

TEST_F(Breakpoints, ReplacingMovesTheBreakpointAndKeepsItsIdentifier) {
    Exchange set = exchange(at(1, 1).build());
    ASSERT_EQ(set.changes.size(), 1u);
    const std::uint32_t id = breakId(set.changes[0]);

    SetBreak move = at(2, 1);
    move.action = 3;
    move.id = id;
    move.every = 3;
    Exchange moved = exchange(move.build());
    EXPECT_EQ(moved.reply.rc(), 0u) << moved.reply.message();
    EXPECT_EQ(u32(moved.reply.bytes, 24), 0u);
    ASSERT_EQ(moved.changes.size(), 1u);
    EXPECT_EQ(breakId(moved.changes[0]), id);
    EXPECT_EQ(flags(moved.changes[0]), 0x18u);
    EXPECT_EQ(manager().find(static_cast<long>(id))->pos()->line(0), 5);
    EXPECT_EQ(manager().find(static_cast<long>(id))->frequency()->every(), 3u);

    static_cast<fake::FakeBreak*>(manager().find(static_cast<long>(id)))->refuseChange = 1;
    Exchange refused = exchange(move.build());
    EXPECT_EQ(refused.reply.rc(), 0u);
    EXPECT_EQ(refused.reply.message(), text(214));

    move.id = id + 100;
    Exchange unknown = exchange(move.build());
    EXPECT_EQ(unknown.reply.rc(), 307u);
    EXPECT_TRUE(isMessage(unknown.reply.message(), 303)) << unknown.reply.message();
}

TEST_F(Breakpoints, ClearDisableAndEnableActOnOneOrAll) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t line : {1u, 2u, 4u}) {
        Exchange e = exchange(at(1, line).build());
        ASSERT_EQ(e.changes.size(), 1u);
        ids.push_back(breakId(e.changes[0]));
    }
    auto abled = [&](std::uint32_t id) { return manager().find(static_cast<long>(id))->abled(); };

    Exchange one = exchange(byId(33, ids[1]));
    EXPECT_EQ(one.reply.type(), 33u);
    EXPECT_EQ(one.reply.rc(), 0u);
    ASSERT_EQ(one.changes.size(), 1u);
    EXPECT_EQ(flags(one.changes[0]), 0x08u);
    EXPECT_TRUE(abled(ids[0]));
    EXPECT_FALSE(abled(ids[1]));

    Exchange all = exchange(byId(33, 0));
    EXPECT_EQ(all.changes.size(), 3u);
    for (std::uint32_t id : ids) EXPECT_FALSE(abled(id));

    Exchange on = exchange(byId(34, ids[2]));
    EXPECT_EQ(on.reply.type(), 34u);
    ASSERT_EQ(on.changes.size(), 1u);
    EXPECT_EQ(flags(on.changes[0]), 0x18u);
    EXPECT_EQ(exchange(byId(34, 0)).changes.size(), 3u);
    for (std::uint32_t id : ids) EXPECT_TRUE(abled(id));

    Exchange cleared = exchange(byId(32, ids[0]));
    EXPECT_EQ(cleared.reply.type(), 32u);
    ASSERT_EQ(cleared.changes.size(), 1u);
    EXPECT_EQ(flags(cleared.changes[0]) & 0x80u, 0x80u);
    EXPECT_EQ(manager().count(), 2u);
    EXPECT_EQ(exchange(byId(32, 0)).changes.size(), 2u);
    EXPECT_EQ(manager().count(), 0u);

    for (std::uint32_t code : {32u, 33u, 34u}) {
        Exchange unknown = exchange(byId(code, ids[0]));
        EXPECT_EQ(unknown.reply.type(), code);
        EXPECT_EQ(unknown.reply.rc(), 307u);
        EXPECT_TRUE(isMessage(unknown.reply.message(), 303)) << unknown.reply.message();
    }
}

TEST_F(Breakpoints, WithoutAJobThePartIsNotFound) {
    const Bytes r = at(1, 1).build();
    made->fakeMachine().undebugProcess(nullptr);
    Exchange e = exchange(r);
    EXPECT_EQ(e.reply.rc(), 1u);
    EXPECT_EQ(e.reply.message(),
              std::string(E_BrentaCooperativeDebugger::message_handler().get(223)));
}

}  // namespace
