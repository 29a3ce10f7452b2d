#pragma once
// Stand-ins for the window parts this layer calls before they exist in it: the ring windows
// and the host programs' editor instances. Each answers
// what is true while those parts are missing (no ring window, no host instance) and does no
// work of its own; the parts replace them when they come.
struct ViewWindow;
struct DocView;

// The first ring window of the editor, none when there is none.
ViewWindow* firstRing();
// Quits the views of a ring window: 1 when it went, 0 when one of them refused.
int quitRing(ViewWindow* ring);
// The number of the ring that shows the view; 0 for a view without a window.
int ringnumberof(DocView* view);
// The number of view windows and of host programs' instances (IQuilInstance) alive.
int countviewwindows();
int countquilinstances();
// A host program's instance begins (+1) or ends (-1).
void adjustquilinstances(int delta);
// 1 while the editor as a whole is minimised.
int editorminimised();
