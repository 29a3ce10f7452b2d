#include "sq_fixture.h"

#include "commands/interpreter.h"
#include "commands/setquery/setquery.h"

namespace setquerytest {

void SetQueryTest::SetUp() { EditorTest::SetUp(); }
void SetQueryTest::TearDown() { EditorTest::TearDown(); }

int SetQueryTest::set(DocView* view, const std::string& parameters) {
  return setquery::set(view, parameters.c_str());
}

int SetQueryTest::query(DocView* view, const std::string& parameters) {
  return setquery::querycmd(view, parameters.c_str());
}

std::string SetQueryTest::answer(DocView* view, const std::string& name) {
  return setquery::query(view, name.c_str());
}

std::string SetQueryTest::value(DocView* view, const std::string& name) {
  std::string a = answer(view, name);
  size_t b = a.find(' ');
  return b == std::string::npos ? "" : a.substr(b + 1);
}

}  // namespace setquerytest
