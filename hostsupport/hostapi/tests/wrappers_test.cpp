// The host API wrappers against the emulated host's APIs.
#include "host_fixture.h"

using namespace hosttest;

namespace {
class Wrappers : public HostTest {};
}  // namespace

TEST_F(Wrappers, ObjectDescription) {
  ASSERT_TRUE(host::createObject("SYS1", "QGPL", {"OBJ1", "*PGM", "RPGLE", "A program"}));
  host::ObjectDetails d;
  d.size = 123456;
  ASSERT_TRUE(host::setObjectDetails("SYS1", "QGPL", "OBJ1", "*PGM", d));
  host::clearCallLog("SYS1");
  error_code e = error();

  // QTEMP always exists: no call, the receiver stays as it was.
  std::vector<unsigned char> r(600, 0xAA);
  EXPECT_EQ(QUSROBJD(r.data(), 90, "OBJD0100", "QTEMP     QSYS      ", "*LIB      ", &e), 0);
  EXPECT_EQ(host::callCount("SYS1", "PGM"), 0u);
  EXPECT_EQ(r, std::vector<unsigned char>(600, 0xAA));

  // 30 bytes returned do not cover the first group: bytes 8-29 stay in the host's code page.
  EXPECT_EQ(QUSROBJD(r.data(), 30, "OBJD0100", "OBJ1      QGPL", "*PGM", &e), 0);
  EXPECT_EQ(i32At(r.data(), 0), 30);
  EXPECT_EQ(i32At(r.data(), 4), 90);
  EXPECT_EQ(slice(r, 8, 22), ebcdic("OBJ1      QGPL      *P"));
  EXPECT_EQ(r[30], 0xAA);

  // OBJD0400 in 517 bytes: every group up to the size at 472 is in workstation form.
  std::fill(r.begin(), r.end(), 0xAA);
  EXPECT_EQ(QUSROBJD(r.data(), 517, "OBJD0400", "OBJ1      *LIBL", "*PGM", &e), 0);
  EXPECT_EQ(i32At(r.data(), 0), 517);
  EXPECT_EQ(slice(r, 8, 30), "OBJ1      QGPL      *PGM      ");
  EXPECT_EQ(slice(r, 90, 15), "RPGLE     A pro");
  EXPECT_EQ(i32At(r.data(), 48), 1);
  EXPECT_EQ(i32At(r.data(), 472), 123456);
  EXPECT_EQ(r[517], 0xAA);

  // OBJD0100 stops after its groups even in a longer receiver.
  std::fill(r.begin(), r.end(), 0xAA);
  EXPECT_EQ(QUSROBJD(r.data(), 600, "OBJD0100", "OBJ1      QGPL", "*PGM", &e), 0);
  EXPECT_EQ(i32At(r.data(), 0), 90);
  EXPECT_EQ(i32At(r.data(), 4), 90);
  EXPECT_EQ(slice(r, 52, 8), "VANTUSER");

  // A missing object comes back as the host's exception.
  EXPECT_EQ(QUSROBJD(r.data(), 90, "OBJD0100", "NONE      QGPL", "*PGM", &e), 10);
  EXPECT_EQ(std::string(e.exceptionId, 7), "CPF9801");
  std::int32_t length = 90;
  EXPECT_EQ(VUSROBJD(r.data(), &length, "OBJD0100", "NONE      NOLIB", "*PGM", &e), 15);
}

TEST_F(Wrappers, JobAndUserInformation) {
  error_code e = error();
  std::vector<unsigned char> r(1024, 0);
  std::string job = "*" + std::string(25, ' '), id(16, ' ');
  // Formats other than JOBI0700 come back as the host sent them.
  EXPECT_EQ(QUSRJOBI(r.data(), 1024, "JOBI0400", job.c_str(), id.c_str(), &e), 0);
  EXPECT_EQ(be32At(r, 0), 64u);
  EXPECT_EQ(slice(r, 8, 8), ebcdic("QZRCSRVS"));
  EXPECT_EQ(QUSRJOBI(r.data(), 1024, "JOBI0700", job.c_str(), id.c_str(), &e), 0);
  EXPECT_EQ(i32At(r.data(), 64), 4);  // QSYS QSYS2 QHLPSYS QUSRSYS
  EXPECT_EQ(i32At(r.data(), 76), 2);  // QTEMP QGPL
  EXPECT_EQ(slice(r, 80, 11), "QSYS       ");
  EXPECT_EQ(slice(r, 80 + 11 * 5, 11), "QGPL       ");
  std::int32_t length = 1024;
  EXPECT_EQ(VUSRJOBI(r.data(), &length, "JOBI0700", "OTHER     ", id.c_str(), &e), 10);
  EXPECT_EQ(std::string(e.exceptionId, 7), "CPF3C52");

  // USRI0300: the current library at 138, the offsets at 584 and 600 inside the receiver.
  ASSERT_TRUE(host::createLibrary("SYS1", "TOOLS"));
  configure("SYS1", [](host::ServerConfig& c) { c.profileLibraries = {{"VANTUSER", "TOOLS"}}; });
  EXPECT_EQ(VSYRUSRI(r.data(), &length, "USRI0300", "*CURRENT", &e), 0);
  EXPECT_EQ(slice(r, 8, 10), "VANTUSER  ");
  EXPECT_EQ(slice(r, 138, 10), "TOOLS     ");
  std::int32_t path = i32At(r.data(), 600);
  EXPECT_GT(i32At(r.data(), 584), 0);
  EXPECT_LT(i32At(r.data(), 584), 1024);
  ASSERT_GT(path, 0);
  ASSERT_LT(path + 32, 1024);
  EXPECT_EQ(i32At(r.data(), path + 16), 14);  // "/home/vantuser"
  EXPECT_EQ(QSYRUSRI(r.data(), 1024, "USRI0300", "NOBODY", &e), 12);
  EXPECT_EQ(std::string(e.exceptionId, 7), "CPF2204");
}

TEST_F(Wrappers, SystemValues) {
  configure("SYS1", [](host::ServerConfig& c) {
    c.systemValues = {{"QDATE", "010203"}, {"QTIME", "123456789"}};
  });
  error_code e = error();
  std::vector<unsigned char> r(200, 0);
  EXPECT_EQ(QWCRSVAL(r.data(), 200, 2, "QDATE     QTIME     ", &e), 0);
  auto log = calls("SYS1", "*LIBL/QWCRSVAL");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].descriptor, "344,5;0*200*2;200*4*3;204*4*3;208*20*3;228*116*3");
  auto sent = bytesOf(log[0].input);
  EXPECT_EQ(slice(sent, 200, 8), raw({0, 0, 0, 0xC8, 0, 0, 0, 2}));
  EXPECT_EQ(i32At(r.data(), 0), 2);
  std::int32_t first = i32At(r.data(), 4), second = i32At(r.data(), 8);
  EXPECT_EQ(slice(r, static_cast<std::size_t>(first), 12), "QDATE     C ");
  EXPECT_EQ(i32At(r.data(), static_cast<std::size_t>(first) + 12), 6);
  EXPECT_EQ(slice(r, static_cast<std::size_t>(first) + 16, 6), "010203");
  EXPECT_EQ(slice(r, static_cast<std::size_t>(second), 10), "QTIME     ");
  EXPECT_EQ(slice(r, static_cast<std::size_t>(second) + 16, 9), "123456789");

  // Without an error code the host gets four parameters and reports a failed call.
  std::int32_t length = 200, count = 1;
  EXPECT_EQ(VWCRSVAL(r.data(), &length, &count, "QNOSUCH   ", nullptr), 12);
  EXPECT_EQ(calls("SYS1", "*LIBL/QWCRSVAL").back().descriptor.substr(0, 6), "334,4;");
  EXPECT_EQ(apiRtnCode, 805306376);
}

TEST_F(Wrappers, DateConversion) {
  error_code e = error();
  char out[17] = {};
  EXPECT_EQ(QWCCVTDT("*MDY", "1010203123456000", "*YMD", out, &e), 0);
  EXPECT_EQ(std::string(out, 16), "1030102123456000");
  EXPECT_EQ(QWCCVTDT("*XYZ", "1010203123456000", "*YMD", out, &e), 12);
}

TEST_F(Wrappers, LibraryListChanges) {
  // The product library: one QLICHGLL per server, its fields as the host receives them.
  ASSERT_EQ(AddProdLibraryList("QVANT", 1, nullptr, nullptr), 0);
  auto log = calls("SYS1", "*LIBL/QLICHGLL");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].descriptor.substr(0, 6), "153,6;");
  auto sent = bytesOf(log[0].input);
  ASSERT_EQ(sent.size(), 153u);
  std::string same = raw({0x5C, 0xE2, 0xC1, 0xD4, 0xC5, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40});
  EXPECT_EQ(slice(sent, 0, 11), same);
  EXPECT_EQ(slice(sent, 11, 11), ebcdic("QVANT      "));
  EXPECT_EQ(slice(sent, 22, 11), same);
  EXPECT_EQ(slice(sent, 33, 4), raw({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(host::jobFor("SYS1")->libraryList.product1, "QVANT");
  EXPECT_EQ(AddProdLibraryList("QVANT", 1, nullptr, nullptr), 0);
  EXPECT_EQ(calls("SYS1", "*LIBL/QLICHGLL").size(), 1u);
  ResetLIBL("QVANT");
  EXPECT_EQ(AddProdLibraryList("QVANT", 1, nullptr, nullptr), 0);
  EXPECT_EQ(calls("SYS1", "*LIBL/QLICHGLL").size(), 2u);
  server("SYS2", {"QSYS"}, "", {"QGPL"});
  SetServer("SYS2");
  EXPECT_EQ(AddProdLibraryList("QVANT", 1, nullptr, nullptr), 0);
  EXPECT_EQ(calls("SYS2", "*LIBL/QLICHGLL").size(), 1u);

  // ADDLIBLE: once; "already in the list" is success and sets the mark.
  server("SYS3", {"QSYS"}, "", {"QGPL"});
  SetServer("SYS3");
  EXPECT_EQ(AddLibraryList("QVANT", nullptr, nullptr), 0);
  EXPECT_EQ(AddLibraryList("QVANT", nullptr, nullptr), 0);
  EXPECT_EQ(calls("SYS3", "ADDLIBLE").size(), 1u);
  ResetLIBL("QVANT");
  EXPECT_EQ(hostapi::state().slots[hostapi::state().slot].qvantAdded, 0);
  EXPECT_EQ(AddLibraryList("QVANT", nullptr, nullptr), 0);
  EXPECT_EQ(calls("SYS3", "ADDLIBLE").back().status, "ESCAPE CPF2103");
  EXPECT_EQ(hostapi::state().slots[hostapi::state().slot].qvantAdded, 6666);
  host::clearCallLog("SYS3");
  EXPECT_EQ(AddLibraryList("QGPL", nullptr, nullptr), 0);
  EXPECT_EQ(host::callCount("SYS3", "CMD"), 0u);

  // A failure frees the caller's two buffers (the leak checker would see them otherwise).
  ASSERT_TRUE(host::setFault("SYS3", "ADDLIBLE", 4));
  EXPECT_EQ(AddLibraryList("QKVD", std::malloc(16), std::malloc(32)), 4);
  EXPECT_EQ(hostapi::state().slots[hostapi::state().slot].qkvdAdded, 0);
  ASSERT_TRUE(host::setFault("SYS3", "QLICHGLL", 805306376));
  EXPECT_EQ(AddProdLibraryList("QKVD", 2, std::malloc(8), nullptr), 12);
}

TEST_F(Wrappers, ZeroCountsStillReachTheHost) {
  // No user libraries: the count of 0 is sent, and so is the error code behind it.
  error_code e = error();
  EXPECT_EQ(QLICHGLL("", "", "", "", 0, &e), 0);
  auto log = calls("SYS1", "*LIBL/QLICHGLL");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].descriptor, "153,6;0*11*3;11*11*3;22*11*3;33*0*3;33*4*3;37*116*3");
  EXPECT_TRUE(host::jobFor("SYS1")->libraryList.user.empty());
  // The host's refusal comes back through that error code.
  EXPECT_EQ(QLICHGLL("", "NOSUCHLIB", "", "", -1, &e), 10);
  EXPECT_EQ(std::string(e.exceptionId, 7), "CPF2110");
}

TEST_F(Wrappers, UserSpaces) {
  error_code e = error();
  EXPECT_EQ(QUSCRTUS("SPACE1    QTEMP     ", "", 64, "A", "*ALL", "", "*YES", &e, ""), 0);
  auto sent = bytesOf(calls("SYS1", "*LIBL/QUSCRTUS").back().input);
  EXPECT_EQ(slice(sent, 45, 9), raw({0xC4, 0xE4, 0xD9, 0xD5, 0x40, 0xC4, 0x85, 0xA2, 0x92}));
  EXPECT_EQ(slice(sent, 54, 34), std::string(34, '\x40'));
  EXPECT_EQ(slice(sent, 88, 7), raw({0xD2, 0xE7, 0xE3, 0xD6, 0xD6, 0xD3, 0xE2}));
  char token[16];
  EXPECT_EQ(QUSPTRUS("SPACE1    QTEMP     ", token, &e), 0);
  EXPECT_EQ(calls("SYS1", "*LIBL/QUSPTRUS").back().descriptor, "152,3;0*20*3;20*16*2;36*116*3");
  char piece[8] = {};
  EXPECT_EQ(QUSRTVUS("SPACE1    QTEMP     ", 60, 5, piece, &e), 0);
  EXPECT_EQ(std::string(piece, 5), ebcdic("AAAAA"));
  EXPECT_EQ(QUSRTVUS("SPACE1    QTEMP     ", 61, 5, piece, &e), 12);
  EXPECT_EQ(QUSCRTUS("SPACE1    QTEMP     ", "", 64, "A", "*ALL", "Mine", "*NO", &e, ""), 12);
  EXPECT_EQ(QUSDLTUS("SPACE1    QTEMP     ", &e), 0);
  EXPECT_EQ(QUSDLTUS("SPACE1    QTEMP     ", &e), 10);
}

TEST_F(Wrappers, ErrorCodeStaysWithinBytesProvided) {
  // Bytes provided 8: only bytes available comes back; 16: the id too.
  struct {
    error_code e;
    char guard[8];
  } small{};
  small.e.bytesProvided = 8;
  std::memset(small.e.exceptionId, 'x', 7);
  std::vector<unsigned char> r(90);
  EXPECT_EQ(QUSROBJD(r.data(), 90, "OBJD0100", "NONE      QGPL", "*PGM", &small.e), 12);
  EXPECT_GT(small.e.bytesAvailable, 0);
  EXPECT_EQ(std::string(small.e.exceptionId, 7), "xxxxxxx");
  small.e.bytesProvided = 16;
  std::memset(small.e.exceptionData, 'y', 4);
  EXPECT_EQ(QUSROBJD(r.data(), 90, "OBJD0100", "NONE      QGPL", "*PGM", &small.e), 10);
  EXPECT_EQ(std::string(small.e.exceptionId, 7), "CPF9801");
  EXPECT_EQ(small.e.reserved, 0);
  EXPECT_EQ(std::string(small.e.exceptionData, 4), "yyyy");
}

TEST_F(Wrappers, UserInformationOffsetsFromTheHostAreChecked) {
  // A user-information program found before QSYS answers offsets at the end of the i32 range:
  // the receiver's post-processing must stay inside it and not overflow on them.
  ASSERT_TRUE(host::createLibrary("SYS1", "FAKE"));
  ASSERT_TRUE(host::createObject("SYS1", "FAKE", {"QSYRUSRI", "*PGM", "FAKEUSRI", ""}));
  for (std::uint32_t path : {0x7FFFFFFFu, 0x7FFFFFF0u, 0x80000000u}) {
    host::registerProgram("FAKEUSRI", [path](host::Job&, std::vector<host::Parameter>& ps) {
      std::uint8_t* r = ps[0].data;
      std::size_t n = ps[0].size;
      auto put = [&](std::size_t at, std::uint32_t v) {
        if (at + 4 > n) return;
        for (int i = 0; i < 4; ++i) r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
      };
      put(0, static_cast<std::uint32_t>(n));
      put(4, static_cast<std::uint32_t>(n));
      put(584, 620);
      put(588, 1);
      put(600, path);
      put(604, 40);
      return host::Outcome::normal();
    });
    server("SYS1", {"FAKE", "QSYS"}, "", {"QGPL"});
    SetServer("SYS1");
    error_code e = error();
    std::vector<unsigned char> r(1024, 0);
    EXPECT_EQ(QSYRUSRI(r.data(), 1024, "USRI0300", "*CURRENT", &e), 0) << path;
    EXPECT_EQ(static_cast<std::uint32_t>(i32At(r.data(), 600)), path);
  }
}
