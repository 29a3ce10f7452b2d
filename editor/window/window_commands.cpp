// The window side of the window commands and parameters: the state of a view's frame, and its
// position and size on the desktop.
#include "window/window_commands.h"
#include "files/views.h"

#include "commands/handlers.h"
#include "commands/primops.h"
#include "commands/rings.h"
#include "model/internal.h"
#include "screen/screen.h"
#include "window/font_commands.h"
#include "window/parent_window.h"
#include "window/view_window.h"

#include <corvel/application.h>
#include <corvel/frame.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <map>

namespace {
corvel::IFrameWindow* frameOf(DocView* v) {
  // What the frame answers or does is asked of a view's window: one still waiting is made.
  files::ensureringwindows();
  if (!v || !v->window || !ViewWindow::exists(v->window)) return nullptr;
  return dynamic_cast<corvel::IFrameWindow*>(v->window->frame());
}

// Places the frame so that its whole rectangle, border included, is r.
void placeFrame(corvel::IFrameWindow* f, const corvel::IRectangle& r) {
  const corvel::IRectangle outer = f->frameRect(), inner = f->rect();
  const int left = inner.left - outer.left, top = inner.top - outer.top;
  const int right = outer.right - inner.right, bottom = outer.bottom - inner.bottom;
  f->moveSizeTo(corvel::IRectangle(r.left + left, r.top + top, r.right - right, r.bottom - bottom));
}
// Sizes asked for before the view's text window showed any rows: applied at its first layout.
struct Pending {
  int rows = 0, columns = 0;
};
std::map<DocView*, Pending>& pending() {
  static std::map<DocView*, Pending> sizes;
  return sizes;
}

// Restores the frame and gives it the rectangle.
void resizeFrame(corvel::IFrameWindow* f, const corvel::IRectangle& r) {
  if (f->isMinimized() || f->isMaximized()) f->restore();
  placeFrame(f, r);
}
}  // namespace

extern "C" const char* qulquerywindow(DocView* view) {
  corvel::IFrameWindow* f = frameOf(view);
  if (!f || !view->window->text()) return "";
  if (!f->isVisible()) return "HIDDEN";
  // A frame minimised from maximised is both to the window system: minimised is what shows.
  if (f->isMinimized()) return "MINIMISED";
  if (f->isMaximized()) return "MAXIMISED";
  if (view->window->isActivatePending() || view->window->text()->hasFocus()) return "ACTIVATED";
  return "VISIBLE";
}

extern "C" void qulsetwindow(DocView* view, int state) {
  corvel::IFrameWindow* f = frameOf(view);
  if (!f) return;
  switch (state) {
    case 0: f->hide(); break;
    case 1: f->minimize(); break;
    case 2: f->maximize(); f->show(); break;
    case 3: f->restore(); f->show(); break;
    case 4: qulactivateview(view); break;
    default: break;
  }
}

extern "C" int qulsetwindowpos(DocView* view, int x, int y, int width, int height) {
  corvel::IFrameWindow* f = frameOf(view);
  if (!f) return 0;
  if (width == -1 && height == -1) {
    f->minimize();
    return 0;
  }
  corvel::IRectangle r = f->frameRect();
  int w = r.width(), h = r.height();
  if (width != 0 || height != 0) w = width, h = height;
  if (x != -1 || y != -1) r.left = x, r.top = y;
  const corvel::ISize desk = corvel::IWindow::desktopWindow()->size();
  // A frame left almost wholly off the desktop could not be reached again.
  if (r.left + w <= 4 || r.left >= desk.width - 5 || r.top + h <= 4 || r.top >= desk.height - 5) return -1;
  placeFrame(f, corvel::IRectangle(r.left, r.top, r.left + w, r.top + h));
  return 0;
}

extern "C" void qulwindowpos(DocView* view, char* buffer) {
  if (!buffer) return;
  corvel::IFrameWindow* f = frameOf(view);
  const corvel::IRectangle r = f ? f->frameRect() : corvel::IRectangle();
  std::snprintf(buffer, QUL_WINDOWPOS_SIZE, "%d %d %d %d", r.left, r.top, r.width(), r.height());
}

namespace {
// The frame and text window to fit to a display size; none when there is nothing to fit, or when
// no row or column shows yet and the size waits for the first layout.
bool readyToFit(DocView* view, int Pending::*waiting, int value, int32_t DocView::*shown,
                corvel::IFrameWindow*& f, PlainTextWindow*& text) {
  f = frameOf(view);
  text = f ? view->window->text() : nullptr;
  if (!text) return false;
  if (view->*shown <= 0) {
    if (f->frameRect().isEmpty()) return true;
    pending()[view].*waiting = value;
    return false;
  }
  if (pending().count(view)) pending()[view].*waiting = 0;
  return true;
}
}  // namespace

extern "C" void qulsetdispdepth(DocView* view, int rows) {
  corvel::IFrameWindow* f;
  PlainTextWindow* text;
  if (!readyToFit(view, &Pending::rows, rows, &DocView::fitRows, f, text)) return;
  const corvel::IRectangle r = f->frameRect();
  const int cell = text->cellHeight();
  const int leftover = text->size().height - view->fitRows * cell;
  const int growth = (rows - view->fitRows) * cell - leftover + 1;
  const int height = r.height() + growth;
  const corvel::ISize desk = corvel::IWindow::desktopWindow()->size();
  int top = r.top;
  // Grown past the desktop's lower edge, the frame grows upwards when it still fits on it.
  if (top + height > desk.height && height <= desk.height) top = r.bottom - height;
  resizeFrame(f, corvel::IRectangle(r.left, top, r.right, top + height));
}

extern "C" void qulsetdispwidth(DocView* view, int columns) {
  corvel::IFrameWindow* f;
  PlainTextWindow* text;
  if (!readyToFit(view, &Pending::columns, columns, &DocView::fitColumns, f, text)) return;
  const corvel::IRectangle r = f->frameRect();
  const int growth = columns * text->cellWidth() - text->size().width;
  const int width = r.width() + growth;
  const corvel::ISize desk = corvel::IWindow::desktopWindow()->size();
  int left = r.left;
  if (left + width > desk.width && left - growth > 0) left -= growth;
  resizeFrame(f, corvel::IRectangle(left, r.top, left + width, r.bottom));
}

namespace {
// The waiting sizes are applied after the layout that showed rows has ended: a frame resized
// from inside its own resizing would keep the size it is being given.
corvel::ITimer& applyTimer() {
  static corvel::ITimer* timer = new corvel::ITimer;
  return *timer;
}
void applyWaiting() {
  applyTimer().stop();
  const std::map<DocView*, Pending> waiting = pending();
  for (const auto& [v, p] : waiting) {
    if (!lexviewalive(v)) {
      pending().erase(v);
      continue;
    }
    if (v->fitRows <= 0) continue;
    pending().erase(v);
    if (p.rows) qulsetdispdepth(v, p.rows);
    if (p.columns) qulsetdispwidth(v, p.columns);
  }
}
}  // namespace

void applypendingdisplay(DocView* view) {
  auto it = pending().find(view);
  if (it == pending().end() || view->fitRows <= 0 || applyTimer().isStarted()) return;
  applyTimer().start(applyWaiting, 0);
}

void forgetdisplay(DocView* view) { pending().erase(view); }

namespace {
int issue(int (*handler)(DocView*, char*), DocView* view, const std::string& parameters) {
  std::string work = parameters;
  return handler(view, work.data());
}
PlainTextWindow* textOf(DocView* v) {
  files::ensureringwindows();
  return v && v->window && ViewWindow::exists(v->window) ? v->window->text() : nullptr;
}
int shownColumns(const DocView* v) {
  return std::max(1, v->fitColumns > 0 ? std::min(v->fitColumns, v->windowColumns) : v->windowColumns);
}
}  // namespace

extern "C" int qulcursortomouse(DocView* view) {
  PlainTextWindow* text = textOf(view);
  if (!text) return 0;
  const corvel::IPoint p = text->pointerPosition();
  const int cw = text->cellWidth(), ch = text->cellHeight();
  const int columns = shownColumns(view), rows = std::max(1, lexwindowrows(view));
  const int x = std::clamp(p.x, 0, columns * cw - 1), y = std::clamp(p.y, 0, rows * ch - 1);
  const int column = x / cw + 1 - view->prefixDisplayFormat.prefixWidth;
  issue(qlset, view, "CURSORCOL " + std::to_string(column));
  if (!lexviewalive(view)) return 0;
  // A pointer beyond the text rows or columns scrolls one step that way, as a drag goes on.
  if (p.y >= rows * ch)
    issue(qlscroll, view, "DOWN");
  else if (p.y < 0)
    issue(qlscroll, view, "UP");
  if (!lexviewalive(view)) return 0;
  issue(qlset, view, "CURSORROW " + std::to_string(y / ch + 1));
  if (!lexviewalive(view)) return 0;
  if (p.x < 0)
    issue(qlscroll, view, "LEFT");
  else if (p.x >= columns * cw)
    issue(qlscroll, view, "RIGHT");
  return 0;
}

extern "C" void qulpointertocursor(DocView* view) {
  PlainTextWindow* text = textOf(view);
  if (!text) return;
  const int cw = text->cellWidth(), ch = text->cellHeight();
  const int row = std::max(0, view->cursorScreenRow - 1);
  const int column = view->prefixDisplayFormat.prefixWidth + std::max(1, view->cursorWindowColumn) - 1;
  const corvel::IRectangle cell(column * cw, row * ch, (column + 1) * cw, (row + 1) * ch);
  if (!cell.contains(text->pointerPosition())) text->movePointerTo({cell.left + cw / 2, cell.top + ch / 2});
}

void installwindowcommands() {
  installparentwindow();
  installfontcommands();
  commandhooks.cursorToMouse = [](DocView* v) { qulcursortomouse(v); };
  commandhooks.pointerToCursor = qulpointertocursor;
}

void removewindowcommands() {
  removeparentwindow();
  removefontcommands();
  commandhooks.cursorToMouse = nullptr;
  commandhooks.pointerToCursor = nullptr;
}
