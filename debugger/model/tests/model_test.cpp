// The abstract model's own behaviour: event tables, view kinds, frequencies, the user interface
// object and the frame headings; exercised through the fake's concrete classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_model.h"

namespace {

struct ModelFixture : ::testing::Test {
    void SetUp() override {
        fake::reset();
        const char* args[] = {"vantdbg", "SYS1"};
        ASSERT_TRUE(dbg.parseArgs(2, args));
        dbg.start();
        dbg.fakeMachine().catalogue("LIB", "PGM") = fake::program(
            {fake::module("MOD1", {fake::view(1, {fake::file("/src/m.c", {"a", "b", "c"})})}, {}, true)});
        job = &dbg.fakeMachine().debugJob("JOB", "USER", 1);
        unsigned char existed = 0;
        prog = static_cast<fake::FakeProg*>(job->debugProgram("LIB", "PGM", Process::mainProgram, existed));
    }
    void TearDown() override { fake::reset(); }
    DebuggerUserInterface ui;
    fake::FakeDebugger dbg{&ui};
    fake::FakeProcess* job = nullptr;
    fake::FakeProg* prog = nullptr;
};

std::vector<std::string> names(const Watchable& w, long from, long to) {
    std::vector<std::string> n;
    for (long e = from; e <= to; ++e) n.push_back(w.eventName(e));
    return n;
}

TEST_F(ModelFixture, EventTablesOfEveryClass) {
    fake::FakeMod& mod = prog->fakeMod(0);
    fake::FakeFrame frame("f", nullptr, 1, {});
    fake::FakeEvaluator eval("x", nullptr, std::nullopt);
    struct Case {
        const Watchable* object;
        std::vector<std::string> table;  // events -1 .. n-1, then the unknown text
    } cases[] = {
        {&dbg, {"destroyed", "machineAdded", "machineRemoved", "Unknown Debugger Event value"}},
        {&dbg.fakeMachine(),
         {"destroyed", "startingConnect", "connectCompleted", "startingDisconnect",
          "disconnectCompleted", "connectionDropped", "processAdded", "processRemoved",
          "Unknown Machine Event value"}},
        {job,
         {"destroyed", "currentProgramChanged", "programAdded", "programRemoved",
          "startingProgramAdd", "startingProgramRemove", "programAddFailed",
          "programRemoveFailed", "currentThreadChanged", "Unknown Process Event value"}},
        {prog,
         {"destroyed", "currentModuleChanged", "startingModuleAdd", "moduleAdded",
          "moduleAddFailed", "startingModuleRemove", "moduleRemoved", "moduleRemoveFailed",
          "Unknown Prog Event value"}},
        {&mod, {"destroyed", "currentViewChanged", "Unknown Mod Event value"}},
        {&mod.fakeView(0), {"destroyed", "currentPositionChanged", "Unknown ModView Event value"}},
        {&job->fakeThread(),
         {"destroyed", "running", "stoppedAtBreak", "stoppedAtBreakFailure",
          "stoppedAtStepCompletion", "stoppedAtException", "halted", "refreshed",
          "currentFrameChanged", "ended", "runToSuccessful", "stoppedAtWatch",
          "stoppedAtWatchFailure", "stoppedAtEntry", "stoppedAtExit", "stoppedAtCall",
          "stoppedAtLabel", "Unknown Thread Event value"}},
        {&frame, {"destroyed", "refreshed", "Unknown Frame Event value"}},
        {dbg.breakManager(),
         {"destroyed", "added", "deleted", "enabled", "disabled", "changed",
          "currentBreakChanged", "Unknown BreakManager Event value"}},
        {&eval, {"evaluatorDestroyed", "evaluationCompleted", "Unknown Evaluator Event value"}},
        // Classes without events of their own keep the base table.
        {&ui, {"objectDestroyed", "objectChanged", "Unknown Watchable Event value"}},
        {&job->fakeThread().fakeStack(), {"objectDestroyed", "objectChanged", "Unknown Watchable Event value"}},
        {&mod.fakeView(0).fakeFile(0), {"objectDestroyed", "objectChanged", "Unknown Watchable Event value"}},
    };
    for (const Case& c : cases) {
        long n = static_cast<long>(c.table.size()) - 2;
        EXPECT_EQ(names(*c.object, -1, n), c.table) << c.table[1];
        EXPECT_EQ(c.object->eventName(-7), c.table.back());
        // No class of the engine replaces the class name.
        EXPECT_STREQ(c.object->className(), "Watchable");
    }
}

TEST(ModelStatics, ViewTypeNames) {
    ASSERT_EQ(ModView::numberOfViewTypes(), 3);
    const char* const* n = ModView::viewTypeNames();
    EXPECT_STREQ(n[0], "*Text");
    EXPECT_STREQ(n[1], "*Listing");
    EXPECT_STREQ(n[2], "*Statement");
}

TEST(ModelStatics, UserInterfaceQuitTellsItsObservers) {
    DebuggerUserInterface ui;
    fake::EventRecorder rec;
    ui.addObserver(&rec);
    EXPECT_TRUE(ui.quitPlease());
    ASSERT_EQ(rec.seen.size(), 1u);
    EXPECT_EQ(rec.seen[0].source, &ui);
    EXPECT_EQ(rec.seen[0].event, 0);
}

TEST(ModelStatics, FrequencyCreationResults) {
    fake::FakeBreakManager bm;
    struct Case {
        std::uint32_t from, every, to;
        int result;
    } cases[] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {5, 0, 3, 3}, {5, 2, 3, 3},
                 {5, 0, 0, 2}, {5, 2, 5, 0}, {1, 1, 0, 0}, {3, 2, 6, 0}};
    for (const Case& c : cases) {
        int result = -1;
        auto f = bm.createFrequency(result, c.from, c.every, c.to);
        EXPECT_EQ(result, c.result) << c.from << "," << c.every << "," << c.to;
        EXPECT_EQ(f != nullptr, c.result == 0);
        if (f) {
            EXPECT_EQ(f->from(), c.from);
            EXPECT_EQ(f->every(), c.every);
            EXPECT_EQ(f->to(), c.to);
        }
    }
}

TEST(ModelStatics, FrequencyStoppingRule) {
    auto stops = [](std::uint32_t f, std::uint32_t e, std::uint32_t t) {
        fake::FakeFrequency freq(f, e, t);
        std::vector<std::uint32_t> hits;
        for (std::uint32_t n = 1; n <= 12; ++n)
            if (BreakFrequency::stopsAt(freq, n)) hits.push_back(n);
        return hits;
    };
    EXPECT_EQ(stops(3, 2, 0), (std::vector<std::uint32_t>{3, 5, 7, 9, 11}));
    EXPECT_EQ(stops(3, 2, 6), (std::vector<std::uint32_t>{3, 5}));
    EXPECT_EQ(stops(1, 1, 0).size(), 12u);
    EXPECT_EQ(stops(4, 3, 4), (std::vector<std::uint32_t>{4}));
}

TEST(ModelStatics, ColumnHeadingsApplyToEveryFrame) {
    static const char* const headings[] = {"Level", "Program", "Statement"};
    EXPECT_EQ(Frame::setColumnHeadings(3, headings), 0);
    EXPECT_EQ(Frame::columnHeadingCount(), 3);
    EXPECT_EQ(Frame::columnHeadings(), headings);  // the table itself, not a copy
    Frame::setColumnHeadings(0, nullptr);
}

}  // namespace
