// The host back end's request discipline on loopback: connect, 1,000 ListJobs round trips
// (median and 99th percentile, CPU time against wall time) and disconnect, against 1,000 bare
// loopback round trips of one byte between two threads, the floor any request stands on.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../common/debugger_bench.h"
#include "backend/karnbackend.h"
#include "hostsim/process.h"

namespace {
using bench::dbg::Clock;
using bench::dbg::ms;
using bench::dbg::percentile;
using bench::dbg::cpuMs;
using bench::dbg::privateHome;
using bench::dbg::startCache;



// One-byte round trips between two threads over loopback TCP.
std::vector<double> loopbackFloor(int n) {
    int l = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::listen(l, 1);
    socklen_t len = sizeof sa;
    ::getsockname(l, reinterpret_cast<sockaddr*>(&sa), &len);
    std::thread echo([l, n] {
        int c = ::accept(l, nullptr, nullptr);
        int one = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char b;
        for (int i = 0; i < n && ::recv(c, &b, 1, 0) == 1; ++i) (void)!::send(c, &b, 1, 0);
        ::close(c);
    });
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    std::vector<double> times;
    char b = 'x';
    for (int i = 0; i < n; ++i) {
        auto t0 = Clock::now();
        if (::send(c, &b, 1, 0) != 1 || ::recv(c, &b, 1, 0) != 1) break;
        times.push_back(ms(Clock::now() - t0));
    }
    ::close(c);
    echo.join();
    ::close(l);
    return times;
}
}  // namespace

int main() {
    const int n = 1000;
    std::string home = privateHome();
    if (home.empty()) return 1;
    auto cache = startCache();
    int rc = 0;
    {
        hostsim::Process sim(HOSTSIM_PROGRAM, {"-hostdir", home + "/data"});
        if (sim.port() <= 0 || !cache) {
            std::fprintf(stderr, "debugger_backend_bench: the simulator or the cache did not start\n");
            rc = 1;
        } else {
            setenv("VQDRNDBGPORT", std::to_string(sim.port()).c_str(), 1);
            try {
                KarnBackend m("127.0.0.1");
                auto c0 = Clock::now();
                m.connect();
                double connectMs = ms(Clock::now() - c0);
                m.listProcesses();  // binds ListJobs
                std::vector<double> times;
                double cpu0 = cpuMs();
                auto w0 = Clock::now();
                for (int i = 0; i < n; ++i) {
                    auto t0 = Clock::now();
                    auto jobs = m.listProcesses();
                    times.push_back(ms(Clock::now() - t0));
                    if (jobs->size() != 3) throw std::runtime_error("wrong job list");
                }
                double wall = ms(Clock::now() - w0), cpu = cpuMs() - cpu0;
                auto d0 = Clock::now();
                m.disconnect();
                double disconnectMs = ms(Clock::now() - d0);
                std::vector<double> floor = loopbackFloor(n);
                double med = percentile(times, 0.5), floorMed = percentile(floor, 0.5);
                std::printf("connect                       %8.2f ms (goal < 100 ms)\n", connectMs);
                std::printf("ListJobs round trip  median   %8.3f ms (goal < 1 ms)  p99 %.3f ms\n", med,
                            percentile(times, 0.99));
                std::printf("ListJobs x %d       wall      %8.1f ms  cpu %.1f ms (%.0f%% of wall)\n", n,
                            wall, cpu, 100.0 * cpu / wall);
                std::printf("loopback 1-byte round trip    %8.3f ms median  p99 %.3f ms\n", floorMed,
                            percentile(floor, 0.99));
                std::printf("ratio ListJobs / loopback     %8.1f\n", med / floorMed);
                std::printf("disconnect                    %8.2f ms (goal < 2000 ms)\n", disconnectMs);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "debugger_backend_bench: %s\n", e.what());
                rc = 1;
            }
        }
    }
    cache.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
