#pragma once
// Running command strings against documents of the editor fixture: handlers of the command
// table that record their calls instead of running, the macro log split into lines, and the
// messages as the message file gives them.
#include "editor_fixture.h"

#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/tables.h"

#include <memory>
#include <string>
#include <vector>

namespace commandtest {

struct Call {
  std::string command;     // the command table word whose handler ran
  DocView* view;
  std::string parameters;  // the parameter text it received
};

class CommandTest : public editortest::EditorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts a recorder in place of the handler of `command`; it returns `result`.
  void record(const char* command, int result = 0);
  // A recorder that throws instead.
  void recordThrowing(const char* command);
  static std::vector<Call>& calls();

  // The lines of the macro log since the last call.
  std::vector<std::string> logLines();
  // Editor message `number` with inserts as the message file gives it.
  static std::string msg(int number, std::vector<std::string> inserts = {});

  // Adds a synonym to the view's document, as SET SYNONYM. does.
  static void addSynonym(DocView* view, const std::string& name, int minimum,
                         const std::string& replacement);

 private:
  ComtabEntry saved_[83];
};

}  // namespace commandtest
