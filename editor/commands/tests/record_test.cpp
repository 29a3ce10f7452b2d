// The keystroke recorder and the RECORD command.
#include "command_fixture.h"

#include "commands/keys.h"
#include "commands/record.h"

#include "vant_testing/home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {
using commandtest::CommandTest;

class RecordTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    lexfreekeyrecorder();
    commandhooks.primitive = [](DocView*, int, int) { return 0; };
  }
  void TearDown() override {
    lexfreekeyrecorder();
    commandhooks.primitive = nullptr;
    CommandTest::TearDown();
  }
  static std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  DocView* fresh(std::initializer_list<std::string> ls = {}, const char* name = "test") {
    DocView* v = make(ls, name);
    logLines();
    return v;
  }
  std::string onlyMessage() {
    auto log = logLines();
    return log.empty() ? "" : log[0];
  }
};

TEST_F(RecordTest, TypedAndNamedKeysBecomeStatements) {
  DocView* v = fresh({"text"});
  ASSERT_EQ(qlqli(v, "RECORD ON"), 0);
  ASSERT_NE(rp->keyRecorder, nullptr);
  std::string path = rp->keyRecorder->fileName();
  EXPECT_EQ(path.substr(path.size() - 10), "/RECORD.QL");
  ASSERT_TRUE(v->entryFlags & 0x40);  // insert mode
  for (int key : {int('a'), int('b'), int('"'), keynumber("DOWN", 0), keynumber("PGUP", 0)})
    keyaction(v, key);
  ASSERT_EQ(qlqli(v, "RECORD OFF"), 0);

  auto lines = fileLines(path);
  ASSERT_EQ(lines.size(), 7u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[static_cast<size_t>(i)].substr(0, 2), "/*") << i;
    EXPECT_EQ(lines[static_cast<size_t>(i)].substr(lines[static_cast<size_t>(i)].size() - 2), "*/") << i;
  }
  EXPECT_EQ(lines[0], lines[3]);
  EXPECT_EQ(lines[4], "\"PRIMITIVE INSERTCHAR 'ab\"\"'\"");
  EXPECT_EQ(lines[5], "\"PRIMITIVE cursordown\"");
  EXPECT_EQ(lines[6], "/* no action assigned to 310 */");
  EXPECT_TRUE(logLines().empty());
}

TEST_F(RecordTest, AssignedKeysCommandsAndReplaceMode) {
  DocView* v = fresh({"text"});
  int f5 = keynumber("F5", 0), f6 = keynumber("F6", 0), f7 = keynumber("F7", 0),
      f8 = keynumber("F8", 0);
  ASSERT_EQ(lexseta(v, f5, "PRIMITIVE CURSORUP", 0, 0), 0);
  ASSERT_EQ(lexseta(v, f6, "NEXT", 0, 0), 0);
  ASSERT_EQ(lexseta(v, f7, "record off", 0, 0), 0);
  ASSERT_EQ(lexseta(v, f8, "PRIMITIVE INSERTCHAR X41", 0, 0), 0);
  v->entryFlags &= ~0x40;  // replace mode
  ASSERT_EQ(qlqli(v, "RECORD ON"), 0);
  std::string path = rp->keyRecorder->fileName();
  keyaction(v, 'x');
  keyaction(v, f5);
  keyaction(v, f6);
  keyaction(v, f8);
  keyaction(v, keynumber("F9", 0));  // a named key that does nothing unassigned
  std::string longTyping(250, 'y');
  for (char c : longTyping) keyaction(v, c);
  keyaction(v, f7);  // RECORD OFF through its key: not recorded itself
  EXPECT_FALSE(rp->keyRecorder->isRecording());

  auto lines = fileLines(path);
  ASSERT_GE(lines.size(), 10u);
  std::vector<std::string> body(lines.begin() + 4, lines.end());
  ASSERT_EQ(body.size(), 7u);
  EXPECT_EQ(body[0], "\"PRIMITIVE REPLACECHAR 'x'\"");
  EXPECT_EQ(body[1], "\"PRIMITIVE CURSORUP\"");
  EXPECT_EQ(body[2], "\"qli NEXT\"");
  // A key that types a character of its own records that character.
  EXPECT_EQ(body[3], "\"PRIMITIVE INSERTCHAR A\"");
  EXPECT_EQ(body[4], "/* no action assigned to " + std::to_string(keynumber("F9", 0)) + " */");
  // A typing line ends before a further character once it is longer than 240 characters.
  std::string head = "\"PRIMITIVE REPLACECHAR '";
  ASSERT_EQ(body[5].substr(0, head.size()), head);
  EXPECT_EQ(body[5], head + std::string(217, 'y') + "'\"");
  EXPECT_EQ(body[6], head + std::string(33, 'y') + "'\"");

  // RECORD CONTINUE appends.
  ASSERT_EQ(qlqli(v, "RECORD CONTINUE"), 0);
  keyaction(v, f6);
  ASSERT_EQ(qlqli(v, "RECORD INVERSE"), 0);
  auto after = fileLines(path);
  ASSERT_EQ(after.size(), lines.size() + 1);
  EXPECT_EQ(after.back(), "\"qli NEXT\"");
}

TEST_F(RecordTest, RecordCommandResults) {
  DocView* v = fresh({"text"});
  struct Step {
    const char* line;
    int rc;
    std::string message;
  } steps[] = {
      {"RECORD", -24, msg(523)},
      {"RECORD   ", -24, msg(523)},
      {"RECORD FOO", -24, msg(6, {"FOO", "RECORD"})},
      {"RECORD OFF", 0, ""},
      {"RECORD INVERSE", 0, ""},
      {"RECORD CONTINUE", -23, msg(558)},
      {"RECORD PLAY", -25, msg(557)},
      {"RECORD on extra words", 0, ""},
      {"RECORD ON", -22, msg(559, {"ON"})},
      {"RECORD PLAY", -22, msg(559, {"PLAY"})},
      {"RECORD CONTINUE", -22, msg(559, {"CONTINUE"})},
      {"RECORD OFF", 0, ""},
      {"RECORD OFF", -20, msg(560, {"OFF"})},
      {"RECORD CONTINUE", 0, ""},
      {"RECORD INVERSE", 0, ""},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(qlqli(v, s.line), s.rc) << s.line;
    auto log = logLines();
    if (s.message.empty()) {
      EXPECT_TRUE(log.empty()) << s.line;
    } else {
      ASSERT_FALSE(log.empty()) << s.line;
      EXPECT_EQ(log[0], s.message) << s.line;
    }
  }
  // PLAY runs the recording as a macro; once its file is gone, PLAY fails with the file's name.
  std::string path = rp->keyRecorder->fileName();
  EXPECT_EQ(qlqli(nullptr, "RECORD PLAY"), 0);
  EXPECT_TRUE(logLines().empty());
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(qlqli(nullptr, "RECORD PLAY"), -21);
  auto log = logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], msg(1, {path}));
  EXPECT_EQ(log[1], msg(4, {path}));
}

TEST_F(RecordTest, TheRecordingDocumentGrowsAndItsOwnKeysAreNotRecorded) {
  DocView* v = fresh({"text"});
  DocView* r = fresh({"old content", "more"}, "RECORD.QL");
  KeyRecorder* rec = lexkeyrecorder();
  ASSERT_NE(rec, nullptr);
  rec->setView(r->document);
  ASSERT_EQ(qlqli(v, "RECORD ON"), 0);
  auto shown = editortest::lines(r->document);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].substr(0, 2), "/*");
  EXPECT_TRUE(r->viewFlags & VIEW_READONLY);
  keyaction(v, keynumber("UP", 0));
  keyaction(r, keynumber("DOWN", 0));  // in the recording's own view: not recorded
  shown = editortest::lines(r->document);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[4], "\"PRIMITIVE cursorup\"");
  EXPECT_EQ(r->currentElement, editortest::elementAt(r->document, 5));
  EXPECT_TRUE(r->viewFlags & VIEW_READONLY);
  rec->stop();
  EXPECT_FALSE(r->viewFlags & VIEW_READONLY);
  logLines();
}

// With no private temporary directory (the toolset's own is a planted link) and no macro log,
// the recorder has no file, rather than one in "/".
TEST_F(RecordTest, NoTemporaryDirectoryGivesNoRecordingFile) {
  const std::string state = vant::testing::homeDir() + "/refused-state";
  std::filesystem::remove_all(state);
  std::filesystem::create_directories(state + "/vant");
  std::filesystem::create_symlink("/", state + "/vant/tmp");
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* n : {"EDITORTMPDIR", "TMPDIR", "XDG_STATE_HOME"}) {
    const char* v = std::getenv(n);
    saved[n] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  ::unsetenv("EDITORTMPDIR");
  ::unsetenv("TMPDIR");
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  char* logName = rp->macroLogName;
  char* logDirectory = rp->macroLogDirectory;
  rp->macroLogName = nullptr;
  rp->macroLogDirectory = nullptr;

  EXPECT_STREQ(lexkeyrecorder()->fileName(), "");

  rp->macroLogName = logName;
  rp->macroLogDirectory = logDirectory;
  for (const auto& [n, v] : saved)
    if (v)
      ::setenv(n.c_str(), v->c_str(), 1);
    else
      ::unsetenv(n.c_str());
  logLines();
}

// The recording file lies beside the macro log, which may be in a directory others can write:
// a link or a pipe planted under its name is refused, and what it names keeps its content.
TEST_F(RecordTest, APlantedLinkOrPipeIsNotWrittenThrough) {
  const std::string dir = vant::testing::homeDir() + "/planted-record";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "keep\n";
  char* logDirectory = rp->macroLogDirectory;
  rp->macroLogDirectory = lexstrdup(dir.c_str());
  for (bool pipe : {false, true}) {
    std::filesystem::remove(dir + "/RECORD.QL");
    if (pipe)
      ASSERT_EQ(::mkfifo((dir + "/RECORD.QL").c_str(), 0600), 0);
    else
      std::filesystem::create_symlink(victim, dir + "/RECORD.QL");
    lexfreekeyrecorder();
    DocView* v = fresh({"text"});
    ASSERT_EQ(qlqli(v, "RECORD ON"), 0) << pipe;
    keyaction(v, int('a'));
    qlqli(v, "RECORD OFF");
    EXPECT_EQ(fileLines(victim), std::vector<std::string>{"keep"}) << pipe;
    EXPECT_EQ(pipe, std::filesystem::is_fifo(std::filesystem::symlink_status(dir + "/RECORD.QL")));
    EXPECT_EQ(!pipe, std::filesystem::is_symlink(std::filesystem::symlink_status(dir + "/RECORD.QL")));
    logLines();
  }
  std::free(rp->macroLogDirectory);
  rp->macroLogDirectory = logDirectory;
}

}  // namespace
