// Marks: the record, the document's list of marks, the elements' mark nodes, and how a mark
// follows its elements. Every element of a mark's range holds exactly one node of the mark.
#include "quiledit/mark.h"

#include "internal.h"
#include "hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Column 0 stands for a mark of whole elements, so code that moves a mark with columns must keep
// firstColumn at 1 or more.
bool hasColumns(const Mark* m) { return m->firstColumn > 0; }

// Adds at the head without looking for a node already there; callers clear the old range or ask
// hasNode first, which keeps one node per mark and element. False leaves the list as it was.
bool pushNode(Element* e, Mark* m) {
  if (!lexelementcoldtry(e)) return false;  // the list's head has its room before the node
  auto* n = static_cast<MarkNode*>(std::malloc(sizeof(MarkNode)));
  if (!n) return false;
  n->mark = m;
  n->next = e->markList;
  e->markList = n;
  return true;
}

bool hasNode(const Element* e, const Mark* m) {
  for (const MarkNode* n = e->markList; n; n = n->next)
    if (n->mark == m) return true;
  return false;
}

// Stops at the first match, relying on the rule of one node per mark. The list's head lives in the
// cold block, so an element without that block holds no mark.
void removeNode(Element* e, const Mark* m) {
  if (!e->cold) return;
  for (MarkNode** p = &e->cold->markList; *p; p = &(*p)->next)
    if ((*p)->mark == m) {
      MarkNode* n = *p;
      *p = n->next;
      std::free(n);
      return;
    }
}

// Removes the second and later node of every mark from an element's list.
void removeDuplicates(Element* e) {
  // The first node of each mark stays: a list A, B, A becomes A, B.
  for (MarkNode* n = e->markList; n; n = n->next)
    for (MarkNode** p = &n->next; *p;) {
      if ((*p)->mark == n->mark) {
        MarkNode* d = *p;
        *p = d->next;
        std::free(d);
      } else {
        p = &(*p)->next;
      }
    }
}

// The marks of an element at this moment: the loops below change the lists they walk.
std::vector<Mark*> marksOf(const Element* e) {
  std::vector<Mark*> out;
  for (const MarkNode* n = e->markList; n; n = n->next) out.push_back(n->mark);
  return out;
}

void freeViewList(Mark* m) {
  for (MarkViewNode* v = m->viewList; v;) {
    MarkViewNode* next = v->next;
    std::free(v);
    v = next;
  }
  m->viewList = nullptr;
}

// Compares addresses only and does not read `m`, so lexmarktrig can ask about a mark that an exit
// has already freed.
bool inDocumentList(const Document* d, const Mark* m) {
  for (const MarkNode* n = d->marks; n; n = n->next)
    if (n->mark == m) return true;
  return false;
}

// Takes a mark's node out of the document's list and returns it (none when it is not there).
MarkNode* unlinkFromDocument(Document* d, Mark* m) {
  MarkNode* before = nullptr;
  for (MarkNode** p = &d->marks; *p; before = *p, p = &(*p)->next)
    if ((*p)->mark == m) {
      MarkNode* n = *p;
      *p = n->next;
      // Named marks stand at the front of the list, so the node before the last named one is
      // itself named; with none before it, the next new mark goes to the head.
      if (d->lastNamedMark == n) d->lastNamedMark = before;
      return n;
    }
  return nullptr;
}

// Removes every node of the mark, not just the first: lexclearmark resets dirtyReported, so a mark
// can be queued again while an earlier report still waits. The mark itself is left alone.
void dropFromList(MarkNode** list, const Mark* m) {
  for (MarkNode** p = list; *p;) {
    if ((*p)->mark == m) {
      MarkNode* n = *p;
      *p = n->next;
      std::free(n);
    } else {
      p = &(*p)->next;
    }
  }
}

int textLength(const Element* e) { return static_cast<int>(e->text.length); }

// A view where marks decide what it shows counts again when a mark it shows or hides moves.
void markViewsStale(const Mark* m) {
  for (const MarkViewNode* v = m->viewList; v; v = v->next)
    if ((v->viewFlags & 0x03) && v->view) v->view->displayFlags &= ~0x04;
}

// Runs a mark exit command with the mark's name.
void runExit(DocView* view, const char* command, const char* name) {
  if (!command || allblnk(command) || !name) return;
  std::string line = std::string(command) + " " + name;
  lexhookrun(view, line.c_str());
}

}  // namespace

// Makes a mark, links it into the document's list and places it. A name starting with '#' is
// replaced by a generated one; a null name gives a nameless mark, which takes no number. Returns
// null, with nothing left linked, when storage runs out or the mark can't be placed.
extern "C" Mark* lexAddMark(DocView* view, const char* name, Element* first, int firstColumn,
                            Element* last, int lastColumn) {
  Document* d = view->document;
  auto* m = static_cast<Mark*>(std::calloc(1, sizeof(Mark)));
  auto* node = static_cast<MarkNode*>(std::malloc(sizeof(MarkNode)));
  if (!m || !node) {
    std::free(m);
    std::free(node);
    return nullptr;
  }
  if (name) {
    char numbered[24];
    if (name[0] == '#') {
      // With markCounter at 4 the mark becomes "#5", and the increment below gives it the number 5
      // to match.
      std::snprintf(numbered, sizeof numbered, "#%d", d->markCounter + 1);
      name = numbered;
    }
    m->name = lexstrdup(name);
    if (!m->name) {
      std::free(m);
      std::free(node);
      return nullptr;
    }
    m->number = static_cast<uint32_t>(++d->markCounter);
  }
  node->mark = m;
  // New marks go right after the last named one. Named marks thus form an unbroken front part in
  // order of creation, with numbered and nameless marks behind them, newest first; lexFindMark
  // depends on this.
  if (d->lastNamedMark) {
    node->next = d->lastNamedMark->next;
    d->lastNamedMark->next = node;
  } else {
    node->next = d->marks;
    d->marks = node;
  }
  if (m->name && m->name[0] != '#') d->lastNamedMark = node;
  if (!lexSetMark(view, m, first, firstColumn, last, lastColumn)) {
    lexFreeMark(d, m);
    return nullptr;
  }
  return m;
}

// Places or moves a mark over the range first to last, given in either order. Without `first` it
// marks the cursor position; without `last` it marks a single column. Returns 0 when there is no
// element to use or a node can't be allocated, and the mark then has no range.
extern "C" int lexSetMark(DocView* view, Mark* m, Element* first, int firstColumn, Element* last,
                          int lastColumn) {
  Document* d = view->document;
  // The old nodes must go while the old range is still recorded, or they would stay behind on
  // elements outside the new range.
  if (m->firstElement) lexclearmark(m);
  if (first && last) {
    if (lexelementnumber(d, last) < lexelementnumber(d, first)) {
      // Each column travels with its element: element 9 column 3 to element 4 column 7 becomes
      // element 4 column 7 to element 9 column 3.
      std::swap(first, last);
      std::swap(firstColumn, lastColumn);
    } else if (first == last && lastColumn < firstColumn) {
      std::swap(firstColumn, lastColumn);
    }
  }
  if (!first) {
    first = view->currentElement;
    firstColumn = view->cursorColumn;
    last = nullptr;
  }
  if (!first) return 0;
  if (!last) {
    last = first;
    lastColumn = firstColumn;
  }
  // The range is recorded before any node is pushed, so that lexclearmark can undo a half-finished
  // run; elements that have no node yet are simply passed over.
  m->firstElement = first;
  m->lastElement = last;
  m->firstColumn = static_cast<int16_t>(firstColumn);
  m->lastColumn = static_cast<int16_t>(lastColumn);
  m->dirtyReported = 0;
  markViewsStale(m);
  for (Element* e = first; e; e = e->next) {
    if (!pushNode(e, m)) {
      lexclearmark(m);
      return 0;
    }
    if (e == last) break;
  }
  return 1;
}

extern "C" Mark* lexFindMark(Document* d, const char* name) {
  if (!d || !name || !*name) return nullptr;
  // Numbered marks are compared by value, so "#007" finds mark 7; a lone "#" or trailing
  // characters after the digits find nothing.
  if (name[0] == '#') {
    if (!name[1]) return nullptr;
    char* end = nullptr;
    unsigned long number = std::strtoul(name + 1, &end, 10);
    if (*end) return nullptr;
    for (MarkNode* n = d->marks; n; n = n->next)
      if (n->mark->name && n->mark->name[0] == '#' && n->mark->number == number) return n->mark;
    return nullptr;
  }
  for (MarkNode* n = d->marks; n; n = n->next) {
    Mark* m = n->mark;
    // The first nameless or numbered mark ends the named part of the list, so no later entry can
    // match.
    if (!m->name || m->name[0] == '#') break;
    if (std::strcmp(m->name, name) == 0) return m;
  }
  return nullptr;
}

// Takes the mark off its elements but keeps the record, its name, its place in the document's list
// and its view nodes, so that lexSetMark can place it again.
extern "C" void lexclearmark(Mark* m) {
  if (m->firstElement) {
    markViewsStale(m);
    for (Element* e = m->firstElement; e; e = e->next) {
      removeNode(e, m);
      if (e == m->lastElement) break;
    }
  }
  m->firstElement = m->lastElement = nullptr;
  m->firstColumn = m->lastColumn = 0;
  m->dirtyReported = 0;
  for (MarkViewNode* v = m->viewList; v; v = v->next)
    if (v->viewFlags & 0x04) lexraise(v->view, REFRESH_ROWS);
}

extern "C" void lexFreeMark(Document* d, Mark* m) {
  if (!m) return;
  if (m->firstElement) lexclearmark(m);
  std::free(unlinkFromDocument(d, m));
  // A report waiting for a mark that is gone would reach freed storage.
  dropFromList(&d->dirtyMarks, m);
  std::free(m->name);
  freeViewList(m);
  std::free(m);
}

// Queues one report for lexmarktrig. The flag is set only once the node exists, so a change that
// found no memory is tried again at the next one.
extern "C" void lexmarkdirty(Document* d, Mark* m) {
  if (m->dirtyReported) return;
  auto* n = static_cast<MarkNode*>(std::malloc(sizeof(MarkNode)));
  if (!n) return;
  m->dirtyReported = 1;
  n->mark = m;
  n->next = d->dirtyMarks;
  d->dirtyMarks = n;
}

// Queues a deletion report. A nameless mark's own record is unlinked, cleared and queued, and
// lexmarktrig frees it later; for a named mark a copy is queued and the original stays as it is,
// for the caller to clear or free.
extern "C" void lexmarkdelete(Document* d, Mark* m) {
  if (!m->name) {
    // A nameless mark ends with its text: its record goes onto the deleted list.
    MarkNode* own = unlinkFromDocument(d, m);
    if (!own) return;  // already reported
    lexclearmark(m);
    dropFromList(&d->dirtyMarks, m);
    own->next = d->deletedMarks;
    d->deletedMarks = own;
    return;
  }
  auto* copy = static_cast<Mark*>(std::malloc(sizeof(Mark)));
  auto* n = static_cast<MarkNode*>(std::malloc(sizeof(MarkNode)));
  char* name = lexstrdup(m->name);
  if (!copy || !n || !name) {
    std::free(copy);
    std::free(n);
    std::free(name);
    return;
  }
  *copy = *m;
  // The copy needs its own name and no view nodes, because lexmarktrig frees both with the record
  // while the original still uses its own.
  copy->name = name;
  copy->viewList = nullptr;
  n->mark = copy;
  n->next = d->deletedMarks;
  d->deletedMarks = n;
}

// Runs the exits for queued changes, then for queued deletions. An exit may remove marks or end
// the view, so callers do this last, after their own walks over marks.
extern "C" void lexmarktrig(DocView* view) {
  if (!view || !view->document) return;
  Document* d = view->document;
  EditHandle handle{rp, view, d, d->workspace, 0, 0, 0};

  // The list is detached first, so reports queued by an exit start a new list. lexFreeMark can't
  // reach the detached nodes, which is why each one is checked against the document's list before
  // it is used.
  MarkNode* dirty = d->dirtyMarks;
  d->dirtyMarks = nullptr;
  while (dirty) {
    MarkNode* n = dirty;
    dirty = n->next;
    Mark* m = n->mark;
    std::free(n);
    if (!m->name) {
      // The mark's callback gets 0 for a change and 1 for a deletion.
      if (m->user1) m->user1(&handle, 0, m);
    } else {
      runExit(view, d->markDirtyExit, m->name);
    }
    if (!lexviewalive(view)) {
      // The exit ended the view and perhaps the document: nothing here may be touched.
      while (dirty) {
        MarkNode* next = dirty->next;
        std::free(dirty);
        dirty = next;
      }
      return;
    }
    // Reports of marks that the exit removed meanwhile go unprocessed.
    while (dirty && !inDocumentList(d, dirty->mark)) {
      MarkNode* next = dirty->next;
      std::free(dirty);
      dirty = next;
    }
  }

  MarkNode* deleted = d->deletedMarks;
  d->deletedMarks = nullptr;
  bool alive = true;
  while (deleted) {
    MarkNode* n = deleted;
    deleted = n->next;
    Mark* m = n->mark;
    // Once the view has ended no further exit runs, but the remaining records are still freed,
    // since this detached list is their only owner.
    if (alive) {
      if (!m->name) {
        if (m->user1) m->user1(&handle, 1, m);
      } else {
        runExit(view, d->markDeleteExit, m->name);
      }
      alive = lexviewalive(view);
    }
    std::free(m->name);
    freeViewList(m);
    std::free(m);
    std::free(n);
  }
}

// Call this once the new element is linked in behind `element`. The first `c` columns stay and the
// rest go to the next element. With c = 5, a mark on columns 8 to 12 becomes 3 to 7 there, while
// one on 3 to 8 runs from column 3 here to column 3 there and is reported as changed.
extern "C" void lexmarksplit(DocView* view, Element* element, int c) {
  Element* next = element->next;
  if (!next || !element->markList) return;
  Document* d = view->document;
  bool noRoom = false;
  for (Mark* m : marksOf(element)) {
    bool startsHere = m->firstElement == element, endsHere = m->lastElement == element;
    bool movedStart = startsHere && hasColumns(m) && m->firstColumn > c;
    bool movingEnd = endsHere && (!hasColumns(m) || m->lastColumn > c);
    // The next element needs a node when the start or end moves there, or when the range runs on
    // past this element.
    if ((movedStart || movingEnd || !endsHere) && !hasNode(next, m) && !pushNode(next, m)) {
      // No room for the new element's node: the mark stays on the element, within the text it
      // keeps, so that its ends are elements that hold it.
      noRoom = true;
      const auto within = [c](int16_t column) {
        // At least 1, since column 0 would turn the mark into one of whole elements. With c = 5,
        // columns 8 to 12 both become 5.
        return static_cast<int16_t>(std::min<int>(column, std::max(c, 1)));
      };
      if (movedStart) m->firstColumn = within(m->firstColumn);
      if (movingEnd && hasColumns(m)) m->lastColumn = within(m->lastColumn);
      lexmarkdirty(d, m);  // its text is no longer what it held
      continue;
    }
    if (movedStart) {
      m->firstElement = next;
      m->firstColumn = static_cast<int16_t>(m->firstColumn - c);
    }
    if (movingEnd) {
      m->lastElement = next;
      if (hasColumns(m)) m->lastColumn = static_cast<int16_t>(m->lastColumn - c);
    }
    bool onNext = movedStart || movingEnd || !endsHere;
    if (movedStart) {
      removeNode(element, m);
    } else if (onNext) {
      lexmarkdirty(d, m);  // text on both sides of the split
    }
  }
  removeDuplicates(element);
  removeDuplicates(next);
  if (noRoom) {
    const char* ins[] = {"LEXMARKSPLIT"};
    lexmsgn(view, 321, 1, ins);
  }
  lexmarktrig(view);
}

// Hands the marks of `next` to `element`, whose text was `length` columns long before the join:
// with length 10, column 3 becomes 13.
extern "C" void lexmarkjoin(DocView* view, Element* element, Element* next, int length) {
  if (!next || !next->markList) return;
  if (!lexelementcoldtry(element)) {
    // No room for the nodes on the element: the marks stay with the next element, and its
    // deletion moves them on as it does for any deleted element.
    const char* ins[] = {"LEXMARKJOIN"};
    lexmsgn(view, 321, 1, ins);
    return;
  }
  Document* d = view->document;
  for (MarkNode* n = next->markList; n; n = n->next) {
    Mark* m = n->mark;
    if (m->firstElement == next) {
      m->firstElement = element;
      if (hasColumns(m)) m->firstColumn = static_cast<int16_t>(m->firstColumn + length);
    } else {
      lexmarkdirty(d, m);
    }
    if (m->lastElement == next) {
      m->lastElement = element;
      if (hasColumns(m)) m->lastColumn = static_cast<int16_t>(m->lastColumn + length);
    }
  }
  if (MarkNode* moved = next->markList) {
    // The whole chain is hung on the end, which needs no new nodes and so can't fail halfway.
    // Marks that covered both elements now have two nodes here, until removeDuplicates drops one.
    MarkNode** tail = &lexelementcold(element)->markList;
    while (*tail) tail = &(*tail)->next;
    *tail = moved;
    next->markList = nullptr;
  }
  removeDuplicates(element);
  lexmarktrig(view);
}

// Adjusts marks after `n` columns from column `a` on were changed in place (kind 0), inserted
// (kind 1) or removed (other kinds). The text must already be in its new state, as the removal
// cases measure it.
extern "C" void lexmarkshift(DocView* view, Element* element, int a, int n, int kind) {
  if (n <= 0 || !element->markList) return;
  Document* d = view->document;
  const int f = a + n - 1;
  // A copy of the list is walked because nodes are removed on the way. Even marks reported as
  // deleted stay allocated until lexmarktrig runs at the end.
  for (Mark* m : marksOf(element)) {
    bool starts = m->firstElement == element, ends = m->lastElement == element;
    if (!hasColumns(m) || (!starts && !ends)) {
      lexmarkdirty(d, m);
      continue;
    }
    int fc = m->firstColumn, lc = m->lastColumn;
    bool dirty = false;
    if (starts && ends) {
      // Any overlap of the changed columns with the mark touches its text, also a change that
      // covers the whole mark.
      bool overlap = a <= lc && f >= fc;
      if (kind == 0) {
        dirty = overlap;
      } else if (kind == 1) {
        // For a mark on 5 to 8, inserting 2 columns at 5 moves it to 7 to 10 unreported; at 6 it
        // grows to 5 to 10 and is reported; at 9 it stays.
        dirty = fc < a && a <= lc;
        if (fc >= a) fc += n;
        if (lc >= a) lc += n;
      } else {
        dirty = overlap;
        // All of the mark's text is gone. A named mark is reported through a copy and stays
        // defined without a range, while lexmarkdelete clears a nameless one itself. The columns
        // must not be written back afterwards.
        if (fc >= a && lc <= f) {
          if (m->name) {
            lexmarkdelete(d, m);
            lexclearmark(m);
          } else {
            lexmarkdelete(d, m);
          }
          continue;
        }
        // Removing columns 3 to 6 from a mark on 5 to 10 leaves 3 to 6: the start falls back to
        // the cut and the end moves left by 4. Removing 8 to 12 instead leaves 5 to 7.
        if (fc > f) fc -= n;
        else if (fc >= a) fc = a;
        if (lc > f) lc -= n;
        else if (lc >= a) lc = a - 1;
      }
      m->firstColumn = static_cast<int16_t>(fc);
      m->lastColumn = static_cast<int16_t>(lc);
    } else if (starts) {
      if (kind == 0) {
        dirty = fc < a + n;
      } else if (kind == 1) {
        if (fc < a) dirty = true;
        else fc += n;
        m->firstColumn = static_cast<int16_t>(fc);
      } else {
        dirty = fc < a + n;
        if (fc >= a + n) {
          m->firstColumn = static_cast<int16_t>(fc - n);
        } else if (fc >= a) {
          if (textLength(element) < a) {
            // Nothing is left from the start on: the mark starts on the next element with text.
            Element* e = element;
            while (e != m->lastElement && e->next) {
              // The elements passed over leave the range, so their nodes go too. The walk ends at
              // the mark's last element even if that is empty.
              removeNode(e, m);
              e = e->next;
              if (textLength(e) > 0) break;
            }
            m->firstElement = e;
            m->firstColumn = 1;
          } else {
            m->firstColumn = static_cast<int16_t>(a);
          }
        }
      }
    } else {
      if (kind == 0) {
        dirty = lc >= a;
      } else if (kind == 1) {
        if (lc >= a) {
          lc += n;
          dirty = true;
        }
        m->lastColumn = static_cast<int16_t>(lc);
      } else {
        dirty = lc >= a;
        if (lc >= a + n) {
          m->lastColumn = static_cast<int16_t>(lc - n);
        } else if (lc >= a) {
          if (a == 1) {
            // Nothing is left up to the end: the mark ends on the previous element with text.
            Element* e = element;
            // Stops at the mark's first element and does not step onto the top sentinel.
            while (e != m->firstElement && e->prev && !(e->prev->flags & ELEM_TOP)) {
              removeNode(e, m);
              e = e->prev;
              if (textLength(e) > 0) break;
            }
            m->lastElement = e;
            m->lastColumn = static_cast<int16_t>(textLength(e));
          } else {
            m->lastColumn = static_cast<int16_t>(a - 1);
          }
        }
      }
    }
    if (dirty) lexmarkdirty(d, m);
  }
  lexmarktrig(view);
}

// Switches the view's emphasis bit off once no placed mark has a node with bit 0x01 for this view,
// and has the rows redrawn.
extern "C" void lexmarkemphasis(DocView* view) {
  if (!(view->viewFlags3 & 0x02)) return;
  for (MarkNode* n = view->document->marks; n; n = n->next) {
    if (!n->mark->firstElement) continue;
    for (MarkViewNode* v = n->mark->viewList; v; v = v->next)
      if (v->view == view && (v->viewFlags & 0x01)) return;
  }
  view->viewFlags3 &= ~0x02;
  lexraise(view, REFRESH_ROWS);
}

// Finds the mark's node for the view, or adds one with all flags clear; null when there is no
// memory.
MarkViewNode* lexmarkviewnode(Mark* m, DocView* view) {
  for (MarkViewNode* v = m->viewList; v; v = v->next)
    if (v->view == view) return v;
  auto* v = static_cast<MarkViewNode*>(std::calloc(1, sizeof(MarkViewNode)));
  if (!v) return nullptr;
  v->view = view;
  v->next = m->viewList;
  m->viewList = v;
  return v;
}

void lexfreemarks(Document* d) {
  while (d->marks) lexFreeMark(d, d->marks->mark);
  d->lastNamedMark = nullptr;
  for (MarkNode** list : {&d->dirtyMarks, &d->deletedMarks}) {
    // Nodes on the dirty list only point at marks, whereas the deleted list owns its records, so
    // only those are freed here.
    bool records = list == &d->deletedMarks;
    while (*list) {
      MarkNode* n = *list;
      *list = n->next;
      if (records) {
        std::free(n->mark->name);
        freeViewList(n->mark);
        std::free(n->mark);
      }
      std::free(n);
    }
  }
  // Numbering starts again, so the next generated name is "#1".
  d->markCounter = 0;
}
