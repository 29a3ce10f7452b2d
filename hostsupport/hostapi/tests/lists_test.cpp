// The host list cache, the library, object and server lists and the system values.
#include "host_fixture.h"

#include <sys/stat.h>

using namespace hosttest;

namespace {
class Cache : public HostTest {};
class Lists : public HostTest {};

// A file that cannot be opened gives an empty string, so a missing cache file shows up as a failed
// size or content check and not as an exception.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the form the list calls return: names end to end, each blank-padded to 10 bytes, no
// separator. resize would also cut a longer name, so pass at most 10 characters.
std::string names(std::initializer_list<const char*> list) {
  std::string out;
  for (const char* n : list) {
    std::string f(n);
    f.resize(10, ' ');
    out += f;
  }
  return out;
}

// Runs QPKWLIBL without authority or selection controls. The tests below use three flag values: 0
// goes to the host and leaves the cache alone, 16 uses the cache, and 0x90 (16 plus 0x80) asks the
// host again even if a cached list exists.
std::int32_t list(const char* qualified, const char* type, std::string& result, std::int32_t flags,
                  const char* attribute = "", const char* format = "OBJL0100") {
  error_code e{};
  e.bytesProvided = 116;
  return QPKWLIBL("QPKWOBJL  QTEMP     ", format, qualified, type, attribute, &e, result, nullptr,
                  0, nullptr, 0, nullptr, 0, nullptr, flags);
}
}  // namespace

TEST_F(Cache, Names) {
  struct Case {
    const char* text;
    const char* level;
  };
  // The expected names fit one rule: up to five characters, then the hex sum of each character
  // code times its position. QGPL gives 81*1 + 71*2 + 80*3 + 76*4 = 767 = 2FF. The asterisk of
  // *LIBL is dropped from the prefix but still counted in the sum. The two ABCDE names both add up
  // to 1902 = 76E, so different names can share a directory.
  for (const Case& c : std::vector<Case>{{"QGPL", "QGPL2FF"},
                                         {"*LIBL", "LIBL421"},
                                         {"SYS1", "SYS12C2"},
                                         {"\"A/B\"", "QUOTE2E3"},
                                         {"ABCDEHA", "ABCDE76E"},
                                         {"ABCDEAG", "ABCDE76E"},
                                         {"", "0"}})
    EXPECT_EQ(ShortenName(c.text), c.level) << c.text;
  std::string path;
  ::setenv("VANTCACHEDIR", "", 1);
  // With an empty root the path is relative and has no leading slash. Null levels are skipped, and
  // the file name is appended as it is, not shortened.
  EXPECT_EQ(BuildCacheDirName(path, "SYS1", nullptr, nullptr, nullptr, nullptr, "LIBL.SRV"), 0);
  EXPECT_EQ(path, "SYS12C2/LIBL.SRV");
  ::setenv("VANTCACHEDIR", "/r", 1);
  // Each level is cut at its first blank; a missing level does not stop the later ones.
  BuildCacheDirName(path, "SYS1 X", "QGPL      ", nullptr, "*LIBL", nullptr, "PGM.SRV     X");
  EXPECT_EQ(path, "/r/SYS12C2/QGPL2FF/LIBL421/PGM.SRV");
}

TEST_F(Cache, FilesAndTheirLimits) {
  std::string dir = cacheRoot + "/SYS12C2";
  EXPECT_EQ(CreateCacheDir("SYS1", "QGPL", nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/QGPL2FF"));
  std::string file = dir + "/LIBL.SRV";
  std::string data(45, 'z');
  EXPECT_EQ(WriteCacheFile(file.c_str(), data.data(), 45, 0), 0);
  EXPECT_STREQ(GetCacheFileName(), file.c_str());
  char buf[100];
  std::int32_t read = -1;
  // The 45 returned here is an error code and not the byte count, although the file also holds 45
  // bytes: the file is shorter than the 100 bytes asked for. The count still comes back through
  // the last argument. Asking for exactly 45 succeeds with 0, and a missing file gives 45 as well.
  EXPECT_EQ(ReadCacheFile(file.c_str(), buf, 100, &read), 45);
  EXPECT_EQ(read, 45);
  EXPECT_EQ(ReadCacheFile(file.c_str(), buf, 45, &read), 0);
  std::int32_t size = -1;
  EXPECT_EQ(GetCacheFileSize(file.c_str(), &size), 0);
  // The size is simply the first four bytes of the file taken as an integer, here four 'z'
  // characters (0x7A). It is not compared with the real length at this point.
  EXPECT_EQ(size, 0x7A7A7A7A);
  EXPECT_EQ(ReadCacheFile((dir + "/NONE.SRV").c_str(), buf, 1, &read), 45);
  // A name longer than the thread keeps is refused, not cut.
  std::string longName = cacheRoot + "/" + std::string(120, 'x');
  // Writing reports 46 where reading and sizing report 45. After the refusal the remembered file
  // name is empty, so it no longer names the earlier file.
  EXPECT_EQ(WriteCacheFile(longName.c_str(), "a", 1, 0), 46);
  EXPECT_EQ(ReadCacheFile(longName.c_str(), buf, 1, &read), 45);
  EXPECT_EQ(GetCacheFileSize(longName.c_str(), &size), 45);
  EXPECT_STREQ(GetCacheFileName(), "");
  // A FIFO is never read as a cache file.
  std::string fifo = dir + "/FIFO.SRV";
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open here could
  // hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(GetCacheFileSize(fifo.c_str(), &size), 45);
}

TEST_F(Lists, JobLibraryListFromHostThenCache) {
  server("DEV2", {"QSYS", "QSYS2"}, "TOOLS", {"QGPL"});
  SetServer("DEV2");
  std::string result;
  EXPECT_EQ(list("*LIBL", "*LIB", result, 16), 0);
  std::string expect = names({"QSYS", "QSYS2", "TOOLS", "QGPL"});
  EXPECT_EQ(result, expect);
  std::string file = fileBytes(cacheRoot + "/DEV2298/LIBL.SRV");
  // 72 bytes are a 32-byte header plus four names of 10. The header starts with the total size,
  // itself included, low byte first (0x48 = 72), and the rest of it is zero.
  ASSERT_EQ(file.size(), 72u);
  EXPECT_EQ(file.substr(0, 32), raw({0x48, 0, 0, 0}) + std::string(28, '\0'));
  EXPECT_EQ(file.substr(32), expect);

  // The server out of reach: the cache still answers, a refresh does not.
  configure("DEV2", [](host::ServerConfig& c) { c.reachable = false; });
  // The log is emptied so that its being empty after the next list proves the answer came from the
  // cache. The result is cleared for the same reason.
  host::clearCallLog("DEV2");
  result.clear();
  EXPECT_EQ(list("*LIBL", "*LIB", result, 16), 0);
  EXPECT_EQ(result, expect);
  EXPECT_TRUE(host::callLog("DEV2").empty());
  // The refresh bit leads to the unreachable server although a usable cache file exists. The code
  // 4 is returned and also left in HapiRC, and the old contents of the result are dropped.
  EXPECT_EQ(list("*LIBL", "*LIB", result, 0x90), 4);
  EXPECT_EQ(HapiRC, 4);
  EXPECT_TRUE(result.empty());
  // A cache file whose header does not give its size is not used.
  std::ofstream(cacheRoot + "/DEV2298/LIBL.SRV", std::ios::binary)
      << raw({0x10, 0x27, 0, 0}) << std::string(28, '\0') << expect;
  // The header claims 0x2710 = 10000 bytes while the file has 72. The caller gets the cache error
  // 45, not the 4 an attempt to reach the server would give.
  EXPECT_EQ(list("*LIBL", "*LIB", result, 16), 45);
}

TEST_F(Lists, CurrentLibraryAndJobParts) {
  std::string result;
  // No current library in the job and none in the profile.
  EXPECT_EQ(list("*CURLIB", "*LIB", result, 0), 0);
  // QGPL is the fallback when neither the job nor the profile names a current library.
  EXPECT_EQ(result, names({"QGPL"}));
  ASSERT_TRUE(host::createLibrary("SYS1", "MYLIB"));
  configure("SYS1", [](host::ServerConfig& c) {
    c.initialLibraryList.product1 = "QVANT";
    c.profileLibraries = {{"VANTUSER", "MYLIB"}};
  });
  EXPECT_EQ(list("*CURLIB", "*LIB", result, 0), 0);
  // The result still held QGPL before this call, so the list replaces what is in the string and
  // does not append to it.
  EXPECT_EQ(result, names({"MYLIB"}));
  // The profile's current library goes after the product libraries of a job without one.
  result.clear();
  EXPECT_EQ(GetJobLIBL("*LIBL     ", result, nullptr), 0);
  EXPECT_EQ(result, names({"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS", "QVANT", "MYLIB", "QTEMP", "QGPL"}));
  result.clear();
  EXPECT_EQ(GetJobLIBL("*USRLIBL  ", result, nullptr), 0);
  // The profile's current library counts as the start of the user part, while the system and
  // product libraries are left out.
  EXPECT_EQ(result, names({"MYLIB", "QTEMP", "QGPL"}));
  configure("SYS1", [](host::ServerConfig& c) { c.profileLibraries.clear(); });
  result.clear();
  EXPECT_EQ(GetJobLIBL("*LIBL     ", result, nullptr), 0);
  EXPECT_EQ(result, names({"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS", "QVANT", "QTEMP", "QGPL"}));
  // A job with a current library: the user part alone.
  server("DEV2", {"QSYS"}, "TOOLS", {"QGPL", "MINE"});
  SetServer("DEV2");
  result.clear();
  EXPECT_EQ(GetJobLIBL("*USRLIBL  ", result, nullptr), 0);
  // TOOLS, the job's own current library, is not in the answer, unlike the profile's library
  // above.
  EXPECT_EQ(result, names({"QGPL", "MINE"}));
}

TEST_F(Lists, Servers) {
  std::vector<unsigned char> buffer(200, 0);
  std::int32_t size = 200;
  // The caller states the buffer size in its first four bytes. On return the header takes the
  // first 32 bytes and the names start behind it.
  std::memcpy(buffer.data(), &size, 4);
  EXPECT_EQ(VServerL(buffer.data(), ""), 0);
  EXPECT_EQ(slice(buffer, 32, 10), "SYS1      ");
  std::filesystem::remove_all(host::storeRoot());
  EXPECT_EQ(VServerL(buffer.data(), ""), 0);
  EXPECT_EQ(i32At(buffer.data(), 4), 40);
  EXPECT_EQ(i32At(buffer.data(), 12), 4);
  // With no servers the call still returns 0, and the message arrives as four ordinary 10-byte
  // entries. A caller that takes entries for server names has to allow for this text.
  EXPECT_EQ(slice(buffer, 32, 40), names({"Empty.", "No", "Servers", "configured"}));
}

TEST_F(Lists, AllUserLibrariesAndPatterns) {
  for (const char* lib : {"#RPGLIB", "#SDALIB", "ABLIB", "ABX", "MYLIB", "QFOO", "QUSRV1"})
    ASSERT_TRUE(host::createLibrary("SYS1", lib));
  std::string result;
  EXPECT_EQ(list("*ALLUSR   QSYS", "*LIB", result, 0), 0);
  // Names starting with Q are left out except some such as QGPL, QUSRSYS and QUSRV1. The two #
  // libraries are left out too.
  EXPECT_EQ(result, names({"ABLIB", "ABX", "MYLIB", "QGPL", "QUSRSYS", "QUSRV1"}));

  // A pattern asks for every library and caches them all; the next pattern reads the cache.
  EXPECT_EQ(list("AB*       QSYS", "*LIB", result, 16), 0);
  EXPECT_EQ(result, names({"ABLIB", "ABX"}));
  std::string cached = fileBytes(cacheRoot + "/SYS12C2/LIBLIST.SRV");
  // Twelve libraries are the seven created here plus QGPL, QKVD, QSYS, QUSRSYS and QVANT. The file
  // holds them all, not just the two that matched, which is why later patterns can be answered
  // from it.
  EXPECT_EQ(cached.size(), 32u + 10 * 12);
  auto before = calls("SYS1", "*LIBL/QPKWOBJL").size();
  EXPECT_EQ(list("Q*        QSYS", "*LIB", result, 16), 0);
  EXPECT_EQ(result, names({"QFOO", "QGPL", "QKVD", "QSYS", "QUSRSYS", "QUSRV1", "QVANT"}));
  EXPECT_EQ(list("?BX       QSYS", "*LIB", result, 16), 0);
  // The question mark stands for exactly one character, so ABX matches and ABLIB does not.
  EXPECT_EQ(result, names({"ABX"}));
  EXPECT_EQ(calls("SYS1", "*LIBL/QPKWOBJL").size(), before);
  // Without the cache flag only the name asked for is sent.
  EXPECT_EQ(list("MYLIB     QSYS", "*LIB", result, 0), 0);
  EXPECT_EQ(result, names({"MYLIB"}));
  // Offset 28 lies behind the 20-byte user space name and the 8-byte format name, and is where the
  // object name begins.
  EXPECT_EQ(slice(bytesOf(calls("SYS1", "*LIBL/QPKWOBJL").back().input), 28, 10), ebcdic("MYLIB     "));
}

TEST_F(Lists, ObjectsByAttribute) {
  ASSERT_TRUE(host::createLibrary("SYS1", "APP"));
  host::FileDescription src, data;
  data.attribute = "PF";
  data.recordLength = 50;
  ASSERT_TRUE(host::createFile("SYS1", "APP", "QRPGSRC", src));
  ASSERT_TRUE(host::createFile("SYS1", "APP", "CUST", data));
  ASSERT_TRUE(host::createObject("SYS1", "APP", {"PGM1", "*PGM", "RPGLE", ""}));
  ASSERT_TRUE(host::createObject("SYS1", "APP", {"PGM2", "*PGM", "CLP", ""}));
  std::string result;
  EXPECT_EQ(list("*ALL      APP", "*FILE", result, 16, "PF-SRC"), 0);
  EXPECT_EQ(result, names({"QRPGSRC"}));
  // The caller asked for OBJL0100, but with an attribute to select by, the host is asked for
  // OBJL0201 instead.
  EXPECT_EQ(slice(bytesOf(calls("SYS1", "*LIBL/QPKWOBJL").back().input), 20, 8), ebcdic("OBJL0201"));
  EXPECT_TRUE(std::filesystem::exists(cacheRoot + "/SYS12C2/APP1D1/FILELIST.SRV"));
  EXPECT_EQ(list("*ALL      APP", "*FILE", result, 0, "*DATABASE"), 0);
  EXPECT_EQ(result, names({"CUST"}));
  EXPECT_EQ(list("*ALL      APP", "*PGM", result, 16, "CLP"), 0);
  EXPECT_EQ(result, names({"PGM2"}));
  EXPECT_TRUE(std::filesystem::exists(cacheRoot + "/SYS12C2/APP1D1/PGM.SRV"));
  // The refresh bit keeps this answer independent of whatever the CLP request before it left in
  // the cache.
  EXPECT_EQ(list("*ALL      APP", "*PGM", result, 0x90, "*ALL"), 0);
  EXPECT_EQ(result, names({"PGM1", "PGM2"}));
  EXPECT_EQ(list("*ALL      NOLIB", "*PGM", result, 0), 15);
}

TEST_F(Lists, CollidingLibrariesDoNotShareLists) {
  for (const char* lib : {"ABCDEHA", "ABCDEAG"}) ASSERT_TRUE(host::createLibrary("SYS1", lib));
  ASSERT_TRUE(host::createObject("SYS1", "ABCDEHA", {"ONE", "*PGM", "", ""}));
  ASSERT_TRUE(host::createObject("SYS1", "ABCDEAG", {"TWO", "*PGM", "", ""}));
  std::string result;
  EXPECT_EQ(list("*ALL      ABCDEHA", "*PGM", result, 16), 0);
  EXPECT_EQ(result, names({"ONE"}));
  std::string file = cacheRoot + "/SYS12C2/ABCDE76E/PGM.SRV";
  std::string kept = fileBytes(file);
  EXPECT_EQ(list("*ALL      ABCDEAG", "*PGM", result, 16), 0);
  EXPECT_EQ(result, names({"TWO"}));
  // Both libraries map to ABCDE76E. The second one gets its own list from the host and leaves the
  // first one's file untouched, so the directory name alone does not decide whether a cached list
  // fits.
  EXPECT_EQ(fileBytes(file), kept);
  EXPECT_EQ(list("*ALL      ABCDEHA", "*PGM", result, 16), 0);
  EXPECT_EQ(result, names({"ONE"}));
}

TEST_F(Lists, LongListInPieces) {
  // Exactly 2,000 libraries: QSYS and QVANT stay, the other defaults go.
  for (const char* lib : {"QGPL", "QUSRSYS", "QKVD"})
    std::filesystem::remove_all(host::serverDirectory("SYS1") + "/" + lib);
  std::vector<std::string> made;
  for (int i = 0; i < 1998; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "L%04d", i);
    made.push_back(n);
  }
  quickLibraries("SYS1", made);
  std::string expect;
  // The expected order is taken from the host's own listing, so the test does not assume how
  // libraries are sorted.
  for (const auto& l : host::libraries("SYS1")) expect += names({l.c_str()});
  ASSERT_EQ(expect.size(), 20000u);

  std::vector<unsigned char> buffer(1000, 0);
  std::int32_t size = 1000;
  std::memcpy(buffer.data(), &size, 4);
  EXPECT_EQ(RmtList("*ALL", "QSYS", "*LIB", "", nullptr, buffer.data(), nullptr, 0, nullptr, 0,
                    nullptr, 0, nullptr, 0),
            0);
  auto program = calls("SYS1", "*LIBL/QPKWOBJL");
  ASSERT_EQ(program.size(), 1u);
  // After the total size and parameter count, each group is offset*length*usage. The last
  // parameter is the receiver: 174 + 28498 = 28672. Its length goes out high byte first, 0x6F52 =
  // 28498.
  EXPECT_EQ(program[0].descriptor, "28672,6;0*20*3;20*8*3;28*20*3;48*10*3;58*116*3;174*28498*3");
  EXPECT_EQ(slice(bytesOf(program[0].input), 174, 4), raw({0, 0, 0x6F, 0x52}));
  auto pieces = calls("SYS1", "*LIBL/QUSRTVUS");
  ASSERT_EQ(pieces.size(), 2u);
  auto p1 = bytesOf(pieces[0].input), p2 = bytesOf(pieces[1].input);
  // Positions count from 1 and pieces hold whole 30-byte entries. The first call delivers 945
  // entries behind a 140-byte header: 140 + 945*30 = 28490, so the next piece starts at 28491. It
  // brings 28650 / 30 = 955 entries, the last piece 3000 / 30 = 100, and 945 + 955 + 100 = 2000.
  EXPECT_EQ(be32At(p1, 20), 28491u);
  EXPECT_EQ(be32At(p1, 24), 28650u);
  EXPECT_EQ(be32At(p2, 20), 57141u);
  EXPECT_EQ(be32At(p2, 24), 3000u);
  // The 1000-byte buffer has 968 bytes left after its header. All are filled, but the count is 96
  // whole entries (960 bytes), and the last 8 bytes are the start of a cut name. The full length,
  // 20000, is reported so the caller can see that the list did not fit.
  EXPECT_EQ(i32At(buffer.data(), 4), 968);
  EXPECT_EQ(i32At(buffer.data(), 8), 20000);
  EXPECT_EQ(i32At(buffer.data(), 12), 96);
  EXPECT_EQ(i32At(buffer.data(), 16), 10);
  EXPECT_EQ(slice(buffer, 32, 968), expect.substr(0, 968));
  std::string all;
  EXPECT_EQ(list("*ALL      QSYS", "*LIB", all, 0), 0);
  EXPECT_EQ(all, expect);

  // A piece that fails: result 3, and the product library is added again before the next list.
  ASSERT_TRUE(host::setFault("SYS1", "QUSRTVUS", 1));
  EXPECT_EQ(list("*ALL      QSYS", "*LIB", all, 0), 3);
  EXPECT_TRUE(all.empty());
  ASSERT_TRUE(host::clearFaults("SYS1"));
  // Clearing the log here makes its first entry the first call after the failure, which must be
  // the library list change.
  host::clearCallLog("SYS1");
  EXPECT_EQ(list("*ALL      QSYS", "*LIB", all, 0), 0);
  auto log = programCalls("SYS1");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].name, "*LIBL/QLICHGLL");
  EXPECT_EQ(log[1].name, "*LIBL/QPKWOBJL");
}

TEST_F(Lists, AuthorityControls) {
  std::string result;
  error_code e = error();
  // The controls the host receives: sizes, counts and the texts.
  EXPECT_EQ(QPKWLIBL("QPKWOBJL  QTEMP", "OBJL0100", "*ALL      QSYS", "*LIB", "", &e, result,
                     "", 0, nullptr, 0, nullptr, 0, "*SELECT", 0),
            0);
  auto program = calls("SYS1", "*LIBL/QPKWOBJL").back();
  EXPECT_EQ(program.descriptor.substr(0, 8), "28672,8;");
  auto sent = bytesOf(program.input);
  // The two controls are the last parameters, so they sit at the end of the 28672 bytes: 48 for
  // authority, then 21 for selection.
  std::size_t a = 28672 - 48 - 21;
  EXPECT_EQ(be32At(sent, a), 48u);
  EXPECT_EQ(be32At(sent, a + 12), 1u);
  // No authorities were passed, yet *USE and *EXECUTE are sent. They fill the 20 bytes after the
  // 28-byte fixed part, which gives the 48.
  EXPECT_EQ(slice(sent, a + 28, 20), ebcdic("*USE      *EXECUTE  "));
  EXPECT_EQ(be32At(sent, a + 48), 21u);
  EXPECT_EQ(be32At(sent, a + 48 + 4), 0u);
  // One status character follows the 20-byte fixed part of the selection control, hence its length
  // of 21.
  EXPECT_EQ(slice(sent, a + 48 + 20, 1), ebcdic("A"));
  EXPECT_EQ(slice(sent, 20, 8), ebcdic("OBJL0200"));
  // Selected by status "A": none here has it.
  EXPECT_TRUE(result.empty());
  // Ours: a control over 500 bytes is refused, not sent without the filter.
  host::clearCallLog("SYS1");
  // 30 + 20 names of 10 bytes plus the 28-byte fixed part make 528, over the limit. The null
  // arrays are no trouble because the call is refused before anything is sent.
  EXPECT_EQ(QPKWLIBL("QPKWOBJL  QTEMP", "OBJL0100", "*ALL      QSYS", "*LIB", "", &e, result,
                     "", 30, nullptr, 20, nullptr, 0, nullptr, 0),
            9);
  EXPECT_EQ(host::callCount("SYS1", "PGM"), 0u);
}

TEST_F(Lists, SystemValuesAndTheirCache) {
  configure("SYS1", [](host::ServerConfig& c) {
    c.systemValues = {{"QDATE", "010203"}, {"QDATFMT", "MDY"}, {"QDATSEP", "/"}, {"QCURSYM", "$"},
                      {"QDECFMT", "J"},    {"QIGC", "0"},      {"QTIMSEP", ":"}};
  });
  // Each array is one byte wider than its value, for the terminating zero.
  char cursym[2] = {}, decfmt[2] = {}, igc[2] = {}, date[7] = {}, datfmt[4] = {}, datsep[2] = {},
       timsep[2] = {};
  auto check = [&] {
    EXPECT_STREQ(cursym, "$");
    EXPECT_STREQ(decfmt, "J");
    EXPECT_STREQ(igc, "0");
    EXPECT_STREQ(date, "010203");
    EXPECT_STREQ(datfmt, "MDY");
    EXPECT_STREQ(datsep, "/");
    EXPECT_STREQ(timsep, ":");
  };
  EXPECT_EQ(PkwSystemValues1(cursym, decfmt, igc, date, datfmt, datsep, timsep, 16), 0);
  check();
  std::string file = cacheRoot + "/SYS12C2/VALUES1.SRV";
  std::string bytes = fileBytes(file);
  // 1056 bytes are the 32-byte header plus 1024 bytes of values, and the header repeats that total
  // as 0x0420, low byte first.
  ASSERT_EQ(bytes.size(), 1056u);
  EXPECT_EQ(bytes.substr(0, 32), raw({0x20, 0x04, 0, 0}) + std::string(28, '\0'));
  // Wiping the date shows that the second call fills it again, while the call count of 1 shows
  // that the host was not asked.
  std::memset(date, 0, sizeof date);
  EXPECT_EQ(PkwSystemValues1(cursym, decfmt, igc, date, datfmt, datsep, timsep, 16), 0);
  check();
  EXPECT_EQ(calls("SYS1", "*LIBL/QWCRSVAL").size(), 1u);
  std::filesystem::remove(file);
  EXPECT_EQ(PkwSystemValues1(cursym, decfmt, igc, date, datfmt, datsep, timsep, 0), 0);
  EXPECT_EQ(PkwSystemValues1(cursym, decfmt, igc, date, datfmt, datsep, timsep, 0), 0);
  check();
  // One call from the first request plus two with flag 0: without the cache flag nothing is read
  // from the cache, and no file is written either.
  EXPECT_EQ(calls("SYS1", "*LIBL/QWCRSVAL").size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(file));

  // An edited cache file claims a longer QDATE: no more than its width is copied.
  std::string edited = bytes;
  std::int32_t first;
  std::memcpy(&first, edited.data() + 32 + 4 * 4, 4);  // the fourth entry, QDATE
  std::int32_t longer = 500;
  // Within an entry the value's length is at offset 12, behind the 10-byte name and two one-byte
  // fields. The value itself follows at 16.
  std::memcpy(edited.data() + 32 + first + 12, &longer, 4);
  std::ofstream(file, std::ios::binary) << edited;
  // Both members are char arrays, so guard follows date directly and a copy running past the date
  // would change it. Null is passed for the values not wanted.
  struct {
    char date[7];
    char guard[8];
  } out{};
  std::memset(out.guard, 'g', sizeof out.guard);
  EXPECT_EQ(PkwSystemValues1(nullptr, nullptr, nullptr, out.date, nullptr, nullptr, nullptr, 16), 0);
  EXPECT_EQ(std::string(out.date, 6), "010203");
  EXPECT_EQ(std::string(out.guard, 8), "gggggggg");
}

TEST_F(Lists, AnswersOfTheListProgramAreChecked) {
  // A list program of our own, found before the real one, answers as each case says.
  struct Case {
    const char* mark;
    std::uint32_t first, count, length;
    std::int32_t result;
  };
  // Static, because the registered program reads it without a capture. It has to be set before
  // each list call.
  static Case current;
  host::registerProgram("ODDOBJL", [](host::Job& job, std::vector<host::Parameter>& ps) {
    // The sixth parameter is the receiver. Its mark at 68 is text in the job's code page. The
    // offset of the first entry (124), the entry count (132) and the entry length (136) are
    // swapped to the host's byte order.
    auto& r = ps[5];
    std::string mark = host::toHostText(current.mark, job.ccsid());
    std::memcpy(r.data + 68, mark.data(), 4);
    for (auto [at, v] : {std::pair{124u, current.first}, {132u, current.count}, {136u, current.length}}) {
      std::uint32_t be = __builtin_bswap32(v);
      std::memcpy(r.data + at, &be, 4);
    }
    return host::Outcome::normal();
  });
  // Placed in QSYS, this object is the one that *LIBL/QPKWOBJL finds.
  ASSERT_TRUE(host::createObject("SYS1", "QSYS", {"QPKWOBJL", "*PGM", "ODDOBJL", ""}));
  // A count of 0 is a valid empty list. A wrong mark gives 19, an entry length other than 30 gives
  // 9, and so does a first entry at 40000, beyond the 28498-byte receiver. The count 0x7FFFFFFF
  // times 30 does not fit 32 bits and gives 10. No case may leave names in the result.
  for (const Case& c : std::vector<Case>{{"V100", 140, 0, 30, 0},
                                         {"X100", 140, 1, 30, 19},
                                         {"V100", 140, 1, 31, 9},
                                         {"V100", 140, 1, 108, 9},
                                         {"V100", 40000, 1, 30, 9},
                                         {"V100", 140, 0x7FFFFFFF, 30, 10}}) {
    current = c;
    std::string result;
    EXPECT_EQ(list("*ALL      QSYS", "*LIB", result, 0), c.result) << c.mark << " " << c.length;
    EXPECT_TRUE(result.empty());
  }
}
