// The stand-ins of window/standins.h: no ring window, view window or host instance exists in
// this layer yet, so there is none to find or quit, and no help window to set up.
#include "window/standins.h"

RingWindow* firstRing() { return nullptr; }
int quitRing(RingWindow*) { return 1; }
int ringnumberof(DocView*) { return 0; }
int countviewwindows() { return 0; }
int countquilinstances() { return 0; }
void helpsetup() {}
void helpend() {}
int editorminimised() { return 0; }
