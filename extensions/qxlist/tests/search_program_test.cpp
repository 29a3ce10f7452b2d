// The multi-file search end to end through the editor program: LIST SHOWFIND with its words opens
// the search dialog, the dialog's Search runs the search, the window lists the hits, 1209 goes to
// the log, and Enter on a hit opens the file at its line.
#include "platform/system/processes.h"
#include "toolset/msginfo.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
namespace ps = platform::system;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SearchProgram, ShowfindSearchesListsTheHitsAndOpensOne) {
  const std::string work = vant::testing::homeDir() + "/findwork", tmp = vant::testing::homeDir() + "/findtmp";
  fs::remove_all(work);
  fs::create_directories(work + "/src");
  ::mkdir(tmp.c_str(), 0700);
  std::ofstream(work + "/src/a.c") << "int x;\nint needle = 1;\n/* NEEDLE needle */\n";
  std::ofstream(work + "/src/b.c") << "needle\n";
  std::ofstream(work + "/src/c.h") << "needle\n";
  const std::string log = MsgInfo::logDirectory() + "/ZRNERROR.LOG";
  fs::remove(log);
  const std::string out = work + "/out.txt";
  std::ofstream(work + "/find.rex") << "/* */\n"
                                    << "'TESTUI ANSWER 1'\n"
                                    << "'LIST SHOWFIND needle -FILTER " << work << "/src/*.c'\n"
                                    << "'TESTUI KEYS DOWN ENTER'\n"
                                    << "'EXTRACT NAME'; 'EXTRACT LINENUMBER'\n"
                                    << "call lineout '" << out << "', name\n"
                                    << "call lineout '" << out << "', linenumber\n"
                                    << "call lineout '" << out << "'\n"
                                    << "'EXIT'\n";
  ps::ProcessOptions o;
  o.workingDirectory = work;
  o.environment = {"VANTTMPDIR=" + tmp,
                   "LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"};
  ps::ExitStatus end = ps::runProgram(std::string(VANT_BIN_DIR) + "/edithost",
                                      {work + "/src/c.h", "-C", "MACRO", work + "/find.rex"}, 60s, o);
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  // grep -oi needle src/*.c | wc -l: 4
  const std::string logged = read(log);
  EXPECT_NE(logged.find("1209"), std::string::npos) << logged;
  EXPECT_NE(logged.find("4 hits of \"needle\""), std::string::npos) << logged;
  std::istringstream lines(read(out));
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  ASSERT_EQ(got.size(), 2u) << read(out);
  EXPECT_EQ(got[0], work + "/src/a.c");
  EXPECT_EQ(got[1], "2");
}

}  // namespace
