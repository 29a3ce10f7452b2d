#include "editor_fixture.h"

#include "commands/setquery/setquery.h"
#include "model/internal.h"
#include "quiledit/find.h"
#include "quiledit/mark.h"
#include "quiledit/parse_queue.h"
#include "quiledit/undo.h"

#include "vant_testing/home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace editortest {

const std::string& macroLogPath() {
  static const std::string path = vant::testing::homeDir() + "/state/MACRO.LOG";
  return path;
}

EditorRoot* editorRoot() {
  if (!rp) {
    int rc = lexinit("Editor", macroLogPath().c_str(), 1);
    EXPECT_EQ(rc, 0);
  }
  return rp;
}

std::string takeMacroLog() {
  std::ifstream in(macroLogPath());
  std::stringstream s;
  s << in.rdbuf();
  std::remove(macroLogPath().c_str());
  return s.str();
}

int insertLine(DocView* view, const std::string& t) {
  Document* d = view->document;
  Element* after = view->currentElement ? view->currentElement : d->top;
  int rc = lexinsert2(t.c_str(), view, after, 0, nullptr, 0);
  if (rc >= 0 && after && after->next) {
    view->currentElement = after->next;
    view->cursorColumn = view->cursorPosition = 1;
  }
  return rc;
}

DocView* newDocument(const std::vector<std::string>& ls, const char* name) {
  editorRoot();
  int rc = lexnewdoc(name, 0, nullptr, 0);
  EXPECT_EQ(rc, 1);
  if (rc != 1) return nullptr;
  DocView* v = rp->currentDocument->views;
  // The view's class filter as RESET leaves it (everything included); the view settings that
  // set it come with SET and the profiles.
  v->includeMask = 0xFFFFFFFFu;
  for (const auto& l : ls) EXPECT_GE(insertLine(v, l), 0);
  if (v->document->top && v->document->top->next) {
    v->currentElement = v->document->top->next;
    v->cursorColumn = v->cursorPosition = 1;
  }
  return v;
}

DocView* newDocument(std::initializer_list<std::string> ls, const char* name) {
  return newDocument(std::vector<std::string>(ls), name);
}

std::vector<std::string> lines(const Document* d) {
  std::vector<std::string> out;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) out.push_back(text(e));
  return out;
}

std::string text(const Element* e) { return e ? std::string(lexstrc(e->text), e->text.length) : ""; }
std::string fonts(const Element* e) {
  return e ? std::string(lexstrc(e->fonts), e->fonts.length) : "";
}

Element* elementAt(const Document* d, int n) {
  Element* e = d->top;
  for (int i = 0; e && i < n; ++i) e = e->next;
  return e;
}

void dropDocument(Document* d) {
  {
    std::lock_guard<std::mutex> guard(lexchainlock());
    Document* p = d;
    while (p->next != d) p = p->next;
    if (p == d) {
      rp->currentDocument = nullptr;
    } else {
      p->next = d->next;
      if (rp->currentDocument == d) rp->currentDocument = d->next;
    }
  }
  // The pending-parse queue (it clears its elements' bits, so before they go), the marks, the
  // undo steps (they free the elements they keep) and the find history.
  lexfreeparsequeue(d);
  lexfreemarks(d);
  undodeletestore(d);
  if (d->views) setfindhistory(d->views, 0);
  while (ElementNode* n = d->pendingDeletes) {
    d->pendingDeletes = n->next;
    std::free(n);
  }
  for (Element* e = d->top; e;) {
    Element* next = e->next;
    lexdestroyelem(e);
    e = next;
  }
  // What SET stored (its own records first), then the document's lists.
  lexfreesetquery(d);
  for (SynonymEntry* s = d->synonyms; s;) {
    SynonymEntry* next = s->next;
    std::free(s->name);
    std::free(s->replacement);
    std::free(s);
    s = next;
  }
  for (ActionDefinition* a = d->actionDefinitions; a;) {
    ActionDefinition* next = a->next;
    std::free(a->command);
    std::free(a);
    a = next;
  }
  for (CommandTextNode* n = d->popupInitCommands; n;) {
    CommandTextNode* next = n->next;
    std::free(n->text);
    std::free(n);
    n = next;
  }
  while (d->documentVariables) lexdelvar(d->documentVariables);
  for (char* t : {d->fullParseCommand, d->autostopCommand, d->markDeleteExit, d->markDirtyExit,
                  d->projectName, d->dbcsNoStart, d->dbcsNoEnd, d->allArgument})
    std::free(t);
  for (DocView* v = d->views; v;) {
    DocView* next = v->next;
    std::free(v->elementChangeExit);
    std::free(v->fieldStops);
    std::free(v->viewName);
    std::free(v->viewHelp);
    std::free(v->prefixDisplayFormat.text);
    std::free(v->rulerText);
    std::free(v);
    v = next;
  }
  for (int i = 0; i < LEX_CLASSES; ++i) std::free(d->classNames[i]);
  for (char* t : {d->name, d->docType, d->profileName, d->parserName, d->parserParms, d->gmlFonts,
                  d->autoName, d->prefixDefaultText, d->prefixFormat, d->creatingCommand,
                  d->deletingCommand})
    std::free(t);
  std::free(d->tabStops);
  for (SymbolEntry* s = d->symbolList; s;) {
    SymbolEntry* next = s->next;
    std::free(s->name);
    std::free(s);
    s = next;
  }
  std::free(d->symbolStarts);
  std::free(d->symbolTable);
  MemDeleteWorkSpace(d->workspace);
  delete d->accessSemaphore;
  std::free(d);
}

void EditorTest::SetUp() {
  answers = std::make_unique<corvel::testkit::TestResponder>();
  root = editorRoot();
  ASSERT_NE(root, nullptr);
  takeMacroLog();
}

void EditorTest::TearDown() {
  for (Document* d : made) dropDocument(d);
  made.clear();
  answers.reset();
}

DocView* EditorTest::make(std::initializer_list<std::string> ls, const char* name) {
  DocView* v = newDocument(ls, name);
  if (v) made.push_back(v->document);
  return v;
}

}  // namespace editortest
