// The command handlers SET and QUERY and the one-name QUERY evaluation, as the command table,
// the interpreter, EXTRACT and the extension API call them.
#include <cstring>

#include "commands/handlers.h"
#include "commands/setquery.h"
#include "commands/setquery/setquery.h"

extern "C" {
int qlset(DocView* view, char* parameters) { return setquery::set(view, parameters); }

int qlquery(DocView* view, char* parameters) { return setquery::querycmd(view, parameters); }

// The caller's buffer holds 2536 bytes, as the QUERY command's does.
char* lexquer(DocView* view, const char* name, char* answer) {
  if (!answer) return answer;
  std::string a = setquery::query(view, name);
  size_t n = a.size() < 2535 ? a.size() : 2535;
  std::memcpy(answer, a.data(), n);
  answer[n] = 0;
  return answer;
}
}
