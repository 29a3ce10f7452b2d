#pragma once
// What every editor benchmark does first: an editor with one document whose view shows every
// element, its log in the temporary directory; and milliseconds from a steady clock.
#include "quiledit/model.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {
using Clock = std::chrono::steady_clock;
inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The best of three runs in milliseconds, or -1 when a run fails.
inline double bestOf3(const std::function<bool()>& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    if (!run()) return -1;
    best = std::min(best, ms(Clock::now() - t0));
  }
  return best;
}

// The median of a set of times.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Line i of the benchmarks' documents: its number in eight digits and a blank, then one letter
// repeated up to `width` characters.
inline std::string numberedLine(int i, size_t width) {
  char b[32];
  std::snprintf(b, sizeof b, "%08d ", i);
  std::string s(b);
  s.resize(width, static_cast<char>('a' + i % 26));
  return s;
}

inline std::string scratchDir() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

// The macro log of the benchmark `name`, removed by the benchmark when it ends.
inline std::string logPath(const char* name) { return scratchDir() + "/" + name + ".log"; }

// Starts the editor with its macro log at logPath(name) and makes one document; answers its
// first view, or null after saying why on standard error.
inline DocView* startEditor(const char* name) {
  std::string log = logPath(name);
  if (lexinit("Editor", log.c_str(), 0) != 0 || lexnewdoc("bench", 0, nullptr, 0) != 1) {
    std::fprintf(stderr, "the editor could not start\n");
    return nullptr;
  }
  DocView* v = rp->currentDocument->views;
  v->includeMask = 0xFFFFFFFFu;
  return v;
}
// Runs a reference tool with its output (and, with quietErrors, its error output) thrown away
// and answers whether it ended with status 0. posix_spawn, not fork: the cost of copying a
// large benchmark process stays out of the tool's time.
inline bool runTool(const std::vector<std::string>& args, bool quietErrors = false) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (quietErrors) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace bench
