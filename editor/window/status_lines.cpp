// The status and format lines. Each keeps what it shows and draws a field only when its value
// changed; a paint from the window system draws everything again from what is kept.
#include "window/status_lines.h"

#include "commands/setquery/setquery.h"
#include "window/system.h"

#include <corvel/event.h>
#include <corvel/text.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {
// The line's colours: colour 0 on colour 15 of the editor's colour table.
corvel::IColor colour(int n) {
  const PaletteColour& p = paletteColours[n];
  return corvel::IColor(p.red, p.green, p.blue);
}

// A resource text's one integer conversion filled in; the text is not used as a format, so a
// stray conversion in it cannot read past the one number given.
std::string withNumber(const std::string& format, int n) {
  // Only the first %d is replaced: "a %d b" with 3 gives "a 3 b". A text without one comes back
  // unchanged.
  const size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(n) + format.substr(at + 2);
}

// Only lengthens; a text already long enough is returned whole, not cut.
std::string padded(std::string text, size_t length) {
  if (text.size() < length) text.resize(length, ' ');
  return text;
}
}  // namespace

const std::string& defaultruler() {
  // Built once, at the first call, and shared by reference from then on.
  static const std::string ruler = [] {
    std::string r;
    r.reserve(2500);
    for (int k = 1; k <= 250; ++k) {
      // The dashes give way as the number grows, so that each block stays ten characters wide:
      // "----+----7", "----+---42", "----+--250". The 250 blocks fill the 2500 characters
      // reserved.
      const char* block = k < 10 ? "----+----%d" : k < 100 ? "----+---%d" : "----+--%d";
      char piece[16];
      std::snprintf(piece, sizeof piece, block, k);
      r += piece;
    }
    return r;
  }();
  return ruler;
}

// ---- what both lines share -------------------------------------------------------------------
class EditLine::Handlers {
 public:
  Handlers(EditLine* line, corvel::IWindow* text) : paint(line), click(text) {}
  struct Paint : corvel::IPaintHandler {
    explicit Paint(EditLine* l) : line(l) {}
    bool paintWindow(corvel::IPaintEvent& e) override {
      // Once closing, the event is reported as handled without drawing, so no paint reaches a line
      // that is being taken down.
      if (line->closing_) return true;
      corvel::IGraphicContext& gc = e.graphicContext();
      gc.fillRectangle(corvel::IRectangle(corvel::IPoint(0, 0), line->size()), line->background());
      line->paintAll(gc);
      return true;
    }
    EditLine* line;
  } paint;
  // A click on a line is meant for the text.
  struct Click : corvel::IMouseHandler {
    explicit Click(corvel::IWindow* t) : text(t) {}
    bool mouseClicked(corvel::IMouseClickEvent&) override {
      // The text window may already be gone when the click arrives, so its validity is tested
      // before it gets the focus.
      if (text && text->isValid()) text->setFocus();
      return true;
    }
    corvel::IWindow* text;
  } click;
};

EditLine::EditLine(unsigned long id, corvel::IWindow* parent, corvel::IWindow* textWindow, int extraHeight)
    : corvel::ICanvas(id, parent, parent, corvel::IRectangle(), 0),
      handlers_(new Handlers(this, textWindow)),
      extra_(extraHeight) {
  handlers_->paint.handleEventsFor(this);
  handlers_->click.handleEventsFor(this);
  setMinimumSize({0, 0});
  setBackgroundColor(background());
  // During this constructor the virtual layoutFields is still the empty one of EditLine.
  // StatusLine therefore lays out again in its own constructor, and FormatLine gets its layout
  // from its first update.
  setLineFont(textWindow ? textWindow->font() : corvel::IFont());
}

EditLine::~EditLine() {
  // The flag goes up before the handlers are detached, and they are deleted only after both have
  // stopped handling events for this window.
  closing_ = true;
  handlers_->paint.stopHandlingEventsFor(this);
  handlers_->click.stopHandlingEventsFor(this);
  delete handlers_;
}

corvel::IColor EditLine::foreground() const { return colour(0); }
corvel::IColor EditLine::background() const { return colour(15); }

void EditLine::setShown(bool on) {
  if (on == shown_) return;
  shown_ = on;
  // A minimum size of 0 by 0 lets a hidden line ask for no room in the layout.
  setMinimumSize(on ? corvel::ISize(1, lineHeight()) : corvel::ISize(0, 0));
  show(on);
}

void EditLine::setLineFont(const corvel::IFont& font) {
  setFont(font);
  // At least 1, because FormatLine::rebuild divides by the character width.
  charWidth_ = std::max(1, font.avgCharWidth());
  charHeight_ = std::max(1, font.maxCharHeight());
  layoutFields();
  if (shown_) {
    setMinimumSize(corvel::ISize(1, lineHeight()));
    refresh();
  }
}

void EditLine::drawText(corvel::IGraphicContext& gc, int x, const std::string& text, bool opaque) {
  // The cleared width relies on the fixed advance set below: every character takes exactly
  // charWidth_ pixels, so text length times width is the area drawn.
  if (opaque)
    gc.fillRectangle(corvel::IRectangle(x, 0, x + static_cast<int>(text.size()) * charWidth_, lineHeight()),
                     background());
  gc.setFont(font());
  gc.setPenColor(foreground());
  corvel::IGraphicContext::TextOptions o;
  o.encoding = corvel::ITextEncoding::cp1252;
  o.fixedAdvance = charWidth_;
  gc.drawText({x, textTop()}, text, o);
}

// ---- the status line -------------------------------------------------------------------------
StatusLine::StatusLine(corvel::IWindow* parent, corvel::IWindow* textWindow)
    : EditLine(64, parent, textWindow, 2) {
  fields_[LABELA].text = quilrestext(3353);
  fields_[LABELB].text = quilrestext(3352);
  // A mode text is set before the layout so that its room is reserved ahead of the fields to its
  // right.
  fields_[MODE].text = quilrestext(3350);
  layoutFields();
}

void StatusLine::layoutFields() {
  const int w = charWidth();
  const auto len = [&](const std::string& s) { return static_cast<int>(s.size()) + 1; };
  // Positions add up from left to right, one character in from the edge. With width 8 and labels
  // of 5 and 4 characters, LABELA is at 8, ELEMENT at 56, LABELB at 120, COLUMN at 160 and MODE at
  // 208.
  int x = w;
  fields_[LABELA].x = x;
  x += len(fields_[LABELA].text) * w;
  fields_[ELEMENT].x = x;
  x += 8 * w;
  fields_[LABELB].x = x;
  x += len(fields_[LABELB].text) * w;
  fields_[COLUMN].x = x;
  x += 6 * w;
  fields_[MODE].x = x;
  x += len(fields_[MODE].text) * w;
  fields_[CHANGES].x = x;
  // Room is reserved for the text with a four-digit number, so the browse field does not move as
  // the count grows.
  x += len(withNumber(quilrestext(3386), 1000)) * w;
  fields_[BROWSE].x = x;
}

void StatusLine::setField(Field f, std::string text) {
  // Padded to what it replaces, so that a shorter text covers a longer one.
  text = padded(std::move(text), fields_[f].text.size());
  // The text is kept even when the line cannot draw, so a later paint shows the current value.
  // Because of the padding, "100" followed by "9" is kept as "9" and two blanks.
  fields_[f].text = text;
  if (!canDraw()) return;
  corvel::IGraphicContext gc(*this);
  drawText(gc, fields_[f].x, text, true);
  ++draws_;
}

void StatusLine::update(int element, int column, int inserting, int changes, int browse) {
  // The remembered values start at INT_MIN, so the first update sets every field whose value is
  // anything else.
  if (element != element_) setField(ELEMENT, std::to_string(element_ = element));
  if (column != column_) setField(COLUMN, std::to_string(column_ = column));
  if (inserting != inserting_) setField(MODE, quilrestext((inserting_ = inserting) ? 3351 : 3350));
  if (changes != changes_) {
    changes_ = changes;
    setField(CHANGES, changes == 0   ? std::string()
                      : changes == 1 ? quilrestext(3387)
                                     : withNumber(quilrestext(3386), changes));
  }
  if (browse != browse_) setField(BROWSE, (browse_ = browse) ? quilrestext(3403) : std::string());
}

void StatusLine::paintAll(corvel::IGraphicContext& gc) {
  // The paint handler has already filled the background, so the fields are drawn without clearing
  // their own.
  for (const Item& f : fields_)
    if (!f.text.empty()) drawText(gc, f.x, f.text, false);
}

// ---- the format line -------------------------------------------------------------------------
FormatLine::FormatLine(corvel::IWindow* parent, corvel::IWindow* textWindow)
    : EditLine(67, parent, textWindow, 8) {}

void FormatLine::layoutFields() {
  // INT_MIN means that no update has given an offset yet, so there is nothing to place.
  if (offset_ == INT_MIN) return;
  originX_ = charWidth() * offset_;
  rebuild();
  if (markerColumn_ != INT_MIN)
    marker_ = corvel::IRectangle(originX_ + 1 + (markerColumn_ - 1) * charWidth(), 0,
                                 originX_ + 1 + (markerColumn_ - 1 + markerWidth_) * charWidth(), lineHeight());
}

void FormatLine::rebuild() {
  const int w = charWidth();
  // Enough for the widest the line can grow to, so that a wider window needs no new ruler.
  const int width = std::max(size().width, corvel::IWindow::desktopWindow()->size().width);
  // Rounded up, so that a partly visible character at the right edge is drawn too: width 1000,
  // origin 45 and character width 8 give 120 characters.
  const int fit = std::max(0, (width - originX_ + w - 1) / w);
  const std::string& source = rulerText_.empty() ? defaultruler() : rulerText_;
  // Before the first update left_ is INT_MIN and counts as 0. Scrolled past the end of the ruler,
  // the line becomes blanks.
  const size_t from = static_cast<size_t>(std::max(0, left_));
  shown_ = from < source.size() ? source.substr(from, static_cast<size_t>(fit)) : std::string();
  shown_ = padded(shown_, static_cast<size_t>(fit));
}

void FormatLine::invertMarker(corvel::IGraphicContext& gc) {
  if (marker_.isEmpty()) return;
  // Exclusive-or with white inverts the pixels, so a second call on the same rectangle restores
  // them; update erases the marker that way. The mix mode must be set back, or later drawing would
  // invert as well.
  gc.setMixMode(corvel::IGraphicContext::xorMix);
  gc.fillRectangle(marker_, corvel::IColor(255, 255, 255));
  gc.setMixMode(corvel::IGraphicContext::normalMix);
}

void FormatLine::paintAll(corvel::IGraphicContext& gc) {
  // The ruler goes first, because the marker inverts what is already drawn.
  drawText(gc, originX_, shown_, false);
  invertMarker(gc);
}

void FormatLine::redraw() {
  if (!canDraw()) return;
  corvel::IGraphicContext gc(*this);
  gc.fillRectangle(corvel::IRectangle(corvel::IPoint(0, 0), size()), background());
  paintAll(gc);
  ++draws_;
}

void FormatLine::update(int cursorColumn, int textOffset, int leftColumn, int markerWidth) {
  if (leftColumn != left_ || textOffset != offset_) {
    left_ = leftColumn;
    offset_ = textOffset;
    originX_ = charWidth() * textOffset;
    // The line is drawn afresh without the marker, which is then drawn at its new place.
    markerColumn_ = INT_MIN;
    marker_ = corvel::IRectangle();
    rebuild();
    redraw();
  }
  // The marker is kept relative to the first visible column, so it moves only when its place on
  // the screen or its width changes. A cursor column below 1 leaves the marker as it is.
  const int relative = cursorColumn - leftColumn;
  if (cursorColumn >= 1 && (relative != markerColumn_ || markerWidth != markerWidth_)) {
    const bool paint = canDraw();
    std::unique_ptr<corvel::IGraphicContext> gc;
    if (paint) gc = std::make_unique<corvel::IGraphicContext>(*this);
    // The old marker has to be erased before marker_ changes, since inverting works only on the
    // same rectangle.
    if (gc) invertMarker(*gc);
    markerColumn_ = relative;
    markerWidth_ = markerWidth;
    const int w = charWidth();
    // With origin 48, character width 8, cursor column 15 and 10 columns scrolled off, relative is
    // 5 and the marker of one character spans 81 to 89.
    const int x = originX_ + 1 + (relative - 1) * w;
    marker_ = corvel::IRectangle(x, 0, x + markerWidth * w, lineHeight());
    if (gc) {
      invertMarker(*gc);
      ++draws_;
    }
  }
}

void FormatLine::setRulerText(const std::string& text) {
  if (text == rulerText_) return;
  rulerText_ = text;
  // The text is rebuilt even while the line cannot draw, so the new ruler appears at the next
  // paint.
  rebuild();
  redraw();
}
