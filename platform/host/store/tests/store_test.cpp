/*
 * Tests the host store, its text conversion and its jobs, both through the library's own calls and
 * through the hostctl program. Servers live as directories and files under storeRoot(), so what
 * hostctl writes in its own process is read back here from disk. Jobs live in this process and
 * take their library list from the saved server configuration, hence the order of saving the
 * server, resetting the jobs and then asking for the job. The tests share the names SYS1 and SYS2,
 * and those that work on a server first make SYS1 anew.
 */
#include "host/convert.h"
#include "host/library_parts.h"
#include "host/programs.h"
#include "host/store.h"
#include "host/testing.h"

#include "platform/system/processes.h"
#include "platform/system/file_write.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform::host;

namespace {
// Runs the tool to its end, for at most 30 seconds, and returns its exit code. A run that did not
// exit by itself gives -1, which cannot be taken for success.
int hostctl(const std::vector<std::string>& args) {
  auto st = platform::system::runProgram(std::string(VANT_BIN_DIR) + "/hostctl", args,
                                         std::chrono::seconds(30),
                                         {{}, {}, {}, {}, "/dev/null", "/dev/null"});
  return st.exited() ? st.code : -1;
}

std::string hex(std::string_view s) {
  static const char* h = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because host letters lie above 0x7F: as a negative char, C1
  // would give a negative index into the digits.
  for (unsigned char c : s) {
    out += h[c >> 4];
    out += h[c & 15];
  }
  return out;
}

// Written in binary, so carriage returns and the end-of-file character reach hostctl unchanged.
// The stream is a temporary that closes at the end of its statement, so the file is complete
// before its path is returned.
std::string writeLocal(const std::string& name, const std::string& text) {
  std::string path = vant::testing::homeDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this one.
void makeServer(const std::string& name) { ASSERT_TRUE(platform::host::testing::freshServer(name)); }
}  // namespace

TEST(HostStore, HostctlBuildsAServerWithMembers) {
  // The whole store goes, not just one server, because servers() is later expected to list SYS1
  // alone.
  std::filesystem::remove_all(storeRoot());
  // Line ends with carriage returns and a closing 0x1A, as in files from a PC: neither may become
  // data or a third record.
  std::string src = writeLocal("pay01.rpg", "     H DEBUG\r\n     C   SETON   LR\n\x1a");
  // The names are given in small letters here and looked up in capitals below, so hostctl has to
  // fold them.
  EXPECT_EQ(hostctl({"server", "sys1"}), 0);
  EXPECT_EQ(hostctl({"library", "SYS1", "lib"}), 0);
  EXPECT_EQ(hostctl({"file", "SYS1", "LIB", "QRPGSRC", "-rcdlen", "92"}), 0);
  EXPECT_EQ(hostctl({"member", "SYS1", "LIB/QRPGSRC(PAY01)", src, "-type", "rpg", "-text", "Pay"}), 0);
  EXPECT_EQ(servers(), std::vector<std::string>{"SYS1"});
  for (const char* lib : {"QSYS", "QGPL", "QUSRSYS", "QVANT", "QKVD", "LIB"})
    EXPECT_TRUE(libraryExists("SYS1", lib)) << lib;
  auto recs = readMember("SYS1", "LIB", "QRPGSRC", "PAY01");
  ASSERT_TRUE(recs);
  ASSERT_EQ(recs->size(), 2u);
  // Lines without sequence numbers are numbered in steps of 100, so the two lines become 000100
  // and 000200.
  EXPECT_EQ((*recs)[0].sequence, "000100");
  EXPECT_EQ((*recs)[1].sequence, "000200");
  // 92 less the 12 bytes of sequence number and date.
  EXPECT_EQ((*recs)[0].data.size(), 80u);
  // Five blanks, H, a blank and D in CCSID 37: 40 five times, then C8, 40 and C4.
  EXPECT_EQ(hex((*recs)[0].data.substr(0, 8)), "4040404040C840C4");
  auto info = memberInfo("SYS1", "LIB", "QRPGSRC", "PAY01");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->sourceType, "RPG");
  EXPECT_EQ(info->text, "Pay");
  EXPECT_EQ(info->changed.size(), 16u);
  // Refusals: no such server, bad names, a line longer than the record.
  EXPECT_NE(hostctl({"library", "NOSYS", "LIB"}), 0);
  EXPECT_NE(hostctl({"library", "SYS1", "1LIB"}), 0);
  EXPECT_NE(hostctl({"server", "TOOLONGNAME"}), 0);
  EXPECT_NE(hostctl({"server", "SYS2", "-ccsid", "99999"}), 0);
  // 81 characters for 80 bytes of data, one too many. The line must be refused, not cut, and the
  // member must not be left behind half made.
  std::string wide = writeLocal("wide.txt", std::string(81, 'x') + "\n");
  EXPECT_NE(hostctl({"member", "SYS1", "LIB/QRPGSRC(WIDE)", wide}), 0);
  EXPECT_FALSE(memberExists("SYS1", "LIB", "QRPGSRC", "WIDE"));
}

// The tables of each CCSID must be exact inverses over all 256 byte values, so that text taken to
// the host and back loses nothing. Both directions are checked for every byte.
TEST(HostConvert, Ccsid37AndRoundTrips) {
  EXPECT_EQ(hex(toHostText("ABC  ", 37)), "C1C2C34040");
  EXPECT_EQ(fromHostText("\xC1\xC2\xC3\x40", 37), "ABC ");
  EXPECT_EQ(hex(toHostText("\n", 37)), "25");
  for (int ccsid : {37, 273, 285, 500, 1047}) {
    const auto* t = conversionTables(ccsid);
    ASSERT_NE(t, nullptr) << ccsid;
    for (int b = 0; b < 256; ++b) {
      EXPECT_EQ(t->fromHost[t->toHost[b]], b) << ccsid << " " << b;
      EXPECT_EQ(t->toHost[t->fromHost[b]], b) << ccsid << " " << b;
    }
  }
  // 65535 has no tables, so callers of conversionTables must be ready for a null pointer.
  EXPECT_EQ(conversionTables(65535), nullptr);
  std::string s = "x";
  // An unknown CCSID makes the conversion fail and leaves the caller's buffer as it was.
  EXPECT_FALSE(toHost(s.data(), s.size(), 4242));
  EXPECT_EQ(s, "x");
}

// A record length of 14 leaves two bytes for data after the 12 of sequence number and date, so the
// single A comes back filled up with a blank, as C140.
TEST(HostStore, RecordsAreBoundedByTheirLength) {
  std::vector<SourceRecord> recs{{"000100", "261226", toHostText("A", 37)}};
  std::string bytes = encodeRecords(recs, 14);
  ASSERT_EQ(bytes.size(), 14u);
  auto back = decodeRecords(bytes, 14);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)[0].date, "261226");
  EXPECT_EQ(hex((*back)[0].data), "C140");
  EXPECT_FALSE(decodeRecords(bytes.substr(0, 13), 14));  // a cut record
  EXPECT_FALSE(decodeRecords(bytes, 12));                // no room for data
  std::string bad = bytes;
  // The fourth byte belongs to the sequence number, where the host's digits are F0 to F9; an ASCII
  // A is 41.
  bad[3] = 'A';  // not a zoned digit
  EXPECT_FALSE(decodeRecords(bad, 14));
  // Text with sequence numbers keeps them; lines without are numbered on.
  auto t = textToRecords("001000261201AB\nCD\n", 20, 37, true, "261226");
  // The first line brings its own number and date, 001000 and 261201. CD has neither, so it gets
  // the next number, 001100, and the date passed in.
  ASSERT_TRUE(t);
  ASSERT_EQ(t->size(), 2u);
  EXPECT_EQ((*t)[0].sequence, "001000");
  EXPECT_EQ((*t)[1].sequence, "001100");
  EXPECT_EQ((*t)[1].date, "261226");
  EXPECT_EQ(recordsToText(*t, 37, true), "001000261201AB\n001100261226CD\n");
  std::size_t line = 0;
  // A length of 20 leaves 8 bytes of data. The second line has 9 characters, and its number,
  // counted from 1, is returned through the last argument.
  EXPECT_FALSE(textToRecords("ok\n123456789\n", 20, 37, false, "", &line));
  EXPECT_EQ(line, 2u);
  EXPECT_TRUE(textToRecords("12345678        \n", 20, 37, false, ""));  // blanks past the end fit
}

TEST(HostStore, LocksHonourLiveHolders) {
  makeServer("SYS1");
  ASSERT_TRUE(createLibrary("SYS1", "LIB"));
  ASSERT_TRUE(createFile("SYS1", "LIB", "QRPGSRC", {}));
  std::string stamp, again;
  // The member NEW does not exist yet: a lock needs only the file, so a name can be held before
  // its member is written.
  EXPECT_EQ(lockMember("SYS1", "LIB", "QRPGSRC", "NEW", stamp), LockResult::Locked);
  EXPECT_EQ(stamp.size(), 16u);
  // Locking again from the same process succeeds and gives back the first stamp, so the stamp
  // already handed out stays good.
  EXPECT_EQ(lockMember("SYS1", "LIB", "QRPGSRC", "NEW", again), LockResult::Locked);
  EXPECT_EQ(again, stamp);
  // A wrong stamp releases nothing, and the unlock with the right one after it still finds the
  // lock in place.
  EXPECT_EQ(unlockMember("SYS1", "LIB", "QRPGSRC", "NEW", "0000000000000000"),
            LockResult::StampMismatch);
  EXPECT_EQ(unlockMember("SYS1", "LIB", "QRPGSRC", "NEW", stamp), LockResult::Released);
  EXPECT_FALSE(lockHolder("SYS1", "LIB", "QRPGSRC", "NEW"));
  // A lock of a live process (pid 1) blocks; one of an ended process does not.
  std::string lockFile = serverDirectory("SYS1") + "/LIB/QRPGSRC/NEW.LOCK";
  // The lock file starts with the holder's process id and ends with the stamp. Process 1 runs as
  // long as the system does, so it stands for a live holder.
  ASSERT_TRUE(platform::system::replaceFile(lockFile, "1 0 2026122600000000\n"));
  EXPECT_EQ(lockMember("SYS1", "LIB", "QRPGSRC", "NEW", stamp), LockResult::HeldByOther);
  // The stamp is the right one, but the lock belongs to another live process, and that decides.
  EXPECT_EQ(unlockMember("SYS1", "LIB", "QRPGSRC", "NEW", "2026122600000000"),
            LockResult::HeldByOther);
  // A child that is started and waited for gives the id of a process known to have ended. The id
  // is read before the wait.
  auto child = platform::system::Process::start("/bin/true", {});
  ASSERT_TRUE(child.started());
  int dead = child.pid();
  child.wait(std::chrono::seconds(10));
  ASSERT_TRUE(
      platform::system::replaceFile(lockFile, std::to_string(dead) + " 0 2026122600000000\n"));
  EXPECT_EQ(lockMember("SYS1", "LIB", "QRPGSRC", "NEW", stamp), LockResult::Locked);
  // The lock was taken over under a new stamp, so the ended holder's stamp is no longer valid for
  // it.
  EXPECT_NE(stamp, "2026122600000000");
  EXPECT_EQ(lockHolder("SYS1", "LIB", "QRPGSRC", "NEW")->pid, getpid());
}

TEST(HostJobs, LibraryListAndAddlible) {
  makeServer("SYS1");
  ASSERT_TRUE(createLibrary("SYS1", "TESTLIB"));
  ASSERT_TRUE(createObject("SYS1", "TESTLIB", {"ECHO", "*PGM", "ECHO", ""}));
  std::vector<Parameter> none;
  // The library list does not hold TESTLIB yet, so *LIBL misses the program that the qualified
  // name finds on the next line. The calls after that pin one return code for each way a name can
  // fail.
  EXPECT_EQ(callProgram("SYS1", "*LIBL/ECHO", none, "", "").code, kRcProgramNotFound);
  EXPECT_EQ(callProgram("SYS1", "TESTLIB/ECHO", none, "", "").code, kRcOk);
  EXPECT_EQ(callProgram("SYS1", "NOLIB/ECHO", none, "", "").code, kRcLibraryNotFound);
  EXPECT_EQ(callProgram("SYS1", "TESTLIB/NOPGM", none, "", "").code, kRcProgramNotFound);
  // A program name must have a library or *LIBL before the slash; a bare name is not looked up in
  // the list.
  EXPECT_EQ(callProgram("SYS1", "ECHO", none, "", "").code, kRcBadProgramName);
  EXPECT_EQ(callProgram("", "TESTLIB/ECHO", none, "", "").code, kRcUnknownServer);
  EXPECT_EQ(callProgram("NOSYS", "TESTLIB/ECHO", none, "", "").code, kRcUnknownServer);

  EXPECT_EQ(runCommand("SYS1", "ADDLIBLE TESTLIB").code, kRcOk);
  // The same call that failed above now succeeds, because the command and the call share the
  // server's job and its library list.
  EXPECT_EQ(callProgram("SYS1", "*LIBL/ECHO", none, "", "").code, kRcOk);
  auto second = runCommand("SYS1", "ADDLIBLE TESTLIB");
  EXPECT_EQ(second.code, kRcEscape);
  EXPECT_EQ(second.outcome.messageId, "CPF2103");
  // ADDLIBLE puts the library at the front of the user part, ahead of those already there.
  EXPECT_EQ(jobFor("SYS1")->libraryList.user.front(), "TESTLIB");
  struct Case {
    const char* command;
    const char* id;  // "" for success
  };
  // The commands run in this order in one job, and the later ones depend on it: the second
  // CRTDUPOBJ of ECHO gives CPF2130 only because the first has already made the copy in QTEMP.
  for (const Case& c : std::vector<Case>{
           {"ADDLIBLE NOSUCHLIB", "CPF2110"},
           {"ADDLIBLE", "CPF0006"},
           {"ADDLIBLE A B", "CPF0006"},
           {"ADDLIBLE 9LIB", "CPF0006"},
           {"ADDLIBLE QGPL; rm -rf /", "CPF0006"},
           {"ADDLIBLE LIB(QKVD)", ""},
           {"addlible qvant", ""},
           {"FROBNICATE X", "CPD0030"},
           {"CRTDUPOBJ OBJ(ECHO      ) FROMLIB(TESTLIB   ) OBJTYPE(*PGM) TOLIB(QTEMP)", ""},
           {"CRTDUPOBJ OBJ(ECHO) FROMLIB(TESTLIB) OBJTYPE(*PGM) TOLIB(QTEMP)", "CPF2130"},
           {"CRTDUPOBJ OBJ(NONE) FROMLIB(TESTLIB) OBJTYPE(*PGM) TOLIB(QTEMP)", "CPF2105"},
           {"CRTDUPOBJ OBJ(ECHO) FROMLIB(TESTLIB) OBJTYPE(*PGM) TOLIB(QTEMP) BOGUS(1)", "CPF0006"},
           {"CRTDUPOBJ OBJ(ECHO FROMLIB(TESTLIB)", "CPF0006"},
           {"CRTDUPOBJ ECHO", "CPF0006"},
       }) {
    auto r = runCommand("SYS1", c.command);
    EXPECT_EQ(r.outcome.messageId, c.id) << c.command;
    // A case with an id expects an escape, one without an id a normal return.
    EXPECT_EQ(r.code, *c.id ? kRcEscape : kRcOk) << c.command;
  }
  // Objects in QTEMP belong to the job and are kept under name and type. The blanks that filled up
  // the name in the command are not part of the key.
  EXPECT_EQ(jobFor("SYS1")->qtemp.count("ECHO *PGM"), 1u);
}

TEST(HostJobs, ProgramsLogAndFaults) {
  makeServer("SYS1");
  ASSERT_TRUE(createLibrary("SYS1", "TESTLIB"));
  for (const char* p : {"ECHO", "FAIL", "WARN"})
    ASSERT_TRUE(createObject("SYS1", "TESTLIB", {p, "*PGM", p, ""}));
  // Emptied first, because the test counts the entries and reads them by position.
  clearCallLog("SYS1");
  // One buffer holds both parameters: two bytes of host text, then four bytes to be written over.
  // The parameters point into buf, so it must keep its size while they are in use.
  std::string buf = toHostText("HI", 37) + "xxxx";
  std::vector<Parameter> params{{reinterpret_cast<std::uint8_t*>(buf.data()), 2, 3},
                                {reinterpret_cast<std::uint8_t*>(buf.data() + 2), 4, 2}};
  // The descriptor gives 6 bytes and 2 parameters, then for each one its offset, its length and
  // the third value of its Parameter: 0*2*3 and 2*4*2. The last argument is the input that the log
  // keeps in hex.
  auto r = callProgram("SYS1", "TESTLIB/ECHO", params, "6,2;0*2*3;2*4*2", buf.substr(0, 2));
  EXPECT_EQ(r.code, kRcOk);
  // ECHO copied the two bytes of the first parameter over the start of the second; the last two
  // bytes stay x.
  EXPECT_EQ(hex(buf), hex(toHostText("HIHI", 37) + "xx"));
  auto f = callProgram("SYS1", "TESTLIB/FAIL", params, "", "");
  EXPECT_EQ(f.code, kRcEscape);
  EXPECT_EQ(f.outcome.messageId, "CPF9898");
  // The message data is the content of the first parameter, turned back from host text.
  EXPECT_EQ(f.outcome.messageData, "HI");
  EXPECT_EQ(callProgram("SYS1", "TESTLIB/WARN", params, "", "").code, kRcWarning);
  // With a fault set, the call returns the given code, here 10, instead of the program's own
  // result.
  ASSERT_TRUE(setFault("SYS1", "ECHO", 10));
  EXPECT_EQ(callProgram("SYS1", "TESTLIB/ECHO", params, "", "").code, 10);
  ASSERT_TRUE(clearFaults("SYS1"));
  auto log = callLog("SYS1");
  // The call with the fault is logged too, as REFUSED, so all four calls are there.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].name, "TESTLIB/ECHO");
  EXPECT_EQ(log[0].descriptor, "6,2;0*2*3;2*4*2");
  EXPECT_EQ(log[0].input, hex(toHostText("HI", 37)));
  EXPECT_EQ(log[0].status, "NORMAL");
  EXPECT_EQ(log[1].status, "ESCAPE CPF9898");
  EXPECT_EQ(log[2].code, kRcWarning);
  EXPECT_EQ(log[3].status, "REFUSED");
  EXPECT_EQ(callCount("SYS1", "PGM"), 4u);
  // A server that cannot be reached answers before anything runs.
  ServerConfig c = *loadServer("SYS1");
  c.reachable = false;
  ASSERT_TRUE(saveServer(c));
  EXPECT_EQ(callProgram("SYS1", "TESTLIB/ECHO", params, "", "").code, kRcUnreachable);
  EXPECT_EQ(runCommand("SYS1", "ADDLIBLE QGPL").code, kRcUnreachable);
}

// Only a change with a stamp of 16 digits, for a part that exists, is kept. The cases break one
// thing each: a stamp of 14 digits, a tab among the 16 characters, a host name of 34 characters
// and an unknown part.
TEST(HostStore, TheLastChangeOfALibraryPart) {
  makeServer("SYS1");
  ASSERT_TRUE(saveLibraryPart("SYS1", {"PAY.RPG", "RPG", "KVDLIB/QRPGSRC(PAY)", ""}));
  struct Case {
    const char* part;
    std::string hostName, stamp;
    bool kept;
  };
  for (const Case& c : {Case{"PAY.RPG", "KVDLIB/QRPGSRC(PAY)", "2026122714000001", true},
                        Case{"PAY.RPG", "KVDLIB/QRPGSRC(PAY)", "20261227140000", false},
                        Case{"PAY.RPG", "KVDLIB/QRPGSRC(PAY)", "2026122714\t00001", false},
                        Case{"PAY.RPG", std::string(34, 'X'), "2026122714000001", false},
                        Case{"NONE.RPG", "KVDLIB/QRPGSRC(PAY)", "2026122714000001", false}}) {
    EXPECT_EQ(setLibraryPartChange("SYS1", c.part, {c.hostName, c.stamp}), c.kept) << c.part << " " << c.stamp;
  }
  ASSERT_TRUE(setLibraryPartChange("SYS1", "PAY.RPG", {"KVDLIB/QRPGSRC(PAY)", "2026122714000002"}));
  auto change = libraryPartChange("SYS1", "PAY.RPG");
  ASSERT_TRUE(change);
  EXPECT_EQ(change->stamp, "2026122714000002") << "the last one counts";
  EXPECT_FALSE(libraryPartChange("SYS1", "NONE.RPG"));
}

// Saving a part under a name already in use replaces it: one part remains, with the type of the
// second call.
TEST(HostStore, ShapesOfLaterRequests) {
  makeServer("SYS1");
  ASSERT_TRUE(saveLibraryPart("SYS1", {"PAYROLL.RPG", "RPG", "KVDLIB/QRPGSRC(PAYROLL)", "Pay"}));
  ASSERT_TRUE(saveLibraryPart("SYS1", {"PAYROLL.RPG", "RPGLE", "KVDLIB/QRPGSRC(PAYROLL)", ""}));
  // The parts file separates its fields by tabs, so a tab inside a name would shift the fields
  // after it.
  EXPECT_FALSE(saveLibraryPart("SYS1", {"BAD\tNAME", "RPG", "", ""}));
  EXPECT_FALSE(saveLibraryPart("SYS1", {std::string(133, 'P'), "RPG", "", ""}));
  ASSERT_EQ(libraryParts("SYS1").size(), 1u);
  EXPECT_EQ(findLibraryPart("SYS1", "PAYROLL.RPG")->type, "RPGLE");
  FileDescription d;
  d.attribute = "PF";
  d.recordLength = 20;
  // The format has two fields, each with name, type, length and decimals, and EMPNO as its key.
  // All of it has to survive being written to the store and read back.
  d.formats.push_back({"PAYREC", {{"EMPNO", 'P', 7, 0}, {"NAME", 'A', 13, 0}}, {"EMPNO"}});
  ASSERT_TRUE(createFile("SYS1", "QGPL", "PAYF", d));
  auto back = fileDescription("SYS1", "QGPL", "PAYF");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->formats.size(), 1u);
  EXPECT_EQ(back->formats[0].fields[0].type, 'P');
  EXPECT_EQ(back->formats[0].fields[1].length, 13);
  EXPECT_EQ(back->formats[0].keys, std::vector<std::string>{"EMPNO"});
  ServerConfig c = *loadServer("SYS1");
  c.systemValues = {{"QCCSID", "37"}};
  c.userProfiles = {{"VANTUSER", "Vant user"}};
  c.initialLibraryList.product1 = "QVANT";
  ASSERT_TRUE(saveServer(c));
  // The configuration is saved first, so that the job made by the next call to jobFor starts with
  // QVANT as product library.
  resetJobs();
  Job* job = jobFor("SYS1");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->server().systemValues, c.systemValues);
  // The product library comes after the system part and before the user libraries. No current
  // library is set, so none appears between QVANT and QTEMP.
  EXPECT_EQ(job->libraryList.searchOrder(),
            (std::vector<std::string>{"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS", "QVANT", "QTEMP", "QGPL"}));
}

// Four threads call SLOW, two on each server. Calls to one server must wait for each other, while
// calls to different servers must be able to overlap.
TEST(HostJobs, OneJobAtATimeServersInParallel) {
  makeServer("SYS1");
  ServerConfig two;
  two.name = "SYS2";
  // Saving a configuration is enough to make the server, QGPL included, since an object is created
  // there next.
  ASSERT_TRUE(saveServer(two));
  for (const char* s : {"SYS1", "SYS2"})
    ASSERT_TRUE(createObject(s, "QGPL", {"SLOW", "*PGM", "SLOW", ""}));
  std::mutex m;
  std::condition_variable cv;
  std::map<std::string, int> running;
  int most = 0;
  bool bothServers = false;
  // The handler runs on several threads at once and uses the test's locals by reference. They are
  // touched under m, and the threads are joined before the locals are read or go out of scope.
  registerProgram("SLOW", [&](Job& job, std::vector<Parameter>&) {
    std::unique_lock lock(m);
    int n = ++running[job.server().name];
    // n counts the calls now running on this server. It would reach 2 if one job took two calls at
    // a time.
    most = std::max(most, n);
    if (running["SYS1"] > 0 && running["SYS2"] > 0) bothServers = true;
    // Wakes the call already waiting on the other server, so that it need not sit out the five
    // seconds.
    cv.notify_all();
    // Waits (bounded) until the other server's call runs too: only possible in parallel.
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return bothServers; });
    --running[job.server().name];
    return Outcome::normal();
  });
  std::vector<std::thread> threads;
  for (const char* s : {"SYS1", "SYS1", "SYS2", "SYS2"})
    threads.emplace_back([s] {
      std::vector<Parameter> none;
      EXPECT_EQ(callProgram(s, "QGPL/SLOW", none, "", "").code, kRcOk);
    });
  // After the joins no handler is running, so the results below can be read without the mutex.
  for (auto& t : threads) t.join();
  EXPECT_TRUE(bothServers);
  EXPECT_EQ(most, 1);  // never two calls in one job
}

TEST(HostStore, ReplacingFollowsLinksAndKeepsModes) {
  std::string dir = vant::testing::homeDir() + "/replace";
  std::filesystem::create_directories(dir);
  std::string real = dir + "/real", link = dir + "/link";
  ASSERT_TRUE(platform::system::replaceFile(real, "one"));
  std::filesystem::permissions(real, std::filesystem::perms(0640));
  std::filesystem::create_symlink(real, link);
  // Replacing through the link must change the file it points to. Renaming a new file over the
  // link would turn the link into a plain file and leave the real one at "one".
  ASSERT_TRUE(platform::system::replaceFile(link, "two"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(*readWholeFile(real), "two");
  EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
  // A second name for the same file must see the new content as well, which a new file renamed
  // over the first name would not give.
  std::filesystem::create_hard_link(real, dir + "/hard");
  ASSERT_TRUE(platform::system::replaceFile(real, "three"));
  EXPECT_EQ(*readWholeFile(dir + "/hard"), "three");
  // Missing directories are not made; the call reports failure.
  EXPECT_FALSE(platform::system::replaceFile(dir + "/no/such/dir/file", "x"));
}

TEST(HostStore, NamesNeverReachOutsideTheStore) {
  makeServer("SYS1");
  // A tree beside the store that looks like a server: no name may lead the store into it.
  std::string out = storeRoot() + "/../OUTSIDE";
  // These files have the names and the form of the store's own. A lookup that did get here would
  // therefore find something and fail its check, rather than pass because nothing was there.
  std::filesystem::create_directories(out + "/LIB/SRC");
  std::ofstream(out + "/server.cfg") << "ccsid=37\n";
  std::ofstream(out + "/LIB/.LIB") << "text=\n";
  std::ofstream(out + "/LIB/SRC/.FILE") << "attribute=SRC\nrcdlen=13\n";
  // One whole record of 13 bytes, matching rcdlen=13: the sequence number 000100, a date of zeros
  // and one blank of data.
  std::ofstream(out + "/LIB/SRC/M.MBR") << "\xF0\xF0\xF0\xF1\xF0\xF0\xF0\xF0\xF0\xF0\xF0\xF0\x40";
  std::ofstream(out + "/LIB/PGM.PGM") << "attribute=ECHO\n";
  std::ofstream(out + "/calls.log") << "PGM\tLIB/PGM\t\t\t0\tNORMAL\n";
  std::ofstream(out + "/faults") << "GET 10\n";
  std::ofstream(out + "/parts") << "P\tRPG\tLIB/SRC(M)\tt\n";
  // The second name begins with a server that exists and only then climbs out, so a look at the
  // start of the name is not enough.
  for (std::string server : {"../OUTSIDE", "SYS1/../../OUTSIDE", "/", ""}) {
    SCOPED_TRACE(server);
    std::string stamp;
    EXPECT_TRUE(libraries(server).empty());
    EXPECT_TRUE(files(server, "LIB").empty());
    EXPECT_TRUE(objects(server, "LIB").empty());
    EXPECT_TRUE(members(server, "LIB", "SRC").empty());
    EXPECT_FALSE(libraryExists(server, "LIB"));
    EXPECT_FALSE(fileExists(server, "LIB", "SRC"));
    EXPECT_FALSE(memberExists(server, "LIB", "SRC", "M"));
    EXPECT_FALSE(readMember(server, "LIB", "SRC", "M"));
    EXPECT_FALSE(findObject(server, "LIB", "PGM", "*PGM"));
    EXPECT_FALSE(createFile(server, "LIB", "NEW", {}));
    EXPECT_FALSE(createObject(server, "LIB", {"NEW", "*PGM", "ECHO", ""}));
    EXPECT_FALSE(writeMember(server, "LIB", "SRC", "NEW", {}));
    EXPECT_FALSE(setMemberInfo(server, "LIB", "SRC", "M", {}));
    EXPECT_FALSE(deleteMember(server, "LIB", "SRC", "M"));
    // A bad server name is a plain failure, not a lock held by someone else.
    EXPECT_EQ(lockMember(server, "LIB", "SRC", "M", stamp), LockResult::Failed);
    EXPECT_TRUE(callLog(server).empty());
    EXPECT_FALSE(fault(server, "GET"));
    EXPECT_TRUE(libraryParts(server).empty());
    // The results of these three calls are not looked at here; the files are compared after the
    // loop to show that they did nothing.
    clearCallLog(server);
    clearFaults(server);
    logCall(server, {"PGM", "X/Y", "", "", 0, "NORMAL"});
  }
  for (const char* name : {"/calls.log", "/faults", "/parts", "/LIB/SRC/M.MBR"})
    EXPECT_TRUE(std::filesystem::exists(out + name)) << name;
  // Unchanged to the byte, so the log was neither emptied by clearCallLog nor lengthened by
  // logCall.
  EXPECT_EQ(*readWholeFile(out + "/calls.log"), "PGM\tLIB/PGM\t\t\t0\tNORMAL\n");
  for (const char* name : {"/LIB/SRC/NEW.MBR", "/LIB/NEW", "/LIB/NEW.PGM", "/.guard"})
    EXPECT_FALSE(std::filesystem::exists(out + name)) << name;
}

TEST(HostStore, HostctlShapesWhatTheApisRead) {
  makeServer("SYS1");
  // The server exists already, so this changes its library lists. A list is one argument with
  // blanks between the names, and small letters are folded to capitals.
  EXPECT_EQ(hostctl({"server", "SYS1", "-syslibl", "QSYS QSYS2", "-usrlibl", "qgpl", "-curlib", "tools"}), 0);
  EXPECT_EQ(hostctl({"sysval", "SYS1", "qdate", "010203"}), 0);
  // A second value for the same name replaces the first, so a single QDATE is left below.
  EXPECT_EQ(hostctl({"sysval", "SYS1", "QDATE", "040506"}), 0);
  // The profile's text and its current library are kept in two separate lists, userProfiles and
  // profileLibraries, both under the profile's name.
  EXPECT_EQ(hostctl({"profile", "SYS1", "dev", "-curlib", "tools", "-text", "Developer"}), 0);
  EXPECT_EQ(hostctl({"object", "SYS1", "QGPL", "pgm1", "*pgm", "-attr", "rpgle", "-size", "4096",
                     "-status", "A", "-text", "First"}),
            0);
  auto c = loadServer("SYS1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->initialLibraryList.system, (std::vector<std::string>{"QSYS", "QSYS2"}));
  EXPECT_EQ(c->initialLibraryList.user, std::vector<std::string>{"QGPL"});
  EXPECT_EQ(c->initialLibraryList.current, "TOOLS");
  EXPECT_EQ(c->systemValues, (std::vector<std::pair<std::string, std::string>>{{"QDATE", "040506"}}));
  EXPECT_EQ(c->userProfiles, (std::vector<std::pair<std::string, std::string>>{{"DEV", "Developer"}}));
  EXPECT_EQ(c->profileLibraries, (std::vector<std::pair<std::string, std::string>>{{"DEV", "TOOLS"}}));
  auto o = findObject("SYS1", "QGPL", "PGM1", "*PGM");
  ASSERT_TRUE(o);
  EXPECT_EQ(o->attribute, "RPGLE");
  EXPECT_EQ(o->text, "First");
  auto d = objectDetails("SYS1", "QGPL", "PGM1", "*PGM");
  EXPECT_EQ(d.size, 4096);
  EXPECT_EQ(d.status, 'A');
  // The host APIs are programs of QSYS on every server, the list program one of QVANT.
  EXPECT_TRUE(findObject("SYS1", "QSYS", "QUSROBJD", "*PGM"));
  // A new server has these programs from the start; the test never creates them.
  EXPECT_TRUE(findObject("SYS1", "QVANT", "QPKWOBJL", "*PGM"));
  EXPECT_FALSE(findObject("SYS1", "QGPL", "QUSROBJD", "*PGM"));
  EXPECT_NE(hostctl({"object", "SYS1", "NOLIB", "X", "*PGM"}), 0);
  // The status is a single character, so two are refused.
  EXPECT_NE(hostctl({"object", "SYS1", "QGPL", "X", "*PGM", "-status", "AB"}), 0);
  // One bad name in the list refuses the whole command, even though QSYS before it is valid.
  EXPECT_NE(hostctl({"server", "SYS1", "-syslibl", "QSYS 9BAD"}), 0);
  EXPECT_NE(hostctl({"sysval", "NOSYS", "QDATE", "1"}), 0);
  // The list-size rule: what a record-access program then reports.
  EXPECT_EQ(hostctl({"fault", "SYS1", "qpkwfile:4", "entries", "65535"}), 0);
  // The rule holds for one program and the number after the colon: 4 answers, 25 does not. It is
  // kept apart from the status faults, so statusFault finds nothing for the same pair.
  EXPECT_EQ(entriesFault("SYS1", "QPKWFILE", 4), 65535u);
  EXPECT_FALSE(entriesFault("SYS1", "QPKWFILE", 25));
  EXPECT_FALSE(statusFault("SYS1", "QPKWFILE", 4));
  // The count must fit in 16 bits, so 65535 is the highest accepted. The command after this one
  // fails because an entries rule needs the number after the program name.
  EXPECT_NE(hostctl({"fault", "SYS1", "QPKWFILE:4", "entries", "65536"}), 0);
  EXPECT_NE(hostctl({"fault", "SYS1", "QPKWFILE", "entries", "5"}), 0);
}
