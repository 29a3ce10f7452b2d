/*
 * Runs the editor inside the test process and drives it with command lines. The application and
 * the editor are set up once and shared by later tests, while each test gets its own start
 * document and dialog responder, and its documents are closed at the end. Sources are written to
 * disk, loaded, and given their classes and fonts directly, so an outline is built from known
 * input. Outlines are turned into plain strings for comparison.
 */
#include "navx_fixture.h"

#include "vant_testing/home.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

extern "C" int QuilExit(char*);

namespace navxtest {
namespace {
std::string macroLog() { return vant::testing::homeDir() + "/state/MACRO.LOG"; }
}  // namespace

void NavxTest::SetUp() {
  dir = vant::testing::homeDir() + "/src";
  ::mkdir(dir.c_str(), 0700);
  // rp is still null only before the first initialisation, so this part is passed over in later
  // tests.
  if (!rp) {
    corvel::testkit::ensureApplication();
    ASSERT_EQ(lexinit("Editor", macroLog().c_str(), 1), 0);
  }
  if (!lexeventhandle()) {
    ASSERT_EQ(lexcreateeventwindow(), 0);
  }
  answers = std::make_unique<corvel::testkit::TestResponder>();
  rp->flags &= ~ROOT_MSGON;  // messages go to the log
  ASSERT_EQ(lexnewdoc("start", 0, nullptr, 0), 1);
  start = rp->currentDocument->views;
  // Drops the messages logged so far, so a test reads only its own.
  takeLog();
}

void NavxTest::TearDown() {
  QuilExit(nullptr);
  // A document that refuses to close ends the loop, which would otherwise never finish.
  while (rp && rp->currentDocument)
    if (lexqquit(rp->currentDocument) != 0) break;
  answers.reset();
}

Document* NavxTest::current() const { return rp->currentDocument; }

int NavxTest::run(const std::string& line) {
  // Without a current document, the line goes to the view of the start document.
  DocView* v = rp->currentDocument ? rp->currentDocument->views : start;
  return qlqli(v, line.c_str());
}

std::string NavxTest::query(const std::string& item) {
  char buffer[QUIL_QUERY_ANSWER] = "";
  const char* v = EditQueryParameter(EditGetContext(current()), nullptr, item.c_str(), buffer);
  // Copied into a string here because the answer may lie in the local buffer; a null answer
  // becomes empty.
  return v ? v : "";
}

std::string NavxTest::takeLog() {
  std::ifstream in(macroLog());
  std::stringstream s;
  s << in.rdbuf();
  std::remove(macroLog().c_str());
  return s.str();
}

// The first line follows top, which is not a line itself. A number past the end gives null.
Element* NavxTest::element(Document* d, int n) {
  Element* e = d->top ? d->top->next : nullptr;
  for (int i = 1; e && i < n; ++i) e = e->next;
  return e;
}

void NavxTest::cursorTo(Document* d, int line, int column) {
  EditSetCursor(EditGetContext(d), element(d, line), static_cast<uint16_t>(column));
}

Document* NavxTest::source(const std::string& name, const std::string& parser,
                           const std::vector<Line>& lines) {
  // The inner block closes the stream, so the whole file is on disk before QL loads it.
  std::string path = dir + "/" + name;
  {
    std::ofstream out(path, std::ios::binary);
    for (const Line& l : lines) out << l.text << "\n";
  }
  EXPECT_GE(run("QL " + path), 0);
  Document* d = current();
  run("SET PARSER " + parser);
  run("SET CLASSES DATA FUNCTION SUBROUTINE AREAA PROC");
  for (DocView* v = d->views; v; v = v->next) v->includeMask = 0xFFFFFFFFu;
  for (size_t i = 0; i < lines.size(); ++i) {
    // SET CLASS acts on the element at the cursor, so the cursor moves line by line.
    cursorTo(d, static_cast<int>(i) + 1, 1);
    EXPECT_EQ(run("SET CLASS " + lines[i].cls), 0) << lines[i].text;
    if (!lines[i].fonts.empty()) {
      // Fonts shorter than the text go on in font K.
      std::string f = lines[i].fonts;
      f.resize(lines[i].text.size(), 'K');
      EXPECT_EQ(lexfont2(f.c_str(), d->views, element(d, static_cast<int>(i) + 1)), 0) << lines[i].text;
    }
  }
  cursorTo(d, 1, 1);
  return d;
}

std::vector<std::string> NavxTest::procedures(const qxnavx::NNavigator& nav) {
  std::vector<std::string> out;
  for (auto& p : nav.outline.procs) out.push_back(p->name);
  return out;
}

// Calls of same-named procedures are joined into one list.
std::vector<std::string> NavxTest::calls(const qxnavx::NNavigator& nav, const std::string& proc) {
  std::vector<std::string> out;
  for (auto& p : nav.outline.procs)
    if (p->name == proc)
      for (auto& c : p->calls) out.push_back(c.callee + "@" + std::to_string(c.location.element));
  return out;
}

}  // namespace navxtest
