// The stand-ins of window/standins.h: no host instance exists in this layer yet, and no help
// window to set up.
#include "window/standins.h"

int countquilinstances() { return 0; }
void helpsetup() {}
void helpend() {}
