// Menu, accelerator and tool bar commands of a view window: the key actions behind 5200-5207,
// the built-in actions, recent files, the list of views, the project's menu items and the user's
// own items, each followed by the after-command step.
#include "window/view_window_commands.h"

#include "commands/interpreter.h"
#include "commands/keys.h"
#include "files/typed.h"
#include "files/views.h"
#include "model/internal.h"
#include "window/actions.h"
#include "window/event_window.h"
#include "window/help_window.h"
#include "window/view_window.h"

#include <corvel/event.h>
#include <corvel/help.h>

#include <algorithm>
#include <cstdio>

namespace {
ViewMenuEntries g_entries;

// Alt+HOME, Alt+ENTER, Alt+PADENTER, Shift+PADENTER, Shift+F1, Shift+F9, Shift+F10, F11.
constexpr int kMenuKeys[8] = {465, 459, 461, 385, 368, 376, 377, 302};

class Commands : public corvel::ICommandHandler {
 public:
  Commands(ViewWindow* w, corvel::IWindow* frame) : w_(w), frame_(frame) {}
  bool command(corvel::ICommandEvent& e) override {
    return viewcommand(w_, e.commandId(), frame_ && e.window() == frame_);
  }

 private:
  ViewWindow* w_;
  corvel::IWindow* frame_;
};

class Help : public corvel::IHelpHandler {
 public:
  explicit Help(ViewWindow* w) : w_(w) {}
  bool help(corvel::IControlEvent& e) override { return viewhelp(w_, e.controlWindow()); }
  bool menuItemHelp(corvel::IMenuHelpEvent& e) override {
    return viewmenuitemhelp(w_, e.itemId(), e.submenuId(), e.position());
  }

 private:
  ViewWindow* w_;
};
}  // namespace

void setviewmenuentries(const ViewMenuEntries& entries) { g_entries = entries; }

struct ViewCommandHandlers {
  explicit ViewCommandHandlers(ViewWindow* w) : window(w), frame(w->frame()), commands(w, frame), help(w) {
    commands.handleEventsFor(window);
    if (frame) {
      commands.handleEventsFor(frame);
      help.handleEventsFor(frame);
    }
  }
  ~ViewCommandHandlers() {
    commands.stopHandlingEventsFor(window);
    if (frameAlive()) {
      commands.stopHandlingEventsFor(frame);
      help.stopHandlingEventsFor(frame);
    }
  }
  // A host may delete the frame before the window; its end took the handlers off it, and the
  // help handler serves the frame alone.
  bool frameAlive() const {
    const auto& on = help.windows();
    return frame && std::find(on.begin(), on.end(), frame) != on.end();
  }
  ViewWindow* window;
  corvel::IWindow* frame;
  Commands commands;
  Help help;
};

ViewCommandHandlers* makeviewcommands(ViewWindow* window) { return new ViewCommandHandlers(window); }
void dropviewcommands(ViewCommandHandlers* handlers) { delete handlers; }
bool viewframealive(const ViewCommandHandlers* handlers) { return handlers && handlers->frameAlive(); }

bool viewhelp(ViewWindow* w, corvel::IWindow* control) {
  if (!w->frameTaken || !control) return false;
  if (w->commandLine && (control == w->commandLine || control->parent() == w->commandLine))
    return showhelppanel(16087) != 0;
  DocView* v = w->view && lexviewalive(w->view) ? w->view : nullptr;
  if (control == w->text() && v) {
    const char* action = lexactiontext(v->document, keynumber("F1", 0), 0);
    const std::string line = action ? action : "";  // the action may change while it runs
    if (line.find_first_not_of(' ') != std::string::npos) {
      qlqlr2(line.c_str(), v, v->currentElement);
      return true;
    }
  }
  // A control of the host's own, beside an embedded view window (a dialog's Help button), is
  // the host's to answer.
  bool inside = false;
  for (corvel::IWindow* c = control; c && !inside; c = c->parent()) inside = c == w;
  if (!inside && !w->editFrame()) return false;
  // Help that nothing above answers is the help window's general help.
  corvel::IHelpWindow* help = helpWindow();
  if (!help) return false;
  helplibrariesdue();
  help->showGeneral();
  return true;
}

bool viewmenuitemhelp(ViewWindow* w, unsigned long id, unsigned long submenuId, int position) {
  if (!w->frameTaken) return false;
  DocView* v = w->view && lexviewalive(w->view) ? w->view : nullptr;
  if (id >= 4600 && id <= 4899) {
    const EventWindowHooks& hooks = eventwindowhooks();
    return hooks.projectContextHelp && hooks.projectContextHelp(v, static_cast<int>(id)) != 0;
  }
  if (id >= 4400 && id <= 4599) return showhelppanel(16410) != 0;
  if (g_entries.showUserItemHelp && g_entries.showUserItemHelp(v, id, submenuId, position)) return true;
  // What no item answers is the help window's own: the panel its help table gives the item.
  const int panel = menuitemhelppanel(id);
  return panel && showhelppanel(panel) != 0;
}

bool viewcommand(ViewWindow* w, unsigned long id, bool fromMenuFrame) {
  // Of the windows of one frame, the one holding the menu bar performs its commands.
  if (fromMenuFrame && !w->menuBarTaken) return false;
  id &= 0xFFFF;
  DocView* v = w->view && lexviewalive(w->view) ? w->view : nullptr;
  lexcheckpt(v);
  bool handled = false;
  if (id >= 5200 && id <= 5207) {
    if (v) keyaction(v, kMenuKeys[id - 5200]);
    handled = true;
  } else if (runaction(v, static_cast<int>(id))) {
    handled = true;
  } else if (id >= 5300 && id <= 5310) {
    std::string command;
    if (g_entries.recentFileCommand && g_entries.recentFileCommand(id, command)) {
      if (command.empty()) return false;
      if (v) qlqli(v, command.c_str());
    }
    handled = true;
  } else if (id >= 4400 && id <= 4599) {
    DocView* target = g_entries.viewOfEntry ? g_entries.viewOfEntry(id) : nullptr;
    if (target && CheckView(target) == 1) {
      char parameters[64];
      std::snprintf(parameters, sizeof parameters, "noact docnum %d", static_cast<int>(target->document->docNum));
      qulissuecmd(v ? v : target, "godoc", parameters);
      if (lexviewalive(target)) {
        std::snprintf(parameters, sizeof parameters, "viewnum %d", static_cast<int>(target->viewNum));
        qulissuecmd(target, "goview", parameters);
      }
    }
    handled = true;
  } else if (id >= 4600 && id <= 5199) {
    // The project's menu items belong to the project library; without it there are none.
    const EventWindowHooks& hooks = eventwindowhooks();
    return hooks.projectAction && hooks.projectAction(v, static_cast<int>(id)) != 0;
  } else {
    handled = g_entries.runUserItem && g_entries.runUserItem(v, id);
  }
  if (!handled) return false;
  // A message that the command did not renew goes.
  if (v && CheckView(v) == 1 && !(v->viewFlags0 & VIEW0_MESSAGE) && v->messageText[0]) {
    v->messageText[0] = 0;
    v->viewFlags0 |= VIEW0_MESSAGE;
  }
  lexpostcmd(v && lexviewalive(v) ? v : nullptr);
  return true;
}
