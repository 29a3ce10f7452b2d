// Element, cursor, mark and block parameters: the current element's text, format and show
// state, numbers of elements and lines, the cursor and the focus rows, the marks of a view and
// the editor's block.
#include <cstring>

#include "commands/setquery/params_common.h"
#include "commands/setquery/settings_store.h"
#include "commands/tables.h"

namespace setquery {
namespace {

// A view without a current element counts as being on the top line. Setters that refuse the top
// line can therefore use currentElement afterwards without testing it for null.
bool isTopLine(const DocView* v) {
  return !v->currentElement || (v->currentElement->flags & ELEM_TOP);
}
bool readOnly(const DocView* v) { return (v->viewFlags & (VIEW_READONLY | VIEW_BROWSE)) != 0; }
bool isShow(const Element* e) { return (e->flags2 & ELEM2_SHOWKIND) != 0; }

// Numbers counted from the top line (0).
long elementNumber(const Document* d, const Element* target, bool textOnly) {
  // Walks the list from the element after the top line, which gets number 1. The top line, a null
  // target and an element that is not in this document all give 0. With textOnly, a show element
  // gets the number of the last text line before it: after two text lines it answers 2.
  long n = 0;
  for (const Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    if (!textOnly || !isShow(e)) ++n;
    if (e == target) return n;
  }
  return 0;
}

// Counts under the same rule as elementNumber, so the number of the last element equals this
// count. The top line is not included.
long elementCount(const Document* d, bool textOnly) {
  long n = 0;
  for (const Element* e = d->top ? d->top->next : nullptr; e; e = e->next)
    if (!textOnly || !isShow(e)) ++n;
  return n;
}

int setContent(SetCall& c) {
  if (isTopLine(c.view)) return badparmText(c, 116);
  int rc = lexsettext(c.value.c_str(), c.view, c.view->currentElement);
  // The cursor goes back to the start of the line and the view is raised whatever lexsettext
  // returned; its code is passed on to the caller afterwards.
  c.view->cursorPosition = 1;
  c.view->cursorColumn = 1;
  raise(c.view, 4);
  return rc;
}

bool qContent(QueryCall& q) {
  const Element* e = q.view->currentElement;
  // The text is copied by its length, not up to a terminator, so a zero byte inside it does not
  // cut the answer short.
  if (e && !(e->flags & ELEM_TOP)) q.value.assign(lexstrc(e->text), e->text.length);
  return true;
}

// Besides answering, this query shows the raw text as a message in the view. The answer is limited
// by the buffer and ends at the first zero byte, unlike that of CONTENT.
bool qRawText(QueryCall& q) {
  Element* e = q.view->currentElement;
  if (!e || (e->flags & ELEM_TOP)) return true;
  char buffer[2600] = {};
  lexrawtext(q.view, e, buffer, sizeof buffer);
  q.value = buffer;
  lexmsg(q.view, buffer);
  return true;
}

bool qLength(QueryCall& q) {
  const Element* e = q.view->currentElement;
  q.value = fmt("%u", e && !(e->flags & ELEM_TOP) ? e->text.length : 0u);
  return true;
}

// ---- FORMAT ----------------------------------------------------------------------------------

enum : uint32_t {
  F_ABSOLUTE = 1u << 0,
  F_AFTER = 1u << 1,
  F_BEFORE = 1u << 2,
  F_BREAK = 1u << 3,
  F_FLOW = 1u << 4,
  F_PRESPACE = 1u << 5,
  F_POSTSPACE = 1u << 6,
  F_SPILL = 1u << 7,
  F_FINAL = 1u << 8,
  F_SOLID = 1u << 9,
};
// Covers bits 0 to 9, that is all ten flags above. A new flag needs a wider mask, or setFormat
// would leave its old value standing in flags4.
constexpr uint32_t kFormatBits = 0x3FF;

// Builds a complete new format from the words and stores it only after the last one was accepted,
// so a refusal leaves the element as it was. Flags that are not named end up off. "FLOW AFTER 5"
// gives bits 0x12, a trueStep of 5 and a trueNumber of 0.
int setFormat(SetCall& c) {
  if (readOnly(c.view)) return -5;
  if (isTopLine(c.view)) return badparmText(c, 116);
  std::string rest = c.valueWord + " " + c.value;
  uint32_t bits = 0;
  int32_t trueNumber = 0, trueStep = 0;
  uint32_t expecting = 0;  // the word whose number comes next
  // Puts the offending word into the call before badparm is called, because the loop has moved
  // past the word the call started with.
  auto refuse = [&](const std::string& w) {
    c.valueWord = w;
    return badparm(c, "");
  };
  while (!blank(rest)) {
    std::string w = upper(firstWord(rest, &rest));
    bool negative = w.size() > 1 && w[0] == '-';
    std::string digits = negative ? w.substr(1) : w;
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
      // A number is taken only right after ABSOLUTE, AFTER or BEFORE, and ABSOLUTE takes no
      // negative one. Nine digits at most keep the value, up to 999999999, within 32 bits and keep
      // stol from throwing.
      if (!expecting || (negative && expecting == F_ABSOLUTE) || digits.size() > 9)
        return refuse(w);
      long n = std::stol(digits) * (negative ? -1 : 1);
      (expecting == F_AFTER ? trueStep : trueNumber) = static_cast<int32_t>(n);
      expecting = 0;
      continue;
    }
    // A word that needs a number must be followed by it at once: "AFTER FLOW 5" is refused at
    // FLOW.
    if (expecting) return refuse(w);
    bool no = w.compare(0, 2, "NO") == 0 && w.size() > 2;
    // Only three letters are compared, after a leading NO has been taken off: "NOBREAK" gives
    // "BRE" with no set. What follows the third letter is not looked at.
    std::string key = (no ? w.substr(2) : w).substr(0, 3);
    struct Word {
      const char* key;
      uint32_t bit;
    };
    static const Word kWords[] = {{"FLO", F_FLOW},      {"BRE", F_BREAK},    {"PRE", F_PRESPACE},
                                  {"POS", F_POSTSPACE}, {"SPI", F_SPILL},    {"FIN", F_FINAL},
                                  {"SOL", F_SOLID},     {"ABS", F_ABSOLUTE}, {"AFT", F_AFTER},
                                  {"BEF", F_BEFORE}};
    uint32_t bit = 0;
    for (const Word& wd : kWords)
      if (key == wd.key) bit = wd.bit;
    // The three words that carry a number have no NO form; leaving them out is what turns them
    // off.
    if (!bit || (no && (bit & (F_ABSOLUTE | F_AFTER | F_BEFORE)))) return refuse(w);
    if (bit & (F_ABSOLUTE | F_AFTER | F_BEFORE)) {
      bits |= bit;
      // ABSOLUTE and BEFORE both keep their number in trueNumber, so they exclude each other.
      // AFTER has trueStep to itself and can go with either.
      if ((bits & F_ABSOLUTE) && (bits & F_BEFORE)) return refuse(w);
      expecting = bit;
    } else if (no) {
      bits &= ~bit;
    } else {
      bits |= bit;
    }
  }
  // The line ended while a number was still due, as in "BREFORE" without one; there is no word to
  // name, so an empty one is given.
  if (expecting) return refuse("");
  Element* e = c.view->currentElement;
  // Replaces the ten format bits and keeps the other bits of flags4.
  e->flags4 = (e->flags4 & ~kFormatBits) | bits;
  e->trueNumber = trueNumber;
  e->trueStep = trueStep;
  // The count's sign marks an open undo step; its size is the number of changes.
  int32_t& changes = c.view->document->changeCount;
  // Moves the count away from zero on either side, so that the sign survives: -3 becomes -4, 3
  // becomes 4 and 0 becomes 1.
  changes = changes < 0 ? changes - 1 : changes + 1;
  raise(c.view, 4);
  return 0;
}

// Each word brings its own leading space, so a format set with "FLOW AFTER 5" answers " AFTER 5
// FLOW", in the fixed order used here and not the order in which it was set. No flags give empty
// text.
bool qFormat(QueryCall& q) {
  const Element* e = q.view->currentElement;
  if (!e) return true;
  uint32_t f = e->flags4;
  std::string v;
  if (f & F_ABSOLUTE) v += fmt(" ABSOLUTE %d", static_cast<int>(e->trueNumber));
  if (f & F_AFTER) v += fmt(" AFTER %d", static_cast<int>(e->trueStep));
  if (f & F_BEFORE) v += fmt(" BEFORE %d", static_cast<int>(e->trueNumber));
  if (f & F_BREAK) v += " BREAK";
  if (f & F_FINAL) v += " FINAL";
  if (f & F_FLOW) v += " FLOW";
  if (f & F_POSTSPACE) v += " POSTSPACE";
  if (f & F_PRESPACE) v += " PRESPACE";
  if (f & F_SPILL) v += " SPILL";
  if (f & F_SOLID) v += " SOLID";
  q.value = v;
  return true;
}

int setShow(SetCall& c) {
  if (readOnly(c.view)) return -5;
  if (isTopLine(c.view)) return badparmText(c, 116);
  Element* e = c.view->currentElement;
  int v;
  if (int rc = onoffSet(c, isShow(e), v)) return rc;
  if (v) {
    // An element that is already a show element keeps the kind it has; only a plain one is marked
    // as SHOWOTHER.
    if (!isShow(e)) e->flags2 |= ELEM2_SHOWOTHER;
  } else if (isShow(e)) {
    // Turning show off clears all the kind bits, since any one of them makes isShow true.
    // DOC_NOELEMENTS is dropped because the document now has a text element.
    e->flags2 &= ~ELEM2_SHOWKIND;
    c.view->document->docOptions &= ~DOC_NOELEMENTS;
  }
  // Called after the flags have changed, so that it sees the new state. This and the steps below
  // also run when the setting was already as asked.
  lexshowchanged(c.view->document, e);
  raise(c.view, 4);
  c.view->document->layoutGeneration++;
  return 0;
}

bool qShow(QueryCall& q) {
  q.value = qonoff(q.view->currentElement && isShow(q.view->currentElement));
  return true;
}

bool qLevel(QueryCall& q) {
  q.value = q.view->currentElement ? fmt("%d", lextrue2(q.view, q.view->currentElement)) : "0";
  return true;
}

bool qElement(QueryCall& q) {
  q.value = fmt("%lu", static_cast<unsigned long>(
                           elementNumber(q.view->document, q.view->currentElement, false)));
  return true;
}
bool qElements(QueryCall& q) {
  q.value = fmt("%lu", static_cast<unsigned long>(elementCount(q.view->document, false)));
  return true;
}
bool qLineNumber(QueryCall& q) {
  q.value = fmt("%lu", static_cast<unsigned long>(
                           elementNumber(q.view->document, q.view->currentElement, true)));
  return true;
}
bool qLines(QueryCall& q) {
  q.value = fmt("%lu", static_cast<unsigned long>(elementCount(q.view->document, true)));
  return true;
}

bool qLastLine(QueryCall& q) {
  // Answers from the first view of the editor's current document, not from the view the query was
  // made in. Without a document or view the answer is empty.
  Document* d = rp->currentDocument;
  q.value = d && d->views ? d->views->messageText : "";
  return true;
}

// ---- cursor and focus --------------------------------------------------------------------------

int setCursorPos(SetCall& c) {
  long v;
  if (int rc = numberSet(c, 1, 32767, v)) return rc;
  // The cursor moves there: its column goes with the position, left as well as right.
  c.view->cursorPosition = c.view->cursorColumn = static_cast<int32_t>(v);
  raise(c.view, 1);
  return 0;
}

// Sets the position alone and leaves cursorColumn as it is, unlike CURSORPOS; it also accepts 0.
// If a double-byte character fills positions 3 and 4, a request for 4 lands on 3.
int setPosition(SetCall& c) {
  long v;
  if (int rc = numberSet(c, 0, 32767, v)) return rc;
  Element* e = c.view->currentElement;
  // Off the second byte of a double-byte character.
  if (e && v >= 2 && lexelembytetype(e, static_cast<int>(v)) == 2) --v;
  c.view->cursorPosition = static_cast<int32_t>(v);
  raise(c.view, 1);
  return 0;
}

SQ_FIELD(CursorPos, v->cursorPosition);
SQ_FIELD(CursorCol, v->cursorColumn);
SQ_FIELD(CursorRow, v->cursorScreenRow);

int setCursorCol(SetCall& c) {
  long v;
  // Checks the number itself instead of calling numberSet, so that message 8 can quote the whole
  // command with the word as it was typed.
  if (!number(c.upperWord, 1, 32767, v)) {
    message(c.view, 8, {fmt("SET CURSORCOL %s", c.valueWord.c_str())});
    return -2;
  }
  if (surplus(c)) return badvalue(c, c.value, "");
  c.view->cursorColumn = static_cast<int32_t>(v);
  raise(c.view, 1);
  return 0;
}

int setCursorRow(SetCall& c) {
  long v;
  // Rows count from 0, so the last valid one is LEX_ROWS - 1.
  if (int rc = numberSet(c, 0, LEX_ROWS - 1, v)) return rc;
  c.view->cursorScreenRow = static_cast<int32_t>(v);
  raise(c.view, 1);
  return 0;
}

// Gives the address of the field, so that setting and querying share one list of names. Null means
// an unknown qualifier, which both callers test before using the pointer.
int32_t* focusField(DocView* v, const std::string& q) {
  if (q == "TOP") return &v->focusTop;
  if (q == "BOTTOM") return &v->focusBottom;
  if (q == "NEXT") return &v->focusNext;
  if (q == "ROW") return &v->focusRow;
  return nullptr;
}

int setFocus(SetCall& c) {
  int32_t* f = focusField(c.view, upper(c.qualifier));
  if (!f) return badsubparm(c, c.qualifier, "");
  const std::string& w = c.upperWord;
  // The sign is taken off first because the check accepts only 0 to 350; with it the range is -350
  // to 350. A lone "-" is not treated as a sign and is left for number to judge.
  bool negative = w.size() > 1 && w[0] == '-';
  long v;
  if (!number(negative ? w.substr(1) : w, 0, 350, v)) return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  *f = static_cast<int32_t>(negative ? -v : v);
  // Whichever row was named, focusNext takes the same value: FOCUS.TOP 5 sets both focusTop and
  // focusNext to 5.
  c.view->focusNext = *f;
  raise(c.view, 3);
  return 0;
}

bool qFocus(QueryCall& q) {
  int32_t* f = focusField(q.view, upper(q.qualifier));
  if (!f) return false;
  q.value = fmt("%d", *f);
  return true;
}

// The position of a word is the value kept in lastLimitResult, from 0 for DOCOK to 3, so the order
// must not change.
const char* const kDocContent[] = {"DOCOK", "DOCLIMITEXCEEDED", "DOCTRUNCATED",
                                   "DOCUPDATECANCELLED"};

int setDocContent(SetCall& c) {
  int v;
  if (int rc = enumSet(c, kDocContent, v)) return rc;
  c.view->document->lastLimitResult = static_cast<int16_t>(v);
  return 0;
}

bool qDocContent(QueryCall& q) {
  int v = q.view->document->lastLimitResult;
  // The field is an ordinary number that may lie outside the list; such a value answers with empty
  // text instead of indexing past the words.
  q.value = v >= 0 && v <= 3 ? kDocContent[v] : "";
  return true;
}

// ---- marks -----------------------------------------------------------------------------------

Mark* findMark(const Document* d, const std::string& name) {
  // Without a name the last named mark is meant; it may be absent, so callers must expect null
  // here as well as for an unknown name.
  if (blank(name)) return d->lastNamedMark ? d->lastNamedMark->mark : nullptr;
  for (MarkNode* n = d->marks; n; n = n->next)
    if (n->mark && n->mark->name && strcasecmp(n->mark->name, name.c_str()) == 0) return n->mark;
  return nullptr;
}

// Finds what a mark records for one particular view. Null means that the mark has no record for
// it, which the callers treat as no flags and no font.
const MarkViewNode* markView(const Mark* m, const DocView* v) {
  for (const MarkViewNode* n = m->viewList; n; n = n->next)
    if (n->view == v) return n;
  return nullptr;
}

// An unknown mark leaves the answer empty but still counts as answered; the other mark queries do
// the same. Mark number 7 answers "#7".
bool qMarkId(QueryCall& q) {
  if (const Mark* m = findMark(q.view->document, q.qualifier))
    q.value = fmt("#%d", static_cast<int>(m->number));
  return true;
}

template <bool Include>
bool qMarkShown(QueryCall& q) {
  if (const Mark* m = findMark(q.view->document, q.qualifier)) {
    const MarkViewNode* n = markView(m, q.view);
    uint32_t f = n ? n->viewFlags : 0;
    // Bit 1 of the view's record means included and bit 2 excluded. They are separate bits, so
    // both queries can answer off, as they do when the view has no record.
    q.value = qonoff(Include ? (f & 1) : (f & 2));
  }
  return true;
}

// The font letter a mark is shown in, where the mark records keep one.
template <typename T>
auto markFontOf(const T* n, int) -> decltype(n->font, char()) {
  return static_cast<char>(n->font);
}
// Fallback for a node type without a font field. The caller passes the int 0, which fits the
// overload above exactly; that overload drops out when n->font does not compile, and then 0
// converts to long and this one is chosen.
template <typename T>
char markFontOf(const T*, long) {
  return 0;
}

bool qMarkFont(QueryCall& q) {
  if (const Mark* m = findMark(q.view->document, q.qualifier)) {
    const MarkViewNode* n = markView(m, q.view);
    char font = n ? markFontOf(n, 0) : 0;
    q.value = font ? std::string(1, font) : "";
  }
  return true;
}

bool qMarkRange(QueryCall& q) {
  const Document* d = q.view->document;
  if (const Mark* m = findMark(d, q.qualifier)) {
    // A mark that lacks either end has no usable range. Otherwise the answer is first element,
    // first column, last element, last column, with show elements counted: "3 1 5 10" runs from
    // column 1 of element 3 to column 10 of element 5.
    if (!m->firstElement || !m->lastElement)
      q.value = "0 0 0 0";
    else
      q.value = fmt("%ld %d %ld %d", elementNumber(d, m->firstElement, false), m->firstColumn,
                    elementNumber(d, m->lastElement, false), m->lastColumn);
  }
  return true;
}

// Marks without a name are passed over. Each name is followed by a space, the last one too.
bool qMarkList(QueryCall& q) {
  for (const MarkNode* n = q.view->document->marks; n; n = n->next)
    if (n->mark && n->mark->name) q.value += std::string(n->mark->name) + " ";
  return true;
}

// ---- the block -------------------------------------------------------------------------------

const char* const kBlockTypes[] = {"UNSET", "ELEMENT", "RECTANGLE", "CHARACTER", "STREAM"};

int setBlockDefaultType(SetCall& c) {
  int t;  // UNSET cannot be set
  if (int rc = enumSet(c, kBlockTypes, t, 1)) return rc;
  rp->blockDefaultType = t;
  // The number is saved, not the word: CHARACTER is written as "3". Reordering kBlockTypes would
  // therefore change the meaning of settings already stored.
  editorsettings::writeText("BLOCKDEFAULTTYPE", std::to_string(t));
  return 0;
}

bool qBlockDefaultType(QueryCall& q) {
  int t = rp->blockDefaultType;
  // A value outside 1 to 4, such as one that was never set, is reported as STREAM.
  q.value = t >= 1 && t <= 4 ? kBlockTypes[t] : "STREAM";
  return true;
}

// A block exists only with a known type and a document. The block queries test this first, which
// keeps the index into kBlockTypes in range and lets them use blockDocument without a null test.
bool hasBlock() { return rp->blockType >= 1 && rp->blockType <= 4 && rp->blockDocument; }

bool qBlockType(QueryCall& q) {
  q.value = kBlockTypes[hasBlock() ? rp->blockType : 0];
  return true;
}

bool qBlockDoc(QueryCall& q) {
  if (hasBlock()) q.value = fmt("%u", rp->blockDocument->docNum);
  return true;
}

bool qBlockView(QueryCall& q) {
  // A block can exist without a view, so the view is tested separately; the answer is then empty.
  if (hasBlock() && rp->blockView) q.value = fmt("%u", rp->blockView->viewNum);
  return true;
}

// Serves both BLOCKSTART and BLOCKEND: the template argument picks the end, and the answer is its
// element number and column. Without a block the answer is empty.
template <bool Start>
bool qBlockEnd(QueryCall& q) {
  if (!hasBlock()) return true;
  const Element* e = Start ? rp->blockFirst : rp->blockLast;
  q.value = fmt("%u %u", static_cast<unsigned>(elementNumber(rp->blockDocument, e, false)),
                static_cast<unsigned>(Start ? rp->blockFirstColumn : rp->blockLastColumn));
  return true;
}

bool qBlockLength(QueryCall& q) {
  if (!hasBlock()) return true;
  long first = elementNumber(rp->blockDocument, rp->blockFirst, false);
  long last = elementNumber(rp->blockDocument, rp->blockLast, false);
  // Within one element a character or stream block is measured in columns. CHARACTER includes its
  // last column and STREAM does not: columns 4 to 9 give 6 and 5. In other cases the length is a
  // number of elements, so elements 3 to 7 give 5 and a rectangle within one element gives 1.
  if ((rp->blockType == 3 || rp->blockType == 4) && rp->blockFirst == rp->blockLast)
    q.value = fmt("%u", static_cast<unsigned>(rp->blockLastColumn - rp->blockFirstColumn +
                                              (rp->blockType == 3 ? 1 : 0)));
  else
    q.value = fmt("%u", static_cast<unsigned>(last - first + 1));
  return true;
}

// CURSORPOS and POSITION answer from the same field and differ only in how they set it. A null set
// function marks a name that can only be queried.
const Param kParams[] = {
    {"CONTENT", false, setContent, qContent},
    {"RAWTEXT", false, nullptr, qRawText},
    {"LENGTH", false, nullptr, qLength},
    {"FORMAT", false, setFormat, qFormat},
    {"SHOW", false, setShow, qShow},
    {"LEVEL", false, nullptr, qLevel},
    {"ELEMENT", false, nullptr, qElement},
    {"ELEMENTS", false, nullptr, qElements},
    {"LINENUMBER", false, nullptr, qLineNumber},
    {"LINES", false, nullptr, qLines},
    {"LASTLINE", true, nullptr, qLastLine},
    {"CURSORPOS", false, setCursorPos, queryNumber<CursorPos>},
    {"POSITION", false, setPosition, queryNumber<CursorPos>},
    {"CURSORCOL", false, setCursorCol, queryNumber<CursorCol>},
    {"CURSORROW", false, setCursorRow, queryNumber<CursorRow>},
    {"FOCUS.", false, setFocus, qFocus},
    {"DOCCONTENT", false, setDocContent, qDocContent},
    {"MARKS", false, setBit<ViewFlags, uint16_t, VIEW_MARKS, 3>,
     queryBit<ViewFlags, uint16_t, VIEW_MARKS>},
    // A mark's state is its range: "0 0 0 0" once it has lost its elements (PREFIXPROCESS
    // passes over such marks by it).
    {"MARK.", false, nullptr, qMarkRange},
    {"MARKID.", false, nullptr, qMarkId},
    {"MARKINCLUDE.", false, nullptr, qMarkShown<true>},
    {"MARKEXCLUDE.", false, nullptr, qMarkShown<false>},
    {"MARKFONT.", false, nullptr, qMarkFont},
    {"MARKRANGE.", false, nullptr, qMarkRange},
    {"MARKLIST", false, nullptr, qMarkList},
    {"MARKRANGELIST", false, nullptr, qMarkList},
    {"BLOCKDEFAULTTYPE", true, setBlockDefaultType, qBlockDefaultType},
    {"BLOCKTYPE", true, nullptr, qBlockType},
    {"BLOCKDOC", true, nullptr, qBlockDoc},
    {"BLOCKVIEW", true, nullptr, qBlockView},
    {"BLOCKSTART", true, nullptr, qBlockEnd<true>},
    {"BLOCKEND", true, nullptr, qBlockEnd<false>},
    {"BLOCKLENGTH", true, nullptr, qBlockLength},
};
// Must follow kParams, so that the table is complete when it is registered during static
// initialization.
const Registrar registrar(kParams, sizeof kParams / sizeof *kParams);

}  // namespace
}  // namespace setquery
