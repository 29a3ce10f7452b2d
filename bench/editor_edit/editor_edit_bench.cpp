// Edits in a document of 1,000,000 elements of 80-byte text, shown in a 40-row ring window of an
// editor frame (offscreen without a display), as a user editing a large file sees them:
//  - InsertAndRefresh: one element inserted below the cursor line in the middle, made current,
//    and the view refreshed and repainted (rows, status line, scroll bars), as after each key;
//  - after such an edit: FIND LINE of a line near the end, the line number the status line
//    shows for an element near the end, and CHECK (a checkpoint of the undo history);
//  - VisibleNumbersOfAScreenDrag: the visible numbers of 10,000 elements in a row from the
//    middle, as the scroll bar's drag reads one for each element it passes (every element is
//    visible: the numbers are the element numbers);
//  - WalkWholeDocument: one pass over every element, the cost of any step that renumbers or
//    otherwise walks the whole document, for comparison.
// The goal for an insertion and its refresh is 1 ms; the others should stay far below a walk.
// The edits of a case are undone outside its timing (the inserted element deleted), so the
// document keeps its size.
#include "../common/editor_bench.h"
#include "commands/handlers.h"
#include "commands/rings.h"
#include "model/internal.h"
#include "quiledit/find.h"
#include "screen/screen.h"
#include "window/view_window.h"

#include <corvel/corvel.h>
#include <corvel/test_responder.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int N = 1000000, ROWS = 40;
DocView* g_view = nullptr;

std::string line(int i) { return bench::numberedLine(i, 80); }

std::string textOf(const Element* e) { return e ? std::string(e->text.data, e->text.length) : ""; }

// The middle element, where every edit is made.
Element* middle() { return lexGetElement(g_view->document, N / 2); }

void refresh() {
  lexsshow(g_view);
  corvel::IApplication::processEvents();
}

// An element inserted below the middle one and made current; answers it.
Element* insertInMiddle() {
  Element* at = middle();
  if (lexinsert("an inserted line of text", g_view, at) != 0) return nullptr;
  g_view->currentElement = at->next;
  return at->next;
}

// The inserted element deleted again and the cursor back on the middle element.
bool removeInserted(Element* e) {
  Element* back = e->prev;
  if (lexscra(g_view, e, 0) < 0) return false;
  g_view->currentElement = back;
  return true;
}

void InsertAndRefresh(benchmark::State& state) {
  for (auto _ : state) {
    Element* e = insertInMiddle();
    if (!e) {
      state.SkipWithError("the insertion failed");
      return;
    }
    refresh();
    state.PauseTiming();
    bool removed = removeInserted(e);
    refresh();
    state.ResumeTiming();
    if (!removed) {
      state.SkipWithError("the deletion failed");
      return;
    }
  }
}

// Runs `measured` right after an insertion in the middle, the insertion and its undoing untimed.
template <class F>
void afterAnEdit(benchmark::State& state, F measured) {
  for (auto _ : state) {
    state.PauseTiming();
    Element* e = insertInMiddle();
    state.ResumeTiming();
    if (!e) {
      state.SkipWithError("the insertion failed");
      return;
    }
    if (!measured()) {
      state.SkipWithError("a wrong result");
      return;
    }
    state.PauseTiming();
    bool removed = removeInserted(e);
    state.ResumeTiming();
    if (!removed) {
      state.SkipWithError("the deletion failed");
      return;
    }
  }
}

void FindLineAfterAnEdit(benchmark::State& state) {
  // With one element inserted in the middle, line 999,999 holds the text of element 999,998.
  const std::string wanted = line(N - 2);
  afterAnEdit(state, [&] {
    char parameters[] = "LINE 999999";
    bool ok = qlfind(g_view, parameters) == 0;
    benchmark::DoNotOptimize(g_view->currentElement);
    return ok && textOf(g_view->currentElement) == wanted;
  });
}

void StatusLineNumberAfterAnEdit(benchmark::State& state) {
  Element* nearEnd = lexGetElement(g_view->document, N - 1000);
  afterAnEdit(state, [&] {
    int32_t n = lextextnumber(g_view->document, nearEnd);
    benchmark::DoNotOptimize(n);
    return n == N - 1000 + 1;
  });
}

void CheckAfterAnEdit(benchmark::State& state) {
  afterAnEdit(state, [] {
    char parameters[] = "";
    return qlcheck(g_view, parameters) == 0;
  });
}

void VisibleNumbersOfAScreenDrag(benchmark::State& state) {
  number_visible_elements(g_view);
  Element* from = middle();
  for (auto _ : state) {
    int32_t sum = 0;
    Element* e = from;
    for (int i = 0; i < 10000 && e; ++i, e = e->next) sum += e->visibleNumber;
    benchmark::DoNotOptimize(sum);
  }
}

void WalkWholeDocument(benchmark::State& state) {
  for (auto _ : state) {
    int32_t n = 0;
    for (Element* e = g_view->document->top->next; e; e = e->next) n += (e->flags & 1) + 1;
    benchmark::DoNotOptimize(n);
  }
}

constexpr int kRuns = 3;
BENCHMARK(InsertAndRefresh)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(kRuns);
BENCHMARK(FindLineAfterAnEdit)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(kRuns);
BENCHMARK(StatusLineNumberAfterAnEdit)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400)
    ->Repetitions(kRuns);
BENCHMARK(CheckAfterAnEdit)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(kRuns);
BENCHMARK(VisibleNumbersOfAScreenDrag)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20)
    ->Repetitions(kRuns);
BENCHMARK(WalkWholeDocument)->Unit(benchmark::kMicrosecond)->Iterations(20)->Repetitions(kRuns);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  corvel::testkit::ensureApplication();
  g_view = bench::startEditor("editor_edit_bench");
  if (!g_view) return 1;
  DocView* v = g_view;
  Document* d = v->document;
  Element* after = d->top;
  for (int i = 1; i <= N; ++i) {
    if (lexinsert(line(i).c_str(), v, after) != 0) return 1;
    after = after->next;
  }
  installringwindows();
  if (ringwindow(v, nullptr) != 0 || !v->window) {
    std::fprintf(stderr, "no ring window\n");
    return 1;
  }
  ViewWindow* w = v->window;
  PlainTextWindow* t = w->text();
  w->editFrame()->moveSizeToClient(
      corvel::IRectangle(0, 0, 100 * t->cellWidth(), (ROWS + 4) * t->cellHeight()));
  w->editFrame()->show();
  corvel::testkit::processEvents(50);
  v->currentElement = middle();
  lexraise(v, REFRESH_VIEW);
  refresh();
  std::printf("document: %d elements of 80 bytes, a window of %d rows\n", N, t->gridRows());
  std::fflush(stdout);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(bench::logPath("editor_edit_bench").c_str());
  return 0;
}
