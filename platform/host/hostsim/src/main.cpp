// hostsim: the simulated host router and debug server on loopback.
#include "hostsim/server.h"

#include "platform/system/program_options.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <string>

namespace {
const char kUsage[] =
    "usage: hostsim [-port N] [-hostdir DIR] [-version TEXT] [-script FILE]\n"
    "               [-record FILE] [-timeout MS] [-control]\n"
    "       hostsim --help | --version\n";

void usage() { std::fputs(kUsage, stderr); }

std::string defaultHostDir() {
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') return std::string(d) + "/vant/host";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/vant/host";
  return "";
}

bool number(const char* s, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (int rc = platform::system::answerStandardOptions(argc, argv, "hostsim", kUsage); rc >= 0)
    return rc;
  hostsim::Options opt;
  opt.port = 3001;
  if (const char* p = std::getenv("VQDRNDBGPORT"); p && *p && !number(p, 0, 65535, opt.port)) {
    std::fprintf(stderr, "hostsim: VQDRNDBGPORT \"%s\" is not a port number\n", p);
    return 2;
  }
  opt.hostDir = defaultHostDir();
  std::string scriptPath;
  bool control = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "-control") {
      control = true;
    } else if (a == "-port" && hasValue) {
      if (!number(argv[++i], 0, 65535, opt.port)) return usage(), 2;
    } else if (a == "-timeout" && hasValue) {
      if (!number(argv[++i], 1, 3600000, opt.timeoutMs)) return usage(), 2;
    } else if (a == "-hostdir" && hasValue) {
      opt.hostDir = argv[++i];
    } else if (a == "-version" && hasValue) {
      opt.version = argv[++i];
    } else if (a == "-script" && hasValue) {
      scriptPath = argv[++i];
    } else if (a == "-record" && hasValue) {
      opt.recordPath = argv[++i];
    } else {
      usage();
      return 2;
    }
  }

  // SIGINT and SIGTERM are taken by the main thread alone; workers never see them.
  sigset_t ends;
  sigemptyset(&ends);
  sigaddset(&ends, SIGINT);
  sigaddset(&ends, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ends, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // Nobody asks this program for its calls: a short record of the last ones is enough, and
  // with a record file none stays in memory.
  opt.keepCalls = opt.recordPath.empty() ? 1000 : 0;
  hostsim::Simulator sim(opt);
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath);
    if (!in) {
      std::fprintf(stderr, "hostsim: can't read script %s\n", scriptPath.c_str());
      return 2;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::string err = sim.command(line);
      if (!err.empty()) {
        std::fprintf(stderr, "hostsim: %s:%d: %s\n", scriptPath.c_str(), n, err.c_str());
        return 2;
      }
    }
  }
  std::string error;
  int port = sim.start(error);
  if (port < 0) {
    std::fprintf(stderr, "hostsim: %s\n", error.c_str());
    return 1;
  }
  std::printf("hostsim: listening on 127.0.0.1:%d\n", port);
  std::fflush(stdout);

  if (control) {
    // Script directives from standard input, one a line, each answered "ok" or "error: ...";
    // the end of the input ends the simulator.
    std::string line;
    while (std::getline(std::cin, line)) {
      std::string err = sim.command(line);
      std::printf("%s\n", err.empty() ? "ok" : ("error: " + err).c_str());
      std::fflush(stdout);
    }
  } else {
    int sig = 0;
    sigwait(&ends, &sig);
  }
  sim.stop();
  return 0;
}
