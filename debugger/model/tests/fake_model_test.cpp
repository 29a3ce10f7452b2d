// The in-memory model that the request engine's tests stand on: it must behave as the model's
// contracts say, with the same events and exceptions, and free everything it made.
#include <gtest/gtest.h>

#include <memory>

#include "fake_model.h"

namespace {

using fake::EventRecorder;

fake::ProgDesc sampleProgram() {
    auto text = fake::view(ModView::textView,
                           {fake::file("/src/main.c", {"int main() {", "  int i = 0;", "  i++;", "  return i;", "}"}),
                            fake::file("/src/inc.h", {"#define X 1"})});
    text.files[0].executable = {false, true, true, true, false};
    auto listing = fake::view(ModView::listingView, {fake::file("/lst/main.lst", {"L1", "L2", "L3", "L4", "L5"})});
    return fake::program({fake::module("MAINMOD", {text, listing},
                                       {fake::entry("main", 2, 4, true), fake::entry("helper", 0, 0)}, true),
                          fake::module("OTHER", {fake::view(1, {fake::file("/src/o.c", {"x"})})})});
}

struct FakeFixture : ::testing::Test {
    void SetUp() override {
        fake::reset();
        debugger.reset(Debugger::create(&ui));  // the weak factory of the fake
        ASSERT_TRUE(debugger);
        dbg = static_cast<fake::FakeDebugger*>(debugger.get());
        const char* args[] = {"vantdbg", "SYS1"};
        ASSERT_TRUE(dbg->parseArgs(2, args));
        machine().addObserver(&machineEvents);
        ASSERT_TRUE(dbg->start());
        machine().catalogue("MYLIB", "PGM1") = sampleProgram();
        machine().addJob("QPADEV0001", "DEV", 123456);
        machine().addJob("QPADEV0002", "DEV", 7);
    }
    void TearDown() override {
        processEvents.onEvent = nullptr;
        if (dbg && dbg->currentMachine()) machine().removeObserver(&machineEvents);
        debugger.reset();
        fake::reset();
    }
    fake::FakeMachine& machine() { return dbg->fakeMachine(); }
    // Lists the jobs, puts the first into debug and prepares PGM1 in it.
    fake::FakeProcess& prepare() {
        auto jobs = machine().listProcesses();
        machine().debugProcess(jobs->front().get());
        auto* job = machine().fakeProcess();
        job->addObserver(&processEvents);
        unsigned char existed = 9;
        job->debugProgram("MYLIB", "PGM1", Process::mainProgram, existed);
        EXPECT_EQ(existed, 0);
        return *job;
    }

    DebuggerUserInterface ui;
    std::unique_ptr<Debugger> debugger;
    fake::FakeDebugger* dbg = nullptr;
    EventRecorder machineEvents, processEvents;
};

TEST_F(FakeFixture, FactoryArgumentsAndConnection) {
    EXPECT_STREQ(machine().name(), "SYS1");
    EXPECT_TRUE(machine().connected());
    EXPECT_EQ(machineEvents.events(), (std::vector<long>{Machine::startingConnect, Machine::connectCompleted}));
    EXPECT_EQ(dbg->userInterface(), &ui);
    EXPECT_STREQ(dbg->name(), "BRUNNET");
    EXPECT_THROW(machine().connect(), ConnectionEcp);

    fake::FakeDebugger quiet(&ui);
    const char* one[] = {"vantdbg"};
    // Too few arguments are the back end's usage exception, 304, and make no machine.
    try {
        quiet.parseArgs(1, one);
        ADD_FAILURE() << "no exception";
    } catch (const MoxDebuggerException& e) {
        EXPECT_EQ(e.exceptionID(), 304);
        EXPECT_STREQ(e.exceptionName(), "MoxDebugger::BadUsage");
        EXPECT_EQ(std::string(const_cast<MoxDebuggerException&>(e).errorMessage()).rfind("Usage: brunnet ", 0), 0u);
    }
    EXPECT_EQ(quiet.currentMachine(), nullptr);
    const char* args[] = {"vantdbg", "-dontconnect", "SYS2"};
    EXPECT_TRUE(quiet.parseArgs(3, args));
    EXPECT_TRUE(quiet.start());
    EXPECT_FALSE(quiet.fakeMachine().connected());
    EXPECT_THROW(quiet.fakeMachine().listProcesses(), ConnectionEcp);

    // A factory hook can refuse: the factory answers null.
    fake::setOnCreate([](fake::FakeDebugger&) { return false; });
    EXPECT_EQ(Debugger::create(&ui), nullptr);
}

TEST(FakeFactory, HooksSetUpTheDebuggerTheEngineMakes) {
    fake::reset();
    fake::FakeDebugger* made = nullptr;
    fake::setOnCreate([&](fake::FakeDebugger& d) {
        made = &d;
        return true;
    });
    fake::setOnMachine([](fake::FakeMachine& m) {
        m.addJob("JOB1", "USR", 42);
        m.catalogue("LIB", "P") = fake::program({});
    });
    DebuggerUserInterface ui;
    std::unique_ptr<Debugger> d(Debugger::create(&ui));
    ASSERT_EQ(d.get(), made);
    const char* args[] = {"engine", "HOSTX"};
    ASSERT_TRUE(d->parseArgs(2, args));
    ASSERT_TRUE(d->start());
    auto jobs = d->currentMachine()->listProcesses();
    ASSERT_EQ(jobs->size(), 1u);
    EXPECT_STREQ((*jobs)[0]->name(), "JOB1");
    EXPECT_NE(made->fakeMachine().findInCatalogue("LIB", "P"), nullptr);
    fake::reset();
}

TEST_F(FakeFixture, RemovingTheMachineTellsFirstThenForgets) {
    EventRecorder rec;
    dbg->addObserver(&rec);
    machine().removeObserver(&machineEvents);
    EXPECT_EQ(dbg->removeMachine("anything"), 0);
    EXPECT_EQ(rec.events(), (std::vector<long>{Debugger::machineRemoved}));
    EXPECT_EQ(dbg->currentMachine(), nullptr);
    EXPECT_THROW(fake::FakeMachine(dbg, "X").listModules("*"), UnimplementedEcp);
}

TEST_F(FakeFixture, ListedJobsArePutIntoDebugAsJobsOfTheMachine) {
    auto jobs = machine().listProcesses();
    ASSERT_EQ(jobs->size(), 2u);
    Process* listed = (*jobs)[0].get();
    EXPECT_EQ(listed->identifier(), 123456);
    EXPECT_STREQ(listed->userName(), "DEV");
    unsigned char existed;
    EXPECT_THROW(listed->debugProgram("MYLIB", "PGM1", Process::mainProgram, existed), NotInDebugEcp);
    machine().debugProcess(listed);
    jobs.reset();  // the listed jobs go; the job in debug is the machine's own
    ASSERT_NE(machine().currentProcess(), nullptr);
    EXPECT_EQ(machine().currentProcess()->identifier(), 123456);
    EXPECT_EQ(machineEvents.events().back(), Machine::processAdded);
    EXPECT_EQ(machine().currentProcess()->listPrograms(), nullptr);  // no program yet
    EXPECT_STREQ(machine().currentProcess()->applicationTimeStamp(), "010101000000");
    EXPECT_THROW(machine().currentProcess()->findThread(1), NotInDebugEcp);
    machine().undebugProcess(nullptr);
    EXPECT_EQ(machine().currentProcess(), nullptr);
}

TEST_F(FakeFixture, PreparingAProgramAnnouncesItAndBuildsItsModules) {
    fake::FakeProcess& job = prepare();
    EXPECT_EQ(processEvents.events(),
              (std::vector<long>{Process::startingProgramAdd, Process::programAdded, Process::currentProgramChanged}));
    Prog* prog = job.currentProg();
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(job.findMain(), prog);
    EXPECT_STREQ(prog->fullName(), "MYLIB/PGM1");
    EXPECT_EQ(prog->modCount(), 2);
    Mod* mainMod = prog->findMain();
    ASSERT_NE(mainMod, nullptr);
    EXPECT_STREQ(mainMod->name(), "MAINMOD");
    EXPECT_EQ(job.findMod(mainMod->identifier()), mainMod);
    EXPECT_EQ(mainMod->identifier(), 1u);
    EXPECT_EQ(job.findMod(0), nullptr);
    EXPECT_EQ(job.findMod(3), nullptr);
    ASSERT_NE(mainMod->findMain(), nullptr);
    EXPECT_STREQ(mainMod->findMain()->name(), "main");

    unsigned char existed = 0;
    EXPECT_EQ(job.addProgram("MYLIB", "PGM1", Process::mainProgram, existed), prog);
    EXPECT_EQ(existed, 1);
    EXPECT_THROW(job.addProgram(nullptr, "NOPGM", Process::program, existed), NoSuchItemEcp);

    machine().catalogue("MYLIB", "NODATA") = sampleProgram();
    machine().catalogue("MYLIB", "NODATA").debugData = false;
    EXPECT_THROW(job.debugProgram("MYLIB", "NODATA", Process::mainProgram, existed), NoDebugDataEcp);
    machine().catalogue("MYLIB", "REFUSED").refuseWithMsgId = "CPFAC08";
    try {
        job.addProgram("MYLIB", "REFUSED", Process::program, existed);
        FAIL();
    } catch (BackendErrorEcp& e) {
        EXPECT_EQ(e.exceptionID(), 330);
        EXPECT_TRUE(e.msgIdIs("CPFAC08"));
    }
}

TEST_F(FakeFixture, RemovingProgramsFollowsTheJobsRules) {
    fake::FakeProcess& job = prepare();
    machine().catalogue("SRVLIB", "SRV1") = sampleProgram();
    unsigned char existed = 0;
    Prog* srv = job.addProgram(nullptr, "SRV1", Process::serviceProgram, existed);
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(job.changedProgram(), srv);
    unsigned long mainId = job.currentProg()->identifier();
    EXPECT_EQ(job.undebugProgram(mainId), 1);  // the program the job was prepared with
    EXPECT_THROW(job.undebugProgram(99), NoSuchItemEcp);
    // The watcher reads changedProgram while it is told.
    Prog* seen = nullptr;
    processEvents.onEvent = [&](Watchable*, long e) {
        if (e == Process::programRemoved) seen = job.changedProgram();
    };
    EXPECT_EQ(job.undebugProgram(srv->identifier()), 0);
    EXPECT_EQ(seen, srv);
    EXPECT_EQ(job.listPrograms()->size(), 1u);
    // Its module identifiers are revoked, the others keep theirs.
    EXPECT_EQ(job.findMod(3), nullptr);
    EXPECT_NE(job.findMod(1), nullptr);
}

TEST_F(FakeFixture, ThreadStartsStepsStopsAndEnds) {
    fake::FakeProcess& job = prepare();
    Thread* t = job.currentThread();
    EventRecorder rec;
    t->addObserver(&rec);
    t->stepIntoDelayedWait();
    EXPECT_EQ(t->state(), Thread::running);
    t->waitForStop();
    EXPECT_EQ(t->state(), Thread::stoppedAtStepCompletion);
    EXPECT_EQ(rec.events(), (std::vector<long>{Thread::running, Thread::running, Thread::stoppedAtStepCompletion}));
    ASSERT_NE(t->currentFrame(), nullptr);
    EXPECT_EQ(t->currentFrame()->position()->line(0), 2);  // the start of main
    EXPECT_STREQ(t->stoppedAt()->name(), "main");
    EXPECT_EQ(t->executionMode(), 1);
    EXPECT_THROW(t->waitForStop(), AlreadyIsEcp);

    ModView* view = job.currentProg()->findMain()->currentModView();
    t->stepOver(view, 1);
    EXPECT_EQ(t->currentFrame()->position()->line(0), 3);
    EXPECT_EQ(view->currentPosition()->line(0), 3);

    auto notExecutable = std::make_unique<SourcePosition>(view, 5, 1);
    EXPECT_LT(t->runTo(view, notExecutable.get()), 0);
    SourcePosition target(view, 4, 1);
    EXPECT_EQ(t->runTo(view, &target), 0);
    EXPECT_EQ(t->state(), Thread::runToSuccessful);
    EXPECT_EQ(t->executionMode(), 0);

    fake::Stop exception = fake::stopAt(Thread::stoppedAtException, 3);
    exception.messageId = "MCH1211";
    exception.messageText = "Attempt to divide by zero.";
    job.fakeThread().script(exception);
    t->run();
    EXPECT_EQ(t->state(), Thread::stoppedAtException);
    EXPECT_EQ(t->unmonMessageID().value_or(""), "MCH1211");

    t->continu();  // nothing scripted: the program ends
    EXPECT_EQ(t->state(), Thread::ended);
    EXPECT_THROW(t->stoppedAt(), AlreadyIsEcp);
    EXPECT_THROW(t->stepInto(view, 1), AlreadyIsEcp);
    try {
        t->run();
    } catch (AlreadyIsEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "The job QPADEV0001 is already running or has ended.");
    }
    t->removeObserver(&rec);
}

TEST_F(FakeFixture, ScriptedFailuresReachTheCaller) {
    fake::FakeProcess& job = prepare();
    fake::Stop drop;
    drop.raise = [&] {
        machine().dropConnection();
        throw ConnectionEcp(317, machine().name(), __FILE__, __LINE__);
    };
    job.fakeThread().script(drop);
    Thread* t = job.currentThread();
    t->stepIntoDelayedWait();
    EXPECT_THROW(t->waitForStop(), ConnectionEcp);
    EXPECT_EQ(machineEvents.events().back(), Machine::connectionDropped);
}

TEST_F(FakeFixture, StackIsSeenOnlyWhileEnabled) {
    fake::FakeProcess& job = prepare();
    Stack* s = job.currentThread()->getStack();
    std::vector<std::unique_ptr<fake::FakeFrame>> frames;
    frames.push_back(std::make_unique<fake::FakeFrame>("helper", nullptr, 0, std::vector<std::string>{"1", "PGM1"}));
    frames.push_back(std::make_unique<fake::FakeFrame>("main", nullptr, 0, std::vector<std::string>{"2", "PGM1"}));
    job.fakeThread().fakeStack().setFrames(std::move(frames));
    EXPECT_EQ(s->countTotalFrames(), 0);
    try {
        s->listFrames();
        FAIL();
    } catch (NoSuchItemEcp& e) {
        EXPECT_STREQ(e.errorMessage(), "The call stack named call stack doesn't exist.");
    }
    s->enable();
    s->enable();
    EXPECT_EQ(s->countTotalFrames(), 2);
    auto list = s->listFrames();
    EXPECT_STREQ((*list)[0]->columnData(2), "PGM1");
    EXPECT_EQ((*list)[0]->columnData(3), nullptr);
    EXPECT_EQ((*list)[0]->position(), nullptr);
    s->disable();
    s->disable();
    EXPECT_FALSE(s->isEnabled());
    fake::setColumnHeadings({"Level", "Program"});
    ASSERT_EQ(Stack::numberColumns(), 2);
    EXPECT_STREQ(Stack::getColumnHeadings()[1], "Program");
}

TEST_F(FakeFixture, ViewsFilesAndEntries) {
    fake::FakeProcess& job = prepare();
    Mod* mod = job.currentProg()->findMain();
    ModView* text = mod->findView(1);
    ModView* listing = mod->findView(2);
    ASSERT_TRUE(text && listing);
    EXPECT_EQ(mod->findView(3), nullptr);
    EXPECT_EQ(text->viewType(), ModView::textView);
    EXPECT_EQ(text->findFile(0), nullptr);
    EXPECT_EQ(text->findFile(3), nullptr);
    File* inc = text->findFile(2);
    ASSERT_NE(inc, nullptr);
    EXPECT_STREQ(inc->displayName(), inc->fullName());
    EXPECT_STREQ(inc->name(), "inc.h");
    EXPECT_EQ(inc->longestLineLength(), 0);  // not verified yet
    EXPECT_EQ(inc->verify(), File::verified);
    EXPECT_EQ(inc->longestLineLength(), 11);
    auto incStart = inc->startingLineNumber();
    EXPECT_EQ(incStart->line(0), 6);  // after the five lines of main.c
    EXPECT_EQ(incStart->sourceLine(0), 1);
    EXPECT_EQ(text->mapPositionToFile(incStart.get()), inc);

    auto pos = text->getPosition(1ul, 3, 4);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->line(0), 3);
    EXPECT_EQ(text->getPosition(1ul, 9, 1), nullptr);
    auto mapped = mod->mapViewPosition(text, listing, pos.get());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->line(0), 3);
    EXPECT_STREQ(text->mapPositionToEntry(pos.get())->name(), "main");
    long len = 0;
    unsigned char exec = 9;
    EXPECT_EQ(text->findFile(1)->line(pos.get(), len, exec).value_or(""), "  i++;");
    EXPECT_EQ(len, 6);
    EXPECT_EQ(exec, 1);
    auto found = text->findFile(1)->searchForward(pos.get(), 0, "RETURN", false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->line(0), 4);
    EXPECT_EQ(found->column(0), 3);
    EXPECT_EQ(text->findFile(1)->searchForward(pos.get(), 0, "RETURN", true), nullptr);
    EXPECT_EQ(text->findFile(1)->searchForward(pos.get(), 0, "", false)->numberOfPositions(), 0);

    // Entry positions: a null view means the module's current view.
    Entry* e = mod->findMain();
    auto start = e->startingPosition(nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->line(0), 2);
    EXPECT_EQ(e->mod(), mod);
    EXPECT_EQ((*mod->listEntries())[1]->startingPosition(nullptr), nullptr);
    EXPECT_THROW(text->changePosition(pos.get()), UnimplementedEcp);

    static_cast<fake::FakeView*>(text)->setInDebug(false);
    EXPECT_THROW(text->getPosition(1ul, 1, 1), NotInDebugEcp);
    EXPECT_EQ(pos->sourceLine(0), 0);  // a view that is not live maps nothing
    EXPECT_THROW(Evaluator::createLocal("i", text, pos.get()), NotInDebugEcp);
}

TEST_F(FakeFixture, BreakpointsAndTheirEvents) {
    fake::FakeProcess& job = prepare();
    Mod* mod = job.currentProg()->findMain();
    ModView* view = mod->currentModView();
    BreakManager* bm = dbg->breakManager();
    EXPECT_EQ(bm, dbg->breakManager());
    EventRecorder rec;
    std::vector<Break*> changed;
    rec.onEvent = [&](Watchable*, long) { changed.push_back(bm->changedBreak()); };
    bm->addObserver(&rec);

    SourcePosition line3(view, 3, 1), line1(view, 1, 1);
    int result = -1;
    int freqResult = -1;
    auto freq = bm->createFrequency(freqResult, 3, 2, 0);
    Break* b = bm->add(result, &line3, view, "i > 1", freq.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(result, BreakManager::addSet);
    freq.reset();  // the break keeps its own copy
    EXPECT_EQ(b->frequency()->from(), 3u);
    EXPECT_STREQ(b->trigger(), "i > 1");
    EXPECT_GT(b->identifier(), 0);
    EXPECT_EQ(bm->add(result, &line3, view, nullptr, nullptr), nullptr);
    EXPECT_EQ(result, BreakManager::addExists);
    EXPECT_EQ(bm->add(result, &line1, view, nullptr, nullptr), nullptr);
    EXPECT_EQ(result, BreakManager::addNotExecutable);
    EXPECT_EQ(bm->find(view, &line3), b);
    EXPECT_EQ(mod->listBreaks()->size(), 1u);

    Break* w = bm->addWatch(result, "i", 4, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->type(), Break::watch);
    EXPECT_EQ(w->frequency()->every(), 1u);
    EXPECT_EQ(bm->findWatch(1), w);
    EXPECT_EQ(bm->findWatch(2), nullptr);

    b->disable();
    bm->enableAll();
    EXPECT_EQ(b->change(&line3, view, nullptr, nullptr), 0);
    EXPECT_EQ(b->trigger(), nullptr);
    bm->remove(12345L);  // not in use: nothing
    bm->remove(b->identifier());
    EXPECT_EQ(rec.events(), (std::vector<long>{BreakManager::added, BreakManager::added, BreakManager::disabled,
                                               BreakManager::enabled, BreakManager::enabled, BreakManager::changed,
                                               BreakManager::deleted}));
    // Every event names its break through changedBreak, the deleted one included.
    EXPECT_EQ(changed, (std::vector<Break*>{b, w, b, b, w, b, b}));
    EXPECT_EQ(bm->find(1L), nullptr);
    bm->removeObserver(&rec);
}

TEST_F(FakeFixture, EvaluationThroughTheStatics) {
    fake::FakeProcess& job = prepare();
    ModView* view = job.currentProg()->findMain()->currentModView();
    fake::setEvaluation("s", fake::Evaluation{[](ExpressionTree& t) {
        t.addStructSubExpression("s", "struct S");
        t.addScalarSubExpression("a", "int", "1");
        t.endStructSubExpression();
    }, std::nullopt});
    fake::setEvaluation("bad", fake::Evaluation{nullptr, std::string("EQA0001")});
    SourcePosition at(view, 3, 1);
    std::unique_ptr<Evaluator> s(Evaluator::createLocal("s", view, &at));
    std::unique_ptr<Evaluator> bad(Evaluator::createCurrent("bad"));
    EXPECT_THROW(s->tree(), StillIsExp);
    EXPECT_THROW(s->failedEditString(), StillIsExp);
    EventRecorder rec;
    s->addObserver(&rec);
    s->evaluate();
    bad->evaluate();
    EXPECT_EQ(fake::pendingEvaluations(), 2u);
    EXPECT_THROW(Evaluator::evaluateList(0), BackendErrorEcp);
    EXPECT_EQ(fake::pendingEvaluations(), 0u);  // emptied even so
    ASSERT_TRUE(s->tree()->ready());
    EXPECT_STREQ(s->tree()->getValue(2), "1");
    EXPECT_EQ(rec.events(), (std::vector<long>{Evaluator::evaluationCompleted}));
    EXPECT_TRUE(s->belongsToProg(job.currentProg()));
    EXPECT_STREQ(Evaluator::localVarsString(), "%LOCALVARS");
    Evaluator::evaluateList(0);  // nothing pending: nothing happens
    s->removeObserver(&rec);
}

TEST_F(FakeFixture, AnEvaluatorFreedWhileTheListIsEvaluatedIsPassedOver) {
    // An observer of the first result frees the second evaluator, as a command freeing its
    // expression would: the joint evaluation goes on without touching it.
    auto scalar = fake::Evaluation{[](ExpressionTree& t) { t.addScalarSubExpression("a", "int", "1"); },
                                   std::nullopt};
    fake::setEvaluation("first", scalar);
    fake::setEvaluation("second", scalar);
    std::unique_ptr<Evaluator> first(Evaluator::createCurrent("first"));
    std::unique_ptr<Evaluator> second(Evaluator::createCurrent("second"));
    EventRecorder freer;
    freer.onEvent = [&](Watchable*, long event) {
        if (event == Evaluator::evaluationCompleted) second.reset();
    };
    first->addObserver(&freer);
    first->evaluate();
    second->evaluate();
    Evaluator::evaluateList(0);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(freer.events(), (std::vector<long>{Evaluator::evaluationCompleted}));
    EXPECT_EQ(fake::pendingEvaluations(), 0u);
    first->removeObserver(&freer);
}

TEST_F(FakeFixture, EndingTheJobAnnouncesEachProgramAndFreesEverything) {
    fake::FakeProcess& job = prepare();
    int result;
    SourcePosition line3(job.currentProg()->findMain()->currentModView(), 3, 1);
    dbg->breakManager()->add(result, &line3, job.currentProg()->findMain()->currentModView(), nullptr, nullptr);
    ASSERT_EQ(dbg->fakeBreakManager().count(), 1u);
    job.removeObserver(&processEvents);
    EventRecorder rec;
    job.addObserver(&rec);
    machine().undebugProcess(&job);
    EXPECT_EQ(rec.events(), (std::vector<long>{Process::programRemoved, -1}));
    EXPECT_EQ(dbg->fakeBreakManager().count(), 0u);  // the program's breaks went with it
}

}  // namespace
