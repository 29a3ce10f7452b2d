// The verifier glue in the toolset's editor program: a macro verifies a source with the
// verifier's stand-in, whose findings the error list shows, and the outcome is on the message
// line.
#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {
namespace ps = platform::system;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so the checks below fail on content and
// do not throw.
std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VerifyProgram, AMacroVerifiesAndTheOutcomeIsOnTheMessageLine) {
  const std::string w = vant::testing::homeDir() + "/w";
  const std::string tmp = vant::testing::homeDir() + "/vanttmp";
  ::mkdir(w.c_str(), 0700);
  ::mkdir(tmp.c_str(), 0700);
  std::ofstream(w + "/pay01.cbl") << "       IDENTIFICATION DIVISION.\n";
  const std::string file = w + "/pay01.cbl";
  std::ofstream(w + "/findings.evt")
      << "TIMESTAMP 0 20261227120000\nPROCESSOR 0 0 1\nFILEID 0 1 0 " << file.size() << " " << file
      << "\nERROR 0 1 1 2 2 1 2 3 IGYPS2121 S 0 17 Name not defined\n";
  const std::string results = w + "/results";
  // The macro writes the command's rc to the results file; lineout without a text then closes that
  // file, and EXIT ends the editor, without which the run would last until the timeout.
  std::ofstream(w + "/v.rex") << "'CBLVERIFY CBLPV'\n"
                                 "call lineout '" << results << "', rc\n"
                                 "call lineout '" << results << "'\n"
                                 "'EXIT'\n";
  ps::ProcessOptions options;
  options.workingDirectory = w;
  options.standardError = w + "/errors.txt";
  options.environment = {"VANTTMPDIR=" + tmp, "ZRNBPV_EVENTS=" + w + "/findings.evt",
                         "ZRNBPV_LOG=" + w + "/zrnbpv.log",
                         "LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR
                         "/scripts/lsan.supp:print_suppressions=0"};
  ps::ExitStatus end = ps::runProgram(std::string(VANT_BIN_DIR) + "/edithost",
                                      {"-VANT", file, "-NOLOGO", "-C", "MACRO", w + "/v.rex"},
                                      30s, options);
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_TRUE(end.exited());
  // One line holding 0: the macro ran to its lineout and the command succeeded.
  EXPECT_EQ(read(results), "0\n");
  // Position 0 means that the log begins with this text; word 1156, after the last bar, is left
  // open.
  EXPECT_EQ(read(w + "/zrnbpv.log").find("LOCAL|" + file + "|" + tmp + "/PAY01.EVT|1|"), 0u)
      << read(w + "/zrnbpv.log");
  std::string log;
  // The log is looked for in the whole home directory and under both spellings, so the test does
  // not depend on where the editor puts it.
  for (const auto& e : fs::recursive_directory_iterator(vant::testing::homeDir()))
    if (e.path().filename() == "macro.log" || e.path().filename() == "MACRO.LOG") log += read(e.path());
  EXPECT_NE(log.find("Verification ended; the findings are in the error list."), std::string::npos)
      << log << read(w + "/errors.txt");
}

}  // namespace
