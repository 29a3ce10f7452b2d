// Elements: insertion and deletion, the current element of views, numbering, lookup by number,
// visibility and the element pool.
#include "editor_fixture.h"
#include "model/internal.h"
#include "quiledit/mark.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace editortest;

namespace {
class ElementTest : public EditorTest {};

// A second view of the document, as GOVIEW makes one (without a window).
DocView* secondView(Document* d) {
  EXPECT_EQ(initview(d, nullptr, "second", 0, nullptr, 0), 1);
  return d->views;
}
}  // namespace

TEST_F(ElementTest, FirstInsertBecomesCurrentInEveryViewLaterOnesInTheInsertingView) {
  DocView* v = make();
  Document* d = v->document;
  DocView* w = secondView(d);
  EXPECT_EQ(w->viewNum, 2u);
  EXPECT_EQ(w->currentElement, d->top);  // copied from the first view

  ASSERT_EQ(insertLine(v, "first"), 0);
  Element* first = d->top->next;
  EXPECT_EQ(v->currentElement, first);
  EXPECT_EQ(w->currentElement, first);
  EXPECT_EQ(w->cursorColumn, 1);
  EXPECT_FALSE(d->docOptions & DOC_NOELEMENTS);
  EXPECT_EQ(d->elementCount, 1);

  ASSERT_EQ(insertLine(v, "second"), 0);
  EXPECT_EQ(text(v->currentElement), "second");
  EXPECT_EQ(w->currentElement, first);
  EXPECT_EQ(d->bottom, v->currentElement);
  EXPECT_EQ(v->refreshLevel, 4);
  EXPECT_EQ(first->classMask, 0x80000000u);
  EXPECT_EQ(first->defaultFont, '!');
}

TEST_F(ElementTest, InsertTakesTheViewsClassFilterAndRefusesReadOnly) {
  DocView* v = make({"a"});
  Document* d = v->document;
  v->includeMask = 0x20000000u;
  v->excludeMask = 0;
  ASSERT_EQ(insertLine(v, "b"), 0);
  EXPECT_EQ(v->currentElement->classMask, 0x20000000u);

  v->viewFlags |= VIEW_READONLY;
  EXPECT_EQ(lexinsert("c", v, d->bottom), -5);
  EXPECT_EQ(lexinsert2("c", v, d->bottom, 1, nullptr, 0), 0);  // forced through
  v->viewFlags = static_cast<uint16_t>((v->viewFlags & ~VIEW_READONLY) | VIEW_READONLYFILE);
  EXPECT_EQ(lexinsert2("d", v, d->bottom, 1, nullptr, 0), -5);  // a read-only file refuses all
  EXPECT_EQ(lines(d), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ElementTest, DeletionResultsAndTheReplacementElement) {
  DocView* v = make({"a", "b", "c"});
  Document* d = v->document;
  DocView* w = secondView(d);
  Element* b = elementAt(d, 2);
  v->currentElement = b;
  w->currentElement = d->bottom;
  w->cursorColumn = 3;

  EXPECT_EQ(lexscra(v, b, 0), 0);  // it had a next element, which takes its place
  EXPECT_EQ(text(v->currentElement), "c");
  EXPECT_EQ(v->cursorColumn, 1);
  EXPECT_EQ(lines(d), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(d->elementCount, 2);

  EXPECT_EQ(lexscra(v, d->bottom, 0), 1);  // the last: the previous element takes its place
  EXPECT_EQ(text(v->currentElement), "a");
  EXPECT_EQ(text(w->currentElement), "a");
  EXPECT_EQ(w->cursorColumn, 1);
  EXPECT_EQ(text(d->bottom), "a");

  EXPECT_EQ(lexscra(v, d->bottom, 0), 1);
  EXPECT_TRUE(d->docOptions & DOC_NOELEMENTS);
  EXPECT_EQ(v->currentElement, d->top);
  EXPECT_EQ(d->elementCount, 0);

  EXPECT_EQ(qlEleScrap(v, d->top, 0), 2);  // the only element left
  EXPECT_EQ(d->top, nullptr);
  EXPECT_EQ(v->currentElement, nullptr);
  EXPECT_EQ(lexscra(v, nullptr, 0), -1);
  EXPECT_EQ(qlEleScrap(v, nullptr, 0), -1);
}

TEST_F(ElementTest, AnElementAnExtensionHoldsIsNotDeleted) {
  DocView* v = make({"a", "b"});
  Element* a = elementAt(v->document, 1);
  a->lsUser = 42;
  EXPECT_EQ(lexscra(v, a, 0), -10);
  EXPECT_EQ(lines(v->document), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ElementTest, InsertAfterAnElementInsideAMarkJoinsTheMark) {
  DocView* v = make({"1", "2", "3", "4"});
  Document* d = v->document;
  Element* e2 = elementAt(d, 2);
  Element* e3 = elementAt(d, 3);
  // A mark over elements 2 and 3, put together by hand as the mark module does.
  Mark m{};
  m.firstElement = e2;
  m.lastElement = e3;
  for (Element* e : {e2, e3}) {
    auto* n = static_cast<MarkNode*>(std::malloc(sizeof(MarkNode)));
    n->next = e->markList;
    n->mark = &m;
    e->markList = n;
  }
  ASSERT_EQ(lexinsert("2a", v, e2), 0);
  Element* inside = e2->next;
  ASSERT_NE(inside->markList, nullptr);
  EXPECT_EQ(inside->markList->mark, &m);
  EXPECT_EQ(m.dirtyReported, 1u);
  ASSERT_EQ(lexinsert("3a", v, e3), 0);  // after the mark's last element: not in it
  EXPECT_EQ(e3->next->markList, nullptr);

  // Deleting the mark's first element moves its start on; its last moves the end back.
  EXPECT_EQ(qlEleScrap(v, e2, 0), 0);
  EXPECT_EQ(m.firstElement, inside);
  EXPECT_EQ(qlEleScrap(v, e3, 0), 0);
  EXPECT_EQ(m.lastElement, inside);
  EXPECT_EQ(qlEleScrap(v, inside, 0), 0);
  EXPECT_EQ(m.firstElement, nullptr);
  EXPECT_EQ(m.lastElement, nullptr);
  for (MarkNode* n = d->dirtyMarks; n;) {
    MarkNode* next = n->next;
    std::free(n);
    n = next;
  }
  d->dirtyMarks = nullptr;
}

TEST_F(ElementTest, GetElementFindsByNumberAndClampsToTheEnds) {
  DocView* v = make({"a", "b", "c", "d"});
  Document* d = v->document;
  struct Case {
    int number;
    const char* text;
  } cases[] = {{1, "a"}, {3, "c"}, {4, "d"}, {5, "d"}, {1000, "d"}, {0, "(Empty)"}, {-3, "(Empty)"}};
  for (const auto& c : cases) {
    for (int from : {1, 4}) {
      v->currentElement = elementAt(d, from);  // the walk starts at the current element
      EXPECT_EQ(text(lexGetElement(d, c.number)), c.text) << c.number << " from " << from;
    }
  }
}

TEST_F(ElementTest, NumbersFollowChangesInTheMiddleOfALargeDocument) {
  DocView* v = make();
  Document* d = v->document;
  std::vector<Element*> elems;
  Element* after = d->top;
  for (int i = 1; i <= 100000; ++i) {
    ASSERT_EQ(lexinsert(std::to_string(i).c_str(), v, after), 0);
    after = after->next;
    elems.push_back(after);
  }
  EXPECT_EQ(text(lexGetElement(d, 99999)), "99999");
  number_elements(d);
  EXPECT_TRUE(d->docOptions2 & DOC2_NUMBERED);
  // Insert after 50000, delete 70000: numbers after them move, numbers before stay.
  ASSERT_EQ(lexinsert("new", v, elems[49999]), 0);
  EXPECT_FALSE(d->docOptions2 & DOC2_NUMBERED);
  ASSERT_EQ(lexscra(v, elems[69999], 0), 0);
  EXPECT_EQ(text(lexGetElement(d, 50000)), "50000");
  EXPECT_EQ(text(lexGetElement(d, 50001)), "new");
  EXPECT_EQ(text(lexGetElement(d, 50002)), "50001");
  EXPECT_EQ(text(lexGetElement(d, 70000)), "69999");
  EXPECT_EQ(text(lexGetElement(d, 70001)), "70001");
  EXPECT_EQ(text(lexGetElement(d, 100000)), "100000");
  EXPECT_EQ(d->elementCount, 100000);
  // A lookup by number leaves the numbering stale; renumbering agrees with every lookup.
  EXPECT_FALSE(d->docOptions2 & DOC2_NUMBERED);
  number_elements(d);
  int n = 0;
  for (Element* e = d->top->next; e; e = e->next) {
    ASSERT_EQ(e->number, ++n);
    ASSERT_EQ(lexelementnumber(d, e), n);
  }
}

TEST_F(ElementTest, VisibleNumbersOfAViewThatShowsEverythingFollowEdits) {
  DocView* v = make({"a", "b", "c"});
  Document* d = v->document;
  DocView* w = make({"x", "y"});
  Document* e = w->document;
  v->includeMask = w->includeMask = 0xFFFFFFFFu;
  number_visible_elements(v);
  number_visible_elements(w);
  EXPECT_EQ(v->visibleCount, 3);
  EXPECT_EQ(elementAt(d, 3)->visibleNumber, 3);
  EXPECT_EQ(elementAt(e, 2)->visibleNumber, 2);  // each document keeps its own numbers
  // An insertion at the front: the next numbering counts it.
  ASSERT_EQ(lexinsert("new", v, d->top), 0);
  number_visible_elements(v);
  EXPECT_EQ(v->visibleCount, 4);
  EXPECT_EQ(elementAt(d, 4)->visibleNumber, 4);
  EXPECT_EQ(elementAt(d, 1)->visibleNumber, 1);
  // A filter: the hidden element is not counted; then everything shown again.
  elementAt(d, 2)->classMask = 0x40000000u;
  v->includeMask = 0x80000000u;
  v->displayFlags &= ~0x04;
  number_visible_elements(v);
  EXPECT_EQ(v->visibleCount, 3);
  EXPECT_EQ(elementAt(d, 3)->visibleNumber, 2);
  EXPECT_EQ(elementAt(d, 4)->visibleNumber, 3);
  v->includeMask = 0xFFFFFFFFu;
  v->displayFlags &= ~0x04;
  number_visible_elements(v);
  EXPECT_EQ(elementAt(d, 3)->visibleNumber, 3);
  EXPECT_EQ(elementAt(e, 1)->visibleNumber, 1);

  // Read one after another, forwards and back, across edits between the reads.
  for (int i = 0; i < 1200; ++i) ASSERT_EQ(lexinsert("more", v, d->bottom), 0);
  number_visible_elements(v);
  auto walk = [&](const char* step) {
    int n = 0;
    for (Element* p = d->top->next; p; p = p->next) ASSERT_EQ(p->visibleNumber, ++n) << step;
    ASSERT_EQ(n, v->visibleCount) << step;
    for (Element* p = d->bottom; p; p = p->prev, --n) ASSERT_EQ(p->visibleNumber, n) << step;
    EXPECT_EQ(d->top->visibleNumber, 0) << step;
  };
  walk("whole");
  Element* before = elementAt(d, 599);
  EXPECT_EQ(before->visibleNumber, 599);
  ASSERT_EQ(lexinsert("in", v, before), 0);
  EXPECT_EQ(before->next->visibleNumber, 600);
  number_visible_elements(v);
  walk("inserted");
  // An element unlinked as the undo store keeps one: it still names the element it followed,
  // but is no longer numbered from the document's list.
  Element* gone = before->next;
  lexrunsunlinking(d, gone);
  before->next = gone->next;
  gone->next->prev = before;
  d->elementCount--;
  gone->next = nullptr;
  EXPECT_EQ(before->visibleNumber, 599);
  EXPECT_NE(gone->visibleNumber, 600);
  v->displayFlags &= ~0x04;  // unlinked by hand: the count is not told
  number_visible_elements(v);
  walk("deleted");
  lexdestroyelem(gone);
}

// The window thread reads the visible numbers of its document while a job's thread, holding
// another document, inserts and deletes there: a number is found in its own document alone,
// and the other's runs are neither read nor made again from the window thread.
TEST_F(ElementTest, AVisibleNumberReadsNoOtherDocumentThatAnotherThreadEdits) {
  DocView* held = make({"held"});
  for (int i = 0; i < 600; ++i) ASSERT_EQ(lexinsert("more", held, held->document->bottom), 0);
  DocView* v = make({"a"});
  Document* d = v->document;
  for (int i = 0; i < 600; ++i) ASSERT_EQ(lexinsert("line", v, d->bottom), 0);
  number_visible_elements(held);  // its slot comes before this document's
  number_visible_elements(v);
  std::vector<Element*> mine;
  for (Element* e = d->top->next; e; e = e->next) mine.push_back(e);

  std::atomic<bool> done{false};
  std::thread job([&] {
    Document* h = held->document;
    for (int i = 0; i < 4000; ++i) {
      Element* at = h->top->next;
      for (int k = i % 500; k > 0 && at->next; --k) at = at->next;
      if (lexinsert("in", held, at) == 0) lexscra(held, at->next, 0);
    }
    done = true;
  });
  int rounds = 0;
  while (!done || rounds == 0) {
    // Every other element: none is the neighbour of the one read before.
    for (size_t i = static_cast<size_t>(rounds % 2); i < mine.size(); i += 2)
      ASSERT_EQ(mine[i]->visibleNumber, static_cast<int32_t>(i + 1));
    ++rounds;
  }
  job.join();
  number_visible_elements(held);
  EXPECT_EQ(held->visibleCount, 601);
}

TEST_F(ElementTest, TextAndVisibleNumbersSkipShowElementsAndHiddenClasses) {
  DocView* v = make({"a", "msg", "b", "c"});
  Document* d = v->document;
  elementAt(d, 2)->flags2 |= ELEM2_SHOWMSG;
  elementAt(d, 4)->classMask = 0x40000000u;
  v->includeMask = 0x80000000u;
  number_text_elements(d);
  EXPECT_EQ(elementAt(d, 1)->textNumber, 1);
  EXPECT_EQ(elementAt(d, 2)->textNumber, 1);  // carries the last text element's number
  EXPECT_EQ(elementAt(d, 3)->textNumber, 2);
  number_visible_elements(v);
  EXPECT_EQ(v->visibleCount, 2);  // the message and the other class are hidden
  EXPECT_EQ(elementAt(d, 3)->visibleNumber, 2);
  EXPECT_TRUE(v->displayFlags & 0x04);

  struct Case {
    uint16_t flags;
    int element;
    int visible;
  } cases[] = {{0, 1, 1}, {0, 2, 0}, {VIEW_SHOWS, 2, 1}, {0, 4, 0}, {VIEW_SHOWCURRENT, 4, 1}};
  for (const auto& c : cases) {
    v->viewFlags = c.flags;
    v->currentElement = elementAt(d, 4);
    EXPECT_EQ(isvisible(v, elementAt(d, c.element)), c.visible) << c.flags << " " << c.element;
  }
  v->viewFlags = VIEW_SHOWCURRENT;
  EXPECT_EQ(isvis(v, elementAt(d, 2)), 1);
  v->viewFlags = 0;
  EXPECT_EQ(isvis(v, elementAt(d, 2)), 0);
}

TEST_F(ElementTest, CheckElementKnowsTheDocumentsElements) {
  DocView* v = make({"a"});
  DocView* other = make({"b"});
  EXPECT_EQ(CheckElement(v, nullptr), 1);
  EXPECT_EQ(CheckElement(v, v->document->top), 1);
  EXPECT_EQ(CheckElement(v, elementAt(v->document, 1)), 1);
  EXPECT_EQ(CheckElement(v, elementAt(other->document, 1)), 0);
  // Pointers that name no element of the pool are answered without being read.
  int local = 0;
  EXPECT_EQ(CheckElement(v, reinterpret_cast<Element*>(&local)), 0);
  auto* inside = reinterpret_cast<Element*>(reinterpret_cast<char*>(elementAt(v->document, 1)) + 8);
  EXPECT_EQ(CheckElement(v, inside), 0);
  // An element that was deleted, while its node is free in the pool and once its block is gone.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(lexinsert("x", other, other->document->top), 0);
  Element* gone = elementAt(other->document, 1);
  ASSERT_GE(qlEleScrap(other, gone, 0), 0);
  EXPECT_EQ(CheckElement(other, gone), 0);
  EXPECT_EQ(CheckElement(other, elementAt(other->document, 1)), 1);
}

TEST_F(ElementTest, PoolGrowsByBlocksAndCompactionGivesEmptyBlocksBack) {
  ElemNewList& pool = ElemNewList::pool();
  pool.compact();
  DocView* v = make();
  Document* d = v->document;
  int blocks = pool.blockCount();
  int used = pool.usedCount();
  // Fill what is free in the blocks there are, then one more block's worth.
  int room = blocks * ElemNewList::N - used;
  for (int i = 0; i < room; ++i) ASSERT_EQ(lexinsert("x", v, d->top), 0);
  EXPECT_EQ(pool.blockCount(), blocks);
  for (int i = 0; i < ElemNewList::N; ++i) ASSERT_EQ(lexinsert("y", v, d->bottom), 0);
  EXPECT_EQ(pool.blockCount(), blocks + 1);
  EXPECT_EQ(pool.usedCount(), used + room + ElemNewList::N);
  // Deleting the 500 elements of the new block lets the next compaction free it.
  for (int i = 0; i < ElemNewList::N; ++i) ASSERT_GE(qlEleScrap(v, d->bottom, 0), 0);
  EXPECT_EQ(pool.blockCount(), blocks + 1);
  editortimer();  // the timer runs the compaction step
  EXPECT_EQ(pool.blockCount(), blocks);
  ASSERT_EQ(lexinsert("z", v, d->bottom), 0);
  EXPECT_EQ(text(d->bottom), "z");

  // A node freed in a full block is taken again before any new block is made.
  for (int i = 0; i < ElemNewList::N; ++i) ASSERT_EQ(lexinsert("y", v, d->bottom), 0);
  blocks = pool.blockCount();
  used = pool.usedCount();
  room = blocks * ElemNewList::N - used;
  for (int i = 0; i < room; ++i) ASSERT_EQ(lexinsert("w", v, d->bottom), 0);
  ASSERT_EQ(pool.usedCount(), blocks * ElemNewList::N);
  ASSERT_GE(qlEleScrap(v, elementAt(d, 3), 0), 0);
  ASSERT_EQ(lexinsert("again", v, d->top), 0);
  EXPECT_EQ(pool.blockCount(), blocks);
  EXPECT_EQ(pool.usedCount(), blocks * ElemNewList::N);
}

TEST_F(ElementTest, AnInsertRefusedByTheTextLimitLeavesTheDocumentAsItWas) {
  std::string tooLong(3000, 'x');
  for (bool empty : {true, false}) {
    DocView* v = empty ? make() : make({"a", "b"});
    Document* d = v->document;
    DocView* w = secondView(d);
    Element* current = v->currentElement;
    Element* otherCurrent = w->currentElement;
    int32_t count = d->elementCount;
    uint8_t options = d->docOptions;
    int used = ElemNewList::pool().usedCount();
    EXPECT_EQ(lexinsert(tooLong.c_str(), v, d->bottom), -6) << empty;
    EXPECT_EQ(d->elementCount, count);
    EXPECT_EQ(d->docOptions & DOC_NOELEMENTS, options & DOC_NOELEMENTS);
    EXPECT_EQ(v->currentElement, current);
    EXPECT_EQ(w->currentElement, otherCurrent);
    EXPECT_EQ(d->bottom->next, nullptr);
    EXPECT_EQ(ElemNewList::pool().usedCount(), used);  // the node went back to the pool
    std::vector<std::string> expected;
    if (!empty) expected = {"a", "b"};
    EXPECT_EQ(lines(d), expected);
  }
}

// Two documents edited at once on two threads, as two jobs that each hold their own document:
// the pool, the texts' shared chunks and the fields kept beside the records are shared by all
// documents and must come through whole.
TEST_F(ElementTest, TwoDocumentsEditedOnTwoThreadsAtOnceKeepTheirElements) {
  constexpr int kSteps = 20000;
  DocView* views[2] = {make({"a"}), make({"b"})};
  auto edit = [](DocView* v, char letter) {
    Document* d = v->document;
    for (int i = 0; i < kSteps; ++i) {
      std::string text(static_cast<size_t>(1 + i % 40), letter);
      if (lexinsert2(text.c_str(), v, d->top, 0, nullptr, 1) != 0) return;
      Element* e = d->top->next;
      e->formatLevel = i + 1;
      if (i % 3 == 0) lexputtext((text + text + text).c_str(), v, e, 0, 1);  // grows: moves
      if (i % 2 == 1) qlEleScrap(v, d->top->next->next, 0);
      if (i % 500 == 0) ElemNewList::pool().holds(e);
    }
  };
  std::thread other(edit, views[1], 'b');
  edit(views[0], 'a');
  other.join();
  for (int k = 0; k < 2; ++k) {
    Document* d = views[k]->document;
    const char letter = k ? 'b' : 'a';
    int count = 0;
    for (Element* e = d->top->next; e; e = e->next, ++count) {
      ASSERT_GT(e->text.length, 0u) << k;
      EXPECT_EQ(std::string(lexstrc(e->text), e->text.length),
                std::string(e->text.length, letter)) << k << " " << count;
      ASSERT_EQ(CheckElement(views[k], e), 1) << k << " " << count;
      if (e->next) { EXPECT_GT(e->formatLevel, e->next->formatLevel) << k << " " << count; }
    }
    EXPECT_EQ(count, d->elementCount) << k;
    EXPECT_EQ(count, kSteps / 2 + 1) << k;
  }
}

// The rarely set fields live beside the record: they read 0 until set, keep what is stored
// whatever is set beside them, follow the text for the display width, and a node that goes
// back to the pool and comes out again has none of them.
TEST_F(ElementTest, RarelySetFieldsReadAndStoreAsFields) {
  DocView* v = make({"plain", "with\ttab"});
  Document* d = v->document;
  Element* e = elementAt(d, 1);
  EXPECT_EQ(e->cold, nullptr);  // a plain line has none
  EXPECT_EQ(e->lsUser, 0u);
  EXPECT_EQ(e->flags4, 0u);
  EXPECT_EQ(static_cast<MarkNode*>(e->markList), nullptr);
  EXPECT_EQ(static_cast<char*>(e->prefixText), nullptr);
  EXPECT_EQ(e->displayWidth, 5);
  e->flags4 = 0;  // storing 0 makes nothing
  EXPECT_EQ(e->cold, nullptr);

  e->flags4 |= 0x05u;
  e->flags4 &= ~0x01u;
  e->trueNumber = -7;
  e->trueStep += 3;
  e->prefixNumber = 1200;
  e->formatLevel = 2;
  e->formatStamp = 9;
  e->oldLineNumber = 4;
  e->lsUser = 0xFFFFFFFFu;
  e->prefixText = lexstrdup("00010");
  EXPECT_EQ(e->flags4, 0x04u);
  EXPECT_EQ(e->trueNumber, -7);
  EXPECT_EQ(e->trueStep, 3);
  EXPECT_EQ(e->prefixNumber, 1200u);
  EXPECT_EQ(e->formatLevel, 2);
  EXPECT_EQ(e->formatStamp, 9u);
  EXPECT_EQ(e->oldLineNumber, 4);
  EXPECT_EQ(e->lsUser, 0xFFFFFFFFu);
  EXPECT_STREQ(e->prefixText, "00010");
  EXPECT_EQ(elementAt(d, 2)->flags4, 0u);  // the next element's are its own

  // The width is the text length unless tabs make it differ.
  Element* t = elementAt(d, 2);
  v->viewFlags |= VIEW_EXPANDTABS;
  tabwidth(d, t);
  EXPECT_EQ(t->displayWidth, 11);
  ASSERT_EQ(lexsettext("no tab now", v, t), 0);
  EXPECT_EQ(t->displayWidth, 10);
  ASSERT_EQ(lexsettext("a\tb", v, e), 0);
  EXPECT_EQ(e->displayWidth, 9);
  EXPECT_EQ(e->trueNumber, -7);  // a text change keeps the other fields

  e->lsUser = 0;
  ASSERT_EQ(lexscra(v, e, 0), 0);
  ASSERT_EQ(insertLine(v, "again"), 0);
  Element* n = v->currentElement;
  EXPECT_EQ(n->cold, nullptr);
  EXPECT_EQ(n->trueNumber, 0);
  EXPECT_EQ(static_cast<char*>(n->prefixText), nullptr);
}

// The first store into an element's rarely set fields when no memory is left for their block:
// each call answers as it does for any shortage of memory, throws nothing through its C
// interface, leaks nothing (the leak checker sees the rest) and leaves the document whole.
TEST_F(ElementTest, ARarelySetFieldWithoutMemoryAnswersOutOfStorage) {
  struct NoColdBlocks {
    NoColdBlocks() {
      lexsetcoldallocator([](size_t, size_t) -> void* { return nullptr; });
    }
    ~NoColdBlocks() { lexsetcoldallocator(nullptr); }
  };
  DocView* v = make({"one", "two", "three", "a\tb"});
  Document* d = v->document;
  Element* marked = elementAt(d, 1);
  Mark* inside = lexAddMark(v, "inside", marked, 0, elementAt(d, 2), 0);  // made with memory
  ASSERT_NE(inside, nullptr);
  const struct {
    const char* name;
    std::function<int()> call;
    int result;
  } cases[] = {
      {"a mark's first element", [&] {
         Mark* m = lexAddMark(v, "m", elementAt(d, 3), 0, elementAt(d, 3), 0);
         return m ? 1 : 0;
       }, 0},
      {"an insertion inside a mark", [&] { return lexinsert("new", v, marked); }, -8},
      {"a width that tabs make", [&] {
         Element* e = elementAt(d, 4);
         std::free(e->cold);  // as before its width was first stored
         e->cold = nullptr;
         int rc = tabwidth(d, e);
         EXPECT_EQ(e->displayWidth, 3);  // read as the length meanwhile
         return rc;
       }, -8},
      {"a prefix number", [&] {
         d->docOptions3 |= DOC3_AUTOPREFIX;
         d->prefixModulus = 100000;
         int rc = lexPrefixInsert(v, elementAt(d, 3));
         d->docOptions3 &= ~DOC3_AUTOPREFIX;
         return rc;
       }, -8},
      {"a prefix text", [&] {
         d->docOptions3 |= DOC3_AUTOPREFIX;
         d->prefixDefaultText = lexstrdup("00000");
         int rc = lexPrefixChange(d, elementAt(d, 3));
         std::free(d->prefixDefaultText);
         d->prefixDefaultText = nullptr;
         d->docOptions3 &= ~DOC3_AUTOPREFIX;
         return rc;
       }, -8},
      {"a visible number", [&] {
         v->excludeMask = 0x40000000u;
         elementAt(d, 2)->classMask = 0x40000000u;
         number_visible_elements(v);
         EXPECT_FALSE(v->displayFlags & 0x04);  // counted again once there is room
         return static_cast<int>(v->visibleCount);
       }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int rc = 0;
    {
      NoColdBlocks shortage;
      EXPECT_NO_THROW(rc = c.call());
    }
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(lines(d), (std::vector<std::string>{"one", "two", "three", "a\tb"}));
    EXPECT_EQ(d->elementCount, 4);
  }
  EXPECT_EQ(elementAt(d, 3)->cold, nullptr);
  // With memory again the fields are stored.
  number_visible_elements(v);
  EXPECT_TRUE(v->displayFlags & 0x04);
  EXPECT_EQ(elementAt(d, 3)->visibleNumber, 2);
  EXPECT_EQ(tabwidth(d, elementAt(d, 4)), 0);
  EXPECT_EQ(elementAt(d, 4)->displayWidth, 9);
}
