// The LIST command's subcommands, and events files on the host.
#include "list_fixture.h"

#include "host/convert.h"
#include "host/store.h"
#include "host/testing.h"
#include "toolset/vantprofile.h"
#include "vant_testing/home.h"

#include <filesystem>
#include <sys/stat.h>

namespace listtest {
namespace {
namespace host = platform::host;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The number before the name is counted from the name itself, so a tail can follow it: fid(4,
// "QTEMP/EVENTS(LISTING)", " 1") ends in "21 QTEMP/EVENTS(LISTING) 1". A tail of " 1" marks the
// file as a temporary.
std::string fid(int n, const std::string& name, const std::string& tail = "") {
  return "FILEID 0 " + std::to_string(n) + " 0 " + std::to_string(name.size()) + " " + name + tail;
}
std::string err(int file, const std::string& text) {
  return "ERROR 0 " + std::to_string(file) + " 1 2 2 1 2 3 RNF7031 W 0 " + std::to_string(text.size()) +
         " " + text;
}

class Entry : public ListTest {
 protected:
  // An events member on a host server, as a compile there leaves it.
  void hostEvents(const std::string& server, const Lines& records) {
    // A test may call this twice to replace the member, so each call starts over with a fresh
    // server. A failing ASSERT leaves only this helper; the test itself goes on.
    ASSERT_TRUE(host::testing::freshServer(server));
    ASSERT_TRUE(host::createLibrary(server, "QTEMP"));
    host::FileDescription d;
    // Must agree with the length given to textToRecords below.
    d.recordLength = 400;
    ASSERT_TRUE(host::createFile(server, "QTEMP", "EVENTS", d));
    std::string text = "TIMESTAMP 0 20261227120000\nPROCESSOR 0 0 1\n";
    for (const auto& r : records) text += r + "\n";
    auto recs = host::textToRecords(text, 400, 37, false, "261227");
    ASSERT_TRUE(recs);
    ASSERT_TRUE(host::writeMember(server, "QTEMP", "EVENTS", "EVENTS", *recs));
  }
};

TEST_F(Entry, ShowErrorWithAServerReadsTheHostMemberBehindItsServerName) {
  hostEvents("MYSYS", {fid(1, "QSYSGEN/QRPGSRC(PAY01)"), err(1, "Name not defined")});
  EXPECT_EQ(list("showerr MYSYS QTEMP/EVENTS(EVENTS)"), 0);
  EXPECT_EQ(tree(), (Lines{"<MYSYS>QSYSGEN/QRPGSRC(PAY01)", "  RNF7031 W Name not defined"}));
  EXPECT_EQ(errorList()->viewText(), "<MYSYS>QTEMP/EVENTS(EVENTS)");
  EXPECT_TRUE(errorList()->isVisible());
  // A string of its own, so the path can still be checked after the list is gone.
  const std::string copy = errorList()->container().hostCopy;
  EXPECT_TRUE(fs::exists(copy)) << "kept for a refresh";
  // The member now differs from the local copy, so the old text in the tree after 1007 proves
  // which of the two was read.
  hostEvents("MYSYS", {fid(1, "QSYSGEN/QRPGSRC(PAY01)"), err(1, "Changed on the host")});
  errorList()->runCommand(1007);
  EXPECT_EQ(tree(), (Lines{"<MYSYS>QSYSGEN/QRPGSRC(PAY01)", "  RNF7031 W Name not defined"}))
      << "a refresh reads the copy again";
  EXPECT_EQ(errorList()->container().hostCopy, copy);
  EXPECT_TRUE(fs::exists(copy));
  errorList()->runCommand(1005);
  EXPECT_FALSE(fs::exists(copy)) << "removed with the list";
}

TEST_F(Entry, ShowOnUpdateDecidesWhetherALoadShowsTheList) {
  std::string withMessages = events("a.evt", {fid(1, "/w/a.c"), err(1, "x")});
  std::string without = events("b.evt", {});
  // The option is still on here, so it is the lack of messages alone that keeps the window hidden.
  // The next load has messages but the option off, and the last has both.
  list("SHOWERR " + without);
  EXPECT_FALSE(errorList()->isVisible()) << "nothing to show";
  errorList()->runCommand(1056);  // unchecked
  list("SHOWERR " + withMessages);
  EXPECT_FALSE(errorList()->isVisible());
  EXPECT_EQ(tree(), (Lines{"/w/a.c", "  RNF7031 W x"}));
  errorList()->runCommand(1056);
  list("SHOWERR " + withMessages);
  EXPECT_TRUE(errorList()->isVisible());
}

// The two queries answer 1 when there is no list; the other words, even an unknown or an empty
// one, answer 0. None of them may create a window as a side effect.
TEST_F(Entry, QueriesAndNextErrorWithoutAListMakeNoWindow) {
  EXPECT_EQ(list("QSHOWERR"), 1);
  EXPECT_EQ(list("QNEXTERR"), 1);
  EXPECT_EQ(list("NEXTERR"), 0);
  EXPECT_EQ(list("CHANGEDLINE #1"), 0);
  EXPECT_EQ(list("NOSUCH"), 0);
  EXPECT_EQ(list(""), 0);
  EXPECT_EQ(errorList(), nullptr);
  EXPECT_EQ(qxlist::listwindow::searchWindow, nullptr);
}

TEST_F(Entry, CloseDestroysBothWindowsAndKeepsTheirSettings) {
  list("SHOWERRWITHFOCUS");
  list("SHOWFIND");
  ASSERT_NE(errorList(), nullptr);
  ASSERT_NE(qxlist::listwindow::searchWindow, nullptr);
  EXPECT_TRUE(errorList()->isVisible());
  EXPECT_EQ(list("CLOSE"), 0);
  EXPECT_EQ(errorList(), nullptr);
  EXPECT_EQ(qxlist::listwindow::searchWindow, nullptr);
  // SetUp removed this file, so the keys found here were written during this test.
  VANTProfile p("Application settings", "ZRNCVANT.INI");
  EXPECT_TRUE(p.containsKeyName("Include Options", "Error List"));
  EXPECT_TRUE(p.containsKeyName("Toolbar Options", "Multi-File Search"));
  EXPECT_FALSE(p.containsKeyName("Include Options", "Multi-File Search"));
}

TEST_F(Entry, OnlyTemporariesWhereTheyMayLieAreDeleted) {
  std::string tmp = qxlist::temporaryDirectory();
  // write takes a name that starts with a slash as a full path, so this file lands in the
  // temporary directory and not under work.
  std::string inTmp = write(tmp + "COMPILE.LST", "listing\n");
  std::string elsewhere = write("keep.c", "source\n");
  std::string link = tmp + "LINK.LST";
  ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
  // Files 1 to 5 carry the temporary flag and file 6 does not. File 4 names no server, so it is
  // looked for on the server of the events file, MYSYS.
  hostEvents("MYSYS", {fid(1, "<LOCAL>" + inTmp, " 1"), fid(2, "<LOCAL>" + elsewhere, " 1"),
                       fid(3, "<LOCAL>" + link, " 1"), fid(4, "QTEMP/EVENTS(LISTING)", " 1"),
                       fid(5, "<OTHER>QTEMP/EVENTS(LISTING)", " 1"), fid(6, "QTEMP/EVENTS(KEPT)")});
  // These members can only be written after hostEvents, which sets up the server and creates the
  // EVENTS file they go into.
  auto recs = host::textToRecords("x\n", 400, 37, false, "261227");
  ASSERT_TRUE(host::writeMember("MYSYS", "QTEMP", "EVENTS", "LISTING", *recs));
  ASSERT_TRUE(host::writeMember("MYSYS", "QTEMP", "EVENTS", "KEPT", *recs));
  qxlist::deleteEventTempFiles("<MYSYS>QTEMP/EVENTS(EVENTS)");
  EXPECT_FALSE(fs::exists(inTmp));
  EXPECT_TRUE(fs::exists(elsewhere)) << "not in the temporary directory";
  // exists follows the link, so this holds only if both the link and its target were left alone.
  EXPECT_TRUE(fs::exists(link.c_str())) << "a link is no temporary of ours";
  EXPECT_FALSE(host::memberExists("MYSYS", "QTEMP", "EVENTS", "LISTING"));
  EXPECT_TRUE(host::memberExists("MYSYS", "QTEMP", "EVENTS", "KEPT"));
  EXPECT_TRUE(host::memberExists("MYSYS", "QTEMP", "EVENTS", "EVENTS"));
}

}  // namespace
}  // namespace listtest
