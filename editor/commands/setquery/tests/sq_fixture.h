#pragma once
// The command fixture with SET and QUERY run as the command table runs them, and the message
// lines they leave in the macro log.
#include <string>
#include <vector>

#include "command_fixture.h"

namespace setquerytest {

class SetQueryTest : public commandtest::CommandTest {
 protected:
  // SET and QUERY as the commands "SET ..." and "QUERY ..." run them.
  int set(DocView* view, const std::string& parameters);
  int query(DocView* view, const std::string& parameters);
  // The one-name QUERY answer ("NAME value"), empty when there is none.
  std::string answer(DocView* view, const std::string& name);
  // The value part of the answer (after its first blank).
  std::string value(DocView* view, const std::string& name);
  // The message lines logged since the last call, and whether one equals `expected`.
  bool logged(const std::string& expected);
  std::vector<std::string> log;
};

}  // namespace setquerytest
