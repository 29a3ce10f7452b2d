// The start of a program that links the model alone: the global block and the recall ring.
#include "editor_fixture.h"
#include "model/internal.h"

int editortest::startEditor(const char* instanceName, const char* macroLogName) {
  if (int rc = lexrootinit(instanceName, macroLogName); rc != 0) return rc;
  return lexcreatering(12, 0x01);
}
