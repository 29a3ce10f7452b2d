// SET and QUERY until their module (commands/setquery/) replaces this file: no parameter is known yet. SET of an unknown
// parameter fails with -1 and shows nothing (so that an implied SET falls through quietly);
// QUERY shows message 86 for it unless the interpreter is trying the word as an implied
// parameter; the one-name query answers empty.
#include "commands/handlers.h"
#include "commands/interpreter.h"
#include "commands/setquery.h"
#include "quiledit/model.h"
#include "quiledit/textutil.h"

#include <cstring>
#include <string>

extern "C" char* lexquer(DocView*, const char*, char* answer) {
  if (answer) answer[0] = 0;
  return answer;
}

extern "C" int qlset(DocView*, char*) { return -1; }

extern "C" int qlquery(DocView* view, char* parameters) {
  const char* p = SkipLeadingBlanks(parameters ? parameters : "");
  if (!*p) return 0;
  std::string word(p, SkipToNextBlank(p));
  UpStrNls(word.data());
  char answer[2536];
  lexquer(view, word.c_str(), answer);
  if (!answer[0]) {
    if (!(rp && (rp->flags & ROOT_IMPLIEDSET))) {
      std::string insert = word.substr(0, 80);
      const char* ins[] = {insert.c_str()};
      lexmsgn(view, 86, 1, ins);
    }
    return -1;
  }
  return 0;
}
