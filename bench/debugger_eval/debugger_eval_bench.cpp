// Evaluation in one run:
// - 200 local evaluators listed and evaluated at a stop against the host debug simulator: the
//   EvaluateExpr requests it takes (goal 1) and its time, against the same 200 evaluated one
//   request each;
// - result trees of 10,000 nodes (one array of 9,999 items, a chain of 10,000 nested
//   structures, a type-7 structure of 100 structures of 99 members) built from the host's node
//   array on a thread with a 256 KiB stack (goal under 50 ms each), against adding the same
//   nodes to the base tree directly.
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../common/debugger_bench.h"
#include "backend/karnbackend.h"
#include "backend/moxdebugger.h"
#include "hostsim/process.h"
#include "objects/jobindebug.h"
#include "objects/module.h"
#include "objects/moxthread.h"
#include "objects/program.h"
#include "views/moxcevaluator.h"
#include "views/moxexpressiontree.h"
#include "views/view.h"

namespace {
using bench::dbg::Clock;
using bench::dbg::ms;
using bench::dbg::privateHome;
using bench::dbg::startCache;

constexpr int kEvaluators = 200;



size_t recordedCalls(const std::string& record, const std::string& procedure) {
    std::ifstream in(record);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line))
        if (line.find("\t" + procedure + "\t") != std::string::npos) ++n;
    return n;
}

struct EvalResult {
    size_t requests = 0;
    double together = 0, apart = 0;
};

EvalResult evaluateAtAStop(const std::string& home) {
    std::string lib = home + "/data/host/MYLIB";
    std::filesystem::create_directories(lib);
    {
        std::ofstream f(lib + "/PAYROLL.dbgpgm");
        f << "module PAYMOD main compiler 00050000\nproc main 1 1 2\nsource int i;\nsource i = 1;\nstmt 1\nstmt 2\n";
        for (int i = 1; i <= kEvaluators; ++i) f << "var v" << i << " 5 " << i * 7 << "\n";
    }
    std::string record = home + "/calls.record";
    hostsim::Process sim(HOSTSIM_PROGRAM, {"-hostdir", home + "/data/host", "-record", record});
    if (sim.port() <= 0) throw std::runtime_error("the simulator did not start");
    setenv("VQDRNDBGPORT", std::to_string(sim.port()).c_str(), 1);
    KarnBackend::WaitBounds b = KarnBackend::waitBounds();
    b.stopMs = 10000;
    KarnBackend::setWaitBounds(b);
    auto machine = std::make_unique<KarnBackend>("127.0.0.1");
    MoxDebugger debugger(nullptr, "bench", "1");
    debugger.addMachine(machine.get());
    EvalResult r;
    std::vector<std::unique_ptr<Evaluator>> evaluators;
    try {
        machine->connect();
        auto jobs = machine->listProcesses();
        machine->debugProcess((*jobs)[0].get());
        JobInDebug* job = machine->currentJob();
        unsigned char existed = 0;
        job->debugProgram(nullptr, "PAYROLL", Process::mainProgram, existed);
        Module* module = job->findProgram(SimpleName("PAYROLL"))->findModule(SimpleName("PAYMOD"));
        View* text = module->locateView(SimpleName("*TEXT"));
        job->moxThread()->stepIntoDelayedWait();
        job->moxThread()->waitForStop();
        SourcePosition at(text, 2, 1);
        for (int i = 1; i <= kEvaluators; ++i)
            evaluators.emplace_back(Evaluator::createLocal(("v" + std::to_string(i)).c_str(), text, &at));
        // Binds the procedure, so that neither run pays for it.
        evaluators[0]->evaluate();
        Evaluator::evaluateList(0);

        size_t before = recordedCalls(record, "EvaluateExpr");
        auto t0 = Clock::now();
        for (auto& e : evaluators) e->evaluate();
        Evaluator::evaluateList(0);
        r.together = ms(Clock::now() - t0);
        r.requests = recordedCalls(record, "EvaluateExpr") - before;
        for (int i = 0; i < kEvaluators; ++i)
            if (std::string(evaluators[i]->tree()->getValue(1)) != std::to_string((i + 1) * 7))
                throw std::runtime_error("a wrong value");

        auto t1 = Clock::now();
        for (auto& e : evaluators) {
            e->evaluate();
            Evaluator::evaluateList(0);
        }
        r.apart = ms(Clock::now() - t1);
        evaluators.clear();
        machine->disconnect();
    } catch (...) {
        evaluators.clear();
        debugger.removeMachine("");
        throw;
    }
    debugger.removeMachine("");
    return r;
}

// A host node array and its texts.
struct Reply {
    std::vector<_R7K_Expr_Tree_Node_T> nodes;
    std::string names, values;
    int add(const std::string& name, int type, int kind, const std::string& value = "", int items = 0) {
        _R7K_Expr_Tree_Node_T n{0, 0, static_cast<int32_t>(names.size()), static_cast<int32_t>(name.size()),
                                type, kind, kind == 2 ? items : static_cast<int32_t>(values.size()),
                                kind == 2 ? 0 : static_cast<int32_t>(value.size()), 0};
        names += name;
        if (kind != 2) values += value;
        nodes.push_back(n);
        return static_cast<int>(nodes.size()) - 1;
    }
};

Reply wideArray() {
    Reply r;
    int v = r.add("v", 5, 2, "", 9999);
    int previous = -1;
    for (int i = 0; i < 9999; ++i) {
        int n = r.add("v[" + std::to_string(i + 1) + "]", 5, 0, std::to_string(i));
        if (previous < 0)
            r.nodes[v].FirstChild = n;
        else
            r.nodes[previous].NextSibling = n;
        previous = n;
    }
    return r;
}

Reply deepChain() {
    Reply r;
    for (int i = 0; i < 10000; ++i) r.add("s", 4, 1);
    for (int i = 0; i + 1 < 10000; ++i) r.nodes[i].FirstChild = i + 1;
    return r;
}

Reply nestedType7() {
    Reply r;
    int top = r.add("rec", 7, 1);
    int previousGroup = -1;
    for (int g = 0; g < 100; ++g) {
        int group = r.add("g" + std::to_string(g), 7, 1);
        if (previousGroup < 0)
            r.nodes[top].FirstChild = group;
        else
            r.nodes[previousGroup].NextSibling = group;
        previousGroup = group;
        int previous = -1;
        for (int m = 0; m < (g == 99 ? 98 : 99); ++m) {
            int n = r.add("m" + std::to_string(m), 5, 0, "0");
            if (previous < 0)
                r.nodes[group].FirstChild = n;
            else
                r.nodes[previous].NextSibling = n;
            previous = n;
        }
    }
    return r;
}

// The same nodes added to the base tree directly, names as they come.
void baseTree(const Reply& r, ExpressionTree& t) {
    std::vector<std::pair<int, bool>> todo{{0, false}};
    while (!todo.empty()) {
        auto [i, close] = todo.back();
        todo.pop_back();
        if (close) {
            t.endStructSubExpression();
            continue;
        }
        const auto& n = r.nodes[i];
        std::string name = r.names.substr(n.NameOffset, n.NameLength);
        if (n.NextSibling > 0) todo.push_back({n.NextSibling, false});
        if (n.NodeKind == 1 || n.NodeKind == 2) {
            if (n.NodeKind == 1)
                t.addStructSubExpression(name.c_str(), "");
            else
                t.addArraySubExpression(name.c_str(), n.ValueOffset, "", "");
            todo.push_back({0, true});
            if (n.FirstChild > 0) todo.push_back({n.FirstChild, false});
        } else {
            t.addScalarSubExpression(name.c_str(), "", r.values.substr(n.ValueOffset, n.ValueLength).c_str());
        }
    }
}

void onSmallStack(std::function<void()> f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    auto run = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    if (pthread_create(&t, &attr, run, &f) == 0) pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}
}  // namespace

int main() {
    std::string home = privateHome();
    if (home.empty()) return 1;
    auto cache = startCache();
    int rc = 0;
    try {
        if (!cache) throw std::runtime_error("the logon cache did not start");
        EvalResult r = evaluateAtAStop(home);
        std::printf("%d evaluators: %zu EvaluateExpr request(s) (goal 1), %8.2f ms; one request each: %8.2f ms; ratio %5.2f\n",
                    kEvaluators, r.requests, r.together, r.apart, r.together / r.apart);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "debugger_eval_bench: %s\n", e.what());
        rc = 1;
    }
    struct Shape {
        const char* name;
        Reply reply;
    } shapes[] = {{"array of 9,999 items", wideArray()},
                  {"10,000 nested structures", deepChain()},
                  {"type-7 structure of 100 x 99", nestedType7()}};
    for (const Shape& s : shapes) {
        double host = 0, base = 0;
        size_t nodes = 0;
        onSmallStack([&] {
            auto t0 = Clock::now();
            MoxExpressionTree tree(nullptr, s.reply.nodes.data(), static_cast<long>(s.reply.nodes.size()),
                                   s.reply.names.c_str(), s.reply.values.c_str());
            host = ms(Clock::now() - t0);
            for (auto* n = tree.root(); n; n = ExpressionTree::nextInWalk(n)) ++nodes;
            ExpressionTree plain;
            auto t1 = Clock::now();
            baseTree(s.reply, plain);
            base = ms(Clock::now() - t1);
        });
        std::printf("%-30s %zu nodes on a 256 KiB stack: %7.2f ms (goal < 50 ms); base tree: %7.2f ms; ratio %5.2f\n",
                    s.name, nodes, host, base, host / base);
        if (nodes != s.reply.nodes.size()) rc = 1;
    }
    cache.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
