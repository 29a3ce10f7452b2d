// vantdbg -MBR START -PROMPT N beside a debugger user interface that does nothing: the CPU time
// the launcher uses over 2 s of waiting for "DBGSEM01" or "DBGSEM02" (goal: under 20 ms), and
// the time from "DBGSEM02" to its end (goal: within 100 ms). The reference is `sleep`, a process
// that only blocks, measured over the same 2 s. One run.
#include "platform/system/named_event.h"
#include "platform/system/processes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
namespace ps = platform::system;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
// The CPU time of all the process's threads so far, in milliseconds (the scheduler's
// nanosecond count), or -1 when it cannot be read.
double cpuMs(int pid) {
  std::error_code ec;
  double total = 0;
  bool any = false;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(t.path() / "schedstat");
    unsigned long long ns = 0;
    if (in >> ns) {
      total += static_cast<double>(ns) / 1e6;
      any = true;
    }
  }
  return any ? total : -1;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The CPU time `pid` uses over the next 2 s.
double overTwoSeconds(int pid) {
  double before = cpuMs(pid);
  std::this_thread::sleep_for(2s);
  double after = cpuMs(pid);
  return before < 0 || after < 0 ? -1 : after - before;
}
}  // namespace

int main() {
  const char* t = std::getenv("TMPDIR");
  const std::string dir = std::string(t && *t ? t : "/tmp") + "/vantdbg_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The launcher finds the debugger user interface beside itself.
  fs::copy_file(VANTDBG_PROGRAM, dir + "/vantdbg");
  std::ofstream(dir + "/travdbg") << "#!/bin/sh\nexit 0\n";
  fs::permissions(dir + "/travdbg", fs::perms::owner_all);

  ps::ProcessOptions o;
  o.standardOutput = "/dev/null";
  o.unsetEnvironment = {"VQDRNDEBUGHOST"};
  auto launcher = ps::Process::start(dir + "/vantdbg", {"-MBR", "START", "-PROMPT", "N"}, o);
  if (!launcher.started()) {
    std::printf("vantdbg did not start: %s\n", launcher.error().c_str());
    return 1;
  }
  // Waiting once both events exist and the user interface has come and gone.
  ps::NamedEvent ended;
  for (auto end = Clock::now() + 10s; Clock::now() < end && !ended.valid();
       std::this_thread::sleep_for(10ms))
    ended = ps::NamedEvent::open("DBGSEM02");
  if (!ended.valid()) {
    std::printf("vantdbg made no DBGSEM02\n");
    launcher.kill();
    launcher.wait();
    return 1;
  }
  std::this_thread::sleep_for(200ms);
  const double waiting = overTwoSeconds(launcher.pid());

  auto sleeper = ps::Process::start("sleep", {"5"}, o);
  std::this_thread::sleep_for(200ms);
  const double reference = sleeper.started() ? overTwoSeconds(sleeper.pid()) : -1;
  if (sleeper.started()) {
    sleeper.kill();
    sleeper.wait();
  }

  auto signalled = Clock::now();
  ended.set();
  auto status = launcher.wait(5000ms);
  const double ending = ms(Clock::now() - signalled);
  if (!status.exited()) {
    launcher.kill();
    launcher.wait();
    std::printf("vantdbg did not end after DBGSEM02\n");
    return 1;
  }
  fs::remove_all(dir);

  if (waiting < 0) {
    std::printf("the CPU time of vantdbg cannot be read\n");
    return 1;
  }
  std::printf("waiting 2 s  vantdbg %8.2f ms CPU   sleep %8.2f ms CPU   goal %6.1f ms   %s\n",
              waiting, reference, 20.0, waiting < 20.0 ? "met" : "MISSED");
  if (reference > 0)
    std::printf("             ratio to sleep %8.2f\n", waiting / reference);
  std::printf("ending       vantdbg %8.2f ms after DBGSEM02 (exit %d)   goal %6.1f ms   %s\n", ending,
              status.code, 100.0, ending <= 100.0 ? "met" : "MISSED");
  return 0;
}
