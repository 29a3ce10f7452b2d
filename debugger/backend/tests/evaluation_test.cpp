// Evaluation against the simulated host: every listed evaluator in one EvaluateExpr, the replies
// handed out in list order, refusals, current evaluators following the stops, the local
// variables, and value changes with their code page and representation rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "backend/moxdebugger.h"
#include "debugged_job.h"
#include "model/dbg_exception.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxthread.h"
#include "objects/program.h"
#include "views/moxcevaluator.h"
#include "views/moxexpressiontree.h"
#include "views/view.h"

namespace {

using bktest::Call;

// Language 1 (compiler 00 05); a listing view that stays unregistered.
const char* const kPayroll = "module PAYMOD main compiler 00050000\n"
                             "proc main 1 1 3\n"
                             "source int main(void) {\n"
                             "source   int i = 42;\n"
                             "source   i = i + 1;\n"
                             "source   return i;\n"
                             "source }\n"
                             "listing L1\nlisting L2\nlisting L3\nlisting L4\nlisting L5\n"
                             "stmt 2 2\nstmt 3 3\nstmt 4 4\n"
                             "var i 5 42\n"
                             "var k 5 7\n"
                             "var e 5 caf\x82\n"
                             "struct s 7\nvar a 5 1\nvar b 5 2\nend\n"
                             "array v 5 3\nvar v[1] 5 10\nvar v[2] 5 20\nvar v[3] 5 30\nend\n"
                             "pointer p 3 SPP:1000\nvar *p 5 7\nend\n";

// The order in which evaluators report their completed evaluations.
struct Completions : Watchable {
    std::vector<Watchable*> order;
    void observedChanged(Watchable* source, long event) override {
        // The source is the evaluator itself, so the list can be compared directly with evaluator
        // pointers. Other events are ignored.
        if (event == Evaluator::evaluationCompleted) order.push_back(source);
    }
};

// Holds a job in debug on PAYROLL, its *TEXT view and the evaluators a test makes. The fixture
// owns those evaluators, so a test can leave at any assertion without leaking them.
class Evaluation : public bktest::DebuggedJob {
protected:
    void SetUp() override {
        // debugPayroll starts the host itself, so Host::SetUp is not called here. The hook
        // registers the machine with the debugger after it connects and before the job is
        // debugged.
        debugPayroll(kPayroll, {}, [this] { debugger.addMachine(machine.get()); });
        // After a fatal failure module may still be null, and the next line would dereference it.
        if (HasFatalFailure()) return;
        text = module->locateView(SimpleName("*TEXT"));
    }
    void TearDown() override {
        // The order matters. Evaluators go while their view and job still exist, then the debugger
        // gives up its plain pointer to the machine, and only then does endJob destroy the
        // machine.
        evaluators.clear();
        debugger.removeMachine("");
        endJob();
    }
    // Stops at statement 1.
    void firstStop() {
        // The step returns without waiting for its stop; waitForStop then waits for it, within the
        // 5 s bound debugPayroll sets. Local evaluators can be evaluated only after this.
        thread->stepIntoDelayedWait();
        thread->waitForStop();
    }
    // The line is sent to the host as text, so the default appears as "str:1234" in the recorded
    // calls. It need not be a line of the source, which has five.
    MoxCEvaluator* local(const char* expression, long line = 1234) {
        SourcePosition at(text, line, 1);
        // The factory returns the base type; the cast gives access to setDataTypeRepresentations.
        // Ownership passes to the fixture on the next line, so a test must not delete the result.
        auto* e = static_cast<MoxCEvaluator*>(Evaluator::createLocal(expression, text, &at));
        evaluators.emplace_back(e);
        e->setDataTypeRepresentations(reps);
        return e;
    }
    // No position is given: the evaluator takes view and line from the stop at the time it is
    // evaluated.
    MoxCEvaluator* current(const char* expression) {
        auto* e = static_cast<MoxCEvaluator*>(Evaluator::createCurrent(expression));
        evaluators.emplace_back(e);
        e->setDataTypeRepresentations(reps);
        return e;
    }
    // For a plain variable node 1 is the whole result. Throws StillIsExp while the evaluator has
    // no tree.
    static std::string value(Evaluator* e) { return e->tree()->getValue(1); }
    size_t count(const char* procedure) { return callsOf(procedure).size(); }
    // Written the way the simulator records an integer argument.
    std::string id(const View* v) const { return "int:" + std::to_string(v->id()); }

    MoxDebugger debugger{nullptr, "test", "1"};
    View* text = nullptr;
    // Representation numbers 100 + data type.
    const long reps[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    std::vector<std::unique_ptr<MoxCEvaluator>> evaluators;
};

TEST_F(Evaluation, ListedEvaluatorsGoInOneCallAndTheirRepliesInListOrder) {
    firstStop();
    MoxCEvaluator* a = local("i");
    MoxCEvaluator* b = local("k");
    MoxCEvaluator* c = local("e");
    Completions seen;
    for (MoxCEvaluator* e : {a, b, c}) e->addObserver(&seen);
    // Listed as k, i, e although created as i, k, e, so the checks below can tell list order from
    // creation order.
    b->evaluate();
    a->evaluate();
    c->evaluate();
    EXPECT_EQ(count("EvaluateExpr"), 0u);  // listing sends nothing
    Evaluator::evaluateList(1);
    auto sent = callsOf("EvaluateExpr");
    ASSERT_EQ(sent.size(), 1u);
    // 4 + 36 hex digits make 20 bytes.
    const std::string compiler = "opaque:0005" + std::string(36, '0');
    // The first number is the count of evaluators in the call.
    Call expected{"int:3", "int:1"};
    for (const char* expression : {"k", "i", "e"}) {
        // Each evaluator adds five entries, namely view id, line, expression, compiler and the
        // count 10, then its ten representation numbers. That makes 15 for each, and 2 + 3 * 15 =
        // 47 in all.
        for (const std::string& d : {id(text), std::string("str:1234"), std::string("str:") + expression, compiler,
                                     std::string("int:10")})
            expected.push_back(d);
        for (int t = 0; t < 10; ++t) expected.push_back("int:" + std::to_string(100 + t));
    }
    EXPECT_EQ(sent[0], expected);
    EXPECT_EQ(seen.order, (std::vector<Watchable*>{b, a, c}));
    EXPECT_EQ(value(b), "7");
    EXPECT_EQ(value(a), "42");
    EXPECT_EQ(value(c), "caf\xE9");  // the host's 0x82 in the workstation's code page
    EXPECT_EQ(a->tree()->dataType(), 5);
    EXPECT_TRUE(MoxCEvaluator::evaluatorList().empty());
    // seen is destroyed when the test returns, but the evaluators live until TearDown, so they
    // must not keep a pointer to it.
    for (MoxCEvaluator* e : {a, b, c}) e->removeObserver(&seen);

    // Listed twice, sent twice; the second reply is the one kept.
    a->evaluate();
    a->evaluate();
    Evaluator::evaluateList(0);
    sent = callsOf("EvaluateExpr");
    // Two calls in total, the one above included: both listings of i went out together, without
    // being merged.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0], "int:2");
    EXPECT_EQ(value(a), "42");
}

TEST_F(Evaluation, ARefusedEvaluatorHasNoResultsTheLaterKeepTheirsAndTheListEmpties) {
    firstStop();
    MoxCEvaluator* b = local("k");
    MoxCEvaluator* a = local("nosuch");
    MoxCEvaluator* c = local("i");
    try {
        a->tree();
        ADD_FAILURE() << "a new evaluator has a tree";
    } catch (StillIsExp& e) {
        EXPECT_EQ(e.exceptionID(), 324);
    }
    c->evaluate();
    // Gives c a result of its own first, so that the refusal below has something it could wrongly
    // discard.
    Evaluator::evaluateList(0);
    ExpressionTree* before = c->tree();
    // The refused evaluator stands in the middle: k before it gets its result, and i after it gets
    // no reply in this round.
    b->evaluate();
    a->evaluate();
    c->evaluate();
    try {
        Evaluator::evaluateList(0);
        ADD_FAILURE() << "the refusal was not raised";
    } catch (BackendErrorEcp& e) {
        EXPECT_EQ(e.exceptionID(), 308);
    }
    EXPECT_EQ(value(b), "7");
    try {
        a->tree();
        ADD_FAILURE() << "the refused evaluator has a tree";
    } catch (StillIsExp& e) {
        EXPECT_STREQ(e.errorMessage(), "The evaluator an evaluator is still in not successfully evaluated.");
        EXPECT_EQ(e.exceptionID(), 324);
    }
    // The same object, not just an equal value: c's tree was not replaced.
    EXPECT_EQ(c->tree(), before);
    EXPECT_EQ(value(c), "42");
    EXPECT_TRUE(MoxCEvaluator::evaluatorList().empty());
    const size_t sent = calls().size();
    // The list was emptied although the previous evaluateList threw; otherwise the refused
    // expression would be sent again here.
    Evaluator::evaluateList(0);  // nothing listed, nothing sent
    EXPECT_EQ(calls().size(), sent);
}

TEST_F(Evaluation, RepliesLeftFromARefusedEvaluationAreNotTakenByTheNext) {
    firstStop();
    // The host refuses the first of two and then answers both all the same.
    ASSERT_EQ(sim.command("on EvaluateExpr times 1 call FailureCallback i:61 i:12 s:CPF9999 s:gone s:gone s:"),
              "ok");
    MoxCEvaluator* b = local("k");
    MoxCEvaluator* a = local("e");
    b->evaluate();
    a->evaluate();
    // The refusal ends the hand-out, so neither evaluator gets a tree and both replies stay unread
    // on the line.
    EXPECT_THROW(Evaluator::evaluateList(0), BackendErrorEcp);
    EXPECT_THROW(b->tree(), StillIsExp);
    EXPECT_THROW(a->tree(), StillIsExp);
    MoxCEvaluator* d = local("i");
    d->evaluate();
    Evaluator::evaluateList(0);
    EXPECT_EQ(value(d), "42");  // not k's 7 nor e's text, still on the line
    auto n = names();
    // Searches from the end for the latest evaluation. As the iterator runs backwards, last + 1 is
    // the call received just before it: a ping on the same line, whose reply marks where the old
    // replies stop.
    auto last = std::find(n.rbegin(), n.rend(), "interrupt EvaluateExpr");
    ASSERT_NE(last, n.rend());
    EXPECT_EQ(*(last + 1), "interrupt Ping");
    // Once passed, the next evaluation goes alone.
    d->evaluate();
    Evaluator::evaluateList(0);
    EXPECT_EQ(names().back(), "interrupt EvaluateExpr");
    // The last two calls are both evaluations with no ping between them, so the ping is sent only
    // while old replies are outstanding.
    EXPECT_EQ(*(names().rbegin() + 1), "interrupt EvaluateExpr");
}

TEST_F(Evaluation, EvaluatorsThatCannotGoAreCheckedBeforeTheCallAndLeftOut) {
    // A view the host does not know makes no evaluator.
    View* listing = module->locateView(SimpleName("*LISTING"));
    SourcePosition one(listing, 1, 1);
    // Refused at creation already, although the position itself is valid.
    EXPECT_THROW(Evaluator::createLocal("i", listing, &one), NotInDebugEcp);
    firstStop();
    MoxCEvaluator* good = local("i");
    // Has a view but no line. createLocal accepts it, and the fault shows only when the list is
    // about to be sent.
    SourcePosition nowhere;
    nowhere.setView(text);
    auto* bad = static_cast<MoxCEvaluator*>(Evaluator::createLocal("k", text, &nowhere));
    evaluators.emplace_back(bad);
    bad->evaluate();
    good->evaluate();
    // The exception comes after the rest has been served: the call goes out with one evaluator,
    // and i has its value although evaluateList threw.
    EXPECT_THROW(Evaluator::evaluateList(0), InternalErrorException);
    auto sent = callsOf("EvaluateExpr");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], "int:1");
    // Index 4 is the expression, after the count, one more number, the view id and the line.
    EXPECT_EQ(sent[0][4], "str:i");
    EXPECT_EQ(value(good), "42");
    EXPECT_THROW(bad->tree(), StillIsExp);
    // A destroyed evaluator leaves the list.
    good->evaluate();
    // Destroys an evaluator that is still listed. The list must drop it, or the next evaluateList
    // would follow a dangling pointer.
    evaluators.clear();
    EXPECT_TRUE(MoxCEvaluator::evaluatorList().empty());
}

TEST_F(Evaluation, ACurrentEvaluatorFollowsTheStopsAndBelongsToNoProgram) {
    MoxCEvaluator* here = current("i");
    EXPECT_THROW(here->evaluate(), AlreadyIsEcp);  // the program runs: nothing listed
    EXPECT_TRUE(MoxCEvaluator::evaluatorList().empty());
    firstStop();
    here->evaluate();
    Evaluator::evaluateList(0);
    // View and line are read before the step, because stoppedAt describes the new stop afterwards.
    const View* first = dynamic_cast<const View*>(thread->stoppedAt()->view());
    const long firstLine = thread->stoppedAt()->position()->line(0);
    thread->stepInto(text, 1);
    const View* second = dynamic_cast<const View*>(thread->stoppedAt()->view());
    const long secondLine = thread->stoppedAt()->position()->line(0);
    // If both stops were on one line, the comparison below could not show that the evaluator
    // moved.
    ASSERT_NE(firstLine, secondLine);
    here->evaluate();
    Evaluator::evaluateList(0);
    auto sent = callsOf("EvaluateExpr");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][2], id(first));
    EXPECT_EQ(sent[0][3], "str:" + std::to_string(firstLine));
    EXPECT_EQ(sent[1][2], id(second));
    EXPECT_EQ(sent[1][3], "str:" + std::to_string(secondLine));
    EXPECT_EQ(value(here), "42");
    // Both forms, by program and by identifier, answer false for a current evaluator. A local one
    // belongs to the program of its view and to no other identifier.
    EXPECT_FALSE(here->belongsToProg(program));
    EXPECT_FALSE(here->belongsToProg(program->identifier()));
    EXPECT_EQ(here->languageType(), 1);
    MoxCEvaluator* there = local("i");
    EXPECT_TRUE(there->belongsToProg(program));
    EXPECT_FALSE(there->belongsToProg(program->identifier() + 1));
    EXPECT_EQ(there->languageType(), 1);
    EXPECT_STREQ(Evaluator::localVarsString(), "%LOCALVARS");
}

TEST_F(Evaluation, TheLocalVariablesAreTopLevelItemsOfOneTree) {
    firstStop();
    MoxCEvaluator* all = current(Evaluator::localVarsString());
    all->evaluate();
    Evaluator::evaluateList(0);
    ExpressionTree* t = all->tree();
    std::vector<std::string> top;
    // Top-level items are siblings of the root, so the walk starts at the root itself. Members
    // such as a and b of s are children and do not appear.
    for (auto* n = t->root(); n; n = n->nextSibling()) {
        top.push_back(n->name());
        EXPECT_EQ(n->depth(), 0u);
    }
    EXPECT_EQ(top, (std::vector<std::string>{"i", "k", "e", "s", "v", "p"}));
    // Three siblings past i is s, and its first child is a. The internal name carries the path,
    // which is the name ChangeVariable needs for a member.
    EXPECT_EQ(*MoxExpressionTree::getInternalName(t->root()->nextSibling()->nextSibling()->nextSibling()->firstChild()),
              "s.a");
}

TEST_F(Evaluation, ChangesGoInTheHostsCodePageWithTheRepresentationOfTheirDataType) {
    firstStop();
    MoxCEvaluator* e = local("e");
    MoxCEvaluator* s = local("s");
    e->evaluate();
    s->evaluate();
    Evaluator::evaluateList(0);
    const char* typed = "\xE9";
    char kept[2];
    // A writable copy, to show that setValue converts the text elsewhere and leaves the caller's
    // buffer unchanged.
    std::memcpy(kept, typed, 2);
    EXPECT_TRUE(e->tree()->setValue(1, kept));
    EXPECT_STREQ(kept, "\xE9");
    auto changes = callsOf("ChangeVariable");
    ASSERT_EQ(changes.size(), 1u);
    // In order: view, name, new text, line, representation, compiler. The variable has data type
    // 5, so its representation is 105, and E9 goes out as 82 in the host's code page.
    EXPECT_EQ(changes[0], (Call{id(text), "str:e", "str:\\x82", "str:1234", "int:105",
                                "opaque:0005" + std::string(36, '0')}));
    // A member of a type-7 structure of language 1 goes as type 7 while 7 is not shown as 9;
    // the structure itself as type 9.
    ExpressionTree* tree = s->tree();
    // setValue finds nodes by id, so the ids are taken from the tree.
    const unsigned long member = tree->root()->firstChild()->id();
    EXPECT_TRUE(tree->setValue(member, "5"));
    EXPECT_TRUE(tree->setValue(tree->root()->id(), "x"));
    // Entry 7 is now 9, so the exception for members no longer applies: s.a goes by its own data
    // type 5, giving 105 where it was 107 before.
    long shownAs9[10] = {100, 101, 102, 103, 104, 105, 106, 9, 108, 109};
    s->setDataTypeRepresentations(shownAs9);
    EXPECT_TRUE(tree->setValue(member, "6"));
    changes = callsOf("ChangeVariable");
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[1][1], "str:s.a");
    EXPECT_EQ(changes[1][4], "int:107");
    EXPECT_EQ(changes[2][1], "str:s");
    EXPECT_EQ(changes[2][4], "int:109");
    EXPECT_EQ(changes[3][4], "int:105");
    EXPECT_FALSE(tree->setValue(999, "1"));  // no such node: nothing sent
    EXPECT_EQ(count("ChangeVariable"), 4u);
}

TEST_F(Evaluation, ARefusedChangeKeepsTheHostsTextUntilAChangeSucceeds) {
    firstStop();
    MoxCEvaluator* i = local("i");
    i->evaluate();
    Evaluator::evaluateList(0);
    // Before an edit has failed there is no text to give, so this throws.
    EXPECT_THROW(i->failedEditString(), StillIsExp);
    ASSERT_EQ(sim.command("on ChangeVariable times 1 failure CPF9898 Not a number"), "ok");
    try {
        i->tree()->setValue(1, "abc");
        ADD_FAILURE() << "the refusal was not raised";
    } catch (BackendErrorEcp& e) {
        // The exception reaches the caller, and the host's text is also kept in the evaluator for
        // failedEditString.
        EXPECT_EQ(e.exceptionID(), 308);
    }
    EXPECT_STREQ(i->failedEditString(), "Not a number");
    // A successful change clears the kept text, so the next failedEditString throws again.
    EXPECT_TRUE(i->tree()->setValue(1, "43"));
    try {
        i->failedEditString();
        ADD_FAILURE() << "a successful change kept the failed text";
    } catch (StillIsExp& e) {
        EXPECT_STREQ(e.errorMessage(), "The evaluator an evaluator is still in previous edit did not fail.");
    }
    // Evaluated anew to read the value back from the host.
    i->evaluate();
    Evaluator::evaluateList(0);
    EXPECT_EQ(value(i), "43");
}

TEST_F(Evaluation, AReplyOfNoNodesIsAnEmptyTreeAndABrokenOneNoTree) {
    firstStop();
    // Each scripted reply serves one call, in the order given: the first evaluation gets no nodes,
    // the second gets the broken tree, and the third is answered from the program.
    ASSERT_EQ(sim.command("on EvaluateExpr times 1 reply SuccessCallback i:61 i:0 s: s:"), "ok");
    // The first member of the only node, a structure, lies past the array.
    ASSERT_EQ(sim.command("on EvaluateExpr times 1 reply SuccessCallback i:61 i:1 i:5 i:0 i:0 i:1 i:5 i:1 "
                          "i:0 i:0 i:0 s:s s:"),
              "ok");
    MoxCEvaluator* e = local("i");
    e->evaluate();
    Evaluator::evaluateList(0);
    ASSERT_NE(e->tree(), nullptr);
    // No nodes is a success, not a failure: the tree exists, but it has no root and is not ready.
    EXPECT_EQ(e->tree()->root(), nullptr);
    EXPECT_FALSE(e->tree()->ready());
    e->evaluate();
    EXPECT_THROW(Evaluator::evaluateList(0), InternalErrorException);
    // The broken reply also takes away the tree of the evaluation before it.
    EXPECT_THROW(e->tree(), StillIsExp);
    // The line is in step: the next evaluation is answered as usual.
    e->evaluate();
    Evaluator::evaluateList(0);
    EXPECT_EQ(value(e), "42");
}

TEST_F(Evaluation, AnEvaluatorDestroyedByAnObserverMeanwhileGetsNothing) {
    firstStop();
    MoxCEvaluator* first = local("i");
    // Kept out of the fixture's vector, because the observer destroys it; with two owners it would
    // be deleted twice.
    std::unique_ptr<Evaluator> victim(Evaluator::createLocal("k", text, &first->position()));
    MoxCEvaluator* last = local("e");
    struct Destroyer : Watchable {
        std::unique_ptr<Evaluator>* victim = nullptr;
        void observedChanged(Watchable*, long event) override {
            // Runs inside evaluateList, when the first reply has been handed out and the victim's
            // is still to come.
            if (event == Evaluator::evaluationCompleted) victim->reset();
        }
    } destroyer;
    destroyer.victim = &victim;
    first->addObserver(&destroyer);
    first->evaluate();
    victim->evaluate();
    last->evaluate();
    Evaluator::evaluateList(0);
    // destroyer is local, while first lives on until TearDown.
    first->removeObserver(&destroyer);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(value(first), "42");
    // The victim's reply has to be read and thrown away. If it were left on the line, the last
    // evaluator would receive k's 7.
    EXPECT_EQ(value(last), "caf\xE9");
    // The victim was still part of the call, since it was destroyed only after sending.
    EXPECT_EQ(callsOf("EvaluateExpr").back()[0], "int:3");
}

}  // namespace
