// Elements: the pooled allocator, inserting and deleting elements, lazy numbering, finding an
// element by number and visibility in a view.
#include "internal.h"
#include "hooks.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VANT_LEAK_ROOTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANT_LEAK_ROOTS 1
#endif
#endif
#ifdef VANT_LEAK_ROOTS
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

static_assert(sizeof(Element) == 64, "the element record has no gaps");

namespace {
// Documents are changed by the window thread and by jobs that each hold their own document, so
// two threads may count at once: the kept counts below are taken under a lock.
std::mutex sideLock;

// The documents whose visible numbers are, for the view last counted, their element numbers
// (every element visible): an element's visible number is then counted from the runs rather
// than stored one by one. Written under sideLock, read without it: the scroll bar reads a
// number for each element it passes. A document that finds no free slot has its numbers stored.
constexpr size_t kAllVisibleSlots = 32;
std::atomic<Document*> allVisibleSlots[kAllVisibleSlots];
std::atomic<size_t> allVisibleCount{0};
std::atomic<uint64_t> allVisibleEpoch{0};  // another with every change of the slots
// Under sideLock; false when the document is to be all visible and no slot is free.
bool setAllVisible(Document* d, bool on) {
  std::atomic<Document*>* have = nullptr;
  std::atomic<Document*>* empty = nullptr;
  for (auto& slot : allVisibleSlots) {
    Document* in = slot.load(std::memory_order_relaxed);
    if (in == d) have = &slot;
    else if (!in && !empty) empty = &slot;
  }
  if (on && !have) {
    if (!empty) return false;
    empty->store(d, std::memory_order_release);
    allVisibleCount.fetch_add(1, std::memory_order_release);
    allVisibleEpoch.fetch_add(1, std::memory_order_release);
  } else if (!on && have) {
    allVisibleEpoch.fetch_add(1, std::memory_order_release);
    have->store(nullptr, std::memory_order_release);
    allVisibleCount.fetch_sub(1, std::memory_order_release);
  }
  return true;
}

// The last visible number a thread read from the runs: the element next to it, read while
// neither the slots nor that document's elements changed, has the next number (the scroll bar
// reads the elements it passes one after another).
struct LastVisibleNumber {
  const Element* element;
  Document* document;
  int32_t number;
  uint64_t epoch, stamp;
};
thread_local LastVisibleNumber lastVisibleNumber{};

// The count of each view, kept without a walk: the filters it was counted under, whether it
// found every element visible, and the elements inserted since whose visibility is not known
// yet (they are looked at when the count is next asked for, once a parser has given them their
// classes). A view's count holds while its displayFlags has 0x04. Under sideLock.
struct KeptCount {
  Document* document;
  uint32_t include, exclude;
  uint16_t flags;
  Element* current;
  bool allVisible;
  std::vector<Element*> inserted;
};
constexpr uint16_t kVisibilityFlags = VIEW_SHOWS | VIEW_MARKS | VIEW_SHOWCURRENT;
constexpr size_t kMostInserted = 64;  // more at once (a block, a paste) is counted again
std::unordered_map<DocView*, KeptCount>& keptCounts() {
  static auto* counts = new std::unordered_map<DocView*, KeptCount>;
  return *counts;
}
// The view whose visible numbers the elements of each document hold, when they are stored
// (its count found elements it does not show). Under sideLock.
std::unordered_map<Document*, DocView*>& storedNumbers() {
  static auto* numbered = new std::unordered_map<Document*, DocView*>;
  return *numbered;
}
KeptCount* keptOf(DocView* v) {
  auto it = keptCounts().find(v);
  return it == keptCounts().end() ? nullptr : &it->second;
}
KeptCount snapshot(DocView* v, bool allVisible) {
  const uint16_t flags = v->viewFlags & kVisibilityFlags;
  return {v->document, v->includeMask, v->excludeMask, flags,
          (flags & VIEW_SHOWCURRENT) ? v->currentElement : nullptr, allVisible, {}};
}
bool sameFilters(const KeptCount& k, DocView* v) {
  const uint16_t flags = v->viewFlags & kVisibilityFlags;
  return k.document == v->document && k.include == v->includeMask &&
         k.exclude == v->excludeMask && k.flags == flags &&
         k.current == ((flags & VIEW_SHOWCURRENT) ? v->currentElement : nullptr);
}
// A view whose count an insertion or a deletion can follow: it shows every class and neither
// marks nor the current element decide what it shows, and its last count found every element
// visible (its visible numbers are then the element numbers). Under sideLock.
KeptCount* followable(DocView* v) {
  if (!(v->displayFlags & 0x04) || v->includeMask != 0xFFFFFFFFu || v->excludeMask != 0 ||
      (v->viewFlags & (VIEW_MARKS | VIEW_SHOWCURRENT)))
    return nullptr;
  KeptCount* k = keptOf(v);
  return k && k->allVisible && sameFilters(*k, v) ? k : nullptr;
}

// Whether the view shows the element were its classes `classes`.
bool visibleAs(DocView* view, Element* e, uint32_t classes) {
  if ((view->viewFlags & VIEW_SHOWCURRENT) && e == view->currentElement) return true;
  if (!(classes & view->includeMask)) return false;
  if (classes & view->excludeMask) return false;
  if (lexisshow(e) && !(view->viewFlags & VIEW_SHOWS)) return false;
  if (view->viewFlags & VIEW_MARKS) {
    bool shown = false;
    for (MarkNode* n = e->markList; n; n = n->next)
      for (MarkViewNode* vn = n->mark->viewList; vn; vn = vn->next)
        if (vn->view == view) {
          if (vn->viewFlags & 0x02) return false;
          if (vn->viewFlags & 0x01) shown = true;
        }
    if (!shown) return false;
  }
  return true;
}

// The pool's blocks and free lists, for every document.
std::mutex poolLock;

void* (*coldAllocator)(size_t, size_t) = std::calloc;
}  // namespace

void lexsetcoldallocator(void* (*allocate)(size_t count, size_t size)) {
  coldAllocator = allocate ? allocate : std::calloc;
}

void lexvisiblenumbersgone(Document* d) {
  std::lock_guard<std::mutex> guard(sideLock);
  if (allVisibleCount.load(std::memory_order_relaxed)) setAllVisible(d, false);
  std::erase_if(keptCounts(), [d](const auto& kept) { return kept.second.document == d; });
  storedNumbers().erase(d);
}

void lexvisiblecountgone(DocView* v) {
  std::lock_guard<std::mutex> guard(sideLock);
  keptCounts().erase(v);
  for (auto it = storedNumbers().begin(); it != storedNumbers().end();)
    it = it->second == v ? storedNumbers().erase(it) : std::next(it);
}

ElementCold* lexelementcoldtry(Element* e) noexcept {
  if (!e->cold) e->cold = static_cast<ElementCold*>(coldAllocator(1, sizeof(ElementCold)));
  return e->cold;
}

ElementCold* lexelementcold(Element* e) {
  if (!lexelementcoldtry(e)) throw std::bad_alloc{};
  return e->cold;
}

int32_t lexvisiblenumberof(const Element* element) {
  // Only the element's own document is read: another thread may hold any other and change it.
  Document* d = allVisibleCount.load(std::memory_order_acquire)
                    ? lexrunsdocument(const_cast<Element*>(element))
                    : nullptr;
  if (d) {
    const uint64_t epoch = allVisibleEpoch.load(std::memory_order_acquire);
    LastVisibleNumber& last = lastVisibleNumber;
    if (last.element && last.document == d && last.epoch == epoch &&
        last.stamp == lexrunsstamp(d)) {
      // Only the remembered element is read: it is still in its document's list, whereas an
      // element the undo store keeps still names the element it followed.
      const int32_t step = element == last.element         ? 0
                           : element == last.element->next ? 1
                           : element == last.element->prev ? -1
                                                           : 2;
      if (step != 2) {
        last.element = element;
        return last.number += step;
      }
    }
    Element* e = const_cast<Element*>(element);
    for (auto& slot : allVisibleSlots)
      if (slot.load(std::memory_order_acquire) == d) {
        if (!lexrunsholds(d, e)) break;
        const int32_t n = lexelementnumber(d, e);
        last = {element, d, n, epoch, lexrunsstamp(d)};
        return n;
      }
  }
  return element->cold ? element->cold->visibleNumber : 0;
}

// ---------------------------------------------------------------------------------------------
// ElemNewList
// ---------------------------------------------------------------------------------------------
ElemNewList& ElemNewList::pool() {
  static ElemNewList* list = new ElemNewList;  // lives for the process, like the block
  return *list;
}

namespace {
// A block's nodes are mapped with their pages in place and zeroed by the system: a document
// built at once takes its memory in steps of a block rather than a page fault for every 4 KB.
// Blocks are cut from mappings of kBlocksAtOnce blocks, each on pages of its own (so that it
// can be unmapped alone): a LOAD then asks the system for memory a few dozen times rather than
// thousands, and waits less on the mapping lock the supply's helper holds while it fills pages.
constexpr size_t kNodeBytes = ElemNewList::N * sizeof(ElemNewList::Slot);
constexpr size_t kBlocksAtOnce = 32;
ElemNewList::Slot* mapNodes() {  // under the pool's lock
  static char* cut = nullptr;    // the blocks of the last mapping not handed out yet
  static size_t left = 0;
  static const size_t stride = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    const size_t p = page > 0 ? static_cast<size_t>(page) : 4096;
    return (kNodeBytes + p - 1) / p * p;
  }();
  if (!left) {
    cut = static_cast<char*>(mappedpages(stride * kBlocksAtOnce));
    if (cut) left = kBlocksAtOnce;
  }
  void* p;
  if (left) {
    p = cut;
    cut += stride;
    --left;
  } else {
    p = mappedpages(kNodeBytes);  // memory is short: one block, if that much is there
  }
  if (!p) return nullptr;
#ifdef VANT_LEAK_ROOTS
  // The leak checker scans only the heap: the texts and lists the elements point to would
  // look lost while their elements live here.
  __lsan_register_root_region(p, kNodeBytes);
#endif
  return static_cast<ElemNewList::Slot*>(p);
}

void unmapNodes(ElemNewList::Slot* nodes) {
#ifdef VANT_LEAK_ROOTS
  __lsan_unregister_root_region(nodes, kNodeBytes);
#endif
  ::munmap(nodes, kNodeBytes);
}
}  // namespace

ElemNewList::Block* ElemNewList::createBlock() {
  auto* b = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!b) throw NoMemoryLeft{};
  b->nodes = mapNodes();
  if (!b->nodes) {
    std::free(b);
    throw NoMemoryLeft{};
  }
  try {
    byAddress_.emplace(reinterpret_cast<const char*>(b->nodes), b);
  } catch (const std::bad_alloc&) {
    unmapNodes(b->nodes);
    std::free(b);
    throw NoMemoryLeft{};
  }
  // Free nodes are chained through their first word, in slot order.
  for (int i = 0; i < N; ++i) b->nodes[i].node.next = i + 1 < N ? &b->nodes[i + 1].node : nullptr;
  b->freeHead = &b->nodes[0].node;
  if (!first_)
    first_ = b;
  else
    last_->next = b;
  last_ = b;
  openBlock(b);
  return b;
}

ElemNewList::Block* ElemNewList::blockOf(const Element* node) const {
  const auto* p = reinterpret_cast<const char*>(node);
  if (lastFound_) {
    const auto* nodes = reinterpret_cast<const char*>(lastFound_->nodes);
    if (p >= nodes && p < nodes + N * sizeof(Slot)) return lastFound_;
  }
  auto at = byAddress_.upper_bound(p);
  if (at == byAddress_.begin()) return nullptr;
  --at;
  if (p >= at->first + N * sizeof(Slot)) return nullptr;
  return lastFound_ = at->second;
}

bool ElemNewList::holds(const Element* node) const {
  std::lock_guard<std::mutex> guard(poolLock);
  Block* b = blockOf(node);
  if (!b) return false;
  size_t offset = static_cast<size_t>(reinterpret_cast<const char*>(node) -
                                      reinterpret_cast<const char*>(b->nodes));
  return offset % sizeof(Slot) == offsetof(Slot, node);
}

void ElemNewList::openBlock(Block* b) {
  if (b->open) return;
  b->open = true;
  b->prevOpen = nullptr;
  b->nextOpen = open_;
  if (open_) open_->prevOpen = b;
  open_ = b;
}

void ElemNewList::closeBlock(Block* b) {
  if (!b->open) return;
  b->open = false;
  if (b->prevOpen)
    b->prevOpen->nextOpen = b->nextOpen;
  else
    open_ = b->nextOpen;
  if (b->nextOpen) b->nextOpen->prevOpen = b->prevOpen;
  b->nextOpen = b->prevOpen = nullptr;
}

// Any block with a free node will do: which one is never seen outside the pool.
void ElemNewList::findBlock() {
  current_ = open_ ? open_ : createBlock();
}

Element* ElemNewList::get() {
  std::lock_guard<std::mutex> guard(poolLock);
  try {
    if (!current_ || !current_->freeHead) findBlock();
  } catch (const NoMemoryLeft&) {
    return nullptr;
  }
  Element* e = current_->freeHead;
  current_->freeHead = e->next;
  e->next = nullptr;
  current_->used++;
  if (!current_->freeHead) closeBlock(current_);
  return e;
}

int ElemNewList::take(Element** out, int n) {
  std::lock_guard<std::mutex> guard(poolLock);
  int taken = 0;
  try {
    while (taken < n) {
      if (!current_ || !current_->freeHead) findBlock();
      Element* e = current_->freeHead;
      current_->freeHead = e->next;
      e->next = nullptr;
      current_->used++;
      if (!current_->freeHead) closeBlock(current_);
      out[taken++] = e;
    }
  } catch (const NoMemoryLeft&) {
    // What was taken is given; the next asks again and meets the shortage itself.
  }
  return taken;
}

void ElemNewList::free(Element* node) {
  if (!node) return;
  std::lock_guard<std::mutex> guard(poolLock);
  giveLocked(node);
}

void ElemNewList::give(Element* const* nodes, int n) {
  std::lock_guard<std::mutex> guard(poolLock);
  for (int i = 0; i < n; ++i)
    if (nodes[i]) giveLocked(nodes[i]);
}

void ElemNewList::giveLocked(Element* node) {
  Slot* slot = slotOf(node);
  Block* b = blockOf(node);
  if (!b) return;
  std::free(node->cold);
  std::memset(static_cast<void*>(node), 0, sizeof(Element));
  slot->run = nullptr;
  node->next = b->freeHead;
  b->freeHead = node;
  b->used--;
  openBlock(b);
  if (!current_ || !current_->freeHead) current_ = b;
}

void ElemNewList::compact() {
  std::lock_guard<std::mutex> guard(poolLock);
  if (!first_) return;
  // Every empty block after the first goes.
  Block* prev = first_;
  Block* b = first_->next;
  while (b) {
    Block* next = b->next;
    if (b->used == 0) {
      prev->next = next;
      if (last_ == b) last_ = prev;
      if (current_ == b) current_ = nullptr;
      if (lastFound_ == b) lastFound_ = nullptr;
      closeBlock(b);
      byAddress_.erase(reinterpret_cast<const char*>(b->nodes));
      unmapNodes(b->nodes);
      std::free(b);
    } else {
      prev = b;
    }
    b = next;
  }
  // A current block that went is replaced lazily: get() finds one when it needs a node, so
  // that compaction never makes a new block.
}

int ElemNewList::blockCount() const {
  std::lock_guard<std::mutex> guard(poolLock);
  int n = 0;
  for (Block* b = first_; b; b = b->next) ++n;
  return n;
}

int ElemNewList::usedCount() const {
  std::lock_guard<std::mutex> guard(poolLock);
  int n = 0;
  for (Block* b = first_; b; b = b->next) n += b->used;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------
void lexnumberstale(Document* d) {
  d->docOptions2 &= ~DOC2_NUMBERED;
  d->docOptions3 &= ~DOC3_TEXTNUMBERED;
  for (DocView* v = d->views; v; v = v->next) v->displayFlags &= ~0x04;
}

// An element was linked in: a view whose count can follow looks at it when the count is next
// asked for; every other view's count is taken again.
static void visibleinserted(Document* d, Element* e) {
  {
    std::lock_guard<std::mutex> guard(sideLock);
    for (DocView* v = d->views; v; v = v->next) {
      KeptCount* k = followable(v);
      if (k && !(e->flags & ELEM_TOP) && k->inserted.size() < kMostInserted)
        k->inserted.push_back(e);
      else
        v->displayFlags &= ~0x04;
    }
  }
  d->docOptions2 &= ~DOC2_NUMBERED;
  d->docOptions3 &= ~DOC3_TEXTNUMBERED;
}

// An element was unlinked. In a view whose count can follow, it was counted as visible unless
// it came in since the count.
static void visibledeleted(Document* d, Element* e) {
  {
    std::lock_guard<std::mutex> guard(sideLock);
    for (DocView* v = d->views; v; v = v->next) {
      KeptCount* k = followable(v);
      if (!k || (e->flags & ELEM_TOP)) {
        v->displayFlags &= ~0x04;
        continue;
      }
      auto it = std::find(k->inserted.begin(), k->inserted.end(), e);
      if (it != k->inserted.end())
        k->inserted.erase(it);
      else
        v->visibleCount--;
    }
  }
  d->docOptions2 &= ~DOC2_NUMBERED;
  d->docOptions3 &= ~DOC3_TEXTNUMBERED;
}

int lexstartcolumn(Document* d, Element* e) {
  return (d->textMode == 1 && e && e->text.length && e->text.data[0] == 0x1E) ? 2 : 1;
}

bool lexviewalive(DocView* view) {
  if (!view || !rp || !rp->currentDocument) return false;
  Document* d = rp->currentDocument;
  do {
    for (DocView* v = d->views; v; v = v->next)
      if (v == view) return true;
    d = d->next;
  } while (d && d != rp->currentDocument);
  return false;
}

bool lexdocalive(Document* document) {
  Document* first = rp ? rp->currentDocument : nullptr;
  if (!first || !document) return false;
  Document* d = first;
  do {
    if (d == document) return true;
    d = d->next;
  } while (d && d != first);
  return false;
}

std::vector<Document*> lexdocuments() {
  std::vector<Document*> out;
  Document* first = rp ? rp->currentDocument : nullptr;
  Document* d = first;
  while (d) {
    out.push_back(d);
    d = d->next;
    if (d == first) break;
  }
  return out;
}

void lexpendingcheck(DocView* view, bool take) {
  if (!view->checkpointElement) return;
  view->checkpointElement = nullptr;
  if (take && (view->document->docOptions & DOC_AUTOCHECK) && modelhooks.checkpoint)
    modelhooks.checkpoint(view);
}

int lexrunwithcurrent(DocView* view, Element* element, const char* command) {
  Element* saved = view->currentElement;
  view->currentElement = element;
  int rc = lexhookrun(view, command);
  if (!lexviewalive(view)) return -8;
  view->currentElement = saved;
  return rc;
}

static void freeMarkNodes(Element* e) {
  for (MarkNode* n = e->markList; n;) {
    MarkNode* next = n->next;
    std::free(n);
    n = next;
  }
  e->markList = nullptr;
}

void lexreleaseelem(Element* e) {
  lexstrfree(e->text);
  lexstrfree(e->fonts);
  std::free(e->prefixText);
  std::free(e->prefixEntry);
  freeMarkNodes(e);
}

extern "C" void lexdestroyelem(Element* e) {
  if (!e) return;
  lexreleaseelem(e);
  ElemNewList::pool().free(e);
}

static int elemWidth(DocView* v, const Element* e) {
  return (v->viewFlags & VIEW_EXPANDTABS) ? e->displayWidth : static_cast<int>(e->text.length);
}

// ---------------------------------------------------------------------------------------------
// Insertion
// ---------------------------------------------------------------------------------------------
// Links a new element into the document's list after `after` and counts it.
static void linkAfter(Document* d, Element* after, Element* e) {
  e->prev = after;
  e->next = after->next;
  if (after->next) after->next->prev = e;
  after->next = e;
  d->elementCount++;
  lexrunslinked(d, e);
}

extern "C" int lexinsert2(const char* text, DocView* view, Element* after, int force,
                          Element* element, int noUndo) {
  Document* d = view->document;
  if ((view->viewFlags & VIEW_READONLYFILE) || (!force && (view->viewFlags & VIEW_READONLY)))
    return -5;
  lexpendingcheck(view, true);

  bool created = element == nullptr;
  Element* e = element;
  if (created) {
    e = ElemNewList::pool().get();
    if (!e) return -8;
    e->classMask = 0x80000000u;
    if (!(view->includeMask & 0x80000000u) || (view->excludeMask & 0x80000000u))
      e->classMask = view->includeMask & ~view->excludeMask;
    if (rp && (rp->flags & ROOT_TRACE)) {
      char insert[64];
      std::snprintf(insert, sizeof insert, "%-.48s", text ? text : "");
      const char* ins[] = {insert};
      lexmsgn(view, 367, 1, ins);
    }
    e->defaultFont = '!';
  }

  bool isTop = false;
  bool wasEmpty = false;
  struct Place {
    DocView* view;
    Element* current;
    int32_t position, column;
  };
  std::vector<Place> before;  // views' places while the document had no elements
  if (!d->top) {
    d->top = e;
    e->flags |= ELEM_TOP;
    e->next = e->prev = nullptr;
    isTop = true;
  } else {
    linkAfter(d, after, e);
    if (d->docOptions & DOC_NOELEMENTS) {
      wasEmpty = true;
      for (DocView* v = d->views; v; v = v->next) {
        before.push_back({v, v->currentElement, v->cursorPosition, v->cursorColumn});
        v->currentElement = e;
        v->cursorPosition = v->cursorColumn = 1;
      }
      d->docOptions &= ~DOC_NOELEMENTS;
    }
  }
  visibleinserted(d, e);
  if (d->undoStore && !noUndo) undorecordinsert(view, e);

  int rc = 0;
  if (created) {
    lexnewelementtext = e;
    rc = lexputtext(text ? text : "", view, e, force, 1);
    lexnewelementtext = nullptr;
  }

  if (d->textMode == 1 && created && e->text.length && e->text.data[0] == 0x1E && !isTop)
    for (DocView* v = d->views; v; v = v->next)
      if (v->currentElement == e) v->cursorPosition = v->cursorColumn = 2;

  if (e->prev && e->next && (e->prev->flags & ELEM_INBLOCK) && (e->next->flags & ELEM_INBLOCK))
    e->flags |= ELEM_INBLOCK;

  if (created && rc >= 0) {
    if (!(d->docOptions3 & DOC3_AUTOPREFIX)) {
      e->prefixNumber = 0;
      std::free(e->prefixText);
      e->prefixText = nullptr;
      if (d->docOptions4 & DOC4_INSERTED) d->docOptions3 &= ~DOC3_PREFIXASCENDING;
      d->docOptions4 |= DOC4_INSERTED;
    } else if (lexPrefixInsert(view, e) < 0 || lexPrefixChange(d, e) < 0) {
      // No room for its prefix: the element goes again, as for any insertion that fails (a
      // caller takes a result below 0 for nothing inserted).
      rc = -8;
    }
  }

  if (!isTop && rc >= 0 && after && after->markList) {
    for (MarkNode* n = after->markList; n; n = n->next) {
      Mark* m = n->mark;
      if (m->lastElement == after) continue;
      auto* node = lexelementcoldtry(e) ? static_cast<MarkNode*>(std::malloc(sizeof(MarkNode)))
                                        : nullptr;
      if (!node) {
        rc = -8;
        freeMarkNodes(e);
        break;
      }
      node->mark = m;
      node->next = e->markList;
      e->markList = node;
      if (!m->dirtyReported) lexmarkdirty(d, m);
    }
    lexmarktrig(view);
  }

  if (rc < 0) {
    if (!isTop) {
      lexrunsunlinking(d, e);
      if (e->prev) e->prev->next = e->next;
      if (e->next) e->next->prev = e->prev;
      d->elementCount--;
      if (wasEmpty) {
        d->docOptions |= DOC_NOELEMENTS;
        for (const Place& p : before) {
          p.view->currentElement = p.current;
          p.view->cursorPosition = p.position;
          p.view->cursorColumn = p.column;
        }
      }
      lexnumberstale(d);
    } else {
      d->top = nullptr;
    }
    if (created) lexdestroyelem(e);
    return rc;
  }
  if (!e->next) d->bottom = e;
  if (!isTop && d->undoStore && !noUndo)
    undorecordcursor(view, e, lexstartcolumn(d, e) == 2 ? 2 : 1);

  if (d->creatingCommand && !isTop) {
    int crc = lexrunwithcurrent(view, e, d->creatingCommand);
    if (crc == -8 && !lexviewalive(view)) return -8;
    if (crc < 0) return crc;
  }
  lexraise(view, REFRESH_VIEW);
  return rc;
}

// A line read into a document (LOAD) is a new element after `after`, as lexinsert2 with noUndo
// makes it. Where nothing of what an insertion can set off applies (no checkpoint, block, mark,
// parser, CREATING command, prefix numbering, limit or trace), the element is made here without
// the insertion's general steps; otherwise lexinsert2 makes it.
int lexinsertread(DocView* view, Element* after, const char* text, size_t length,
                  ReadStore* store, bool mayHoldTab) {
  Document* d = view->document;
  const bool plain =
      after && d->top && !(d->docOptions & DOC_NOELEMENTS) && !view->checkpointElement &&
      !(view->viewFlags & (VIEW_READONLY | VIEW_READONLYFILE)) &&
      !(after->flags & ELEM_INBLOCK) && !after->markList && !d->creatingCommand &&
      (!d->parserName || allblnk(d->parserName) || (d->docOptions & DOC_PARSING)) &&
      !(d->docOptions3 & DOC3_AUTOPREFIX) && d->textMode == 0 &&
      length <= static_cast<size_t>(std::min<int>(d->textLimit, LEX_TEXTMAX)) &&
      !(rp && (rp->flags & ROOT_TRACE));
  if (!plain) {
    const std::string whole(text, length);  // the insertion takes a text ended by a NUL
    return lexinsert2(whole.c_str(), view, after, 0, nullptr, 1);
  }
  Element* e = store ? store->node() : ElemNewList::pool().get();
  if (!e) return -8;
  e->classMask = 0x80000000u;
  if (!(view->includeMask & 0x80000000u) || (view->excludeMask & 0x80000000u))
    e->classMask = view->includeMask & ~view->excludeMask;
  e->defaultFont = '!';
  if (length && !(store ? spanassign(e->text, text, length, store->span())
                        : lexstrassignnew(e->text, text, length))) {
    ElemNewList::pool().free(e);
    return -8;
  }
  linkAfter(d, after, e);
  lexnumberstale(d);
  if (static_cast<int>(length) > d->longestText) d->longestText = static_cast<int>(length);
  int rc = 0;
  if (mayHoldTab) {
    rc = tabwidth(d, e);  // -8: the line is in, its width reads as its length
  } else {
    e->flags3 &= ~ELEM3_TABS;
    e->displayWidth = static_cast<int32_t>(length);
  }
  for (DocView* v = d->views; v; v = v->next) {
    int w = elemWidth(v, e);
    if (w > v->widestLine && isvisible(v, e)) v->widestLine = w;
  }
  if (!e->next) d->bottom = e;
  if (d->docOptions4 & DOC4_INSERTED) d->docOptions3 &= ~DOC3_PREFIXASCENDING;
  d->docOptions4 |= DOC4_INSERTED;
  lexraise(view, REFRESH_VIEW);
  return rc;
}

extern "C" int lexinsert(const char* text, DocView* view, Element* after) {
  return lexinsert2(text, view, after, 0, nullptr, 0);
}

// A prefix number stored; false, with the out-of-storage message, when it finds no room.
static bool storePrefixNumber(DocView* view, Element* e, uint32_t n) {
  if (n && !lexelementcoldtry(e)) {
    const char* ins[] = {"LEXPREFIXINSERT"};
    lexmsgn(view, 321, 1, ins);
    return false;
  }
  e->prefixNumber = n;
  return true;
}

extern "C" int lexPrefixInsert(DocView* view, Element* element) {
  Document* d = view->document;
  if (!(d->docOptions3 & DOC3_AUTOPREFIX)) return 0;
  d->docOptions4 |= DOC4_PREFIXNUMBERED;
  if (d->prefixModulus == 1) return 0;
  uint32_t prev = 0;
  for (Element* p = element->prev; p && !(p->flags & ELEM_TOP); p = p->prev)
    if (!lexisshow(p)) {
      prev = p->prefixNumber;
      break;
    }
  const uint32_t limit = static_cast<uint32_t>(d->prefixModulus) - 1;
  for (Element* e = element; e; e = e->next) {
    if (lexisshow(e)) continue;
    uint32_t want = prev + 1;
    if (e != element && e->prefixNumber == want) {
      lexraise(view, REFRESH_VIEW);
      return 0;
    }
    if (want >= limit) break;
    if (!storePrefixNumber(view, e, want)) return -8;
    prev = want;
    if (!e->next) {
      lexraise(view, REFRESH_VIEW);
      return 0;
    }
  }
  // The numbers ran out: renumber the whole document with a step that fits.
  uint32_t step = 100;
  while (step && static_cast<uint32_t>(d->elementCount) * step >= limit) step /= 2;
  if (step) {
    uint32_t n = 0;
    for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next)
      if (!lexisshow(e) && !storePrefixNumber(view, e, n += step)) return -8;
    lexraise(view, REFRESH_VIEW);
  } else {
    lexmsgn(view, 449, 0, nullptr);
    d->docOptions3 &= ~(DOC3_AUTOPREFIX | DOC3_PREFIXASCENDING);
  }
  return 0;
}

extern "C" int lexPrefixChange(Document* d, Element* element) {
  if (!(d->docOptions3 & DOC3_AUTOPREFIX)) return 0;
  if (!d->prefixDefaultText) {
    std::free(element->prefixText);
    element->prefixText = nullptr;
  } else if (element->prefixText &&
             std::strlen(element->prefixText) == std::strlen(d->prefixDefaultText)) {
    std::strcpy(element->prefixText, d->prefixDefaultText);
  } else {
    char* copy = lexelementcoldtry(element) ? lexstrdup(d->prefixDefaultText) : nullptr;
    if (!copy) {
      const char* ins[] = {"LEXPREFIXCHANGE"};
      lexmsgn(d->views, 321, 1, ins);
      return -8;
    }
    std::free(element->prefixText);
    element->prefixText = copy;
  }
  lexraise(d->views, REFRESH_CURSOR);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Deletion
// ---------------------------------------------------------------------------------------------
extern "C" int lexscra(DocView* view, Element* element, int undoReplay) {
  if (!element) return -1;
  Document* d = view->document;
  lexpendingcheck(view, true);
  if (d->deletingCommand) {
    int rc = lexrunwithcurrent(view, element, d->deletingCommand);
    if (!lexviewalive(view)) return -8;
    if (rc < 0) return rc;
  }
  if (element->lsUser) return -10;
  if (element->markList) {
    // Deleting a nameless mark takes its node out of this list: step on first.
    for (MarkNode *n = element->markList, *next; n; n = next) {
      next = n->next;
      Mark* m = n->mark;
      if (m->firstElement == element && m->lastElement == element)
        lexmarkdelete(d, m);
      else
        lexmarkdirty(d, m);
    }
    lexmarktrig(view);
  }
  if (modelhooks.removeMessages) modelhooks.removeMessages(view, element);
  return qlEleScrap(view, element, undoReplay);
}

static void removePendingDelete(Document* d, Element* e) {
  for (ElementNode** p = &d->pendingDeletes; *p; p = &(*p)->next)
    if ((*p)->element == e) {
      ElementNode* n = *p;
      *p = n->next;
      std::free(n);
      break;
    }
  e->flags2 &= ~ELEM2_PENDDELETE;
}

static int textLength(const Element* e) { return static_cast<int>(e->text.length); }

// A mark end moves over elements until one with text (the end's column is its length).
static void moveMarkEnds(Element* e, Mark* m) {
  bool first = m->firstElement == e, last = m->lastElement == e;
  if (first && last) {
    m->firstElement = m->lastElement = nullptr;
    m->firstColumn = m->lastColumn = 0;
    return;
  }
  if (first) {
    Element* n = e->next;
    if (m->firstColumn > 0)
      while (n && n != m->lastElement && textLength(n) == 0) n = n->next;
    m->firstElement = n;
    if (m->firstColumn > 0) m->firstColumn = 1;
  }
  if (last) {
    Element* p = e->prev;
    if (m->firstColumn > 0) {
      while (p && p != m->firstElement && !(p->flags & ELEM_TOP) && textLength(p) == 0)
        p = p->prev;
      m->lastColumn = static_cast<int16_t>(p ? textLength(p) : 0);
    }
    m->lastElement = p;
  }
}

extern "C" int qlEleScrap(DocView* view, Element* element, int undoReplay) {
  if (!element) return -1;
  Document* d = view->document;
  lexpendingcheck(view, undoReplay == 0);

  for (DocView* v = d->views; v; v = v->next)
    if (isvisible(v, element) && elemWidth(v, element) == v->widestLine) v->viewFlags3 |= 0x01;

  if (element->flags2 & ELEM2_PENDDELETE) removePendingDelete(d, element);

  if (element->flags & ELEM_INBLOCK && rp && rp->blockDocument == d) {
    if (rp->blockFirst == element && rp->blockLast == element) {
      rp->blockType = 0;
      rp->blockDocument = nullptr;
      rp->blockFirst = rp->blockLast = nullptr;
    } else if (rp->blockFirst == element) {
      rp->blockFirst = element->next;
      if (rp->blockType == 3) rp->blockFirstColumn = 1;
    } else if (rp->blockLast == element) {
      rp->blockLast = element->prev;
      if (rp->blockType == 3) rp->blockLastColumn = textLength(element->prev);
    }
  }

  if (element->flags & ELEM_PEND_DEL && element->next && !(element->next->flags & ELEM_PEND_DEL))
    lextrig("DEL", view, element->next);
  if (element->flags & (ELEM_PEND_CH | ELEM_PEND_DEL | ELEM_PEND_PR)) lexdrop(d, element);

  for (MarkNode* n = element->markList; n;) {
    MarkNode* next = n->next;
    moveMarkEnds(element, n->mark);
    std::free(n);
    n = next;
  }
  element->markList = nullptr;

  element->flags &= ~(ELEM_INBLOCK | ELEM_PEND_CH);
  Element* replacement;
  int result;
  if (element->next) {
    replacement = element->next;
    result = 0;
  } else if (element->prev) {
    replacement = element->prev;
    result = 1;
    if (replacement == d->top) d->docOptions |= DOC_NOELEMENTS;
  } else {
    replacement = nullptr;
    result = 2;
    d->top = nullptr;
    d->docOptions |= DOC_NOELEMENTS;
  }
  if (!(element->flags & ELEM_TOP)) {
    lexrunsunlinking(d, element);
    d->elementCount--;
  }
  if (element->prev) element->prev->next = element->next;
  if (element->next)
    element->next->prev = element->prev;
  else
    d->bottom = element->prev;

  if (rp && (rp->flags & ROOT_TRACE)) {
    char insert[64];
    std::snprintf(insert, sizeof insert, "%.50s", lexstrc(element->text));
    const char* ins[] = {insert};
    lexmsgn(view, 160, 1, ins);
    std::snprintf(insert, sizeof insert, "%.50s", lexstrc(element->fonts));
    lexmsgn(view, 161, 1, ins);
  }

  std::free(element->prefixEntry);
  element->prefixEntry = nullptr;
  Element* gone = element;
  if (!d->undoStore) {
    lexdestroyelem(element);
  } else if (!undoReplay) {
    // The store puts the element back after the one it followed: prev stays.
    element->next = nullptr;
    undorecorddelete(view, element);
  }

  if (modelhooks.forgetFoundElement) modelhooks.forgetFoundElement(d, gone);

  Element* current = replacement;
  for (DocView* v = d->views; v; v = v->next) {
    if (v->currentElement == gone) {
      v->currentElement = current;
      v->cursorPosition = v->cursorColumn = lexstartcolumn(d, current);
    }
    if (v->savedElement == gone) {
      v->savedElement = current;
      v->savedColumn = lexstartcolumn(d, current);
    }
    if (v->checkpointElement == gone) v->checkpointElement = nullptr;
  }
  if (d->parserName && !allblnk(d->parserName) && !(d->docOptions & DOC_PARSING) && current &&
      !(current->flags & ELEM_PEND_DEL))
    lextrig("DEL", view, current);

  lexraise(view, REFRESH_VIEW);
  visibledeleted(d, gone);
  if (current && d->undoStore && !undoReplay)
    undorecordcursor(view, current, lexstartcolumn(d, current));
  return result;
}

extern "C" void lexclearelem(DocView* view, Element* e) {
  Document* d = view->document;
  if (d->symbolList) {
    char raw[2501];
    int n = lexrawtext(view, e, raw, sizeof raw);
    if (n >= 0 && (static_cast<uint32_t>(n) != e->text.length ||
                   std::memcmp(raw, lexstrc(e->text), n) != 0))
      lexstrassign(e->text, raw, n);
  }
  lexstrfree(e->fonts);
  e->defaultFont = '!';
  lexsetclass(d, e, 0x80000000u);
  e->formatStamp = 0;
  e->trueNumber = e->trueStep = e->formatLevel = 0;
  e->flags4 = 0;
}

extern "C" int CheckElement(DocView* view, Element* element) {
  if (!element) return 1;
  if (!view || !view->document) return 0;
  return lexrunsholds(view->document, element) ? 1 : 0;
}

extern "C" void lexshowchanged(Document* d, Element* e) {
  if (!d || !e) return;
  lexrunsshowchanged(d, e);
  d->docOptions3 &= ~DOC3_TEXTNUMBERED;
  // A view that hides show elements counts again, unless the element came in since its count
  // and is looked at then.
  std::lock_guard<std::mutex> guard(sideLock);
  for (DocView* v = d->views; v; v = v->next) {
    if (!(v->displayFlags & 0x04) || (v->viewFlags & VIEW_SHOWS)) continue;
    KeptCount* k = keptOf(v);
    if (!k || std::find(k->inserted.begin(), k->inserted.end(), e) == k->inserted.end())
      v->displayFlags &= ~0x04;
  }
}

extern "C" void lexclasschanged(Document* d, Element* e, uint32_t oldClasses) {
  if (!d || !e || e->classMask == oldClasses || (e->flags & ELEM_TOP)) return;
  // Only a view that the change shows the element to or hides it from counts again: a parser
  // that classes every line leaves a view counted again once, or not at all.
  for (DocView* v = d->views; v; v = v->next)
    if ((v->displayFlags & 0x04) && visibleAs(v, e, oldClasses) != visibleAs(v, e, e->classMask))
      v->displayFlags &= ~0x04;
}

extern "C" void lexsetclass(Document* d, Element* e, uint32_t classes) {
  if (!e) return;
  const uint32_t old = e->classMask;
  e->classMask = classes;
  lexclasschanged(d, e, old);
}

// ---------------------------------------------------------------------------------------------
// Numbering and lookup
// ---------------------------------------------------------------------------------------------
extern "C" void number_elements(Document* d) {
  if (d->docOptions2 & DOC2_NUMBERED) return;
  int32_t n = 0;
  if (d->top) {
    d->top->number = 0;
    for (Element* e = d->top->next; e; e = e->next) e->number = ++n;
  }
  d->elementCount = n;
  d->docOptions2 |= DOC2_NUMBERED;
}

extern "C" void number_text_elements(Document* d) {
  if (d->docOptions3 & DOC3_TEXTNUMBERED) return;
  int32_t n = 0;
  if (d->top)
    for (Element* e = d->top->next; e; e = e->next) {
      if (!lexisshow(e)) ++n;
      e->textNumber = n;
    }
  d->docOptions3 |= DOC3_TEXTNUMBERED;
}

extern "C" void number_visible_elements(DocView* view) {
  Document* d = view->document;
  if (view->displayFlags & 0x04) {
    // A count kept across insertions holds while the filters are those it was taken under and
    // every element inserted since is visible; its numbers are the element numbers, or those
    // stored for it unless another view's were stored since.
    std::lock_guard<std::mutex> guard(sideLock);
    KeptCount* k = keptOf(view);
    bool holds = k && sameFilters(*k, view);
    if (holds) {
      for (Element* e : k->inserted)
        if (!isvisible(view, e)) holds = false;
      if (holds) view->visibleCount += static_cast<int32_t>(k->inserted.size());
      k->inserted.clear();
    }
    if (holds) {
      if (k->allVisible) {
        holds = setAllVisible(d, true);
      } else {
        auto at = storedNumbers().find(d);
        holds = at != storedNumbers().end() && at->second == view;
        if (holds) setAllVisible(d, false);
      }
    }
    if (!holds) view->displayFlags &= ~0x04;
  }
  if (!(view->displayFlags & 0x04)) {
    // Mostly every element is visible: the visible numbers are then the element numbers and
    // need not be written into each element.
    int32_t n = 0, all = 0;
    if (d->top)
      for (Element* e = d->top->next; e; e = e->next, ++all)
        if (isvisible(view, e)) ++n;
    bool allVisible;
    {
      std::lock_guard<std::mutex> guard(sideLock);
      allVisible = n == all && setAllVisible(d, true);
      if (!allVisible) {
        setAllVisible(d, false);
        storedNumbers().erase(d);  // the numbers written below are no other view's
      }
    }
    bool stored = true;
    if (!allVisible) {
      n = 0;
      for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next)
        if (isvisible(view, e)) {
          ++n;
          // A number that finds no room is missing: the count is taken again next time.
          if (ElementCold* c = lexelementcoldtry(e)) c->visibleNumber = n;
          else stored = false;
        }
    }
    view->visibleCount = n;
    std::lock_guard<std::mutex> guard(sideLock);
    try {
      keptCounts().insert_or_assign(view, snapshot(view, allVisible));
      if (!allVisible) storedNumbers()[d] = view;
    } catch (const std::bad_alloc&) {
      stored = false;
    }
    if (stored) view->displayFlags |= 0x04;
  }
}

extern "C" int isvisible(DocView* view, Element* e) {
  if (!e) return 0;
  return visibleAs(view, e, e->classMask) ? 1 : 0;
}

extern "C" int isvis(DocView* view, Element* e) {
  if (view->viewFlags & VIEW_SHOWCURRENT) return 1;
  return isvisible(view, e);
}
