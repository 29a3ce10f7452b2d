// Window and display parameters: the optional window parts, the frame's tool bar, hover help,
// split and ring selector, the window state and position, display sizes, scrolling steps,
// display switches and the editor-wide message and block-display switches. What is shown is the
// editor window's: these cases store the settings and tell the window link when one exists.
#include <cstring>
#include <map>

#include "commands/setquery/params_common.h"
#include "commands/setquery/setquery.h"
#include "commands/setquery/settings_store.h"
#include "model/hooks.h"

namespace setquery {
namespace {

// Each name becomes a type that kParams hands to setNumber, queryNumber or setText, so one
// template serves every plain field. IdleTime is used here only for the query; setIdleTime writes
// the same field itself.
SQ_FIELD(Depth, v->depth);
SQ_FIELD(FormWidth, v->formWidth);
SQ_FIELD(SideScroll, v->horizontalOffset);
SQ_FIELD(HorizScroll, v->horizScroll);
SQ_FIELD(DispWidth, v->windowColumns);
SQ_FIELD(DispDepth, v->windowRows);
SQ_FIELD(IdleTime, v->document->autosaveIdleSeconds);
SQ_FIELD(RulerText, v->rulerText);

// The link is asked for at each use and may be null, so callers test it before every call through
// it and otherwise work from stored values.
SetQueryWindow* win() { return setquerywindow(); }

// ---- optional window parts -------------------------------------------------------------------
// windowParts: status value bit 0 own 1; format value 2 own 3; message value 4-5 own 6;
// command value 7 own 8. The editor-wide defaults are windowFlags bits 2, 3, 4-5 and 6.
struct Part {
  // Shifts and masks work together: the value is read as (flags >> shift) & mask. For the message
  // line, windowParts 0x060 gives (0x060 >> 4) & 3 = 2, dynamic, with the own bit 0x040 set.
  int valueShift;
  uint16_t valueMask;  // after the shift
  // Given in place, not shifted. While this bit is clear the view follows the editor-wide default
  // and its value bits mean nothing.
  uint16_t own;
  int rootShift;
  uint16_t rootMask;  // after the shift
};
// These stand at namespace scope because setPart and qPart take them by reference as template
// arguments, which needs objects with static storage.
constexpr Part kStatus{0, 1, 0x002, 2, 1};
constexpr Part kFormat{2, 1, 0x008, 3, 1};
constexpr Part kMessage{4, 3, 0x040, 4, 3};
constexpr Part kCommand{7, 1, 0x100, 6, 1};

int partValue(const DocView* v, const Part& p) {
  return (v->windowParts >> p.valueShift) & p.valueMask;
}
int rootValue(const Part& p) { return (rp->windowFlags >> p.rootShift) & p.rootMask; }

// The flag is set even without a window, so the need for a new layout is recorded whether or not
// there is anyone to tell.
void partsChanged(DocView* v) {
  v->viewFlags1 |= 0x04;  // the window lays its parts out again
  if (win()) win()->windowPartsChanged(v);
}

// Handles one window part for one view. DEFAULT drops the view's own value; any other accepted
// word gives the view its own. From onoffq, 1 is on, 2 is off, 3 flips the present value and 4 is
// a word it does not know. Message additionally admits words starting with DYN.
template <const Part& P, bool Message = false>
int setPart(SetCall& c) {
  DocView* v = c.view;
  if (c.upperWord == "DEFAULT") {
    // Clears the value bits along with the own bit, so no old value lingers once the view follows
    // the default again.
    v->windowParts &= static_cast<uint16_t>(~((P.valueMask << P.valueShift) | P.own));
    partsChanged(v);
    return 0;
  }
  int kind = onoffq(c.upperWord);
  bool dynamic = Message && c.upperWord.compare(0, 3, "DYN") == 0 && c.upperWord.size() >= 3;
  if (kind == 4 && !dynamic) return badparmText(c, Message ? 529 : 177);
  if (surplus(c)) return badvalue(c, c.value, "");
  // A view without its own value first copies the editor-wide one, so a flip below starts from
  // what was in effect. From here on the own bit is set, and later changes of the default no
  // longer alter this view's value.
  if (!(v->windowParts & P.own)) {
    v->windowParts = static_cast<uint16_t>((v->windowParts & ~(P.valueMask << P.valueShift)) |
                                           (rootValue(P) << P.valueShift) | P.own);
  }
  int old = partValue(v, P);
  // A flip turns any nonzero value off, so a dynamic message line (2) becomes 0, and flipping
  // again gives 1, not 2.
  int now = dynamic ? 2 : kind == 1 ? 1 : kind == 2 ? 0 : (old ? 0 : 1);
  // Taking over an equal default changes nothing in effect, so no new layout is asked for,
  // although the own bit was just set.
  if (now != old) {
    v->windowParts = static_cast<uint16_t>((v->windowParts & ~(P.valueMask << P.valueShift)) |
                                           (now << P.valueShift));
    partsChanged(v);
  }
  return 0;
}

// Reports DEFAULT for a view that follows the editor-wide setting, not the value that results from
// it; DEFAULT.name answers that.
template <const Part& P, bool Message = false>
bool qPart(QueryCall& q) {
  if (!(q.view->windowParts & P.own))
    q.value = "DEFAULT";
  else if (Message && partValue(q.view, P) == 2)
    q.value = "DYNAMIC";
  else
    q.value = qonoff(partValue(q.view, P) != 0);
  return true;
}

// ---- frame settings: tool bar, hover help, tool view, split, ring selector -------------------
// Per view until the window keeps them per frame: -1 DEFAULT (follow the editor-wide bit).
struct FrameValues {
  // The stored code for DEFAULT differs by field: the on/off fields hold -1, while toolView starts
  // at -1 and holds 0 once DEFAULT has been set. The queries accept these forms.
  int toolShow = -1, hoverHelp = -1, toolView = -1;
};
// A static inside the function is built on first use, so the map exists whenever it is called,
// whatever the order in which globals are constructed.
std::map<DocView*, FrameValues>& frameMap() {
  static std::map<DocView*, FrameValues> values;
  return values;
}
// Indexing creates the entry when it is absent, so even a query leaves one behind with all fields
// at -1; windowEnd removes it.
FrameValues& frameValues(DocView* v) { return frameMap()[v]; }

// The window's answer wins when it has one. A negative result means it has none, and the value
// kept here is used instead.
int frameGet(DocView* v, int which, int stored) {
  if (win()) {
    int r = win()->frameSetting(v, which);
    if (r >= 0) return r;
  }
  return stored;
}

// Shared setter for the on/off frame settings. The default has two codes: -1 in the stored field
// and 2 towards the window. So DEFAULT stores -1 and sends 2, while ON stores and sends 1.
int onOffDefault(SetCall& c, int which, uint16_t rootBit, int FrameValues::*field) {
  DocView* v = c.view;
  int& stored = frameValues(v).*field;
  int now;
  if (c.upperWord == "DEFAULT") {
    now = -1;
  } else {
    int kind = onoffq(c.upperWord);
    if (kind == 4) return badparmText(c, 177);
    if (surplus(c)) return badvalue(c, c.value, "");
    // A frame that follows the default shows the editor-wide setting.
    int shown = frameGet(v, which, stored);
    // Needed for the flip below: with the editor-wide bit on and the frame at 2, shown becomes 1
    // and the flip yields 0. Without this step 2 would count as on even when the default is off.
    if (shown < 0 || shown == 2) shown = (rp->windowFlags & rootBit) != 0;
    now = kind == 1 ? 1 : kind == 2 ? 0 : !shown;
  }
  // Kept even when a window exists, so frameGet has a value to fall back on when the window gives
  // no answer.
  stored = now;
  if (win()) win()->setFrameSetting(v, which, now < 0 ? 2 : now);
  v->viewFlags1 |= 0x10;  // the tool bar is built again
  return 0;
}

// Accepts both codes for the default: -1 from the stored field and 2 from the window.
bool qOnOffDefault(QueryCall& q, int which, int FrameValues::*field) {
  int stored = frameValues(q.view).*field;
  int v = frameGet(q.view, which, stored);
  q.value = v < 0 || v == 2 ? "DEFAULT" : qonoff(v);
  return true;
}

int setToolShow(SetCall& c) {
  return onOffDefault(c, SQ_TOOLSHOW, WIN_TOOLSHOW, &FrameValues::toolShow);
}
bool qToolShow(QueryCall& q) { return qOnOffDefault(q, SQ_TOOLSHOW, &FrameValues::toolShow); }
int setHoverHelp(SetCall& c) {
  return onOffDefault(c, SQ_HOVERHELP, WIN_HOVERHELP, &FrameValues::hoverHelp);
}
bool qHoverHelp(QueryCall& q) { return qOnOffDefault(q, SQ_HOVERHELP, &FrameValues::hoverHelp); }

// BITMAP is a second spelling of GRAPHIC, and a query answers GRAPHIC for both. 0 means an unknown
// word, yet it is also the code for DEFAULT, so setToolView tests for DEFAULT itself and
// setDefault refuses 0.
int toolViewCode(const std::string& w) {
  if (w == "GRAPHIC" || w == "BITMAP") return 1;
  if (w == "TEXT") return 2;
  if (w == "BOTH") return 3;
  return 0;
}
// Indexed by the codes of toolViewCode, with 0 for DEFAULT. The order must match, and four entries
// cover each value of the two-bit editor-wide field that qDefault reads.
const char* const kToolViews[] = {"DEFAULT", "GRAPHIC", "TEXT", "BOTH"};

int setToolView(SetCall& c) {
  int code = c.upperWord == "DEFAULT" ? 0 : toolViewCode(c.upperWord);
  if (!code && c.upperWord != "DEFAULT") return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  frameValues(c.view).toolView = code;
  if (win()) win()->setFrameSetting(c.view, SQ_TOOLVIEW, code);
  c.view->viewFlags1 |= 0x10;
  return 0;
}

bool qToolView(QueryCall& q) {
  int v = frameGet(q.view, SQ_TOOLVIEW, frameValues(q.view).toolView);
  // The initial -1 and any code outside the table read as DEFAULT.
  q.value = kToolViews[v >= 0 && v <= 3 ? v : 0];
  return true;
}

// Sets both the frame and the editor-wide bit, so DEFAULT.SPLIT reports the direction given here
// as well.
int setSplit(SetCall& c) {
  int h = c.upperWord == "HORIZONTAL" ? 1 : c.upperWord == "VERTICAL" ? 0 : -1;
  if (h < 0) return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  if (win()) win()->setFrameSetting(c.view, SQ_SPLIT, h);
  rp->windowFlags = static_cast<uint16_t>(h ? rp->windowFlags | WIN_SPLITHORIZ
                                            : rp->windowFlags & ~WIN_SPLITHORIZ);
  return 0;
}

bool qSplit(QueryCall& q) {
  int h = frameGet(q.view, SQ_SPLIT, (rp->windowFlags & WIN_SPLITHORIZ) != 0);
  q.value = h ? "HORIZONTAL" : "VERTICAL";
  return true;
}

// With a window only this frame changes; without one the editor-wide bit is the only place to keep
// the setting, and the query reads it back from there.
int setRingSelector(SetCall& c) {
  int shown = frameGet(c.view, SQ_RINGSELECTOR, (rp->windowFlags & WIN_RINGSELECTOR) != 0);
  int v;
  if (int rc = onoffSet(c, shown, v)) return rc;
  if (win())
    win()->setFrameSetting(c.view, SQ_RINGSELECTOR, v);
  else
    rp->windowFlags = static_cast<uint16_t>(v ? rp->windowFlags | WIN_RINGSELECTOR
                                              : rp->windowFlags & ~WIN_RINGSELECTOR);
  return 0;
}

bool qRingSelector(QueryCall& q) {
  q.value = qonoff(frameGet(q.view, SQ_RINGSELECTOR, (rp->windowFlags & WIN_RINGSELECTOR) != 0));
  return true;
}

// ---- window state and position -------------------------------------------------------------

struct Geometry {
  // Index into kStates: a view whose state was never set here reads as VISIBLE when there is no
  // window.
  int state = 3;
  int x = 0, y = 0, width = 0, height = 0;
};
std::map<DocView*, Geometry>& geometryMap() {
  static std::map<DocView*, Geometry> values;
  return values;
}
Geometry& geometry(DocView* v) { return geometryMap()[v]; }
// Drops the view's entries from both maps. The keys are bare addresses, so an entry left behind
// could be taken up by a later view that happens to get the same address.
const ViewEnd windowEnd([](DocView* v) {
  frameMap().erase(v);
  geometryMap().erase(v);
});
// The order is fixed by the state numbers in setWindow, which are also what the window link
// receives.
const char* const kStates[] = {"HIDDEN", "MINIMIZED", "MAXIMIZED", "VISIBLE", "ACTIVATED"};

int setWindow(SetCall& c) {
  const std::string& w = c.upperWord;
  int state = -1;
  // Accepts ACTIVATE and ACTIVATED: the word must be at least eight letters long and a leading
  // part of ACTIVATED. A longer word fails the comparison.
  if (w.size() >= 8 && std::string("ACTIVATED").compare(0, w.size(), w) == 0)
    state = 4;
  else if (w == "HIDDEN")
    state = 0;
  else if (w.compare(0, 3, "MIN") == 0)
    state = 1;
  else if (w.compare(0, 3, "MAX") == 0)
    state = 2;
  else if (w == "VISIBLE")
    state = 3;
  if (state < 0 || !c.view->document) return badparm(c, "");
  if (surplus(c)) return badvalue(c, c.value, "");
  // The window's result is the command's result, and the state kept here is left alone, since
  // qWindow asks the window whenever there is one.
  if (win()) return win()->setWindowState(c.view, state);
  geometry(c.view).state = state;
  return 0;
}

bool qWindow(QueryCall& q) {
  q.value = win() ? win()->windowState(q.view) : kStates[geometry(q.view).state];
  return true;
}

// Takes four numbers: x, y, width, height. All four are parsed before anything is applied, so a
// bad one leaves the position as it was.
int setWindowPos(SetCall& c) {
  // The first number arrives in valueWord and the others in value; joining them lets one loop read
  // all four alike.
  std::string rest = c.valueWord + " " + c.value;
  long n[4];
  for (long& x : n) {
    std::string w = firstWord(rest, &rest);
    // -1: x and y -1 keep the place; width and height -1 minimise the frame.
    if (w == "-1") {
      x = -1;
      continue;
    }
    if (!number(w, 0, 32767, x)) {
      // Puts the word that failed in place of the first one, so the error is raised for the right
      // number.
      c.valueWord = w;
      return badparmText(c, 82);
    }
  }
  if (!blank(rest)) return badvalue(c, rest, "");
  // The window goes first: if it refuses the position, the command ends here and the stored
  // geometry keeps its old numbers.
  if (win() && win()->setWindowPos(c.view, n[0], n[1], n[2], n[3]) != 0) return badparmText(c, 208);
  Geometry& g = geometry(c.view);
  g.x = static_cast<int>(n[0]), g.y = static_cast<int>(n[1]);
  g.width = static_cast<int>(n[2]), g.height = static_cast<int>(n[3]);
  raise(c.view, 3);
  return 0;
}

bool qWindowPos(QueryCall& q) {
  // Works on a copy: the stored numbers are the starting values, and what the window fills in does
  // not reach the map.
  Geometry g = geometry(q.view);
  if (win()) win()->windowPos(q.view, g.x, g.y, g.width, g.height);
  q.value = fmt("%d %d %d %d", g.x, g.y, g.width, g.height);
  return true;
}

const char* const kShowModes[] = {"CREATE", "LOAD", "PARSE", "USER"};

int setWindowShow(SetCall& c) {
  int mode;
  if (int rc = enumSet(c, kShowModes, mode)) return rc;
  // enumSet yields the index in kShowModes, so LOAD comes as 1 and is stored as 2. qWindowShow
  // takes the one off again, and a stored 0 reads as an empty value.
  ++mode;  // the modes count from 1
  rp->windowShowMode = mode;
  return 0;
}

bool qWindowShow(QueryCall& q) {
  int m = rp->windowShowMode;
  q.value = m >= 1 && m <= 4 ? kShowModes[m - 1] : "";
  return true;
}

bool qWindowId(QueryCall& q) {
  q.value = fmt("%lu", win() ? win()->windowId(q.view) : 0ul);
  return true;
}

// Returns one character per row from rowKinds. The count is held between 0 and LEX_ROWS, so a
// negative fitRows gives an empty string, and strnlen ends the text earlier at a zero byte.
bool qWindowMap(QueryCall& q) {
  int n = q.view->fitRows;
  if (n < 0) n = 0;
  if (n > LEX_ROWS) n = LEX_ROWS;
  q.value = std::string(q.view->rowKinds, strnlen(q.view->rowKinds, static_cast<size_t>(n)));
  return true;
}

// Without a window there is no screen to measure: nothing fits.
bool qScreen(QueryCall& q) {
  // Three sources in order: the window link, the model's metrics hook, then six zeros.
  if (win()) {
    q.value = win()->screenMetrics(q.view);
  } else if (modelhooks.windowMetrics) {
    // Starts empty, so a hook that writes nothing produces an empty value.
    char answer[128] = "";
    modelhooks.windowMetrics(answer, q.view);
    q.value = answer;
  } else {
    q.value = "0 0 0 0 0 0";
  }
  return true;
}

// Depth is true for rows and false for columns, and within this template the name hides the Depth
// field type above. The size is stored by setNumber first, and the window is told only if that
// succeeded.
template <typename Field, long Low, long High, bool Depth>
int setDisplaySize(SetCall& c) {
  int rc = setNumber<Field, Low, High>(c);
  if (rc == 0 && win()) win()->setDisplaySize(c.view, Depth);
  return rc;
}

// ---- display switches ----------------------------------------------------------------------

int setFormatter(SetCall& c) {
  int v;
  if (int rc = onoffSet(c, (c.view->viewFlags & VIEW_FORMATTER) != 0, v)) return rc;
  // Turning the formatter on is refused while a block of type 2 is marked in this document. The
  // view's bit stays as it was, and the failure is noted in the bit that MESSAGEDISPLAYED reports.
  // Turning it off is not blocked.
  if (v && rp->blockType == 2 && rp->blockDocument == c.view->document) {
    lexmsg(c.view, text(213));
    rp->windowFlags |= WIN_FAILUREREPORTED;
    return -6;
  }
  c.view->viewFlags = static_cast<uint16_t>(v ? c.view->viewFlags | VIEW_FORMATTER
                                              : c.view->viewFlags & ~VIEW_FORMATTER);
  raise(c.view, 3);
  return 0;
}

int setShows(SetCall& c) {
  int rc = setBit<ViewFlags, uint16_t, VIEW_SHOWS, 3>(c);
  // The counter belongs to the document, not the view, and goes up after each successful SHOWS,
  // even one that repeats the present value.
  if (rc == 0) c.view->document->layoutGeneration++;
  return rc;
}

int setHighlight(SetCall& c) {
  uint32_t mask;
  // The class list may span several words, so both halves of the value are joined. The mask is
  // stored only when the whole list was accepted; otherwise the old one stays.
  if (!getclasses(c, c.valueWord + " " + c.value, mask)) return -2;
  c.view->showMask = mask;
  raise(c.view, 3);
  return 0;
}

bool qHighlight(QueryCall& q) {
  q.value = qclass(q.view->document, q.view->showMask);
  return true;
}

// Answers the hexadecimal code of the character at the cursor. Positions count from 1, so position
// 1 reads data[0]. With no current element, or a cursor outside the text, the answer is 0.
bool qHex(QueryCall& q) {
  const Element* e = q.view->currentElement;
  int pos = q.view->cursorPosition;
  unsigned ch = 0;
  if (e && pos >= 1 && static_cast<uint32_t>(pos) <= e->text.length)
    ch = static_cast<unsigned char>(e->text.data[pos - 1]);
  q.value = fmt("%x", ch);
  return true;
}

int setRulerText(SetCall& c) {
  int rc = setText<RulerText>(c);
  // The text is always kept in the view, but passed to the window only while the view has a format
  // line to show it on.
  if (rc == 0 && win() && c.view->formatLine) win()->setRulerText(c.view, c.view->rulerText);
  return rc;
}

// ---- editor-wide switches --------------------------------------------------------------------

int setMessages(SetCall& c) {
  if (surplus(c)) return badvalue(c, c.value, "");
  bool immediate = c.upperWord.compare(0, 3, "IMM") == 0;
  int kind = onoffq(c.upperWord);
  if (kind == 4 && !immediate) return badparmText(c, 215);
  // Must be worked out before the flags change, as a flip depends on the old bit. From IMMEDIATE a
  // flip leads to OFF, because ROOT_MSGON is set there too.
  bool on = immediate || kind == 1 || (kind == 3 && !(rp->flags & ROOT_MSGON));
  rp->flags = static_cast<uint8_t>(immediate ? rp->flags | ROOT_MSGIMM : rp->flags & ~ROOT_MSGIMM);
  rp->flags = static_cast<uint8_t>(on ? rp->flags | ROOT_MSGON : rp->flags & ~ROOT_MSGON);
  saveGlobalFlags();
  return 0;
}

bool qMessages(QueryCall& q) {
  // The immediate bit is tested first, since ROOT_MSGON is set along with it and would answer ON.
  q.value = (rp->flags & ROOT_MSGIMM) ? "IMMEDIATE" : qonoff(rp->flags & ROOT_MSGON);
  return true;
}

int setBlockShow(SetCall& c) {
  int font = c.upperWord == "FONT" ? 1 : c.upperWord == "INVERT" ? 0 : -1;
  if (font < 0) return badparmText(c, 513);
  if (surplus(c)) return badvalue(c, c.value, "");
  // Compares with the old bit, so it has to come before the assignment; repeating the present
  // choice raises nothing.
  if (((rp->flags2 & ROOT2_BLOCKSHOWFONT) != 0) != (font != 0)) raise(c.view, 3);
  rp->flags2 = static_cast<uint8_t>(font ? rp->flags2 | ROOT2_BLOCKSHOWFONT
                                         : rp->flags2 & ~ROOT2_BLOCKSHOWFONT);
  saveGlobalFlags();
  return 0;
}

bool qBlockShow(QueryCall& q) {
  q.value = (rp->flags2 & ROOT2_BLOCKSHOWFONT) ? "FONT" : "INVERT";
  return true;
}

int setTimeout(SetCall& c) {
  long v;
  // -1: a time-out that never comes.
  if (c.upperWord == "-1") {
    if (surplus(c)) return badvalue(c, c.value, "");
    v = -1;
  } else if (int rc = numberSet(c, 0, 32767, v)) {
    return rc;
  }
  rp->timeout = static_cast<int32_t>(v);
  // Starts the count afresh, so time already counted under the old limit is not held against the
  // new one.
  rp->timeoutCount = 0;
  return 0;
}

bool qTimeout(QueryCall& q) {
  q.value = fmt("%d", rp->timeout);
  return true;
}

// ---- DEFAULT. --------------------------------------------------------------------------------

void setRootBits(uint16_t mask, uint16_t value) {
  rp->windowFlags = static_cast<uint16_t>((rp->windowFlags & ~mask) | (value & mask));
}

// The views of the current document that follow the default get the part when it shows.
void defaultPartsChanged() {
  Document* d = rp->currentDocument;
  // Every view of the document is told, including those with their own value. That does no harm to
  // their settings, since windowParts is not touched and they lay out the same parts again.
  for (DocView* v = d ? d->views : nullptr; v; v = v->next) partsChanged(v);
}

// Frames that follow the editor-wide tool bar, hover help or tool view are told to apply it.
void defaultFramesChanged(int which) {
  Document* first = rp->currentDocument;
  if (!win() || !first) return;
  // The window's code for following the default is 0 for the tool view but 2 for the on/off
  // settings.
  const int followsDefault = which == SQ_TOOLVIEW ? 0 : 2;
  Document* d = first;
  do {
    for (DocView* v = d->views; v; v = v->next) {
      int r = win()->frameSetting(v, which);
      // Sends the same code again on purpose: it makes the window look up the default anew. The
      // editor-wide bits must therefore be changed before this function is called.
      if (r == followsDefault) win()->setFrameSetting(v, which, followsDefault);
    }
    d = d->next;
  } while (d && d != first);
}

// The qualifier names the setting, and the branches change the editor-wide values. An error
// returns early; a success runs on to the end, where the views are told and the flags saved. A new
// branch should either set rc or fall through to get both.
int setDefault(SetCall& c) {
  std::string q = upper(c.qualifier);
  const std::string& w = c.upperWord;
  int kind = onoffq(w);
  // Shared by the plain on/off settings. It captures kind, so it judges the first value word only,
  // and flips against the present editor-wide bit.
  auto onOffBit = [&](uint16_t bit) -> int {
    if (kind == 4) return badparmText(c, 177);
    if (surplus(c)) return badvalue(c, c.value, "");
    bool now = kind == 1 || (kind == 3 && !(rp->windowFlags & bit));
    setRootBits(bit, now ? bit : 0);
    return 0;
  };
  int rc = 0;
  if (q == "COMMANDLINE") {
    rc = onOffBit(WIN_COMMANDLINE);
  } else if (q == "STATUSLINE") {
    rc = onOffBit(WIN_STATUSLINE);
  } else if (q == "RULER") {
    rc = onOffBit(WIN_FORMATLINE);
  } else if (q == "MESSAGELINE") {
    if (w.size() >= 3 && w.compare(0, 3, "DYN") == 0) {
      if (surplus(c)) return badvalue(c, c.value, "");
      setRootBits(WIN_MSGLINEMODE, 2 << 4);
    } else {
      if (kind == 4) return badparmText(c, 529);
      if (surplus(c)) return badvalue(c, c.value, "");
      int old = (rp->windowFlags >> 4) & 3;
      // As with a view's own message line, a flip turns dynamic (2) into off and off into on.
      int now = kind == 1 ? 1 : kind == 2 ? 0 : !old;
      setRootBits(WIN_MSGLINEMODE, static_cast<uint16_t>(now << 4));
    }
  } else if (q == "RINGSELECTOR") {
    rc = onOffBit(WIN_RINGSELECTOR);
  } else if (q == "SPLIT") {
    int h = w == "HORIZONTAL" ? 1 : w == "VERTICAL" ? 0 : -1;
    if (h < 0) return badparm(c, "");
    if (surplus(c)) return badvalue(c, c.value, "");
    setRootBits(WIN_SPLITHORIZ, h ? WIN_SPLITHORIZ : 0);
  } else if (q == "TOOLSHOW") {
    rc = onOffBit(WIN_TOOLSHOW);
    if (!rc) defaultFramesChanged(SQ_TOOLSHOW);
  } else if (q == "HOVERHELP") {
    rc = onOffBit(WIN_HOVERHELP);
    if (!rc) defaultFramesChanged(SQ_HOVERHELP);
  } else if (q == "TOOLVIEW") {
    int code = toolViewCode(w);
    if (!code) return badparm(c, "");
    if (surplus(c)) return badvalue(c, c.value, "");
    // The code sits in bits 7-8, so BOTH gives 3 << 7 = 0x180, and qDefault gets it back with (f
    // >> 7) & 3.
    setRootBits(WIN_TOOLVIEW, static_cast<uint16_t>(code << 7));
    defaultFramesChanged(SQ_TOOLVIEW);
  } else if (q == "PREFIXSHOW") {
    // Reads a list in which TEXT and NUMBERS may each be followed by a switch, and a switch
    // standing alone applies to both. "TEXT OFF NUMBERS" clears the text bit, then turns numbers
    // on, because a name without a switch means on.
    std::string rest = w + " " + c.value;
    bool any = false;
    while (!blank(rest)) {
      std::string part = upper(firstWord(rest, &rest));
      uint16_t bits = part == "TEXT" ? WIN_PREFIXTEXT : part == "NUMBERS" ? WIN_PREFIXNUMBERS : 0;
      int k = onoffq(part);
      if (!bits && k == 4) {
        c.valueWord = part;
        return badparmText(c, 177);
      }
      if (!bits) {
        bits = WIN_PREFIXTEXT | WIN_PREFIXNUMBERS;
      } else {
        // Looks at the next word without taking it. It is consumed below only if it is a switch;
        // otherwise it stays in rest as the next item, as NUMBERS does in "TEXT NUMBERS".
        std::string peek = upper(firstWord(rest));
        k = onoffq(peek);
        if (k != 4)
          firstWord(rest, &rest);
        else
          k = 1;
      }
      // When a flip applies to both bits, one of them being on counts as on, so both go off; only
      // with both off do they go on.
      bool now = k == 1 || (k == 3 && !(rp->windowFlags & bits));
      setRootBits(bits, now ? bits : 0);
      any = true;
    }
    if (!any) return badparm(c, "");
  } else if (q == "WRAP") {
    rc = onOffBit(WIN_WRAP);
  } else if (q == "FONTSIZE") {
    long size;
    if (!number(w, 0, 32767, size)) return badparmText(c, 82);
    std::string face = trimmedLeft(c.value);
    rp->fontSize = static_cast<uint32_t>(size);
    // A size given alone keeps the present face. With a face, the buffer is cleared and at most
    // size - 1 characters are copied, so a longer name is cut and the text stays terminated.
    if (!face.empty()) {
      std::memset(rp->fontFace, 0, sizeof rp->fontFace);
      std::strncpy(rp->fontFace, face.c_str(), sizeof rp->fontFace - 1);
    }
    // Every view that follows the default takes the new font.
    if (win()) win()->setFontSize(nullptr, static_cast<int>(size), rp->fontFace);
    editorsettings::writeText("POINTSIZE", std::to_string(size));
    editorsettings::writeText("FACENAME", rp->fontFace);
  } else {
    return badparm(c, "");
  }
  if (rc) return rc;
  defaultPartsChanged();
  saveGlobalFlags();
  return 0;
}

// Decodes the same bits that setDefault writes. A name it does not know leaves the value as it
// came and still returns true.
bool qDefault(QueryCall& q) {
  std::string n = upper(q.qualifier);
  uint16_t f = rp->windowFlags;
  if (n == "COMMANDLINE")
    q.value = qonoff(f & WIN_COMMANDLINE);
  else if (n == "STATUSLINE")
    q.value = qonoff(f & WIN_STATUSLINE);
  else if (n == "RULER")
    q.value = qonoff(f & WIN_FORMATLINE);
  else if (n == "MESSAGELINE")
    q.value = ((f >> 4) & 3) == 2 ? "DYNAMIC" : qonoff((f >> 4) & 3);
  else if (n == "RINGSELECTOR")
    q.value = qonoff(f & WIN_RINGSELECTOR);
  else if (n == "SPLIT")
    q.value = (f & WIN_SPLITHORIZ) ? "HORIZONTAL" : "VERTICAL";
  else if (n == "TOOLSHOW")
    q.value = qonoff(f & WIN_TOOLSHOW);
  else if (n == "HOVERHELP")
    q.value = qonoff(f & WIN_HOVERHELP);
  else if (n == "TOOLVIEW")
    q.value = kToolViews[(f >> 7) & 3];
  else if (n == "PREFIXSHOW") {
    bool t = f & WIN_PREFIXTEXT, num = f & WIN_PREFIXNUMBERS;
    // With a single kind showing, the answer carries the switch as well, as in "TEXT ON", which
    // setDefault can read back.
    q.value = t && num ? "ON" : num ? "NUMBERS ON" : t ? "TEXT ON" : "OFF";
  } else if (n == "WRAP")
    q.value = qonoff(f & WIN_WRAP);
  else if (n == "FONTSIZE")
    q.value = fmt("%d %s", static_cast<int>(rp->fontSize), rp->fontFace);
  return true;
}

bool qEmpty(QueryCall&) { return true; }

// The seconds are kept in the document, so all its views share one idle time.
int setIdleTime(SetCall& c) {
  long v;
  if (int rc = numberSetText(c, 1, 32767, v, 120)) return rc;
  c.view->document->autosaveIdleSeconds = static_cast<int32_t>(v);
  return 0;
}

// ---- FONTSIZE of a view --------------------------------------------------------------------

int setFontSize(SetCall& c) {
  long size = 0;
  if (c.upperWord != "DEFAULT" && !number(c.upperWord, 0, 32767, size)) return badparmText(c, 82);
  std::string face = trimmedLeft(c.value);
  c.view->pointSize = static_cast<int32_t>(size);
  std::memset(c.view->fontSlots[0].face, 0, sizeof c.view->fontSlots[0].face);
  std::strncpy(c.view->fontSlots[0].face, face.c_str(), sizeof c.view->fontSlots[0].face - 1);
  if (win()) win()->setFontSize(c.view, static_cast<int>(size), c.view->fontSlots[0].face);
  return 0;
}

bool qFontSize(QueryCall& q) {
  q.value =
      q.view->pointSize ? fmt("%d %s", q.view->pointSize, q.view->fontSlots[0].face) : "DEFAULT";
  return true;
}

// Ties each name to its setter and its query; a null setter marks a value that can only be
// queried. The template arguments carry the limits, such as 20 to 350 for DISPWIDTH.
const Param kParams[] = {
    {"STATUSLINE", false, setPart<kStatus>, qPart<kStatus>},
    {"RULER", false, setPart<kFormat>, qPart<kFormat>},
    {"MESSAGELINE", false, setPart<kMessage, true>, qPart<kMessage, true>},
    {"COMMANDLINE", false, setPart<kCommand>, qPart<kCommand>},
    {"TOOLSHOW", false, setToolShow, qToolShow},
    {"HOVERHELP", false, setHoverHelp, qHoverHelp},
    {"TOOLVIEW", false, setToolView, qToolView},
    {"SPLIT", false, setSplit, qSplit},
    {"RINGSELECTOR", false, setRingSelector, qRingSelector},
    {"WINDOW", false, setWindow, qWindow},
    {"WINDOWPOS", false, setWindowPos, qWindowPos},
    {"WINDOWSHOW", true, setWindowShow, qWindowShow},
    {"WINDOWID", false, nullptr, qWindowId},
    {"WINDOWMAP", false, nullptr, qWindowMap},
    {"SCREEN", true, nullptr, qScreen},
    {"DISPWIDTH", false, setDisplaySize<DispWidth, 20, 350, false>, queryNumber<DispWidth>},
    {"DISPDEPTH", false, setDisplaySize<DispDepth, 5, 96, true>, queryNumber<DispDepth>},
    {"DEPTH", false, setNumber<Depth, 0, 32767, 3>, queryNumber<Depth>},
    {"FORMWIDTH", false, setNumber<FormWidth, 20, 2500, 3>, queryNumber<FormWidth>},
    {"SIDESCROLL", false, setNumber<SideScroll, 0, 2499, 3>, queryNumber<SideScroll>},
    {"HORIZSCROLL", false, setNumber<HorizScroll, 1, 30>, queryNumber<HorizScroll>},
    {"FORMATTER", false, setFormatter, queryBit<ViewFlags, uint16_t, VIEW_FORMATTER>},
    {"SHOWS", false, setShows, queryBit<ViewFlags, uint16_t, VIEW_SHOWS>},
    {"SHOWCURRENT", false, setBit<ViewFlags, uint16_t, VIEW_SHOWCURRENT, 3>,
     queryBit<ViewFlags, uint16_t, VIEW_SHOWCURRENT>},
    {"COMPACT", false, setBit<ViewFlags, uint16_t, VIEW_COMPACT, 3>,
     queryBit<ViewFlags, uint16_t, VIEW_COMPACT>},
    {"CONTEXT", false, setBit<ViewFlags, uint16_t, VIEW_CONTEXT, 3>,
     queryBit<ViewFlags, uint16_t, VIEW_CONTEXT>},
    {"HIGHLIGHT", false, setHighlight, qHighlight},
    {"HEX", false, nullptr, qHex},
    {"RULERTEXT", false, setRulerText, queryText<RulerText>},
    {"MESSAGES", true, setMessages, qMessages},
    {"MESSAGEDISPLAYED", true, setBit<RootWindowFlags, uint16_t, WIN_FAILUREREPORTED>,
     queryBit<RootWindowFlags, uint16_t, WIN_FAILUREREPORTED>},
    {"DEFAULT.", true, setDefault, qDefault},
    {"DEFAULTS", true, nullptr, qEmpty},
    {"BLOCKSHOW", true, setBlockShow, qBlockShow},
    {"IDLETIME", false, setIdleTime, queryNumber<IdleTime>},
    {"TIMEOUT", true, setTimeout, qTimeout},
    {"FONTSIZE", false, setFontSize, qFontSize},
};
// The count is taken from the array itself, so a new row above is registered without further
// change.
const Registrar registrar(kParams, sizeof kParams / sizeof *kParams);

}  // namespace
}  // namespace setquery
