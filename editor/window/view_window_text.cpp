// The plain text window of a view: the rows the screen refresh hands it, painted in the window's
// fixed-pitch font, and the text cursor.
#include "window/view_window.h"

#include "model/internal.h"

#include <corvel/graphics.h>
#include <corvel/text.h>

#include <algorithm>

// Paint repaints from the stored rows; Focus tells the owning view window that the text got the
// input focus, since ownership of the frame's bars follows it.
class PlainTextWindow::Handlers {
 public:
  explicit Handlers(PlainTextWindow* w) : paint(w), focus(w) {}
  struct Paint : corvel::IPaintHandler {
    explicit Paint(PlainTextWindow* w) : w_(w) {}
    bool paintWindow(corvel::IPaintEvent& e) override {
      w_->paint(e.graphicContext(), e.rect());
      return true;
    }
    PlainTextWindow* w_;
  } paint;
  struct Focus : corvel::IFocusHandler {
    explicit Focus(PlainTextWindow* w) : w_(w) {}
    bool gotFocus(corvel::IFocusEvent&) override {
      w_->owner_->textWindowFocused();
      // False leaves the focus event open to further handling; paintWindow returns true because it
      // has drawn the whole area.
      return false;
    }
    PlainTextWindow* w_;
  } focus;
};

PlainTextWindow::PlainTextWindow(ViewWindow* owner)
    : corvel::ICanvas(WID_TEXTWINDOW, owner, owner), handlers_(new Handlers(this)), owner_(owner) {
  setAcceptsFocus(true);
  setFont(corvel::IFont());
  setBackgroundColor(corvel::IColor(255, 255, 255));
  handlers_->paint.handleEventsFor(this);
  handlers_->focus.handleEventsFor(this);
}

PlainTextWindow::~PlainTextWindow() {
  // The handlers must come off the window before they are deleted, as the base canvas is destroyed
  // only afterwards.
  handlers_->paint.stopHandlingEventsFor(this);
  handlers_->focus.stopHandlingEventsFor(this);
  delete handlers_;
}

// At least 1, because fitView divides by the cell size.
int PlainTextWindow::cellWidth() const { return std::max(1, font().avgCharWidth()); }
int PlainTextWindow::cellHeight() const { return std::max(1, font().maxCharHeight()); }

// Overwrites only the cells from column to column + length and keeps the rest of the row; a gap is
// filled with blanks, so "xy" at column 5 of "abc" gives "abc  xy". Nothing is repainted here;
// repaintRows does that.
void PlainTextWindow::drawRow(int row, int column, int length, const char* text, const char*) {
  if (row < 0 || column < 0 || length < 0) return;
  if (static_cast<size_t>(row) >= rows_.size()) rows_.resize(row + 1);
  // Taken after the resize above, which may move the strings.
  std::string& r = rows_[row];
  if (r.size() < static_cast<size_t>(column + length)) r.resize(column + length, ' ');
  for (int i = 0; i < length; ++i) r[column + i] = text && text[i] ? text[i] : ' ';
}

void PlainTextWindow::repaintRows() { refresh(); }

void PlainTextWindow::placeCursor(int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  cursorRow_ = row;
  cursorColumn_ = column;
  refresh();
}

std::string PlainTextWindow::rowText(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return {};
  std::string r = rows_[row];
  // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole row is erased.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

void PlainTextWindow::fitView(DocView* v) {
  const corvel::ISize s = size();
  // A partly visible row does not count: height 100 with cells of 16 gives 6.
  const int rows = std::clamp(s.height / cellHeight(), 1, LEX_ROWS - 1);
  const int columns = std::max(1, s.width / cellWidth());
  const int shown = std::min(rows, v->windowRows);
  // Done before the early return, because windowRows can shrink while the window's size stays the
  // same; rows left beyond it would still be painted.
  if (static_cast<size_t>(shown) < rows_.size()) rows_.resize(shown);
  if (v->fitRows == rows && v->fitColumns == columns) return;
  v->fitRows = rows;
  v->fitColumns = columns;
  // Raised only when the fit changed.
  lexraise(v, REFRESH_ROWS);
}

void PlainTextWindow::paint(corvel::IGraphicContext& gc, const corvel::IRectangle& area) {
  gc.fillRectangle(area, backgroundColor());
  gc.setFont(font());
  gc.setPenColor(corvel::IColor(0, 0, 0));
  corvel::IGraphicContext::TextOptions o;
  o.encoding = corvel::ITextEncoding::cp1252;
  // Puts column n at n * cellWidth(), where the cursor is computed too.
  o.fixedAdvance = cellWidth();
  const int h = cellHeight();
  for (size_t r = 0; r < rows_.size(); ++r)
    if (!rows_[r].empty()) gc.drawText({0, static_cast<int>(r) * h}, rows_[r], o);
  // Drawn last so that it lies over the text: a bar 2 wide, from x 40 to 42 for column 5 with
  // cells of 8. Without a view there is no cursor.
  if (owner_->view) gc.fillRectangle(corvel::IRectangle(cursorColumn_ * cellWidth(), cursorRow_ * h,
                                                        cursorColumn_ * cellWidth() + 2, (cursorRow_ + 1) * h),
                                     corvel::IColor(0, 0, 0));
}
