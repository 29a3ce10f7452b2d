#pragma once
// What every benchmark of the debugger's host back end does first: a private home for the logon
// cache and the simulator's host, and the logon cache seeded for the loopback host; and the
// timing helpers they print with. The including program defines DBGSIGNOFF_PROGRAM.
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench::dbg {
using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// A private home for the run: the logon cache and the simulator's host live there.
inline std::string privateHome() {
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

// The logon cache, seeded with user "bench" for 127.0.0.1; its process id, or -1.
inline pid_t startCache() {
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
}  // namespace bench::dbg
