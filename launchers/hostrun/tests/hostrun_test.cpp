/*
 * Tests hostrun at two levels. The HostRun fixture sets up a fresh test server, runs the built
 * program as a process and checks its exit status, its standard error and the server's call log.
 * The other tests call parseArguments(), findMessageText() and buildMessage() directly and need no
 * server. Both levels build their command lines mostly with arguments(), which fills up the
 * parameter descriptions, so a test spells out only what it is about.
 */
#include "hostrun.h"

#include "host/programs.h"
#include "host/store.h"
#include "host/testing.h"
#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Builds the 30 arguments for server SYS1: four leading ones, 25 descriptions and the data.
// Missing descriptions are filled with "0*0*0", which parses, so a refusal comes from what the
// test passed in.
std::vector<std::string> arguments(const std::string& program, const std::string& count,
                                   const std::string& length,
                                   std::vector<std::string> descriptions, const std::string& data) {
  std::vector<std::string> a{program, "SYS1", count, length};
  descriptions.resize(25, "0*0*0");
  a.insert(a.end(), descriptions.begin(), descriptions.end());
  a.push_back(data);
  return a;
}

struct Outcome {
  int code;
  std::string err;
};

// Standard error goes to a file that is read back after the run. A code of -1 stands for a run
// that did not exit by itself, which no expected status matches.
Outcome runHostrun(const std::vector<std::string>& args) {
  std::string err = vant::testing::homeDir() + "/hostrun.err";
  auto st = platform::system::runProgram(std::string(VANT_BIN_DIR) + "/hostrun", args,
                                         std::chrono::seconds(30),
                                         {{}, {}, {}, {}, "/dev/null", err});
  std::ifstream in(err);
  std::ostringstream o;
  o << in.rdbuf();
  return {st.exited() ? st.code : -1, o.str()};
}

// Each test gets SYS1 anew with three programs in TESTLIB. ECHO ends well, FAIL fails and WARN
// ends with the warning 19.
class HostRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::host::testing::freshServer("SYS1"));
    ASSERT_TRUE(platform::host::createLibrary("SYS1", "TESTLIB"));
    for (const char* p : {"ECHO", "FAIL", "WARN"})
      ASSERT_TRUE(platform::host::createObject("SYS1", "TESTLIB", {p, "*PGM", p, ""}));
  }
};
}  // namespace

TEST_F(HostRun, RunsTheProgramWithTheDataOfItsCommandLine) {
  Outcome r = runHostrun(arguments("TESTLIB/ECHO", "2", "3", {"0*3*3", "0*3*2"}, "193*194*0"));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  auto log = platform::host::callLog("SYS1");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, "PGM");
  EXPECT_EQ(log[0].name, "TESTLIB/ECHO");
  // Total length and count come first, then the triples. All 25 descriptions are passed to the
  // host call, but the log shows just the two that the count covers.
  EXPECT_EQ(log[0].descriptor, "3,2;0*3*3;0*3*2");
  // 193, 194 and 0 in hexadecimal. The input is the 3 bytes of the data length, without the extra
  // byte that the buffer holds.
  EXPECT_EQ(log[0].input, "C1C200");
  EXPECT_EQ(log[0].code, 0);
}

TEST_F(HostRun, FailuresShowMessageTwelveAndStillEndWell) {
  // A warning (19) counts as success: nothing is shown.
  Outcome warn = runHostrun(arguments("TESTLIB/WARN", "0", "0", {}, "0"));
  EXPECT_EQ(warn.code, 0);
  EXPECT_EQ(warn.err, "");
  // A failing program, one named through *LIBL and one in a library that was not created: each
  // shows message 12 with the program's name filled in, and the status stays 0.
  for (const char* program : {"TESTLIB/FAIL", "*LIBL/ECHO", "NOLIB/ECHO"}) {
    Outcome r = runHostrun(arguments(program, "0", "0", {}, "0"));
    EXPECT_EQ(r.code, 0) << program;
    EXPECT_EQ(r.err, std::string("ERROR: The host program ") + program + " could not be run.\n");
  }
  // Written out in full because arguments() always names SYS1, and this case needs a server that
  // does not exist.
  Outcome unknown = runHostrun({"TESTLIB/ECHO", "NOSYS", "0", "0", "0*0*0", "0*0*0", "0*0*0", "0*0*0",
                         "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0",
                         "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0",
                         "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0*0*0", "0"});
  EXPECT_EQ(unknown.err, "ERROR: The host program TESTLIB/ECHO could not be run.\n");
  // A refused command line runs nothing.
  platform::host::clearCallLog("SYS1");
  // Two arguments in place of 30. The log was cleared just before, so a count of 0 shows that this
  // run did not reach the host.
  EXPECT_EQ(runHostrun({"TESTLIB/ECHO", "SYS1"}).code, 2);
  EXPECT_EQ(platform::host::callCount("SYS1", "PGM"), 0u);
}

TEST(HostRunArguments, RefusesWhatDoesNotParse) {
  std::string error;
  auto ok = hostrun::parseArguments(arguments("L/P", "2", "3", {"0*3*3", "1*2*2"}, "193*194*0"), error);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->descriptor[0], 3);
  EXPECT_EQ(ok->descriptor[1], 2);
  // Slot 5 is the offset of the second description, 2 + 3 * 1.
  EXPECT_EQ(ok->descriptor[5], 1);
  // Three values for a length of 3 fill a buffer of 4 bytes; the last one stays 0.
  EXPECT_EQ(ok->data, (std::vector<unsigned char>{193, 194, 0, 0}));
  // Two values are just allowed for a length of 1, and numbers outside a byte are cut down to one,
  // not refused.
  EXPECT_TRUE(hostrun::parseArguments(arguments("L/P", "0", "1", {}, "-1*256"), error));
  // Each case breaks one rule: a count that is no number, a length above 65534, a description with
  // too few or too many pieces or a bad number, too many values, an empty or unreadable value, too
  // few arguments.
  for (const auto& a : std::vector<std::vector<std::string>>{
           arguments("L/P", "x", "3", {}, "0"),
           arguments("L/P", "1", "65535", {}, "0"),
           arguments("L/P", "1", "3", {"0*3"}, "0"),
           arguments("L/P", "1", "3", {"0*3*3*4"}, "0"),
           arguments("L/P", "1", "3", {"a*3*3"}, "0"),
           arguments("L/P", "1", "3", {"0*70000*3"}, "0"),
           arguments("L/P", "1", "2", {}, "1*2*3*4"),  // more than L + 1 values
           arguments("L/P", "1", "2", {}, "1**3"),
           arguments("L/P", "1", "2", {}, "1*x"),
           {"L/P", "SYS1"}}) {
    EXPECT_FALSE(hostrun::parseArguments(a, error)) << a.size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(HostRunMessages, MessageFileLines) {
  std::string path = vant::testing::homeDir() + "/msgs.txm";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before it is read. MARK, the first word of the first line that is no comment, becomes the
  // marker that ends message 12.
  std::ofstream(path) << "; a comment\n"
                         "MARK first line\n"
                         "WQTR0012E:  Program %1 failed on %2, %1 again\n"
                         "; comment inside\n"
                         "second line\r\n"
                         "MARK\n"
                         "WQTR0079E: no memory\n";
  std::string text;
  EXPECT_EQ(hostrun::findMessageText(text, {"LIB/PGM", "SYS1"}, 12, path), 0);
  // The blanks after the colon, the comment inside and the final line end are gone, while the line
  // end between the two lines stays. Both uses of %1 are replaced.
  EXPECT_EQ(text, "Program LIB/PGM failed on SYS1, LIB/PGM again\nsecond line");
  EXPECT_EQ(hostrun::findMessageText(text, {}, 79, path), 0);
  // Message 79 has no marker after it and ends with the file.
  EXPECT_EQ(text, "no memory");
  EXPECT_EQ(hostrun::findMessageText(text, {}, 13, path), 2);
  EXPECT_EQ(text, "Message not found");
  // A file that cannot be read also clears the text left by the call before.
  EXPECT_EQ(hostrun::findMessageText(text, {}, 12, path + ".none"), 1);
  EXPECT_EQ(text, "");
  // The product's own file is found beside the libraries.
  EXPECT_EQ(hostrun::buildMessage(12, {"A/B"}), "The host program A/B could not be run.");
  // The first name is found nowhere, so the search moves on to the second.
  EXPECT_EQ(hostrun::buildMessage(12, {"A/B"}, "NOSUCH.TXM WQTRINQ1.TXM"),
            "The host program A/B could not be run.");
  // With no file found there is not even a "Message not found": the text stays empty.
  EXPECT_EQ(hostrun::Message(79, "NOSUCH.TXM", {}).text(), "");
}
