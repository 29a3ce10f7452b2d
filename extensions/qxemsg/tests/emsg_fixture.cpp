/*
 * Drives one editor inside the test process and reads its state back for the checks. The editor
 * lives in the global rp and stays up from test to test, while documents are closed after each
 * test. Command lines go through run, which acts on the current document, so the two open
 * functions leave the new document current and its cursor at the top. What the editor says ends up
 * in a log file, and takeLog empties that file as it reads, so a test calls it before the command
 * it wants to observe.
 */
#include "emsg_fixture.h"

#include "vant_testing/home.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace emsgtest {
namespace {
std::string macroLog() { return vant::testing::homeDir() + "/state/MACRO.LOG"; }
}  // namespace

void EmsgTest::SetUp() {
  dir = vant::testing::homeDir() + "/w";
  ::mkdir(dir.c_str(), 0700);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  // lexinit runs for the first test in the process; later tests find rp set and reuse the running
  // editor.
  if (!rp) {
    corvel::testkit::ensureApplication();
    ASSERT_EQ(lexinit("Editor", macroLog().c_str(), 1), 0);
  }
  if (!lexeventhandle()) {
    ASSERT_EQ(lexcreateeventwindow(), 0);
  }
  boxes = std::make_unique<corvel::testkit::TestResponder>();
  rp->flags &= ~ROOT_MSGON;  // messages go to the log, never to a box
  ASSERT_EQ(lexnewdoc("start", 0, nullptr, 0), 1);
  start = rp->currentDocument->views;
  // Messages from the start-up and the new document are thrown away, so a test's first takeLog
  // returns its own.
  takeLog();
}

void EmsgTest::TearDown() {
  // A document that refuses to close stays current, so without the break this loop would not end.
  while (rp && rp->currentDocument)
    if (lexqquit(rp->currentDocument) != 0) break;
  boxes.reset();
}

int EmsgTest::run(const std::string& line) {
  DocView* v = rp->currentDocument ? rp->currentDocument->views : start;
  return qlqli(v, line.c_str());
}

Document* EmsgTest::open(const std::string& name, const std::vector<std::string>& lines) {
  std::string path = name[0] == '/' ? name : dir + "/" + name;
  {
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << l << "\n";
  }
  EXPECT_EQ(run("QL " + path), 2) << path;
  run("TOP");
  return current();
}

Document* EmsgTest::openWithClasses(
    const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines) {
  std::vector<std::string> texts;
  std::string classes;
  for (const auto& [text, cls] : lines) {
    texts.push_back(text);
    std::istringstream words(cls);
    // The blanks around both strings make this a whole-word search: LOG is still added when
    // CATALOG is already in the list.
    for (std::string w; words >> w;)
      if ((" " + classes + " ").find(" " + w + " ") == std::string::npos)
        classes += (classes.empty() ? "" : " ") + w;
  }
  Document* d = open(name, texts);
  if (!classes.empty()) {
    // The classes the document has already are repeated in front, so the command adds to the list
    // and does not replace it.
    EXPECT_EQ(run("SET CLASSES " + query("CLASSES") + " " + classes), 0);
  }
  int n = 1;
  for (const auto& [text, cls] : lines) {
    run("FIND ELEMENT " + std::to_string(n++));
    if (!cls.empty()) {
      EXPECT_EQ(run("SET CLASS " + cls), 0) << text;
    }
  }
  run("TOP");
  return d;
}

Document* EmsgTest::current() const { return rp->currentDocument; }

std::string EmsgTest::query(const std::string& item) {
  EditHandle* h = EditGetContext(current());
  char buffer[QUIL_QUERY_ANSWER] = "";
  const char* v = EditQueryParameter(h, nullptr, item.c_str(), buffer);
  return v ? v : "";
}

int EmsgTest::element() { return std::atoi(query("ELEMENT").c_str()); }

std::vector<std::string> EmsgTest::texts(Document* d) {
  EditHandle* h = EditGetContext(d);
  std::vector<std::string> out;
  // The walk starts behind d->top, so index 0 of the result is element 1.
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    uint16_t length = 0;
    const char* text = nullptr;
    EditQueryText(h, e, &length, &text);
    out.emplace_back(text ? text : "", length);
  }
  return out;
}

std::vector<std::string> EmsgTest::shown(Document* d) {
  EditHandle* h = EditGetContext(d);
  std::vector<std::string> out;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    uint16_t length = 0;
    const char* text = nullptr;
    EditQueryText(h, e, &length, &text);
    std::string line(text ? text : "", length);
    char buffer[QUIL_QUERY_ANSWER] = "";
    const char* cls = EditQueryParameter(h, e, "CLASS", buffer);
    if (cls && *cls) line += std::string(" [") + cls + "]";
    if (EditIsShowLine(e)) line += " (show)";
    out.push_back(line);
  }
  return out;
}

std::string EmsgTest::takeLog() {
  // When no log exists the stream reads nothing and the answer is an empty string.
  std::ifstream in(macroLog());
  std::stringstream s;
  s << in.rdbuf();
  std::remove(macroLog().c_str());
  return s.str();
}

void* EmsgTest::symbol(const char* name) {
  // RTLD_NOLOAD finds the library only if it is loaded already, so a test runs an EMSG command
  // before it asks for a symbol. The dlclose below gives back just the reference taken here.
  void* lib = dlopen(VANT_LIB_DIR "/libqxemsg.so", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  void* s = dlsym(lib, name);
  dlclose(lib);
  return s;
}

}  // namespace emsgtest
