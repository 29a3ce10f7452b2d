/* The plug-in header on its own, compiled as C11 with every warning an error. */
#include "quiledit/extension.h"

int header_alone(void) { return (int)sizeof(EditHandle) + (int)sizeof(EditLabel); }
