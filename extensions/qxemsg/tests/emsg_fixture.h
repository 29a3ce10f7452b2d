#pragma once
// The editor in the test process, with the compiler message extension bound for EMSG; the
// documents are files of the test's own directory.
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"

#include <corvel/test_responder.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" int qlqli(DocView* view, const char* line);

namespace emsgtest {

class EmsgTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs an editor command line in the current document.
  int run(const std::string& line);
  int emsg(const std::string& parms) { return run("EMSG " + parms); }
  // Writes the file `name` in the test's directory and opens it; its document is current.
  Document* open(const std::string& name, const std::vector<std::string>& lines);
  // Opens the file and gives its lines these classes ("" none); the document knows the
  // classes named.
  Document* openWithClasses(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& lines);
  Document* current() const;
  std::string query(const std::string& item);
  // The current element's number.
  int element();
  // Each element as its text, with " [CLASS]" when it has classes and " (show)" for a show line.
  std::vector<std::string> shown(Document* d);
  std::vector<std::string> texts(Document* d);
  // The message line's texts since the last call.
  std::string takeLog();
  // An exported name of the bound extension.
  void* symbol(const char* name);

  std::string dir;  // the test's own directory
  DocView* start = nullptr;
  std::unique_ptr<corvel::testkit::TestResponder> boxes;
};

}  // namespace emsgtest
