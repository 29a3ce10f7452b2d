// Kind-1 test plug-in that drives the Quil API: its parameters name one function and what to
// give it; it records the function's answer and the current element's text afterwards.
#include "probe.h"
#include "quiledit/extension.h"

#include <string>

namespace {
std::string firstWord(std::string& rest) {
  size_t end = rest.find(' ');
  std::string w = rest.substr(0, end);
  rest = end == std::string::npos ? "" : rest.substr(end + 1);
  return w;
}
}  // namespace

extern "C" int QuilEntry(char* parms) {
  std::string rest = parms ? parms : "";
  const std::string function = firstWord(rest);
  char buffer[2600] = "";
  std::string answer;
  int rc = 0;
  if (function == "COMMAND") {
    rc = QuilCommand(rest.c_str());
  } else if (function == "CALL") {
    const std::string word = firstWord(rest);
    rc = QuilCall(word.c_str(), rest.c_str());
  } else if (function == "QUERY") {
    char* got = QuilQuery(rest.c_str(), buffer);
    answer = got ? "<" + std::string(got) + ">" : "(none)";
  } else if (function == "NEXT") {
    rc = QuilNext(rest.c_str());
  } else if (function == "PREV") {
    rc = QuilPrev(rest.c_str());
  } else if (function == "INSERT") {
    rc = QuilInsert(rest.c_str());
  } else if (function == "SETTEXT") {
    rc = QuilSetText(rest.c_str());
  } else {
    return 9;
  }
  char text[2600] = "";
  QuilQueryText(text);
  probeRecord(function + " " + std::to_string(rc) + (answer.empty() ? "" : " " + answer) + " [" +
              text + "]");
  return 0;
}
