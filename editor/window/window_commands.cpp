// The window side of the window commands and parameters: the state of a view's frame, and its
// position and size on the desktop.
#include "window/window_commands.h"

#include "commands/rings.h"
#include "window/view_window.h"

#include <corvel/frame.h>

#include <cstdio>

namespace {
corvel::IFrameWindow* frameOf(DocView* v) {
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
