/*
 * Checks the mapping of codes to results, the choice of a server, the text field helpers and whole
 * host calls against an emulated server. The tests of codes compare return values and, for two of
 * the mappings, the tones captured through setTonePlayer. The Discipline tests register a host
 * program whose answer is set by the fixture's fields, then compare the result, apiRtnCode, the
 * receiver and the call log. Server choice and apiRtnCode belong to the thread and outlast a test,
 * so ServersAndSlots must run before anything on its thread chooses a server.
 */
#include "hostapi/hostapi.h"

#include "hostapi_internal.h"

#include "host/convert.h"
#include "host/programs.h"
#include "host/store.h"
#include "host/testing.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using hostapi::ApiParameter;

namespace {
// Records tones in place of the terminal's bell for as long as it lives. The player holds a
// pointer to this object, so it must not be copied or moved, and the destructor has to unset the
// player before the list is gone. Use one at a time, since a second would take over the single
// player.
struct Tones {
  std::vector<std::pair<int, int>> played;
  Tones() {
    hostapi::setTonePlayer([this](int f, int ms) { played.emplace_back(f, ms); });
  }
  ~Tones() { hostapi::setTonePlayer({}); }
};

// Points MELKDIR at a directory of the test's own, where HapiBeep looks for the marker unless the
// program's name begins with WQTE. The variable stays set after switching off; only the marker
// goes.
void soundsOn(bool on) {
  std::string dir = vant::testing::homeDir() + "/sounds";
  std::filesystem::create_directories(dir);
  ::setenv("MELKDIR", dir.c_str(), 1);
  // The stream is a temporary, so the file is created and closed before the next beep looks for
  // it.
  if (on) std::ofstream(dir + "/SOUNDON") << "";
  else std::filesystem::remove(dir + "/SOUNDON");
}

// Joins the tones in the order of the types, because the tests compare the order of sounds as well
// as their content.
std::vector<std::pair<int, int>> concat(std::initializer_list<int> types) {
  std::vector<std::pair<int, int>> out;
  for (int t : types) {
    auto v = hostapi::tonesOf(t);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}
}  // namespace

TEST(HostApiCodes, CommunicationCodes) {
  struct Case {
    std::int32_t code, result;
    int extra;
  };
  Tones tones;
  soundsOn(true);
  for (const Case& c : std::vector<Case>{{0, 0, 0},
                                         {1, 3, 0},
                                         {4, 4, 0},
                                         {7, 7, 0},
                                         {8, 5, 0},
                                         {10, 1, 7},
                                         {14, 2, 0},
                                         {15, 2, 0},
                                         {16, 2, 0},
                                         {805306375, 19, 11},
                                         {805306376, 31, 10},
                                         {805306377, 6, 0},
                                         {805306626, 19, 11},
                                         {805306627, 19, 11},
                                         {805306628, 11, 0},
                                         {805306629, 11, 0},
                                         {2, 24, 0},
                                         {18, 24, 0},
                                         {19, 24, 0},
                                         {-1, 24, 0},
                                         {805306378, 24, 0}}) {
    tones.played.clear();
    EXPECT_EQ(hostapi::commRCToRC(c.code), c.result) << c.code;
    // The extra sound comes before the result's own: code 805306375 expects the tones of 11 and
    // then those of 19. Result 0 must add nothing here, since tonesOf(0) would return the default
    // pair although HapiBeep stays silent.
    auto expect = c.extra ? concat({c.extra}) : std::vector<std::pair<int, int>>{};
    if (c.result) {
      auto own = hostapi::tonesOf(c.result);
      expect.insert(expect.end(), own.begin(), own.end());
    }
    EXPECT_EQ(tones.played, expect) << c.code;
  }
  soundsOn(false);
}

TEST(HostApiCodes, HostMessages) {
  struct Case {
    const char* id;
    std::int32_t result;
  };
  // The last few cases probe the comparison itself: an empty id is not the blank id, "CPF2103XYZ"
  // is cut to seven characters and still matches, and lower case does not match.
  std::vector<Case> cases{{"       ", 0}, {"CPF9810", 15}, {"CPF9830", 42}, {"CPF9812", 14},
                          {"CPF9820", 16}, {"CPF9807", 0},  {"CPF9808", 0},  {"CPF2115", 13},
                          {"CPF2176", 13}, {"CPF3130", 17}, {"CPF9803", 17}, {"CPF3CF1", 30},
                          {"CPF2117", 0},  {"CPF2125", 0},  {"CPF3C21", 19}, {"MCH3401", 19},
                          {"CPF8122", 43}, {"CPF2103", 32}, {"CPF9999", 12}, {"", 12},
                          {"CPF2103XYZ", 32}, {"cpf2103", 12}};
  for (const char* id : {"CPF9802", "CPF9821", "CPF9822", "CPF9825", "CPF2182", "CPF2189",
                         "CPF2144", "CPF2283", "CPF3C49", "CPF3C57"})
    cases.push_back({id, 11});
  for (const char* id : {"CPF9801", "CPF9811", "CPF9814", "CPF9831", "CPF2105", "CPF2110",
                         "CPF2113", "CPF2114", "CPF2143", "CPF3C51", "CPF3C52", "CPF3C53",
                         "CPF3C54", "CPF3C55", "CPF3C58"})
    cases.push_back({id, 10});
  // Each id sounds its result alone (success is silent); an id outside the table sounds twice.
  Tones tones;
  soundsOn(true);
  for (const auto& c : cases) {
    tones.played.clear();
    EXPECT_EQ(hostapi::hostMessageToRC(c.id), c.result) << c.id;
    // No table entry has the result 12, so it can only mean an unlisted id, which sounds 10 and
    // then 12.
    auto expect = c.result == 12   ? concat({10, 12})
                  : c.result == 0 ? std::vector<std::pair<int, int>>{}
                                  : concat({c.result});
    EXPECT_EQ(tones.played, expect) << c.id;
  }
  tones.played.clear();
  hostapi::hostMessageToRC("CPF0000");
  EXPECT_EQ(tones.played, concat({10, 12}));
  soundsOn(false);
  tones.played.clear();
  // Without the marker even a type that has a tune returns 1 and must not reach the player.
  EXPECT_EQ(HapiBeep(12, 0), 1);
  EXPECT_EQ(HapiBeep(0, 0), 1);
  EXPECT_TRUE(tones.played.empty());
}

TEST(HostApiCodes, WorkstationErrors) {
  struct Case {
    std::uint32_t error;
    std::int32_t result;
  };
  // Error 110 is not listed in SetDosRC; its 1110 is the default value, which here equals 1000 +
  // 110. Errors 1 and 6 show the same default without that overlap.
  for (const Case& c : std::vector<Case>{
           {0, 0},       {2, 1002},    {3, 1003},    {4, 1004},    {5, 1005},    {8, 7},
           {12, 1012},   {15, 1015},   {19, 1019},   {21, 1021},   {25, 1025},   {26, 1026},
           {29, 1029},   {32, 1032},   {33, 1033},   {36, 1036},   {108, 1108},  {112, 1112},
           {123, 1123},  {206, 1206},  {2404, 1099}, {110, 1110},  {1, 1110},    {6, 1110},
           {0xFFFFFFFFu, 1110}})
    EXPECT_EQ(SetDosRC(c.error), c.result) << c.error;
}

TEST(HostApiState, ServersAndSlots) {
  EXPECT_STREQ(GetServer(), "");
  EXPECT_STREQ(GetCacheFileName(), "");
  EXPECT_EQ(hostapi::state().slot, hostapi::kNoSlot);
  EXPECT_EQ(SetServer("SYS1"), 0);
  EXPECT_EQ(hostapi::state().slot, 0);
  // A mark in slot 0 that must survive the switch to SYS2 and back, because SetServer clears the
  // two added fields only when it takes a new slot.
  hostapi::state().slots[0].qvantAdded = 6666;
  EXPECT_EQ(SetServer("SYS2"), 0);
  EXPECT_EQ(hostapi::state().slot, 1);
  EXPECT_EQ(SetServer("SYS1"), 0);
  EXPECT_EQ(hostapi::state().slot, 0);
  EXPECT_EQ(hostapi::state().slots[0].qvantAdded, 6666);
  // A shorter name is another server, not the slot of a longer one that begins with it.
  EXPECT_EQ(SetServer("SYS"), 0);
  EXPECT_EQ(hostapi::state().slot, 2);
  // Names equal over 17 characters share a slot.
  EXPECT_EQ(SetServer("ABCDEFGHIJKLMNOPQ1"), 0);
  int slot = hostapi::state().slot;
  EXPECT_EQ(SetServer("ABCDEFGHIJKLMNOPQ2"), 0);
  EXPECT_EQ(hostapi::state().slot, slot);
  // The slot compares and keeps 17 characters, up to the Q, but the server field takes the whole
  // name, so the final 2 is still there.
  EXPECT_STREQ(GetServer(), "ABCDEFGHIJKLMNOPQ2");
  // SYS1, SYS2, SYS and the long name hold slots 0 to 3, so starting at 4 fills the table exactly.
  for (int i = 4; i < hostapi::kSlots; ++i) EXPECT_EQ(SetServer(("S" + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(SetServer("ONEMORE"), 24);
  EXPECT_STREQ(GetServer(), ("S" + std::to_string(hostapi::kSlots - 1)).c_str());
  // A name that already has a slot is still accepted when the table is full.
  EXPECT_EQ(SetServer("S4"), 0);
  char eight[8] = {'S', 'Y', 'S', '1', ' ', ' ', ' ', ' '};
  EXPECT_EQ(VSetServer(eight), 0);
  EXPECT_STREQ(GetServer(), "SYS1");
  // The name is four characters long, so the NUL replaces the first blank, at index 4, in the
  // caller's own array.
  EXPECT_EQ(eight[4], '\0');
  // Another thread has its own state.
  std::thread([] {
    EXPECT_STREQ(GetServer(), "");
    // Sets only this thread's copy; the check after the join shows the main thread's value is
    // still 0.
    apiRtnCode = 5;
  }).join();
  EXPECT_EQ(apiRtnCode, 0);
}

TEST(HostApiParams, FieldsAndSlashes) {
  char a[11] = "MY LIB    ";
  KarnParmToPCParm(a, 10);
  EXPECT_STREQ(a, "MY");
  // The array needs one byte more than the width of 11 for the closing NUL. An empty field takes
  // the default text, five characters here, padded with six blanks.
  char b[12] = "";
  PCParmToQMWParm(b, "*SAME", 11);
  EXPECT_STREQ(b, "*SAME      ");
  char c[13] = "ABCDEFGHIJKL";
  PCParmToQMWParm(c, nullptr, 10);
  EXPECT_STREQ(c, "ABCDEFGHIJ");
  // A width of 0 means 10. With no blank in the first ten characters the NUL goes to index 10, so
  // the buffer needs eleven bytes.
  char d[11] = "NOBLANKSXY";
  KarnParmToPCParm(d, 0);
  EXPECT_STREQ(d, "NOBLANKSXY");
  struct Case {
    const char* name;
    int first, second;
  };
  // Positions count from 1. In LIB/"A/B"/MBR the first slash is at 4; the second search starts at
  // the quote, skips the slash at 7 inside the quotes and finds the one at 10. In the last case
  // the quote is never closed, so its slash at 3 counts.
  for (const Case& k : std::vector<Case>{{"LIB/FILE/MBR", 4, 9},
                                         {"LIB/\"A/B\"/MBR", 4, 10},
                                         {"LIB", 0, 0},
                                         {"\"A/B\"/C/D", 6, 8},
                                         {"A/B", 2, 0},
                                         {"\"A/B", 3, 0}}) {
    EXPECT_EQ(FirstSlashPosition(k.name), k.first) << k.name;
    EXPECT_EQ(SecondSlashPosition(k.name), k.second) << k.name;
  }
}

namespace {
// A host program that checks what the discipline sends and answers as told.
class Discipline : public ::testing::Test {
 protected:
  // The registered program writes into this fixture through the captured pointer, so it must not
  // be called once the test is over; each test registers its own.
  void SetUp() override {
    ASSERT_TRUE(platform::host::testing::freshServer("SYS1"));
    ASSERT_TRUE(platform::host::createObject("SYS1", "QSYS", {"TESTAPI", "*PGM", "TESTAPI", ""}));
    platform::host::registerProgram("TESTAPI", [this](platform::host::Job& job,
                                                      std::vector<platform::host::Parameter>& ps) {
      seen = ps.size();
      if (ps.size() >= 3) {
        format = platform::host::fromHostText(
            std::string(reinterpret_cast<char*>(ps[2].data), ps[2].size), job.ccsid());
        // The length arrives big-endian; the byte swap gives the right number only on a
        // little-endian machine.
        std::uint32_t len;
        std::memcpy(&len, ps[1].data, 4);
        receiverLength = __builtin_bswap32(len);
        std::memcpy(ps[0].data, "\x00\x00\x00\x2A", 4);  // a big-endian 42
      }
      // Reports a failure through the error code while the program itself ends normally: the
      // available count goes to offset 4 and the message id to offset 8, matching the fields of
      // the error struct. With escape set, the program ends with a message instead.
      if (ps.size() >= 4 && !exception.empty()) {
        std::uint32_t avail = __builtin_bswap32(16);
        std::memcpy(ps[3].data + 4, &avail, 4);
        std::string id = platform::host::toHostText(exception, job.ccsid());
        std::memcpy(ps[3].data + 8, id.data(), 7);
      }
      return escape.empty() ? platform::host::Outcome::normal()
                            : platform::host::Outcome::escape(escape, "DATA");
    });
    SetServer("SYS1");
  }

  // Builds the parameters anew for each call: the receiver, its length of 8, the format name and,
  // if asked for, the error code. The callback only notes that it ran, so processed tells whether
  // the reply was accepted.
  std::int32_t call(bool withErrorCode) {
    params = {{ApiParameter::Receiver, receiver, 8},
              {ApiParameter::Binary4, nullptr, 0, 8},
              {ApiParameter::Text, const_cast<char*>("FMT1"), 8}};
    if (withErrorCode) params.push_back({ApiParameter::ErrorCode, &error, 0});
    processed = false;
    return hostapi::callHostApi("TESTAPI", params, [this](unsigned char*) { processed = true; });
  }

  unsigned char receiver[8] = {};
  // The fields add up to 4 + 4 + 7 + 1 + 100 = 116 bytes, the number given in provided, so the
  // layout must change together with it.
  struct {
    std::int32_t provided = 116, available = 0;
    char id[7];
    char reserved;
    char data[100];
  } error;
  std::vector<ApiParameter> params;
  std::size_t seen = 0;
  std::string format, exception, escape;
  std::uint32_t receiverLength = 0;
  bool processed = false;
};
}  // namespace

TEST_F(Discipline, SuccessSendsFieldsAndCopiesBack) {
  EXPECT_EQ(call(true), 0);
  EXPECT_EQ(apiRtnCode, 0);
  EXPECT_EQ(seen, 4u);
  // Text is padded with blanks to the size of its field, here four characters to eight.
  EXPECT_EQ(format, "FMT1    ");
  EXPECT_EQ(receiverLength, 8u);
  EXPECT_EQ(std::memcmp(receiver, "\x00\x00\x00\x2A", 4), 0);
  EXPECT_TRUE(processed);
  EXPECT_EQ(error.available, 0);
  // The call asks the server's CCSID first, then runs the program once.
  auto log = platform::host::callLog("SYS1");
  // An assertion that stops the test, because the next lines index the log.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "CCSID");
  EXPECT_EQ(log[1].name, "*LIBL/TESTAPI");
  // The first number is the total size, 8 + 4 + 8 + 116 = 136, and the second the count of
  // parameters. Each group then starts with an offset and a size, so the error code lies at 20
  // with 116 bytes.
  EXPECT_EQ(log[1].descriptor, "136,4;0*8*2;8*4*3;12*8*3;20*116*3");
  // Without an error code the count is one less: the host gets three parameters.
  EXPECT_EQ(call(false), 0);
  EXPECT_EQ(seen, 3u);
  EXPECT_EQ(platform::host::callLog("SYS1").back().descriptor, "20,3;0*8*2;8*4*3;12*8*3");
}

TEST_F(Discipline, FailuresMapToResults) {
  // The program ends normally here, and only the id in the error code turns the call into result
  // 15 and keeps the callback from running.
  exception = "CPF9810";
  EXPECT_EQ(call(true), 15);
  EXPECT_FALSE(processed);
  EXPECT_EQ(error.available, 16);
  EXPECT_EQ(std::string(error.id, 7), "CPF9810");
  EXPECT_EQ(std::memcmp(receiver, "\x00\x00\x00\x2A", 4), 0);  // copied back unprocessed
  exception.clear();
  // The result follows the message id, 32 for CPF2103; commRCToRC would have given 31 for the code
  // left in apiRtnCode.
  escape = "CPF2103";
  EXPECT_EQ(call(true), 32);
  EXPECT_EQ(apiRtnCode, 805306376);
  escape = "CPF0001";
  EXPECT_EQ(call(true), 12);
  escape.clear();
  ASSERT_TRUE(platform::host::setFault("SYS1", "CONVERT", 18));
  // Empties the log of the earlier calls, so that the count of zero below speaks for this call
  // alone.
  platform::host::clearCallLog("SYS1");
  EXPECT_EQ(call(true), 24);
  // Code 18 is not listed in commRCToRC, hence result 24, while apiRtnCode keeps the code itself.
  EXPECT_EQ(apiRtnCode, 18);
  EXPECT_EQ(platform::host::callCount("SYS1", "PGM"), 0u);  // nothing was sent
  ASSERT_TRUE(platform::host::clearFaults("SYS1"));
  // A failed CCSID query goes through the same mapping, where code 10 becomes 1.
  ASSERT_TRUE(platform::host::setFault("SYS1", "CCSID", 10));
  EXPECT_EQ(call(true), 1);
  ASSERT_TRUE(platform::host::clearFaults("SYS1"));
  ASSERT_TRUE(platform::host::createLibrary("SYS1", "ELSEWHERE"));
  // Removes the program's object while its handler stays registered; the call then fails with
  // 805306375, which maps to 19.
  std::filesystem::remove(platform::host::serverDirectory("SYS1") + "/QSYS/TESTAPI.PGM");
  EXPECT_EQ(call(true), 19);
  EXPECT_EQ(apiRtnCode, 805306375);
  // A thread that chose no server calls the empty server name.
  std::thread([this] {
    // Code 1 maps to 3. Both checks belong inside the thread, since apiRtnCode there is a separate
    // variable from the main thread's.
    EXPECT_EQ(call(true), 3);
    EXPECT_EQ(apiRtnCode, 1);
  }).join();
}
