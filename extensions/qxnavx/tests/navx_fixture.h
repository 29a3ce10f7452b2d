#pragma once
// The editor in the test process with the navigator bound for NAVX. The test links the
// navigator's library, which the editor's binding by name then finds loaded, so a test sees the
// navigators, outlines and windows that the commands made.
#include "navx.h"
#include "window.h"

#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"

#include <corvel/test_responder.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" int qlqli(DocView* view, const char* line);

namespace navxtest {

// One line of a test source: its text, its element class and its font letters (empty: none).
struct Line {
  std::string text;
  std::string cls = "DATA";
  std::string fonts = {};
};

class NavxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a file of these lines, with that parser name, each line's class and fonts set.
  Document* source(const std::string& name, const std::string& parser, const std::vector<Line>& lines);
  int run(const std::string& line);
  int navx(const std::string& parms) { return run("NAVX " + parms); }
  std::string query(const std::string& item);
  std::string takeLog();
  Document* current() const;
  Element* element(Document* d, int n);  // the n-th line, from 1
  void cursorTo(Document* d, int line, int column);
  // The names of the outline's procedures, and each procedure's calls as "callee@element".
  static std::vector<std::string> procedures(const qxnavx::NNavigator& nav);
  static std::vector<std::string> calls(const qxnavx::NNavigator& nav, const std::string& proc);
  std::string dir;  // where the sources lie
  std::unique_ptr<corvel::testkit::TestResponder> answers;
  DocView* start = nullptr;
};

}  // namespace navxtest
