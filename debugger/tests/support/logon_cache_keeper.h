#pragma once
// dbgsignoff keeping the debugger's logon cache for a test, seeded with one logon; ended with
// the object. Header only: the tests that load the engine as a library link none of it.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace dbgtest {

class LogonCacheKeeper {
public:
    LogonCacheKeeper(std::string program, const std::string& host, const std::string& user,
                     const std::string& password) {
        int in[2], out[2];
        if (::pipe(in) != 0) return;
        if (::pipe(out) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<std::string> words{program, "STRSHRDMEMPROC", "-seed", host, user};
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        // Not the test's own error output: a keeper left behind by a test that crashed must not
        // hold the test runner's pipe open.
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(in[0]);
        ::close(out[1]);
        // The password goes on the keeper's standard input, never on its command line.
        std::string line = password + "\n";
        if (::write(in[1], line.data(), line.size()) < 0) pid_ = -1;
        ::close(in[1]);
        pollfd p{out[0], POLLIN, 0};
        char buf[64] = {};
        if (::poll(&p, 1, 5000) == 1 && ::read(out[0], buf, sizeof buf - 1) > 0)
            ready_ = std::string(buf).find("ready") != std::string::npos;
        ::close(out[0]);
    }
    ~LogonCacheKeeper() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    LogonCacheKeeper(const LogonCacheKeeper&) = delete;
    LogonCacheKeeper& operator=(const LogonCacheKeeper&) = delete;
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace dbgtest
