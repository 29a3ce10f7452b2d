#include "editor_fixture.h"

#include "model/internal.h"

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
    int rc = startEditor("Editor", macroLogPath().c_str());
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
  lexunlinkdoc(d);
  lexfreedocument(d);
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
  if (dbcs_) {
    ::unsetenv("IDBCSTABLE");
    lexnlssetup();
    dbcs_ = false;
  }
}

void EditorTest::useDbcs() {
  // Every byte of the value is a lead byte: 0x81-0x9F and 0xE0-0xFC.
  std::string leads;
  for (int c = 0x81; c <= 0x9F; ++c) leads += static_cast<char>(c);
  for (int c = 0xE0; c <= 0xFC; ++c) leads += static_cast<char>(c);
  ::setenv("IDBCSTABLE", leads.c_str(), 1);
  dbcs_ = true;
  ASSERT_EQ(lexnlssetup(), 0);
  ASSERT_EQ(lexisdbcs(), 1);
}

DocView* EditorTest::make(std::initializer_list<std::string> ls, const char* name) {
  DocView* v = newDocument(ls, name);
  if (v) made.push_back(v->document);
  return v;
}

}  // namespace editortest
