#pragma once
// Command tests that also reset what the editor keeps across documents (the block, the last
// find, the command words) after each test; the documents go as the document end frees them.
#include "command_fixture.h"

#include "quiledit/find.h"
#include "quiledit/mark.h"
#include "quiledit/parse_queue.h"
#include "quiledit/undo.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace statetest {

using Lines = std::vector<std::string>;

// One row of a table of edits: a document of `before`, the cursor at (element, column), the
// command, its result and the lines it leaves.
struct Edit {
  Lines before;
  int element, column;
  const char* command;
  int rc;
  Lines after;
};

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

  // The test's document and its first view, made by doc().
  DocView* v = nullptr;
  Document* d = nullptr;
  void doc(std::initializer_list<std::string> ls) {
    v = make(ls);
    d = v->document;
  }
  void doc(const std::vector<std::string>& ls) {
    v = editortest::newDocument(ls);
    made.push_back(d = v->document);
  }
  Element* el(int n) { return editortest::elementAt(d, n); }
  // In a new document, after a checkpoint, the edit's command answers its result and leaves its
  // lines; when it answered 0, UNDO brings the old lines back. The log is read first, so that
  // what the command logged can be looked at afterwards.
  void expectEdit(const Edit& edit) {
    const Lines& before = edit.before;
    const std::string command = edit.command;
    SCOPED_TRACE(command);
    doc(before);
    run(v, "CHECK");
    at(edit.element, edit.column);
    logLines();
    EXPECT_EQ(run(v, command), edit.rc);
    EXPECT_EQ(editortest::lines(d), edit.after);
    if (edit.rc != 0) return;
    run(v, "CHECK");
    EXPECT_EQ(run(v, "UNDO"), 0);
    EXPECT_EQ(editortest::lines(d), before);
  }
  // Puts the cursor on element `element` (from 1) at `column`.
  void at(int element, int column) {
    v->currentElement = el(element);
    v->cursorColumn = v->cursorPosition = column;
  }
  // Marks from (e1, c1) to (e2, c2) with a block of the given type word.
  void mark(const std::string& type, int e1, int c1, int e2, int c2) {
    at(e1, c1);
    ASSERT_EQ(run(v, "BLOCK MARK " + type), 0);
    at(e2, c2);
    ASSERT_EQ(run(v, "BLOCK MARK"), 0);
  }
  // Whether editor message `n` with these inserts was logged since the last look.
  bool shown(int n, std::vector<std::string> inserts = {}) {
    auto log = logLines();
    return std::find(log.begin(), log.end(), msg(n, inserts)) != log.end();
  }
  static std::string text(const Element* e) { return editortest::text(e); }
  static int number(const Document* d, const Element* e) {
    int n = 0;
    for (const Element* p = d->top; p; p = p->next, ++n)
      if (p == e) return n;
    return -1;
  }
};

}  // namespace statetest
