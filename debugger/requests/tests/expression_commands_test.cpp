// The expression requests through the exports: MonitorExpression (3), Disable (4), Enable (5),
// Free (6), Modify (7), Dereference (9), GetSubexpression (37), FreeSubexpression (38),
// SetExpressionRepresentation (39), MonitorLocalVariables (40), FreeLocalVariables (41),
// GetNumberOfTypes (209) and SetDefaultRepresentation (210).
#include <gtest/gtest.h>

#include "command_fixture.h"

using namespace cmdtest;

namespace {

constexpr std::size_t item = 20;

class ExpressionCommands : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        made->fakeMachine().catalogue("LIB", "PGM") = programOf({"MODA"});
        unsigned char existed = 0;
        job->debugProgram("LIB", "PGM", Process::mainProgram, existed);
        job->fakeThread().stepInto(nullptr, 1);
        part = static_cast<std::uint16_t>(job->fakeProg(0).fakeMod(0).identifier());
        fake::setEvaluation("X", {[](ExpressionTree& t) { t.addScalarSubExpression("X", "int", "5"); }});
        fake::setEvaluation("P", {[](ExpressionTree& t) {
                                 t.addStructSubExpression("P", "struct");
                                 t.addScalarSubExpression("n", "int", "1");
                                 t.addPointerSubExpression(new fake::FakePointerNode("p", "int *", "0x10", "int"));
                                 t.endStructSubExpression();
                             }});
        fake::setEvaluation("(*(p))", {[](ExpressionTree& t) { t.addScalarSubExpression("*p", "int", "3"); }});
        fake::setEvaluation("%LOCALVARS", {[](ExpressionTree& t) {
                                          t.addStructSubExpression("locals", "");
                                          t.addPointerSubExpression(new fake::FakePointerNode("lp", "int *", "0x20", "int"));
                                          t.endStructSubExpression();
                                      }});
        fake::setEvaluation("(*(lp))", {[](ExpressionTree& t) { t.addScalarSubExpression("*lp", "int", "4"); }});
    }

    Bytes monitorReq(const std::string& text, unsigned char attributes = 0x80, std::uint16_t type = 7,
                     std::uint32_t line = 2, std::uint16_t p = 0, std::uint16_t view = 1) {
        // Header, attributes, unused, monType, descriptor offset 16; descriptor at 16 (16
        // bytes); the position block at 32; the text at 44.
        Writer w;
        w.u32(3).u32(0);
        w.b.push_back(attributes);
        w.b.push_back(0);
        w.u16(type).u32(16);
        w.u32(32).u32(44).u32(0).u32(0);
        w.u16(p ? p : part).u16(view).u32(1).u32(line);
        w.str(text);
        return w.b;
    }
    static Bytes idReq(std::uint32_t code, std::uint16_t id) { return Fields().u16(id).build(code); }
    std::uint16_t monitor(const std::string& text, unsigned char attributes = 0x80) {
        Exchange e = exchange(monitorReq(text, attributes));
        EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
        EXPECT_EQ(e.changes.size(), 1u);
        return e.changes.empty() ? 0 : u16(e.changes[0], item);
    }

    fake::FakeProcess* job = nullptr;
    std::uint16_t part = 0;
};

TEST_F(ExpressionCommands, MonitorExpressionReportsTheNewExpression) {
    Exchange e = exchange(monitorReq("X"));
    EXPECT_EQ(e.reply.type(), 3u);
    EXPECT_EQ(e.reply.rc(), 0u);
    ASSERT_EQ(e.changes.size(), 1u);
    const Bytes& b = e.changes[0];
    EXPECT_EQ(u32(b, 4), 4u);
    EXPECT_EQ(b[item + 24], 0x50);
    EXPECT_EQ(u16(b, item + 28), 7u);
    EXPECT_EQ(u32(b, item + 2), item + 46);
    for (std::size_t link = 12; link <= 28; link += 4) EXPECT_EQ(u32(b, item + 46 + link), 0u);
    EXPECT_EQ(CooperativeDebugger->expressionManager().general().count(), 1u);

    Exchange off = exchange(monitorReq("X", 0x00));
    ASSERT_EQ(off.changes.size(), 1u);
    EXPECT_EQ(off.changes[0][item + 24], 0x40);
}

TEST_F(ExpressionCommands, MonitorExpressionRefusals) {
    Exchange none = exchange(monitorReq("NOT EVALUABLE"));
    EXPECT_EQ(none.reply.rc(), 16u);
    EXPECT_EQ(none.reply.message(), text(219, "NOT EVALUABLE"));
    EXPECT_TRUE(none.changes.empty());
    EXPECT_EQ(CooperativeDebugger->expressionManager().general().count(), 0u);
    struct Case {
        Bytes request;
        std::uint32_t rc;
    } cases[] = {{monitorReq("X", 0x80, 0, 2, 999), 5},
                 {monitorReq("X", 0x80, 0, 2, 0, 3), 11},
                 {monitorReq("X", 0x80, 0, 99), 306}};
    for (const Case& c : cases) {
        Exchange e = exchange(c.request);
        EXPECT_EQ(e.reply.rc(), c.rc);
        EXPECT_TRUE(isMessage(e.reply.message(), 303));
    }
    // A view that is not in debug: the model's own failure, passed on with return code 16.
    job->fakeProg(0).fakeMod(0).fakeView(0).setInDebug(false);
    Exchange notInDebug = exchange(monitorReq("X"));
    EXPECT_NE(notInDebug.reply.rc(), 0u);
}

TEST_F(ExpressionCommands, ATreeTooBigForAPacketIsRefusedWith219) {
    fake::setEvaluation("WIDE", {[](ExpressionTree& t) {
                            t.addStructSubExpression("w", "");
                            for (int i = 0; i < 100000; ++i) t.addScalarSubExpression("m", "int", "7");
                            t.endStructSubExpression();
                        }});
    Exchange e = exchange(monitorReq("WIDE"));
    EXPECT_EQ(e.reply.rc(), 16u);
    EXPECT_EQ(e.reply.message(), text(219, "WIDE"));
    EXPECT_TRUE(e.changes.empty());
    EXPECT_EQ(CooperativeDebugger->expressionManager().general().count(), 0u);
}

TEST_F(ExpressionCommands, EnableDisableAndFree) {
    std::uint16_t id = monitor("X");
    Exchange same = exchange(idReq(5, id));
    EXPECT_EQ(same.reply.rc(), 0u);
    EXPECT_TRUE(same.changes.empty());
    Exchange off = exchange(idReq(4, id));
    EXPECT_EQ(off.reply.type(), 4u);
    ASSERT_EQ(off.changes.size(), 1u);
    EXPECT_EQ(off.changes[0][item + 24], 0x02);
    Exchange freed = exchange(idReq(6, id));
    EXPECT_EQ(freed.reply.type(), 6u);
    ASSERT_EQ(freed.changes.size(), 1u);
    EXPECT_EQ(freed.changes[0][item + 24] & 0x80, 0x80);
    for (std::uint32_t code : {4u, 5u, 6u, 7u}) {
        Exchange again = exchange(code == 7 ? Fields().u16(id).u32(1).u32(0).build(7) : idReq(code, id));
        EXPECT_EQ(again.reply.type(), code);
        EXPECT_EQ(again.reply.rc(), 313u) << code;
        EXPECT_TRUE(isMessage(again.reply.message(), 303));
    }
}

TEST_F(ExpressionCommands, TerminateTakesTheExpressionsWithTheBackEnd) {
    monitor("X");
    ASSERT_EQ(exchange(Fields().u32(0).u16(0).build(40)).changes.size(), 1u);
    Exchange end = exchange(request(42));
    EXPECT_EQ(end.reply.rc(), 0u);
    ASSERT_EQ(end.changes.size(), 1u);  // the local variables, reported as removed
    EXPECT_EQ(end.changes[0][item + 24] & 0x80, 0x80);
    EXPECT_EQ(CooperativeDebugger->expressionManager().general().count(), 0u);
    EXPECT_EQ(CooperativeDebugger->expressionManager().frame(), nullptr);
    // A new run: a removed program finds no expression of the old back end to ask.
    made = nullptr;
    debugJob();
    made->fakeMachine().catalogue("LIB", "PGM") = programOf({"MODA"});
    unsigned char existed = 0;
    fake::FakeProcess& job2 = *made->fakeMachine().fakeProcess();
    job2.addProgram("LIB", "PGM", Process::program, existed);
    Exchange removed = exchange(Fields().u32(static_cast<std::uint32_t>(job2.fakeProg(0).identifier())).build(53));
    EXPECT_EQ(removed.reply.rc(), 0u);
    EXPECT_EQ(removed.reply.messageOffset(), 0u);
}

// A job that goes while a request is worked announces its programs' removal from its own
// destructor. The watchers' reports then fail (no machine is left to give the removed
// expressions' thread), yet nothing is thrown back into the dying job: the removal goes on, the
// reply tells that the expressions went, and the engine lives on.
TEST_F(ExpressionCommands, ADyingJobTakesItsExpressionsWithinARequest) {
    monitor("X");
    monitor("X");
    Exchange again = exchange(initialize());  // the host is made anew: the old job goes
    EXPECT_EQ(again.reply.type(), 29u);
    EXPECT_EQ(again.reply.message(), text(109));
    EXPECT_EQ(CooperativeDebugger->expressionManager().general().count(), 0u);  // both went
    EXPECT_EQ(exchange(request(42)).reply.rc(), 0u);
}

TEST_F(ExpressionCommands, ANodeTheHostCannotChangeAnswersNone) {
    std::uint16_t id = monitor("X");
    Exchange e = exchange(Fields().u16(id).u32(1).offsetOf("9").build(7));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.message(), text(110, "*NONE", "*NONE"));
    EXPECT_TRUE(e.changes.empty());
}

TEST_F(ExpressionCommands, DereferencingAPointerMakesANewExpression) {
    std::uint16_t parent = monitor("P");
    Exchange e = exchange(Fields().u16(parent).u32(3).build(9));
    EXPECT_EQ(e.reply.rc(), 0u) << e.reply.message();
    ASSERT_EQ(e.changes.size(), 1u);
    const Bytes& b = e.changes[0];
    EXPECT_NE(u16(b, item), parent);
    EXPECT_EQ(str(b, u32(b, item + 14)), "(*(p))");
    EXPECT_EQ(b[item + 24], 0x50);
    EXPECT_EQ(u16(b, item + 28), 7u);  // the parent's monitor type
    EXPECT_EQ(u16(b, item + 34), part);
    EXPECT_EQ(u32(b, item + 42), 2u);  // the parent's line
    struct Case {
        std::uint16_t id;
        std::uint32_t node;
    } refused[] = {{parent, 2}, {parent, 1}, {parent, 99}, {9999, 1}};
    for (const Case& c : refused) {
        Exchange r = exchange(Fields().u16(c.id).u32(c.node).build(9));
        EXPECT_EQ(r.reply.rc(), 313u);
        EXPECT_TRUE(r.changes.empty());
    }
}

TEST_F(ExpressionCommands, GetAndFreeSubexpressionSendTheWholeTree) {
    std::uint16_t id = monitor("P");
    for (std::uint32_t code : {37u, 38u}) {
        Exchange e = exchange(Fields().u16(id).u32(2).u32(5).u32(6).build(code));
        EXPECT_EQ(e.reply.type(), code);
        EXPECT_EQ(e.reply.rc(), 0u);
        ASSERT_EQ(e.changes.size(), 1u);
        EXPECT_EQ(e.changes[0][item + 24], 0x1C);
        EXPECT_EQ(u16(e.changes[0], item + 46 + 8), 2u);  // the root and its two members
    }
    Exchange unknown = exchange(Fields().u16(9999).u32(1).u32(0).u32(0).build(37));
    EXPECT_EQ(unknown.reply.rc(), 5u);
}

TEST_F(ExpressionCommands, LocalVariablesStartOnceAndGoWithTheirDereferences) {
    Exchange first = exchange(Fields().u32(1).u16(0).build(40));
    EXPECT_EQ(first.reply.rc(), 0u);
    ASSERT_EQ(first.changes.size(), 1u);
    EXPECT_EQ(first.changes[0][item + 24], 0x50);
    EXPECT_EQ(str(first.changes[0], u32(first.changes[0], item + 14)), "%LOCALVARS");
    std::uint16_t locals = u16(first.changes[0], item);
    Exchange second = exchange(Fields().u32(7).u16(3).build(40));
    EXPECT_EQ(second.reply.rc(), 0u);
    EXPECT_TRUE(second.changes.empty());

    Exchange deref = exchange(Fields().u16(locals).u32(2).build(9));
    ASSERT_EQ(deref.changes.size(), 1u) << deref.reply.message();
    std::uint16_t derived = u16(deref.changes[0], item);
    EXPECT_EQ(u16(deref.changes[0], item + 28), 3u);

    Exchange freed = exchange(Fields().u32(0).u16(0).build(41));
    EXPECT_EQ(freed.reply.type(), 41u);
    ASSERT_EQ(freed.changes.size(), 2u);
    for (const Bytes& p : freed.changes) EXPECT_EQ(p[item + 24] & 0x80, 0x80);
    EXPECT_EQ(exchange(idReq(5, derived)).reply.rc(), 313u);
    Exchange none = exchange(Fields().u32(0).u16(0).build(41));
    EXPECT_EQ(none.reply.rc(), 0u);
    EXPECT_TRUE(none.changes.empty());
}

TEST_F(ExpressionCommands, GetNumberOfTypesListsALanguagesDataTypes) {
    Exchange one = exchange(Fields().u32(1).build(209));
    const Bytes& b = one.reply.bytes;
    ASSERT_EQ(u32(b, 24), 9u);
    for (int i = 0; i < 9; ++i) {
        std::uint32_t entry = u32(b, 28 + 4 * i);
        EXPECT_EQ(u32(b, entry), static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(u32(b, entry + 16), entry + 20);
        EXPECT_FALSE(str(b, u32(b, entry + 4)).empty());
    }
    std::uint32_t first = u32(b, 28);
    EXPECT_EQ(u32(b, first + 8), 3u);   // data type 1 allows 1, 2, 3
    EXPECT_EQ(u32(b, first + 12), 0u);  // the first is current
    EXPECT_EQ(u32(b, first + 20), 1u);

    Exchange two = exchange(Fields().u32(2).build(209));
    EXPECT_EQ(u32(two.reply.bytes, 24), 1u);
    EXPECT_EQ(u32(two.reply.bytes, 28), 10u);
    EXPECT_EQ(u32(two.reply.bytes, 28 + 16), 28u + 20);
    EXPECT_EQ(exchange(Fields().u32(3).build(209)).reply.rc(), 1u);
}

TEST_F(ExpressionCommands, SetDefaultRepresentationChangesTheCurrentOne) {
    Exchange set = exchange(Fields().u32(1).u32(2).u32(1).build(210));
    EXPECT_EQ(set.reply.rc(), 0u);
    Exchange list = exchange(Fields().u32(1).build(209));
    std::uint32_t second = u32(list.reply.bytes, 32);
    EXPECT_EQ(u32(list.reply.bytes, second + 12), 1u);
    for (const Bytes& r : {Fields().u32(9).u32(2).u32(0).build(210), Fields().u32(1).u32(99).u32(0).build(210),
                           Fields().u32(1).u32(2).u32(2).build(210)})
        EXPECT_EQ(exchange(r).reply.rc(), 1u);
    list = exchange(Fields().u32(1).build(209));
    EXPECT_EQ(u32(list.reply.bytes, u32(list.reply.bytes, 32) + 12), 1u);  // unchanged
}

TEST_F(ExpressionCommands, SetExpressionRepresentationOnlyForTheRoot) {
    std::uint16_t id = monitor("X");
    Exchange other = exchange(Fields().u16(id).u32(2).u16(2).build(39));
    EXPECT_EQ(other.reply.rc(), 0u);
    EXPECT_TRUE(other.changes.empty());
    Exchange root = exchange(Fields().u16(id).u32(1).u16(2).build(39));
    EXPECT_EQ(root.reply.rc(), 0u) << root.reply.message();
    ASSERT_EQ(root.changes.size(), 1u);
    EXPECT_EQ(root.changes[0][item + 24], 0x1C);
    std::uint32_t kind = u32(root.changes[0], u32(root.changes[0], item + 2) + 36);
    EXPECT_EQ(u16(root.changes[0], kind + 16), 2u);  // now the second of the list
    EXPECT_EQ(exchange(Fields().u16(9999).u32(1).u16(1).build(39)).reply.rc(), 313u);
}

}  // namespace
