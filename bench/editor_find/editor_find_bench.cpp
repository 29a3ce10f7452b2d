// FIND of a text that occurs only in the last of 1,000,000 elements, plain (ASIS and ANY) and as
// a regular expression, from the top of the document; `grep -n` (and `grep -nE`) over the same
// text in a file is the reference. Each time is the best of three runs.
#include "../common/editor_bench.h"
#include "quiledit/find.h"
#include "quiledit/model.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {
using bench::Clock;

double bestOf3(const std::function<bool()>& run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    if (!run()) return -1;
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

std::string line(int i) {
  // Words of ordinary source text; "needle" appears nowhere but in the last line.
  static const char* words[] = {"move", "value", "to", "result", "if", "counter", "greater",
                                "than", "limit", "perform", "loop", "until", "done", "end-if"};
  std::string s;
  unsigned x = static_cast<unsigned>(i) * 2654435761u;
  while (s.size() < 64) {
    s += words[x % 14];
    s += ' ';
    x = x * 1103515245u + 12345u;
  }
  return s;
}

bool grep(const std::vector<std::string>& args) { return bench::runTool(args); }
}  // namespace

int main() {
  constexpr int N = 1000000;
  setenv("LC_ALL", "C", 1);
  std::string dir = bench::scratchDir();
  DocView* v = bench::startEditor("editor_find_bench");
  if (!v) return 1;
  Document* d = v->document;
  std::string file = dir + "/editor_find_bench.txt";
  std::ofstream out(file);
  Element* after = d->top;
  for (int i = 1; i <= N; ++i) {
    std::string t = i == N ? line(i) + "needle42" : line(i);
    out << t << '\n';
    if (lexinsert(t.c_str(), v, after) != 0) {
      std::fprintf(stderr, "insert %d failed\n", i);
      return 1;
    }
    after = after->next;
  }
  out.close();

  auto find = [&](const char* parameters) {
    return [&, parameters] {
      v->currentElement = d->top;
      v->cursorColumn = v->cursorPosition = 1;
      std::string p = parameters;
      return qlfind(v, p.data()) == 0 && v->currentElement == d->bottom;
    };
  };
  struct Row {
    const char* name;
    const char* find;
    std::vector<std::string> grep;
  } rows[] = {
      {"text, ASIS", "NOWRAP ASIS needle42", {"grep", "-n", "needle42", file}},
      {"text, ANY", "NOWRAP ANY NEEDLE42", {"grep", "-ni", "NEEDLE42", file}},
      {"regex, ASIS", "NOWRAP MATCH ASIS ne+dle[0-9]+", {"grep", "-nE", "ne+dle[0-9]+", file}},
      {"regex, ANY", "NOWRAP MATCH NE+DLE[0-9]+", {"grep", "-niE", "NE+DLE[0-9]+", file}},
  };
  std::printf("%-12s %12s %12s %8s\n", "FIND", "editor ms", "grep ms", "ratio");
  int failed = 0;
  for (const Row& r : rows) {
    double editor = bestOf3(find(r.find));
    double reference = bestOf3([&] { return grep(r.grep); });
    if (editor < 0 || reference < 0) {
      std::printf("%-12s failed\n", r.name);
      ++failed;
      continue;
    }
    std::printf("%-12s %12.1f %12.1f %8.2f\n", r.name, editor, reference, editor / reference);
  }
  std::remove(file.c_str());
  std::remove(bench::logPath("editor_find_bench").c_str());
  return failed ? 1 : 0;
}
