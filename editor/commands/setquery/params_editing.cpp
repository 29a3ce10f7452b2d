// Editing behaviour and exit parameters: insert mode, wrapping and spilling, blanks, class
// protection, tab and word characters, double-byte and bidirectional handling, undo recording,
// and the commands run as exits; and the prefix area parameters.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "commands/interpreter.h"
#include "commands/setquery/params_common.h"
#include "quiledit/prefix.h"

// Undo recording belongs to the undo module.
#if __has_include("quiledit/undo.h")
#include "quiledit/undo.h"
#else
#include "model/internal.h"
#endif

// Implements the SET and QUERY sides of a group of editor parameters as pairs of small functions,
// tied to their names by the table at the end. A setter checks the words held in its SetCall,
// normally returns a nonzero code before changing anything if they are bad, and then stores the
// result in the view, the document or the root block. The matching query function turns that
// stored state back into text. Plain numbers, bits and strings go through shared templates, while
// parameters with rules of their own have handwritten functions. The prefix functions depend on
// one another: a format must be set before numbers and text can be split by it, and automatic
// numbering rests on prefixes that ascend.
extern "C" int lextrig(const char* verb, DocView* view, Element* element);

namespace setquery {
namespace {

// These accessors are passed as template arguments to setNumber, setText and their query twins in
// the table. Those that go through v->document hold for the document, the others for one view.
SQ_FIELD(Flow, v->flowColumn);
SQ_FIELD(Spill, v->spillColumn);
SQ_FIELD(Bound, v->boundColumn);
SQ_FIELD(Overhang, v->overhang);
SQ_FIELD(Indent, v->indent);
SQ_FIELD(Creating, v->document->creatingCommand);
SQ_FIELD(Deleting, v->document->deletingCommand);
SQ_FIELD(ElementChangeExit, v->elementChangeExit);
SQ_FIELD(MarkDeleteExit, v->document->markDeleteExit);
SQ_FIELD(MarkDirtyExit, v->document->markDirtyExit);
SQ_FIELD(PrefixDefaultText, v->document->prefixDefaultText);
// Used for the query only. Setting AUTOPREFIX has to pass the check in sautoprefix, so the table
// does not pair this with a plain bit setter.
struct DocOptions3Field {
  static uint8_t* get(DocView* v) { return &v->document->docOptions3; }
};


// A view without a current element counts as being on the top line, so a caller that returns on
// true may use currentElement afterwards without a null test.
bool isTopLine(const DocView* v) {
  return !v->currentElement || (v->currentElement->flags & ELEM_TOP);
}

// AFTER is a third state beside on and off. It sets both flag bits, because v stays 1, while an
// accepted on/off word clears ENTRY2_AFTER again. Only the first five letters are compared, so a
// longer word that begins with AFTER is taken too.
int setInserting(SetCall& c) {
  bool after = c.upperWord.size() >= 5 && c.upperWord.compare(0, 5, "AFTER") == 0;
  int v = 1;
  if (!after) {
    if (int rc = onoffSet(c, (c.view->entryFlags & ENTRY_INSERTING) != 0, v)) return rc;
  } else if (surplus(c)) {
    return badvalue(c, c.value, "");
  }
  c.view->entryFlags2 = static_cast<uint8_t>(after ? c.view->entryFlags2 | ENTRY2_AFTER
                                                   : c.view->entryFlags2 & ~ENTRY2_AFTER);
  c.view->entryFlags = static_cast<uint8_t>(v ? c.view->entryFlags | ENTRY_INSERTING
                                              : c.view->entryFlags & ~ENTRY_INSERTING);
  raise(c.view, 1);
  return 0;
}

// AFTER is tested first because ENTRY_INSERTING is also set in that state and would otherwise be
// reported as plain on.
bool qInserting(QueryCall& q) {
  q.value =
      (q.view->entryFlags2 & ENTRY2_AFTER) ? "AFTER" : qonoff(q.view->entryFlags & ENTRY_INSERTING);
  return true;
}

int setAutoStop(SetCall& c) {
  std::string command;
  std::string w = upper(firstWord(c.value, &command));
  int kind = onoffq(w);
  if (kind == 4) {
    c.valueWord = w;
    return badparmText(c, 177);
  }
  // Kind 3 inverts the current setting and kind 4, the unknown word, has already been turned away,
  // so what remains here is on or off.
  bool on = kind == 1 || (kind == 3 && !(c.view->entryFlags2 & ENTRY2_AUTOSTOP));
  c.view->entryFlags2 = static_cast<uint8_t>(on ? c.view->entryFlags2 | ENTRY2_AUTOSTOP
                                                : c.view->entryFlags2 & ~ENTRY2_AUTOSTOP);
  // The stored command is replaced on each successful call. Giving the switch without a command
  // therefore drops the earlier one, also when the switch is turned off.
  setOwned(&c.view->document->autostopCommand, blank(command) ? nullptr : &command);
  return 0;
}

bool qAutoStop(QueryCall& q) {
  q.value = qonoff(q.view->entryFlags2 & ENTRY2_AUTOSTOP);
  if (q.view->document->autostopCommand)
    q.value += std::string(" ") + q.view->document->autostopCommand;
  return true;
}

// The flag is stored the other way round: VIEW_NOWRAP set means WRAP is off. Hence the negation in
// the current value handed to onoffSet, in the store and in qWrap.
int setWrap(SetCall& c) {
  int v;
  if (int rc = onoffSet(c, !(c.view->viewFlags & VIEW_NOWRAP), v)) return rc;
  c.view->viewFlags =
      static_cast<uint16_t>(v ? c.view->viewFlags & ~VIEW_NOWRAP : c.view->viewFlags | VIEW_NOWRAP);
  return 0;
}

bool qWrap(QueryCall& q) {
  q.value = qonoff(!(q.view->viewFlags & VIEW_NOWRAP));
  return true;
}

int setOverhang(SetCall& c) {
  long v;
  // The limit shrinks as the indent grows: indent 0 allows 2500, indent 4 allows 500 and indent 5
  // allows 416 by integer division. Adding 1 avoids a division by zero at indent 0.
  long most = 2500 / (c.view->indent + 1);
  if (int rc = numberSet(c, 0, most < 32767 ? most : 32767, v)) return rc;
  c.view->overhang = static_cast<int32_t>(v);
  return 0;
}

bool qOverhang(QueryCall& q) {
  q.value = fmt("%d", q.view->overhang);
  return true;
}

int setTabCursorPos(SetCall& c) {
  long column;
  if (int rc = numberSet(c, 1, 32767, column)) return rc;
  DocView* v = c.view;
  Element* e = v->currentElement;
  long pos = column;
  // The given column counts expanded tabs, while cursorPosition counts characters of the text. The
  // two differ only in an element that holds tabs, so otherwise the column is stored as it is.
  if ((v->viewFlags & VIEW_EXPANDTABS) && e && (e->flags3 & ELEM3_TABS))
    pos = tabcollapsepos(v->document, e, static_cast<int>(column));
  v->cursorPosition = static_cast<int32_t>(pos);
  raise(v, 1);
  return 0;
}

bool qTabCursorPos(QueryCall& q) {
  DocView* v = q.view;
  Element* e = v->currentElement;
  int col = v->cursorPosition;
  if (e && (e->flags3 & ELEM3_TABS)) col = tabexpandpos(v->document, e, col);
  q.value = fmt("%u", static_cast<unsigned>(col));
  return true;
}

// The whole list is parsed and checked before the old one is touched, so a bad word leaves the
// present stops in force. Stops are kept in the order given, without sorting or removal of
// duplicates, and zero is accepted.
int setFields(SetCall& c) {
  std::string rest = c.valueWord + " " + c.value;
  std::vector<int32_t> stops;
  while (!blank(rest)) {
    std::string w = firstWord(rest, &rest);
    long n;
    if (!number(w, 0, 32767, n)) {
      c.valueWord = w;
      return badparm(c, "");
    }
    // The test comes before the push, so fifty stops are accepted and the fifty-first is refused.
    if (stops.size() >= 50) {
      lexmsg(c.view, text(123));
      rp->windowFlags |= WIN_FAILUREREPORTED;
      return -2;
    }
    if (n > LEX_TEXTMAX) {
      message(c.view, 186, {"FIELD", "2500"});
      return -2;
    }
    stops.push_back(static_cast<int32_t>(n));
  }
  int32_t* list = nullptr;
  if (!stops.empty()) {
    // The array carries its own length in front: stops 10 and 20 are stored as 2, 10, 20. qFields
    // relies on this and reads indexes 1 to f[0].
    list = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (stops.size() + 1)));
    if (!list) return badparmText(c, 148);
    list[0] = static_cast<int32_t>(stops.size());
    std::memcpy(list + 1, stops.data(), sizeof(int32_t) * stops.size());
  }
  // The view owns the list, and it is freed only once the new one is ready. With no stops given,
  // list is null, which is how an empty setting is stored.
  std::free(c.view->fieldStops);
  c.view->fieldStops = list;
  return 0;
}

bool qFields(QueryCall& q) {
  if (const int32_t* f = q.view->fieldStops)
    for (int i = 1; i <= f[0]; ++i) q.value += fmt("%u ", static_cast<unsigned>(f[i]));
  return true;
}

// One body serves PROTECT and UNPROTECT. A class named in one mask is removed from the other, so
// the latest setting wins and these setters never leave a class in both. An empty value clears
// only the mask being set, and an unknown class returns before either mask changes.
template <bool Protect>
int setProtect(SetCall& c) {
  uint32_t mask = 0;
  std::string all = c.valueWord + " " + c.value;
  if (!blank(all) && !getclasses(c, all, mask)) return -2;
  if (Protect) {
    c.view->protectMask = mask;
    c.view->unprotectMask &= ~mask;
  } else {
    c.view->unprotectMask = mask;
    c.view->protectMask &= ~mask;
  }
  return 0;
}

template <bool Protect>
bool qProtect(QueryCall& q) {
  q.value = qclass(q.view->document, Protect ? q.view->protectMask : q.view->unprotectMask);
  return true;
}

int setWordChars(SetCall& c) {
  Document* d = c.view->document;
  // The whole value, not the value word: a set of characters is often longer than a word.
  size_t start = c.given.find_first_not_of(' ');
  // Skips the first word of the given text and takes what follows it. If nothing follows, the set
  // is empty and the defaults are restored below.
  start = start == std::string::npos ? c.given.size() : c.given.find(' ', start);
  std::string chars;
  for (char ch : start == std::string::npos ? std::string() : c.given.substr(start))
    if (ch != ' ' && ch != '\t') chars += ch;
  // On a double-byte system a character marked in DBCStab cannot be a word character by itself, so
  // one such character rejects the whole set before the table is altered.
  for (char ch : chars)
    if (DBCStab[static_cast<unsigned char>(ch)] && lexisdbcs()) {
      lexmsg(c.view, text(257));
      rp->windowFlags |= WIN_FAILUREREPORTED;
      return -2;
    }
  if (chars.empty()) {
    set_default_wordchars(d);
    return 0;
  }
  // The new set replaces the old one rather than adding to it, so the table is cleared first. The
  // index is cast to unsigned because a plain char above 127 may be negative and would fall
  // outside the table.
  std::memset(d->wordCharacters, 0, sizeof d->wordCharacters);
  for (char ch : chars) d->wordCharacters[static_cast<unsigned char>(ch)] = 1;
  return 0;
}

bool qWordChars(QueryCall& q) {
  int last = lexisdbcs() ? 122 : 255;
  // Starts at 1, so no zero byte gets into the answer.
  for (int i = 1; i <= last; ++i)
    if (q.view->document->wordCharacters[i]) q.value += static_cast<char>(i);
  return true;
}

int setEditMode(SetCall& c) {
  const std::string& w = c.upperWord;
  int system;
  if (w.size() >= 3 && abbrev(w.c_str(), "SYSTEM", 3))
    system = 1;
  else if (w.size() >= 3 && abbrev(w.c_str(), "ALTERNATE", 3))
    system = 0;
  else if (w == "INVERSE")
    system = !(rp->flags2 & ROOT2_EDITSYSTEM);
  else
    return badparmText(c, 292);
  if (surplus(c)) return badvalue(c, c.value, "");
  // The mode lives in the root block, so it applies to the whole editor and not just to the view
  // that set it.
  rp->flags2 =
      static_cast<uint8_t>(system ? rp->flags2 | ROOT2_EDITSYSTEM : rp->flags2 & ~ROOT2_EDITSYSTEM);
  return 0;
}

bool qEditMode(QueryCall& q) {
  q.value = (rp->flags2 & ROOT2_EDITSYSTEM) ? "SYSTEM" : "ALTERNATE";
  return true;
}

// DBCS.CHECK and DBCS.SPACE: docOptions2 bits 2 and 3.
constexpr uint8_t DOC2_DBCSCHECK = 0x04, DOC2_DBCSSPACE = 0x08;

// The qualifier after the dot picks the setting. CHECK and SPACE are on/off bits in docOptions2,
// NOSTART and NOEND are character lists, and anything else is reported as a bad subparameter.
int setDbcs(SetCall& c) {
  Document* d = c.view->document;
  std::string q = upper(c.qualifier);
  if (q == "CHECK" || q == "SPACE") {
    uint8_t bit = q == "CHECK" ? DOC2_DBCSCHECK : DOC2_DBCSSPACE;
    c.upperWord = upper(c.valueWord);
    std::string rest;
    firstWord(c.value, &rest);
    c.value = rest;
    int v;
    if (int rc = onoffSet(c, (d->docOptions2 & bit) != 0, v)) return rc;
    d->docOptions2 = static_cast<uint8_t>(v ? d->docOptions2 | bit : d->docOptions2 & ~bit);
    return 0;
  }
  if (q == "NOSTART" || q == "NOEND") {
    std::string chars = trimmedLeft(c.value);
    // NlsSetDbcsInvChars takes both lists at once, so the one not being set must be passed back
    // with its present value or it would be lost. The strings are copies, so the call is not
    // handed pointers to the document's own fields.
    std::string start = d->dbcsNoStart ? d->dbcsNoStart : "",
                end = d->dbcsNoEnd ? d->dbcsNoEnd : "";
    (q == "NOSTART" ? start : end) = chars;
    return NlsSetDbcsInvChars(d, start.c_str(), end.c_str()) < 0 ? -2 : 0;
  }
  return badsubparm(c, c.qualifier, "");
}

// Returning false tells the caller that the qualifier is unknown, as distinct from a known setting
// whose value is empty.
bool qDbcs(QueryCall& q) {
  const Document* d = q.view->document;
  std::string n = upper(q.qualifier);
  if (n == "CHECK")
    q.value = qonoff(d->docOptions2 & DOC2_DBCSCHECK);
  else if (n == "SPACE")
    q.value = qonoff(d->docOptions2 & DOC2_DBCSSPACE);
  else if (n == "NOSTART")
    q.value = d->dbcsNoStart ? d->dbcsNoStart : "";
  else if (n == "NOEND")
    q.value = d->dbcsNoEnd ? d->dbcsNoEnd : "";
  else
    return false;
  return true;
}

bool qDbcsRange(QueryCall& q) {
  char buffer[64] = {};
  GetDBCSRange(buffer);
  q.value = buffer;
  return true;
}

// The position in this list is the value stored in textMode, so the order must not change: setSosi
// tests for 1 as MAINTAIN, and qSosi indexes the list directly.
const char* const kSosi[] = {"IGNORE", "MAINTAIN", "COUNT"};

int setSosi(SetCall& c) {
  int mode;
  if (int rc = enumSet(c, kSosi, mode)) return rc;
  Document* d = c.view->document;
  // The mode can be chosen only while the document has at most one element. Once a second one
  // exists the call returns -4 and textMode is left alone.
  if (d->top && d->top->next) {
    lexmsg(c.view, text(83));
    rp->windowFlags |= WIN_FAILUREREPORTED;
    return -4;
  }
  // This is only a warning: MAINTAIN is still stored on a system that is not double-byte.
  if (mode == 1 && !lexisdbcs()) lexmsg(c.view, text(388));
  d->textMode = mode;
  return 0;
}

bool qSosi(QueryCall& q) {
  int m = q.view->document->textMode;
  q.value = m >= 0 && m <= 2 ? kSosi[m] : "";
  return true;
}

int setBidi(SetCall& c) {
  int visual = c.upperWord == "VISUAL" ? 1 : c.upperWord == "LOGICAL" ? 0 : -1;
  if (visual < 0) return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  Document* d = c.view->document;
  d->docOptions4 =
      static_cast<uint8_t>(visual ? d->docOptions4 | DOC4_VISUAL : d->docOptions4 & ~DOC4_VISUAL);
  return 0;
}

bool qBidi(QueryCall& q) {
  q.value = (q.view->document->docOptions4 & DOC4_VISUAL) ? "VISUAL" : "LOGICAL";
  return true;
}

bool qModes(QueryCall& q) {
  Element* e = q.view->currentElement;
  if (!e) return true;
  // One byte for each byte of text, plus a zero that ends the mask when it is read back as a C
  // string.
  std::string mask(e->text.length + 1, '\0');
  lexelembytemask(e, mask.data());
  q.value = mask.c_str();
  return true;
}

bool qCountry(QueryCall& q) {
  const CountryInfo& ci = rp->countryInfo;
  // The fields are set out by position. Country and code page are padded with zeros to three
  // digits, so country 1 reads 001, and the currency is padded or cut to exactly four characters.
  q.value = fmt("%3.3u %3.3u %u %4.4s %s %s %s %s %u %u %u", ci.country, ci.codePage, ci.dateFormat,
                ci.currency, ci.thousandsSeparator, ci.decimalSeparator, ci.dateSeparator,
                ci.timeSeparator, ci.currencyFormat, ci.decimalPlaces, ci.timeFormat);
  return true;
}

// TRIGPOS: the column kept with the element it was set for.
struct TriggerPosition {
  Element* element = nullptr;
  int32_t column = 0;
};
// The map is a local static, so it is built on first use, whatever the order in which file-level
// objects are initialised.
std::map<DocView*, TriggerPosition>& triggerMap() {
  static std::map<DocView*, TriggerPosition> m;
  return m;
}
// Removes the entry of a view that ends. Otherwise a later view allocated at the same address
// would find a stale column and a pointer to an old element.
const ViewEnd triggerEnd([](DocView* v) { triggerMap().erase(v); });

int setTrigPos(SetCall& c) {
  long column;
  if (int rc = numberSet(c, 1, 32767, column)) return rc;
  // The element is stored as a bare pointer that the map does not own. qTrigPos only compares it
  // and never follows it.
  triggerMap()[c.view] = {c.view->currentElement, static_cast<int32_t>(column)};
  return 0;
}

bool qTrigPos(QueryCall& q) {
  auto it = triggerMap().find(q.view);
  TriggerPosition t = it == triggerMap().end() ? TriggerPosition{} : it->second;
  q.value = t.element == q.view->currentElement ? fmt("%u", static_cast<unsigned>(t.column))
                                                : fmt("%d", t.column);
  return true;
}

// The pending state is changed by running prefix-style triggers on the current element, not by
// setting flags here. Read-only and browse views are refused with -5 first.
int setPending(SetCall& c) {
  if (c.view->viewFlags & (VIEW_READONLY | VIEW_BROWSE)) return -5;
  if (isTopLine(c.view)) return badparmText(c, 116);
  const std::string& w = c.upperWord;
  std::vector<const char*> verbs;
  if (w == "OFF")
    verbs = {"DROP"};
  else if (w == "CHANGE")
    verbs = {"CH"};
  else if (w == "DELETE")
    verbs = {"DEL"};
  else if (w == "PARSER")
    verbs = {"PR"};
  else if (w == "BOTH")
    verbs = {"DEL", "CH"};
  else
    return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  int rc = 0;
  // BOTH runs DEL and then CH. A failure does not stop the loop, so the second verb still runs,
  // and the last negative code is the one returned.
  for (const char* verb : verbs) {
    int r = lextrig(verb, c.view, c.view->currentElement);
    if (r < 0) rc = r;
  }
  return rc;
}

bool qPending(QueryCall& q) {
  const Element* e = q.view->currentElement;
  uint8_t f = e ? e->flags : 0;
  bool ch = f & ELEM_PEND_CH, del = f & ELEM_PEND_DEL, pr = f & ELEM_PEND_PR;
  // The flags can be combined, so the order of the tests decides the answer. Change with delete
  // gives BOTH, change hides a parser flag, and a parser flag without change hides delete.
  q.value = ch && del ? "BOTH" : ch ? "CHANGE" : pr ? "PARSER" : del ? "DELETE" : "OFF";
  return true;
}

int setOldLine(SetCall& c) {
  long n;
  if (int rc = numberSet(c, 0, INT32_MAX, n)) return rc;
  if (isTopLine(c.view)) return badparmText(c, 116);
  c.view->currentElement->oldLineNumber = static_cast<int32_t>(n);
  return 0;
}

bool qOldLine(QueryCall& q) {
  const Element* e = q.view->currentElement;
  q.value = fmt("%lu", static_cast<unsigned long>(e ? e->oldLineNumber : 0));
  return true;
}

int setRecording(SetCall& c) {
  UndoStore* u = c.view->document->undoStore;
  int v;
  // The value is checked even when the document has no undo store. In that case a valid setting is
  // accepted without effect, and the query goes on reporting off.
  if (int rc = onoffSet(c, u ? undorecordingon(u) : 0, v)) return rc;
  if (u) undosetrecording(u, v);
  return 0;
}

bool qRecording(QueryCall& q) {
  UndoStore* u = q.view->document->undoStore;
  q.value = qonoff(u ? undorecordingon(u) : 0);
  return true;
}

// ---- prefix area -----------------------------------------------------------------------------

bool formatValid(const std::string& f) { return f.find_first_not_of("9X") == std::string::npos; }

int countOf(const std::string& s, char ch) {
  return static_cast<int>(std::count(s.begin(), s.end(), ch));
}

// The number and text of a prefix read against the document's format.
int sprefix(Document* d, Element* e, const std::string& text) {
  if (d->docOptions3 & DOC3_AUTOPREFIX) return -1;
  std::string f = d->prefixFormat ? d->prefixFormat : "";
  if (!formatValid(f)) return -3;
  uint32_t n = 0;
  bool digits = true;
  std::string t;
  for (size_t i = 0; i < f.size(); ++i) {
    char ch = i < text.size() ? text[i] : ' ';
    if (f[i] == '9') {
      if (ch >= '0' && ch <= '9')
        n = n * 10 + static_cast<uint32_t>(ch - '0');
      else
        digits = false;
    } else {
      t += ch;
    }
  }
  // One character that is not a digit in any 9 position makes the whole number 0, so 1A3 does not
  // become 13.
  e->prefixNumber = digits ? n : 0;
  // The copy is made before the old text is freed, so a failed allocation leaves the element with
  // a valid pointer.
  char* copy = lexstrdup(t.c_str());
  if (!copy) return -8;
  std::free(e->prefixText);
  e->prefixText = copy;
  return 0;
}

// The reverse of sprefix: digits and text are put back into the places the format gives them. With
// format 999XX, number 12 and text AB the result is 012AB. Missing text shows as blanks.
std::string qprefix(const Document* d, const Element* e) {
  if (!d->prefixFormat || !e) return "";
  std::string f = d->prefixFormat;
  uint32_t modulus = static_cast<uint32_t>(d->prefixModulus > 0 ? d->prefixModulus : 1);
  // Caps the number at the largest the format can show. With three digits the modulus is 1000, so
  // 1200 is shown as 999, and num never has more digits than there are 9 positions to take them.
  uint32_t n = e->prefixNumber >= modulus ? modulus - 1 : e->prefixNumber;
  int nd = countOf(f, '9');
  std::string num = fmt("%0*u", nd, n);
  std::string out;
  const char* t = e->prefixText ? e->prefixText : "";
  size_t di = 0, ti = 0;
  for (char ch : f) {
    if (ch == '9')
      out += num[di++];
    else
      out += t[ti] ? t[ti++] : ' ';
  }
  return out;
}

// AUTOPREFIX ON: the prefix numbers must ascend strictly.
int sautoprefix(Document* d, bool on) {
  if (!on) {
    d->docOptions3 &= ~DOC3_AUTOPREFIX;
    return 0;
  }
  if (d->prefixFormat && countOf(d->prefixFormat, '9') > 0) {
    bool first = true;
    uint32_t last = 0;
    for (Element* e = d->top; e; e = e->next) {
      // The top element and show lines carry no prefix number of their own to compare, so they do
      // not interrupt the sequence.
      if ((e->flags & ELEM_TOP) || (e->flags2 & ELEM2_SHOWKIND)) continue;
      // Equal numbers fail as well: 100, 200, 200 returns -2 with the option bits unchanged. The
      // first number has nothing before it to compare with, so even 0 is accepted there.
      if (!first && e->prefixNumber <= last) return -2;
      last = e->prefixNumber;
      first = false;
    }
  }
  d->docOptions3 |= DOC3_AUTOPREFIX | DOC3_PREFIXASCENDING;
  d->docOptions4 |= DOC4_PREFIXNUMBERED;
  return 0;
}

// Sets the format once per document and moves the prefix out of each line's text into the element.
// A second call returns -1, since the characters have already been cut out. The format is read
// from the upper-cased word, so lower-case x works too.
int setPrefixFormat(SetCall& c) {
  Document* d = c.view->document;
  if (d->prefixModulus != 1 || d->prefixTextLength != 0 || d->prefixFormat) return -1;
  if (c.upperWord.empty()) return 0;
  const std::string& f = c.upperWord;
  // Nine digits is the most that fits: the modulus is then 1,000,000,000, which an int32_t can
  // hold, while a tenth digit would overflow it.
  if (!formatValid(f) || countOf(f, '9') > 9) return -3;
  long column = 0;
  std::string rest;
  std::string cw = firstWord(c.value, &rest);
  if (!cw.empty() && !number(cw, 0, 32767, column)) {
    c.valueWord = cw;
    return badparmText(c, 82);
  }
  if (!blank(rest)) return -3;
  int nd = countOf(f, '9');
  int32_t modulus = 1;
  for (int i = 0; i < nd; ++i) modulus *= 10;
  std::string copy = f;
  setOwned(&d->prefixFormat, &copy);
  d->prefixModulus = modulus;
  d->prefixTextLength = countOf(f, 'X');
  d->prefixColumn = static_cast<int32_t>(column);
  // Recording is switched off while the prefixes are cut from the text, so these edits are not
  // recorded for undo, and the earlier state is put back after the loop.
  int recording = d->undoStore ? undorecordingon(d->undoStore) : 0;
  if (d->undoStore) undosetrecording(d->undoStore, 0);
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    if (e->flags2 & ELEM2_SHOWKIND) continue;
    std::string t(lexstrc(e->text), e->text.length);
    // Columns count from 1, and 0 is treated like 1. With column 3 and format 99X, the text
    // AB12Cdef has at = 2, giving the part 12C and leaving ABdef.
    size_t at = column > 0 ? static_cast<size_t>(column - 1) : 0;
    std::string part = at < t.size() ? t.substr(at, f.size()) : "";
    // A line that ends inside the prefix, or before it, is padded with blanks, so part always has
    // the length of the format.
    part.resize(f.size(), ' ');
    std::string keep =
        at < t.size() ? t.substr(0, at) + (at + f.size() < t.size() ? t.substr(at + f.size()) : "")
                      : t;
    // sprefix refuses to work while AUTOPREFIX is on, so the bit is cleared before each call. It
    // is set again after the loop by sautoprefix.
    d->docOptions3 &= ~DOC3_AUTOPREFIX;
    sprefix(d, e, part);
    lexputtextn(keep.data(), keep.size(), c.view, e, 1, 1);
  }
  if (d->undoStore) undosetrecording(d->undoStore, recording);
  raise(c.view, 4);
  // The numbers found in the file do not ascend, so the lines are renumbered, the user is told,
  // and automatic numbering is tried again. The code 5 lets the caller tell this from a plain
  // success.
  if (sautoprefix(d, true) < 0) {
    // Numbers that would not fit the format are not stored: the prefixes stay as they are.
    lexPrefixRenumber(d, 100, 100);
    QulShowMsg(c.view, 454, 0, nullptr, QUL_MB_OK, nullptr);
    sautoprefix(d, true);
    return 5;
  }
  return 0;
}

bool qPrefixFormat(QueryCall& q) {
  const Document* d = q.view->document;
  if (d->prefixFormat)
    q.value = d->prefixColumn ? fmt("%s %d", d->prefixFormat, d->prefixColumn) : d->prefixFormat;
  return true;
}

int setPrefix(SetCall& c) {
  if (isTopLine(c.view)) return badparmText(c, 116);
  return sprefix(c.view->document, c.view->currentElement, c.value);
}

bool qPrefix(QueryCall& q) {
  q.value = qprefix(q.view->document, q.view->currentElement);
  return true;
}

int setAutoPrefix(SetCall& c) {
  Document* d = c.view->document;
  int v;
  if (int rc = onoffSet(c, (d->docOptions3 & DOC3_AUTOPREFIX) != 0, v)) return rc;
  // Switching on can fail with -2 when the present numbers do not ascend; switching off always
  // succeeds.
  return sautoprefix(d, v != 0);
}

int setPrefixEntry(SetCall& c) {
  if (isTopLine(c.view)) return badparmText(c, 116);
  Element* e = c.view->currentElement;
  // A blank entry is stored as no entry at all, which qPrefixEntry reports as an empty string.
  setOwned(&lexelementcold(e)->prefixEntry, blank(c.value) ? nullptr : &c.value);
  raise(c.view, 2);
  return 0;
}

bool qPrefixEntry(QueryCall& q) {
  const Element* e = q.view->currentElement;
  std::string t = e && e->prefixEntry ? e->prefixEntry : "";
  size_t from = t.find_first_not_of(" \t"), to = t.find_last_not_of(" \t");
  q.value = from == std::string::npos ? "" : t.substr(from, to - from + 1);
  return true;
}

// The display width of the prefix area: the characters the display format shows, less the
// parts that PREFIXSHOW hides.
void prefixAreaWidth(DocView* v) {
  const char* f = v->prefixDisplayFormat.text;
  if (!f) {
    v->prefixDisplayFormat.prefixWidth = 0;
    return;
  }
  int shown = 0;
  // A backslash and the character after it count as one shown position. A lone backslash at the
  // end counts as itself.
  for (const char* p = f; *p; ++p, ++shown)
    if (*p == '\\' && p[1]) ++p;
  int width = shown;
  if (!(v->entryFlags2 & 0x04)) width -= v->prefixDisplayFormat.digits;
  if (!(v->displayFlags & 0x01)) width -= v->document->prefixTextLength;
  // The text length comes from the document's format and may exceed what the display format shows.
  // Without the floor at 0, a negative width would wrap to a huge unsigned value.
  v->prefixDisplayFormat.prefixWidth = static_cast<uint16_t>(width < 0 ? 0 : width);
}

int setPrefixDisplayFormat(SetCall& c) {
  DocView* v = c.view;
  if (c.value.empty()) {
    setOwned(&v->prefixDisplayFormat.text, nullptr);
    v->prefixDisplayFormat.modulus = 1;
    v->prefixDisplayFormat.digits = 0;
    v->prefixDisplayFormat.prefixWidth = 0;
    raise(v, 3);
    return 0;
  }
  int digits = 0;
  for (size_t i = 0; i < c.value.size(); ++i) {
    // An escaped 9 is a literal character, not a digit position, and must be skipped here just as
    // prefixAreaWidth skips it.
    if (c.value[i] == '\\' && i + 1 < c.value.size())
      ++i;
    else if (c.value[i] == '9')
      ++digits;
  }
  int32_t modulus = 1;
  // The modulus stops at nine digits to stay within int32_t, though digits keeps the full count
  // for the width.
  for (int i = 0; i < digits && i < 9; ++i) modulus *= 10;
  setOwned(&v->prefixDisplayFormat.text, &c.value);
  v->prefixDisplayFormat.modulus = modulus;
  v->prefixDisplayFormat.digits = digits;
  // Needs the new text and digit count, so it comes after both are stored.
  prefixAreaWidth(v);
  raise(v, 3);
  return 0;
}

bool qPrefixDisplayFormat(QueryCall& q) {
  q.value = q.view->prefixDisplayFormat.text ? q.view->prefixDisplayFormat.text : "";
  return true;
}

// PREFIXSHOW: numbers shown is entryFlags2 bit 2, text shown displayFlags bit 0.
int setPrefixShow(SetCall& c) {
  DocView* v = c.view;
  bool numbers = true, textPart = true;
  std::string switchWord = c.upperWord;
  std::string rest = c.value;
  if (switchWord == "TEXT" || switchWord == "NUMBERS") {
    numbers = switchWord == "NUMBERS";
    textPart = switchWord == "TEXT";
    switchWord = upper(firstWord(rest, &rest));
  }
  int kind = onoffq(switchWord);
  if (kind == 4) {
    c.valueWord = switchWord;
    return badparmText(c, 177);
  }
  if (!blank(rest)) return badvalue(c, rest, "");
  auto apply = [&](uint8_t& field, uint8_t bit) {
    // Each bit is inverted from its own present state. With numbers shown and text hidden, an
    // inverting switch for both leaves numbers hidden and text shown.
    bool now = kind == 1 || (kind == 3 && !(field & bit));
    field = static_cast<uint8_t>(now ? field | bit : field & ~bit);
  };
  if (numbers) apply(v->entryFlags2, 0x04);
  if (textPart) apply(v->displayFlags, 0x01);
  prefixAreaWidth(v);
  raise(v, 3);
  v->viewFlags1 |= 0x04;  // the window lays its parts out again
  return 0;
}

bool qPrefixShow(QueryCall& q) {
  bool numbers = q.view->entryFlags2 & 0x04, t = q.view->displayFlags & 0x01;
  q.value = numbers && t ? "ON" : numbers ? "NUMBERS ON" : t ? "TEXT ON" : "OFF";
  return true;
}

// PREFIXPROTECT: viewFlags3 bit 2.
int setPrefixProtect(SetCall& c) {
  int v;
  if (int rc = onoffSet(c, (c.view->viewFlags3 & 0x04) != 0, v)) return rc;
  c.view->viewFlags3 =
      static_cast<uint8_t>(v ? c.view->viewFlags3 | 0x04 : c.view->viewFlags3 & ~0x04);
  return 0;
}

bool qPrefixProtect(QueryCall& q) {
  q.value = qonoff(q.view->viewFlags3 & 0x04);
  return true;
}

// An entry with a null setter can only be queried. The trailing dot in DBCS. marks a name that
// takes a qualifier, which setDbcs and qDbcs read.
const Param kParams[] = {
    {"INSERTING", false, setInserting, qInserting},
    {"AUTOBLANKS", false, setBit<EntryFlags, uint8_t, ENTRY_AUTOBLANKS>,
     queryBit<EntryFlags, uint8_t, ENTRY_AUTOBLANKS>},
    {"AUTOSTOP", false, setAutoStop, qAutoStop},
    {"AUTOCHECK", false, setBit<DocOptions, uint8_t, DOC_AUTOCHECK>,
     queryBit<DocOptions, uint8_t, DOC_AUTOCHECK>},
    {"WRAP", false, setWrap, qWrap},
    {"FLOW", false, setNumber<Flow, 0, 32767>, queryNumber<Flow>},
    {"SPILL", false, setNumber<Spill, 20, 2500>, queryNumber<Spill>},
    {"BOUND", false, setNumber<Bound, 0, 32767>, queryNumber<Bound>},
    {"OVERHANG", false, setOverhang, qOverhang},
    {"INDENT", false, setNumber<Indent, 0, 5>, queryNumber<Indent>},
    {"TABCURSORPOS", false, setTabCursorPos, qTabCursorPos},
    {"FIELDS", false, setFields, qFields},
    {"PROTECT", false, setProtect<true>, qProtect<true>},
    {"UNPROTECT", false, setProtect<false>, qProtect<false>},
    {"NOBLANKS", false, setBit<DocOptions2, uint8_t, DOC2_NOBLANKS>,
     queryBit<DocOptions2, uint8_t, DOC2_NOBLANKS>},
    {"WORDCHARS", false, setWordChars, qWordChars},
    {"EDITMODE", true, setEditMode, qEditMode},
    {"DBCS.", false, setDbcs, qDbcs},
    {"DBCSRANGE", true, nullptr, qDbcsRange},
    {"SOSI", false, setSosi, qSosi},
    {"BIDI", false, setBidi, qBidi},
    {"MODES", false, nullptr, qModes},
    {"COUNTRY", true, nullptr, qCountry},
    {"TRIGPOS", false, setTrigPos, qTrigPos},
    {"PENDING", false, setPending, qPending},
    {"OLDLINE", false, setOldLine, qOldLine},
    {"RECORDING", false, setRecording, qRecording},
    {"CREATING", false, setText<Creating>, queryText<Creating>},
    {"DELETING", false, setText<Deleting>, queryText<Deleting>},
    {"ELEMENTCHANGEEXIT", false, setText<ElementChangeExit>, queryText<ElementChangeExit>},
    {"MARKDELETEEXIT", false, setText<MarkDeleteExit>, queryText<MarkDeleteExit>},
    {"MARKDIRTYEXIT", false, setText<MarkDirtyExit>, queryText<MarkDirtyExit>},
    {"PREFIXFORMAT", false, setPrefixFormat, qPrefixFormat},
    {"PREFIX", false, setPrefix, qPrefix},
    {"AUTOPREFIX", false, setAutoPrefix, queryBit<DocOptions3Field, uint8_t, DOC3_AUTOPREFIX>},
    {"PREFIXDEFAULTTEXT", false, setText<PrefixDefaultText>, queryText<PrefixDefaultText>},
    {"PREFIXENTRY", false, setPrefixEntry, qPrefixEntry},
    {"PREFIXDISPLAYFORMAT", false, setPrefixDisplayFormat, qPrefixDisplayFormat},
    {"PREFIXSHOW", false, setPrefixShow, qPrefixShow},
    {"PREFIXPROTECT", false, setPrefixProtect, qPrefixProtect},
};
// Constructing this object registers the table during static initialisation, so no other function
// here has to be called for the parameters to be known.
const Registrar registrar(kParams, sizeof kParams / sizeof *kParams);

}  // namespace
}  // namespace setquery
