// The debugger launcher and the program generation tool started for a document, through
// recorders of those names on PATH.
#include "vant_fixture.h"

#include "host/programs.h"
#include "host/store.h"
#include "platform/system/paths.h"
#include "vant_testing/home.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using vanttest::VantTest;

namespace {

// SetUp puts two shell-script recorders first on PATH, a VANT letter then starts one of them, and
// started() waits for the log it leaves, returns its text and deletes it. Read each start with
// started() before starting the same tool again, or the earlier log is taken for the later one.
class Starts : public VantTest {
 protected:
  void SetUp() override {
    VantTest::SetUp();
    bin = vant::testing::homeDir() + "/bin";
    fs::create_directories(bin);
    for (const char* name : {"vantdbg", "zrnlgen"}) {
      std::string script = bin + "/" + name;
      // The arguments go to a .tmp file that is renamed to .log at the end, so a log that exists
      // is complete and started() cannot read half of it. The "|" after each argument shows where
      // words end: "my prog" as one word gives "my prog|", as two it would give "my|prog|".
      std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > \"$0.tmp\"\n"
                               "mv \"$0.tmp\" \"$0.log\"\n";
      ::chmod(script.c_str(), 0700);
    }
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    VantTest::TearDown();
  }
  // The arguments the recorder got, "|" after each; waits for it at most five seconds.
  std::string started(const std::string& name) {
    std::string log = bin + "/" + name + ".log";
    for (int i = 0; i < 500 && !fs::exists(log); ++i) corvel::testkit::processEvents(10);
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    // Removing the log makes the next call wait for a new one. If none came in time, the stream
    // never opened and the result is an empty string.
    fs::remove(log);
    return s.str();
  }
  std::string bin, oldPath;
};

TEST_F(Starts, TheDebuggerGetsTheMemberOrPromptsForALocalFile) {
  // The start looks beside the running program first, then along PATH, where the recorder is.
  ASSERT_FALSE(fs::exists(platform::system::programDirectory() + "/vantdbg")) << "a real one would be found first";
  makeMember("PAY01", {"     C                   RETURN"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  // "0" and "4" pass the same server, library and member; only the value after -PROMPT differs, N
  // against Y.
  EXPECT_EQ(vant("0"), 0);
  EXPECT_EQ(started("vantdbg"), "-SRV|SYS1|-LIB|LIB|-MBR|PAY01|-PROMPT|N|");
  EXPECT_EQ(vant("4"), 0);
  EXPECT_EQ(started("vantdbg"), "-SRV|SYS1|-LIB|LIB|-MBR|PAY01|-PROMPT|Y|");

  std::string file = vant::testing::homeDir() + "/my prog.rpgle";
  std::ofstream(file) << "     C                   RETURN\n";
  vant("L \"" + file + "\"");
  EXPECT_EQ(vant("0"), 0);
  // A local file has no server, library or member to pass, so even "0", which gave N for the
  // member, ends in a prompt.
  EXPECT_EQ(started("vantdbg"), "-PROMPT|Y|");
}

TEST_F(Starts, TheGeneratorGetsTheNameTheSourceTypeAndTheAction) {
  makeMember("PAY01", {"     C                   RETURN"});
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  const std::string name = query(current(), "NAME");
  // The tail is what follows the document's name. "3" is "2" with -P N added, and "8" is "7" with
  // the same addition.
  struct Case {
    const char* letter;
    std::string tail;
  } cases[] = {{"2", "-ST|RPGLE|"},           {"3", "-ST|RPGLE|-P|N|"},
               {"5", "-ST|RPGLE|-A|CRTPGM|"}, {"7", "-ST|RPGLE|-A|UPDPGM|"},
               {"8", "-ST|RPGLE|-P|N|-A|UPDPGM|"}};
  for (const auto& c : cases) {
    EXPECT_EQ(vant(c.letter), 0);
    EXPECT_EQ(started("zrnlgen"), name + "|" + c.tail) << c.letter;
  }
  // A document without a source type: the name alone, one word though it holds a blank.
  std::string file = vant::testing::homeDir() + "/my prog";
  std::ofstream(file) << "text\n";
  vant("L \"" + file + "\"");
  EXPECT_EQ(vant("2"), 0);
  // A single "|" at the very end shows both that no -ST was passed and that the blank did not
  // split the path.
  EXPECT_EQ(started("zrnlgen"), file + "|");
}

TEST_F(Starts, AFailedStartAnswersOneAndADocumentWithoutARecordNothing) {
  makeMember("PAY01", {"     C                   RETURN"});
  EXPECT_EQ(vant("0"), 0) << "the start document has no member record";
  ASSERT_EQ(vant("L <SYS1>LIB/QRPGSRC(PAY01)"), 2);
  ::setenv("PATH", (vant::testing::homeDir() + "/none").c_str(), 1);
  // PATH now names only a directory that was never made, so neither recorder can be found. The
  // debugger start and the generator start both answer 1, and no message box comes up.
  EXPECT_EQ(vant("0"), 1);
  EXPECT_EQ(vant("8"), 1);
  EXPECT_TRUE(shown.empty());
}

TEST_F(VantTest, ThePopUpMenuListsLocalAndTheServersOnce) {
  platform::host::ServerConfig sys2;
  sys2.name = "SYS2";
  ASSERT_TRUE(platform::host::saveServer(sys2));
  // A stale entry is planted so that the refresh has something to take off as well as servers to
  // add.
  ASSERT_EQ(run("SET POPUPMENU.OLD CMD H OLD"), 0);
  EXPECT_EQ(vant("Z POPUP"), 0);
  auto items = [this] {
    std::istringstream in(query(current(), "POPUPMENULIST"));
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    // Sorting leaves the menu's order out of the comparison, but an entry listed twice would still
    // show as an extra word; the second Z POPUP below relies on that.
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> expected = {"LOCAL", "SEPARATOR", "SYS1", "SYS2"};
  EXPECT_EQ(items(), expected) << "OLD is no server: it goes";
  EXPECT_EQ(query(current(), "POPUPMENU.SYS1"), "CMD H SYS1");
  EXPECT_EQ(query(current(), "POPUPMENU.LOCAL"), "CMD H LOCAL");
  EXPECT_EQ(vant("Z POPUP"), 0);
  EXPECT_EQ(items(), expected);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
