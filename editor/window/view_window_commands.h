#pragma once
// The commands that reach a view window from its menu bar, accelerators and tool bar: each
// becomes a key action, a built-in action, a command of the project's menus or a user menu item,
// and a message that the command did not renew goes from the message line.
#include "quiledit/records.h"

#include <string>

struct ViewWindow;
namespace corvel {
class IWindow;
}

// What the menus built above this layer answer for their own entries; each left empty says
// that there is no such list yet.
struct ViewMenuEntries {
  // The command of a recent-files entry (5300-5310); false when there is no list.
  bool (*recentFileCommand)(unsigned long id, std::string& command) = nullptr;
  // The view behind an entry of the list of views (4400-4599), none when no view has it.
  DocView* (*viewOfEntry)(unsigned long id) = nullptr;
  // Runs the user menu item of the view's document: 1 handled, 0 not.
  int (*runUserItem)(DocView* view, unsigned long id) = nullptr;
  // Shows the help of the user menu item `id` of the view's document, or, for a submenu
  // without an id (65535), of the item at `position` of submenu `submenuId`: 1 handled, 0 not.
  int (*showUserItemHelp)(DocView* view, unsigned long id, unsigned long submenuId, int position) = nullptr;
};
void setviewmenuentries(const ViewMenuEntries& entries);

// The command and help handlers of a view window, bound to the window and to its frame.
struct ViewCommandHandlers;
ViewCommandHandlers* makeviewcommands(ViewWindow* window);
void dropviewcommands(ViewCommandHandlers* handlers);
// Whether the frame the handlers were bound to is still there.
bool viewframealive(const ViewCommandHandlers* handlers);
// Runs command `id` as the window's menus do; whether it was handled.
bool viewcommand(ViewWindow* window, unsigned long id, bool fromMenuFrame);
// Help asked for on `control` while the window holds the frame: for the text window the
// action of F1 runs for the current element; whether it was handled.
bool viewhelp(ViewWindow* window, corvel::IWindow* control);
// Help asked for on a menu item while the window holds the frame: a project item's context
// help (4600-4899), the list of views' panel (4400-4599), a user item's own help, else the
// item's panel of the help window; whether help was shown.
bool viewmenuitemhelp(ViewWindow* window, unsigned long id, unsigned long submenuId, int position);
