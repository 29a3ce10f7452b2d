#pragma once
// The editor in the test process with the host member extension bound for VANT, over an
// emulated host with the server SYS1 (library LIB, source file QRPGSRC of record length 92).
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"

#include "toolset/msginfo.h"

#include <corvel/test_responder.h>
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

extern "C" int qlqli(DocView* view, const char* line);

namespace vanttest {

// A message box the extension showed.
struct Shown {
  std::string id;
  std::string text;
};

class VantTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs "VANT " + parms in the current document.
  int vant(const std::string& parms);
  // Runs an editor command line in the current document.
  int run(const std::string& line);
  Document* current() const;
  std::string query(Document* d, const std::string& name);
  std::vector<std::string> lines(Document* d);
  // The macro log since the last call: the message line's texts land there.
  std::string takeLog();
  // Shows every element of the document in its views, as RESET leaves a view: the tests run
  // without a system profile, which would set the view's class filter.
  void showAll(Document* d);

  // A member of SYS1 LIB/QRPGSRC with these data lines (numbered 000100, 000200, ...).
  void makeMember(const std::string& member, const std::vector<std::string>& data,
                  const std::string& type = "RPGLE");
  // The member's records as "sequence date data" lines, trailing blanks dropped.
  std::vector<std::string> records(const std::string& member);
  // The pid holding the member's lock, 0 when none.
  int lockPid(const std::string& member);
  std::string attribute(const std::string& file, const char* name);

  std::vector<Shown> shown;   // boxes shown, in order
  int answer = MsgInfo::Ok;   // how the next box is answered (Yes/No boxes)
  DocView* start = nullptr;   // the document the commands start from
  // Answers the editor's own boxes (a failing command's report).
  std::unique_ptr<corvel::testkit::TestResponder> boxes;
};

}  // namespace vanttest
