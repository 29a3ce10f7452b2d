#include "sq_fixture.h"

#include <algorithm>

#include "commands/setquery.h"
#include "commands/setquery/setquery.h"

namespace setquerytest {

int SetQueryTest::set(DocView* view, const std::string& parameters) {
  return lexcall(view, "SET", parameters.c_str());
}

int SetQueryTest::query(DocView* view, const std::string& parameters) {
  return lexcall(view, "QUERY", parameters.c_str());
}

std::string SetQueryTest::answer(DocView* view, const std::string& name) {
  char buffer[2536];
  return lexquer(view, name.c_str(), buffer);
}

std::string SetQueryTest::value(DocView* view, const std::string& name) {
  std::string a = answer(view, name);
  size_t b = a.find(' ');
  return b == std::string::npos ? "" : a.substr(b + 1);
}

bool SetQueryTest::logged(const std::string& expected) {
  auto lines = logLines();
  log.insert(log.end(), lines.begin(), lines.end());
  return std::find(lines.begin(), lines.end(), expected) != lines.end();
}

}  // namespace setquerytest
