/*
 * Checks the byte format, the call protocol, the record builders and the parsing of program files
 * without a running simulator. Most wire tests join two Lines by a socket pair: one side sends
 * literal bytes as the engine would, the other reads them through a Line or an Endpoint, and the
 * answers are compared byte for byte. Both sides run in one thread, so bytes must be sent before
 * they are read, and each read must take exactly what was sent for the next one to start in the
 * right place.
 */
#include "hostsim/endpoint.h"
#include "hostsim/records.h"
#include "hostsim/wire.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using hostsim::Datum;

namespace {
std::string hex(const std::string& b) {
  std::string s;
  char buf[4];
  // The bytes are taken as unsigned so that FF prints as two digits and not as a sign-extended
  // number. The buffer holds a blank, two digits and the NUL.
  for (unsigned char c : b) {
    std::snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", c);
    s += buf;
  }
  return s;
}

std::string encodeAll(const std::vector<Datum>& ds) {
  std::string out;
  for (const auto& d : ds) hostsim::encode(d, out);
  return out;
}
}  // namespace

TEST(Wire, DatumByteExamples) {
  // Two bytes name the type, 01 F4 for an integer, 01 F5 for a text and 01 F6 for opaque bytes;
  // then come four bytes, high byte first, with the value or the length. A text's length counts
  // its closing NUL, so abc has 4 and a field of ten has 0B. A null text has length 0 and no NUL.
  struct Case {
    Datum d;
    const char* bytes;
  } cases[] = {
      {Datum::integer(5), "01 F4 00 00 00 05"},
      {Datum::integer(-1), "01 F4 FF FF FF FF"},
      {Datum::text("abc"), "01 F5 00 00 00 04 61 62 63 00"},
      {Datum::nullText(), "01 F5 00 00 00 00"},
      {Datum::opaque(""), "01 F6 00 00 00 00"},
      {Datum::field("ABCDE", 10), "01 F5 00 00 00 0B 41 42 43 44 45 20 20 20 20 20 00"},
      {Datum::opaque(std::string("\x00\x05\x00\x00", 4) + std::string(16, '\0')),
       "01 F6 00 00 00 14 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(hostsim::encode(c.d)), c.bytes) << describe(c.d);
}

TEST(Wire, ReadsBackWhatItWritesAndRefusesBadLengths) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  hostsim::Line reader(sv[0], 2000);
  hostsim::Line writer(sv[1], 2000);
  std::vector<Datum> ds{Datum::integer(-1), Datum::text("abc"), Datum::nullText(),
                        Datum::opaque(std::string("\0\1\0", 3))};
  writer.send(encodeAll(ds));
  for (const auto& d : ds) {
    uint16_t t = reader.readTypeId();
    EXPECT_EQ(reader.readPayload(t), d);
  }
  // A length beyond the cap ends the read before any buffer is made; so does a negative one.
  writer.send(std::string("\x01\xF6\x7F\xFF\xFF\xFF", 6));
  reader.readTypeId();
  try {
    reader.readPayload(hostsim::kOpaque);
    FAIL();
  } catch (const hostsim::WireError& e) {
    EXPECT_EQ(e.number, 2);
    EXPECT_NE(std::string(e.what()).find("exceeds the limit"), std::string::npos);
  }
  writer.send(std::string("\x01\xF5\xFF\xFF\xFF\xFE", 6));
  // The two refused datums were sent as bare headers with no payload behind them, so the next type
  // id is read from the right place and the timeout below meets an empty line.
  reader.readTypeId();
  EXPECT_THROW(reader.readPayload(hostsim::kStr), hostsim::WireError);
  // A peer that stops sending ends the wait at the line's limit.
  reader.setTimeout(50);
  EXPECT_THROW(reader.readTypeId(), hostsim::WireError);
  ::shutdown(sv[1], SHUT_WR);
  try {
    // The limit goes back up so that the end of the stream, and not the 50 ms, ends this read.
    reader.setTimeout(2000);
    reader.readTypeId();
    FAIL();
  } catch (const hostsim::WireError& e) {
    EXPECT_EQ(e.number, 101);
    EXPECT_STREQ(e.what(), "network connection dropped");
  }
}

TEST(Wire, FirstCallByNameIsBoundAndLaterCallsCarryTheHandle) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  hostsim::Line hostSide(sv[0], 2000);
  hostsim::Line engineSide(sv[1], 2000);
  hostsim::Endpoint ep(hostSide, "router");
  ep.exportProc("Connect");
  // The call of the example: 00 02, an empty handle, the import id ii, "Connect", "3.3.7".
  const std::string ii("\x11\x22\x33\x44", 4);
  std::string call = std::string("\x00\x02", 2) + encodeAll({Datum::opaque(""), Datum::opaque(ii),
                                                            Datum::text("Connect"), Datum::text("3.3.7")});
  EXPECT_EQ(hex(call),
            "00 02 01 F6 00 00 00 00 01 F6 00 00 00 04 11 22 33 44 01 F5 00 00 00 08 43 6F 6E 6E "
            "65 63 74 00 01 F5 00 00 00 06 33 2E 33 2E 37 00");
  engineSide.send(call);
  // next() reads the call up to its name and sends the binding. The parameters stay on the line
  // for the param calls, which take them in order.
  auto in = ep.next();
  EXPECT_EQ(in.name, "Connect");
  EXPECT_EQ(ep.paramStr(), "3.3.7");
  // 00 04, the import id unchanged, a 4-byte handle.
  char b[22];
  // The 22 bytes are 2 for the control code and twice 6 + 4, a header and four bytes, for the
  // import id and the handle. The handle's own bytes therefore start at 18.
  engineSide.readExact(b, sizeof b);
  std::string binding(b, sizeof b);
  EXPECT_EQ(hex(binding.substr(0, 12)), "00 04 01 F6 00 00 00 04 11 22 33 44");
  EXPECT_EQ(hex(binding.substr(12, 6)), "01 F6 00 00 00 04");
  std::string hh = binding.substr(18, 4);

  // A call by that handle runs the export and is not answered; an unknown handle is refused.
  engineSide.send(std::string("\x00\x02", 2) + encodeAll({Datum::opaque(hh), Datum::opaque(ii),
                                                          Datum::text("Connect"), Datum::text("x")}));
  in = ep.next();
  EXPECT_EQ(in.name, "Connect");
  EXPECT_EQ(in.handle, hh);
  EXPECT_EQ(ep.paramStr(), "x");
  engineSide.send(std::string("\x00\x02", 2) + encodeAll({Datum::opaque("zzzz"), Datum::opaque(ii),
                                                          Datum::text("Connect")}));
  try {
    ep.next();
    FAIL();
  } catch (const hostsim::WireError& e) {
    EXPECT_EQ(e.number, 111);
  }
  // A parameter of another type is refused with 107 and read whole, so the line stays in step.
  engineSide.send(std::string("\x00\x02", 2) + encodeAll({Datum::opaque(hh), Datum::opaque(ii),
                                                          Datum::text("Connect"), Datum::text("s"),
                                                          Datum::integer(9)}));
  // The call is accepted by its name alone. The mismatch shows only when paramInt() meets the text
  // s, and that text is used up, so the next paramInt() finds the 9.
  ep.next();
  try {
    ep.paramInt();
    FAIL();
  } catch (const hostsim::WireError& e) {
    EXPECT_EQ(e.number, 107);
    EXPECT_STREQ(e.what(), "expected type of parameter 1 is \"<network integer>\", value received "
                           "is  of type \"<network string>\"");
  }
  EXPECT_EQ(ep.paramInt(), 9);
  // The closing notification is answered with 00 06 and ends the conversation.
  engineSide.send(std::string("\x00\x05", 2));
  EXPECT_EQ(ep.next().event, hostsim::Endpoint::Event::Closed);
  EXPECT_EQ(engineSide.readTypeId(), hostsim::kClosed);
}

TEST(Records, JobListResultsAndErrorCode) {
  hostsim::Datums d;
  hostsim::appendJobList(d, {{"A", "U", "000001", "*ACTIVE"}, {"B", "U", "000002", "*ACTIVE"}});
  ASSERT_EQ(d.size(), 10u);
  EXPECT_EQ(d[0].value, 2);
  EXPECT_EQ(d[1].value, 76);
  EXPECT_EQ(d[4].bytes, std::string("000001") + '\0');

  // Two texts of three and two letters: one str with the byte 1 for each NUL.
  hostsim::Datums r;
  hostsim::appendResults(r, {{4, 0, 0}, {9, 7, 0}, {7, 12 + 24, 3}}, std::string("abc\0de\0", 7));
  // The 36 is 12 for each of the three results and the 7 is the length of the texts with their
  // NULs; a fixed 12 comes on top.
  EXPECT_EQ(r[0].value, 12 + 36 + 7);
  EXPECT_EQ(r[2].value, 3);
  EXPECT_EQ(r[3].value, 4);  // kind 4 carries only its kind
  EXPECT_EQ(r[4].value, 9);
  EXPECT_EQ(r[5].value, 7);  // kind 9 carries its type as a whole int
  EXPECT_EQ(r[6].value, 7);
  EXPECT_EQ(r.back().bytes, std::string("abc\1de\1\0", 8));

  hostsim::Datums e;
  hostsim::appendErrorCode(e, "R7K0011", "Operation Interrupted");
  // 7 letters of the code, 21 of the text and 1 more make 29.
  EXPECT_EQ(e[0].value, 29);
  EXPECT_EQ(e[1].bytes, std::string("R7K0011") + '\0');
  // The kinds 2-5, 7, 9-20, 22-29, 48 and 60-66 carry an error code: every edge of those runs.
  for (int k : {2, 5, 7, 9, 20, 22, 29, 48, 60, 66}) EXPECT_TRUE(hostsim::failureCarriesErrorCode(k)) << k;
  // Most of these lie just outside a run, such as 1 before 2-5, 6 and 8 around 7, and 47 and 49
  // around 48. Kind 6 is Ping's, so a failed Ping has no code to read.
  for (int k : {0, 1, 6, 8, 21, 30, 35, 47, 49, 59, 67})
    EXPECT_FALSE(hostsim::failureCarriesErrorCode(k)) << k;
}

TEST(Fixture, BadFilesNameTheirLine) {
  // Each text has one mistake, and the error gives the line where it is noticed. A structure left
  // open is reported at the line where the text or the module ends, 3 in both cases, not at the
  // struct line.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"proc main 1 1 1\n", "line 1: \"proc\" before the first module"},
      {"module M\nsource x\nstmt 2\n", "line 3: module M: a statement names text line 2, which the source does not have"},
      {"module M compiler 0G\n", "line 1: compiler takes up to 20 bytes in hexadecimal"},
      {"timestamp 12\n", "line 1: a time stamp has 13 characters"},
      {"# nothing\n", "line 1: a program needs at least one module"},
      {"module M\nwhat\n", "line 2: unknown keyword \"what\""},
      {"module M\nstruct s 7\nvar a 5 1\n", "line 3: s has no end"},
      {"module M\nstruct s 7\nmodule N\n", "line 3: s has no end"},
      {"module M\nend\n", "line 2: end without struct, array or pointer"},
      {"module M\narray v 5\n", "line 2: array takes its number of items"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(hostsim::parseProgram(c.text, "P", "L", error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // Program and module names come back in upper case. Only the one blank after the keyword source
  // is dropped, so a second leading blank and the trailing one stay in the line.
  auto p = hostsim::parseProgram("module m main\nsource  a  b \nstmt 1\n", "p", "l", error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->name, "P");
  EXPECT_EQ(p->modules[0].name, "M");
  EXPECT_EQ(p->modules[0].source[0], " a  b ");  // the line stands as written
  // This module names no compiler, so it gets the default identifier, 20 bytes long.
  EXPECT_EQ(p->modules[0].compilerId, std::string("\x00\x05\x00\x00", 4) + std::string(16, '\0'));
}

TEST(Wire, OwnCallsGoByNameUntilThePeerBindsThem) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  hostsim::Line hostSide(sv[0], 2000);
  hostsim::Line engineSide(sv[1], 2000);
  hostsim::Endpoint ep(hostSide, "service");
  ep.call("ConnectComplete", {Datum::text("3.3.7")});
  char b[256];
  // 00 02, an empty handle, a 4-byte import id, the name and the argument.
  engineSide.readExact(b, 2 + 6 + 10 + 6 + 16 + 12);
  std::string first(b, 52);
  EXPECT_EQ(hex(first.substr(0, 8)), "00 02 01 F6 00 00 00 00");
  EXPECT_EQ(hex(first.substr(8, 6)), "01 F6 00 00 00 04");
  std::string ii = first.substr(14, 4);
  EXPECT_EQ(first.substr(18), encodeAll({Datum::text("ConnectComplete"), Datum::text("3.3.7")}));
  // The engine binds it; a closing notification then ends the reading.
  const std::string hh("\x00\x00\x00\x07", 4);
  // next() takes in the binding without returning, since a binding is no call for the owner. The
  // closing notification sent along with it is what ends the wait.
  engineSide.send(std::string("\x00\x04", 2) + encodeAll({Datum::opaque(ii), Datum::opaque(hh)}) +
                  std::string("\x00\x05", 2));
  EXPECT_EQ(ep.next().event, hostsim::Endpoint::Event::Closed);
  EXPECT_EQ(ep.importHandle("ConnectComplete"), hh);
  engineSide.readExact(b, 2);  // the 00 06 answering the closing
  ep.call("ConnectComplete", {});
  engineSide.readExact(b, 2 + 10 + 10 + 22);
  // The handle, then the import id and the name as before: the name is always sent.
  EXPECT_EQ(hex(std::string(b, 44)), "00 02 01 F6 00 00 00 04 00 00 00 07 01 F6 00 00 00 04 " + hex(ii) +
                                         " 01 F5 00 00 00 10 " + hex("ConnectComplete") + " 00");
}

TEST(Wire, ALocationOfThisMachineIsReachedAsTheEngineBoundIt) {
  // A line the engine bound to one of this machine's own addresses is reached at that address;
  // an address of another machine is refused.
  ifaddrs* list = nullptr;
  ASSERT_EQ(::getifaddrs(&list), 0);
  in_addr own{};
  // Loopback addresses, those with 127 as their first byte, are passed over. With several others
  // the last in the list is used.
  for (ifaddrs* i = list; i; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
        (ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr) >> 24) != 127)
      own = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
  ::freeifaddrs(list);
  if (own.s_addr == 0) GTEST_SKIP() << "this machine has no address besides loopback";
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // The port stays 0, so the system picks a free one and getsockname() reads it back. No accept is
  // needed: the connection completes in the listen queue.
  sa.sin_addr = own;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  char dotted[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &own, dotted, sizeof dotted);
  std::string error;
  int c = hostsim::Line::connectLoopback("TCP:" + std::to_string(ntohs(sa.sin_port)) + ":" + dotted, 2000, error);
  EXPECT_GE(c, 0) << error;
  if (c >= 0) ::close(c);
  ::close(fd);
  EXPECT_LT(hostsim::Line::connectLoopback("TCP:3001:198.51.100.7", 2000, error), 0);
  EXPECT_EQ(error, "location \"TCP:3001:198.51.100.7\" is not an address of this machine");
}

TEST(Fixture, ViewTextLinesCarryTheHostsPrefixes) {
  std::string error;
  auto p = hostsim::parseProgram(
      "module m main\nproc main 7 1 2\nsource int a;\nsource a = 1;\nlisting    1 int a;\nstmt 1 1\nstmt 2\n",
      "p", "l", error);
  ASSERT_TRUE(p) << error;
  const hostsim::Module& m = p->modules[0];
  EXPECT_EQ(m.viewLine(hostsim::kTextView, 2), "000200000000a = 1;");
  EXPECT_EQ(m.viewLine(hostsim::kStatementView, 2), "         7         2");
  EXPECT_EQ(m.viewLine(hostsim::kListingView, 1), "   1 int a;");
  EXPECT_EQ(m.viewLine(hostsim::kTextView, 3), "");
}
