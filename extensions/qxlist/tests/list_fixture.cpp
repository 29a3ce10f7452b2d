/*
 * Runs the editor inside the test process and lets the tests drive it with command lines and read
 * its state back as strings. The editor is started once and stays for later tests, while every
 * test gets its own first document, its own record of message boxes and no saved list settings.
 * Commands go through run to the document that is current at that moment; query, elements and tree
 * show what they did. Input files are made by write, which events and numbered build upon.
 */
#include "list_fixture.h"

#include "corvel/text.h"
#include "vant_testing/home.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace listtest {

void ListTest::SetUp() {
  work = vant::testing::homeDir() + "/work";
  ::mkdir(work.c_str(), 0700);
  // Every test starts as a first start: no list settings from an earlier test.
  std::remove((vant::testing::homeDir() + "/config/vant/ZRNCVANT.INI").c_str());
  // Records each box and answers it with Ok, so no test waits for a user. The lambda holds this
  // fixture's address, which is why TearDown has to replace it.
  MsgInfo::setPresenter([this](const MsgInfo::Box& b) {
    shown.push_back(b);
    return static_cast<int>(MsgInfo::Ok);
  });
  // rp is still set when an earlier test started the editor. If a start fails, the test body is
  // skipped but TearDown still runs, hence its checks of rp.
  if (!rp) {
    corvel::testkit::ensureApplication();
    ASSERT_EQ(lexinit("Editor", (vant::testing::homeDir() + "/state/MACRO.LOG").c_str(), 1), 0);
  }
  if (!lexeventhandle()) {
    ASSERT_EQ(lexcreateeventwindow(), 0);
  }
  boxes = std::make_unique<corvel::testkit::TestResponder>();
  rp->flags &= ~ROOT_MSGON;
  ASSERT_EQ(lexnewdoc("start", 0, nullptr, 0), 1);
  start = rp->currentDocument->views;
}

void ListTest::TearDown() {
  // Before the documents are closed, as run needs a view to send the command to.
  if (rp && rp->currentDocument) run("LIST CLOSE");
  while (rp && rp->currentDocument)
    if (lexqquit(rp->currentDocument) != 0) break;
  boxes.reset();
  MsgInfo::setPresenter({});
}

int ListTest::run(const std::string& line) {
  // Looked up for each command, because the one before may have switched documents.
  DocView* v = rp->currentDocument ? rp->currentDocument->views : start;
  return qlqli(v, line.c_str());
}

Document* ListTest::current() const { return rp->currentDocument; }

std::string ListTest::query(const std::string& name) {
  EditHandle* h = EditGetContext(current());
  char buffer[QUIL_QUERY_ANSWER] = "";
  const char* v = EditQueryParameter(h, nullptr, name.c_str(), buffer);
  return v ? v : "";
}

std::vector<std::string> ListTest::elements(Document* d) {
  if (!d) d = current();
  EditHandle* h = EditGetContext(d);
  std::vector<std::string> out;
  // Starts behind top, which is the head of the chain and not a line of the document.
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    uint16_t length = 0;
    const char* text = nullptr;
    EditQueryText(h, e, &length, &text);
    std::string t(text ? text : "", length);
    out.push_back(EditIsShowLine(e) ? "> " + t : t);
  }
  return out;
}

std::string ListTest::write(const std::string& name, const std::string& text) {
  std::string path = name[0] == '/' ? name : work + "/" + name;
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // when its name is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ListTest::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ListTest::events(const std::string& name, const std::vector<std::string>& records) {
  std::string text = "TIMESTAMP 0 20261227120000\nPROCESSOR 0 0 1\n";
  for (const auto& r : records) text += r + "\n";
  return write(name, text);
}

std::vector<std::string> ListTest::tree(qxlist::listwindow* w) {
  // Without a window given or an error list open, the tree is empty.
  if (!w) w = errorList();
  std::vector<std::string> out;
  if (!w) return out;
  auto& c = w->container().control();
  for (auto f : c.children()) {
    out.push_back(corvel::utf8ToCp1252(c.objectText(f)));
    for (auto m : c.children(f)) out.push_back("  " + corvel::utf8ToCp1252(c.objectText(m)));
  }
  return out;
}

std::string ListTest::numbered(const std::string& name, int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
  return write(name, text);
}

std::vector<std::string> ListTest::boxIds() const {
  std::vector<std::string> out;
  for (const auto& b : shown) out.push_back(b.id);
  return out;
}

}  // namespace listtest
