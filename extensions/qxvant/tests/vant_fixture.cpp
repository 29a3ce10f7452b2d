/*
 * Starts the editor inside the test process over a newly reset emulated host and gives tests the
 * means to run commands and read back their effect. SetUp comes first: it creates the library and
 * source file that the member helpers address, then opens a document for commands to start from.
 * Effects are read in three ways: document state through the edit interface, boxes through the
 * presenter's list, and message texts through a log file that is emptied by reading.
 */
#include "vant_fixture.h"

#include "host/convert.h"
#include "host/store.h"
#include "host/testing.h"
#include "toolset/hostreq.h"

#include "vant_testing/home.h"

#include <corvel/test_responder.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace host = platform::host;

namespace vanttest {
namespace {
std::string macroLog() { return vant::testing::homeDir() + "/state/MACRO.LOG"; }
}  // namespace

void VantTest::SetUp() {
  ASSERT_TRUE(host::testing::freshServer("SYS1"));
  ASSERT_TRUE(host::createLibrary("SYS1", "LIB"));
  host::FileDescription source;  // a source file of record length 92
  ASSERT_TRUE(host::createFile("SYS1", "LIB", "QRPGSRC", source));
  // A box without Yes/No buttons gets Ok whatever answer holds. The lambda captures this, so
  // TearDown must replace it before the fixture goes.
  MsgInfo::setPresenter([this](const MsgInfo::Box& b) {
    shown.push_back({b.id, b.text});
    return (b.style & MsgInfo::YesNoButtons) ? answer : static_cast<int>(MsgInfo::Ok);
  });
  // rp stays set between tests, so later tests in the same process skip the initialisation.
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
  // Start-up messages are dropped here, so a test's first takeLog returns only its own.
  takeLog();
}

void VantTest::TearDown() {
  // Every document ends as a quit ends it, so that its member is given back.
  while (rp && rp->currentDocument)
    if (lexqquit(rp->currentDocument) != 0) break;
  boxes.reset();
  MsgInfo::setPresenter({});
}

int VantTest::run(const std::string& line) {
  DocView* v = rp->currentDocument ? rp->currentDocument->views : start;
  return qlqli(v, line.c_str());
}

int VantTest::vant(const std::string& parms) { return run("VANT " + parms); }

Document* VantTest::current() const { return rp->currentDocument; }

std::string VantTest::query(Document* d, const std::string& name) {
  EditHandle* h = EditGetContext(d);
  char buffer[QUIL_QUERY_ANSWER] = "";
  const char* v = EditQueryParameter(h, nullptr, name.c_str(), buffer);
  return v ? v : "";
}

std::vector<std::string> VantTest::lines(Document* d) {
  EditHandle* h = EditGetContext(d);
  std::vector<std::string> out;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
    uint16_t length = 0;
    const char* text = nullptr;
    EditQueryText(h, e, &length, &text);
    out.emplace_back(text ? text : "", length);
  }
  return out;
}

void VantTest::showAll(Document* d) {
  // All 32 bits here and bit 31 in each element leave the two masks with a bit in common, even for
  // an element that had no class.
  for (DocView* v = d->views; v; v = v->next) v->includeMask = 0xFFFFFFFFu;
  for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) e->classMask |= 0x80000000u;
}

std::string VantTest::takeLog() {
  std::ifstream in(macroLog());
  std::stringstream s;
  s << in.rdbuf();
  // A missing log reads as empty; the removal makes the next call start afresh.
  std::remove(macroLog().c_str());
  return s.str();
}

void VantTest::makeMember(const std::string& member, const std::vector<std::string>& data,
                          const std::string& type) {
  std::string text;
  for (const auto& l : data) text += l + "\n";
  auto records = host::textToRecords(text, 92, 37, false, "260101");
  ASSERT_TRUE(records);
  ASSERT_TRUE(host::writeMember("SYS1", "LIB", "QRPGSRC", member, *records));
  // Reading the info first keeps its other fields as they are when it is written back whole.
  auto info = host::memberInfo("SYS1", "LIB", "QRPGSRC", member);
  ASSERT_TRUE(info);
  info->sourceType = type;
  info->text = "Payroll";
  ASSERT_TRUE(host::setMemberInfo("SYS1", "LIB", "QRPGSRC", member, *info));
}

std::vector<std::string> VantTest::records(const std::string& member) {
  auto r = host::readMember("SYS1", "LIB", "QRPGSRC", member);
  if (!r) return {};
  std::string text = host::recordsToText(*r, 37, true);
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

int VantTest::lockPid(const std::string& member) {
  auto h = host::lockHolder("SYS1", "LIB", "QRPGSRC", member);
  return h ? h->pid : 0;
}

std::string VantTest::attribute(const std::string& file, const char* name) {
  char buffer[256] = "";
  // The last byte is held back for the terminator, so a value of 255 bytes still ends properly.
  unsigned long length = sizeof buffer - 1;
  if (TarvosGetEA(file.c_str(), name, 1, buffer, &length) != 0) return "(none)";
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

}  // namespace vanttest
