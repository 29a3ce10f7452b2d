// FIND of a text that occurs only in the last of 1,000,000 elements, plain (ASIS and ANY) and as
// a regular expression, from the top of the document; `grep -n` (and `grep -nE`) over the same
// text in a file is the reference. The editor and grep run in turn, seven times each, and the
// medians are compared; grep's start-up (the same call on a file of one line) is measured apart
// and shown beside it, with the ratio against grep less its start-up.
#include "../common/editor_bench.h"
#include "quiledit/find.h"
#include "quiledit/model.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
using bench::Clock;
using bench::median;

double timed(const std::function<bool()>& run) {
  auto t0 = Clock::now();
  if (!run()) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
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
  std::string one = dir + "/editor_find_bench_one.txt";
  {
    std::ofstream small(one);
    small << line(N) << "needle42\n";
  }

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
  std::printf("%-12s %10s %10s %8s %14s %10s\n", "FIND", "editor ms", "grep ms", "ratio",
              "grep start ms", "ratio less");
  int failed = 0;
  for (const Row& r : rows) {
    std::vector<double> editor, reference, startup;
    bool ok = true;
    for (int k = 0; k < 7 && ok; ++k) {
      editor.push_back(timed(find(r.find)));
      reference.push_back(timed([&] { return bench::runTool(r.grep); }));
      std::vector<std::string> small = r.grep;
      small.back() = one;
      startup.push_back(timed([&] { return bench::runTool(small); }));
      ok = editor.back() >= 0 && reference.back() >= 0 && startup.back() >= 0;
    }
    if (!ok) {
      std::printf("%-12s failed (%s)\n", r.name,
                  editor.back() < 0 ? "FIND missed the line" : "grep failed");
      ++failed;
      continue;
    }
    double e = median(editor), g = median(reference), up = median(startup);
    std::printf("%-12s %10.1f %10.1f %8.2f %14.2f %10.2f\n", r.name, e, g, e / g, up,
                e / std::max(g - up, 1e-6));
  }
  std::remove(file.c_str());
  std::remove(one.c_str());
  std::remove(bench::logPath("editor_find_bench").c_str());
  return failed ? 1 : 0;
}
