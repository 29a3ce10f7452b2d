// Builds documents of 1, 3 and 10 million elements of 80 bytes by insertion and reports the cost
// per element (a build that stays linear costs the same per element at every size), the memory
// an element costs, and finding element 999,999 by number in a document of 1,000,000 elements:
// first, and after an insertion or a deletion in the middle. `sed -n 999999p` over the same text
// in a file is the reference for the lookup; sed's own start-up (the same call on a file of one
// line) is measured apart and reported beside it.
#include "../common/editor_bench.h"
#include "quiledit/model.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// The model's own end of a document (what QQUIT does once its steps have run).
void lexunlinkdoc(Document* document);
void lexfreedocument(Document* document);

namespace {
using bench::Clock;
using bench::median;
using bench::ms;

constexpr int kTexts = 1000000;

std::string line(int i) { return bench::numberedLine(i, 80); }

DocView* newDocument(const char* name) {
  if (lexnewdoc(name, 0, nullptr, 0) != 1) return nullptr;
  DocView* v = rp->currentDocument->views;
  v->includeMask = 0xFFFFFFFFu;
  return v;
}

void endDocument(Document* d) {
  lexunlinkdoc(d);
  lexfreedocument(d);
  ElemNewList::pool().compact();
}

// Builds a document of n elements; answers the nanoseconds per element of the whole build and
// of its last million, or a negative value when an insertion failed.
bool build(DocView* v, const std::vector<std::string>& texts, int n, double& perElement,
           double& lastMillion) {
  Element* after = v->document->top;
  auto t0 = Clock::now();
  auto tLast = t0;
  for (int i = 0; i < n; ++i) {
    if (i == n - 1000000) tLast = Clock::now();
    if (lexinsert(texts[i % kTexts].c_str(), v, after) != 0) {
      std::fprintf(stderr, "insert %d failed\n", i);
      return false;
    }
    after = after->next;
  }
  auto t1 = Clock::now();
  perElement = ms(t1 - t0) * 1e6 / n;
  lastMillion = ms(t1 - tLast) * 1e6 / 1000000;
  return true;
}

double runSed(const std::string& script, const std::string& file, bool& ok) {
  auto s0 = Clock::now();
  ok = bench::runTool({"sed", "-n", script, file}) && ok;
  return ms(Clock::now() - s0);
}
}  // namespace

int main() {
  std::string dir = bench::scratchDir();
  DocView* first = bench::startEditor("editor_model_bench");
  if (!first) return 1;

  std::vector<std::string> texts;
  texts.reserve(kTexts);
  for (int i = 1; i <= kTexts; ++i) texts.push_back(line(i));

  // ---- building: cost per element at three sizes ----
  std::printf("%-28s %12s %16s %10s\n", "build by insertion", "ns/element", "last 1M ns/elem",
              "vs 1 M");
  double base = 0;
  for (int n : {1000000, 3000000, 10000000}) {
    DocView* v = newDocument("build");
    if (!v) return 1;
    double per = 0, last = 0;
    if (!build(v, texts, n, per, last)) return 1;
    if (n == 1000000) base = per;
    std::printf("%-28s %12.0f %16.0f %10.2f\n", (std::to_string(n / 1000000) + " M elements").c_str(),
                per, last, per / base);
    endDocument(v->document);
  }

  // ---- memory and lookup by number at 1 M ----
  constexpr int N = 1000000;
  DocView* v = newDocument("lookup");
  if (!v) return 1;
  Document* d = v->document;
  // The resident memory of the process, with the memory freed by the builds above given back
  // first: the heap, the element pool and the text arena all count.
  auto inUse = [] {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  };
  malloc_trim(0);
  size_t before = inUse();
  double per = 0, last = 0;
  if (!build(v, texts, N, per, last)) return 1;
  size_t used = inUse() - before;
  double perElement = static_cast<double>(used) / N;
  std::printf("memory per element            %.1f bytes (%.2f x the text; target 2.50 x)\n",
              perElement, perElement / 80.0);
  std::printf("  of which the element record %zu bytes and its pool slot %zu\n", sizeof(Element),
              sizeof(ElemNewList::Slot));

  v->currentElement = d->top->next;
  auto t0 = Clock::now();
  Element* e = lexGetElement(d, 999999);
  double firstFind = ms(Clock::now() - t0);
  if (!e || std::string(e->text.data, e->text.length) != texts[999998]) {
    std::fprintf(stderr, "element 999999 is wrong\n");
    return 1;
  }
  // An insertion and a deletion in the middle, each followed by the lookup; medians of 101.
  Element* middle = lexGetElement(d, N / 2);
  std::vector<double> afterInsert, afterDelete;
  for (int k = 0; k < 101; ++k) {
    if (lexinsert("inserted", v, middle) != 0) return 1;
    auto a0 = Clock::now();
    Element* x = lexGetElement(d, 999999);
    afterInsert.push_back(ms(Clock::now() - a0));
    if (x != e->prev) {
      std::fprintf(stderr, "element 999999 after an insertion is wrong\n");
      return 1;
    }
    if (lexscra(v, middle->next, 0) < 0) return 1;
    auto b0 = Clock::now();
    x = lexGetElement(d, 999999);
    afterDelete.push_back(ms(Clock::now() - b0));
    if (x != e) {
      std::fprintf(stderr, "element 999999 after a deletion is wrong\n");
      return 1;
    }
  }

  std::string file = dir + "/editor_model_bench.txt";
  std::string one = dir + "/editor_model_bench_one.txt";
  {
    std::ofstream out(file);
    for (const auto& t : texts) out << t << '\n';
    std::ofstream small(one);
    small << texts[0] << '\n';
  }
  bool ok = true;
  std::vector<double> sedFind, sedStart;
  for (int k = 0; k < 5; ++k) {
    sedFind.push_back(runSed("999999{p;q}", file, ok));
    sedStart.push_back(runSed("1{p;q}", one, ok));
  }
  std::remove(file.c_str());
  std::remove(one.c_str());
  std::remove(bench::logPath("editor_model_bench").c_str());

  double sedAll = median(sedFind), sedUp = median(sedStart);
  std::printf("find element 999999, first          %.3f ms\n", firstFind);
  std::printf("  after an insertion in the middle  %.1f us (median of 101; target < 50 us)\n",
              median(afterInsert) * 1000);
  std::printf("  after a deletion in the middle    %.1f us (median of 101)\n",
              median(afterDelete) * 1000);
  std::printf("sed -n 999999p on the file          %.2f ms%s (median of 5)\n", sedAll,
              ok ? "" : " (sed failed)");
  std::printf("  of which sed's start-up           %.2f ms (a file of one line)\n", sedUp);
  std::printf("ratio first find / sed              %.3f (%.3f against sed less its start-up)\n",
              firstFind / sedAll, firstFind / std::max(sedAll - sedUp, 1e-6));
  return 0;
}
