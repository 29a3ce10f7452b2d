// The COBOL verifier glue inside the editor, over the test stand-ins of the verifier and the
// COBOL compile prompter, with the error list showing the findings.
#include "list.h"
#include "quiledit/binding.h"
#include "quiledit/extension.h"
#include "quiledit/model.h"
#include "toolset/msginfo.h"
#include "toolset/util32.h"
#include "platform/system/named_lock.h"
#include "platform/system/profile_store.h"
#include "vant_testing/home.h"

#include <corvel/dialogs.h>
#include <corvel/test_responder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Declared by hand with C linkage, so the linker matches the names alone: a parameter list changed
// at the definition would go unnoticed here.
extern "C" int qlqli(DocView* view, const char* line);
extern "C" int lexwaitjobs(int milliseconds);

namespace {
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string home() { return vant::testing::homeDir(); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Lines readLines(const std::string& path) {
  Lines out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZRNBPV_LOG", (home() + "/zrnbpv.log").c_str(), 1);
    ::setenv("ZRNB4COD_LOG", (home() + "/zrnb4cod.log").c_str(), 1);
    // The tests expect the events files in this directory, as tmp + "/PAY01.EVT".
    char dir[PATH_MAX] = "";
    ASSERT_EQ(UtilGetTmpDir(dir, sizeof dir), 0);
    tmp = dir;
    // Each box becomes one string, "id text", and is answered with Ok. The lambda holds this
    // fixture's address, so TearDown has to take it out again before the fixture dies.
    MsgInfo::setPresenter([this](const MsgInfo::Box& b) {
      shown.push_back(b.id + " " + b.text);
      return static_cast<int>(MsgInfo::Ok);
    });
    // Tests that share a process share the editor: it is initialized only while there is no root
    // yet.
    if (!rp) {
      corvel::testkit::ensureApplication();
      ASSERT_EQ(lexinit("Editor", (home() + "/state/MACRO.LOG").c_str(), 1), 0);
    }
    if (!lexeventhandle()) {
      ASSERT_EQ(lexcreateeventwindow(), 0);
    }
    boxes = std::make_unique<corvel::testkit::TestResponder>();
    rp->flags &= ~ROOT_MSGON;
  }
  void TearDown() override {
    if (rp && rp->currentDocument) run("LIST CLOSE");
    // Quitting goes on until no document is left; a quit that fails ends the loop, which would
    // otherwise try the same document forever.
    while (rp && rp->currentDocument)
      if (lexqquit(rp->currentDocument) != 0) break;
    boxes.reset();
    MsgInfo::setPresenter({});
  }

  // A failed ASSERT returns from this helper alone; the test that called it goes on.
  void open(const std::string& name) { ASSERT_EQ(lexnewdoc(name.c_str(), 0, nullptr, 0), 1); }
  // Needs an open document, as it takes the view from the current one without a check.
  int run(const std::string& line) { return qlqli(rp->currentDocument->views, line.c_str()); }
  // Reading also deletes the log, so text already taken cannot satisfy a later search.
  std::string takeLog() {
    std::string path = home() + "/state/MACRO.LOG";
    std::string s = readFile(path);
    std::remove(path.c_str());
    return s;
  }
  // An absent record comes back as an empty string, which the tests compare with "".
  std::string stored(const std::string& key) {
    auto store = platform::system::ProfileStore::open("ZRNCVANT.INI");
    auto v = store.getBinary("NROX Client Server for Karn", key, 1184);
    return v ? *v : std::string();
  }
  // An events file of one finding, as the verifier would write it.
  std::string events(const std::string& file) {
    // The FILEID record carries the length of the file name before the name, so it is computed
    // from the argument. The temporary stream closes at the end of its statement, before the path
    // is returned.
    std::string name = home() + "/findings.evt";
    std::ofstream(name) << "TIMESTAMP 0 20261227120000\nPROCESSOR 0 0 1\nFILEID 0 1 0 "
                        << file.size() << " " << file
                        << "\nERROR 0 1 1 2 2 1 2 3 IGYPS2121 S 0 17 Name not defined\n";
    return name;
  }

  std::string tmp;
  Lines shown;
  std::unique_ptr<corvel::testkit::TestResponder> boxes;
};

TEST_F(Verify, EventsFilesAreNamedAfterTheDocumentAndTheServerComesFromItsName) {
  // The base is the member in parentheses, else the last part of the path, in upper case and
  // without extension. A member with a double quote, or of dots alone, gives VERIFY instead. What
  // follows the slash in <SYS1/KVD> is no part of the server.
  struct Case {
    std::string document, server, base;
    int local;
  } cases[] = {
      {"/src/pay01.cbl", "LOCAL", "PAY01", 1},
      {"<SYS1>LIB/QCBLSRC(PAY01)", "SYS1", "PAY01", 0},
      {"<SYS1>LIB/QCBLSRC", "SYS1", "QCBLSRC", 0},
      {"<SYS1/KVD>LIB/QCBLSRC(PAY02)", "SYS1", "PAY02", 0},
      {"<LOCAL>/src/pay03.cbl", "LOCAL", "PAY03", 1},
      {"PAY01", "LOCAL", "PAY01", 1},
      {"<SYS1>LIB/QCBLSRC(PA\"Y)", "SYS1", "VERIFY", 0},
      {"<SYS1>LIB/QCBLSRC(..)", "SYS1", "VERIFY", 0},
  };
  for (const auto& c : cases) {
    std::remove((home() + "/zrnbpv.log").c_str());
    open(c.document);
    EXPECT_EQ(run("CBLVERIFY CBLPV"), 0) << c.document;
    Lines log = readLines(home() + "/zrnbpv.log");
    ASSERT_EQ(log.size(), 1u) << c.document;
    // Cuts off the last field, word 1156, which this test does not compare. The first case leaves
    // "LOCAL|/src/pay01.cbl|" + tmp + "/PAY01.EVT|1".
    EXPECT_EQ(log[0].substr(0, log[0].rfind('|')),
              c.server + "|" + c.document + "|" + tmp + "/" + c.base + ".EVT|" + std::to_string(c.local));
  }
}

TEST_F(Verify, CommandWordsAreMatchedByTheirStart) {
  open("/src/pay01.cbl");
  EXPECT_EQ(run("CBLVERIFY CBLPVX"), 0);
  EXPECT_EQ(readLines(home() + "/zrnbpv.log").size(), 1u) << "CBLPVX is CBLPV";
  // CBLPVX begins with a known word, VERIFY does not: it is refused with 1, and the count of two
  // lines further down shows that it never reached the verifier.
  EXPECT_EQ(run("CBLVERIFY VERIFY"), 1);
  EXPECT_EQ(run("CBLVERIFY OCBLPV"), 0);
  // The second call finds word 1156 cleared after the first, which the stand-in set.
  EXPECT_EQ(readLines(home() + "/zrnbpv.log").size(), 2u);
  EXPECT_EQ(readLines(home() + "/zrnbpv.log")[1].back(), '0');
}

TEST_F(Verify, FirstUseStoresDefaultsUnderTheKeyOfItsVariant) {
  open("/src/a.cbl");
  EXPECT_EQ(run("CBLVERIFY OCBLPV"), 0);
  EXPECT_EQ(stored("ZRNBOPV.INI"), std::string(1184, 'D').replace(1160, 4, 4, '\0'));
  EXPECT_EQ(stored("ZRNBIPV.INI"), "");
  // Bit 0 asks for a default record and bit 10 marks the O variant, so the line is "1025||0": no
  // object and no record passed in. The plain variant below uses bit 4 and gives "17||0".
  EXPECT_EQ(readLines(home() + "/zrnb4cod.log"), Lines{std::to_string(1 | 1 << 10) + "||0"});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 8), "COB0178I");

  open("/src/b.cbl");
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  EXPECT_NE(stored("ZRNBIPV.INI"), "");
  EXPECT_EQ(readLines(home() + "/zrnb4cod.log").back(), std::to_string(1 | 1 << 4) + "||0");
  EXPECT_EQ(shown.size(), 1u) << "message 178 only for the O variant";

  // Stored options are loaded: the prompter is not asked again.
  open("/src/c.cbl");
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  // Still the two calls made for a.cbl and b.cbl.
  EXPECT_EQ(readLines(home() + "/zrnb4cod.log").size(), 2u);
}

TEST_F(Verify, AStoredValueOfAnotherLengthCountsAsMissing) {
  auto store = platform::system::ProfileStore::open("ZRNCVANT.INI");
  // Five characters where a record has 1184 bytes: the prompter is asked for defaults, and these
  // replace the short value.
  ASSERT_TRUE(store.setText("NROX Client Server for Karn", "ZRNBIPV.INI", "short"));
  open("/src/a.cbl");
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  EXPECT_EQ(readLines(home() + "/zrnb4cod.log").size(), 1u);
  EXPECT_EQ(stored("ZRNBIPV.INI").size(), 1184u);
}

TEST_F(Verify, AFailedPrompterOrAnOverlongServerFailsTheFirstUse) {
  ::setenv("ZRNB4COD_RESULT", "0", 1);
  open("/src/a.cbl");
  EXPECT_NE(run("CBLVERIFY CBLPV"), 0);
  ::unsetenv("ZRNB4COD_RESULT");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 8), "COB0176E");
  EXPECT_EQ(stored("ZRNBIPV.INI"), "");

  // The server name has 11 characters and is refused with a message of its own, before the
  // verifier is called.
  open("<SYS1234567X>LIB/QCBLSRC(PAY01)");
  EXPECT_NE(run("CBLVERIFY CBLPV"), 0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].substr(0, 8), "COB0171E");
  EXPECT_FALSE(fs::exists(home() + "/zrnbpv.log"));
}

TEST_F(Verify, FindingsGoToTheErrorListAndTheOutcomeToTheMessageLine) {
  ::setenv("ZRNBPV_EVENTS", events("/src/pay01.cbl").c_str(), 1);
  open("/src/pay01.cbl");
  // Drops what was logged so far, so the text found below comes from the verification.
  takeLog();
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  ::unsetenv("ZRNBPV_EVENTS");
  ASSERT_NE(qxlist::listwindow::errorList, nullptr);
  EXPECT_EQ(qxlist::listwindow::errorList->container().eventsFileName, tmp + "/PAY01.EVT");
  EXPECT_EQ(qxlist::listwindow::errorList->container().messageTotal(), 1u);
  EXPECT_NE(takeLog().find("Verification ended; the findings are in the error list."), std::string::npos);
  EXPECT_TRUE(shown.empty());

  ::setenv("ZRNBPV_OUTCOME", "5", 1);
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "COB0165E The COBOL program verifier ended with the unexpected result 5.");
  // VANTQUIET, once seen at a set-up, hides the boxes of the message class.
  ::setenv("VANTQUIET", "1", 1);
  // A document not verified before goes through its set-up now, while VANTQUIET is set; the count
  // staying at 1 shows that outcome 5 raised no second box.
  open("/src/pay02.cbl");
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  ::unsetenv("ZRNBPV_OUTCOME");
  ::unsetenv("VANTQUIET");
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(Verify, AVerifierThatCannotBeLoadedShowsItsBoxAndNoStaleFindings) {
  open("/src/pay01.cbl");
  ::setenv("VANTQUIET", "1", 1);
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);  // the set-up, with the stand-ins on the path
  ::unsetenv("VANTQUIET");
  // An events file under the very name this run will use: it must be gone afterwards, or its old
  // content could pass for new findings.
  std::ofstream(tmp + "/PAY01.EVT") << "left by an earlier run\n";
  // Copied into a string, since the setenv below may invalidate the pointer from getenv. The
  // variable must be set when the test starts.
  const std::string path = getenv("VANT_PLUGIN_PATH");
  ::setenv("VANT_PLUGIN_PATH", (home() + "/none").c_str(), 1);
  // The answer is set beforehand because the box comes up inside the command. It arrives at the
  // responder, not at the MsgInfo presenter.
  boxes->answerMessageBox(corvel::IMessageBox::ok);
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  ::setenv("VANT_PLUGIN_PATH", path.c_str(), 1);
  auto s = boxes->shown();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].title, "Unexpected Error");
  EXPECT_EQ(s[0].text, "Unable to load ZRNBPV.DLL");
  EXPECT_FALSE(fs::exists(tmp + "/PAY01.EVT"));
  ASSERT_NE(qxlist::listwindow::errorList, nullptr);
  EXPECT_EQ(qxlist::listwindow::errorList->container().messageTotal(), 0u);
}

TEST_F(Verify, TheOptionsDialogVerifiesOnlyWhenAskedAndThenStoresTheOptions) {
  open("<SYS1>LIB/QCBLSRC(PAY01)");
  EXPECT_EQ(run("CBLVERIFY CBLOD"), 0);  // set-up and the dialog
  // Without bit 0 this is the dialog and not the default run: "16|SYS1|1184", with the stored
  // record passed in. Only the last line is compared, as the set-up logs a call too.
  EXPECT_EQ(readLines(home() + "/zrnb4cod.log").back(), std::to_string(1 << 4) + "|SYS1|1184");
  EXPECT_FALSE(fs::exists(home() + "/zrnbpv.log"));
  ::setenv("ZRNB4COD_VERIFY", "1", 1);
  EXPECT_EQ(run("CBLVERIFY OCBLOD anything"), 0);
  ::unsetenv("ZRNB4COD_VERIFY");
  EXPECT_EQ(readLines(home() + "/zrnb4cod.log").back(), std::to_string(1 << 10) + "|SYS1|1184");
  EXPECT_EQ(readLines(home() + "/zrnbpv.log").size(), 1u);
  // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
  EXPECT_EQ(stored("ZRNBOPV.INI").substr(1160, 4), std::string("\1\0\0\0", 4))
      << "the other variant's command stores the document's record under its own key";
}

// The options may name a file to open after verifying: its directory and name are one file
// name, blanks and all.
TEST_F(Verify, TheFileTheOptionsNameIsOpenedAfterVerifying) {
  // The blank is the point of the test: a name cut there would open home() + "/list", which the
  // last check rules out.
  const std::string dir = home() + "/list dir";
  fs::create_directories(dir);
  std::ofstream(dir + "/PAY01.LST") << "listing\n";
  open("/src/pay01.cbl");
  ::setenv("ZRNB4COD_VERIFY", "1", 1);
  ::setenv("ZRNB4COD_OPEN", (dir + "|PAY01.LST").c_str(), 1);
  EXPECT_EQ(run("CBLVERIFY CBLOD"), 0);
  ::unsetenv("ZRNB4COD_OPEN");
  ::unsetenv("ZRNB4COD_VERIFY");
  EXPECT_EQ(readLines(home() + "/zrnbpv.log").size(), 1u);
  Lines names;
  Document* first = rp->currentDocument;
  Document* d = first;
  // Ends at a null link, on coming back to the first document, or after 20 steps.
  for (int i = 0; d && i < 20; ++i, d = d->next) {
    if (i && d == first) break;
    names.push_back(d->name ? d->name : "");
  }
  EXPECT_NE(std::find(names.begin(), names.end(), dir + "/PAY01.LST"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), home() + "/list"), names.end());
}

TEST_F(Verify, TheEditorsStopTurnsAnyOutcomeIntoTheStoppedOne) {
  open("/src/pay01.cbl");
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);  // the set-up
  std::remove((home() + "/zrnbpv.log").c_str());
  ::setenv("ZRNBPV_STOP", "1", 1);
  EXPECT_EQ(run("SUBMIT NONE STOP \"Verify\" CBLVERIFY CBLPV"), 0);
  for (int i = 0; i < 5000 && !fs::exists(home() + "/zrnbpv.log"); ++i)
    corvel::testkit::processEvents(1);
  EXPECT_EQ(run("STOP ALL Verify"), 0);
  EXPECT_EQ(lexwaitjobs(10000), 0);
  ::unsetenv("ZRNBPV_STOP");
  EXPECT_EQ(shown, Lines{"COB0175W The verification was stopped."});
}

// Another verification holds the lock: this one waits for it until the editor's STOP.
TEST_F(Verify, TheStopEndsTheWaitForTheLock) {
  open("/src/pay01.cbl");
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);  // the set-up
  std::remove((home() + "/zrnbpv.log").c_str());
  // Taken under the name the glue locks, so the submitted job has to wait.
  auto held = platform::system::NamedLock::tryAcquire("ZRNBPV");
  ASSERT_TRUE(held.held());
  EXPECT_EQ(run("SUBMIT NONE STOP \"Verify\" CBLVERIFY CBLPV"), 0);
  // Gives the job time to reach its wait before the STOP is sent.
  corvel::testkit::processEvents(50);
  EXPECT_EQ(run("STOP ALL Verify"), 0);
  EXPECT_EQ(lexwaitjobs(10000), 0);
  EXPECT_FALSE(fs::exists(home() + "/zrnbpv.log")) << "the verifier did not run";
  EXPECT_EQ(shown, Lines{"COB0175W The verification was stopped."});
  held.release();
  shown.clear();
  EXPECT_EQ(run("CBLVERIFY CBLPV"), 0);
  EXPECT_EQ(readLines(home() + "/zrnbpv.log").size(), 1u) << "the lock is free again";
}

}  // namespace
