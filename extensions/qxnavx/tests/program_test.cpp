// The navigator in the toolset's editor program: "edithost m.c -C MACRO nav.rex" sets the
// classes and fonts of two functions, opens the navigator, asks its window for the listing and
// ends by itself.
#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace ps = platform::system;
using namespace std::chrono_literals;

TEST(NavxProgram, OpensTheNavigatorOfACSourceAndEndsByItself) {
  std::string work = vant::testing::homeDir() + "/work";
  ::mkdir(work.c_str(), 0700);
  std::ofstream(work + "/m.c") << "int main (void)\n{\n  foo();\n}\nint foo (void)\n{\n}\n";
  std::filesystem::copy_file(VANT_SOURCE_DIR "/extensions/qxnavx/tests/data/nav.rex", work + "/nav.rex",
                             std::filesystem::copy_options::overwrite_existing);
  ps::ProcessOptions o;
  o.workingDirectory = work;
  o.environment = {"LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"};
  ps::ExitStatus end = ps::runProgram(std::string(VANT_BIN_DIR) + "/edithost",
                                      {work + "/m.c", "-NOLOGO", "-C", "MACRO", work + "/nav.rex"}, 50s, o);
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_TRUE(end.exited()) << "status " << end.code;
  std::ifstream in(work + "/result.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
            (std::vector<std::string>{"open 0", "popupinit NAVX POPUP", "tonavig 0", "refresh 0", "unknown 0",
                                      "element 1", "listing 0"}));

  // The window's listing (its File menu, through the test plug-in) is the current document:
  // both procedures, foo under main's calls, main under foo's callers.
  EXPECT_EQ(std::filesystem::path(lines[7]).filename(), "NAVIG.OUT") << lines[7];
  std::ifstream file(lines[7]);
  std::stringstream text;
  text << file.rdbuf();
  const std::string got = text.str();
  const std::size_t calls = got.find("Procedures and the calls they make:\n");
  const std::size_t callers = got.find("Procedures and the procedures that call them:\n");
  ASSERT_NE(calls, std::string::npos) << got;
  ASSERT_NE(callers, std::string::npos) << got;
  ASSERT_LT(calls, callers) << got;
  EXPECT_NE(got.substr(0, calls).find("Procedures: 2\n"), std::string::npos) << got;
  EXPECT_NE(got.substr(calls, callers - calls).find("\n\tmain\n\t\tfoo\n\tfoo\n"), std::string::npos) << got;
  EXPECT_NE(got.substr(callers).find("\n\tmain\n\tfoo\n\t\tmain\n"), std::string::npos) << got;
}

}  // namespace
