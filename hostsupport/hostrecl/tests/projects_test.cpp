// Project lists through QPKWPAPI and names from the server's character set.
#include "hostrecl/hostrecl.h"

#include "hostrecl_internal.h"

#include "host_fixture.h"

#include <sys/stat.h>

using namespace hosttest;

namespace {
// Each TEST_F gets a fresh fixture, with its own block and the same six entries saved on SYS1. The
// tests check both sides of a call: the return code and data the caller receives, and the input
// bytes logged for the host program that was called.
class Projects : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The entries form one tree: two projects, one group DEV under PAYROLL, and three parts under
    // DEV. The counts and names expected from the lists follow from this table. PAY02 has an empty
    // last field so that the *BLANK filter has something to find.
    for (const host::ProjectEntry& e : std::vector<host::ProjectEntry>{{"PAYROLL", "", "", "APP"},
                                                                       {"STOCK", "", "", "APP"},
                                                                       {"PAYROLL", "DEV", "", "GRP"},
                                                                       {"PAYROLL", "DEV", "PAY01", "RPG"},
                                                                       {"PAYROLL", "DEV", "PAY02", ""},
                                                                       {"PAYROLL", "DEV", "PAY03", "CBL"}})
      ASSERT_TRUE(host::saveProjectEntry("SYS1", e));
  }
  // The receiving area starts with its own size, 2000, as a native four-byte integer. QPKWPRJL
  // gets no separate size argument, so a test that replaces this buffer must set those bytes
  // again.
  std::vector<unsigned char> block = [] {
    std::vector<unsigned char> b(2000, 0);
    std::int32_t size = 2000;
    std::memcpy(b.data(), &size, 4);
    return b;
  }();
  // Needs at least one logged QPKWPAPI call, because back() on an empty list is undefined.
  std::vector<unsigned char> lastBlock() { return bytesOf(calls("SYS1", "*LIBL/QPKWPAPI").back().input); }
};
}  // namespace

TEST_F(Projects, RequestsAndLists) {
  EXPECT_EQ(QPKWPRJL(nullptr, nullptr, nullptr, "", "", "", "", "*USE", nullptr, block.data()), 0);
  // The first list adds both product libraries.
  auto libl = calls("SYS1", "*LIBL/QLICHGLL");
  // Asserted before indexing. The count must still be 2 after the second list below, which shows
  // that the libraries are added once and not per call.
  ASSERT_EQ(libl.size(), 2u);
  // The input is made of 11-byte slots. The first call has QVANT in the slot at 11, the second has
  // QKVD in the next one at 22.
  EXPECT_EQ(slice(bytesOf(libl[0].input), 11, 11), ebcdic("QVANT      "));
  EXPECT_EQ(slice(bytesOf(libl[1].input), 22, 11), ebcdic("QKVD       "));
  auto b = lastBlock();
  // The request code is the first two bytes, high byte first. With *USE as the eighth argument it
  // is 24; the same call with an empty string there sends 21.
  EXPECT_EQ(slice(b, 0, 2), raw({0, 24}));
  // Raw bytes keep this check independent of the ebcdic helper. 0x40 is the EBCDIC blank that pads
  // the name to ten bytes.
  EXPECT_EQ(slice(b, 40, 10), raw({0xD8, 0xC2, 0xC5, 0xD4, 0xD7, 0xD9, 0xD6, 0xD1, 0xE2, 0x40}));
  EXPECT_EQ(slice(b, 30, 10), raw({0xD8, 0xE4, 0xE2, 0xD9, 0xE2, 0xE8, 0xE2, 0x40, 0x40, 0x40}));
  // The two parts fill the area without a gap: 356 for the request block and 28316 after it make
  // 28672.
  EXPECT_EQ(calls("SYS1", "*LIBL/QPKWPAPI").back().descriptor, "28672,2;0*356*3;356*28316*3");
  // The answer has the number of entries at 12 and the length of one entry at 16, with the first
  // entry at 32. Two projects of 64 bytes therefore take up 32 to 159.
  EXPECT_EQ(i32At(block.data(), 12), 2);
  EXPECT_EQ(i32At(block.data(), 16), 64);
  // An entry is two fields of 32, blank padded: 7 + 25 for the name and 3 + 29 for the type.
  EXPECT_EQ(slice(block, 32, 64), "PAYROLL" + std::string(25, ' ') + "APP" + std::string(29, ' '));
  EXPECT_EQ(QPKWPRJL(nullptr, nullptr, nullptr, "", "", "", "", "", nullptr, block.data()), 0);
  EXPECT_EQ(slice(lastBlock(), 0, 2), raw({0, 21}));
  EXPECT_EQ(calls("SYS1", "*LIBL/QLICHGLL").size(), 2u);

  EXPECT_EQ(QPKWPRJL("PAYROLL", nullptr, nullptr, "", "*GRP", "", "", "", nullptr, block.data()), 0);
  b = lastBlock();
  EXPECT_EQ(slice(b, 0, 2), raw({0, 22}));
  EXPECT_EQ(slice(b, 40, 10), ebcdic("QBEMGROUPS"));
  // The project that limits the list travels in EBCDIC at 136, padded to 32 bytes.
  EXPECT_EQ(slice(b, 136, 32), ebcdic("PAYROLL" + std::string(25, ' ')));
  EXPECT_EQ(slice(block, 32, 3), "DEV");

  EXPECT_EQ(QPKWPRJL("PAYROLL", "DEV", nullptr, "PARL0100", "*PART", "", "", "", nullptr, block.data()), 0);
  b = lastBlock();
  EXPECT_EQ(slice(b, 0, 2), raw({0, 23}));
  EXPECT_EQ(slice(b, 40, 10), ebcdic("QBEMPARTS "));
  EXPECT_EQ(slice(b, 235, 10), raw({0x5C, 0xC4, 0xC6, 0xE3, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40}));
  EXPECT_EQ(i32At(block.data(), 12), 3);
  // Part entries are 10 bytes long here, not 64, so the three names lie side by side in the 30
  // bytes from 32.
  EXPECT_EQ(i32At(block.data(), 16), 10);
  EXPECT_EQ(slice(block, 32, 30), "PAY01     PAY02     PAY03     ");
  // *BLANK selects parts whose type is empty, while an empty string in the same place, as above,
  // selects all three.
  EXPECT_EQ(QPKWPRJL("PAYROLL", "DEV", nullptr, "PARL0100", "*PART", "*BLANK", "", "", nullptr, block.data()), 0);
  EXPECT_EQ(i32At(block.data(), 12), 1);
  EXPECT_EQ(slice(block, 32, 10), "PAY02     ");
  EXPECT_EQ(QPKWPRJL("PAYROLL", "DEV", nullptr, "PARL0100", "*PART", "CBL", "", "", nullptr, block.data()), 0);
  EXPECT_EQ(slice(block, 32, 10), "PAY03     ");
  // An unknown list type and a project without entries have different codes, 41 and 17.
  EXPECT_EQ(QPKWPRJL(nullptr, nullptr, nullptr, "", "*XYZ", "", "", "", nullptr, block.data()), 41);
  EXPECT_EQ(QPKWPRJL("NOSUCH", nullptr, nullptr, "", "*GRP", "", "", "", nullptr, block.data()), 17);
}

TEST_F(Projects, FailedListsAndTheirErrorCode) {
  // An answer without the mark: 19, after the sound of type 11.
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWPAPI", 21, 0));
  // The fault is bound to request 21, so the eighth argument must stay empty here; *USE would send
  // 24 and miss it.
  EXPECT_EQ(QPKWPRJL(nullptr, nullptr, nullptr, "", "", "", "", "", nullptr, block.data()), 19);
  ASSERT_TRUE(host::clearFaults("SYS1"));
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWPAPI", 21, 1, "CPF9810"));
  // The caller's error area: two four-byte counts, then text from offset 8, 128 bytes in all. The
  // caller sets provided, and the call fills in the rest up to that limit.
  struct {
    std::int32_t provided, available;
    char rest[120];
  } e;
  // The three sizes hold the counts alone (8), the counts with the message id and its zero byte (8
  // + 7 + 1 = 16), and 14 bytes of message data besides (30).
  for (std::int32_t provided : {8, 16, 30}) {
    // The filler makes a write past the provided length visible, and shows at size 8 that no id
    // was stored.
    std::memset(&e, 'g', sizeof e);
    e.provided = provided;
    EXPECT_EQ(QPKWPRJL(nullptr, nullptr, nullptr, "", "", "", "", "", &e, block.data()), 15) << provided;
    // The available length tells how much there was to return, so it exceeds 16 even when fewer
    // bytes were provided.
    EXPECT_GT(e.available, 16) << provided;
    auto* bytes = reinterpret_cast<unsigned char*>(&e);
    for (std::size_t i = static_cast<std::size_t>(provided); i < sizeof e; ++i)
      ASSERT_EQ(bytes[i], 'g') << provided << " at " << i;
    if (provided >= 16) {
      EXPECT_EQ(std::string(e.rest, 7), "CPF9810");
      EXPECT_EQ(e.rest[7], '\0');
    } else {
      EXPECT_EQ(std::string(e.rest, 7), "ggggggg");
    }
  }
  // The struct still holds the last pass, with 30 bytes provided. The message data starts at
  // offset 16, which is rest + 8.
  EXPECT_EQ(std::string(e.rest + 8, 8), "QPKWPAPI");
}

TEST_F(Projects, NamesFromTheServersCharacterSet) {
  char name[8] = {'\xC1', '\xC2', '\xC3', 0};
  // The conversion works in place on a zero-terminated name: C1 C2 C3 in EBCDIC become ABC.
  EXPECT_EQ(PkwSpecialCharsXlate(name, 0), 0);
  EXPECT_STREQ(name, "ABC");
  std::string file = cacheRoot + "/SYS12C2/CCSID.SRV";
  char again[8] = {'\xC1', 0};
  host::clearCallLog("SYS1");
  EXPECT_EQ(PkwSpecialCharsXlate(again, 0x10), 0);
  // The buffer was already converted by the first call, so its text means nothing now. The return
  // code and the number of host calls are what count.
  EXPECT_EQ(PkwSpecialCharsXlate(again, 0x10), 0);
  EXPECT_EQ(host::callCount("SYS1", "CCSID"), 1u);  // the second answers from CCSID.SRV
  std::ifstream in(file);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  // The file holds the bare decimal number, with no line end.
  EXPECT_EQ(kept, "37");
  // The cached CCSID answers without the host.
  configure("SYS1", [](host::ServerConfig& c) { c.reachable = false; });
  char third[8] = {'\xC4', 0};
  EXPECT_EQ(PkwSpecialCharsXlate(third, 0x10), 0);
  EXPECT_STREQ(third, "D");
  // 0x90 is 0x10 with 0x80 added, which asks for a fresh value. The host is unreachable, so the
  // call fails although the cache holds 37.
  EXPECT_EQ(PkwSpecialCharsXlate(third, 0x90), 4);
  // A cached value that is not a CCSID with tables is not used.
  std::ofstream(file) << "99999";
  EXPECT_EQ(PkwSpecialCharsXlate(third, 0x10), 45);
}

TEST_F(Projects, RecordLengthOfAFile) {
  ASSERT_TRUE(host::createLibrary("SYS1", "MYLIB"));
  host::FileDescription src, data;
  data.attribute = "PF";
  data.recordLength = 50;
  ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "QRPGSRC", src));
  ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "DATA", data));
  // QVANT must be in the job's list already: this call adds nothing.
  ASSERT_EQ(AddProdLibraryList("QVANT", 1, nullptr, nullptr), 0);
  host::clearCallLog("SYS1");
  // Starting from -1 shows that the call stores the length itself.
  std::int32_t length = -1;
  EXPECT_EQ(GetRecordLength(&length, "QRPGSRC", "MYLIB", "M1"), 0);
  // QRPGSRC was created with the default description and answers 80; DATA answers the 50 set
  // above.
  EXPECT_EQ(length, 80);
  auto log = programCalls("SYS1");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].name, "*LIBL/QPKWSAPI");
  // The request block of 356 bytes and a 10-byte part make up 366.
  EXPECT_EQ(log[0].descriptor, "366,2;0*356*3;356*10*3");
  EXPECT_EQ(slice(bytesOf(log[0].input), 0, 2), raw({0, 20}));
  EXPECT_EQ(GetRecordLength(&length, "DATA", "MYLIB", "DATA"), 0);
  EXPECT_EQ(length, 50);
  EXPECT_EQ(GetRecordLength(&length, "NONE", "MYLIB", "X"), 23);
  // A failed lookup sets the length to 0, so the 50 of the previous call does not linger.
  EXPECT_EQ(length, 0);
}

namespace {
// A missing file also reads as an empty string, so a test for an empty result must check
// separately that the file exists.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
}  // namespace

TEST_F(Projects, BinarySaveAndRestore) {
  ASSERT_TRUE(host::createLibrary("SYS1", "APPLIB"));
  host::FileDescription d;
  d.attribute = "PF";
  d.recordLength = 50;
  ASSERT_TRUE(host::createFile("SYS1", "APPLIB", "DATA", d));
  std::string source = vant::testing::homeDir() + "/every.bin", target = vant::testing::homeDir() + "/back.bin";
  {
    // The content runs through all 256 byte values, among them zero, CR and LF, so a text
    // conversion or an early stop at a zero would show.
    std::string bytes(40000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 256);
    std::ofstream(source, std::ios::binary) << bytes;
  }
  // The calls take a writable buffer, so they get this copy while source and target keep their
  // values for the comparisons.
  std::string path = source;
  EXPECT_EQ(QPKWSaveBinFile("APPLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 0);
  std::vector<std::string> requests;
  std::vector<std::uint32_t> lengths;
  for (auto& e : calls("SYS1", "*LIBL/QPKWSAPI")) {
    auto b = bytesOf(e.input);
    requests.push_back(std::to_string((b[0] << 8) | b[1]));
    lengths.push_back(be32At(b, 4));
    if (requests.back() == "9") {
      EXPECT_EQ(be32At(b, 104), 50u);
      // 0x9C40 is 40000, the size of the whole file and not of this piece.
      EXPECT_EQ(slice(b, 8, 4), raw({0, 0, 0x9C, 0x40}));
    }
  }
  EXPECT_EQ(requests, (std::vector<std::string>{"20", "8", "9"}));
  // The first piece is 566 whole records of 50, or 28300 bytes. The remaining 11700 go with one
  // byte more, so the lengths add up to 40001.
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{10, 28300, 11701}));
  host::clearCallLog("SYS1");
  path = target;
  EXPECT_EQ(QPKWRestoreBinFile("APPLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 0);
  auto pieces = calls("SYS1", "*LIBL/QPKWSAPI");
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(bytesOf(pieces[0].input)[1], 12);
  EXPECT_EQ(bytesOf(pieces[1].input)[1], 13);
  // The byte-for-byte match shows that the extra byte sent by the save does not come back.
  EXPECT_EQ(readFile(target), readFile(source));

  // A failed restore leaves the file as it was and no backup beside it.
  std::ofstream(target, std::ios::binary) << "one\r\ntwo\r\n";
  std::ofstream(vant::testing::homeDir() + "/BACKUPKX.bin") << "mine";
  // Request 13 fetches the second piece, so the restore fails after the first one has already
  // arrived.
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWSAPI", 13, 4));
  EXPECT_EQ(QPKWRestoreBinFile("APPLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 25);
  EXPECT_EQ(readFile(target), "one\r\ntwo\r\n");
  EXPECT_EQ(readFile(vant::testing::homeDir() + "/BACKUPKX.bin"), "mine");
  // rfind with position 0 tests for a prefix. The hyphen keeps the test's own BACKUPKX.bin from
  // matching.
  for (const auto& e : std::filesystem::directory_iterator(vant::testing::homeDir()))
    EXPECT_EQ(e.path().filename().string().rfind("BACKUPKX-", 0), std::string::npos) << e.path();
}

TEST(ReclFiles, OpenReadWriteCopy) {
  std::string dir = vant::testing::homeDir() + "/files";
  std::filesystem::create_directories(dir);
  std::string a = dir + "/a.txt", b = dir + "/b.txt";
  std::intptr_t h = -1;
  EXPECT_EQ(AnyOpen(&h, a.c_str(), 0, 3, 0x80000000u, 0, nullptr), 1002);  // no such file
  // Open mode 2 creates the missing file that mode 3 refused, and mode 1 further down refuses a
  // file that exists. 0xC0000000 joins the two access bits used singly in the other calls.
  ASSERT_EQ(AnyOpen(&h, a.c_str(), 0, 2, 0xC0000000u, 0, nullptr), 0);
  std::int32_t done = 0;
  EXPECT_EQ(AnyWrite(&h, "hello", 5, &done), 0);
  EXPECT_EQ(done, 5);
  AnyClose(&h);
  ASSERT_EQ(AnyOpen(&h, a.c_str(), 0, 3, 0x80000000u, 0, nullptr), 0);
  char buf[16] = {};
  // Asking for 16 bytes of a 5-byte file succeeds, so the caller must go by the returned count.
  EXPECT_EQ(AnyRead(&h, buf, 16, &done), 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(done)), "hello");
  AnyClose(&h);
  EXPECT_EQ(AnyOpen(&h, a.c_str(), 0, 1, 0x40000000u, 0, nullptr), 1110);  // exists already
  EXPECT_EQ(AnyCopy(a.c_str(), b.c_str(), 0), 0);
  std::ifstream in(b);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "hello");
  // With 1 as the last argument an existing target is refused; with 0 it is accepted.
  EXPECT_EQ(AnyCopy(a.c_str(), b.c_str(), 1), 1110);
  EXPECT_EQ(AnyCopy((dir + "/none").c_str(), b.c_str(), 0), 0);
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so the call has to turn it
  // down with 1005 instead of waiting.
  EXPECT_EQ(AnyOpen(&h, (dir + "/fifo").c_str(), 0, 3, 0x80000000u, 0, nullptr), 1005);
  EXPECT_EQ(NotEnoughDiskSpace(a.c_str(), 10), 0);
  // A path in a missing directory counts as not enough space, however few bytes are asked for.
  EXPECT_EQ(NotEnoughDiskSpace((dir + "/nodir/x").c_str(), 10), 1);
}

TEST_F(Projects, AnEmptyBinaryFileComesBackEmpty) {
  ASSERT_TRUE(host::createLibrary("SYS1", "APPLIB"));
  host::FileDescription d;
  d.attribute = "PF";
  d.recordLength = 50;
  ASSERT_TRUE(host::createFile("SYS1", "APPLIB", "DATA", d));
  std::string source = vant::testing::homeDir() + "/empty.bin", target = vant::testing::homeDir() + "/empty.back";
  std::ofstream(source, std::ios::binary).close();
  std::string path = source;
  EXPECT_EQ(QPKWSaveBinFile("APPLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 0);
  path = target;
  EXPECT_EQ(QPKWRestoreBinFile("APPLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 0);
  // readFile returns an empty string for a missing file too, so existence is checked first.
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(readFile(target), "");
}

TEST_F(Projects, ABinarySaveWithoutRecordLengthCreatesTheMemberFirst) {
  ASSERT_TRUE(host::createLibrary("SYS1", "APPLIB"));
  host::FileDescription d;
  d.attribute = "PF";
  d.recordLength = 50;
  ASSERT_TRUE(host::createFile("SYS1", "APPLIB", "DATA", d));
  // Request 20 answers a record length of 0, before and after the creation request.
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWSAPI", 20, 0));
  std::string source = vant::testing::homeDir() + "/k.bin", target = vant::testing::homeDir() + "/k.back";
  std::string bytes(1000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(255 - i % 256);
  std::ofstream(source, std::ios::binary) << bytes;
  host::clearCallLog("SYS1");
  std::string path = source;
  EXPECT_EQ(QPKWSaveBinFile("APPLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 0);
  std::vector<std::string> seen;
  for (auto& e : calls("SYS1", "*LIBL/QPKWSAPI")) {
    auto b = bytesOf(e.input);
    // Each entry reads request code, data length and the record length at 104.
    seen.push_back(std::to_string((b[0] << 8) | b[1]) + ":" + std::to_string(be32At(b, 4)) + ":" +
                   std::to_string(be32At(b, 104)));
  }
  // The length is asked for, an empty request 8 with 132 creates the member, and the length is
  // asked for again. It is still 0, so the data goes with 144: 6 * 144 = 864 first, then the
  // remaining 136 plus one byte, 137.
  EXPECT_EQ(seen, (std::vector<std::string>{"20:10:0", "8:0:132", "20:10:0", "8:864:144", "9:137:144"}));
  // The restore must run against normal answers, so the fault on request 20 goes first.
  ASSERT_TRUE(host::clearFaults("SYS1"));
  path = target;
  EXPECT_EQ(QPKWRestoreBinFile("APPLIB", "DATA", "DATA", path.data(), "", 0, 0, 0, "", 0), 0);
  EXPECT_EQ(readFile(target), bytes);
}
