// The text window: the grid of screen cells, its painting, the text cursor, the mouse and focus.
#include "window/view_text_window.h"

#include "commands/handlers.h"
#include "commands/keys.h"
#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"
#include "screen/screen.h"
#include "window/view_window.h"
#include "window/window_keys.h"

#include <corvel/application.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Shared by all text windows: the one that last had the focus, and the blink and drag timers,
// which run while any text window exists.
std::vector<ViewTextWindow*>& windows() {
  // The list holds plain pointers and owns nothing: the constructor appends each window, the
  // destructor takes it out. Its becoming empty or non-empty decides when the shared timers and
  // the window keys are set up and taken down.
  static std::vector<ViewTextWindow*> all;
  return all;
}
ViewTextWindow* g_focused = nullptr;
std::unique_ptr<corvel::ITimer> g_blinkTimer, g_dragTimer;

// Compares addresses without reading through w, so it may be asked about a window that has been
// deleted meanwhile. Code that runs a key action asks this before it touches its members again.
bool alive(const ViewTextWindow* w) {
  const auto& all = windows();
  return std::find(all.begin(), all.end(), w) != all.end();
}

// The index is masked to 0 to 15, so callers may pass an attribute word shifted right without
// masking it first: 0x20F0 >> 4 is 0x20F, which picks entry 15.
corvel::IColor colourOf(int index) {
  const PaletteColour& p = paletteColours[index & 0x0F];
  return corvel::IColor(p.red, p.green, p.blue);
}

// A font letter's attribute word as the cells show it: emphasis inverts both colour indexes,
// reverse video exchanges them.
uint16_t shownWord(const DocView* v, unsigned char letter) {
  // The low seven bits of the letter pick the class, the top bit is the emphasis. In the word,
  // bits 0 to 3 are the foreground index and bits 4 to 7 the background index.
  uint16_t word = v->classAttributes[letter & 0x7F];
  // A position no font was ever given (no profile set one) shows colour 0 on colour 15, as the
  // status and format lines do, rather than black on black.
  if (word == 0) word = 0x00F0;
  // Emphasis comes before the exchange. 0x00F0 (colour 0 on 15) becomes 0x000F (15 on 0); with the
  // reverse bit, 0x40F0 becomes 0x400F and then 0x40F0 again, so for this pair the two cancel out.
  if (letter & 0x80) word ^= 0x00FF;
  if (word & 0x4000) word = static_cast<uint16_t>((word & 0xFF00) | ((word & 0x0F) << 4) | ((word >> 4) & 0x0F));
  return word;
}

// The attribute bits that change how a cell is painted. The changed mark and the pair bits are
// left out, so cells that differ in those alone can still share a run.
constexpr uint8_t kLookBits = CELL_ITALIC | CELL_BOLD | CELL_UNDERLINE | CELL_BOXED;
constexpr uint8_t kPairBits = CELL_DBCS | CELL_DBCS2;

// Names of the mouse keys, button 1 first.
const char* const kDownKeys[3] = {"BUTTON1DOWN", "BUTTON2DOWN", "BUTTON3DOWN"};
const char* const kDoubleKeys[3] = {"BUTTON1DOUBLE", "BUTTON2DOUBLE", "BUTTON3DOUBLE"};
const char* const kUpKeys[3] = {"BUTTON1UP", "BUTTON2UP", "BUTTON3UP"};
const char* const kDragKeys[3] = {"BUTTON1DRAG", "BUTTON2DRAG", "BUTTON3DRAG"};

// Gives one of eight steps above the plain key number: Ctrl counts 4, Alt 2 and Shift 1, so
// Ctrl+Shift is 5 * KEY_MODSTEP.
int modifierOffset(bool ctrl, bool alt, bool shift) {
  return KEY_MODSTEP * ((ctrl ? 4 : 0) + (alt ? 2 : 0) + (shift ? 1 : 0));
}
}  // namespace

// Adapters between the window layer's handler interfaces and the window's own methods. The window
// creates them in its constructor and must detach them before deleting them, as each keeps a bare
// pointer to it.
class ViewTextWindow::Handlers {
 public:
  explicit Handlers(ViewTextWindow* w) : paint(w), mouse(w), focus(w) {}
  struct Paint : corvel::IPaintHandler {
    explicit Paint(ViewTextWindow* w) : w_(w) {}
    bool paintWindow(corvel::IPaintEvent& e) override {
      if (!w_->view()) {
        e.graphicContext().fillRectangle(e.rect(), w_->backgroundColor());
        return true;
      }
      // Counting the event as an open bracket keeps a nested beginPaint from attaching a second
      // context, and the matching endPaint from releasing the event's one.
      w_->paintNesting_ = 1;
      w_->device_.attach(&e.graphicContext());
      try {
        w_->paint(e.rect());
      } catch (...) {
        // The event still counts as handled; the device must not keep the event's context.
      }
      w_->device_.release();
      w_->paintNesting_ = 0;
      return true;
    }
    ViewTextWindow* w_;
  } paint;
  struct Mouse : corvel::IMouseHandler {
    explicit Mouse(ViewTextWindow* w) : w_(w) {}
    bool mouseClicked(corvel::IMouseClickEvent& e) override { return w_->mouseClicked(e); }
    bool mouseMoved(corvel::IMouseEvent& e) override { return w_->mouseMoved(e); }
    ViewTextWindow* w_;
  } mouse;
  struct Focus : corvel::IFocusHandler {
    explicit Focus(ViewTextWindow* w) : w_(w) {}
    bool gotFocus(corvel::IFocusEvent&) override {
      w_->focusChanged(true);
      return false;
    }
    bool lostFocus(corvel::IFocusEvent&) override {
      w_->focusChanged(false);
      return false;
    }
    ViewTextWindow* w_;
  } focus;
};

ViewTextWindow* ViewTextWindow::focused() { return g_focused; }

ViewTextWindow::ViewTextWindow(ViewWindow* owner)
    : corvel::ICanvas(WID_TEXTWINDOW, owner, owner), handlers_(new Handlers(this)),
      keys_(new KeyHandler(this)), owner_(owner) {
  setAcceptsFocus(true);
  setBackgroundColor(corvel::IColor(255, 255, 255));
  setPointer(corvel::IWindow::Pointer::text);
  handlers_->paint.handleEventsFor(this);
  handlers_->mouse.handleEventsFor(this);
  handlers_->focus.handleEventsFor(this);
  keys_->handleEventsFor(this);
  // Tested before this window is added to the list, so the first window alone starts the timers.
  // They are not bound to that window: each tick goes to whichever window g_focused names at that
  // moment.
  if (windows().empty()) {
    g_blinkTimer = std::make_unique<corvel::ITimer>(
        [] {
          if (g_focused) g_focused->blinkTick();
        },
        static_cast<unsigned long>(std::max(100, corvel::IApplication::cursorFlashTime())));
    g_dragTimer = std::make_unique<corvel::ITimer>(
        [] {
          if (g_focused) g_focused->dragTick();
        },
        50);
    installwindowkeys();
  }
  windows().push_back(this);
  // Gives the window valid cell sizes from the start: setFont measures the default font and ends
  // in layout.
  setFont(corvel::IFont());
}

ViewTextWindow::~ViewTextWindow() {
  // The window leaves the shared list and g_focused first. From then on alive() answers false for
  // it and no timer tick can reach it while the rest is torn down.
  auto& all = windows();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (g_focused == this) g_focused = nullptr;
  if (all.empty()) {
    g_blinkTimer.reset();
    g_dragTimer.reset();
    removewindowkeys();
  }
  keyreadended(nullptr);
  device_.release();
  keys_->stopHandlingEventsFor(this);
  handlers_->paint.stopHandlingEventsFor(this);
  handlers_->mouse.stopHandlingEventsFor(this);
  handlers_->focus.stopHandlingEventsFor(this);
  delete keys_;
  delete handlers_;
}

DocView* ViewTextWindow::view() const { return owner_ ? owner_->view : nullptr; }

// ---- painting brackets ------------------------------------------------------------------------
int ViewTextWindow::beginPaint() {
  // A result of 0 means that painting is barred and no bracket was opened; the caller must then
  // not call endPaint.
  if (owner_ && owner_->noTextRefresh) return 0;
  // Brackets nest. The outermost one attaches the device, inner ones draw through the same
  // context, and the device is released when the count is back at zero.
  if (paintNesting_ == 0) device_.attachWindow(*this);
  ++paintNesting_;
  return 1;
}

void ViewTextWindow::endPaint() {
  if (paintNesting_ > 0) --paintNesting_;
  if (paintNesting_ == 0) device_.release();
}

// ---- the grid ---------------------------------------------------------------------------------
void ViewTextWindow::buildGrid(int rows, int columns) {
  // Old cells are dropped, not carried over, so whoever rebuilds the grid must see to it that the
  // rows are drawn again.
  grid_.assign(static_cast<size_t>(rows), ScreenRow());
  for (ScreenRow& r : grid_) r.cells.assign(static_cast<size_t>(columns), ScreenCell());
  gridRows_ = rows;
  gridColumns_ = columns;
}

// Not symmetric: when a is a blank, its foreground does not count. A blank with colours 0x4F looks
// the same as an 'x' with 0x1F, but the 'x' does not look the same as the blank. drawRow therefore
// asks both ways, while repaintRows asks with the run's look first.
bool ViewTextWindow::looksSame(const ScreenCell& a, const ScreenCell& b) const {
  if ((a.attributes & kLookBits) != (b.attributes & kLookBits)) return false;
  if ((a.colours & 0x0F) != (b.colours & 0x0F)) return false;
  return a.character == ' ' || (a.colours & 0xF0) == (b.colours & 0xF0);
}

// There is no range check here; row and column must lie inside the grid. The row flag goes with
// the cell flag because repaintRows skips rows without it.
void ViewTextWindow::markChanged(int row, int column) {
  ScreenRow& r = grid_[static_cast<size_t>(row)];
  r.cells[static_cast<size_t>(column)].attributes |= CELL_CHANGED;
  r.changed = true;
}

// A position outside the grid yields a default cell, so the cursor code may ask for its cell even
// when the grid has become smaller than the cursor position.
ScreenCell ViewTextWindow::cell(int row, int column) const {
  if (row < 0 || row >= gridRows_ || column < 0 || column >= gridColumns_) return {};
  return grid_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

bool ViewTextWindow::rowChanged(int row) const {
  return row >= 0 && row < gridRows_ && grid_[static_cast<size_t>(row)].changed;
}

std::string ViewTextWindow::rowText(int row) const {
  if (row < 0 || row >= gridRows_) return {};
  std::string s;
  for (const ScreenCell& c : grid_[static_cast<size_t>(row)].cells) s += c.character ? static_cast<char>(c.character) : ' ';
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Compares the new content with the stored cells and marks what differs; nothing is painted until
// repaintRows. Cells right of the given segment keep their content.
void ViewTextWindow::drawRow(int row, int column, int length, const char* text, const char* attributes) {
  DocView* v = view();
  // Between a change of the view's fit and the rebuilding of the grid the two sizes disagree, and
  // a row laid out for one must not be stored in the other.
  if (!v || grid_.empty() || v->fitRows != gridRows_ || v->fitColumns != gridColumns_) return;
  if (row < 0 || row >= gridRows_ || column < 0 || length <= 0) return;
  // Text may be null or end early; the rest of the segment is filled with blanks. The attributes
  // are still read for those blanks, so when given they must cover every cell of the segment that
  // fits in the grid.
  const size_t textLength = text ? strnlen(text, static_cast<size_t>(length)) : 0;
  // Double-byte halves: 0 a single byte, 1 a first byte, 2 the byte after it.
  static thread_local std::vector<uint8_t> types;
  const bool dbcs = lexisdbcs() != 0;
  if (dbcs) {
    // The buffer grows but does not shrink. Values left from a longer row do no harm, since types
    // are read below textLength alone.
    if (types.size() < textLength) types.resize(textLength);
    // Pairs are settled from left to right, because a byte that could start a pair may also be a
    // second half: three such bytes in a row become 1, 2, 1.
    for (size_t i = 0; i < textLength; ++i)
      types[i] = i > 0 && types[i - 1] == 1 ? 2 : DBCStab[static_cast<unsigned char>(text[i])] ? 1 : 0;
  }
  ScreenRow& r = grid_[static_cast<size_t>(row)];
  for (int k = 0; k < length && column + k < gridColumns_; ++k) {
    const int col = column + k;
    const size_t i = static_cast<size_t>(k);
    unsigned char ch = ' ';
    int type = 0;
    const unsigned char letter = attributes ? static_cast<unsigned char>(attributes[i]) : 1;
    if (i < textLength) {
      ch = static_cast<unsigned char>(text[i]);
      if (dbcs) type = types[i];
    }
    // Half a pair cannot be shown alone: at the segment's start, or cut off at its end.
    if ((type == 2 && k == 0) || (type == 1 && (k == length - 1 || col == gridColumns_ - 1))) {
      ch = ' ';
      type = 0;
    }
    const uint16_t word = shownWord(v, letter);
    ScreenCell c;
    c.character = ch;
    // The cell holds the nibbles the other way round from the word, foreground high and background
    // low: word 0x00F0 gives 0x0F, colour 0 on 15.
    c.colours = static_cast<uint8_t>(((word & 0x0F) << 4) | ((word >> 4) & 0x0F));
    c.attributes = CELL_CHANGED | ((word & 0x2000) ? CELL_ITALIC : 0) | ((word & 0x1000) ? CELL_BOLD : 0) |
                   ((word & 0x8000) ? CELL_UNDERLINE : 0) | ((word & 0x0800) ? CELL_BOXED : 0) |
                   (type ? CELL_DBCS : 0) | (type == 2 ? CELL_DBCS2 : 0);
    ScreenCell& old = r.cells[static_cast<size_t>(col)];
    // An equal cell is left alone, along with any changed mark still waiting on it. Two blanks
    // that differ in foreground alone count as equal. The pair bits must match, since the same
    // byte may be a single character in one place and half of a pair in another.
    if (old.character == c.character && (old.attributes & kPairBits) == (c.attributes & kPairBits) &&
        looksSame(old, c) && looksSame(c, old))
      continue;
    // The old cell counts as well as the new one: when an italic glyph goes away, what it left in
    // the neighbouring cells has to be painted over.
    const bool italic = ((old.attributes | c.attributes) & CELL_ITALIC) != 0;
    old = c;
    r.changed = true;
    if (!italic) continue;
    // Italic glyphs overhang their cell: the italic neighbours and the first plain one on each
    // side are painted again.
    for (int j = col - 1; j >= 0; --j) {
      markChanged(row, j);
      if (!(r.cells[static_cast<size_t>(j)].attributes & CELL_ITALIC)) break;
    }
    for (int j = col + 1; j < gridColumns_; ++j) {
      markChanged(row, j);
      if (!(r.cells[static_cast<size_t>(j)].attributes & CELL_ITALIC)) break;
    }
  }
}

// Drawn in exclusive-or, so a second call at the same rectangle takes the shape away again.
// Callers keep cursorDrawn_ in step, and cursorRect_ must not change while the shape is on the
// screen.
void ViewTextWindow::drawCursorShape() {
  corvel::IGraphicContext* gc = device_.context();
  if (!gc || cursorRect_.isEmpty()) return;
  const corvel::IColor fill = gc->fillColor();
  gc->setMixMode(corvel::IGraphicContext::xorMix).setFillColor(corvel::IColor::white);
  gc->drawRectangle(cursorRect_, corvel::IGraphicContext::fill);
  // The context's fill colour is put back because the device passes on a colour when it changes by
  // its own record, and would not notice one altered behind its back.
  gc->setMixMode(corvel::IGraphicContext::normalMix).setFillColor(fill);
}

void ViewTextWindow::drawEmphasisShape() {
  corvel::IGraphicContext* gc = device_.context();
  if (!gc || emphasisRect_.isEmpty()) return;
  const corvel::IColor pen = gc->penColor();
  gc->setMixMode(corvel::IGraphicContext::xorMix).setPenColor(corvel::IColor::white);
  gc->drawRectangle(emphasisRect_, corvel::IGraphicContext::frame);
  gc->setMixMode(corvel::IGraphicContext::normalMix).setPenColor(pen);
}

// Paints the cells first to last, both included, as one piece and clears their changed marks. The
// caller has made sure that they share one look and that the cursor and the emphasis box are off
// them.
void ViewTextWindow::paintRun(int row, int first, int last) {
  ScreenRow& r = grid_[static_cast<size_t>(row)];
  const ScreenCell* look = &r.cells[static_cast<size_t>(first)];
  // Takes the look from the first character that is not a blank, since a blank may carry another
  // foreground. A run of blanks keeps the look of its first cell.
  for (int c = first; c <= last && look->character == ' '; ++c)
    if (r.cells[static_cast<size_t>(c)].character != ' ') look = &r.cells[static_cast<size_t>(c)];
  device_.setStyle(look->attributes & CELL_BOLD, look->attributes & CELL_ITALIC,
                   look->attributes & CELL_UNDERLINE);
  device_.setForeground(colourOf(look->colours >> 4));
  const corvel::IColor back = colourOf(look->colours & 0x0F);
  device_.setBackground(back);
  textBuffer_.clear();
  for (int c = first; c <= last; ++c) {
    ScreenCell& cell = r.cells[static_cast<size_t>(c)];
    textBuffer_ += cell.character ? static_cast<char>(cell.character) : ' ';
    cell.attributes &= static_cast<uint8_t>(~CELL_CHANGED);
  }
  const int w = cellWidth_, h = cellHeight_;
  // Rows start one pixel down, because paint draws the window's top line at pixel 0.
  const int top = row * h + 1;
  corvel::IGraphicContext* gc = device_.context();
  if (!gc) return;
  if (!(look->attributes & CELL_BOXED)) {
    // The text output fills its cells with the background; only italic and bold glyphs can
    // reach past their cells and need the clip.
    const corvel::IRectangle rect(first * w, top, (last + 1) * w, top + h);
    const bool overhang = (look->attributes & (CELL_ITALIC | CELL_BOLD)) != 0;
    // With the clip in use the text is drawn without its own background, so the cells must be
    // filled beforehand or the old glyphs would show through.
    if (overhang) gc->fillRectangle(rect, back);
    device_.setBackgroundPainting(!overhang);
    device_.drawString(rect.left, top, textBuffer_, overhang ? &rect : nullptr);
    return;
  }
  device_.setBackgroundPainting(false);
  // Boxed cells are painted one at a time, each clipped to itself, so that a glyph cannot run into
  // the next cell's frame. Blanks get the background but no frame.
  for (int c = first; c <= last; ++c) {
    const corvel::IRectangle rect(c * w, top, (c + 1) * w, top + h);
    gc->fillRectangle(rect, back);
    const char ch = textBuffer_[static_cast<size_t>(c - first)];
    device_.drawString(rect.left, top, std::string_view(&ch, 1), &rect);
    if (ch != ' ') {
      gc->setPenColor(colourOf(look->colours >> 4));
      gc->drawRectangle(corvel::IRectangle(rect.left, rect.top, rect.right - 1, rect.bottom - 1),
                        corvel::IGraphicContext::frame, w / 3);
    }
  }
}

void ViewTextWindow::repaintRows() {
  DocView* v = view();
  if (!v || grid_.empty()) return;
  // Inside a paint event or an open bracket the attached context is used; otherwise this call
  // opens a bracket of its own and closes it at the end.
  const bool own = !device_.isAttached();
  if (own && !beginPaint()) return;
  bool cursorErased = false, emphasisErased = false;
  for (int row = 0; row < gridRows_; ++row) {
    ScreenRow& r = grid_[static_cast<size_t>(row)];
    if (!r.changed) continue;
    r.changed = false;
    const std::vector<ScreenCell>& cells = r.cells;
    int c = 0;
    while (c < gridColumns_) {
      if (!(cells[static_cast<size_t>(c)].attributes & CELL_CHANGED)) {
        ++c;
        continue;
      }
      int first = c;
      // Both halves of a pair have to be drawn together, so a run that would begin on the second
      // half takes in the cell before it.
      if ((cells[static_cast<size_t>(c)].attributes & CELL_DBCS2) && first > 0) --first;
      // The run's appearance is that of its first non-blank cell: a blank shows no foreground.
      ScreenCell look = cells[static_cast<size_t>(first)];
      // Besides testing, this lets the look change once: a run that began with blanks takes on the
      // look of its first visible character. After a blank and a colour 1 'a', a colour 2 'b' no
      // longer fits.
      auto fits = [&](const ScreenCell& n) {
        if (!looksSame(look, n)) return false;
        if (look.character == ' ' && n.character != ' ') look = n;
        return true;
      };
      int last = c;
      for (;;) {
        const size_t next = static_cast<size_t>(last + 1);
        if (next >= cells.size()) break;
        if ((cells[next].attributes & CELL_CHANGED) && fits(cells[next])) {
          ++last;
          continue;
        }
        // One unchanged cell between two changed ones of the same look is drawn along.
        if (!(cells[next].attributes & CELL_CHANGED) && next + 1 < cells.size() &&
            (cells[next + 1].attributes & CELL_CHANGED) && looksSame(look, cells[next]) &&
            looksSame(look, cells[next + 1]) &&
            (look.character == ' ' || cells[next].character == ' ' || cells[next + 1].character == ' ' ||
             ((cells[next].colours ^ look.colours) & 0xF0) == 0)) {
          // Called for the effect on look, not the result: if the run was blank so far, it must
          // take on the look of the first visible character among the two cells just added.
          fits(cells[next]);
          fits(cells[next + 1]);
          last += 2;
          continue;
        }
        break;
      }
      // A run never ends on a first half.
      const ScreenCell& end = cells[static_cast<size_t>(last)];
      // The second half is drawn along even if it is not marked as changed.
      if ((end.attributes & CELL_DBCS) && !(end.attributes & CELL_DBCS2) && last + 1 < gridColumns_) ++last;
      if (cursorDrawn_ && row == cursorRow_ && first < cursorColumn_ + cursorWidth_ &&
          last >= cursorColumn_) {
        // The shape must come off before the cells beneath are repainted; exclusive-or over fresh
        // pixels would leave a second cursor instead of removing the first. A cursor at column 5,
        // one cell wide, is met by the run 3 to 5 but not by 6 to 9. Clearing the flag keeps later
        // runs from drawing it again.
        drawCursorShape();
        cursorDrawn_ = false;
        cursorErased = true;
      }
      // The box frames the cells from outside: runs on the rows beside it touch it too.
      if (emphasisShown_ && std::abs(row - cursorRow_) <= 1 && first <= emphasisColumn_ + emphasisWidth_ &&
          last >= emphasisColumn_ - 1) {
        drawEmphasisShape();
        emphasisShown_ = false;
        emphasisErased = true;
      }
      paintRun(row, first, last);
      c = last + 1;
    }
  }
  // Put back after all rows are painted, so that no later run can cover the shapes. A cursor that
  // was in the dark half of its blink was not erased and is not drawn here.
  if (cursorErased) {
    drawCursorShape();
    cursorDrawn_ = true;
  }
  if (emphasisErased) {
    drawEmphasisShape();
    emphasisShown_ = true;
  }
  if (own) endPaint();
}

// ---- the cursor --------------------------------------------------------------------------------
void ViewTextWindow::placeCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorPlaced_ = true;
  showEmphasis();
  showCursor(true);
}

void ViewTextWindow::showEmphasis() {
  DocView* v = view();
  int n = 0;
  // The length holds for the element and position it was set at.
  if (v && v->currentElement && v->cursorColumn >= 1 && cursorPlaced_ && v->emphasis.element == v->currentElement &&
      v->emphasis.column == v->cursorColumn)
    n = std::max(0, static_cast<int>(v->emphasis.number));
  corvel::IRectangle rect;
  if (n > 0) {
    const ScreenCell at = cell(cursorRow_, cursorColumn_);
    // The length starts on the first half of a pair, so one more cell is needed for the box to
    // enclose the whole character.
    if (lexisdbcs() && (at.attributes & CELL_DBCS) && !(at.attributes & CELL_DBCS2)) ++n;
    const int w = cellWidth_, h = cellHeight_, top = cursorRow_ * h + 1;
    // One pixel outside the cells on each side. With cells of 8 by 16, row 1, column 2 and n = 3,
    // top is 17 and the box runs from (15, 16) to (41, 34).
    rect = corvel::IRectangle(cursorColumn_ * w - 1, top - 1, (cursorColumn_ + n) * w + 1, top + h + 1);
  }
  // Nothing to do when the box is already as wanted; this also covers an empty box that is not
  // shown.
  if (rect == emphasisRect_ && emphasisShown_ == !rect.isEmpty()) return;
  if (!beginPaint()) return;
  // The old box must be drawn away while emphasisRect_ still holds its place.
  if (emphasisShown_) drawEmphasisShape();
  emphasisRect_ = rect;
  emphasisColumn_ = cursorColumn_;
  emphasisWidth_ = n;
  emphasisShown_ = !rect.isEmpty();
  if (emphasisShown_) drawEmphasisShape();
  endPaint();
}

// Forgets the cursor without drawing. It is meant for when the shape is already off the screen or
// the grid beneath it has been replaced.
void ViewTextWindow::hideCursor() {
  cursorRect_ = corvel::IRectangle();
  cursorDrawn_ = false;
}

void ViewTextWindow::showCursor(bool show) {
  DocView* v = view();
  // Without a view, or before placeCursor was ever called, a request to show ends up here as well
  // and turns the blinking off.
  if (!show || !v || !cursorPlaced_) {
    if (cursorDrawn_ && beginPaint()) {
      drawCursorShape();
      endPaint();
    }
    hideCursor();
    blinkEnabled_ = false;
    return;
  }
  int n = 1;
  const ScreenCell at = cell(cursorRow_, cursorColumn_);
  if (lexisdbcs() && (at.attributes & CELL_DBCS) && !(at.attributes & CELL_DBCS2)) n = 2;
  const bool inserting = (v->entryFlags & ENTRY_INSERTING) != 0;
  const bool after = (v->entryFlags2 & ENTRY2_AFTER) != 0;
  const int w = cellWidth_, h = cellHeight_;
  int x = cursorColumn_ * w, width = n * w;
  // After the character the cursor is a bar two pixels wide at the right edge of its last cell:
  // with w = 8, column 4 and n = 1 it covers pixels 38 and 39. While inserting the bar stands at
  // the left edge, otherwise the cursor fills the character's cells.
  if (after) {
    x = (cursorColumn_ + n - 1) * w + (w - 2);
    width = 2;
  } else if (inserting) {
    width = 2;
  }
  const int top = cursorRow_ * h + 1;
  const corvel::IRectangle rect(x, top, x + width, top + h);
  // A cursor in the dark half of its blink gets past this test, so asking for it again makes it
  // visible at once.
  if (rect == cursorRect_ && cursorDrawn_) return;
  if (!beginPaint()) {
    cursorRect_ = rect;
    cursorWidth_ = n;
    return;
  }
  // Erased at the old rectangle before the new one is stored, as the exclusive-or needs the same
  // place twice.
  if (cursorDrawn_) drawCursorShape();
  cursorRect_ = rect;
  cursorWidth_ = n;
  drawCursorShape();
  cursorDrawn_ = true;
  blinkEnabled_ = true;
  endPaint();
}

void ViewTextWindow::blinkTick() {
  if (!blinkEnabled_) return;
  // Without a view or the focus the blinking ends here and stays off until showCursor draws the
  // cursor again.
  if (!view() || !hasFocus()) {
    blinkEnabled_ = false;
    return;
  }
  if (!beginPaint()) return;
  drawCursorShape();
  cursorDrawn_ = !cursorDrawn_;
  endPaint();
}

corvel::IPoint ViewTextWindow::mousePosition() const {
  // During a mouse key's action the position of the event counts, not where the pointer has moved
  // to since.
  return inMouseAction_ ? lastMouse_ : pointerPosition();
}

// ---- layout and fonts --------------------------------------------------------------------------
void ViewTextWindow::layout() {
  const corvel::ISize s = size();
  topMargin_ = owner_ && owner_->horizontalBarNeeded ? 0 : 1;
  usableHeight_ = s.height - topMargin_ - 1;
  width_ = s.width;
  const int h = cellHeight_, w = cellWidth_;
  int rows = h > 0 ? usableHeight_ / h : 0;
  if (rows < 1) rows = 0;
  // The pixels no row uses: with a height of 100, a margin of 1 and cells 16 high, 98 are usable,
  // 6 rows take 96, and the remaining 2 plus the margin give 3.
  leftover_ = (h > 0 && usableHeight_ % h > 0 ? usableHeight_ % h : 0) + topMargin_;
  if (rows > kMaxRows) {
    leftover_ += (rows - kMaxRows) * h;
    rows = kMaxRows;
  }
  const int columns = w > 0 ? std::min(std::max(0, width_ / w), kMaxColumns) : 0;
  // The strips that no cell covers, filled with the background colour here and in paint. At a size
  // of 100 by 100 with cells of 8 by 16, the bottom strip starts at 97 and the right one at 96.
  bottomStrip_ = corvel::IRectangle(0, rows * h + 1, s.width, s.height);
  rightStrip_ = corvel::IRectangle(columns * w, 0, s.width, s.height);
  bottomStripShown_ = !bottomStrip_.isEmpty();
  rightStripShown_ = !rightStrip_.isEmpty();
  DocView* v = view();
  if (!v) return;
  // Set before the grid is looked at; drawRow and paint do nothing with the cells while these
  // values and the grid's size disagree.
  v->fitRows = rows;
  v->fitColumns = columns;
  if ((bottomStripShown_ || rightStripShown_) && isVisible() && beginPaint()) {
    if (corvel::IGraphicContext* gc = device_.context()) {
      const uint16_t word = shownWord(v, 12);
      const corvel::IColor back = colourOf(word >> 4);
      if (bottomStripShown_) gc->fillRectangle(bottomStrip_, back);
      if (rightStripShown_) gc->fillRectangle(rightStrip_, back);
    }
    endPaint();
  }
  // When no row or column fits, the old grid stays, but as the view's fit no longer matches it, it
  // is not painted.
  if ((rows != gridRows_ || columns != gridColumns_ || grid_.empty()) && rows > 0 && columns > 0) {
    buildGrid(rows, columns);
    // The shapes belonged to the old grid and are forgotten, not drawn away. The refresh level is
    // raised, if it is lower, so that the new cells get filled.
    hideCursor();
    emphasisRect_ = corvel::IRectangle();
    emphasisShown_ = false;
    if (v->refreshLevel < REFRESH_ROWS) lexraise(v, REFRESH_ROWS);
  }
}

void ViewTextWindow::setFont(const corvel::IFont& font) {
  const bool same = device_.hasFont() && font.name() == device_.font().name() &&
                    font.pointSize() == device_.font().pointSize();
  corvel::ICanvas::setFont(font);
  if (!same) refresh();
  device_.setFont(font);
  // At least one pixel each, since the sizes serve as divisors in layout and paint.
  cellWidth_ = std::max(1, device_.charWidth());
  cellHeight_ = std::max(1, device_.charHeight());
  descent_ = device_.descent();
  layout();
}

// Sets the cell size without touching the device's font; the next setFont measures the font again
// and replaces it.
void ViewTextWindow::setCellSize(int width, int height) {
  cellWidth_ = std::max(1, width);
  cellHeight_ = std::max(1, height);
  layout();
}

void ViewTextWindow::fitView(DocView*) { layout(); }

// ---- window paint ------------------------------------------------------------------------------
void ViewTextWindow::paint(const corvel::IRectangle& given) {
  DocView* v = view();
  corvel::IGraphicContext* gc = device_.context();
  if (!v || !gc) return;
  const uint16_t word = shownWord(v, 12);
  const corvel::IColor back = colourOf(word >> 4);
  device_.setBackground(back);
  corvel::IRectangle area = given;
  const bool boxMet = emphasisShown_ && emphasisRect_.intersects(area);
  if (boxMet) {
    // The box is taken off whole and put back whole, so the area grows to mark the cells it
    // touches too. With emphasisShown_ cleared, repaintRows does not erase it a second time.
    area = area.united(emphasisRect_);
    drawEmphasisShape();
    emphasisShown_ = false;
  }
  if (bottomStripShown_ && bottomStrip_.intersects(area)) gc->fillRectangle(bottomStrip_.intersection(area), back);
  if (rightStripShown_ && rightStrip_.intersects(area)) gc->fillRectangle(rightStrip_.intersection(area), back);
  const int w = cellWidth_, h = cellHeight_;
  if (!grid_.empty() && v->fitRows == gridRows_ && v->fitColumns == gridColumns_ && w > 0 && h > 0) {
    // Row r covers the pixels r * h + 1 to r * h + h, and the area's bottom is exclusive, hence
    // the 1 and the 2. With h = 16, an area from 17 to 33 is row 1 alone. Columns start at pixel 0
    // and need no such shift.
    const int firstRow = std::max(0, (area.top - 1) / h);
    const int lastRow = std::min(gridRows_ - 1, std::max(0, (area.bottom - 2) / h));
    const int firstColumn = std::max(0, area.left / w);
    const int lastColumn = std::min(gridColumns_ - 1, std::max(0, (area.right - 1) / w));
    if (firstRow < gridRows_ && firstColumn < gridColumns_) {
      for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) markChanged(r, c);
      // At a higher refresh level the cells stay marked and wait for a later repaintRows.
      if (v->refreshLevel < REFRESH_CURSOR) repaintRows();
    }
  }
  const corvel::ISize s = size();
  gc->setPenColor(corvel::IColor::predefined(15));
  if (area.top <= 0) gc->drawLine(corvel::IPoint(area.left, 0), corvel::IPoint(area.right - 1, 0));
  if (!(owner_ && owner_->horizontalBarNeeded) && area.bottom >= s.height)
    gc->drawLine(corvel::IPoint(area.left, s.height - 1), corvel::IPoint(area.right - 1, s.height - 1));
  gc->setPenColor(device_.foreground());  // the device's text colour stays the context's
  if (boxMet) {
    drawEmphasisShape();
    emphasisShown_ = true;
  }
}

// ---- mouse and focus ---------------------------------------------------------------------------
bool ViewTextWindow::mouseClicked(corvel::IMouseClickEvent& e) {
  DocView* v = view();
  const bool anyHeld = held_[0] || held_[1] || held_[2];
  // A click is turned away when there is no view, when a drag began in another view, or when the
  // window has neither the focus nor a held button. Pressing a button then just fetches the focus
  // and runs no key.
  if (!v || (dragView_ && dragView_ != v) || !(hasFocus() || anyHeld)) {
    held_[0] = held_[1] = held_[2] = false;
    dragView_ = nullptr;
    if (hasPointerCaptured()) capturePointer(false);
    if (e.mouseAction() == corvel::IMouseClickEvent::down) setFocus();
    return true;
  }
  // Also the point from which mouseMoved measures how far the pointer has gone.
  lastMouse_ = e.mousePosition();
  const int b = e.mouseButton();
  if (b < 1 || b > 3) return false;
  const char* name = nullptr;
  switch (e.mouseAction()) {
    case corvel::IMouseClickEvent::down:
      if (anyHeld) {
        // A second button cancels the first: no action for either.
        held_[0] = held_[1] = held_[2] = false;
        return true;
      }
      held_[b - 1] = true;
      capturePointer(true);
      dragView_ = v;
      name = kDownKeys[b - 1];
      break;
    case corvel::IMouseClickEvent::doubleClick:
      held_[b - 1] = true;
      capturePointer(true);
      name = kDoubleKeys[b - 1];
      break;
    case corvel::IMouseClickEvent::up:
      dragView_ = nullptr;
      if (hasPointerCaptured()) capturePointer(false);
      held_[0] = held_[1] = held_[2] = false;
      name = kUpKeys[b - 1];
      break;
  }
  // Kept in a member so that drag keys use the modifiers of the latest click or move; a timer tick
  // brings none of its own.
  modifierOffset_ = modifierOffset(e.isCtrlDown(), e.isAltDown(), e.isShiftDown());
  const int key = keynumber(name, 0) + modifierOffset_;
  inMouseAction_ = true;
  const int handled = runkeyaction(v, key);
  // The key's action may have closed this window, so no member may be touched before this test.
  if (!alive(this)) return true;
  inMouseAction_ = false;
  return handled != 0;
}

void ViewTextWindow::runDragKey() {
  DocView* v = view();
  if (!v) return;
  // With several buttons marked the highest one wins, and with none it is button 1.
  const int b = held_[2] ? 3 : held_[1] ? 2 : 1;
  const int key = keynumber(kDragKeys[b - 1], 0) + modifierOffset_;
  inMouseAction_ = true;
  lexcheckpt(v);
  windowkeyaction(v, key);
  if (!alive(this)) return;
  inMouseAction_ = false;
  // The window may outlive the view, so the view is checked separately.
  if (lexviewalive(v)) lexpostcmd(v);
}

bool ViewTextWindow::mouseMoved(corvel::IMouseEvent& e) {
  const bool anyHeld = held_[0] || held_[1] || held_[2];
  lastMove_ = e.mousePosition();
  if (!anyHeld || !dragView_ || dragView_ != view()) {
    held_[0] = held_[1] = held_[2] = false;
    return false;
  }
  const corvel::IPoint p = e.mousePosition();
  modifierOffset_ = modifierOffset(e.isCtrlDown(), e.isAltDown(), e.isShiftDown());
  // A drag key runs once the pointer is half a cell away from the last point acted on: with cells
  // 8 wide, 4 pixels are enough and 3 are not. lastMouse_ stays put below that, so slow movements
  // add up.
  if (std::abs(p.x - lastMouse_.x) * 2 >= cellWidth_ || std::abs(p.y - lastMouse_.y) * 2 >= cellHeight_) {
    lastMouse_ = p;
    runDragKey();
  }
  return true;
}

void ViewTextWindow::dragTick() {
  if (!dragView_ || dragView_ != view() || !(held_[0] || held_[1] || held_[2])) return;
  // The pointer is held by the window, so the last move it saw is where the pointer is.
  if (corvel::IRectangle(corvel::IPoint(0, 0), size()).contains(lastMove_)) return;
  // Outside the window the drag key is repeated at each tick even if the pointer rests, which lets
  // a drag go on past the edge. Inside, mouseMoved does the work.
  lastMouse_ = lastMove_;
  runDragKey();
}

void ViewTextWindow::focusChanged(bool gained) {
  // g_focused is left as it is; it names the last window that had the focus, not the one that has
  // it now.
  if (!gained) {
    showCursor(false);
    return;
  }
  g_focused = this;
  DocView* v = view();
  if (owner_) owner_->textWindowFocused();
  // The owner's handling of the focus may close the window or the view, so both are checked before
  // going on.
  if (!alive(this) || !v || !lexviewalive(v)) return;
  showCursor(true);
  char none[1] = "";
  qlsshow(v, none);
}
