// Macro files until the macro module lands: no word can be run as a macro yet, so the
// interpreter's last fallback finds none (-10), and the MACRO commands say they are not
// available. Weak symbols: the macro module's own definitions take their place.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "quiledit/model.h"

extern "C" __attribute__((weak)) int lexrex(DocView*, const char*, const char*, int) {
  return -10;
}

extern "C" __attribute__((weak)) int qlrex(DocView* view, char*) {
  return lexnotavailable(view, "MACRO");
}
extern "C" __attribute__((weak)) int qlmacrodrop(DocView* view, char*) {
  return lexnotavailable(view, "MACRODROP");
}
extern "C" __attribute__((weak)) int qlmacroload(DocView* view, char*) {
  return lexnotavailable(view, "MACROLOAD");
}
