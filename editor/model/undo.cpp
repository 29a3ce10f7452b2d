// The undo store of a document: steps of recorded changes, the recording hooks of the element
// and text routines, undoing and redoing steps, and the document's change count.
//
// A step keeps its entries in the order the changes happened (one list in place of separate
// lists of inserted, deleted and changed elements): undo walks it backwards and redo forwards,
// so an element inserted and deleted again in one step comes back right either way.
#include "quiledit/undo.h"

#include "internal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

enum UndoKind { UNDO_INSERTED, UNDO_DELETED, UNDO_CHANGED, UNDO_CHANGED_MANY };

// The texts of many elements in one block, element i's at [starts[i], starts[i + 1]).
struct UndoTexts {
  std::vector<uint32_t> starts;
  std::unique_ptr<char[]> bytes;
  const char* text(size_t i) const { return bytes.get() + starts[i]; }
  uint32_t length(size_t i) const { return starts[i + 1] - starts[i]; }
};

// The saved states of many elements that one command changed together (SORT), kept as one entry
// that undoes and redoes as their single entries would, in their order: one block of texts in
// place of a text and an entry per element.
struct UndoMany {
  std::vector<Element*> elements;  // none where the element has gone for good
  UndoTexts texts;
  std::vector<char> defaultFonts;
  std::vector<LexString> fonts;    // empty when no element had a font string
  std::vector<char*> prefixTexts;  // empty when no element had prefix data
};

struct UndoEntry {
  UndoKind kind;
  Element* element;
  Document* document;
  Element* after = nullptr;  // inserted and deleted: the element it follows in the document
  int applied = 0;           // inserted and deleted: 1 while undo has reversed it
  LexString text;            // changed: the saved text and font string
  LexString fonts;
  char* prefixText = nullptr;
  char defaultFont = '!';
  UndoMany* many = nullptr;  // changed many
};

struct UndoStep {
  UndoStep* older = nullptr;
  UndoStep* newer = nullptr;
  std::vector<UndoEntry*> entries;
  int undone = 0;
  int columnBefore = 1;
  Element* elementBefore = nullptr;
  int columnAfter = 1;
  Element* elementAfter = nullptr;
  UndoStep* branch = nullptr;
  int parserOnly = 1;
};

struct UndoStore {
  Document* document;
  UndoStep* steps;  // newest
  UndoStep* openStep;
  UndoStep* redoPosition;
  int32_t recording;
  int32_t replaying;
};

namespace {

constexpr uint8_t kRecorded = ELEM_UNDO_OPEN;
constexpr uint8_t kInInserted = 0x01, kInChanged = 0x02, kInDeleted = 0x04, kAfterRemoved = 0x08;

bool parsing(const Document* d) { return (d->docOptions & DOC_PARSING) != 0; }

void menusStale(Document* d) {
  for (DocView* v = d->views; v; v = v->next) v->viewFlags1 |= 0x10;
}

void clearRecordedBits(UndoStep* s) {
  for (UndoEntry* e : s->entries) {
    if (e->element) e->element->flags &= static_cast<uint8_t>(~kRecorded);
    if (e->many)
      for (Element* el : e->many->elements)
        if (el) el->flags &= static_cast<uint8_t>(~kRecorded);
  }
}

void freeMany(UndoMany* m) {
  for (LexString& f : m->fonts) lexstrfree(f);
  for (char* p : m->prefixTexts) std::free(p);
  delete m;
}

void freeEntry(UndoEntry* e) {
  // An element that is out of the document belongs to the entry.
  bool owned = (e->kind == UNDO_DELETED && !e->applied) || (e->kind == UNDO_INSERTED && e->applied);
  if (owned && e->element) lexdestroyelem(e->element);
  lexstrfree(e->text);
  lexstrfree(e->fonts);
  std::free(e->prefixText);
  if (e->many) freeMany(e->many);
  delete e;
}

void freeStep(UndoStep* s) {
  for (UndoEntry* e : s->entries) freeEntry(e);
  delete s;
}

void unlinkStep(UndoStore* st, UndoStep* s) {
  if (s->newer) s->newer->older = s->older;
  else st->steps = s->older;
  if (s->older) s->older->newer = s->newer;
  for (UndoStep* t = st->steps; t; t = t->older)
    if (t->branch == s) t->branch = s->older;
  if (st->redoPosition == s) st->redoPosition = nullptr;
  if (st->openStep == s) st->openStep = nullptr;
}

UndoStore* storeOf(DocView* view) { return view && view->document ? view->document->undoStore : nullptr; }

// The texts of the elements (none for a null one) into one block. A large block is filled on a
// few threads, each writing (and so mapping) its own part: the texts are only read meanwhile.
constexpr size_t kGatherOnThreads = size_t{16} << 20;
void gatherTexts(const std::vector<Element*>& elements, UndoTexts& out) {
  const size_t n = elements.size();
  out.starts.resize(n + 1);
  uint64_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    out.starts[i] = static_cast<uint32_t>(total);
    if (elements[i]) total += elements[i]->text.length;
  }
  if (total > UINT32_MAX) throw std::bad_alloc();
  out.starts[n] = static_cast<uint32_t>(total);
  out.bytes.reset(new char[total ? total : 1]);
  auto copy = [&](size_t from, size_t end) {
    for (size_t i = from; i < end; ++i)
      if (const Element* el = elements[i]; el && el->text.length)
        std::memcpy(out.bytes.get() + out.starts[i], el->text.data, el->text.length);
  };
  const unsigned threads =
      total < kGatherOnThreads ? 1 : std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u);
  std::vector<std::thread> workers;
  size_t done = 1;  // parts 0 to done - 1 are copied or have a thread
  try {
    for (; done < threads; ++done)
      workers.emplace_back(copy, n * done / threads, n * (done + 1) / threads);
  } catch (const std::exception&) {
    // No more threads to be had: the rest is copied here.
  }
  copy(0, n / threads);
  copy(n * done / threads, n);
  for (std::thread& w : workers) w.join();
}

bool active(UndoStore* st) { return st && st->recording && !st->replaying; }

// Every recording hook first: the step that records the change.
UndoStep* openStep(DocView* view) {
  Document* d = view->document;
  UndoStore* st = d->undoStore;
  int couldUndo = undocanundo(st), couldRedo = undocanredo(st);
  UndoStep* branch = st->redoPosition;
  if (!parsing(d)) {
    if (st->redoPosition && st->openStep) {
      clearRecordedBits(st->openStep);
      st->openStep = nullptr;
    }
    st->redoPosition = nullptr;
  } else if (!st->openStep && !st->redoPosition && st->steps) {
    // Changes of a parse belong to the step of the change that started it.
    st->openStep = st->steps;
    clearRecordedBits(st->openStep);
    if (!st->openStep->parserOnly) d->changeCount -= 1;
  }
  if (!st->openStep) {
    auto* s = new (std::nothrow) UndoStep;
    if (!s) return nullptr;
    s->columnBefore = view->cursorColumn;
    s->elementBefore = view->currentElement;
    s->branch = branch;
    s->older = st->steps;
    if (st->steps) st->steps->newer = s;
    st->steps = s;
    st->openStep = s;
  }
  if (couldUndo != undocanundo(st) || couldRedo != undocanredo(st)) menusStale(d);
  return st->openStep;
}

UndoEntry* addEntry(DocView* view, UndoKind kind, Element* element) {
  UndoStep* s = openStep(view);
  if (!s) return nullptr;
  auto* e = new (std::nothrow) UndoEntry;
  if (!e) return nullptr;
  e->kind = kind;
  e->element = element;
  e->document = view->document;
  try {
    s->entries.push_back(e);
  } catch (const std::bad_alloc&) {
    delete e;
    return nullptr;
  }
  if (!parsing(view->document)) s->parserOnly = 0;
  return e;
}

// Entries that put an element back after one that goes for good put it after `to` instead.
void retarget(UndoStore* st, Element* gone, Element* to) {
  for (UndoStep* s = st->steps; s; s = s->older) {
    if (s->elementBefore == gone) s->elementBefore = nullptr;
    if (s->elementAfter == gone) s->elementAfter = nullptr;
    for (UndoEntry* e : s->entries)
      if (e->after == gone) e->after = to;
  }
}

// Removes every reference of the store to an element that goes for good.
void forget(UndoStore* st, Element* gone) {
  retarget(st, gone, gone->prev);
  for (UndoStep* s = st->steps; s; s = s->older) {
    auto& list = s->entries;
    for (UndoEntry* e : list)
      if (e->many) std::replace(e->many->elements.begin(), e->many->elements.end(), gone,
                                static_cast<Element*>(nullptr));
    list.erase(std::remove_if(list.begin(), list.end(),
                              [gone](UndoEntry* e) {
                                if (!e->element || e->element != gone) return false;
                                e->element = nullptr;
                                freeEntry(e);
                                return true;
                              }),
               list.end());
  }
}

void swapChanged(DocView* view, UndoEntry* e) {
  Document* d = view->document;
  Element* el = e->element;
  LexString oldText{};
  lexstrassign(oldText, el->text.data, el->text.length);
  LexString oldFonts = el->fonts;
  el->fonts = LexString{};
  int16_t limitError = d->limitError;
  uint8_t autoprefix = d->docOptions3 & DOC3_AUTOPREFIX;
  d->limitError = 2;
  d->docOptions3 &= ~DOC3_AUTOPREFIX;
  lexputtextn(lexstrc(e->text), e->text.length, view, el, 1, 1);
  d->limitError = limitError;
  d->docOptions3 |= autoprefix;
  char font = el->defaultFont;
  el->defaultFont = e->defaultFont;
  lexstrfree(el->fonts);
  el->fonts = e->fonts;
  lexstrfree(e->text);
  e->text = oldText;
  e->fonts = oldFonts;
  e->defaultFont = font;
  char* prefix = el->prefixText;
  el->prefixText = e->prefixText;
  e->prefixText = prefix;
  lexraise(view, REFRESH_CURSOR);
}

// The elements of a changed-many entry take their saved states, in the order their own entries
// would have been applied, and the entry keeps the states they had.
void swapMany(DocView* view, UndoMany* m, bool back) {
  Document* d = view->document;
  const size_t n = m->elements.size();
  UndoMany now;
  bool anyFonts = false, anyPrefix = false;
  for (Element* el : m->elements)
    if (el) {
      anyFonts = anyFonts || el->fonts.length;
      anyPrefix = anyPrefix || el->prefixText;
    }
  gatherTexts(m->elements, now.texts);
  now.defaultFonts.resize(n);
  if (anyFonts) now.fonts.resize(n);
  if (anyPrefix || !m->prefixTexts.empty()) now.prefixTexts.resize(n, nullptr);

  int16_t limitError = d->limitError;
  uint8_t autoprefix = d->docOptions3 & DOC3_AUTOPREFIX;
  d->limitError = 2;
  d->docOptions3 &= ~DOC3_AUTOPREFIX;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = back ? n - 1 - k : k;
    Element* el = m->elements[i];
    if (!el) continue;
    LexString oldFonts = el->fonts;
    el->fonts = LexString{};
    lexputtextn(m->texts.text(i), m->texts.length(i), view, el, 1, 1);
    now.defaultFonts[i] = el->defaultFont;
    el->defaultFont = m->defaultFonts[i];
    lexstrfree(el->fonts);
    el->fonts = m->fonts.empty() ? LexString{} : m->fonts[i];
    if (anyFonts) now.fonts[i] = oldFonts;
    else lexstrfree(oldFonts);
    char* savedPrefix = m->prefixTexts.empty() ? nullptr : m->prefixTexts[i];
    if (!now.prefixTexts.empty()) now.prefixTexts[i] = el->prefixText;
    else std::free(el->prefixText);
    el->prefixText = savedPrefix;
  }
  d->limitError = limitError;
  d->docOptions3 |= autoprefix;
  m->texts = std::move(now.texts);
  m->defaultFonts = std::move(now.defaultFonts);
  m->fonts = std::move(now.fonts);
  m->prefixTexts = std::move(now.prefixTexts);
  lexraise(view, REFRESH_CURSOR);
}

int removeElement(DocView* view, UndoEntry* e) {
  Element* el = e->element;
  if (!el) return 0;
  e->after = el->prev;
  int rc = qlEleScrap(view, el, 1);
  if (rc < 0) return rc;
  if (e->after) e->after->flags2 |= kAfterRemoved;
  return 0;
}

int linkElement(DocView* view, UndoEntry* e) {
  if (!e->element) return 0;
  Element* after = e->after ? e->after : view->document->top;
  int rc = lexinsert2(nullptr, view, after, 1, e->element, 1);
  return rc < 0 ? rc : 0;
}

// One entry undone (back) or redone.
int apply(DocView* view, UndoEntry* e, bool back) {
  int rc = 0;
  switch (e->kind) {
    case UNDO_CHANGED:
      if (e->element) swapChanged(view, e);
      return 0;
    case UNDO_CHANGED_MANY:
      swapMany(view, e->many, back);
      return 0;
    case UNDO_INSERTED:
      rc = back ? removeElement(view, e) : linkElement(view, e);
      break;
    case UNDO_DELETED:
      rc = back ? linkElement(view, e) : removeElement(view, e);
      break;
  }
  if (rc < 0) return rc;
  e->applied = back ? 1 : 0;
  return 0;
}

// Applies a step's entries; on a failure what was done goes back and the failing code returns.
int applyStep(DocView* view, UndoStep* s, bool back) {
  auto& list = s->entries;
  int n = static_cast<int>(list.size());
  for (int k = 0; k < n; ++k) {
    int i = back ? n - 1 - k : k;
    int rc = apply(view, list[i], back);
    if (rc < 0) {
      for (int j = k - 1; j >= 0; --j) apply(view, list[back ? n - 1 - j : j], !back);
      return rc;
    }
  }
  return 0;
}

void placeCursor(DocView* view, Element* e, int column) {
  if (!e || !CheckElement(view, e)) return;
  view->currentElement = e;
  view->cursorColumn = std::max(column, 1);
  view->cursorPosition = std::min(view->cursorColumn, static_cast<int>(e->text.length) + 1);
  lexraise(view, REFRESH_ROW);
}

int undoStep(DocView* view, UndoStep* s);
int redoStep(DocView* view, UndoStep* s);

int undoStep(DocView* view, UndoStep* s) {
  if (s->undone) return -3;
  UndoStore* st = view->document->undoStore;
  if (int rc = applyStep(view, s, true)) return rc;
  if (s->branch) {
    // The steps undone before this one started come back, oldest first.
    std::vector<UndoStep*> chain;
    for (UndoStep* t = s->branch; t && t != s; t = t->newer) chain.push_back(t);
    std::vector<UndoStep*> done;
    for (UndoStep* t : chain) {
      if (!t->undone) continue;
      if (int rc = redoStep(view, t)) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) undoStep(view, *it);
        applyStep(view, s, false);
        return rc;
      }
      done.push_back(t);
    }
  }
  (void)st;
  s->undone = 1;
  if (!s->branch && !s->parserOnly) view->document->changeCount -= 1;
  placeCursor(view, s->elementBefore, s->columnBefore);
  return 0;
}

int redoStep(DocView* view, UndoStep* s) {
  if (!s->undone) return -3;
  std::vector<UndoStep*> done;
  if (s->branch) {
    for (UndoStep* t = s->older; t; t = t->older) {
      if (!t->undone) {
        if (int rc = undoStep(view, t)) {
          for (auto it = done.rbegin(); it != done.rend(); ++it) redoStep(view, *it);
          return rc;
        }
        done.push_back(t);
      }
      if (t == s->branch) break;
    }
  }
  if (int rc = applyStep(view, s, false)) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) redoStep(view, *it);
    return rc;
  }
  s->undone = 0;
  if (!s->branch && !s->parserOnly) view->document->changeCount += 1;
  placeCursor(view, s->elementAfter, s->columnAfter);
  return 0;
}

// Runs an undo or redo with nothing recorded and no automatic checkpoint in between.
template <typename F>
int replay(DocView* view, F f) {
  UndoStore* st = view->document->undoStore;
  st->replaying = 1;
  view->checkpointElement = nullptr;
  int rc = f();
  st->replaying = 0;
  return rc;
}

void showCount(DocView* view, int single, int plural, int count) {
  if (count == 1) {
    lexmsgn(view, single, 0, nullptr);
  } else {
    char n[16];
    std::snprintf(n, sizeof n, "%d", count);
    const char* ins[] = {n};
    lexmsgn(view, plural, 1, ins);
  }
}

int undoneFrom(UndoStep* from) {
  int n = 0;
  for (UndoStep* s = from; s; s = s->newer)
    if (s->undone) ++n;
  return n;
}

}  // namespace

// ---- recording hooks ------------------------------------------------------------------------
// A redone step of text changes puts the cursor on the last line it changed.
static void changedLast(DocView* view, Element* element) {
  UndoStep* s = view->document->undoStore->openStep;
  s->elementAfter = element;
  s->columnAfter = lexstartcolumn(view->document, element) == 2 ? 2 : 1;
}

void undorecordinsert(DocView* view, Element* element) {
  UndoStore* st = storeOf(view);
  if (!active(st)) return;
  if (addEntry(view, UNDO_INSERTED, element)) {
    element->flags |= kRecorded;
    element->flags2 |= kInInserted;
  }
}

void undorecorddelete(DocView* view, Element* element) {
  UndoStore* st = storeOf(view);
  if (!st) {
    lexdestroyelem(element);
    return;
  }
  if (active(st)) {
    if (UndoEntry* e = addEntry(view, UNDO_DELETED, element)) {
      e->after = element->prev;
      element->flags2 |= kInDeleted;
      return;
    }
  }
  forget(st, element);
  lexdestroyelem(element);
}

void undorecordchange(DocView* view, Element* element) {
  UndoStore* st = storeOf(view);
  if (!active(st)) return;
  if (element->flags & kRecorded) {
    if (!parsing(view->document) && st->openStep) st->openStep->parserOnly = 0;
    if (st->openStep) return changedLast(view, element);
  }
  UndoEntry* e = addEntry(view, UNDO_CHANGED, element);
  if (!e) return;
  changedLast(view, element);
  if (!lexstrassign(e->text, element->text.data, element->text.length) ||
      !lexstrassign(e->fonts, element->fonts.data, element->fonts.length)) {
    lexstrfree(e->text);
    lexstrfree(e->fonts);
  }
  e->prefixText = element->prefixText ? lexstrdup(element->prefixText) : nullptr;
  e->defaultFont = element->defaultFont;
  element->flags |= kRecorded;
  element->flags2 |= kInChanged;
}

namespace {
bool g_manyChanges = true;
}

void lexundomanychanges(bool on) { g_manyChanges = on; }

void undorecordchanges(DocView* view, Element* const* elements, size_t count) {
  UndoStore* st = storeOf(view);
  if (!active(st) || count == 0) return;
  auto oneByOne = [&] {
    for (size_t i = 0; i < count; ++i) undorecordchange(view, elements[i]);
  };
  // A parse's changes and changes after an undo open their steps by rules of their own.
  if (!g_manyChanges || count == 1 || parsing(view->document) ||
      (st->redoPosition && st->openStep))
    return oneByOne();
  auto* m = new (std::nothrow) UndoMany;
  if (!m) return oneByOne();
  std::vector<bool> held;
  try {
    // What the single entries would keep: nothing for an element the open step holds already.
    size_t kept = 0;
    bool anyFonts = false, anyPrefix = false;
    held.resize(count);
    for (size_t i = 0, open = st->openStep != nullptr; i < count; ++i) {
      const Element* el = elements[i];
      held[i] = (el->flags & kRecorded) && open;
      if (held[i]) continue;
      open = true;
      ++kept;
      anyFonts = anyFonts || el->fonts.length;
      anyPrefix = anyPrefix || el->prefixText;
    }
    m->elements.reserve(kept);
    m->defaultFonts.reserve(kept);
    for (size_t i = 0; i < count; ++i) {
      Element* el = elements[i];
      if (held[i]) continue;
      m->elements.push_back(el);
      m->defaultFonts.push_back(el->defaultFont);
    }
    gatherTexts(m->elements, m->texts);
    if (anyFonts) m->fonts.resize(kept);
    if (anyPrefix) m->prefixTexts.resize(kept, nullptr);
  } catch (const std::bad_alloc&) {
    freeMany(m);
    return oneByOne();
  }
  if (m->elements.empty()) {
    freeMany(m);
    return oneByOne();  // every one held already: only the step's flags and last place change
  }
  UndoEntry* e = addEntry(view, UNDO_CHANGED_MANY, nullptr);
  if (!e) {
    freeMany(m);
    return oneByOne();
  }
  e->many = m;
  for (size_t k = 0; k < m->elements.size(); ++k) {
    Element* el = m->elements[k];
    if (!m->fonts.empty() && el->fonts.length &&
        !lexstrassign(m->fonts[k], el->fonts.data, el->fonts.length))
      m->fonts[k] = LexString{};
    if (!m->prefixTexts.empty() && el->prefixText) m->prefixTexts[k] = lexstrdup(el->prefixText);
    el->flags |= kRecorded;
    el->flags2 |= kInChanged;
  }
  changedLast(view, elements[count - 1]);
}

void undorecordcursor(DocView* view, Element* element, int kind) {
  UndoStore* st = storeOf(view);
  if (!active(st) || !st->openStep) return;
  st->openStep->elementAfter = element;
  st->openStep->columnAfter = kind;
}

void undosetrecording(UndoStore* st, int on) {
  if (!st) return;
  st->recording = on ? 1 : 0;
  menusStale(st->document);
}

int undorecordingon(UndoStore* st) { return st ? st->recording : 0; }

// The document defaults reset what the steps keep to its unparsed state.
void undodropopen(UndoStore* st) {
  if (!st) return;
  DocView* view = st->document->views;
  for (UndoStep* s = st->steps; s; s = s->older) {
    auto& list = s->entries;
    for (auto it = list.begin(); it != list.end();) {
      UndoEntry* e = *it;
      bool kept = e->element && ((e->kind == UNDO_DELETED && !e->applied) ||
                                 (e->kind == UNDO_INSERTED && e->applied));
      if (kept && lexisshow(e->element)) {
        // What followed the show line comes back after the line the show line followed.
        retarget(st, e->element, e->after);
        freeEntry(e);
        it = list.erase(it);
        continue;
      }
      if (kept && view) lexclearelem(view, e->element);
      if (e->kind == UNDO_CHANGED) {
        lexstrfree(e->fonts);
        e->defaultFont = '!';
      }
      if (e->many) {
        for (LexString& f : e->many->fonts) lexstrfree(f);
        e->many->fonts.clear();
        std::fill(e->many->defaultFonts.begin(), e->many->defaultFonts.end(), '!');
      }
      ++it;
    }
  }
}

// ---- queries --------------------------------------------------------------------------------
extern "C" int undocanundo(UndoStore* st) {
  if (!st || !st->recording) return 0;
  if (st->redoPosition) return st->redoPosition->older != nullptr;
  return st->steps != nullptr;
}

bool undolastchange(UndoStore* st, Element** element, int* column) {
  if (!st) return false;
  UndoStep* s = st->redoPosition ? st->redoPosition : st->steps;
  // A branch that holds no change of its own stands for the step it branched from.
  for (int guard = 0; s && guard < 1000; ++guard) {
    if (!s->undone) {
      if (s->branch && s->entries.empty()) {
        s = s->branch;
        continue;
      }
      if (!s->elementAfter) return false;
      *element = s->elementAfter;
      *column = s->columnAfter;
      return true;
    }
    if (s->branch) {
      s = s->older;
      continue;
    }
    if (!s->elementBefore) return false;
    *element = s->elementBefore;
    *column = s->columnBefore;
    return true;
  }
  return false;
}

extern "C" int undocanredo(UndoStore* st) { return st && st->redoPosition ? 1 : 0; }

extern "C" int undochanged(UndoStore* st) {
  return st && st->openStep && !st->openStep->parserOnly && !st->redoPosition;
}

// ---- the store ------------------------------------------------------------------------------
UndoStore* undostore(Document* d) {
  if (d->undoStore) return d->undoStore;
  auto* st = static_cast<UndoStore*>(std::calloc(1, sizeof(UndoStore)));
  if (!st) return nullptr;
  st->document = d;
  st->recording = 1;
  d->undoStore = st;
  return st;
}

void undodeletestore(Document* d) {
  UndoStore* st = d->undoStore;
  if (!st) return;
  menusStale(d);
  while (st->steps) {
    UndoStep* s = st->steps;
    st->steps = s->older;
    freeStep(s);
  }
  std::free(st);
  d->undoStore = nullptr;
}

void undocheckpoint(UndoStore* st) {
  if (!st || !st->openStep || st->redoPosition) return;
  clearRecordedBits(st->openStep);
  if (!st->openStep->parserOnly) {
    Document* d = st->document;
    d->changeCount = std::abs(d->changeCount) + 1;
  }
  st->openStep = nullptr;
}

int undosteps(DocView* view, int n) {
  Document* d = view->document;
  UndoStore* st = d->undoStore;
  int couldUndo = undocanundo(st), couldRedo = undocanredo(st);

  if (st->openStep && st->redoPosition) {
    // Changes made after an undo without a checkpoint go, unkept.
    UndoStep* s = st->openStep;
    replay(view, [&] { return applyStep(view, s, true); });
    unlinkStep(st, s);
    freeStep(s);
  }
  undocheckpoint(st);

  int rc = 0;
  if (n > 0) {
    UndoStep* s = st->redoPosition ? st->redoPosition->older : st->steps;
    if (!s) {
      lexmsgn(view, st->redoPosition ? 65 : 58, 0, nullptr);
      return 1;
    }
    for (int i = 0; i < n && s; ++i, s = s->older) {
      rc = replay(view, [&] { return undoStep(view, s); });
      if (rc) return rc;
      st->redoPosition = s;
    }
    if (!st->redoPosition->older)
      lexmsgn(view, 62, 0, nullptr);
    else
      showCount(view, 63, 64, undoneFrom(st->redoPosition));
  } else if (n < 0) {
    if (!st->redoPosition) {
      lexmsgn(view, 59, 0, nullptr);
      return 1;
    }
    for (int i = 0; i < -n && st->redoPosition; ++i) {
      UndoStep* s = st->redoPosition;
      rc = replay(view, [&] { return redoStep(view, s); });
      if (rc) return rc;
      st->redoPosition = s->newer;
    }
    int left = undoneFrom(st->redoPosition);
    if (left == 0)
      lexmsgn(view, 66, 0, nullptr);
    else
      showCount(view, 67, 68, left);
  }
  if (couldUndo != undocanundo(st) || couldRedo != undocanredo(st)) menusStale(d);
  return 0;
}
