// Stops and the call stack on loopback against the host debug simulator:
// - 200 step stops whose Execution_Stop carries 100 stack rows, timed from the resume to the
//   thread's notification (goal: within 5 ms), against the same stops with no rows;
// - 1,000 CallStack requests answered with 200 rows (goal: median under 1 ms), against the same
//   with no rows.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


#include "../common/debugger_bench.h"
#include "backend/karnbackend.h"
#include "hostsim/process.h"

namespace {
using bench::dbg::Clock;
using bench::dbg::ms;
using bench::dbg::percentile;
using bench::dbg::privateHome;
using bench::dbg::startCache;


}  // namespace

#include "model/watchable.h"
#include "objects/jobindebug.h"
#include "objects/moxstack.h"
#include "objects/moxthread.h"

namespace {
// Becomes PAYROLL.dbgpgm in the simulator's host directory. The module and procedure names must
// stay the ones that rows() writes into each frame, and the two stmt numbers are the ones
// timedStops() alternates between.
const char* const kPayroll = "module PAYMOD main compiler 00070001\nproc main 1 1 2\nsource a\nsource b\nstmt 1\nstmt 2\n";

// The rows of a stack of n frames, all of the stopped procedure.
std::string rows(int n) {
    // No frames needs its own wording; the loop below would otherwise leave a bare "stack". For n
    // = 2 the result is "stack 1 101 1 1 PAYROLL MYLIB PAYMOD 0 main ; 2 102 1 1 PAYROLL MYLIB
    // PAYMOD 0 main".
    if (n == 0) return "stack none";
    std::string s = "stack";
    for (int i = 1; i <= n; ++i) {
        if (i > 1) s += " ;";
        s += " " + std::to_string(i) + " " + std::to_string(100 + i) + " 1 1 PAYROLL MYLIB PAYMOD 0 main";
    }
    return s;
}

// The time of the thread's stop notification.
struct StopClock : Watchable {
    Clock::time_point at;
    // Only a step completion moves the time. Other events leave the last value in place, so
    // timedStops() depends on each resume ending in a step completion.
    void observedChanged(Watchable*, long event) override {
        if (event == Thread::stoppedAtStepCompletion) at = Clock::now();
    }
};

std::vector<double> timedStops(hostsim::Process& sim, MoxThread* thread, int n, StopClock& clock) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        // The last number alternates 1, 2, 1, 2 over the rounds, so consecutive stops differ in
        // it. The command is sent before t0 and stays out of the sample.
        sim.command("on Continue times 1 event execution 0010000000 " + std::to_string(1 + i % 2));
        auto t0 = Clock::now();
        thread->continu();
        times.push_back(ms(clock.at - t0));
    }
    return times;
}

// A sample is one whole callStack() call. `n` is the number of requests; the number of rows in the
// answers is whatever the last rows() command gave the simulator.
std::vector<double> timedCallStacks(KarnBackend& m, int n) {
    std::vector<double> times;
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        m.callStack();
        times.push_back(ms(Clock::now() - t0));
    }
    return times;
}
}  // namespace

// Everything is measured in one session: stops with 100 rows, stops with none, then call stacks of
// 200 rows and of none. Each ratio therefore compares runs over the same connection and thread.
int main() {
    std::string home = privateHome();
    // The paths below are built on this name; with an empty one they would start at the root
    // directory.
    if (home.empty()) return 1;
    std::filesystem::create_directories(home + "/data/MYLIB");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the simulator starts.
    std::ofstream(home + "/data/MYLIB/PAYROLL.dbgpgm") << kPayroll;
    auto cache = startCache();
    int rc = 0;
    {
        hostsim::Process sim(HOSTSIM_PROGRAM, {"-hostdir", home + "/data"});
        if (sim.port() <= 0 || !cache) {
            std::fprintf(stderr, "debugger_stops_bench: the simulator or the cache did not start\n");
            rc = 1;
        } else {
            // The final 1 replaces a value inherited from the caller's environment.
            setenv("VQDRNDBGPORT", std::to_string(sim.port()).c_str(), 1);
            try {
                KarnBackend m("127.0.0.1");
                m.connect();
                auto jobs = m.listProcesses();
                m.debugProcess((*jobs)[0].get());
                JobInDebug* job = m.currentJob();
                unsigned char existed = 0;
                job->debugProgram(nullptr, "PAYROLL", Process::mainProgram, existed);
                MoxThread* thread = job->moxThread();
                // The first stop is reached before the observer is attached, so it never enters
                // the samples.
                thread->stepIntoDelayedWait();
                thread->waitForStop();
                StopClock clock;
                thread->addObserver(&clock);
                sim.command(rows(100));
                thread->getStack()->enable();
                // Without this check a stack that was never built would pass as a very fast one.
                if (thread->getStack()->countTotalFrames() != 100) throw std::runtime_error("the stack was not built");
                // Twenty unrecorded rounds warm up the path before the samples that count.
                timedStops(sim, thread, 20, clock);
                std::vector<double> stops100 = timedStops(sim, thread, 200, clock);
                if (thread->getStack()->countTotalFrames() != 100) throw std::runtime_error("the stops built no stack");
                sim.command(rows(0));
                std::vector<double> stops0 = timedStops(sim, thread, 200, clock);

                sim.command(rows(200));
                timedCallStacks(m, 50);
                std::vector<double> calls200 = timedCallStacks(m, 1000);
                // The earlier phases used 100 rows and none, so a count of 200 shows that the
                // CallStack requests rebuilt the stack.
                if (thread->getStack()->countTotalFrames() != 200) throw std::runtime_error("CallStack built no stack");
                sim.command(rows(0));
                std::vector<double> calls0 = timedCallStacks(m, 1000);
                // `clock` is declared after `m` and is destroyed before it, so the thread must
                // have let go of its address by then.
                thread->removeObserver(&clock);

                double s100 = percentile(stops100, 0.5), s0 = percentile(stops0, 0.5);
                double c200 = percentile(calls200, 0.5), c0 = percentile(calls0, 0.5);
                std::printf("stop with 100 rows to the thread  median %7.3f ms  p99 %7.3f ms  max %7.3f ms (goal < 5 ms)\n",
                            s100, percentile(stops100, 0.99), percentile(stops100, 1.0));
                std::printf("stop with no rows to the thread   median %7.3f ms  p99 %7.3f ms\n", s0,
                            percentile(stops0, 0.99));
                std::printf("ratio 100 rows / no rows                 %7.2f\n", s100 / s0);
                std::printf("CallStack of 200 rows             median %7.3f ms  p99 %7.3f ms (goal < 1 ms)\n", c200,
                            percentile(calls200, 0.99));
                std::printf("CallStack of no rows              median %7.3f ms  p99 %7.3f ms\n", c0,
                            percentile(calls0, 0.99));
                std::printf("ratio 200 rows / no rows                 %7.2f\n", c200 / c0);
                m.disconnect();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "debugger_stops_bench: %s\n", e.what());
                rc = 1;
            }
        }
    }
    // The simulator has already been destroyed with the block above; the cache goes next, and only
    // then the directory.
    cache.reset();
    std::error_code ec;
    // The error_code overload does not throw, so a failed deletion leaves the result of the run
    // unchanged.
    std::filesystem::remove_all(home, ec);
    return rc;
}
