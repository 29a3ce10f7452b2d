// Runs the hostsim program for a test: started with an argument vector on an ephemeral port,
// driven through its control input, and ended when the object goes. Header only, so that the
// tests of other modules can start the program without linking the simulator.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace hostsim {

// The calls the simulator wrote to its call record, in order: each line's tab-separated fields
// (line, procedure, handle, then the datums).
inline std::vector<std::vector<std::string>> readCallRecord(const std::string& path) {
  std::vector<std::vector<std::string>> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, '\t')) fields.push_back(f);
    out.push_back(std::move(fields));
  }
  return out;
}

class Process {
 public:
  // Starts `program` with `-port 0 -control` and the given arguments; port() is 0 on failure.
  Process(const std::string& program, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    std::vector<std::string> words{program, "-port", "0", "-control"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    if (::posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    if (pid_ < 0) return;
    std::string line = readLine(10000);
    const char* tag = "hostsim: listening on 127.0.0.1:";
    if (line.rfind(tag, 0) == 0) port_ = std::atoi(line.c_str() + std::strlen(tag));
  }

  ~Process() {
    if (toChild_ >= 0) ::close(toChild_);  // the end of its control input ends the program
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    if (fromChild_ >= 0) ::close(fromChild_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  int port() const { return port_; }

  // Sends one script directive; returns the program's answer ("ok" or "error: ...").
  std::string command(const std::string& directive) {
    std::string line = directive + "\n";
    // A program that has ended closed its input: the write fails with EPIPE, and the SIGPIPE it
    // raises is held back and taken here, so that the test goes on and reports it.
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    bool sent = ::write(toChild_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (!sent && errno == EPIPE) {
      timespec none{0, 0};
      while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return sent ? readLine(10000) : "";
  }

 private:
  std::string readLine(int ms) {
    std::string line;
    char c;
    while (true) {
      pollfd p{fromChild_, POLLIN, 0};
      if (::poll(&p, 1, ms) != 1 || ::read(fromChild_, &c, 1) != 1) return line;
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  int port_ = 0;
};

}  // namespace hostsim
