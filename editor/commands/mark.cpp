// MARK: creates, moves, finds and clears named marks and sets a view's properties of a mark
// (included, excluded, shown in its own font).
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/setquery/setquery.h"
#include "commands/tables.h"
#include "screen/screen.h"
#include "quiledit/mark.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The level only ever rises, so a step that asks for a weaker refresh does not cancel a stronger
// one already pending.
void raise(DocView* v, uint8_t level) {
  if (v->refreshLevel < level) v->refreshLevel = level;
}

std::string cut(const char* s, size_t n) {
  std::string t = s;
  if (t.size() > n) t.resize(n);
  return t;
}

// The 1 goes straight back as the command's result, which keeps a missing mark apart from the 3
// that findMark gives for a mark without an element.
int noSuchMark(DocView* view, const char* name) {
  std::string n = cut(name, 50);
  const char* ins[] = {n.c_str()};
  lexmsgn(view, 189, 1, ins);
  return 1;
}

int outOfStorage(DocView* view) {
  const char* ins[] = {"QLMARK"};
  lexmsgn(view, 321, 1, ins);
  return -8;
}

// A bad value of a MARK subcommand: message 175 with the value, the command and what it wants.
int badValue(DocView* view, const char* value, const char* command, int expected) {
  std::string want = lexgetm(expected);
  const char* ins[] = {value, command, want.c_str()};
  lexmsgn(view, 175, 3, ins);
  rp->windowFlags |= WIN_FAILUREREPORTED;
  return -2;
}

// Reads first element, first column, last element and last column in that order: "5 3 8 10" runs
// from element 5, column 3, to element 8, column 10. An element number of 0 leaves that end
// without an element. The result is 0 for a new mark and 2 when an existing one was changed.
int setMark(DocView* view, const char* name, char* rest) {
  Document* d = view->document;
  long numbers[4] = {0, 0, 0, 0};
  for (long& n : numbers) {
    char word[40];
    lexpars(rest, 'W', word);
    n = std::atoi(word);
  }
  // A fifth word refuses the command here, before a mark is looked up or changed.
  if (!allblnk(rest)) return -3;
  Element* first = numbers[0] ? lexGetElement(d, static_cast<int32_t>(numbers[0])) : nullptr;
  Element* last = nullptr;
  if (numbers[2]) {
    // The walk to the last element starts from the first one.
    DocView* fv = d->views;
    Element* saved = fv->currentElement;
    if (first) fv->currentElement = first;
    last = lexGetElement(d, static_cast<int32_t>(numbers[2]));
    // The borrowed current element is put back at once, so that setting a mark does not move that
    // view's cursor.
    fv->currentElement = saved;
  }
  int fc = static_cast<int>(numbers[1]), lc = static_cast<int>(numbers[3]);
  if (Mark* m = lexFindMark(d, name)) {
    if (!lexSetMark(view, m, first, fc, last, lc)) return outOfStorage(view);
    return 2;
  }
  if (!lexAddMark(view, name, first, fc, last, lc)) return outOfStorage(view);
  return 0;
}

int findMark(DocView* view, const char* name) {
  Mark* m = lexFindMark(view->document, name);
  if (!m) return noSuchMark(view, name);
  if (!m->firstElement) {
    std::string n = cut(name, 50);
    const char* ins[] = {n.c_str()};
    lexmsgn(view, 188, 1, ins);
    return 3;
  }
  Element* e = m->firstElement;
  // A mark without a usable first column puts the cursor in column 1, since columns count from 1.
  int column = m->firstColumn > 0 ? m->firstColumn : 1;
  // In this text mode the cursor must not rest on a byte of type 2, so it goes one column further:
  // column 4 becomes 5.
  if (view->document->textMode == 1 && lexelembytetype(e, column) == 2) ++column;
  view->currentElement = e;
  view->cursorColumn = view->cursorPosition = column;
  raise(view, 1);
  updatecursor(view);
  return 0;
}

int clearMark(DocView* view, const char* name) {
  Document* d = view->document;
  Mark* m = lexFindMark(d, name);
  if (!m) return noSuchMark(view, name);
  if (m->firstElement) lexmarkdelete(d, m);
  // The views that include the mark are gathered while its view list can still be walked. Their
  // emphasis is worked out again only after lexclearmark, and the mark itself is freed last
  // because the earlier steps still use it.
  std::vector<DocView*> shownIn;
  for (MarkViewNode* v = m->viewList; v; v = v->next)
    if (v->viewFlags & 0x01) shownIn.push_back(v->view);
  lexclearmark(m);
  for (DocView* v : shownIn) lexmarkemphasis(v);
  lexFreeMark(d, m);
  lexmarktrig(view);
  return 0;
}

// 1 on, 0 off, or -2 after a message.
int onOff(DocView* view, const char* word, int current, const char* command) {
  if (!std::strcmp(word, "ON")) return 1;
  if (!std::strcmp(word, "OFF")) return 0;
  // INVERSE depends on the state passed in: a current 1 gives 0 and a current 0 gives 1.
  if (!std::strcmp(word, "INVERSE")) return current ? 0 : 1;
  return badValue(view, word, command, 177);
}

int includeExclude(DocView* view, const char* name, char* rest, bool include) {
  Document* d = view->document;
  Mark* m = lexFindMark(d, name);
  if (!m) return noSuchMark(view, name);
  MarkViewNode* node = lexmarkviewnode(m, view);
  if (!node) return outOfStorage(view);
  // The two properties are separate bits of the same node, so a mark can be included and excluded
  // in one view, and changing one leaves the other alone.
  const uint32_t bit = include ? 0x01u : 0x02u;
  // A subcommand without a further word means ON.
  int on = 1;
  char word[40];
  lexpars(rest, 'W', word);
  if (*word) {
    on = onOff(view, word, (node->viewFlags & bit) != 0, include ? "MARK INCLUDE" : "MARK EXCLUDE");
    if (on < 0) return on;
  }
  if (on) node->viewFlags |= bit;
  else node->viewFlags &= ~bit;
  // Switching inclusion on only sets a flag in the view, while switching it off works the emphasis
  // out at once. Exclusion needs neither.
  if (include) {
    if (on) view->viewFlags3 |= 0x02;
    else lexmarkemphasis(view);
  }
  view->displayFlags &= ~0x04;  // the visible elements are counted again
  raise(view, 3);
  return 0;
}

int isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The font can be one character, three decimal digits, X with two or three hexadecimal digits, or
// a font class name. "A", "065" and "X41" all give 65. No word at all takes the font away.
int setFont(DocView* view, const char* name, char* rest) {
  Mark* m = lexFindMark(view->document, name);
  if (!m) return noSuchMark(view, name);
  MarkViewNode* node = lexmarkviewnode(m, view);
  if (!node) return outOfStorage(view);
  char word[40];
  lexpars(rest, 'W', word);
  if (!*word) {
    // Only the flag is cleared; the font byte keeps its old value and counts again only once
    // setFont sets both.
    node->viewFlags &= ~0x04u;
    raise(view, 3);
    return 0;
  }
  size_t n = std::strlen(word);
  int value = -1;
  if (n == 1) {
    // "0" is no font letter: refused as a bad item, without a message of its own.
    if (word[0] == '0') return -1;
    // A lone digit counts as a character and not as a number, so "5" gives 53.
    value = static_cast<unsigned char>(word[0]);
  } else if (n == 3 && word[0] >= '0' && word[0] <= '9' && word[1] >= '0' && word[1] <= '9' &&
             word[2] >= '0' && word[2] <= '9') {
    value = std::atoi(word);
  } else if ((word[0] == 'X' || word[0] == 'x') && (n == 3 || n == 4) && isHex(word[1]) &&
             isHex(word[2]) && (n == 3 || isHex(word[3]))) {
    value = static_cast<int>(std::strtol(word + 1, nullptr, 16));
  } else {
    // A word that is no class name leaves the value at -1, which the range check below refuses.
    int k = keywordlookup(KW_FONTCLASSES, word, kKeywordCounts[KW_FONTCLASSES]);
    if (k >= 0) value = fontval[k];
  }
  // The font is kept in one byte and 0 is not allowed, so "000", "256" and "X1FF" (511) are all
  // refused before the node changes.
  if (value < 1 || value > 255) return badValue(view, word, "MARK SETFONT", 40);
  node->viewFlags |= 0x04u;
  node->font = static_cast<uint8_t>(value);
  raise(view, 3);
  return 0;
}

}  // namespace

extern "C" int qlmark(DocView* view, char* parameters) {
  if (view->document->docOptions & DOC_NOELEMENTS) return -1;
  // The words are taken off a private copy, because parsing uses up the text and the caller's
  // string must stay whole. The copy belongs to this function, and the subcommand functions never
  // free it.
  char* work = lexstrdup(parameters ? parameters : "");
  if (!work) return outOfStorage(view);
  char sub[40], name[40];
  lexpars(work, 'W', sub);
  lexpars(work, 'W', name);
  int rc;
  bool known = true;
  if (!std::strcmp(sub, "SET") || !std::strcmp(sub, "FIND") || !std::strcmp(sub, "CLEAR") ||
      !std::strcmp(sub, "INCLUDE") || !std::strcmp(sub, "EXCLUDE") ||
      !std::strcmp(sub, "SETFONT")) {
    // A known subcommand without a mark name gives -2, while an unknown one gives -3 whether or
    // not a name follows.
    if (!*name) {
      std::free(work);
      return -2;
    }
  } else {
    known = false;
  }
  if (!known) rc = -3;
  else if (!std::strcmp(sub, "SET")) rc = setMark(view, name, work);
  else if (!std::strcmp(sub, "FIND")) rc = findMark(view, name);
  else if (!std::strcmp(sub, "CLEAR")) rc = clearMark(view, name);
  else if (!std::strcmp(sub, "INCLUDE")) rc = includeExclude(view, name, work, true);
  else if (!std::strcmp(sub, "EXCLUDE")) rc = includeExclude(view, name, work, false);
  else rc = setFont(view, name, work);
  std::free(work);
  return rc;
}
