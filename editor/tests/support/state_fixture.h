#pragma once
// Command tests that also reset what the editor keeps across documents (the block, the last
// find, the command words) after each test; the documents go as the document end frees them.
#include "command_fixture.h"

#include "quiledit/find.h"
#include "quiledit/mark.h"
#include "quiledit/parse_queue.h"
#include "quiledit/undo.h"

#include <cstdlib>

namespace statetest {

class StateTest : public commandtest::CommandTest {
 protected:
  void TearDown() override {
    std::free(rp->lastFind);
    rp->lastFind = nullptr;
    rp->blockType = 0;
    rp->blockDocument = nullptr;
    rp->blockFirst = rp->blockLast = nullptr;
    rp->flags &= ~ROOT_ALARMPENDING;
    rp->windowFlags &= ~WIN_FAILUREREPORTED;
    // The command words of the last line run (the global block's own tests read them).
    for (char** word : {&rp->currentCommandWord, &rp->lastCommandWord}) {
      std::free(*word);
      *word = lexstrdup("");
    }
    commandtest::CommandTest::TearDown();
  }
  // Runs a command line through the interpreter.
  int run(DocView* view, const std::string& line) { return qlqli(view, line.c_str()); }
  static std::string text(const Element* e) { return editortest::text(e); }
  static int number(const Document* d, const Element* e) {
    int n = 0;
    for (const Element* p = d->top; p; p = p->next, ++n)
      if (p == e) return n;
    return -1;
  }
};

}  // namespace statetest
