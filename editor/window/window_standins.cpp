// The stand-ins of window/standins.h: no help window to set up.
#include "window/standins.h"

void helpsetup() {}
void helpend() {}
