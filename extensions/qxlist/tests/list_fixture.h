#pragma once
// The editor in the test process with the error list bound for LIST (the library the test
// links is the one the editor binds) and the test stand-in for EMSG.
#include "list.h"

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

namespace listtest {

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int run(const std::string& line);
  int list(const std::string& parms) { return run("LIST " + parms); }
  Document* current() const;
  std::string query(const std::string& name);
  // The document's elements: text lines as they are, show lines as "> " + text.
  std::vector<std::string> elements(Document* d = nullptr);
  // Writes a file under the test's work directory and answers its full name.
  std::string write(const std::string& name, const std::string& text);
  std::string read(const std::string& path);
  // An events file of these records after a TIMESTAMP and a PROCESSOR record.
  std::string events(const std::string& name, const std::vector<std::string>& records);
  // The tree: "name" for files, "  text" for messages.
  std::vector<std::string> tree(qxlist::listwindow* w = nullptr);
  qxlist::listwindow* errorList() const { return qxlist::listwindow::errorList; }
  // A file of n numbered lines "line 1" ...
  std::string numbered(const std::string& name, int n);
  std::vector<std::string> boxIds() const;

  std::string work;
  std::vector<MsgInfo::Box> shown;
  DocView* start = nullptr;
  std::unique_ptr<corvel::testkit::TestResponder> boxes;
};

}  // namespace listtest
