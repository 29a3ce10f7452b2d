#pragma once
// The built-in actions: the named operations behind the built-in menu items, the built-in tool
// bar buttons and the command words "QK_" + name. The table also numbers and names the
// submenus of the built-in menu bar, so that menus can be found by the same names.
#include "quiledit/records.h"

#include <cstdint>

// Kinds of a row: an action can be run, a submenu is a pull-down of the menu bar, and an action
// of kind ACTION_TOOLBAR may stand on the tool bar by name.
enum : uint32_t { ACTION_RUN = 1, ACTION_SUBMENU = 2, ACTION_TOOLBAR = 4 };

struct ActionRow {
  const char* name;  // upper case, without the "QK_" prefix
  int32_t number;    // 4000..4280; -1 the system menu
  uint32_t kind;
};

// The rows in their order, then an end row (empty name, number 0, kind 0).
constexpr int kActionRows = 151;
extern const ActionRow menutab[kActionRows + 1];

extern "C" {
// The number of the row named "QK_" + row name (any case; the prefix is required, a name is cut
// to 19 characters first) whose kind shares a bit with `wanted` and none with `excluded`; 0
// when there is none.
int actionid(const char* name, int wanted, int excluded);
// Performs action `number` for the view (may be none): 1 when the number has an action, 0
// otherwise. What the commands it issues answer is theirs to report.
int runaction(DocView* view, int number);
// The key-set switch: puts `line` into the user's PROFILE.QL between the key-set marker
// comments, then applies the key settings again to every document.
void switchkeyset(DocView* view, const char* line);
}
