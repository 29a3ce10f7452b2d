// The editor-wide minimise and restore of the ring frames, the refresh steps that drive them and
// the tool bars, the help libraries and the toolset's menu items.
#include "window/frame_services.h"
#include "window/event_window.h"

#include "files/views.h"
#include "model/hooks.h"
#include "model/internal.h"
#include "quiledit/model.h"
#include "window/actions.h"
#include "window/palette.h"
#include "window/standins.h"
#include "window/system.h"
#include "window/toolbar.h"
#include "window/view_window.h"

#include <corvel/graphics.h>
#include <corvel/menu.h>

#include <climits>
#include <platform/system/helplib.h>

#include <sstream>
#include <string>

namespace {
// Non-null exactly while the editor is minimised. framegoing clears it when that frame is
// destroyed, so it does not outlive the frame.
EditFrame* g_minimized = nullptr;
bool g_minimiseRequested = false;
corvel::IWindow* g_partners[2] = {nullptr, nullptr};
// Whether each partner was visible when the editor was minimised; restoreAll shows only those
// again.
bool g_partnerShown[2] = {false, false};
corvel::IImage g_savedIcon;

std::string instanceName() { return rp && rp->instanceName ? rp->instanceName : "Editor"; }

void refreshStart() {
  // A refresh beginning while the editor is minimised ends that state before anything else.
  if (g_minimized) qulrestoreall();
  realizepalettes();
}

void refreshEnd(DocView* view) {
  purgetoolbars();
  // Served at the end of the refresh, because refreshStart would undo an earlier minimise. The
  // flag is cleared first, so one request minimises once.
  if (g_minimiseRequested) {
    g_minimiseRequested = false;
    qulminimizeall(view);
  }
}
}  // namespace

extern "C" void qulminimizeall(DocView* view) {
  files::ensureringwindows();
  // Without a live window for the view, the loop below keeps the first ring window that has a
  // frame.
  ViewWindow* kept = view && ViewWindow::exists(view->window) ? view->window : nullptr;
  for (ViewWindow* w : ViewWindow::all()) {
    if (!w->ringNumber() || !w->frame()) continue;
    if (!kept) {
      kept = w;
      continue;
    }
    // Frames are compared as well as windows: several ring windows can share one frame, and a
    // sibling of the kept window must not hide it.
    if (w != kept && w->frame() != kept->frame()) w->frame()->hide();
  }
  g_partnerShown[0] = g_partnerShown[1] = false;
  EditFrame* frame = kept ? kept->editFrame() : nullptr;
  if (!frame) return;
  for (int i = 0; i < 2; ++i)
    if (g_partners[i]) {
      // Visibility has to be read before hide(), which would make it false for both.
      g_partnerShown[i] = g_partners[i]->isVisible();
      g_partners[i]->hide();
    }
  // Saved before the icon is replaced, for restoreAll to put back.
  g_savedIcon = frame->icon();
  if (corvel::IImage* icon = getbitmap("QUILRES", 300)) frame->setIcon(*icon);
  frame->minimize();
  frame->titleBar->setText(instanceName(), "");
  g_minimized = frame;
}

namespace {
// Every ring frame comes back but `going`, a frame on its way out.
void restoreAll(corvel::IWindow* going) {
  for (int i = 0; i < 2; ++i)
    if (g_partners[i] && g_partnerShown[i]) g_partners[i]->show();
  g_partnerShown[0] = g_partnerShown[1] = false;
  for (ViewWindow* w : ViewWindow::all()) {
    if (!w->ringNumber() || !w->frame()) continue;
    // The minimise wrote the instance name over a title bar, so each live view sets its title
    // anew.
    if (DocView* v = w->shownView(); v && lexviewalive(v)) {
      qulsettitle(v);
      v->viewFlags1 |= VIEW1_TITLE;
    }
    // The minimised frame is left to the block below, which must restore it as well as show it;
    // `going` is not touched at all.
    if (w->frame() != g_minimized && w->frame() != going) w->frame()->show();
  }
  if (EditFrame* f = g_minimized; f && f != going) {
    // Cleared before restore(), so code that runs during it already finds the editor not
    // minimised.
    g_minimized = nullptr;
    f->setIcon(g_savedIcon);
    f->restore();
    f->show();
  }
  // Also covers the minimised frame being `going`: it is forgotten without getting its icon back.
  g_minimized = nullptr;
  g_savedIcon = corvel::IImage();
}
}  // namespace

extern "C" void qulrestoreall() { restoreAll(nullptr); }

void requestminimise() { g_minimiseRequested = true; }
EditFrame* minimizedframe() { return g_minimized; }
int editorminimised() { return g_minimized ? 1 : 0; }

void framegoing(EditFrame* frame) {
  // Runs from the frame's destructor; otherwise the hidden frames would have nothing left to bring
  // them back.
  if (frame == g_minimized) restoreAll(frame);
  if (eventwindowhooks().frameGoing) eventwindowhooks().frameGoing(frame);
}

void setminimisewindow(int which, corvel::IWindow* window) {
  if (which < 0 || which > 1) return;
  g_partners[which] = window;
  // A window registered in this slot later must not inherit the old one's visibility.
  if (!window) g_partnerShown[which] = false;
}

void hideminimisewindows() {
  for (int i = 0; i < 2; ++i) {
    if (g_partners[i]) g_partners[i]->hide();
    // With the flag down, a later restoreAll does not show the window again.
    g_partnerShown[i] = false;
  }
}

extern "C" void quldeleteVANTmenu(corvel::IMenu* menu) {
  if (!menu || fVant) return;
  static const char* const items[] = {"QK_PROPERTIES", "QK_DATEAREA",     "QK_DATE",      "QK_FILTERDATE",
                                      "QK_NAMEPATTERN", "QK_SOURCETYPE",  "QK_ASSOCIATIONS", "QK_AUTOSAVE",
                                      "QK_SERVERLIST", "QK_OPENBROWSE",   "QK_TASKHELP",  "QK_RESEQUENCE",
                                      "QK_ERRORLIST",  "QK_FILESEARCH"};
  for (const char* name : items)
    if (int id = actionid(name, ACTION_RUN | ACTION_SUBMENU | ACTION_TOOLBAR, 0); id && menu->hasItem(id))
      menu->deleteItem(id);
  if (menu->hasItem(325)) menu->deleteItem(325);
}

int helplibsfound(const char* list) {
  // In the current directory, then along HELP (or the toolset's help directory when HELP is
  // unset), as the help window reads them.
  std::istringstream names(list ? list : "");
  std::string name;
  // The first name not found decides the answer; an empty or null list gives 1.
  while (names >> name)
    if (!platform::system::findHelpLibrary(name, true)) return 0;
  return 1;
}

// A request made while no window served the refresh has nothing to minimise.
void installframeservices() {
  g_minimiseRequested = false;
  modelhooks.refreshStart = refreshStart;
  modelhooks.refreshEnd = refreshEnd;
}

void removeframeservices() {
  g_minimiseRequested = false;
  // Only its own function is taken out; a hook installed since by other code stays.
  if (modelhooks.refreshStart == refreshStart) modelhooks.refreshStart = nullptr;
  if (modelhooks.refreshEnd == refreshEnd) modelhooks.refreshEnd = nullptr;
}
