// The indented view in the toolset's editor program: a macro makes it and reads it, and the
// editor ends without asking about the copy.
#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {
namespace ps = platform::system;
using namespace std::chrono_literals;

std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(IndentProgram, AMacroReadsTheCopyAndExitEndsWithoutAQuestion) {
  const std::string w = vant::testing::homeDir() + "/w";
  const std::string tmp = vant::testing::homeDir() + "/vanttmp";
  ::mkdir(w.c_str(), 0700);
  ::mkdir(tmp.c_str(), 0700);
  std::ofstream(w + "/pay.rpg") << "     C                   IF        A = 1\n"
                                   "     C                   MOVE      B             C\n"
                                   "     C                   ENDIF\n";
  const std::string results = w + "/results";
  // The list of recently opened files is kept (and stored as its size goes back to 0).
  std::ofstream(w + "/ind.rex") << "'SET RECENTSIZE 10'\n"
                                   "'SET PROFILE RPGLEQMW'\n"
                                   "'RPGINDENT'\n"
                                   "'EXTRACT NAME'\n"
                                   "call lineout '" << results << "', name\n"
                                   "'FIND ELEMENT 2'\n"
                                   "'EXTRACT CONTENT'\n"
                                   "call lineout '" << results << "', 'Z'content\n"
                                   "call lineout '" << results << "'\n"
                                   "'SET RECENTSIZE 0'\n"
                                   "'EXIT'\n";
  ps::ProcessOptions options;
  options.workingDirectory = w;
  options.standardError = w + "/errors.txt";
  options.environment = {"VANTTMPDIR=" + tmp, "LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR
                                              "/scripts/lsan.supp:print_suppressions=0"};
  ps::ExitStatus end = ps::runProgram(std::string(VANT_BIN_DIR) + "/edithost",
                                      {w + "/pay.rpg", "-NOLOGO", "-C", "MACRO", w + "/ind.rex"},
                                      30s, options);
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(read(results), w + "/pay.rpg : INDENTED\n"
                               // EXTRACT gives the content without its leading blanks.
                               "ZC                   |  MOVE      B             C\n");
  // The temporary file the copy was loaded from is gone: it is no file to open again.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const std::string recent = read(std::string(config) + "/vant/ZVX.ini");
  EXPECT_NE(recent.find("RECENTNAME1=" + w + "/pay.rpg"), std::string::npos) << recent;
  EXPECT_EQ(recent.find(".IND"), std::string::npos) << recent;
  // Headless, a box answers at once and says so on standard error.
  EXPECT_EQ(read(w + "/errors.txt").find("corvel: "), std::string::npos) << read(w + "/errors.txt");
}

}  // namespace
