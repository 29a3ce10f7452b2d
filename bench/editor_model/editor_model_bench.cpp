// Builds a document of 1,000,000 elements of 80 bytes by insertion, finds element 999,999 by
// number, and reports time and memory per element; `sed -n 999999p` over the same text in a
// file is the reference for the lookup by number.
#include "../common/editor_bench.h"
#include "quiledit/model.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {
using bench::Clock;
using bench::ms;

std::string line(int i) {
  char b[96];
  std::snprintf(b, sizeof b, "%08d ", i);
  std::string s(b);
  s.resize(80, static_cast<char>('a' + i % 26));
  return s;
}
}  // namespace

int main() {
  constexpr int N = 1000000;
  std::string dir = bench::scratchDir();
  DocView* v = bench::startEditor("editor_model_bench");
  if (!v) return 1;
  Document* d = v->document;

  std::vector<std::string> texts;
  texts.reserve(N);
  for (int i = 1; i <= N; ++i) texts.push_back(line(i));

  size_t before = mallinfo2().uordblks;
  auto t0 = Clock::now();
  Element* after = d->top;
  for (int i = 0; i < N; ++i) {
    if (lexinsert(texts[i].c_str(), v, after) != 0) {
      std::fprintf(stderr, "insert %d failed\n", i);
      return 1;
    }
    after = after->next;
  }
  auto t1 = Clock::now();
  size_t used = mallinfo2().uordblks - before;

  // The first lookup numbers the document; a second one walks from the current element.
  v->currentElement = d->top->next;
  auto t2 = Clock::now();
  Element* e = lexGetElement(d, 999999);
  auto t3 = Clock::now();
  Element* again = lexGetElement(d, 999999);
  auto t4 = Clock::now();
  if (!e || e != again || std::string(e->text.data, e->text.length) != texts[999998]) {
    std::fprintf(stderr, "element 999999 is wrong\n");
    return 1;
  }

  std::string file = dir + "/editor_model_bench.txt";
  {
    std::ofstream out(file);
    for (const auto& t : texts) out << t << '\n';
  }
  auto s0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execlp("sed", "sed", "-n", "999999{p;q}", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto s1 = Clock::now();
  std::remove(file.c_str());
  std::remove(bench::logPath("editor_model_bench").c_str());

  double perElement = static_cast<double>(used) / N;
  std::printf("elements                      %d of 80 bytes\n", N);
  std::printf("build by insertion            %.1f ms (%.0f ns per element)\n", ms(t1 - t0),
              ms(t1 - t0) * 1e6 / N);
  std::printf("memory per element            %.1f bytes (%.2f x the text; target 2.00 x)\n",
              perElement, perElement / 80.0);
  std::printf("  of which the element record %zu bytes and its pool slot %zu\n", sizeof(Element),
              sizeof(ElemNewList::Slot));
  std::printf("find element 999999, first    %.2f ms (numbers the document)\n", ms(t3 - t2));
  std::printf("find element 999999, again    %.3f ms\n", ms(t4 - t3));
  std::printf("sed -n 999999p on the file    %.2f ms%s\n", ms(s1 - s0),
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (sed failed)");
  std::printf("ratio first find / sed        %.2f\n", ms(t3 - t2) / ms(s1 - s0));
  return 0;
}
