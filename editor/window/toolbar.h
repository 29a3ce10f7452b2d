#pragma once
// The frame's tool bar serving the view its window shows: the built-in buttons hidden in that
// view come off, its user buttons go on, the buttons that depend on the view's state are enabled
// or disabled, and a pressed button runs its action or issues its command as typed.
#include "quiledit/records.h"

#include <corvel/toolbar.h>

// Makes the tool bar serve the view and applies the view's definitions (on showing the bar).
void toolbarensure(corvel::IToolBar* bar, DocView* view, corvel::IFlyOverHelpHandler* help);
// The view left its window: the tool bar serving it keeps nothing of it until it is served again.
void toolbarreleaseview(DocView* view);
// The tool bar goes away: what served it goes with it.
void toolbarreleasebar(corvel::IToolBar* bar);
// After a screen refresh: what no view uses any more is deleted.
void purgetoolbars();
// Window ids of the user buttons start here.
constexpr unsigned long kFirstUserButton = 6900;
