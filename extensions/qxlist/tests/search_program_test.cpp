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

// Gives an empty string when the file cannot be opened, so a missing log or output file shows up
// as a failed expectation in the test that reads it.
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
  // A log left by an earlier run could hold 1209 already and let the check pass without a search.
  fs::remove(log);
  const std::string out = work + "/out.txt";
  // The answer is queued before LIST SHOWFIND, because that command opens the dialog that needs
  // it. DOWN moves from the file's entry to its first hit and ENTER opens it. The lineout call
  // without text closes the output file, and EXIT ends the editor, which would otherwise run into
  // the time limit.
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
  // The editor starts on c.h, which the search leaves out, so a.c as the extracted name can only
  // come from opening the hit.
  ps::ExitStatus end = ps::runProgram(std::string(VANT_BIN_DIR) + "/edithost",
                                      {work + "/src/c.h", "-C", "MACRO", work + "/find.rex"}, 60s, o);
  // An assertion, as an editor that was cut off may not have written the log and the output
  // checked below.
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

// Runs the host administration program and gives its exit code, or -1 when it did not exit
// normally, so comparing with 0 covers both kinds of failure.
int hostctl(const std::vector<std::string>& args) {
  ps::ExitStatus st = ps::runProgram(std::string(VANT_BIN_DIR) + "/hostctl", args, 30s);
  return st.exited() ? st.code : -1;
}

TEST(SearchProgram, ShowfindOnAServerListsTheMembersThatHoldTheString) {
  const std::string work = vant::testing::homeDir() + "/hostfind";
  fs::remove_all(work);
  fs::create_directories(work);
  // Only PAY01 holds the string, on its second line and in upper case, while the macro searches
  // for "payday" in lower case.
  std::ofstream(work + "/pay01.rpg") << "     C   EVAL TOTAL = 0\n     C   EVAL PAYDAY = 1\n";
  std::ofstream(work + "/pay02.rpg") << "     C   RETURN\n";
  // The order matters: the library is made on the server, the file in the library and the members
  // in the file. Each step is asserted, as the later ones build on it.
  ASSERT_EQ(hostctl({"server", "SYS1", "-curlib", "QGPL", "-default"}), 0);
  ASSERT_EQ(hostctl({"library", "SYS1", "LIB"}), 0);
  ASSERT_EQ(hostctl({"file", "SYS1", "LIB", "QRPGSRC"}), 0);
  ASSERT_EQ(hostctl({"member", "SYS1", "LIB/QRPGSRC(PAY01)", work + "/pay01.rpg"}), 0);
  ASSERT_EQ(hostctl({"member", "SYS1", "LIB/QRPGSRC(PAY02)", work + "/pay02.rpg"}), 0);
  const std::string out = work + "/out.txt";
  // The answer fills in fields 1028 and 1026, the library and the file, before it presses button
  // 1; LIST SHOWFIND itself gives just the string and the server.
  std::ofstream(work + "/find.rex") << "/* */\n"
                                    << "'TESTUI ANSWER 1 1028=LIB 1026=QRPGSRC'\n"
                                    << "'LIST SHOWFIND payday -SRV SYS1'\n"
                                    << "'TESTUI KEYS DOWN ENTER'\n"
                                    << "'EXTRACT NAME'\n"
                                    << "'EXTRACT LINENUMBER'\n"
                                    << "call lineout '" << out << "', name\n"
                                    << "call lineout '" << out << "', linenumber\n"
                                    << "call lineout '" << out << "'\n"
                                    << "'EXIT'\n";
  // A local file for the editor to start on, so that the member's name in the output shows that
  // Enter opened something else.
  std::ofstream(work + "/a.c") << "x\n";
  ps::ProcessOptions o;
  o.workingDirectory = work;
  o.environment = {"LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR "/scripts/lsan.supp:print_suppressions=0"};
  // The toolset's instance, which opens host names through its member extension.
  ps::ExitStatus end = ps::runProgram(std::string(VANT_BIN_DIR) + "/edithost",
                                      {"-VANT", work + "/a.c", "-C", "MACRO", work + "/find.rex"}, 60s, o);
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  std::istringstream lines(read(out));
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  // The one hit's entry named the member on its server, and Enter opened it at the hit's line.
  ASSERT_EQ(got.size(), 2u) << read(out);
  EXPECT_EQ(got[0], "<SYS1>LIB/QRPGSRC(PAY01)");
  EXPECT_EQ(got[1], "2");
}

}  // namespace
