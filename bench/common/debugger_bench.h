#pragma once
// What every benchmark of the debugger's host back end does first: a private home for the logon
// cache and the simulator's host, and the logon cache seeded for the loopback host (the tests'
// keeper); and the timing helpers they print with. The including program defines
// DBGSIGNOFF_PROGRAM.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../debugger/tests/support/logon_cache_keeper.h"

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

// The logon cache, seeded with user "bench" for 127.0.0.1 and ended with the object; none when
// it did not start.
inline std::unique_ptr<dbgtest::LogonCacheKeeper> startCache() {
    auto keeper = std::make_unique<dbgtest::LogonCacheKeeper>(DBGSIGNOFF_PROGRAM, "127.0.0.1", "bench", "bench");
    if (!keeper->ready()) keeper.reset();
    return keeper;
}
}  // namespace bench::dbg
