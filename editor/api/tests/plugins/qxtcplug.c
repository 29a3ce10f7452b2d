/* Kind-2 test plug-in written in C: puts its parameters and a blank before the current element's
   text. It reads the handle's document and keeps 1 in its slot word, so that a test sees the
   records cross between C and the editor as they are. */
#include "quiledit/extension.h"

#include <stdio.h>
#include <string.h>

int LScompCall2(EditHandle* handle, uint16_t reason, Element* element, const char* parms,
                uint32_t* slot) {
  Element* current = NULL;
  uint16_t column = 0, length = 0;
  const char* text = NULL;
  char line[2600];
  int n;
  (void)element;
  if (!handle || !handle->document || !slot) return 6;
  if (reason == LS_REASON_START) {
    *slot = 1;
    return 0;
  }
  if (reason != LS_REASON_COMMAND) return 0;
  if (*slot != 1) return 5;
  if (EditQueryCursor(handle, &current, &column) != 0) return 2;
  if (EditQueryText(handle, current, &length, &text) != 0) return 3;
  n = snprintf(line, sizeof line, "%s %.*s", parms ? parms : "", (int)length, text ? text : "");
  if (n < 0 || (size_t)n >= sizeof line) return 4;
  return EditSetText(handle, current, (uint16_t)n, line);
}
