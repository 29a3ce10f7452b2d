// The simulator: the router's logon on its listening port, and per signed-on logon a debug
// server that connects back to the two locations it was given and answers the requests on them.
#pragma once

#include "hostsim/program.h"
#include "hostsim/script.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostsim {

class Endpoint;

// One received call (or a failure of a line), as tests assert on it.
struct CallRecord {
  std::string line;    // "router", "service" or "interrupt"
  std::string name;    // procedure name; "!error" for a line failure
  std::string handle;  // hex of the export handle the call carried, empty for a call by name
  std::vector<std::string> datums;  // describe() of each datum; for "!error": number and text
};

struct Options {
  int port = 0;  // 0: an ephemeral port
  std::string hostDir;
  std::string version = "3.3.7";
  int timeoutMs = 30000;  // the longest wait for a peer's next bytes
  std::string recordPath;
  // The calls kept in memory for calls() and waitFor(): at least the last keepCalls, at most
  // twice as many; 0 keeps none (the record file alone has them).
  std::size_t keepCalls = 10000;
};

class Simulator {
 public:
  explicit Simulator(Options options);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Listens on 127.0.0.1; returns the port, or -1 with the error.
  int start(std::string& error);
  void stop();
  int port() const { return port_; }

  // One script directive (README.md); returns "" or an error text.
  std::string command(const std::string& line);

  std::vector<CallRecord> calls() const;
  // Waits, at most `ms`, until some record satisfies the test.
  bool waitFor(const std::function<bool(const std::vector<CallRecord>&)>& test, int ms) const;
  int openConnections() const { return open_.load(); }

  struct Session;

 private:
  void acceptLoop();
  void spawn(std::function<void()> work);
  void serveRouter(int fd);
  void startSession(std::string serviceLoc, std::string interruptLoc, std::string user);
  void connectOneLine(const std::string& location, const std::string& label);
  void record(CallRecord r);
  bool sameUser(int fd, const char* line);
  // Serves the calls of one line until its conversation ends or it fails.
  void serveCalls(Endpoint& ep, const std::function<void(const std::string&, CallRecord&)>& onCall);
  void recordCall(CallRecord& rec, const Endpoint& ep);
  std::shared_ptr<Session> latestSession();

  Options opt_;
  ProgramStore store_;
  Script script_;
  int listenFd_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> open_{0};
  std::thread acceptor_;

  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::vector<CallRecord> calls_;
  std::ofstream recordFile_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Worker> workers_;
  std::vector<int> liveFds_;
  std::vector<std::weak_ptr<Session>> sessions_;
  int refuseSignons_ = 0;
  std::string oneLine_;  // the one line the next sign-on connects back to, or ""
  std::string version_;
};

}  // namespace hostsim
