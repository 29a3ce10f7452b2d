#pragma once
// Services of the window side for the whole editor: the editor-wide minimise and its end, the
// screen refresh's window steps, the help libraries, and the removal of the toolset's own
// menu items from an editor that is not the toolset.
#include "quiledit/records.h"

namespace corvel {
class IMenu;
class IWindow;
}  // namespace corvel
class EditFrame;

extern "C" {
// The editor-wide minimise: every ring frame but the view's is hidden and that one is
// minimised, standing for the editor; and its end, which shows them all again.
void qulminimizeall(DocView* view);
void qulrestoreall();
// Takes the toolset's items out of a menu when the instance is not the toolset.
void quldeleteVANTmenu(corvel::IMenu* menu);
}

// QK_COLLAPSE: the next screen refresh minimises the editor.
void requestminimise();
// The frame that stands for the minimised editor, none when it is not minimised.
EditFrame* minimizedframe();
// A frame goes: when it stood for the minimised editor, the others come back.
void framegoing(EditFrame* frame);
// Windows of the editor that are hidden with it and come back with it: the ring manager (0)
// and the find and change dialog (1); the layers that make them give them here, none when they go.
void setminimisewindow(int which, corvel::IWindow* window);
// The editor ends: those windows are hidden and stay so.
void hideminimisewindows();
// 1 when every blank-separated name of the list is found along HELP (current directory first).
int helplibsfound(const char* list);
// Puts the window's refresh steps in place and takes them away again.
void installframeservices();
void removeframeservices();
