// The plug-in header on its own, compiled as C++ with every warning an error.
#include "quiledit/extension.h"

int headerAlone() { return static_cast<int>(sizeof(EditHandle) + sizeof(EditLabel)); }
