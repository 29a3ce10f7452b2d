// The toolset's editor as a program: "edithost -VANT" with a start-up command opens a member
// that hostctl made, edits, saves and ends by itself; an editor killed after an autosave gives
// the unsaved text back when the member is opened again.
#include "host/convert.h"
#include "host/store.h"
#include "host/testing.h"

#include "platform/system/processes.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ps = platform::system;
namespace host = platform::host;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kEditHost = std::string(VANT_BIN_DIR) + "/edithost";
const std::string kHostCtl = std::string(VANT_BIN_DIR) + "/hostctl";
const char* const kMember = "<SYS1>LIB/QRPGSRC(PAY01)";

std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class VantProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp = vant::testing::homeDir() + "/vanttmp";
    work = vant::testing::homeDir() + "/work";
    ::mkdir(tmp.c_str(), 0700);
    ::mkdir(work.c_str(), 0700);
    fs::remove(tmp + "/macro.log");
    ASSERT_TRUE(host::testing::freshServer("SYS1"));
  }

  ps::ProcessOptions options() const {
    ps::ProcessOptions o;
    o.workingDirectory = work;
    // The editor's logs land in a directory of the test's own; the window system's own
    // leaks are not the editor's.
    o.environment = {"VANTTMPDIR=" + tmp, "LSAN_OPTIONS=suppressions=" VANT_SOURCE_DIR
                                          "/scripts/lsan.supp:print_suppressions=0"};
    return o;
  }

  void hostctl(const std::vector<std::string>& args) {
    ps::ExitStatus end = ps::runProgram(kHostCtl, args, 20s, options());
    ASSERT_TRUE(end.exited() && end.code == 0) << args[0];
  }

  // The member made as a user makes it: a local file put into a source file of record length
  // 92 whose records carry sequence numbers and dates.
  void makeMember(const std::string& text) {
    std::ofstream(work + "/pay01.rpg", std::ios::binary) << text;
    hostctl({"library", "SYS1", "LIB"});
    hostctl({"file", "SYS1", "LIB", "QRPGSRC", "-rcdlen", "92"});
    hostctl({"member", "SYS1", "LIB/QRPGSRC(PAY01)", work + "/pay01.rpg", "-type", "RPGLE"});
  }

  // The member's data, its sequence numbers and dates left out.
  std::vector<std::string> memberLines() {
    auto r = host::readMember("SYS1", "LIB", "QRPGSRC", "PAY01");
    if (!r) return {"(no member)"};
    std::istringstream in(host::recordsToText(*r, 37, false));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) {
      while (!l.empty() && l.back() == ' ') l.pop_back();
      out.push_back(l);
    }
    return out;
  }

  // Working copies and their marks that are left in the temporary directory.
  std::vector<std::string> copiesLeft() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tmp)) {
      std::string n = e.path().filename();
      // A replacement's own temporary (".<name>.<pid>-<hex>.tmp") lives only while a file is
      // being written: it is no copy left behind.
      const bool replacing = n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0;
      if ((n.rfind("Q", 0) == 0 || n.rfind(".Q", 0) == 0) && !replacing) out.push_back(n);
    }
    return out;
  }

  // The autosave files the settings still name for a document.
  std::vector<std::string> autosaveEntries(const std::string& key) const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(vant::testing::homeDir())) {
      if (e.path().filename() != "ZRNCVANT.INI") continue;
      std::istringstream in(read(e.path()));
      for (std::string l; std::getline(in, l);)
        if (l.rfind(key + "=", 0) == 0) out.push_back(l);
    }
    return out;
  }

  // Headless, the editor reports on standard error: it goes to `errors` when one is named.
  ps::ExitStatus edit(const std::vector<std::string>& args, const std::string& errors = "") {
    std::vector<std::string> all = {"-VANT"};
    all.insert(all.end(), args.begin(), args.end());
    ps::ProcessOptions o = options();
    o.standardError = errors;
    return ps::runProgram(kEditHost, all, 50s, o);
  }

  std::string tmp, work;
};

TEST_F(VantProgram, EndsByItselfWithAStartUpCommandAndNoFile) {
  // With the logo (the extension's product information) and without it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-C", "EXIT"}, {"-NOLOGO", "-C", "EXIT"}}) {
    SCOPED_TRACE(args.size());
    const std::string errors = tmp + "/errors.txt";
    ps::ExitStatus end = edit(args, errors);
    ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
    EXPECT_TRUE(end.exited());
    EXPECT_EQ(end.code, 0);
    // Nothing on the way asked for an answer: headless, a box or dialog answers at once and
    // says so on standard error; a user would have had to answer it.
    EXPECT_EQ(read(errors).find("corvel: "), std::string::npos) << read(errors);
    EXPECT_EQ(read(tmp + "/macro.log").find("LIST"), std::string::npos)
        << read(tmp + "/macro.log");
  }
}

TEST_F(VantProgram, OpensChangesSavesAndQuitsAMemberThatHostctlMade) {
  makeMember("     C     AMOUNT    ADD       OLD\n     C                   RETURN\n");
  ps::ExitStatus end =
      edit({kMember, "-NOLOGO", "-C", "MULT", ";CHANGE", "/OLD/NEW/", ";SAVE;EXIT"});
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(memberLines(), (std::vector<std::string>{"     C     AMOUNT    ADD       NEW",
                                                     "     C                   RETURN"}));
  EXPECT_FALSE(host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01")) << "quitting unlocks it";
  EXPECT_EQ(copiesLeft(), std::vector<std::string>{});
  EXPECT_EQ(autosaveEntries(kMember), std::vector<std::string>{});
}

TEST_F(VantProgram, OpensChangesSavesAndQuitsALibraryPartThatHostctlMade) {
  std::ofstream(work + "/part.rpg", std::ios::binary) << "     C     AMOUNT    ADD       OLD\n";
  hostctl({"library", "SYS1", "LIB"});
  hostctl({"file", "SYS1", "LIB", "QRPGSRC", "-rcdlen", "92"});
  hostctl({"part", "SYS1", "PAY01.RPG", "LIB/QRPGSRC(PAY01)", work + "/part.rpg", "-type", "RPGLE"});
  const std::string part = "<SYS1/KVD>PAY01.RPG";
  ps::ExitStatus end = edit({part, "-NOLOGO", "-C", "MULT", ";CHANGE", "/OLD/NEW/", ";SAVE;EXIT"});
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_TRUE(end.exited());
  EXPECT_EQ(end.code, 0) << read(tmp + "/macro.log");
  EXPECT_EQ(memberLines(), (std::vector<std::string>{"     C     AMOUNT    ADD       NEW"}));
  EXPECT_FALSE(host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01")) << "quitting unlocks it";
  EXPECT_EQ(copiesLeft(), std::vector<std::string>{});
  EXPECT_EQ(autosaveEntries(part), std::vector<std::string>{});
  // The part took the update after the put.
  std::string parts = vant::testing::homeDir() + "/parts.out";
  ps::ProcessOptions o = options();
  o.standardOutput = parts;
  ASSERT_TRUE(ps::runProgram(kHostCtl, {"parts", "SYS1"}, 20s, o).exited());
  std::string listed = read(parts);
  EXPECT_EQ(listed.rfind("PAY01.RPG\tRPGLE\tLIB/QRPGSRC(PAY01)\t", 0), 0u) << listed;
  EXPECT_EQ(listed.find("\t-\t"), std::string::npos) << "an update stamp is recorded: " << listed;
}

TEST_F(VantProgram, TheNextStartRemovesTheCopiesOfAnEditorEndedBySigterm) {
  makeMember("first\n");
  // Without a start-up command the editor stays, as an instance does, until it is ended.
  ps::Process editor = ps::Process::start(kEditHost, {"-VANT", kMember, "-NOLOGO"}, options());
  ASSERT_TRUE(editor.started()) << editor.error();
  struct Ender {
    ps::Process& p;
    ~Ender() {
      p.kill(SIGKILL);
      p.wait(10s);
    }
  } ender{editor};
  for (auto until = std::chrono::steady_clock::now() + 30s;
       copiesLeft().size() < 2 && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  std::vector<std::string> left = copiesLeft();
  ASSERT_EQ(left.size(), 2u) << "the working copy and its mark";
  ASSERT_TRUE(editor.kill(SIGTERM));
  ASSERT_FALSE(editor.wait(20s).timedOut());
  EXPECT_EQ(copiesLeft(), left) << "an editor ended by a signal closes nothing";

  // An editor that runs beside it keeps its copies: only those of ended editors go.
  const std::string other = tmp + "/Q0000099.QMW";
  std::ofstream(other) << "x";
  std::ofstream(tmp + "/.Q0000099.QMW.owner") << ::getpid() << "\n";

  ps::ExitStatus end = edit({kMember, "-NOLOGO", "-C", "EXIT"});
  ASSERT_FALSE(end.timedOut());
  EXPECT_EQ(end.code, 0) << read(tmp + "/macro.log");
  std::vector<std::string> after = copiesLeft();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (std::vector<std::string>{".Q0000099.QMW.owner", "Q0000099.QMW"}));
  EXPECT_FALSE(host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01"));
}

TEST_F(VantProgram, AnEditorKilledAfterAnAutosaveGivesTheTextBackAtTheNextOpen) {
  makeMember("first\nsecond\n");
  // An editor that stays (headless, a start-up command of its own would end it once run).
  ps::Process editor = ps::Process::start(kEditHost, {"-VANT", kMember, "-NOLOGO"}, options());
  ASSERT_TRUE(editor.started()) << editor.error();
  // An editor left running by a failed check is ended with the test.
  struct Ender {
    ps::Process& p;
    ~Ender() {
      p.kill(SIGKILL);
      p.wait(10s);
    }
  } ender{editor};
  // Once it holds the member, a second start hands it the commands: an autosave after every
  // change once the editor has been idle a second.
  for (auto until = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < until && !host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01");
       std::this_thread::sleep_for(50ms)) {
  }
  ASSERT_TRUE(host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01")) << "the editor opened nothing";
  ps::ExitStatus handed = edit({"-NOLOGO", "-C", "MULT", ";SET", "AUTOCOUNT", "1;SET", "IDLETIME",
                                "1;CHANGE", "/second/changed/*;CHECK"});
  ASSERT_EQ(handed.code, 1) << "the commands went to the running editor";
  // The settings file names the document's autosave file; the autosave writes it.
  std::string autosave;
  const std::string settings = vant::testing::homeDir();
  for (auto until = std::chrono::steady_clock::now() + 30s;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms)) {
    autosave.clear();
    for (const auto& e : fs::recursive_directory_iterator(settings)) {
      if (e.path().filename() != "ZRNCVANT.INI") continue;
      std::istringstream in(read(e.path()));
      for (std::string l; std::getline(in, l);)
        if (l.rfind(std::string(kMember) + "=", 0) == 0) autosave = l.substr(l.find('=') + 1);
    }
    if (!autosave.empty() && read(autosave).find("changed") != std::string::npos) break;
  }
  ASSERT_FALSE(autosave.empty()) << "the open recorded no autosave file";
  ASSERT_NE(read(autosave).find("changed"), std::string::npos) << "no autosave came";
  ASSERT_TRUE(editor.kill(SIGKILL));
  ASSERT_FALSE(editor.wait(10s).timedOut());
  EXPECT_EQ(memberLines(), (std::vector<std::string>{"first", "second"})) << "never saved";
  EXPECT_FALSE(host::lockHolder("SYS1", "LIB", "QRPGSRC", "PAY01")) << "its holder has ended";

  ps::ExitStatus end = edit({kMember, "-NOLOGO", "-C", "MULT", ";SAVE;EXIT"});
  ASSERT_FALSE(end.timedOut()) << "the editor did not end by itself";
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(memberLines(), (std::vector<std::string>{"first", "changed"}));
  EXPECT_NE(read(tmp + "/macro.log").find("The text of <SYS1>LIB/QRPGSRC(PAY01) was recovered"),
            std::string::npos)
      << read(tmp + "/macro.log");
  EXPECT_FALSE(fs::exists(autosave));
}

}  // namespace
