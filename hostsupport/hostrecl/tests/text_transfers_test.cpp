// Text save and restore of workstation files to and from source members through QPKWSAPI.
#include "hostrecl/hostrecl.h"

#include "hostrecl_internal.h"

#include "host_fixture.h"
#include "platform/system/codepage.h"

using namespace hosttest;

namespace {
// Reads the raw bytes, so CR, LF and a closing 0x1A stay visible to the comparisons. A missing
// file gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next call opens it. Existing content is replaced.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One logged QPKWSAPI call, split at byte 356 into the fixed request block and the data behind it.
// The length is the one stated in the block at offset 4, kept apart from the size of data so that
// tests can check either.
struct Request {
  unsigned code;
  std::uint32_t length;
  std::vector<unsigned char> block, data;
};

// Tests put a file in dir or records in the member, run save or restore, and compare the logged
// requests, the member and the files on disk.
class TextTransfers : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(host::createLibrary("SYS1", "MYLIB"));
    ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "QRPGSRC", host::FileDescription{}));
    dir = vant::testing::homeDir() + "/text";
    // Leftovers from an earlier test could pass for backups or for existing targets, so the
    // directory starts empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // A test may set another code page and stop early on a failed assertion. The reset belongs
    // here because TearDown still runs then.
    platform::system::setWorkstationCodePage(0);
    HostTest::TearDown();
  }
  std::vector<Request> requests() {
    std::vector<Request> out;
    for (auto& e : calls("SYS1", "*LIBL/QPKWSAPI")) {
      auto b = bytesOf(e.input);
      // The input must hold at least 356 bytes, or the iterators would run past its end.
      Request r{(unsigned(b[0]) << 8) | b[1], be32At(b, 4), {b.begin(), b.begin() + 356}, {}};
      r.data.assign(b.begin() + 356, b.end());
      out.push_back(std::move(r));
    }
    return out;
  }
  // The member's lines as workstation text, trailing blanks removed.
  std::vector<std::string> memberLines(const std::string& member = "M1") {
    std::vector<std::string> out;
    auto rs = host::readMember("SYS1", "MYLIB", "QRPGSRC", member);
    // A member that cannot be read looks the same as an empty one to the caller.
    if (!rs) return out;
    for (auto& r : *rs) {
      std::string t = host::fromHostText(r.data, 37);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      out.push_back(t);
    }
    return out;
  }
  // Replaces the member's records. An ASSERT in here leaves this helper but not the calling test,
  // which goes on with the failure recorded.
  void fillMember(const std::vector<std::string>& lines, const std::string& member = "M1") {
    std::vector<host::SourceRecord> rs;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      char seq[8];
      // Sequence numbers go up by 100: the first line gets 000100, the 1000th gets 100000, still
      // six digits.
      std::snprintf(seq, sizeof seq, "%06zu", (i + 1) * 100);
      rs.push_back({seq, "261227", host::toHostText(lines[i], 37)});
    }
    ASSERT_TRUE(host::writeMember("SYS1", "MYLIB", "QRPGSRC", member, rs));
  }
  std::int32_t save(const std::string& file, std::int32_t flags = 0, const std::string& member = "M1") {
    std::string path = dir + "/" + file;
    return QPKWSaveAsciiFile("MYLIB", "QRPGSRC", member.c_str(), path.data(), "", 0, 0, 0, nullptr, flags);
  }
  // A null option means the default line ends. The member is M1 in each case, matching the
  // defaults of save and fillMember.
  std::int32_t restore(const std::string& file, const char* option = nullptr, std::int32_t flags = 0) {
    std::string path = dir + "/" + file;
    return QPKWRestoreAsciiFile("MYLIB", "QRPGSRC", "M1", path.data(), "", 0, 0, 0, option, flags);
  }
  // The prefix has no hyphen, so a BACKUPKX file written by a test counts too and must be removed
  // before asking.
  bool backupLeft() {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind("BACKUPKX", 0) == 0) return true;
    return false;
  }
  std::string dir;
};
}  // namespace

TEST_F(TextTransfers, SaveSendsRecordEndsAndReplacesTheMember) {
  writeFile(dir + "/ab.txt", "A\r\nB\r\n");
  host::clearCallLog("SYS1");
  EXPECT_EQ(save("ab.txt"), 0);
  std::vector<std::string> names;
  for (auto& e : programCalls("SYS1")) names.push_back(e.name);
  // A text save asks for no record length first: one library list call, then the data.
  EXPECT_EQ(names, (std::vector<std::string>{"*LIBL/QLICHGLL", "*LIBL/QPKWSAPI"}));
  auto rs = requests();
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].code, 6u);
  EXPECT_EQ(rs[0].length, 6u);
  // CR and LF each become FF, so A, CR, LF, B, CR, LF stays six bytes long.
  EXPECT_EQ(slice(rs[0].data, 0, 6), raw({0xC1, 0xFF, 0xFF, 0xC2, 0xFF, 0xFF}));
  EXPECT_EQ(slice(rs[0].block, 8, 4), raw({0, 0, 0, 6}));
  // 356 + 6 = 362: the area is just as long as the block and its data.
  EXPECT_EQ(calls("SYS1", "*LIBL/QPKWSAPI")[0].descriptor, "362,2;0*356*3;356*6*3");
  EXPECT_EQ(memberLines(), (std::vector<std::string>{"A", "B"}));

  // A save replaces what the member held; an empty file is one request of no data.
  writeFile(dir + "/empty.txt", "");
  host::clearCallLog("SYS1");
  EXPECT_EQ(save("empty.txt"), 0);
  rs = requests();
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].code, 6u);
  EXPECT_EQ(rs[0].length, 0u);
  EXPECT_TRUE(memberLines().empty());

  // A last byte 28 goes as FF; CR CR LF is a blank and the record end; the option word at 116.
  writeFile(dir + "/end.txt", "X\r\r\nY\x1c");
  host::clearCallLog("SYS1");
  std::string path = dir + "/end.txt";
  EXPECT_EQ(QPKWSaveAsciiFile("MYLIB", "QRPGSRC", "M1", path.data(), "", 0, 0, 0, "*NONE", 0), 0);
  rs = requests();
  ASSERT_EQ(rs.size(), 1u);
  // Traced byte by byte: X is E7, the lone CR becomes the blank 40, CR LF becomes FF FF, Y is E8,
  // and the final 28 becomes FF.
  EXPECT_EQ(slice(rs[0].data, 0, 6), raw({0xE7, 0x40, 0xFF, 0xFF, 0xE8, 0xFF}));
  EXPECT_EQ(rs[0].length, 6u);
  EXPECT_EQ(slice(rs[0].block, 116, 10), ebcdic("*NONE     "));
  EXPECT_EQ(memberLines(), (std::vector<std::string>{"X", "Y"}));
}

TEST_F(TextTransfers, LongFilesGoInPiecesOfWholeLines) {
  std::string text, line(77, 'L');
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) {
    // The number replaces the first characters of the line, so each line is distinct but still 77
    // long. With CR LF that makes 79 bytes, and 500 * 79 = 39500.
    std::string l = std::to_string(i) + line.substr(std::to_string(i).size());
    lines.push_back(l);
    text += l + "\r\n";
  }
  ASSERT_EQ(text.size(), 39500u);
  writeFile(dir + "/long.txt", text);
  host::clearCallLog("SYS1");
  EXPECT_EQ(save("long.txt"), 0);
  auto rs = requests();
  ASSERT_GE(rs.size(), 3u);
  EXPECT_EQ(rs[0].code, 6u);
  std::uint32_t sent = 0;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    // 17695 is the largest piece seen here. 224 lines take 17696 bytes, so the limit falls between
    // the last CR and its LF.
    EXPECT_LE(rs[i].length, 17695u);
    if (i > 0) {
      // Request 6 opens the member and 7 carries on, so a second 6 would start the member over.
      EXPECT_EQ(rs[i].code, 7u);
    }
    sent += rs[i].length;
  }
  // The first piece ends with the CR of line 224 (one FF), its LF dropped from the next.
  EXPECT_EQ(rs[0].length, 17695u);
  EXPECT_EQ(rs[0].data[17694], 0xFF);
  EXPECT_EQ(rs[0].data[17693], static_cast<unsigned char>(ebcdic("L")[0]));
  EXPECT_EQ(slice(rs[1].data, 0, 3), ebcdic("224"));
  EXPECT_EQ(sent, 39500u - 2);  // the second piece ends between the CR and LF of line 448
  EXPECT_EQ(memberLines(), lines);
  auto records = host::readMember("SYS1", "MYLIB", "QRPGSRC", "M1");
  ASSERT_TRUE(records);
  EXPECT_EQ(records->front().sequence, "000100");
  // 500 lines in steps of 100 end at 050000, so the numbering runs on across the pieces.
  EXPECT_EQ(records->back().sequence, "050000");
}

TEST_F(TextTransfers, LinesLongerThanTheRecord) {
  std::string text = std::string(300, 'W') + "\r\n";
  while (text.size() < 20000 - 80) text += std::string(78, 'S') + "\r\n";
  // The loop stops at 302 + 246 * 80 = 19982 bytes, which leaves 18 for the last line, without a
  // line end.
  text += std::string(20000 - text.size(), 'E');
  ASSERT_EQ(text.size(), 20000u);
  writeFile(dir + "/wide.txt", text);
  host::clearCallLog("SYS1");
  EXPECT_EQ(save("wide.txt"), 3003);
  // Without the flag the save stops after the first piece, the one with the line of 300
  // characters.
  EXPECT_EQ(requests().size(), 1u);
  host::clearCallLog("SYS1");
  // The top bit makes the save go on past lines that are too long. It sends both pieces but still
  // returns 3003 to report the cut.
  EXPECT_EQ(save("wide.txt", static_cast<std::int32_t>(0x80000000u)), 3003);
  auto rs = requests();
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[1].code, 7u);
  auto lines = memberLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), std::string(80, 'W'));  // cut to the record
  EXPECT_EQ(lines.back(), std::string(20000 - text.rfind('\n') - 1, 'E'));
}

TEST_F(TextTransfers, RestoreWritesLineEndsAndTheEndMark) {
  fillMember({"A", "B"});
  writeFile(dir + "/x.TXC", "old");
  EXPECT_EQ(restore("x.TXC"), 0);
  auto rs = requests();
  ASSERT_EQ(rs.size(), 1u);
  EXPECT_EQ(rs[0].code, 10u);
  EXPECT_EQ(rs[0].length, 28315u);
  EXPECT_EQ(calls("SYS1", "*LIBL/QPKWSAPI")[0].descriptor, "28672,2;0*356*3;356*28315*2");
  // The record end becomes CR CR LF in this .TXC file, while w.txt below gets CR LF with the same
  // default option. 0x1A takes the place of the last line end.
  EXPECT_EQ(readFile(dir + "/x.TXC"), "A\r\r\nB\x1a");
  EXPECT_FALSE(backupLeft());

  // The same under a workstation page below 900, in both line-end sets.
  platform::system::setWorkstationCodePage(850);
  // The cast gives both list elements one type; a bare nullptr beside a string would not compile.
  for (const char* option : {static_cast<const char*>(nullptr), "*EXT"}) {
    EXPECT_EQ(restore("y.txt", option), 0);
    EXPECT_EQ(readFile(dir + "/y.txt"), "A\r\nB\x1a") << (option ? option : "default");
    EXPECT_FALSE(backupLeft());
  }
  platform::system::setWorkstationCodePage(0);
  EXPECT_EQ(restore("z.txt", "*EXT"), 0);
  EXPECT_EQ(readFile(dir + "/z.txt"), "A\r\nB\x1a");

  // An empty record comes as one blank (two record ends in a row would be one line end).
  fillMember({"one", "", "  three", ""});
  EXPECT_EQ(restore("w.txt"), 0);
  EXPECT_EQ(readFile(dir + "/w.txt"), "one\r\n \r\n  three\r\n \x1a");
  fillMember({});
  writeFile(dir + "/v.txt", "one\r\n\r\n  three\r\n");
  EXPECT_EQ(save("v.txt"), 0);
  // memberLines strips trailing blanks, so the empty line reads as empty whether the host stored
  // nothing or blanks.
  EXPECT_EQ(memberLines(), (std::vector<std::string>{"one", "", "  three"}));
}

TEST_F(TextTransfers, LargeRestoresComeInPiecesAndRollBack) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1000; ++i) lines.push_back(std::to_string(i) + std::string(60 - std::to_string(i).size(), 'R'));
  fillMember(lines);
  EXPECT_EQ(restore("all.txt"), 0);
  auto rs = requests();
  // The 60000 characters alone exceed two answers of 28315 bytes, so at least three requests are
  // needed.
  ASSERT_GE(rs.size(), 3u);
  EXPECT_EQ(rs[1].code, 11u);
  std::string expect;
  for (std::size_t i = 0; i < lines.size(); ++i) expect += lines[i] + (i + 1 < lines.size() ? "\r\n" : "\x1a");
  EXPECT_EQ(readFile(dir + "/all.txt"), expect);

  // A failure on a later piece leaves the file as it was and no backup.
  writeFile(dir + "/notes.txt", "one\r\ntwo\r\n");
  writeFile(dir + "/BACKUPKX.txt", "mine");
  // The fault hits request 11 and not 10, so one piece has already been received when the restore
  // fails.
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWSAPI", 11, 4));
  EXPECT_EQ(restore("notes.txt"), 25);
  EXPECT_EQ(readFile(dir + "/notes.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(readFile(dir + "/BACKUPKX.txt"), "mine");
  // The test's own file would match the prefix in backupLeft, so it goes first.
  std::filesystem::remove(dir + "/BACKUPKX.txt");
  EXPECT_FALSE(backupLeft());
  // A file that did not exist is not left behind.
  EXPECT_EQ(restore("new.txt"), 25);
  EXPECT_FALSE(std::filesystem::exists(dir + "/new.txt"));
}

TEST_F(TextTransfers, TheCachedCopy) {
  // A copy of fewer than 32 bytes counts as none.
  std::string first = std::string(40, 'F') + "\r\nC2\r\n", second = std::string(40, 'S') + "\r\n";
  writeFile(dir + "/c.txt", first);
  EXPECT_EQ(save("c.txt", 0x10), 0);
  std::string copy;
  // The copy is searched for by name, so the test does not depend on the directory layout under
  // the cache.
  for (const auto& e : std::filesystem::recursive_directory_iterator(cacheRoot))
    if (e.path().filename() == "COPY.SRV") copy = e.path().string();
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(readFile(copy), first);
  // A save reaches the host even with a copy, then refreshes it.
  writeFile(dir + "/c.txt", second);
  host::clearCallLog("SYS1");
  EXPECT_EQ(save("c.txt", 0x10), 0);
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(memberLines(), (std::vector<std::string>{std::string(40, 'S')}));
  EXPECT_EQ(readFile(copy), second);
  // A restore takes the copy without the host, unless asked to refresh.
  host::clearCallLog("SYS1");
  EXPECT_EQ(restore("d.txt", nullptr, 0x10), 0);
  // The copy is returned as it was saved, with CR LF at the end. The refreshed restore below ends
  // in 0x1A instead, which shows that its text came from the host.
  EXPECT_EQ(readFile(dir + "/d.txt"), second);
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(restore("d.txt", nullptr, 0x90), 0);
  EXPECT_EQ(readFile(dir + "/d.txt"), std::string(40, 'S') + "\x1a");
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(TextTransfers, AHostThatSaysMoreButSendsNothingEndsTheRestore) {
  // Status 6 (more follows) with no data, piece after piece: the restore must not go on forever.
  fillMember({"A"});
  host::FileDescription d;
  d.attribute = "PF";
  d.recordLength = 10;
  ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "DATA", d));
  ASSERT_TRUE(host::writeDataMember("SYS1", "MYLIB", "DATA", "DATA", "0123456789", false));
  writeFile(dir + "/t.txt", "kept\r\n");
  writeFile(dir + "/b.bin", "kept");
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWSAPI", 11, 6));
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWSAPI", 13, 6));
  // The first requests, 10 for text and 12 for binary, answer status 6 as well, so neither restore
  // ever sees a final piece.
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWSAPI", 10, 6));
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWSAPI", 12, 6));
  // The restore gives up with 9, and the old content must be back in place, as after any other
  // failed restore here.
  EXPECT_EQ(restore("t.txt"), 9);
  EXPECT_EQ(readFile(dir + "/t.txt"), "kept\r\n");
  std::string path = dir + "/b.bin";
  EXPECT_EQ(QPKWRestoreBinFile("MYLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 9);
  EXPECT_EQ(readFile(path), "kept");
  EXPECT_FALSE(backupLeft());
}
