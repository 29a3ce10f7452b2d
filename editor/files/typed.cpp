// Commands issued as if typed, the changed mark of a document, and the window queries.
#include "commands/host_views.h"
#include "files/typed.h"
#include "commands/hooks.h"
#include "files/views.h"

#include "commands/interpreter.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <corvel/application.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Runs command lines as typed, keeps the changed mark in step with the titles of a document's
// views, and answers about window sizes and frame state. An issued line is left in rp->lastCommand
// for a later "=", and fVoptSaved is raised only while it runs. Sizes come from the source held
// here, or from applicationMetrics while none is set.
WindowMetricsSource g_metrics = nullptr;

WindowMetrics applicationMetrics(DocView*) {
  WindowMetrics m{0, 0, 0, 0};
  // The desktop can be asked only once the application exists; a cell needs a view window.
  if (corvel::IApplication::isInitialized()) {
    m.desktopWidth = static_cast<unsigned>(corvel::IApplication::desktopWidth());
    m.desktopHeight = static_cast<unsigned>(corvel::IApplication::desktopHeight());
  }
  return m;
}
}  // namespace

extern "C" int qulissuecmd(DocView* view, const char* word, const char* parameters) {
  std::string line;
  try {
    line = word ? word : "";
    if (parameters) line += std::string(" ") + parameters;
  } catch (const std::bad_alloc&) {
    const char* ins[] = {"QULSUBS"};
    lexmsgn(view, 321, 1, ins);
    return -8;
  }
  // With this mode bit on, putring gets the line as given, leading blanks and even a "=" included,
  // unlike lastCommand below.
  if (rp && (rp->recallModes & 0x04)) putring(line.c_str());
  const char* p = SkipLeadingBlanks(line.c_str());
  int32_t typed = fVoptSaved;
  // A "=" must not replace lastCommand, or it would repeat itself instead of the command before
  // it.
  if (*p != '=' && rp) {
    char* copy = lexstrdup(p);
    if (!copy) {
      const char* ins[] = {"QULSUBS"};
      lexmsgn(view, 321, 1, ins);
      return -8;
    }
    // The old line is freed only once its copy exists, so running out of memory leaves the
    // previous command repeatable.
    std::free(rp->lastCommand);
    rp->lastCommand = copy;
    fVoptSaved = 1;
  }
  int rc = qlqli(view, p);
  // Put back rather than cleared, so a command issued from within another leaves the outer one's
  // state as it was.
  fVoptSaved = typed;
  return rc;
}

extern "C" void lexsetchanged(DocView* view, int changed) {
  if (!view || !view->document) return;
  Document* d = view->document;
  const bool marked = (d->docOptions3 & DOC3_CHANGED) != 0;
  if (marked == (changed != 0)) return;
  // The flag has to change before the loop, because qulsettitle reads it to decide whether the
  // title ends in an asterisk.
  d->docOptions3 = static_cast<uint8_t>(changed ? d->docOptions3 | DOC3_CHANGED
                                                : d->docOptions3 & ~DOC3_CHANGED);
  for (DocView* v = d->views; v; v = v->next) {
    qulsettitle(v);
    notifyhostview(v, "dirty");
  }
}

void qulsetmetricssource(WindowMetricsSource source) { g_metrics = source; }

extern "C" void qulwindowmetrics(char* buffer, DocView* view) {
  if (!buffer) return;
  // The cells are the view's window's.
  files::ensureringwindows();
  WindowMetrics m = g_metrics ? g_metrics(view) : applicationMetrics(view);
  if (!view) m.cellWidth = m.cellHeight = 0;
  // Whole cells only: 1024 x 768 with an 8 x 16 cell gives 768 / 16 = 48 rows and 1024 / 8 = 128
  // columns. The buffer needs room for 64 bytes.
  std::snprintf(buffer, 64, "%u %u (pels: %u x %u charsize: %u x %u)",
                m.cellHeight ? m.desktopHeight / m.cellHeight : 0,
                m.cellWidth ? m.desktopWidth / m.cellWidth : 0, m.desktopHeight, m.desktopWidth,
                m.cellWidth, m.cellHeight);
}

extern "C" int qulwindowstate(DocView* view, char* buffer) {
  // Emptied first, so every return of 0 leaves an empty text in a given buffer.
  if (buffer) *buffer = 0;
  if (!view || !buffer || !commandhooks.frameState) return 0;
  const int state = commandhooks.frameState(view);
  if (state != 1 && state != 2) return 0;
  // Texts 445 (minimized) and 446 (maximized) of the message file.
  const char* text = lexgetm(state == 1 ? 445 : 446);
  std::snprintf(buffer, 256, "%s", text ? text : "");
  return static_cast<int>(std::strlen(buffer));
}
