// Monitored expressions, their collectors and manager, and the expression change packets the
// engine's expression manager watcher builds from them.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "model/evaluator.h"
#include "requests/e_expression_change_packet.h"

using namespace cmdtest;

namespace {

class Expressions : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        job = &debugJob();
        made->fakeMachine().catalogue("LIB", "PGM") = programOf({"MODA"});
        made->fakeMachine().catalogue("LIB", "PGM2") = programOf({"MODB"});
        unsigned char existed = 0;
        job->debugProgram("LIB", "PGM", Process::mainProgram, existed);
        job->addProgram("LIB", "PGM2", Process::program, existed);
        job->fakeThread().stepInto(nullptr, 1);
        fake::setEvaluation("X", {[](ExpressionTree& t) { t.addScalarSubExpression("X", "int", "5"); }});
        fake::setEvaluation("S", {[](ExpressionTree& t) {
                                 t.addStructSubExpression("S", "struct s");
                                 t.addScalarSubExpression("a", "int", "1");
                                 t.addScalarSubExpression("b", "char", "z");
                                 t.endStructSubExpression();
                             }});
        fake::setEvaluation("%LOCALVARS", {[](ExpressionTree& t) {
                                          t.addStructSubExpression("locals", "");
                                          t.addScalarSubExpression("i", "int", "0");
                                          t.endStructSubExpression();
                                      }});
    }

    E_ExpressionCollectorManager& manager() { return CooperativeDebugger->expressionManager(); }
    ModView* viewOf(std::size_t prog) { return job->fakeProg(prog).fakeMod(0).findView(1); }

    // Monitors an expression inside a request, as the monitor command does: reported as new,
    // then kept by the general collector.
    Exchange monitor(const std::string& text, std::size_t prog = 0, std::uint16_t* id = nullptr) {
        ScopedCommand cmd(testCode, [&](TestCommand& c) {
            SourcePosition at(viewOf(prog), 2, 1);
            auto e = std::make_unique<E_MonitoredExpression>(text.c_str(), 0, viewOf(prog), &at, true);
            auto p = std::make_unique<E_ExpressionChangePacket>(1);
            ASSERT_TRUE(p->add_expression(*e, E_ExpressionChangePacket::newExpression));
            c.reply_packet().add_change_information(std::move(p));
            if (id) *id = e->id();
            manager().general().add(std::move(e));
        });
        return exchange(request(testCode));
    }
    Exchange during(std::function<void()> step) {
        ScopedCommand cmd(testCode, [&](TestCommand&) { step(); });
        return exchange(request(testCode));
    }

    fake::FakeProcess* job = nullptr;
};

constexpr std::size_t item = 20;
constexpr std::size_t tree = item + 46;

TEST_F(Expressions, AScalarIsOneRecordWithItsKindPart) {
    std::uint16_t id = 0;
    Exchange e = monitor("X", 0, &id);
    EXPECT_EQ(e.reply.kinds(), 0x10000000u);
    ASSERT_EQ(e.changes.size(), 1u);
    const Bytes& b = e.changes[0];
    EXPECT_EQ(u32(b, 4), 4u);
    EXPECT_EQ(u16(b, item), id);
    EXPECT_EQ(u32(b, item + 2), tree);
    EXPECT_EQ(u32(b, item + 6), item + 34);
    EXPECT_EQ(str(b, u32(b, item + 14)), "X");
    EXPECT_EQ(u32(b, item + 18), 1u);
    EXPECT_EQ(b[item + 24], 0x50);
    EXPECT_EQ(u16(b, item + 34), job->fakeProg(0).fakeMod(0).identifier());
    EXPECT_EQ(u16(b, item + 36), 1u);
    EXPECT_EQ(u32(b, item + 38), 1u);
    EXPECT_EQ(u32(b, item + 42), 2u);
    EXPECT_EQ(u32(b, tree), 1u);
    for (std::size_t link = 12; link <= 28; link += 4) EXPECT_EQ(u32(b, tree + link), 0u) << link;
    std::uint32_t kind = u32(b, tree + 36);
    EXPECT_EQ(kind, tree + 40);
    EXPECT_EQ(u16(b, kind), 3u);
    EXPECT_EQ(str(b, u32(b, kind + 4)), "X");
    EXPECT_EQ(str(b, u32(b, kind + 8)), "int");
    EXPECT_EQ(str(b, u32(b, kind + 12)), "5");
    // The root's representations: the data type's list and the current one's place in it.
    EXPECT_EQ(u16(b, kind + 16), 1u);
    EXPECT_EQ(u16(b, kind + 18), 3u);
    EXPECT_EQ(u16(b, kind + 20), 1u);
    EXPECT_EQ(u16(b, kind + 22), 2u);
    EXPECT_EQ(u16(b, kind + 24), 3u);
}

TEST_F(Expressions, AStructIsWrittenRecordsFirstThenKindPartsBackwards) {
    Exchange e = monitor("S");
    ASSERT_EQ(e.changes.size(), 1u);
    const Bytes& b = e.changes[0];
    const std::size_t root = tree, first = tree + 40, second = tree + 80;
    EXPECT_EQ(u32(b, root + 16), first);   // first child
    EXPECT_EQ(u32(b, root + 20), second);  // last child
    EXPECT_EQ(u32(b, first + 12), root);
    EXPECT_EQ(u32(b, second + 12), root);
    EXPECT_EQ(u32(b, first + 28), second);
    EXPECT_EQ(u32(b, second + 24), first);
    EXPECT_EQ(u16(b, first + 6), 1u);
    EXPECT_EQ(u16(b, second + 6), 2u);
    EXPECT_EQ(u16(b, root + 8), 2u);
    // Kind parts: the second field's, the first field's, then the root's.
    std::uint32_t k2 = u32(b, second + 36), k1 = u32(b, first + 36), k0 = u32(b, root + 36);
    EXPECT_EQ(k2, second + 40);
    EXPECT_EQ(k1, k2 + 16 + 6);  // a scalar kind part and a field's representation block
    EXPECT_EQ(k0, k1 + 16 + 6);
    EXPECT_EQ(u16(b, k0), 4u);
    EXPECT_EQ(u32(b, k0 + 2), 2u);
    EXPECT_EQ(u16(b, k1 + 16), 1u);  // a field's representation block: 1, 1, the representation
    EXPECT_EQ(u16(b, k1 + 18), 1u);
}

TEST_F(Expressions, DeepAndWideTreesNeverRecurseOrPassTheLimit) {
    fake::setEvaluation("DEEP", {[](ExpressionTree& t) {
                            for (int i = 0; i < 10000; ++i) t.addStructSubExpression("d", "");
                            t.addScalarSubExpression("leaf", "int", "1");
                            for (int i = 0; i < 10000; ++i) t.endStructSubExpression();
                        }});
    fake::setEvaluation("WIDE", {[](ExpressionTree& t) {
                            t.addStructSubExpression("w", "");
                            for (int i = 0; i < 100000; ++i) t.addScalarSubExpression("m", "int", "7");
                            t.endStructSubExpression();
                        }});
    Exchange deep = monitor("DEEP");
    ASSERT_EQ(deep.changes.size(), 1u);
    EXPECT_LE(deep.changes[0].size(), 1048576u);
    bool wrote = true;
    Exchange wide = during([&] {
        SourcePosition at(viewOf(0), 2, 1);
        E_MonitoredExpression e("WIDE", 0, viewOf(0), &at, true);
        E_ExpressionChangePacket p(1);
        wrote = p.add_expression(e, E_ExpressionChangePacket::newExpression);
        EXPECT_LE(p.string().meaningful_length(), 1048576u);
    });
    EXPECT_FALSE(wrote);
}

TEST_F(Expressions, EnablementChangesAreReportedOnce) {
    std::uint16_t id = 0;
    monitor("X", 0, &id);
    E_Expression* x = manager().locate(id);
    ASSERT_NE(x, nullptr);
    Exchange same = during([&] { x->enable(); });
    EXPECT_TRUE(same.changes.empty());
    Exchange off = during([&] { x->disable(); });
    ASSERT_EQ(off.changes.size(), 1u);
    EXPECT_EQ(off.changes[0][item + 24], 0x02);
    Exchange on = during([&] { x->enable(); });
    ASSERT_EQ(on.changes.size(), 1u);
    EXPECT_EQ(on.changes[0][item + 24], 0x12);
}

TEST_F(Expressions, CollectorsFindCountAndRemove) {
    std::uint16_t a = 0, b = 0, c = 0;
    monitor("X", 0, &a);
    monitor("S", 1, &b);
    monitor("X", 1, &c);
    E_ExpressionCollector& g = manager().general();
    EXPECT_EQ(g.count(), 3u);
    EXPECT_EQ(g.get(0), nullptr);
    EXPECT_EQ(g.get(4), nullptr);
    EXPECT_EQ(g.get(2)->id(), b);
    EXPECT_EQ(manager().locate(9999), nullptr);
    Exchange none = during([&] { g.remove(9999); });
    EXPECT_TRUE(none.changes.empty());
    std::vector<std::uint16_t> removed;
    Exchange gone = during([&] { EXPECT_EQ(g.removeWithProgram(&job->fakeProg(1)), 2); });
    for (const Bytes& p : gone.changes) removed.push_back(u16(p, item));
    EXPECT_EQ(removed, (std::vector<std::uint16_t>{c, b}));  // last first
    for (const Bytes& p : gone.changes) EXPECT_EQ(p[item + 24] & 0x80, 0x80);
    EXPECT_EQ(g.count(), 1u);
}

TEST_F(Expressions, ARemovedProgramTakesItsExpressionsAndSays109) {
    std::uint16_t id = 0;
    monitor("X", 1, &id);
    Exchange e = exchange(Fields().u32(static_cast<std::uint32_t>(job->fakeProg(1).identifier())).build(53));
    EXPECT_EQ(e.reply.rc(), 0u);
    EXPECT_EQ(e.reply.message(), text(109));
    EXPECT_EQ(manager().locate(id), nullptr);
    EXPECT_NE(e.reply.kinds() & 0x10000000u, 0u);
}

TEST_F(Expressions, LocalVariablesAreReplacedAfterTheProgramRan) {
    Exchange start = during([&] {
        manager().startFrame(true);
        manager().startFrame(true);
    });
    ASSERT_EQ(start.changes.size(), 1u);
    std::uint16_t old = u16(start.changes[0], item);
    EXPECT_EQ(u16(start.changes[0], item + 28), 3u);
    EXPECT_EQ(str(start.changes[0], u32(start.changes[0], item + 14)), "%LOCALVARS");
    ASSERT_NE(manager().frame(), nullptr);
    EXPECT_EQ(manager().locate(old), manager().frame()->get(1));

    Exchange ran = during([&] { manager().express(E_Expressor::programRan); });
    ASSERT_GE(ran.changes.size(), 2u);
    std::uint16_t fresh = u16(ran.changes[0], item);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(ran.changes[0][item + 24] & 0x40, 0x40);
    EXPECT_EQ(u16(ran.changes[1], item), old);
    EXPECT_EQ(ran.changes[1][item + 24] & 0x80, 0x80);

    Exchange stop = during([&] {
        manager().stopFrame();
        manager().stopFrame();
    });
    ASSERT_EQ(stop.changes.size(), 1u);
    EXPECT_EQ(u16(stop.changes[0], item), fresh);
    EXPECT_EQ(manager().frame(), nullptr);
}

TEST_F(Expressions, AnExpressionWhoseItemCannotBeWrittenAnswers219) {
    std::uint16_t id = 0;
    monitor("X", 0, &id);
    E_Expression* x = manager().locate(id);
    // Its evaluation now yields no tree: the next value change has no item to write.
    fake::setEvaluation("X", {});
    Exchange e = during([&] {
        x->evaluate(E_Expressor::programRan);
        Evaluator::evaluateList(0);
        x->disable();
    });
    EXPECT_EQ(e.reply.rc(), 16u);
    EXPECT_EQ(e.reply.message(), text(219, "X"));
    EXPECT_TRUE(e.changes.empty());
}

}  // namespace
