// Element numbers that survive edits: a document's elements after the sentinel are cut into
// runs of consecutive elements, each with its count, and every pool slot names its run. An
// insertion or deletion changes one count; the numbers of the runs' first elements are summed
// again lazily from the first run whose count changed. A number is then a binary search and a
// walk within one run, whatever the size of the document.
#include "internal.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

struct ElementRun {
  Element* first;
  int32_t count;
  int32_t index;       // place in the document's runs
  int32_t texts = 0;   // elements that are not show elements; counted again when stale
  bool textsStale = true;
  Document* document = nullptr;  // whose list the run is part of
};

struct ElementRuns {
  std::vector<ElementRun*> runs;
  std::vector<int32_t> starts;  // elements before runs[i]; right for i < valid
  size_t valid = 0;
  int32_t total = 0;
  std::vector<int32_t> textStarts;  // text elements before runs[i]; right for i < textValid
  size_t textValid = 0;
  uint64_t stamp = nextStamp();  // another with every element linked or unlinked

  static uint64_t nextStamp() {
    static std::atomic<uint64_t> stamps{0};
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
  }
};

namespace {
// A run that grows past kMaxRun is cut in two; one that shrinks below kMinRun joins a neighbour
// when the two fit in kMaxRun. The walk within a run stays short, the runs few.
constexpr int32_t kMaxRun = 512;
constexpr int32_t kMinRun = 64;

ElementRun*& runOf(Element* e) { return ElemNewList::slotOf(e)->run; }

ElementRun* newRun(Document* d, Element* first, size_t index) {
  auto* run = new ElementRun{first, 0, static_cast<int32_t>(index)};
  run->document = d;
  return run;
}

// A run whose elements changed: its text count is stale, and the sums after it.
void touched(ElementRuns* r, ElementRun* run) {
  size_t index = static_cast<size_t>(run->index);
  r->valid = std::min(r->valid, index + 1);
  r->textValid = std::min(r->textValid, index + 1);
  run->textsStale = true;
}

void reindex(ElementRuns* r, size_t from) {
  for (size_t i = from; i < r->runs.size(); ++i) r->runs[i]->index = static_cast<int32_t>(i);
  r->valid = std::min(r->valid, from);
  r->textValid = std::min(r->textValid, from);
}

int32_t textsOf(ElementRun* run) {
  if (run->textsStale) {
    int32_t n = 0;
    Element* e = run->first;
    for (int32_t i = 0; i < run->count; ++i, e = e->next)
      if (!lexisshow(e)) ++n;
    run->texts = n;
    run->textsStale = false;
  }
  return run->texts;
}

// Brings the sums of counts before each run up to date for the runs below `upTo`: `sums[i]`
// is what the runs before run i count, right for i below `valid`.
template <typename Count>
void sumUpTo(ElementRuns* r, std::vector<int32_t>& sums, size_t& valid, size_t upTo, Count count) {
  if (sums.size() < r->runs.size()) sums.resize(r->runs.size());
  upTo = std::min(upTo, r->runs.size());
  if (valid == 0 && upTo > 0) {
    sums[0] = 0;
    valid = 1;
  }
  for (size_t i = valid; i < upTo; ++i) sums[i] = sums[i - 1] + count(r->runs[i - 1]);
  valid = std::max(valid, upTo);
}

void sumStarts(ElementRuns* r, size_t upTo) {
  sumUpTo(r, r->starts, r->valid, upTo, [](ElementRun* run) { return run->count; });
}

void sumTextStarts(ElementRuns* r, size_t upTo) {
  sumUpTo(r, r->textStarts, r->textValid, upTo, textsOf);
}

// Cuts a run that grew too long in two halves.
void split(ElementRuns* r, ElementRun* run) {
  auto* tail = new ElementRun;
  tail->document = run->document;
  Element* e = run->first;
  for (int32_t i = 0; i < run->count / 2; ++i) e = e->next;
  tail->first = e;
  tail->count = run->count - run->count / 2;
  run->count /= 2;
  run->textsStale = true;
  for (int32_t i = 0; i < tail->count; ++i, e = e->next) runOf(e) = tail;
  r->runs.insert(r->runs.begin() + run->index + 1, tail);
  reindex(r, static_cast<size_t>(run->index) + 1);
}

void drop(ElementRuns* r, ElementRun* run) {
  size_t i = static_cast<size_t>(run->index);
  r->runs.erase(r->runs.begin() + static_cast<std::ptrdiff_t>(i));
  delete run;
  reindex(r, i);
}

// A short run joins the run before it (or takes in the run after it) when both fit. `gone` is
// the element being unlinked: still in the list, no longer counted.
void join(ElementRuns* r, ElementRun* run, Element* gone) {
  size_t i = static_cast<size_t>(run->index);
  ElementRun* into = nullptr;
  ElementRun* from = nullptr;
  if (i > 0 && r->runs[i - 1]->count + run->count <= kMaxRun) {
    into = r->runs[i - 1];
    from = run;
  } else if (i + 1 < r->runs.size() && r->runs[i + 1]->count + run->count <= kMaxRun) {
    into = run;
    from = r->runs[i + 1];
  }
  if (!into) return;
  Element* e = from->first;
  for (int32_t k = 0; k < from->count; e = e->next)
    if (e != gone) {
      runOf(e) = into;
      ++k;
    }
  into->count += from->count;
  into->textsStale = true;
  drop(r, from);
}

bool indexed(Document* d) {
  return d->elementRuns && d->elementRuns->total == d->elementCount;
}

// Cuts the whole list into runs again: for a document whose runs went missing.
void rebuild(Document* d) {
  lexrunsfree(d);
  auto* r = new ElementRuns;
  d->elementRuns = r;
  ElementRun* run = nullptr;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    if (!run || run->count == kMaxRun / 2) {
      run = newRun(d, e, r->runs.size());
      r->runs.push_back(run);
    }
    runOf(e) = run;
    run->count++;
    r->total++;
  }
}

// The run of the document's list that holds `e`, or none (unlinked, or another document's).
ElementRun* runIn(Document* d, Element* e) {
  if (!indexed(d)) rebuild(d);
  ElementRun* run = runOf(e);
  ElementRuns* r = d->elementRuns;
  const auto at = run ? static_cast<size_t>(run->index) : r->runs.size();
  return at < r->runs.size() && r->runs[at] == run ? run : nullptr;
}

// The place of an element within its run, from 0.
int32_t offsetInRun(ElementRun* run, Element* e) {
  int32_t k = 0;
  for (Element* p = run->first; p != e; p = p->next) ++k;
  return k;
}
}  // namespace

void lexrunslinked(Document* d, Element* e) {
  if (!d->elementRuns) d->elementRuns = new ElementRuns;
  ElementRuns* r = d->elementRuns;
  if (r->total + 1 != d->elementCount) {
    rebuild(d);
    return;
  }
  ElementRun* run = nullptr;
  if (e->prev && !(e->prev->flags & ELEM_TOP)) {
    run = runOf(e->prev);
  } else if (e->next) {
    run = runOf(e->next);
    if (run) run->first = e;
  }
  if (!run) {
    // The first element of the document.
    run = newRun(d, e, 0);
    r->runs.insert(r->runs.begin(), run);
    reindex(r, 0);
  } else if (!e->next && run->count >= kMaxRun &&
             static_cast<size_t>(run->index) + 1 == r->runs.size()) {
    // An element added after a full last run (every line of a LOAD) starts the next run
    // rather than having the full one cut in two.
    run = newRun(d, e, r->runs.size());
    r->runs.push_back(run);
  }
  runOf(e) = run;
  run->count++;
  r->total++;
  r->stamp = ElementRuns::nextStamp();
  touched(r, run);
  if (run->count > kMaxRun) split(r, run);
}

void lexrunsunlinking(Document* d, Element* e) {
  ElementRun* run = runOf(e);
  ElementRuns* r = d->elementRuns;
  runOf(e) = nullptr;
  if (!run || !r) return;
  r->stamp = ElementRuns::nextStamp();
  r->total--;
  run->count--;
  touched(r, run);
  if (run->count == 0) {
    drop(r, run);
    return;
  }
  if (run->first == e) run->first = e->next;
  if (run->count < kMinRun) join(r, run, e);
}

void lexrunsfree(Document* d) {
  ElementRuns* r = d->elementRuns;
  if (!r) return;
  for (ElementRun* run : r->runs) delete run;
  delete r;
  d->elementRuns = nullptr;
}

extern "C" int32_t lexelementnumber(Document* d, Element* e) {
  if (!d || !e || (e->flags & ELEM_TOP)) return 0;
  ElementRun* run = runIn(d, e);
  if (!run) {
    // Not in this document's list (unlinked, or another document's): what numbering gives it.
    number_elements(d);
    return e->number;
  }
  ElementRuns* r = d->elementRuns;
  sumStarts(r, static_cast<size_t>(run->index) + 1);
  e->number = r->starts[static_cast<size_t>(run->index)] + offsetInRun(run, e) + 1;
  return e->number;
}

extern "C" Element* lexGetElement(Document* d, int32_t n) {
  if (!d || !d->top) return nullptr;
  if (n <= 0 || d->elementCount == 0) return d->top;
  if (n >= d->elementCount) return d->bottom ? d->bottom : d->top;
  if (!indexed(d)) rebuild(d);
  ElementRuns* r = d->elementRuns;
  sumStarts(r, r->runs.size());
  // The last run whose first element is numbered n or lower.
  auto it = std::upper_bound(r->starts.begin(), r->starts.begin() + static_cast<std::ptrdiff_t>(r->runs.size()), n - 1);
  size_t i = static_cast<size_t>(it - r->starts.begin()) - 1;
  Element* e = r->runs[i]->first;
  for (int32_t k = r->starts[i] + 1; k < n; ++k) e = e->next;
  e->number = n;
  return e;
}

uint64_t lexrunsstamp(Document* d) { return d->elementRuns ? d->elementRuns->stamp : 0; }

Document* lexrunsdocument(Element* e) {
  const ElementRun* run = runOf(e);
  return run ? run->document : nullptr;
}

void lexrunsshowchanged(Document* d, Element* e) {
  if (!d->elementRuns || (e->flags & ELEM_TOP)) return;
  if (ElementRun* run = runIn(d, e)) touched(d->elementRuns, run);
}

bool lexrunsholds(Document* d, Element* e) {
  if (!d || !e || !ElemNewList::pool().holds(e)) return false;
  if (e == d->top) return true;
  return d->elementRuns && runIn(d, e) != nullptr;
}

extern "C" int32_t lextextnumber(Document* d, Element* e) {
  if (!d || !e || (e->flags & ELEM_TOP)) return 0;
  ElementRun* run = runIn(d, e);
  if (!run) {
    number_text_elements(d);
    return e->textNumber;
  }
  ElementRuns* r = d->elementRuns;
  sumTextStarts(r, static_cast<size_t>(run->index) + 1);
  int32_t n = r->textStarts[static_cast<size_t>(run->index)];
  for (Element* p = run->first;; p = p->next) {
    if (!lexisshow(p)) ++n;
    if (p == e) break;
  }
  e->textNumber = n;
  return n;
}

extern "C" Element* lextextelement(Document* d, int32_t n) {
  if (!d || !d->top || !d->top->next || n < 1) return nullptr;
  if (!indexed(d)) rebuild(d);
  ElementRuns* r = d->elementRuns;
  if (r->runs.empty()) return nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    sumTextStarts(r, r->runs.size());
    const int32_t total = r->textStarts[r->runs.size() - 1] + textsOf(r->runs.back());
    if (total == 0) return nullptr;
    const int32_t wanted = std::min(n, total);
    // The last run with fewer than `wanted` text elements before it.
    auto it = std::lower_bound(r->textStarts.begin(),
                               r->textStarts.begin() + static_cast<std::ptrdiff_t>(r->runs.size()),
                               wanted);
    size_t i = static_cast<size_t>(it - r->textStarts.begin()) - 1;
    int32_t k = r->textStarts[i];
    Element* e = r->runs[i]->first;
    for (; e; e = e->next)
      if (!lexisshow(e) && ++k == wanted) break;
    if (e) {
      e->textNumber = wanted;
      return e;
    }
    // A show kind changed without telling the runs: every run is counted again.
    for (ElementRun* run : r->runs) run->textsStale = true;
    r->textValid = 0;
  }
  return nullptr;
}
