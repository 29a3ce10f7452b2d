// The command shell document: D opens and feeds it, 1 sends a line's command with prompting;
// the CMD extension here is the toolset's least one (platform/qxcmd).
#include "vant_fixture.h"

#include "host/store.h"
#include "toolset/util32.h"
#include "vant_testing/home.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using vanttest::VantTest;

namespace {

class Shell : public VantTest {
 protected:
  // The shell document's lines with their classes and fonts.
  struct Line {
    std::string text, fonts;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> shellLines() {
    Document* d = current();
    EditHandle* h = EditGetContext(d);
    std::vector<Line> out;
    for (Element* e = d->top ? d->top->next : nullptr; e; e = e->next) {
      uint16_t length = 0;
      const char* text = nullptr;
      EditQueryText(h, e, &length, &text);
      char fonts[2501] = "";
      uint16_t fl = 0;
      EditQueryStyle(h, e, &fl, fonts);
      out.push_back({std::string(text ? text : "", length), std::string(fonts, fl)});
    }
    return out;
  }
  std::string tmpDir() {
    char dir[PATH_MAX] = "";
    EXPECT_EQ(UtilGetTmpDir(dir, sizeof dir), 0);
    return dir;
  }
  // The words of a menu list query of the document, sorted.
  std::vector<std::string> menuWords(Document* d, const std::string& list) {
    std::istringstream in(query(d, list));
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The last command the editor ran for a VANT subcommand, through its command echo on the
  // message line: the subcommand's own when it sent none.
  std::string lastSent(Document* d, const std::string& parms) {
    std::memset(d->views->messageText, 0, sizeof d->views->messageText);
    rp->flags |= ROOT_MSGON;
    rp->apiFlags |= API_COMMANDTRACE;
    EXPECT_EQ(vant(parms), 0);
    rp->apiFlags &= ~API_COMMANDTRACE;
    rp->flags &= ~ROOT_MSGON;
    return std::string(d->views->messageText);
  }
};

TEST_F(Shell, DWithoutWordsMakesTheShellDocumentOnce) {
  EXPECT_EQ(vant("D"), 0);
  Document* shell = current();
  ASSERT_NE(shell->views, start);
  EXPECT_EQ(query(shell, "NAME").find("Command shell"), std::string(query(shell, "NAME")).rfind('/') + 1);
  EXPECT_EQ(query(shell, "RECORDING"), "OFF");
  qlqli(start, "GODOC FIND start");
  EXPECT_EQ(vant("D"), 0);
  EXPECT_EQ(current(), shell) << "found again";
}

TEST_F(Shell, OutputLinesAreLogLinesAndTheCommandJoinsItsPromptLine) {
  ASSERT_EQ(vant("D"), 0);
  ASSERT_EQ(run("CMD H SYS1"), 0);
  ASSERT_EQ(run("CMD E "), 0);  // the prompt line
  const std::string out = tmpDir() + "/out.txt";
  std::ofstream(out) << "Library LIB\r\n\r\nEnd\n";
  const std::string kept = vant::testing::homeDir() + "/kept.txt";
  std::ofstream(kept) << "Kept\n";
  EXPECT_EQ(vant("D SYS1 DSPLIB " + out), 0);
  EXPECT_FALSE(fs::exists(out));
  // The new document's own empty line first.
  std::vector<Line> expected = {{"", ""}, {"SYS1> DSPLIB", "LLLLLLCCCCCC"}, {"Library LIB", "LLLLLLLLLLL"},
                                {"", ""}, {"End", "LLL"}, {"SYS1> ", "LLLLLL"}};
  EXPECT_EQ(shellLines().size(), expected.size());
  auto lines = shellLines();
  for (std::size_t i = 0; i < lines.size() && i < expected.size(); ++i) {
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
    EXPECT_EQ(lines[i].fonts.substr(0, expected[i].fonts.size()), expected[i].fonts) << i;
  }
  // A file outside the temporary directory is shown and left.
  EXPECT_EQ(vant("D SYS1 \"\" " + kept), 0);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_EQ(shellLines()[6].text, "Kept");
}

// An output file that is no regular file (a pipe would keep the editor waiting for a writer,
// a device such as /dev/zero never ends) is treated as one that cannot be opened.
TEST_F(Shell, AnOutputFileThatIsNoRegularFileIsNotRead) {
  ASSERT_EQ(vant("D"), 0);
  const std::string fifo = tmpDir() + "/out.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  // A writer that comes as soon as the editor opens the pipe, and goes when D has ended.
  std::thread writer([&] {
    while (!done) {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        (void)!::write(fd, "piped\n", 6);
        ::close(fd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(vant("D SYS1 \"\" " + fifo), 0);
  done = true;
  writer.join();
  for (const auto& l : shellLines()) EXPECT_NE(l.text, "piped");
  EXPECT_TRUE(fs::exists(fifo)) << "left alone";
  EXPECT_EQ(vant("D SYS1 \"\" /dev/zero"), 0);
}

TEST_F(Shell, DWithAServerAndACommandRunsItThere) {
  vant("D SYS1 DSPLIB");  // the host's answer, whatever it is, becomes a log line
  auto lines = shellLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text.rfind("DSPLIB: ", 0), 0u) << lines[1].text;
  EXPECT_EQ(lines[1].text.find("only on a host"), std::string::npos);
  EXPECT_EQ(vant("D NOSUCH DSPLIB"), 3) << "GODOC found the shell; the unknown server skips the command";
}

TEST_F(Shell, OneSendsTheLinesCommandWithPrompting) {
  ASSERT_EQ(vant("D"), 0);
  ASSERT_EQ(run("SET PROFILE SHL"), 0);
  ASSERT_EQ(run("CMD H LOCAL"), 0);
  struct Case {
    std::string content, fonts, sent, kept;
  } cases[] = {{"LOCAL> DSPLIB", "LLLLLLLCCCCCC", "?DSPLIB", "LOCAL> DSPLIB"},
               {"LOCAL> ?DSPLIB", "LLLLLLLCCCCCCC", "?DSPLIB", "LOCAL> ?DSPLIB"},
               {"LOCAL> DSPLIB", "LLLLLLL!!!!!!", "?DSPLIB", "LOCAL> "},
               {"LOCAL> ", "LLLLLLL", "?", "LOCAL> "}};
  for (const auto& c : cases) {
    ASSERT_EQ(run("INSERT " + c.content), 0);
    ASSERT_EQ(run("SET FONTS " + c.fonts), 0);
    EXPECT_EQ(vant("1"), 0);
    auto lines = shellLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text, c.kept) << c.content << c.fonts;
    EXPECT_EQ(lines.back().text, c.sent + ": commands run only on a host server.") << c.content << c.fonts;
  }
  // Only in the shell.
  ASSERT_EQ(run("SET PROFILE OTHER"), 0);
  const auto before = shellLines().size();
  EXPECT_EQ(vant("1"), 0);
  EXPECT_EQ(shellLines().size(), before);
}

TEST_F(Shell, TheShellsMenusAndAPopUpRefreshWithNoNewServerSendsNothing) {
  platform::host::ServerConfig sys2;
  sys2.name = "SYS2";
  ASSERT_TRUE(platform::host::saveServer(sys2));
  ASSERT_EQ(vant("D"), 0);
  ASSERT_EQ(run("SET PROFILE SHL"), 0);
  Document* shell = current();
  ASSERT_EQ(vant("Z INIT"), 0);
  EXPECT_EQ(query(shell, "POPUPINIT"), "VANT Z POPUP");
  EXPECT_EQ(query(shell, "ACTION.F4"), "VANT 1");
  auto words = [this, shell](const std::string& list) { return menuWords(shell, list); };
  auto lastSent = [this, shell](const std::string& parms) { return Shell::lastSent(shell, parms); };
  EXPECT_NE(lastSent("Z POPUP"), "VANT Z POPUP");
  EXPECT_EQ(words("POPUPMENULIST"), (std::vector<std::string>{"LOCAL", "SEPARATOR", "SYS1", "SYS2"}));
  EXPECT_EQ(query(shell, "POPUPMENU.SYS2"), "CMD H SYS2");
  EXPECT_EQ(lastSent("Z POPUP"), "VANT Z POPUP") << "nothing changed, nothing sent";

  // A server that came is added.
  platform::host::ServerConfig sys3;
  sys3.name = "SYS3";
  ASSERT_TRUE(platform::host::saveServer(sys3));
  EXPECT_EQ(lastSent("Z POPUP"), "SET POPUPMENU.SYS3 CMD H SYS3");
  EXPECT_EQ(words("POPUPMENULIST"), (std::vector<std::string>{"LOCAL", "SEPARATOR", "SYS1", "SYS2", "SYS3"}));
}

// The shell's server submenu under Options is read back by its title, as typed, so a refresh
// finds what it defined: nothing new sends nothing, a server that went is taken off.
TEST_F(Shell, TheServerSubmenuIsReadBackAndFollowsTheKnownServers) {
  platform::host::ServerConfig sys2;
  sys2.name = "SYS2";
  ASSERT_TRUE(platform::host::saveServer(sys2));
  ASSERT_EQ(vant("D"), 0);
  ASSERT_EQ(run("SET PROFILE SHL"), 0);
  Document* shell = current();
  ASSERT_EQ(vant("Z INIT"), 0);
  const std::string submenu = "ACTIONBAR.QK_OPTIONS.Servers";
  auto words = [this, shell, submenu] { return menuWords(shell, submenu); };
  auto lastSent = [this, shell](const std::string& parms) { return Shell::lastSent(shell, parms); };
  EXPECT_NE(lastSent("Z SUBMENU"), "VANT Z SUBMENU");
  EXPECT_EQ(words(), (std::vector<std::string>{"LOCAL", "SYS1", "SYS2"}));
  EXPECT_EQ(query(shell, submenu + ".SYS2"), "CMD H SYS2");
  EXPECT_EQ(lastSent("Z SUBMENU"), "VANT Z SUBMENU") << "nothing changed, nothing sent";

  std::filesystem::remove_all(platform::host::serverDirectory("SYS2"));
  EXPECT_EQ(lastSent("Z SUBMENU"), "SET " + submenu + ".SYS2  ");
  EXPECT_EQ(words(), (std::vector<std::string>{"LOCAL", "SYS1"}));
}

}  // namespace
