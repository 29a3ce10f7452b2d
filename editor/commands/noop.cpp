// The neutral steps that key handling and commands take where a step is due and nothing is to do.
#include "commands/quit_steps.h"

extern "C" DocView* lexnoop(DocView* view, int) { return view; }
extern "C" int lexnoop0() { return 0; }
