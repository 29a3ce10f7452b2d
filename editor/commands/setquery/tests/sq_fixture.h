#pragma once
// The editor fixture with SET and QUERY run as the command table runs them.
#include "editor_fixture.h"

#include <string>

namespace setquerytest {

class SetQueryTest : public editortest::EditorTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // SET and QUERY as the command "SET ..." runs them; their results.
  int set(DocView* view, const std::string& parameters);
  int query(DocView* view, const std::string& parameters);
  // The one-name QUERY answer ("NAME value"), empty when there is none.
  std::string answer(DocView* view, const std::string& name);
  // The value part of the answer.
  std::string value(DocView* view, const std::string& name);
};

}  // namespace setquerytest
