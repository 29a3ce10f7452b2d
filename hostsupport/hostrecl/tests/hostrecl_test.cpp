// hostrecl against the emulated host's record-access programs.
#include "hostrecl/hostrecl.h"

#include "hostrecl_internal.h"

#include "host_fixture.h"

using namespace hosttest;

namespace {
// Records the frequency and duration of each tone played while the object lives. The installed
// player captures this, so the object must stay where it was built, and the destructor puts an
// empty player in place before that pointer dangles.
struct Tones {
  std::vector<std::pair<int, int>> played;
  Tones() {
    hostapi::setTonePlayer([this](int f, int ms) { played.emplace_back(f, ms); });
  }
  ~Tones() { hostapi::setTonePlayer({}); }
};
// Joins the tones of several sound types in the order given, so that one flat list can be compared
// with what Tones recorded, even where one call makes two sounds.
std::vector<std::pair<int, int>> tones(std::initializer_list<int> types) {
  std::vector<std::pair<int, int>> out;
  for (int t : types) {
    auto v = hostapi::tonesOf(t);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}
// Sounds are switched by the presence of the file SOUNDON in the directory MELKDIR names. Turning
// them off removes just that file; the directory and the environment variable stay set for the
// rest of the process.
void soundsOn(bool on) {
  std::string dir = vant::testing::homeDir() + "/sounds";
  std::filesystem::create_directories(dir);
  ::setenv("MELKDIR", dir.c_str(), 1);
  if (on) std::ofstream(dir + "/SOUNDON") << "";
  else std::filesystem::remove(dir + "/SOUNDON");
}

// A list block of `size` bytes.
std::vector<unsigned char> listBlock(std::int32_t size) {
  std::vector<unsigned char> b(static_cast<std::size_t>(size), 0);
  // The first four bytes tell the called function how large the block is, in the machine's own
  // byte order. A block that starts with 0 or a wrong size would misstate its room.
  std::memcpy(b.data(), &size, 4);
  return b;
}
// Entries start at offset 32, behind the block's header. In that header the tests read the used
// bytes at 4, the entry count at 12 and the entry length at 16.
std::string data(const std::vector<unsigned char>& b, std::size_t n) { return slice(b, 32, n); }

// The three field lengths add up to 7 + 30 + 5 = 42, the record length that SetUp gives CUSTFILE.
// Changing a field here means changing that number and the expectations on field count, order and
// values in the tests below.
const char* kCustomer =
    "text Customers\n"
    "format R1\n"
    "text Customer record\n"
    "field CUSTNO\ntype 2\ndigits 7\nlength 7\nsecond CUSTNUMBER\ntext Customer number\n"
    "field NAME\ntype 4\nlength 30\nheading1 Name\n"
    "field QTY\ntype 3\ndigits 9\ndecimals 2\nlength 5\nheading1 Quantity\nheading2 Ordered\n"
    "text Quantity ordered\nvalue 49 12345|678\nvalue 50 1\nchar 243 128\n"
    "key CUSTNO\n";

// Gives each test a host SYS1 with the file CUSTFILE in MYLIB, described by kCustomer. Tests that
// need another shape describe the file again or create a second one.
class Recl : public HostTest {
 protected:
  // The order matters: the base fixture comes first, then the library, the file in it and the
  // file's description. HostCCSID is a global that other code also sets, so it is put back to 37
  // for each test.
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(host::createLibrary("SYS1", "MYLIB"));
    host::FileDescription d;
    d.attribute = "PF";
    d.recordLength = 42;
    ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "CUSTFILE", d));
    ASSERT_TRUE(host::describeFile("SYS1", "MYLIB", "CUSTFILE", kCustomer));
    configure("SYS1", [](host::ServerConfig& c) { c.initialLibraryList.user = {"QTEMP", "MYLIB"}; });
    HostCCSID = 37;
  }
};
}  // namespace

TEST(ReclBlock, SetRmtParmsFillsItsFields) {
  HostCCSID = 37;
  // The 0xAA fill makes untouched bytes visible: a field that still reads 0xAA after the call was
  // left alone, while one that was cleared reads 0.
  std::vector<unsigned char> b(356, 0xAA);
  ASSERT_EQ(SetRmtParms(b.data(), 4, "CUSTFILE  ", "MYLIB     ", 28316, 0, nullptr, nullptr,
                        nullptr, nullptr, 0, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(slice(b, 0, 4), raw({0, 4, 0xAA, 0xAA}));
  // The length is stored high byte first: 28316 is 0x6E9C.
  EXPECT_EQ(slice(b, 4, 4), raw({0, 0, 0x6E, 0x9C}));
  EXPECT_EQ(slice(b, 8, 4), raw({0xAA, 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(slice(b, 16, 4), raw({0xE5, 0xF3, 0xD9, 0xF6}));
  // The library lands at offset 30 and the file at 40, the reverse of their order in the argument
  // list.
  EXPECT_EQ(slice(b, 30, 10), raw({0xD4, 0xE8, 0xD3, 0xC9, 0xC2, 0x40, 0x40, 0x40, 0x40, 0x40}));
  EXPECT_EQ(slice(b, 40, 10), raw({0xC3, 0xE4, 0xE2, 0xE3, 0xC6, 0xC9, 0xD3, 0xC5, 0x40, 0x40}));
  EXPECT_EQ(slice(b, 104, 4), raw({0, 0, 0, 0}));
  EXPECT_EQ(slice(b, 20, 10), std::string(10, '\xAA'));  // a null text leaves its field
  // The same block is used again on purpose. The field at 50 still holds 0xAA from the first call,
  // where its text was null, so the zeros checked next can come from the empty text alone.
  ASSERT_EQ(SetRmtParms(b.data(), 4, nullptr, nullptr, 0, 0x80841E00u, "", nullptr, nullptr,
                        nullptr, 0, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(slice(b, 50, 10), std::string(10, '\0'));  // an empty one gives zeros
  // Unlike the length, the size hint is stored as it is passed, so callers swap it first, as the
  // saves do with HCXR_Swap_U4_Bytes. 0x80841E00 lies in memory as 00 1E 84 80, which reads as
  // 2000000 with the high byte first.
  EXPECT_EQ(slice(b, 8, 4), raw({0x00, 0x1E, 0x84, 0x80}));
}

TEST(ReclBlock, CodeMappingsAndTheirSounds) {
  Tones t;
  soundsOn(true);
  struct Status {
    std::uint16_t status, result;
  };
  // Pairs of host status and expected result. Most statuses get a code of their own, 3003 and the
  // 31xx values pass through unchanged, and 2 and 10 share 24.
  for (const Status& s : std::vector<Status>{{0, 0},     {1, 23},      {3, 20},      {4, 25},
                                             {5, 21},    {6, 22},      {7, 26},      {8, 27},
                                             {9, 28},    {13, 18},     {3003, 3003}, {3043, 3043},
                                             {3101, 3101}, {3102, 3102}, {2, 24},    {10, 24}}) {
    t.played.clear();
    EXPECT_EQ(SetDSPFRC(s.status), s.result) << s.status;
    // The result code is also the sound type, so status 1 must play the tones of type 23. Status 0
    // must stay silent.
    EXPECT_EQ(t.played, s.result ? tones({s.result}) : tones({})) << s.status;
  }
  // One host message and its mapping. The extra member is the type of a further sound expected
  // before the result's own, or 0 when there is none.
  struct Message {
    const char* id;
    const char* data;
    std::uint16_t result;
    int extra;
  };
  // CPF2207 is decided by its data: a name padded to ten characters, then the object type. FILE
  // gives 11, LIB gives 16, and another type or data that ends before the type gives 12.
  for (const Message& m : std::vector<Message>{{"CPF9830", "", 15, 0},
                                               {"KVD1001", "", 17, 0},
                                               {"CPF2207", "CUSTFILE  FILE", 11, 0},
                                               {"CPF2207", "MYLIB     LIB", 16, 0},
                                               {"CPF2207", "PROG      PGM", 12, 10},
                                               {"CPF2207", "MYLIB", 12, 10},  // data too short
                                               {"CPF2207", "", 12, 10},
                                               {"CPF3C21", "", 19, 11},
                                               {"XYZ1234", "", 12, 10},
                                               {"       ", "", 0, 0},
                                               {"CPF4102", "", 33, 0},
                                               {"KVD5009", "", 40, 0},
                                               {"CPF3227", "", 28, 0}}) {
    t.played.clear();
    EXPECT_EQ(hostrecl::reclMessageToRC(m.id, m.data), m.result) << m.id << m.data;
    // Builds the expected sounds in playing order. CPF3C21 must give the tones of type 11 and then
    // those of 19, while the blank id maps to 0 and gives none.
    auto expect = m.extra ? tones({m.extra}) : tones({});
    if (m.result) {
      auto own = tones({m.result});
      expect.insert(expect.end(), own.begin(), own.end());
    }
    EXPECT_EQ(t.played, expect) << m.id << m.data;
  }
  // Code 18 is the conversion loss that QPKWRestoreAsciiFile can accept, and 6107 is also what
  // that restore returns then. Code 4 shows a code that passes through unchanged.
  EXPECT_EQ(hostrecl::reclCommRCToRC(18), 6107);
  EXPECT_EQ(hostrecl::reclCommRCToRC(4), 4);
  soundsOn(false);
}

TEST(ReclBlock, StandardLengths) {
  // The expected values agree with simple arithmetic. 32772 and 32773 are 4 and 5 with the bit
  // 0x8000 set, and there two bytes come off first: 10 - 2 = 8, and (12 - 2) / 2 = 5. Type 5
  // without the bit just halves, 20 to 10.
  EXPECT_EQ(StandardFieldLength(10, 0, 32772), 8);
  EXPECT_EQ(StandardFieldLength(20, 0, 5), 10);
  EXPECT_EQ(StandardFieldLength(4, 9, 2), 9);
  EXPECT_EQ(StandardFieldLength(12, 0, 32773), 5);
  EXPECT_EQ(StandardFieldLength(30, 5, 4), 30);
}

TEST_F(Recl, CopiedFilesAndRetries) {
  // A file that must first be copied: CRTDUPOBJ from host names, then QTEMP.
  ASSERT_TRUE(host::describeFile("SYS1", "MYLIB", "CUSTFILE", std::string("copy\n") + kCustomer));
  auto raw = listBlock(65000), text = listBlock(1000);
  std::int32_t flags = 0;
  std::uint16_t ccsid = 0;
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 0);
  auto log = host::callLog("SYS1");
  std::vector<std::string> names;
  for (auto& e : log) names.push_back(e.name);
  auto command = std::find(names.begin(), names.end(),
                           "CRTDUPOBJ OBJ(CUSTFILE  ) FROMLIB(MYLIB     ) OBJTYPE(*FILE) TOLIB(QTEMP) DATA(*YES)");
  ASSERT_NE(command, names.end());
  // The last call is the one made after the copy, so its block must name QTEMP in the library
  // field at offset 30 instead of MYLIB.
  auto again = calls("SYS1", "*LIBL/QPKWFILE").back();
  EXPECT_EQ(slice(bytesOf(again.input), 30, 10), ebcdic("QTEMP     "));

  // A text that is not a host name never reaches the command; the status maps through the
  // block's message (CPF9899, not in the table: 12).
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWFILE", 4, 5));
  // The log already holds the CRTDUPOBJ of the first part, so it has to be emptied before the
  // count of commands below means anything.
  host::clearCallLog("SYS1");
  // Put into the command, this text would close OBJ( early and turn the rest into a keyword of its
  // own. The expected count of CMD calls is therefore zero.
  EXPECT_EQ(DBFldList("R1", "A)DATA(*NO", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 12);
  EXPECT_EQ(host::callCount("SYS1", "CMD"), 0u);
  ASSERT_TRUE(host::clearFaults("SYS1"));

  // Status 6: once more with the largest receiver, then 26.
  ASSERT_TRUE(host::setStatusFault("SYS1", "QPKWFILE", 4, 6));
  host::clearCallLog("SYS1");
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 26);
  auto tries = calls("SYS1", "*LIBL/QPKWFILE");
  ASSERT_EQ(tries.size(), 2u);
  auto second = bytesOf(tries[1].input);
  EXPECT_EQ(be32At(second, 4), 28316u);
  // The qualifier is needed because the local block named raw hides the helper function of the
  // same name.
  EXPECT_EQ(slice(second, 8, 4), hosttest::raw({0x00, 0x1E, 0x84, 0x80}));
  // The total, the number of parts, then offset, length and direction of each part, the same
  // layout transfer() builds. The block of 356 bytes and the receiver of 28316 make up the total
  // of 28672.
  EXPECT_EQ(tries[1].descriptor, "28672,2;0*356*3;356*28316*2");
}

TEST_F(Recl, FieldListAndAttributes) {
  auto raw = listBlock(65000), text = listBlock(1000);
  std::int32_t flags = 0;
  std::uint16_t ccsid = 0;
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 0);
  EXPECT_EQ(i32At(text.data(), 12), 3);
  // A text entry is the field name and its second name, 30 characters each and padded with blanks.
  // Three entries of 60 give the 180 used bytes.
  EXPECT_EQ(i32At(text.data(), 16), 60);
  EXPECT_EQ(i32At(text.data(), 4), 180);
  std::string first = data(text, 60);
  EXPECT_EQ(first.substr(0, 30), "CUSTNO" + std::string(24, ' '));
  EXPECT_EQ(first.substr(30, 30), "CUSTNUMBER" + std::string(20, ' '));
  EXPECT_EQ(ccsid, 37);

  std::int16_t type = -1, decimals = -1, digits = -1, length = -1, values = -1;
  char description[51], heading1[21], heading2[21];
  // QT is enough to find QTY, so a shorter name matches on its leading characters. The attributes
  // come out of the raw block that DBFldList filled just before, and outputs passed as null are
  // skipped.
  EXPECT_EQ(DBFieldAtt("QT", nullptr, nullptr, description, heading1, heading2, nullptr, &type,
                       &decimals, &digits, &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr, nullptr,
                       raw.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr),
            0);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(digits, 9);
  EXPECT_EQ(decimals, 2);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(values, 2);
  EXPECT_EQ(std::string(heading1), "Quantity" + std::string(12, ' '));
  EXPECT_EQ(std::string(heading2), "Ordered" + std::string(13, ' '));
  EXPECT_EQ(std::string(description).substr(0, 16), "Quantity ordered");
  // No match leaves the outputs alone.
  type = -7;
  DBFieldAtt("NOPE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &type, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, raw.data(), nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(type, -7);

  // Key fields take the CCSID the field list left.
  flags = 0x8000;
  // With 0x8000 in the flags the list holds the key fields instead of all fields, here CUSTNO
  // alone. The call overwrites both blocks.
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 0);
  EXPECT_EQ(i32At(text.data(), 12), 1);
  EXPECT_EQ(data(text, 6), "CUSTNO");

  char level[14], recordText[51], name[11];
  std::int32_t recordLength = 0;
  std::int16_t fields = 0;
  flags = 0;
  // The raw block still holds the key list, so the full list is fetched again with flags 0 before
  // DBRecordInfo takes the record's data from it.
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 0);
  EXPECT_EQ(DBRecordInfo(raw.data(), level, recordText, name, &recordLength, &fields), 0);
  EXPECT_STREQ(level, "LVLR1        ");
  EXPECT_EQ(std::string(recordText).substr(0, 15), "Customer record");
  EXPECT_STREQ(name, "R1        ");
  EXPECT_EQ(recordLength, 42);
  EXPECT_EQ(fields, 3);
}

TEST_F(Recl, LongFieldListContinues) {
  std::string desc = "format BIG\n";
  // Counting from 1000 keeps all names at five characters, F1000 to F1199, so the last one can be
  // checked at entry 199, byte 199 * 60.
  for (int i = 0; i < 200; ++i) desc += "field F" + std::to_string(1000 + i) + "\ntype 4\nlength 10\n";
  ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "WIDE", {}));
  ASSERT_TRUE(host::describeFile("SYS1", "MYLIB", "WIDE", desc));
  auto raw = listBlock(65000), text = listBlock(20000);
  std::int32_t flags = 0;
  std::uint16_t ccsid = 0;
  EXPECT_EQ(DBFldList("BIG", "WIDE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 0);
  EXPECT_EQ(i32At(text.data(), 12), 200);
  EXPECT_EQ(data(text, 12000).substr(199 * 60, 5), "F1199");
  auto pieces = calls("SYS1", "*LIBL/QUSRTVUS");
  ASSERT_FALSE(pieces.empty());
  // Entries of 256 bytes that fit the first answer behind its 140 and 160 bytes of headers: 28016
  // / 256 gives 109 whole ones. The other 91 fields have to be fetched from the user space.
  std::size_t held = (28316 - (140 + 160)) / 256;
  auto p = bytesOf(pieces[0].input);
  EXPECT_EQ(slice(p, 0, 20), ebcdic("QPKWFLKX  QTEMP     "));
  // Positions in a user space count from 1, so the first piece starts at 109 * 256 + 1 = 27905,
  // right behind the entries already held.
  EXPECT_EQ(be32At(p, 20), held * 256 + 1);
  for (auto& piece : pieces) EXPECT_LE(be32At(bytesOf(piece.input), 24), 28672u);
}

TEST_F(Recl, RecordFormatsAndTheirCache) {
  auto text = listBlock(200);
  char info[416], library[11];
  std::memset(info, 0x55, sizeof info);
  std::int32_t flags = 0x10;
  EXPECT_EQ(DBRecList("CUSTFILE", "*LIBL", text.data(), "", "", "", info, library, &flags), 0);
  EXPECT_EQ(i32At(text.data(), 16), 11);
  EXPECT_EQ(i32At(text.data(), 12), 1);
  EXPECT_EQ(data(text, 11), "R1         ");
  EXPECT_STREQ(library, "MYLIB");
  EXPECT_EQ(std::string(info, 8), ebcdic("CUSTFILE"));  // handed over as the host sent it
  std::string file = cacheRoot + "/SYS12C2/LIBL421/" + ShortenName("CUSTFILE") + "/FMTLIST.SRV";
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The cached file is the 5120 bytes of data with the 32 byte header before them, and its first
  // word holds the whole size, 5152.
  ASSERT_EQ(bytes.size(), 5120u + 32);
  EXPECT_EQ(i32At(bytes.data(), 0), 5152);
  host::clearCallLog("SYS1");
  // The library is cleared and the call log emptied so that the second call proves itself: MYLIB
  // can come back only from the cached list, as the request still says *LIBL.
  std::memset(library, 0, sizeof library);
  EXPECT_EQ(DBRecList("CUSTFILE", "*LIBL", text.data(), "", "", "", info, library, &flags), 0);
  EXPECT_TRUE(host::callLog("SYS1").empty());
  EXPECT_STREQ(library, "MYLIB");
  EXPECT_EQ(data(text, 11), "R1         ");
}

TEST_F(Recl, DisplayFileFormats) {
  host::FileDescription d;
  d.attribute = "DSPF";
  ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "PANEL", d));
  ASSERT_TRUE(host::describeFile("SYS1", "MYLIB", "PANEL",
                                 "size 20000\nformat HEAD R\nformat LIST S\nformat LISTC W\n"
                                 "format POPS S\nformat POPW P\nformat *BLANK R\n"));
  auto text = listBlock(500);
  std::int32_t marked = 77;
  // Puts a mark where the entry length would stand. DSPFRecordList must leave it alone, which is
  // checked below, although it fills the used bytes at 4 and the count at 12.
  std::memcpy(text.data() + 16, &marked, 4);
  EXPECT_EQ(DSPFRecordList("PANEL", "MYLIB", text.data()), 0);
  // Each entry is a name of ten characters and one letter. The letter for an S format differs with
  // the format after it: X for LIST before a W format, Q for POPS before a P format. *BLANK
  // becomes eleven blanks, still counted, hence 6 * 11 = 66.
  EXPECT_EQ(data(text, 66), "HEAD      RLIST      XLISTC     CPOPS      QPOPW      C" + std::string(11, ' '));
  EXPECT_EQ(i32At(text.data(), 4), 66);
  EXPECT_EQ(i32At(text.data(), 12), 6);
  EXPECT_EQ(i32At(text.data(), 16), 77);
  EXPECT_EQ(DSPFRecordList("CUSTFILE", "MYLIB", text.data()), 25);  // not a display file
  EXPECT_EQ(DSPFRecordList("PANEL", "NOLIB", text.data()), 15);
}

TEST_F(Recl, OpenListsOfFiles) {
  host::FileDescription d;
  d.attribute = "DSPF";
  ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "PANEL", d));
  OpenListBlock block{};
  std::string pattern = "MYLIB/*";
  EXPECT_EQ(PkwOpenList(nullptr, pattern.c_str(), 0, &block), 0);
  EXPECT_EQ(pattern, "MYLIB/*");
  char out[64];
  std::uint16_t index = 0;
  std::vector<std::string> seen;
  while (PkwRead(block, out, sizeof out, &index) == 0) seen.push_back(out);
  EXPECT_EQ(seen, (std::vector<std::string>{"CUSTFILE  ", "PANEL     "}));
  // The index is the caller's cursor: each successful read moves it on, and the read that finds no
  // more entries sets it back to 0, so the same variable can start another pass.
  EXPECT_EQ(index, 0);
  PkwClose(block);
  PkwClose(block);  // a copy closed twice frees nothing twice
  EXPECT_EQ(PkwOpenList(nullptr, "MYLIB/* OBJATTR(DSPF)", 0, &block), 0);
  index = 0;
  EXPECT_EQ(PkwRead(block, out, sizeof out, &index), 0);
  EXPECT_STREQ(out, "PANEL     ");
  index = 1;
  EXPECT_EQ(PkwRead(block, out, sizeof out, &index), 260);
  EXPECT_EQ(index, 0);
  PkwClose(block);
  // Record formats: the caller's pattern stays as it was.
  std::string formats = "*LIBL/CUSTFILE RCDNAME(*ALL)";
  EXPECT_EQ(PkwOpenList(nullptr, formats.c_str(), 0, &block), 0);
  EXPECT_EQ(formats, "*LIBL/CUSTFILE RCDNAME(*ALL)");
  index = 0;
  EXPECT_EQ(PkwRead(block, out, sizeof out, &index), 0);
  EXPECT_STREQ(out, "R1         ");
  PkwClose(block);
  ASSERT_TRUE(host::createLibrary("SYS1", "EMPTY"));
  // A library without files gives 228 and no text list, not an empty list that opens with 0.
  EXPECT_EQ(PkwOpenList(nullptr, "EMPTY/*", 0, &block), 228);
  EXPECT_EQ(block.textList, nullptr);
}

TEST_F(Recl, OpenFieldValues) {
  OpenListBlock block{};
  std::string pattern = "MYLIB/CUSTFILE RCDNAME(R1) FLDNAME(X)";
  ASSERT_EQ(PkwOpenList("SYS1", pattern.c_str(), 0, &block), 0);
  char out[300];
  std::uint16_t index = 0;
  ASSERT_EQ(PkwRead(block, out, sizeof out, &index), 0);
  EXPECT_EQ(std::string(out, 6), "CUSTNO");
  // Open QTY: its two value entries, the first holding 12345 and 678.
  char reference[100] = {};
  std::strcpy(reference + 33, "QTY");
  char record[440];
  std::memset(record, 0x77, sizeof record);
  // PkwOpen takes two buffers through this array: the reference, with the field name at offset 33,
  // and the record it fills with the field's attributes.
  void* refs[2] = {reference, record};
  EXPECT_EQ(PkwOpen("SYS1", nullptr, nullptr, refs, &block), 0);
  EXPECT_EQ(*reinterpret_cast<std::int16_t*>(record), 3);
  EXPECT_EQ(*reinterpret_cast<std::int16_t*>(record + 2), 9);
  EXPECT_EQ(*reinterpret_cast<std::int16_t*>(record + 4), 2);
  EXPECT_EQ(record[30], ' ');
  EXPECT_EQ(std::string(record + 65, 8), "Quantity");
  std::uint16_t value = 0;
  std::memset(out, 0x7F, sizeof out);
  // After PkwOpen the same PkwRead returns the field's values instead of field names. The values
  // have their own cursor, so the position in the field list is not lost.
  ASSERT_EQ(PkwRead(block, out, sizeof out, &value), 0);
  std::uint16_t len, texts;
  // A value record starts with its length at 0 and the number of texts at 2, followed by the code
  // at 4 and the texts from 6, separated by blanks. With two decimals, 12345 and 678 read as
  // 123.45 and 6.78.
  std::memcpy(&len, out, 2);
  std::memcpy(&texts, out + 2, 2);
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(static_cast<unsigned char>(out[4]), 49);
  EXPECT_EQ(std::string(out + 6, 11), "123.45 6.78");
  auto plain = listBlock(1024);
  std::uint16_t first = 0, type = 3;
  DBFieldVal(&first, &block, &type, plain.data(), block.rawBlock);
  // Compares PkwRead with a direct DBFieldVal on the same raw block: the record's length is the
  // used bytes of the plain list plus 2.
  EXPECT_EQ(len, i32At(plain.data(), 4) + 2);
  ASSERT_EQ(PkwRead(block, out, sizeof out, &value), 0);
  EXPECT_EQ(std::string(out + 6, 2), ".1");
  EXPECT_EQ(PkwRead(block, out, sizeof out, &value), 260);
  // Back to the list, from the caller's index.
  index = 2;
  ASSERT_EQ(PkwRead(block, out, sizeof out, &index), 0);
  EXPECT_EQ(std::string(out, 3), "QTY");
  // A name that matches nothing leaves zeros.
  std::strcpy(reference + 33, "NOSUCH");
  std::memset(record, 0x77, sizeof record);
  PkwOpen("SYS1", nullptr, nullptr, refs, &block);
  EXPECT_EQ(std::string(record, 30), std::string(30, '\0'));
  // A field without values: the first read ends the values and the next lists fields again.
  value = 0;
  EXPECT_EQ(PkwRead(block, out, sizeof out, &value), 260);
  index = 0;
  ASSERT_EQ(PkwRead(block, out, sizeof out, &index), 0);
  EXPECT_EQ(std::string(out, 6), "CUSTNO");
  PkwClose(block);
}

TEST_F(Recl, ExtendedFieldRecords) {
  ASSERT_TRUE(host::describeFile("SYS1", "MYLIB", "CUSTFILE",
                                 std::string(kCustomer) + "field RATE\ntype 1\nlength 4\n"));
  OpenListBlock block{};
  ASSERT_EQ(PkwOpenList("SYS1", "MYLIB/CUSTFILE RCDNAME(R1) FLDNAME(X)",
                        static_cast<std::int32_t>(0xFFFF0000u), &block),
            0);
  std::vector<char> out(400, 0x55);
  std::uint16_t index = 2;
  ASSERT_EQ(PkwRead(block, out.data(), 400, &index), 0);
  // Reads through memcpy, since the record is a plain character buffer and its fields are found by
  // byte offset.
  auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, out.data() + at, 2);
    return v;
  };
  EXPECT_EQ(std::string(out.data(), 3), "QTY");
  EXPECT_EQ(u16(114), 9);
  EXPECT_EQ(u16(116), 2);
  EXPECT_EQ(u16(118), 3);
  EXPECT_EQ(u16(138), 1024);
  EXPECT_EQ(out[62], ' ');
  EXPECT_EQ(std::string(out.data() + 63, 16), "Quantity ordered");
  // The first read moved the index from 2 to 3, so this one returns RATE, the field appended to
  // the customer description.
  ASSERT_EQ(PkwRead(block, out.data(), 400, &index), 0);
  EXPECT_EQ(std::string(out.data(), 4), "RATE");
  EXPECT_EQ(out[62], 'E');
  EXPECT_EQ(out[300], 0x55);  // nothing past the record
  PkwClose(block);
}

TEST_F(Recl, BlocksTooSmallAndWhatTheyHold) {
  // A raw block too small for the list: 22, and the attributes stop at the entries it holds.
  auto small = listBlock(32 + 140 + 160 + 60 + 2 * 256), text = listBlock(1000);
  std::int32_t flags = 0x10;
  std::uint16_t ccsid = 0;
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), small.data(), "", "", "", &flags, &ccsid), 22);
  // The block has room for two entries of 256 bytes and the format has three fields. QTY is the
  // third, so the lookup below finds nothing and its type stays -7.
  EXPECT_LT(i32At(small.data(), 12), 3);
  std::int16_t type = -7;
  DBFieldAtt("QTY", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &type, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, small.data(), nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(type, -7);
  // A cached list larger than the caller's raw block is not read: the host is asked.
  auto raw = listBlock(65000);
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 0);
  host::clearCallLog("SYS1");
  // The call before stored the list in the cache, so this one must fill the blocks without asking
  // QPKWFILE.
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), raw.data(), "", "", "", &flags, &ccsid), 0);
  EXPECT_TRUE(calls("SYS1", "*LIBL/QPKWFILE").empty());
  EXPECT_EQ(i32At(text.data(), 12), 3);
  auto smaller = listBlock(32 + 140 + 160 + 60 + 2 * 256);
  EXPECT_EQ(DBFldList("R1", "CUSTFILE", "MYLIB", text.data(), smaller.data(), "", "", "", &flags, &ccsid), 22);
  EXPECT_FALSE(calls("SYS1", "*LIBL/QPKWFILE").empty());
}

TEST_F(Recl, OpenListsGrowTheirRawBlock) {
  std::string desc = "format BIG\n";
  // 300 entries of 256 bytes take 76800 bytes, more than the 65000 of the first raw block, so
  // PkwOpenList has to make a larger one to return them all.
  for (int i = 0; i < 300; ++i) desc += "field G" + std::to_string(1000 + i) + "\ntype 4\nlength 10\n";
  ASSERT_TRUE(host::createFile("SYS1", "MYLIB", "WIDE", {}));
  ASSERT_TRUE(host::describeFile("SYS1", "MYLIB", "WIDE", desc));
  OpenListBlock block{};
  ASSERT_EQ(PkwOpenList("SYS1", "MYLIB/WIDE RCDNAME(BIG) FLDNAME(*ALL)", 0, &block), 0);
  EXPECT_EQ(i32At(block.textList, 12), 300);
  EXPECT_GT(i32At(block.rawBlock, 0), 65000);
  PkwClose(block);
}

TEST_F(Recl, AFieldListBeyondTheCapIsRefusedBeforeItIsAllocated) {
  // 65535 entries of 256 bytes need more than the 16 MB an enlarged raw block may take: 7 after
  // one call, the first raw block kept for PkwClose.
  ASSERT_TRUE(host::setEntriesFault("SYS1", "QPKWFILE", 4, 65535));
  OpenListBlock block{};
  host::clearCallLog("SYS1");
  // The entries alone take 65535 * 256 = 16776960 bytes, 256 short of 16 MB, and the headers
  // before them push the block over the cap.
  EXPECT_EQ(PkwOpenList("SYS1", "MYLIB/CUSTFILE RCDNAME(R1) FLDNAME(X)", 0, &block), 7);
  EXPECT_EQ(calls("SYS1", "*LIBL/QPKWFILE").size(), 1u);
  ASSERT_NE(block.rawBlock, nullptr);
  EXPECT_EQ(i32At(block.rawBlock, 0), 65000);
  EXPECT_EQ(block.textList, nullptr);
  PkwClose(block);
  // Below the cap the larger block is made and the host asked again; still short of the list: 7.
  ASSERT_TRUE(host::clearFaults("SYS1"));
  ASSERT_TRUE(host::setEntriesFault("SYS1", "QPKWFILE", 4, 60000));
  OpenListBlock below{};
  host::clearCallLog("SYS1");
  EXPECT_EQ(PkwOpenList("SYS1", "MYLIB/CUSTFILE RCDNAME(R1) FLDNAME(X)", 0, &below), 7);
  EXPECT_EQ(calls("SYS1", "*LIBL/QPKWFILE").size(), 2u);
  ASSERT_NE(below.rawBlock, nullptr);
  // 60000 entries need 15360000 bytes, which is under the cap, so the larger block is allocated.
  // It stays in the list block after the failure and PkwClose must still release it.
  EXPECT_GT(i32At(below.rawBlock, 0), 60000 * 256);
  PkwClose(below);
}

TEST_F(Recl, ValueReadsStayInTheirBounds) {
  std::string desc = std::string(kCustomer) + "field MANY\ntype 4\nlength 1\n";
  for (int i = 0; i < 20; ++i) desc += "value " + std::to_string(65 + i) + " V" + std::to_string(i) + "\n";
  ASSERT_TRUE(host::describeFile("SYS1", "MYLIB", "CUSTFILE", desc));
  OpenListBlock block{};
  ASSERT_EQ(PkwOpenList("SYS1", "MYLIB/CUSTFILE RCDNAME(R1) FLDNAME(X)", 0, &block), 0);
  char reference[100] = {}, record[440];
  std::strcpy(reference + 33, "MANY");
  void* refs[2] = {reference, record};
  PkwOpen("SYS1", nullptr, nullptr, refs, &block);
  std::uint16_t value = 0;
  std::vector<int> codes;
  char out[64];
  while (PkwRead(block, out, sizeof out, &value) == 0) {
    codes.push_back(static_cast<unsigned char>(out[4]));
    EXPECT_EQ(std::string(out + 6, 1), "'");  // character values are quoted
  }
  // All 20 values are returned, though codes are held for the first 18. Entry 17 still has its
  // code, 82, and the later ones read 0.
  ASSERT_EQ(codes.size(), 20u);
  EXPECT_EQ(codes[17], 65 + 17);
  EXPECT_EQ(codes[18], 0);  // past the 18 codes the block holds
  // An output of 8 bytes gets 8 bytes.
  std::strcpy(reference + 33, "QTY");
  PkwOpen("SYS1", nullptr, nullptr, refs, &block);
  // The guard lies directly behind the output, as character arrays need no padding between them,
  // so a write past 8 bytes would change it.
  struct {
    char out[8];
    char guard[8];
  } tiny;
  std::memset(&tiny, 'g', sizeof tiny);
  value = 0;
  EXPECT_EQ(PkwRead(block, tiny.out, sizeof tiny.out, &value), 0);
  EXPECT_EQ(std::string(tiny.guard, 8), "gggggggg");
  // Six of the eight bytes go to the length, the number of texts and the code, which leaves two
  // for the text: the start of 123.45.
  EXPECT_EQ(std::string(tiny.out + 6, 2), "12");
  PkwClose(block);
}
