#pragma once
// The editor's help: the help window over the help libraries (none when they are not all
// found along HELP), and, in the toolset's instance, the task help of the `HelpFrame`.
// Window thread only.
namespace corvel {
class IHelpWindow;
}

// The help set-up of the event window (the help window, and the HelpFrame in the toolset's
// instance), and its end.
void helpsetup();
void helpend();

// The help window; none when help is not available.
corvel::IHelpWindow* helpWindow();
// Shows a panel in the help window: 1 when there is a help window, else 0 (nothing happens).
int showhelppanel(int panel);
// The libraries are handed to the help window at the first clock tick that finds a document
// open, or at the first help request, whichever comes first.
void helplibrariesdue();

// The toolset's task help (QK_TASKHELP): the `HelpFrame`'s own help window on panel 16143.
// None outside the toolset's instance or without help.
bool hastaskhelp();
void showtaskhelp();
void hidetaskhelp();
corvel::IHelpWindow* taskHelpWindow();

// The help panel of a menu item (the exported window's menu help); 0 for an item without one.
int menuitemhelppanel(unsigned long item);
