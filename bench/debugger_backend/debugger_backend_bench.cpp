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

#include "backend/karnbackend.h"
#include "hostsim/process.h"

namespace {
using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// A private home for the run: the logon cache and the simulator's host live there.
std::string privateHome() {
    std::string dir = (std::filesystem::temp_directory_path() / "vant-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return "";
    for (const char* sub : {"/config", "/state", "/data", "/cache", "/run"})
        std::filesystem::create_directories(dir + sub);
    std::filesystem::permissions(dir + "/run", std::filesystem::perms::owner_all);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    setenv("VANT_IPC_NAMESPACE", ("bench" + std::to_string(getpid())).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return dir;
}

pid_t startCache() {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return -1;
    std::vector<std::string> words{DBGSIGNOFF_PROGRAM, "STRSHRDMEMPROC", "-seed", "127.0.0.1", "bench"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = -1;
    if (::posix_spawn(&pid, DBGSIGNOFF_PROGRAM, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    (void)!::write(in[1], "bench\n", 6);
    ::close(in[1]);
    pollfd p{out[0], POLLIN, 0};
    char buf[64];
    if (::poll(&p, 1, 5000) != 1 || ::read(out[0], buf, sizeof buf) <= 0) pid = -1;
    ::close(out[0]);
    return pid;
}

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
    pid_t cache = startCache();
    int rc = 0;
    {
        hostsim::Process sim(HOSTSIM_PROGRAM, {"-hostdir", home + "/data"});
        if (sim.port() <= 0 || cache <= 0) {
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
    if (cache > 0) {
        ::kill(cache, SIGTERM);
        ::waitpid(cache, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
