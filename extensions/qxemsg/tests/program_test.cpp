// The editor as a user runs it: a compile output and a macro that marks its messages and
// inserts them into the source twice, in a headless edithost that ends by itself.
#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace ps = platform::system;
using namespace std::chrono_literals;

// Runs edithost once on a two-message listing with a generated REXX macro and checks what the
// macro saw. The macro runs in another process, so it reports through a results file that the test
// reads back after the exit. All inputs are written under the test home before the program starts.
const std::string kEditHost = std::string(VANT_BIN_DIR) + "/edithost";

std::vector<std::string> readLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(Program, AMacroMarksTheOutputAndInsertsItsMessagesIntoTheSource) {
  const std::string w = vant::testing::homeDir() + "/w";
  ::mkdir(w.c_str(), 0700);
  const std::string tmp = vant::testing::homeDir() + "/vanttmp";
  ::mkdir(tmp.c_str(), 0700);
  // Each temporary stream closes at the end of its statement, so the files are complete on disk
  // before the editor opens them.
  std::ofstream(w + "/out.lst") << w << "/x.c(3) : error XYZ0001: bad\n"
                                << w << "/x.c(1) : warning XYZ0002: other\n";
  std::ofstream(w + "/x.c") << "one\ntwo\nthree\nfour\nfive\n";
  const std::string results = w + "/results";
  // Round 2 goes back to out.lst first, because round 1 ends in x.c. The bare "call lineout out"
  // closes the results file before the macro leaves the editor.
  std::ofstream(w + "/emsg.rex")
      << "/* marks and inserts twice, then tells what it sees */\n"
         "out = '" << results << "'\n"
         "'SET GLOBAL.MFO_SEV_OPTIONS 11111'\n"
         "do i = 1 to 2\n"
         "  if i = 2 then 'QLI GODOC FIND " << w << "/out.lst'\n"
         "  'EMSG A'; call lineout out, 'A' rc\n"
         "  'EMSG P'; call lineout out, 'P' rc\n"
         "end\n"
         "'EXTRACT NAME ELEMENTS LINES'\n"
         "call lineout out, name elements lines\n"
         "do e = 1 to elements\n"
         "  'FIND ELEMENT' e\n"
         "  'EXTRACT CONTENT CLASS SHOW'\n"
         "  call lineout out, e '|' strip(class) '|' strip(show) '|' content\n"
         "end\n"
         "'QLI GODOC FIND " << w << "/out.lst'\n"
         "'EXTRACT ELEMENTS'\n"
         "do e = 1 to elements\n"
         "  'FIND ELEMENT' e\n"
         "  'EXTRACT CLASS'\n"
         "  call lineout out, 'out' e strip(class)\n"
         "end\n"
         "call lineout out\n"
         "'QLI GODOC FIND " << w << "/x.c'\n"
         "'QQUIT'\n"
         "'EXIT'\n";
  ps::ProcessOptions options;
  options.workingDirectory = w;
  // Matters only in a LeakSanitizer build, where an unsuppressed leak would make the exit code
  // nonzero and fail the check below.
  options.environment = {"VANTTMPDIR=" + tmp, "LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR
                                              "/scripts/lsan.supp:print_suppressions=0"};
  ps::ExitStatus end = ps::runProgram(
      kEditHost, {w + "/out.lst", "-NOLOGO", "-C", "MACRO", w + "/emsg.rex"}, 20s, options);
  // Called only when a check fails; a log that was not written gives an empty string.
  auto log = [&] {
    std::ifstream in(vant::testing::homeDir() + "/state/vant/tmp/macro.log");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  // A timeout ends the test here, since the results may then be incomplete; the later checks carry
  // on after a failure.
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself\n" << log();
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 0);
  std::vector<std::string> got = readLines(results);
  // Five source lines and two messages make 7 elements, while LINES stays 5: the second round adds
  // no duplicates.
  std::vector<std::string> expected = {
      "A 0", "P 0", "A 0", "P 0",
      w + "/x.c 7 5",
      "1 | DATA | OFF | one",
      "2 | MESSAGE | ON | " + w + "/x.c(1) : warning XYZ0002: other",
      "3 | DATA | OFF | two",
      "4 | DATA | OFF | three",
      "5 | MESSAGE | ON | " + w + "/x.c(3) : error XYZ0001: bad",
      "6 | DATA | OFF | four",
      "7 | DATA | OFF | five",
      "out 1 DATA",
      "out 2 DATA",
  };
  EXPECT_EQ(got, expected) << log();
}

}  // namespace
