// The start of a program that links the command language: lexinit without the layers above it.
#include "editor_fixture.h"
#include "commands/hooks.h"
#include "model/internal.h"

int editortest::startEditor(const char* instanceName, const char* macroLogName) {
  if (int rc = lexrootinit(instanceName, macroLogName); rc != 0) return rc;
  return lexcommandsinit(1);
}
