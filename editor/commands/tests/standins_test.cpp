// The commands that are still stand-ins: exactly these answer "not available" (message 990).
#include "command_fixture.h"

#include <set>
#include <string>

namespace {
using commandtest::CommandTest;

TEST_F(CommandTest, ExactlyTheStandInCommandsAnswerNotAvailable) {
  const std::set<std::string> standIns = {};
  // Commands that end the document or the editor, or wait for a key or a line, are not run.
  // The built-in parsers belong to the layer above, which this program does not link.
  const std::set<std::string> above = {"PRC", "PRGML", "PRQL", "PRREXX"};
  const std::set<std::string> notRun = {"EXIT", "QQUIT", "QUIT", "KEYREAD", "LINEREAD",
                                        "RECORD"};
  std::set<std::string> answered;
  for (int i = 0; i < kKeywordCounts[KW_COMMANDS]; ++i) {
    const std::string word = keywordtab[KW_COMMANDS][i];
    if (notRun.count(word)) continue;
    DocView* v = make({"a"});
    logLines();
    char parameters[1] = "";
    comtab[i].handler(v, parameters);
    for (const std::string& line : logLines())
      if (line == msg(990, {word})) answered.insert(word);
  }
  std::set<std::string> expected = standIns;
  expected.insert(above.begin(), above.end());
  EXPECT_EQ(answered, expected);
}

}  // namespace
