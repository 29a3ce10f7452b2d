// The user's way through the error list, end to end: findcmd writes an events file, the editor
// program shows it with LIST, and Enter on the first hit opens the file at it. A start-up command
// longer than 255 characters is refused, so the steps are a macro's.
#include "platform/system/processes.h"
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

// A missing file reads as empty text, so the comparison fails with a readable message.
std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the real programs as separate processes, so unlike the other tests it sees only their files
// and how they ended.
class ListProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    work = vant::testing::homeDir() + "/listwork";
    tmp = vant::testing::homeDir() + "/listtmp";
    // The macro's lineout appends to an existing file, so results left by an earlier run would be
    // mixed with the new ones.
    fs::remove_all(work);
    ::mkdir(work.c_str(), 0700);
    ::mkdir(tmp.c_str(), 0700);
  }
  ps::ProcessOptions options() const {
    ps::ProcessOptions o;
    o.workingDirectory = work;
    // Both programs get the test's own directory for temporary files, and the same leak
    // suppressions.
    o.environment = {"VANTTMPDIR=" + tmp, "LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR
                                          "/scripts/lsan.supp:print_suppressions=0"};
    return o;
  }
  std::string work, tmp;
};

TEST_F(ListProgram, FindcmdsHitsOpenFromTheListAtTheirLineAndColumn) {
  std::ofstream(work + "/a.c") << "int main() {\n  return needle(1);\n}\n";
  std::ofstream(work + "/b.c") << "/* needle */\n";
  const std::string evt = work + "/hits.evt";
  // The names are relative to the working directory, yet the list must open the files by their
  // full names, as the expected lines show.
  ps::ExitStatus found =
      ps::runProgram(std::string(VANT_BIN_DIR) + "/findcmd", {"-EF", evt, "needle", "a.c", "b.c"}, 30s, options());
  ASSERT_TRUE(found.exited()) << "findcmd did not end";
  ASSERT_TRUE(fs::exists(evt));
  const std::string out = work + "/out.txt";
  // The macro notes five values for each hit: name, line, column, then class and content of the
  // element after the hit, which must be the inserted message line. The first Enter leaves the
  // cursor on the first hit, so two DOWNs lead over the second file's entry to its hit.
  std::ofstream(work + "/bar.rex")
      << "/* */\n"
      << "'LIST SHOWERRWITHFOCUS " << evt << "'\n"
      << "'TESTUI KEYS DOWN ENTER'\n"
      << "'EXTRACT NAME'; 'EXTRACT LINENUMBER'; 'EXTRACT POSITION'; 'EXTRACT ELEMENT'\n"
      << "call lineout '" << out << "', name\n"
      << "call lineout '" << out << "', linenumber\n"
      << "call lineout '" << out << "', position\n"
      << "'FIND ELEMENT' element + 1\n"
      << "'EXTRACT CLASS'; 'EXTRACT CONTENT'\n"
      << "call lineout '" << out << "', class\n"
      << "call lineout '" << out << "', content\n"
      // Back to the list, on to the second file's hit.
      << "'LIST SHOWERRWITHFOCUS'\n"
      << "'TESTUI KEYS DOWN DOWN ENTER'\n"
      << "'EXTRACT NAME'; 'EXTRACT LINENUMBER'; 'EXTRACT POSITION'; 'EXTRACT ELEMENT'\n"
      << "call lineout '" << out << "', name\n"
      << "call lineout '" << out << "', linenumber\n"
      << "call lineout '" << out << "', position\n"
      << "'FIND ELEMENT' element + 1\n"
      << "'EXTRACT CLASS'; 'EXTRACT CONTENT'\n"
      << "call lineout '" << out << "', class\n"
      << "call lineout '" << out << "', content\n"
      << "call lineout '" << out << "'\n"
      << "'EXIT'\n";
  // The macro ends with EXIT; an editor stuck in a dialog would run into the time limit instead.
  ps::ExitStatus end = ps::runProgram(std::string(VANT_BIN_DIR) + "/edithost",
                                      {work + "/a.c", "-C", "MACRO", work + "/bar.rex"}, 60s, options());
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  std::istringstream lines(read(out));
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  EXPECT_EQ(got, (std::vector<std::string>{work + "/a.c", "2", "10", "MESSAGE", "VANTFIND I return needle(1);",
                                            work + "/b.c", "1", "4", "MESSAGE", "VANTFIND I /* needle */"}))
      << read(out);
  EXPECT_FALSE(fs::exists(evt)) << "Auto Delete removes the events file when the list goes";
}

}  // namespace
