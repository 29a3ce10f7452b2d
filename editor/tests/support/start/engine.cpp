// The start of a program that links the whole engine.
#include "editor_fixture.h"

int editortest::startEditor(const char* instanceName, const char* macroLogName) {
  return lexinit(instanceName, macroLogName, 1);
}
