/*
 * Drives a simulator inside the test process over socket connections, playing the engine's side. A
 * test writes the fixture program to a host directory, starts the simulator on it and signs on;
 * the simulator then connects back to two listeners, giving a service line for requests and an
 * interrupt line for stops. Answers are read datum by datum in wire order, so a read left out or
 * added shifts those after it. A name's first call on a line is followed by a binding and later
 * ones are not, so the tests expect a binding in just those places.
 */
#include "hostsim/log.h"
#include "hostsim/server.h"
#include "peer.h"
#include "vant_testing/home.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>

using hostsim::Datum;
using peer::Listener;
using peer::Peer;

namespace {
const char* kFixture = R"(# a small C program
timestamp 1261226120000
module MAINMOD main compiler 00050000
proc main 1 1 3
source int main(void) {
source   int i = 1;
source   i = i + 1;
source   return i;
source }
stmt 2
stmt 3
stmt 4
var i 7 2
struct s 7
var a 5 1
array v 5 2
var v[1] 5 8
end
end
)";

struct Host {
  hostsim::Simulator sim;
  explicit Host(const std::string& dir) : sim(options(dir)) {
    std::string error;
    EXPECT_GT(sim.start(error), 0) << error;
  }
  // A failed test shows what the simulator received.
  ~Host() {
    if (!::testing::Test::HasFailure()) return;
    for (const auto& c : sim.calls()) {
      std::string line = c.line + " " + c.name + " " + c.handle;
      for (const auto& d : c.datums) line += " " + d;
      std::fprintf(stderr, "received: %s\n", line.c_str());
    }
  }
  static hostsim::Options options(const std::string& dir) {
    hostsim::Options o;
    o.hostDir = dir;
    o.timeoutMs = 2000;
    return o;
  }
};

// The header of a call by name, with import id 1.
std::string callHeader(const std::string& name) {
  std::string out;
  hostsim::encodeControl(hostsim::kProcCall, out);
  hostsim::encode(Datum::opaque(""), out);
  hostsim::encode(Datum::opaque(std::string("\x49\x00\x00\x01", 4)), out);
  hostsim::encode(Datum::text(name), out);
  return out;
}

// The path follows the library and program that the requests name. The stream is a temporary, so
// the file is written and closed before the directory is returned.
std::string hostDir() {
  std::string dir = vant::testing::homeDir() + "/host";
  std::filesystem::create_directories(dir + "/DEVLIB");
  std::ofstream(dir + "/DEVLIB/HELLO.dbgpgm") << kFixture;
  return dir;
}

// The engine's side of a logon up to the connected lines.
struct Logon {
  Listener service, interrupt;
  std::unique_ptr<Peer> svc, intr;
  // -1 until a SignonComplete has been read, then 1 for an accepted sign-on and 0 for a refused
  // one.
  int signon = -1;

  void run(int port, const std::string& user = "DEVUSER   ") {
    {
      Peer r(peer::connectTo(port));
      r.call("Connect", {Datum::text("3.3.7")});
      r.expectBinding();
      EXPECT_EQ(r.expectCall(), "ExchangeAttr");
      EXPECT_EQ(r.datum().type, hostsim::kStr);
      EXPECT_EQ(r.datum().type, hostsim::kInt);
      // The length is given because the first byte is NUL: without it the string would come out
      // empty. 00 05 announces the closing, and the answer 00 06 is read as kClosed.
      r.raw(std::string("\x00\x05", 2));
      EXPECT_EQ(r.control(), hostsim::kClosed);
    }
    Peer r(peer::connectTo(port));
    r.call("Start_MOX_Debugger_Server",
           {Datum::integer(5), Datum::text(service.location()), Datum::text(interrupt.location()),
            Datum::field(user, 10), Datum::field("SECRET", 10), Datum::integer(850)});
    r.expectBinding();
    EXPECT_EQ(r.expectCall(), "SignonComplete");
    signon = r.integer();
    r.raw(std::string("\x00\x05", 2));
    EXPECT_EQ(r.control(), hostsim::kClosed);
    // After a refusal no line comes back, so svc and intr stay null and the accepts below would
    // only wait out their limits.
    if (signon != 1) return;
    int s = service.accept(5000), i = interrupt.accept(5000);
    ASSERT_GE(s, 0);
    ASSERT_GE(i, 0);
    svc = std::make_unique<Peer>(s);
    intr = std::make_unique<Peer>(i);
    // Only the name of this call is read here. Its version text stays unread on the service line
    // for ready() or for a test that checks it; whoever sends a request first would find that text
    // in front of the answer.
    EXPECT_EQ(svc->expectCall(), "ConnectComplete");
  }
  // A logon that signs on, with the server version read: the lines are ready for requests.
  bool ready(int port) {
    run(port);
    // An ASSERT in run() leaves run() alone, so a missing line shows here as a null svc. Both
    // peers are made after both accepts are checked, so svc set means that intr is set as well.
    if (signon != 1 || !svc) return false;
    version = svc->text();
    return true;
  }
  std::string version;
};
// Names HELLO as the running program and registers its text view; returns the view id.
int runAndRegisterTextView(Peer& s) {
  // Use this helper at most once on a line, since it expects the bindings that follow first calls.
  s.call("BndPgmTermNotify", {Datum::integer(1), Datum::text("DEVLIB"), Datum::text("HELLO")});
  s.expectBinding();
  s.expectCall();
  for (int k = 0; k < 2; ++k) s.datum();
  s.call("QteRegisterDebugView", {Datum::field("HELLO", 10), Datum::field("DEVLIB", 10), Datum::field("*PGM", 10),
                                  Datum::field("MAINMOD", 10), Datum::integer(1), Datum::field("*TEXT", 10)});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 15);
  int view = s.integer();
  for (int k = 0; k < 3; ++k) s.datum();
  return view;
}
}  // namespace

TEST(Simulator, LogonListJobsPingAndShutDown) {
  Host host(hostDir());
  Logon logon;
  logon.run(host.sim.port());
  ASSERT_EQ(logon.signon, 1);
  EXPECT_EQ(logon.svc->text(), "3.3.7");

  logon.svc->call("ListJobs", {Datum::field("*ALL      *ALL      *ALL", 26), Datum::field("*ACTIVE", 10)});
  logon.svc->expectBinding();
  EXPECT_EQ(logon.svc->expectCall(), "SuccessCallback");
  EXPECT_EQ(logon.svc->integer(), 3);
  EXPECT_EQ(logon.svc->integer(), 2);
  EXPECT_EQ(logon.svc->integer(), 76);
  // The first job is the signed-on user's own.
  EXPECT_EQ(logon.svc->text(), "QPADEV0001");
  EXPECT_EQ(logon.svc->text(), "DEVUSER   ");
  EXPECT_EQ(logon.svc->text(), "123456");
  EXPECT_EQ(logon.svc->text(), "*ACTIVE   ");
  // The second job's texts are skipped: the answer is three numbers and then four texts for each
  // of the two jobs.
  for (int i = 0; i < 4; ++i) logon.svc->datum();

  logon.svc->call("Ping", {});
  logon.svc->expectBinding();
  EXPECT_EQ(logon.svc->expectCall(), "SuccessCallback");
  EXPECT_EQ(logon.svc->integer(), 6);

  logon.svc->call("Shut_Down", {});
  logon.svc->expectBinding();
  // The shutdown is answered by a closing notification on both lines, not by a callback, and each
  // line confirms it with 00 06.
  EXPECT_EQ(logon.svc->control(), hostsim::kClosing);
  EXPECT_EQ(logon.intr->control(), hostsim::kClosing);
  logon.svc->raw(std::string("\x00\x06", 2));
  logon.intr->raw(std::string("\x00\x06", 2));
  EXPECT_TRUE(host.sim.waitFor([](auto&) { return true; }, 10));

  // The record holds every call; the password is masked and appears nowhere.
  auto calls = host.sim.calls();
  bool sawStart = false;
  for (const auto& c : calls) {
    for (const auto& d : c.datums) EXPECT_EQ(d.find("SECRET"), std::string::npos);
    if (c.name == "Start_MOX_Debugger_Server") {
      sawStart = true;
      // The entries are indexed next, so a wrong count must end the test here. Each entry is a
      // type, a colon and the value, with the blanks of a field kept.
      ASSERT_EQ(c.datums.size(), 6u);
      EXPECT_EQ(c.datums[0], "int:5");
      EXPECT_EQ(c.datums[3], "str:DEVUSER   ");
      EXPECT_EQ(c.datums[4], "str:<masked>");
      EXPECT_EQ(c.datums[5], "int:850");
    }
  }
  EXPECT_TRUE(sawStart);
}

TEST(Simulator, RefusedSignonIsFollowedByANewLogon) {
  Host host(hostDir());
  // In this process a directive that is taken returns an empty string and a refused one its error
  // text. The count 1 is used up by the first sign-on.
  EXPECT_EQ(host.sim.command("signon refuse 1"), "");
  Logon first;
  first.run(host.sim.port());
  EXPECT_EQ(first.signon, 0);
  Logon second;
  second.run(host.sim.port());
  EXPECT_EQ(second.signon, 1);
}

TEST(Simulator, ProgramStepsToAStopAndRunsToItsEnd) {
  Host host(hostDir());
  Logon l;
  ASSERT_TRUE(l.ready(host.sim.port()));
  Peer& s = *l.svc;
  // A callback starts with a number for the kind of request it answers: 22 here, 3 for ListJobs, 6
  // for Ping, 60 for a breakpoint.
  s.call("R7KRetrievePgmInfo", {Datum::field("HELLO", 10), Datum::field("DEVLIB", 10), Datum::field("*PGM", 10)});
  s.expectBinding();
  EXPECT_EQ(s.expectCall(), "SuccessCallback");
  EXPECT_EQ(s.integer(), 22);
  // total 32 + 48 + 16 + 2 views * 48 + "main"
  EXPECT_EQ(s.integer(), 32 + 48 + 16 + 96 + 4);
  for (int v : {1, 1, 2, 4}) EXPECT_EQ(s.integer(), v);
  for (int v : {1, 0, 2, 0, 1, 1}) EXPECT_EQ(s.integer(), v);
  EXPECT_EQ(s.text(), "MAINMOD   ");
  for (int v : {0, 4, 1}) EXPECT_EQ(s.integer(), v);
  EXPECT_EQ(s.integer(), 1);
  EXPECT_EQ(s.text(), "*TEXT     ");
  // The fixture gives four bytes, 00050000, and the identifier is filled with zeros to 20.
  EXPECT_EQ(s.datum().bytes, std::string("\x00\x05\x00\x00", 4) + std::string(16, '\0'));
  EXPECT_EQ(s.text(), "1261226120000");
  EXPECT_EQ(s.integer(), 3);
  s.text();
  s.datum();
  s.text();
  EXPECT_EQ(s.text(), "main");

  s.call("QteRegisterDebugView", {Datum::field("HELLO", 10), Datum::field("DEVLIB", 10), Datum::field("*PGM", 10),
                                  Datum::field("MAINMOD", 10), Datum::integer(1), Datum::field("*TEXT", 10)});
  s.expectBinding();
  EXPECT_EQ(s.expectCall(), "SuccessCallback");
  EXPECT_EQ(s.integer(), 15);
  int view = s.integer();
  EXPECT_EQ(s.integer(), 5);
  s.text();
  s.text();

  s.call("QteRetrieveViewLineInformation", {Datum::integer(view), Datum::integer(1), Datum::integer(-1),
                                            Datum::field("RTVL0100", 8)});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 23);
  EXPECT_EQ(s.integer(), 5);
  EXPECT_EQ(s.integer(), 1);
  EXPECT_EQ(s.text(), "01110");

  s.call("QteSubmitDebugCommand", {Datum::integer(view), Datum::text("QUAL 3"), Datum::opaque(std::string(20, '\0'))});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 20);
  for (int v : {24, 24, 1, 10, 3}) EXPECT_EQ(s.integer(), v);
  EXPECT_EQ(s.datum().bytes, std::string(1, '\0'));

  s.call("BndPgmTermNotify", {Datum::integer(1), Datum::text("DEVLIB"), Datum::text("HELLO")});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 25);
  // Only the first twelve of the thirteen characters in the fixture's time stamp are sent here.
  EXPECT_EQ(s.text(), "126122612000");

  s.call("QteAddBreakpoint", {Datum::integer(view), Datum::integer(4), Datum::integer(1)});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 60);

  // The first step stops at statement 1 on the interrupt line: step flag at character 3.
  s.call("QteStep", {Datum::integer(view), Datum::integer(1), Datum::field("*INTO", 10)});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 27);
  // The step is answered on the service line, but the stop it leads to arrives as a call on the
  // interrupt line. From then on this test sends its requests there.
  Peer& i = *l.intr;
  EXPECT_EQ(i.expectCall(), "Execution_Stop");
  EXPECT_EQ(i.text(), "HELLO     ");
  EXPECT_EQ(i.text(), "DEVLIB    ");
  EXPECT_EQ(i.text(), "*PGM      ");
  EXPECT_EQ(i.text(), "MAINMOD   ");
  EXPECT_EQ(i.text(), "0010000000");
  // The fifth and sixth numbers are the statement and its text line: 1 and 2 at this stop, 3 and 4
  // at the breakpoint further down.
  for (int v : {1, 1, 0, 0, 1, 2, 0}) EXPECT_EQ(i.integer(), v);
  EXPECT_EQ(i.integer(), 2);  // stack entries
  // One stack entry is ten datums: four numbers, three texts, one byte, a number and the procedure
  // name. The loop after main skips the ten of the second entry.
  for (int v : {1, 1, 1, 1}) EXPECT_EQ(i.integer(), v);
  for (int k = 0; k < 3; ++k) i.text();
  EXPECT_EQ(i.datum().bytes.size(), 1u);
  i.integer();
  EXPECT_EQ(i.text(), "main");
  for (int k = 0; k < 10; ++k) i.datum();

  // Continue runs to the breakpoint at text line 4 (statement 3), then to the end.
  i.call("Continue", {Datum::integer(1), Datum::integer(1)});
  i.expectBinding();
  EXPECT_EQ(i.expectCall(), "SuccessCallback");
  EXPECT_EQ(i.integer(), 1);
  EXPECT_EQ(i.expectCall(), "Execution_Stop");
  for (int k = 0; k < 4; ++k) i.text();
  // The second character marks a breakpoint, as the third marked the step; an exception stop sets
  // the first.
  EXPECT_EQ(i.text(), "0100000000");
  for (int v : {1, 3, 0, 0, 3, 4, 0}) EXPECT_EQ(i.integer(), v);
  int rows = i.integer();
  for (int k = 0; k < rows * 10; ++k) i.datum();

  i.call("EvaluateExpr", {Datum::integer(1), Datum::integer(0), Datum::integer(view), Datum::text("4"),
                          Datum::text("I"), Datum::opaque(std::string(20, '\0')), Datum::integer(1),
                          Datum::integer(0)});
  i.expectBinding();
  i.expectCall();
  EXPECT_EQ(i.integer(), 61);
  EXPECT_EQ(i.integer(), 1);
  for (int k = 0; k < 9; ++k) i.integer();
  EXPECT_EQ(i.text(), "i");
  EXPECT_EQ(i.text(), "2");

  // A structure and the local variables: node arrays, members after their parent, depth first.
  auto nodes = [&](std::vector<std::array<int, 9>> want, const char* names, const char* values) {
    i.expectCall();
    EXPECT_EQ(i.integer(), 61);
    EXPECT_EQ(i.integer(), static_cast<int>(want.size()));
    for (const auto& n : want)
      for (int v : n) EXPECT_EQ(i.integer(), v);
    EXPECT_EQ(i.text(), names);
    EXPECT_EQ(i.text(), values);
  };
  // Two expressions go in one call: the count 2, a 0, then five datums for each. The answers come
  // as two separate calls in the order asked.
  std::vector<Datum> two{Datum::integer(2), Datum::integer(0)};
  for (const char* e : {"S", "%LOCALVARS"})
    for (const Datum& d : {Datum::integer(view), Datum::text("4"), Datum::text(e),
                           Datum::opaque(std::string(20, '\0')), Datum::integer(0)})
      two.push_back(d);
  i.call("EvaluateExpr", two);
  // In a node the first number is the index of its first member and the second that of its next
  // sibling, 0 for none. The third and fourth cut its name from the names text: v[1] has 3 and 4,
  // so it starts at offset 3 of savv[1] and is four long. The seventh and eighth do the same for a
  // value: a has 0 and 1, giving 1 from 18, and v[1] has 1 and 1, giving 8. For the array v the
  // seventh agrees with its two items instead.
  nodes({{1, 0, 0, 1, 7, 1, 0, 0, 0}, {0, 2, 1, 1, 5, 0, 0, 1, 0}, {3, 0, 2, 1, 5, 2, 2, 0, 0},
         {0, 0, 3, 4, 5, 0, 1, 1, 0}},
        "savv[1]", "18");
  // With i in front, the indexes and offsets of the nodes after it move up by one: v[1] now has
  // its name at 4 and its value at 2.
  nodes({{0, 1, 0, 1, 7, 0, 0, 1, 0}, {2, 0, 1, 1, 7, 1, 0, 0, 0}, {0, 3, 2, 1, 5, 0, 1, 1, 0},
         {4, 0, 3, 1, 5, 2, 2, 0, 0}, {0, 0, 4, 4, 5, 0, 2, 1, 0}},
        "isavv[1]", "218");

  i.call("Continue", {Datum::integer(1), Datum::integer(1)});
  i.expectCall();
  EXPECT_EQ(i.integer(), 1);
  EXPECT_EQ(i.expectCall(), "Bound_Program_Ended");
}

TEST(Simulator, ScriptedRepliesAndFaults) {
  Host host(hostDir());
  // Rules for the same request are used up in the order given, one call each: the first Ping gets
  // the wrong kind, the second a message, the third a failure and the fourth a dropped line.
  for (const char* d : {"on Ping times 1 wrongkind 3", "on Ping times 1 message hello",
                        "on Ping times 1 failure CPF1234 no", "on ListJobs times 1 delay 300",
                        "on R7KRetrievePgmInfo times 1 failure CPFAC08 gone", "on Ping times 1 drop"})
    ASSERT_EQ(host.sim.command(d), "") << d;
  EXPECT_NE(host.sim.command("on Ping delay 999999"), "");
  EXPECT_NE(host.sim.command("on Ping reply SuccessCallback q:1"), "");
  Logon l;
  ASSERT_TRUE(l.ready(host.sim.port()));
  Peer& s = *l.svc;
  s.call("Ping", {});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 3);  // the wrong kind
  s.call("Ping", {});
  // A scripted message goes ahead of the usual reply and does not replace it.
  EXPECT_EQ(s.expectCall(), "Message");
  EXPECT_EQ(s.text(), "hello");
  EXPECT_EQ(s.expectCall(), "SuccessCallback");
  EXPECT_EQ(s.integer(), 6);
  s.call("Ping", {});  // kind 6 carries no error code
  EXPECT_EQ(s.expectCall(), "FailureCallback");
  EXPECT_EQ(s.integer(), 6);
  s.call("R7KRetrievePgmInfo", {Datum::field("HELLO", 10), Datum::field("DEVLIB", 10), Datum::field("*PGM", 10)});
  s.expectBinding();
  EXPECT_EQ(s.expectCall(), "FailureCallback");
  EXPECT_EQ(s.integer(), 22);
  // The length is 7 for CPFAC08, 4 for gone and 1 more. Three further texts follow the code.
  EXPECT_EQ(s.integer(), 12);
  EXPECT_EQ(s.text(), "CPFAC08");
  for (int k = 0; k < 3; ++k) s.text();
  auto before = std::chrono::steady_clock::now();
  s.call("ListJobs", {Datum::field("", 26), Datum::field("", 10)});
  s.expectBinding();
  s.expectCall();
  // The clock starts before the request is sent, so the scripted 300 ms lie within the span. The
  // bound of 250 leaves some slack.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(250));
  EXPECT_EQ(s.integer(), 3);
  for (int k = 0; k < 10; ++k) s.datum();
  s.call("Ping", {});
  EXPECT_THROW(s.control(), hostsim::WireError);  // the dropped line
}

TEST(Simulator, TenThousandRandomStreamsEachEndTheirConnection) {
  Host host(hostDir());
  // The fixed seed gives the same streams on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  const int streams = 10000, batch = 50;  // fifty at a time
  for (int start = 0; start < streams; start += batch) {
    std::vector<int> fds;
    for (int k = 0; k < batch; ++k) {
      int fd = peer::connectTo(host.sim.port());
      ASSERT_GE(fd, 0);
      // Lengths run from 0 to 63, so a stream may be empty or end in the middle of a datum.
      // Closing the sending side afterwards lets the simulator see the end instead of waiting for
      // more bytes.
      std::string bytes(rng() % 64, '\0');
      for (char& c : bytes) c = static_cast<char>(rng());
      // Some streams start as a well-formed call of an export, so the reader goes deeper.
      if (rng() % 2) bytes = callHeader("Connect") + bytes;
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
      fds.push_back(fd);
    }
    // Every connection ends: the simulator closes its side (end of stream or error).
    for (int fd : fds) {
      pollfd p{fd, POLLIN, 0};
      char buf[256];
      bool ended = false;
      // Whatever the simulator sends first, such as a binding, is read and dropped; only a return
      // of 0 or an error counts as the end. If nothing comes for 5 seconds, poll returns 0 and
      // ended stays false.
      while (!ended && ::poll(&p, 1, 5000) == 1) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        ended = n <= 0;
      }
      EXPECT_TRUE(ended);
      ::close(fd);
    }
  }
  // The simulator still serves a logon.
  Logon l;
  l.run(host.sim.port());
  EXPECT_EQ(l.signon, 1);
}

// Many calls leave a bounded record in memory (the record file has them all), and a flood of
// stray datums a bounded log.
TEST(Simulator, TheCallRecordAndTheLogStayBounded) {
  const std::string recordFile = vant::testing::homeDir() + "/calls.rec";
  std::filesystem::remove(recordFile);
  hostsim::Options o = Host::options(hostDir());
  // These limits must be in the options before the simulator is built, so this test cannot use
  // Host.
  o.keepCalls = 20;
  o.recordPath = recordFile;
  hostsim::Simulator sim(o);
  std::string error;
  ASSERT_GT(sim.start(error), 0) << error;
  const int calls = 300;
  for (int k = 0; k < calls; ++k) {
    Peer r(peer::connectTo(sim.port()));
    r.call("Connect", {Datum::text("3.3." + std::to_string(k))});
    r.expectBinding();
    EXPECT_EQ(r.expectCall(), "ExchangeAttr");
  }
  // Each connection is served on a thread of its own, so the last call need not be the last
  // one recorded; wait until it is among those kept.
  const std::vector<std::string> last{"str:3.3." + std::to_string(calls - 1)};
  ASSERT_TRUE(sim.waitFor([&](const std::vector<hostsim::CallRecord>& c) {
    return std::any_of(c.begin(), c.end(), [&](const hostsim::CallRecord& r) { return r.datums == last; });
  }, 30000));
  auto kept = sim.calls();
  // The record may grow to twice keepCalls, 40 here, but once 20 calls have come in it does not
  // fall below 20.
  EXPECT_GE(kept.size(), 20u);
  EXPECT_LE(kept.size(), 40u);
  std::ifstream in(recordFile);
  int lines = 0;
  // The tabs on both sides match Connect as a whole field. The file must hold all 300 calls,
  // including those no longer in memory.
  for (std::string line; std::getline(in, line);) lines += line.find("\tConnect\t") != std::string::npos;
  EXPECT_EQ(lines, calls);

  // A thousand stray datums on one line, then a call that is answered after them.
  ::testing::internal::CaptureStderr();
  const auto began = std::chrono::steady_clock::now();
  {
    Peer r(peer::connectTo(sim.port()));
    std::string strays;
    // An integer datum without a control code before it belongs to no call. The binding that
    // follows the strays shows that the line is still in step.
    for (int k = 0; k < 1000; ++k) hostsim::encode(Datum::integer(k), strays);
    r.raw(strays);
    r.call("Connect", {Datum::text("3.3.7")});
    r.expectBinding();
    EXPECT_EQ(r.expectCall(), "ExchangeAttr");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const std::string log = ::testing::internal::GetCapturedStderr();
  size_t told = 0;
  for (size_t at = log.find("unexpected network datum"); at != std::string::npos;
       at = log.find("unexpected network datum", at + 1))
    ++told;
  EXPECT_GE(told, 1u);
  // The bound is a burst plus a rate for the time taken, with one second of slack: after half a
  // second it is kLogBurst plus 1.5 times kLogPerSecond.
  EXPECT_LE(static_cast<double>(told), hostsim::kLogBurst + hostsim::kLogPerSecond * (seconds + 1)) << seconds;
}

TEST(Simulator, FiftyRouterConversationsAtOnce) {
  Host host(hostDir());
  std::vector<std::unique_ptr<Peer>> peers;
  // The peers stay in the vector until the end of the test, so the connections are still open when
  // they are counted.
  for (int k = 0; k < 50; ++k) {
    peers.push_back(std::make_unique<Peer>(peer::connectTo(host.sim.port())));
    peers.back()->call("Connect", {Datum::text("3.3.7")});
  }
  // All fifty are open together, and each is answered on its own line.
  for (auto& p : peers) {
    p->expectBinding();
    EXPECT_EQ(p->expectCall(), "ExchangeAttr");
    p->datum();
    p->datum();
  }
  EXPECT_GE(host.sim.openConnections(), 50);
}

TEST(Simulator, APeerOfAnotherUserIsRefused) {
  Host host(hostDir());
  int fd = peer::connectTo(host.sim.port());
  EXPECT_EQ(hostsim::Line::peerOwner(fd), static_cast<long>(::getuid()));
  ::close(fd);
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  // The child leaves only by _exit, so it runs neither the remaining tests nor the cleanup of its
  // copy of the simulator. Codes 3 and 4 mark a failed change of user and a failed connection; in
  // both cases no verdict is written.
  if (child == 0) {
    ::close(report[0]);
    if (::setuid(65534) != 0) ::_exit(3);
    std::string error;
    int c = hostsim::Line::connectLoopback("TCP:" + std::to_string(host.sim.port()) + ":127.0.0.1", 2000, error);
    if (c < 0) ::_exit(4);
    std::string call = callHeader("Connect");
    hostsim::encode(Datum::text("3.3.7"), call);
    ::send(c, call.data(), call.size(), MSG_NOSIGNAL);
    pollfd p{c, POLLIN, 0};
    char b;
    // The connection is closed without a binding.
    char verdict = ::poll(&p, 1, 5000) == 1 && ::recv(c, &b, 1, 0) <= 0 ? 'y' : 'n';
    ::write(report[1], &verdict, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  // The verdict comes through a pipe: the sanitizers may end a child that changed its user.
  char verdict = 0;
  // Ten seconds outlast the child's own wait of five, so a child that sees no close can still
  // report n. If it ends without writing, the read meets the end of the pipe and verdict stays 0,
  // which needs the parent's writing end closed first.
  pollfd p{report[0], POLLIN, 0};
  if (::poll(&p, 1, 10000) == 1 && ::read(report[0], &verdict, 1) != 1) verdict = 0;
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(verdict, 'y');
  // The refusal may be recorded after the child has seen the close, so the test waits for the
  // entry. Errors stand in the call record under the name !error, with the text as second datum.
  EXPECT_TRUE(host.sim.waitFor([](const auto& calls) {
    for (const auto& c : calls)
      if (c.name == "!error" && c.datums.size() == 2 && c.datums[1] == "peer of user 65534 refused") return true;
    return false;
  }, 2000));
}

TEST(Simulator, ScriptedAndCommandedStopEvents) {
  Host host(hostDir());
  ASSERT_EQ(host.sim.command("on Continue times 1 event watch 7 0 2"), "");
  // An event needs a signed-on session and, for a stop, a running program. The first is missing
  // before the logon, the second until BndPgmTermNotify has named HELLO.
  EXPECT_EQ(host.sim.command("event ended"), "no session is signed on");
  Logon l;
  ASSERT_TRUE(l.ready(host.sim.port()));
  Peer& s = *l.svc;
  EXPECT_EQ(host.sim.command("event execution"), "no program is running");
  s.call("BndPgmTermNotify", {Datum::integer(1), Datum::text("DEVLIB"), Datum::text("HELLO")});
  s.expectBinding();
  s.expectCall();
  for (int k = 0; k < 2; ++k) s.datum();
  s.call("R7KRetrievePgmInfo", {Datum::field("HELLO", 10), Datum::field("DEVLIB", 10), Datum::field("*PGM", 10)});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 22);
  // The rest of the answer is 24 datums, the same ones that the stepping test reads one by one
  // after the kind 22.
  for (int k = 0; k < 24; ++k) s.datum();

  Peer& i = *l.intr;
  ASSERT_EQ(host.sim.command("event exception MCH1211 Attempt made to divide by zero."), "");
  EXPECT_EQ(i.expectCall(), "UnMonitored_Exception_Stop");
  for (int k = 0; k < 4; ++k) i.text();
  EXPECT_EQ(i.text(), "1000000000");
  for (int v : {1, 1, 0, 0}) EXPECT_EQ(i.integer(), v);
  EXPECT_EQ(i.integer(), 0);  // no message data
  EXPECT_EQ(i.text(), "MCH1211");
  EXPECT_EQ(i.text(), "QCPFMSG   ");
  EXPECT_EQ(i.text(), "QSYS      ");
  EXPECT_EQ(i.text(), " ");
  EXPECT_EQ(i.text(), "");
  EXPECT_EQ(i.text(), "Attempt made to divide by zero.");
  int rows = i.integer();
  for (int k = 0; k < rows * 10; ++k) i.datum();

  // The scripted watch stop stands in for the run to the end.
  i.call("Continue", {Datum::integer(1), Datum::integer(1)});
  i.expectBinding();
  i.expectCall();
  EXPECT_EQ(i.integer(), 1);
  EXPECT_EQ(i.expectCall(), "Watch_Stop");
  for (int k = 0; k < 4; ++k) i.text();
  for (int v : {7, 0, 2, 1, 1, 0, 0, 1, 2, 0}) EXPECT_EQ(i.integer(), v);
  rows = i.integer();
  for (int k = 0; k < rows * 10; ++k) i.datum();
  ASSERT_EQ(host.sim.command("event message hello"), "");
  EXPECT_EQ(i.expectCall(), "Message");
  EXPECT_EQ(i.text(), "hello");
}

TEST(Simulator, LineNumbersAndCountsAtTheEdgeOfTheirRangeAreAnswered) {
  Host host(hostDir());
  Logon l;
  ASSERT_TRUE(l.ready(host.sim.port()));
  Peer& s = *l.svc;
  int view = runAndRegisterTextView(s);

  // A first line or a count near the top of its range asks for lines past the view's end: the
  // answer holds none of them.
  const int32_t top = INT32_MAX;
  // In each case first plus count is past INT32_MAX, the nearest by just one: 2147483646 + 2 is
  // 2147483648.
  struct Case {
    int32_t first, count;
  } cases[] = {{top, 5}, {top, top}, {2, top}, {top - 1, 2}};
  for (const auto& c : cases) {
    s.call("QteRetrieveViewLineInformation", {Datum::integer(view), Datum::integer(c.first),
                                              Datum::integer(c.count), Datum::field("RTVL0100", 8)});
    // The address matches for the first case alone, and only that call is the name's first on this
    // line.
    if (&c == cases) s.expectBinding();
    EXPECT_EQ(s.expectCall(), "SuccessCallback");
    EXPECT_EQ(s.integer(), 23);
    int n = s.integer();
    EXPECT_EQ(s.integer(), 1);
    EXPECT_EQ(n, c.first > 5 ? 0 : 4) << c.first << " " << c.count;
    if (n) {
      EXPECT_EQ(s.text(), "1110");
    }

    s.call("QteRetrieveViewText", {Datum::integer(view), Datum::integer(c.first), Datum::integer(c.count),
                                   Datum::integer(8)});
    if (&c == cases) s.expectBinding();
    EXPECT_EQ(s.expectCall(), "SuccessCallback");
    EXPECT_EQ(s.integer(), 18);
    s.integer();
    s.integer();
    EXPECT_EQ(s.integer(), c.first > 5 ? 0 : 4);
    EXPECT_EQ(s.integer(), 8);
    s.text();
  }

  // A step of the largest count from a stopped statement runs the program to its end.
  s.call("QteStep", {Datum::integer(view), Datum::integer(1), Datum::field("*INTO", 10)});
  s.expectBinding();
  s.expectCall();
  EXPECT_EQ(s.integer(), 27);
  Peer& i = *l.intr;
  EXPECT_EQ(i.expectCall(), "Execution_Stop");
  // Four names, the flags and seven numbers come before the count of stack entries.
  for (int k = 0; k < 12; ++k) i.datum();
  int rows = i.integer();
  for (int k = 0; k < rows * 10; ++k) i.datum();
  i.call("QteStep", {Datum::integer(view), Datum::integer(top), Datum::field("*INTO", 10)});
  // Bindings belong to a line: QteStep is already bound on the service line, but this is its first
  // call on the interrupt line.
  i.expectBinding();
  EXPECT_EQ(i.expectCall(), "SuccessCallback");
  EXPECT_EQ(i.integer(), 27);
  // A step asked for at a stop runs with the next Continue.
  i.call("Continue", {Datum::integer(0), Datum::integer(0)});
  i.expectBinding();
  EXPECT_EQ(i.expectCall(), "SuccessCallback");
  EXPECT_EQ(i.integer(), 1);
  EXPECT_EQ(i.expectCall(), "Bound_Program_Ended");
}

TEST(Simulator, VersionDirectiveSetsTheTextOfLaterConnectCompletes) {
  Host host(hostDir());
  // The text stands as given after the word, whatever letters it shares with "version".
  struct Case {
    const char* directive;
    const char* sent;
  } cases[] = {{"version 3.9", "3.9"}, {"version 5.0", "5.0"}, {"version x", "x"},
               {"version n", "n"},     {"version on", "on"},   {"version 3.3.7 beta", "3.3.7 beta"},
               {"version", ""}};
  for (const auto& c : cases) {
    ASSERT_EQ(host.sim.command(c.directive), "") << c.directive;
    // The text goes out with ConnectComplete, so each case needs a logon of its own. The simulator
    // keeps running, and a later directive replaces the earlier one.
    Logon l;
    ASSERT_TRUE(l.ready(host.sim.port())) << c.directive;
    EXPECT_EQ(l.version, c.sent) << c.directive;
  }
}

TEST(Simulator, ARequestTheScriptAnswersInsteadLeavesTheProgramAsItWas) {
  Host host(hostDir());
  // The host refuses the breakpoint and ignores the step: neither may change the program.
  ASSERT_EQ(host.sim.command("on QteAddBreakpoint times 1 failure CPF7E12 refused"), "");
  ASSERT_EQ(host.sim.command("on QteStep times 1 silent"), "");
  Logon l;
  ASSERT_TRUE(l.ready(host.sim.port()));
  Peer& s = *l.svc;
  int view = runAndRegisterTextView(s);
  s.call("QteAddBreakpoint", {Datum::integer(view), Datum::integer(4), Datum::integer(1)});
  s.expectBinding();
  EXPECT_EQ(s.expectCall(), "FailureCallback");
  EXPECT_EQ(s.integer(), 60);
  for (int k = 0; k < 5; ++k) s.datum();
  s.call("QteStep", {Datum::integer(view), Datum::integer(1), Datum::field("*INTO", 10)});
  // A silent rule holds back the reply but not the binding.
  s.expectBinding();
  // The next step is answered as usual and stops at statement 1, as the first step would.
  s.call("QteStep", {Datum::integer(view), Datum::integer(1), Datum::field("*INTO", 10)});
  s.expectCall();
  EXPECT_EQ(s.integer(), 27);
  Peer& i = *l.intr;
  EXPECT_EQ(i.expectCall(), "Execution_Stop");
  // Four names, the flags and four numbers are skipped to reach the statement number.
  for (int k = 0; k < 9; ++k) i.datum();
  EXPECT_EQ(i.integer(), 1);  // statement 1
  for (int k = 0; k < 2; ++k) i.datum();
  int rows = i.integer();
  for (int k = 0; k < rows * 10; ++k) i.datum();
  // With the breakpoint refused, Continue runs to the end.
  i.call("Continue", {Datum::integer(1), Datum::integer(1)});
  i.expectBinding();
  EXPECT_EQ(i.expectCall(), "SuccessCallback");
  EXPECT_EQ(i.integer(), 1);
  EXPECT_EQ(i.expectCall(), "Bound_Program_Ended");
}

TEST(Simulator, ARuleRunsItsActionsInOrderAndACallGoesAheadOfTheReply) {
  Host host(hostDir());
  // Semicolons divide the actions. An argument is a type letter, a colon and the value: i for an
  // integer, s for a text. Neither message nor call is terminal, so this Ping is answered by four
  // calls in all.
  ASSERT_EQ(host.sim.command("on Ping times 1 message first ; call SuccessCallback i:22 i:7 ; "
                             "call Message s:second"),
            "");
  // A call replaces nothing: with a terminal action in the same rule, that one answers.
  ASSERT_EQ(host.sim.command("on Ping times 1 call SuccessCallback i:3 ; silent"), "");
  EXPECT_NE(host.sim.command("on Ping message a ; ; silent"), "");
  EXPECT_NE(host.sim.command("on Ping call"), "");
  Logon l;
  ASSERT_TRUE(l.ready(host.sim.port()));
  Peer& s = *l.svc;
  s.call("Ping", {});
  s.expectBinding();
  EXPECT_EQ(s.expectCall(), "Message");
  EXPECT_EQ(s.text(), "first");
  EXPECT_EQ(s.expectCall(), "SuccessCallback");
  EXPECT_EQ(s.integer(), 22);
  EXPECT_EQ(s.integer(), 7);
  EXPECT_EQ(s.expectCall(), "Message");
  EXPECT_EQ(s.text(), "second");
  EXPECT_EQ(s.expectCall(), "SuccessCallback");  // the usual reply comes last
  EXPECT_EQ(s.integer(), 6);
  s.call("Ping", {});
  EXPECT_EQ(s.expectCall(), "SuccessCallback");
  EXPECT_EQ(s.integer(), 3);
  s.call("Ping", {});  // the usual reply: nothing of the silent rule is left over
  EXPECT_EQ(s.expectCall(), "SuccessCallback");
  EXPECT_EQ(s.integer(), 6);
}

TEST(Simulator, ASilentShutDownKeepsBothLinesOpen) {
  Host host(hostDir());
  ASSERT_EQ(host.sim.command("on Shut_Down times 1 silent"), "");
  Logon l;
  ASSERT_TRUE(l.ready(host.sim.port()));
  l.svc->call("Shut_Down", {});
  l.svc->expectBinding();
  // Both lines still answer.
  l.svc->call("Ping", {});
  l.svc->expectBinding();
  EXPECT_EQ(l.svc->expectCall(), "SuccessCallback");
  EXPECT_EQ(l.svc->integer(), 6);
  // The interrupt line takes requests too, and binds Ping for itself.
  l.intr->call("Ping", {});
  l.intr->expectBinding();
  EXPECT_EQ(l.intr->expectCall(), "SuccessCallback");
  EXPECT_EQ(l.intr->integer(), 6);
}

TEST(Simulator, AOneLineSignonConnectsBackToThatLineOnly) {
  Host host(hostDir());
  EXPECT_NE(host.sim.command("signon oneline both"), "");
  ASSERT_EQ(host.sim.command("signon oneline service"), "");
  Logon l;
  ASSERT_GE(l.service.fd, 0);
  // run() expects both lines; take the logon by hand up to the sign-on instead.
  {
    Peer r(peer::connectTo(host.sim.port()));
    r.call("Start_MOX_Debugger_Server",
           {Datum::integer(5), Datum::text(l.service.location()), Datum::text(l.interrupt.location()),
            Datum::field("DEVUSER", 10), Datum::field("SECRET", 10), Datum::integer(850)});
    r.expectBinding();
    EXPECT_EQ(r.expectCall(), "SignonComplete");
    EXPECT_EQ(r.integer(), 1);
  }
  int taken = l.service.accept(5000);
  EXPECT_GE(taken, 0);
  // That a connection stays away can only be shown by waiting. The 300 ms start after the service
  // line has arrived.
  EXPECT_LT(l.interrupt.accept(300), 0);
  // No Peer has taken over this descriptor, so the test closes it itself.
  if (taken >= 0) ::close(taken);
  // The directive holds for one sign-on: the next connects both lines.
  Logon next;
  ASSERT_TRUE(next.ready(host.sim.port()));
}
