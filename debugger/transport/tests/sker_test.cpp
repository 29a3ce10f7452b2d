// Named calls and bindings, as a caller and as a callee, against hand-written loopback peers.
#include "log_capture.h"
#include "sker_peer.h"
#include "transport/r7ksker.h"
#include "wire_peer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using wire::Bytes;

namespace {

// Copies an opaque's bytes out for comparison. A null data pointer gives an empty vector, so a
// handle that was never bound, or was forgotten on closing, compares as empty.
Bytes handle_of(netopaq* o) {
  const char* d = o->go()->data(o);
  return d ? Bytes(d, d + o->go()->length(o)) : Bytes();
}

struct Closes {
  int count = 0;
};
// Installed as the close handler with a Closes as its context, so a test can tell one closing from
// none or two.
int count_close(void* ctx, sker*) {
  ++static_cast<Closes*>(ctx)->count;
  return 0;
}

// ---- the caller side ------------------------------------------------------------------------
struct Caller : ::testing::Test {
  // Declared first, so it is destroyed last and is still there when TearDown destroys the object
  // under test.
  LogCapture log;
  wire::Listener listener;
  sker* s = nullptr;
  wire::Peer peer;
  Closes closes;

  void SetUp() override {
    // The port between the two colons is left empty; the object still gets one of its own, which
    // terminus_ids can report.
    s = sker_create("TCP::127.0.0.1");
    ASSERT_NE(s, nullptr);
    s->go()->set_close_handler(s, count_close, &closes);
    std::string where = "TCP:" + listener.port_text() + ":127.0.0.1";
    // The listener is already listening, so the system completes the connection and open can
    // return before accept is called on this same thread.
    s->go()->open(s, where.c_str());
    ASSERT_EQ(s->pdata()->open, 1) << log.text();
    peer = listener.accept();
    ASSERT_TRUE(peer.ok());
  }
  // Runs even when an assertion stops SetUp, hence the null check. The trap stack must be back at
  // zero: each SEED_TRAPPED in a test has to leave it as it found it, on the error path too.
  void TearDown() override {
    if (s) s->go_->destroy(s);
    EXPECT_EQ(seed_exc_trap_stack.top, 0);
  }
  // The header of a procedure call as the caller must send it.
  static Bytes call_header(const Bytes& handle, const Bytes& import_id, const char* name) {
    // Message id 2, the callee's handle, the caller's import id, then the name. The name travels
    // even when the handle is known; an empty handle is what marks a call by name.
    return wire::be16(2) + wire::opaque(handle) + wire::opaque(import_id) + wire::text(name);
  }
};

// Spells the first message out byte by byte instead of using the wire helpers, so an error shared
// by the helpers and the code under test would show. The second half checks that the handle from
// the peer's binding goes into the next call.
TEST_F(Caller, FirstCallGoesByNameAndTheBindingsHandleIsUsedAfter) {
  sker_proc_import* imp = s->go()->import_proc(s, "Connect");
  EXPECT_EQ(s->go()->send_proccall(s, imp, 0, nullptr, netstr_create_by_val("3.3.7"), nullptr), 1);
  // 44 bytes: 2 for the message id, 6 for the empty handle, 10 for the import id, 14 for "Connect"
  // and 12 for "3.3.7". Each value has a 2-byte type and a 4-byte length before its bytes, and a
  // string's length counts its closing zero.
  Bytes got = peer.recv(44);
  ASSERT_EQ(got.size(), 44u) << wire::hex(got);
  // The import id is chosen by the caller, so it is taken from the message: 2 bytes of message id,
  // 6 of empty handle and 6 of type and length put it at offset 14.
  Bytes ii(got.begin() + 14, got.begin() + 18);
  Bytes expected = Bytes{0x00, 0x02} + Bytes{0x01, 0xF6, 0, 0, 0, 0} +
                   Bytes{0x01, 0xF6, 0, 0, 0, 4} + ii +
                   Bytes{0x01, 0xF5, 0, 0, 0, 8, 0x43, 0x6F, 0x6E, 0x6E, 0x65, 0x63, 0x74, 0x00} +
                   Bytes{0x01, 0xF5, 0, 0, 0, 6, 0x33, 0x2E, 0x33, 0x2E, 0x37, 0x00};
  EXPECT_EQ(wire::hex(got), wire::hex(expected));

  Bytes hh{0xDE, 0xAD, 0xBE, 0xEF};
  // A binding is message id 4 with the caller's import id, which finds the import record, and the
  // handle to use from then on.
  ASSERT_TRUE(peer.send(wire::be16(4) + wire::opaque(ii) + wire::opaque(hh)));
  s->go()->service_exports(s, 0);
  EXPECT_EQ(wire::hex(handle_of(imp->export_handle)), wire::hex(hh));

  EXPECT_EQ(s->go()->send_proccall(s, imp, 0, nullptr, netint_create_by_val(7), nullptr), 1);
  Bytes later = call_header(hh, ii, "Connect") + wire::integer(7);
  EXPECT_EQ(wire::hex(peer.recv(later.size())), wire::hex(later));
}

// A caller need not wait for a binding: calls go out by name until one has been read. Two such
// calls can bring two bindings for one import id, and the later one replaces the earlier.
TEST_F(Caller, CallsBeforeTheBindingGoByNameAndTheLastBindingHolds) {
  sker_proc_import* imp = s->go()->import_proc(s, "Ping");
  // Importing the same name again answers the existing record, so its import id and any bound
  // handle are shared by both users.
  EXPECT_EQ(s->go()->import_proc(s, "Ping"), imp);
  Bytes ii = handle_of(imp->import_id);
  ASSERT_EQ(ii.size(), 4u);
  s->go()->send_proccall(s, imp, 0, nullptr, nullptr);
  s->go()->send_proccall(s, imp, 0, nullptr, nullptr);
  Bytes by_name = call_header({}, ii, "Ping");
  EXPECT_EQ(wire::hex(peer.recv(2 * by_name.size())), wire::hex(by_name + by_name));
  // Both bindings arrive in one write, but a service round takes one message, so two rounds are
  // needed before the second handle is in place.
  ASSERT_TRUE(peer.send(wire::be16(4) + wire::opaque(ii) + wire::opaque({1, 1, 1, 1}) +
                        wire::be16(4) + wire::opaque(ii) + wire::opaque({2, 2, 2, 2})));
  s->go()->service_exports(s, 0);
  s->go()->service_exports(s, 0);
  EXPECT_EQ(wire::hex(handle_of(imp->export_handle)), "02 02 02 02");
  // A binding for an import id this side never issued changes nothing.
  ASSERT_TRUE(peer.send(wire::be16(4) + wire::opaque({9, 9, 9, 9}) + wire::opaque({3, 3, 3, 3})));
  s->go()->service_exports(s, 0);
  EXPECT_EQ(wire::hex(handle_of(imp->export_handle)), "02 02 02 02");
}

// Closing takes two steps: close sends message 5 and keeps the line readable, and only the peer's
// message 6 ends the conversation, runs the close handler and drops the line.
TEST_F(Caller, ClosingHandshakeEndsTheConversationAndForgetsBindings) {
  sker_proc_import* imp = s->go()->import_proc(s, "Ping");
  ASSERT_TRUE(peer.send(wire::be16(4) + wire::opaque(handle_of(imp->import_id)) +
                        wire::opaque({5, 5, 5, 5})));
  s->go()->service_exports(s, 0);
  // Confirms that a handle was bound, or the emptiness check after the closing would prove
  // nothing.
  ASSERT_EQ(handle_of(imp->export_handle).size(), 4u);
  s->go()->close(s);
  EXPECT_EQ(wire::hex(peer.recv(2)), "00 05");
  EXPECT_EQ(peer.at_end(200), 0);  // still reading the peer's answer
  ASSERT_TRUE(peer.send(wire::be16(6)));
  s->go()->service_exports(s, 0);
  EXPECT_EQ(closes.count, 1) << log.text();
  EXPECT_EQ(s->pdata()->open, 0);
  // The import record outlives the conversation, but its handle meant something only to that peer,
  // so it is emptied and the next call would go by name.
  EXPECT_TRUE(handle_of(imp->export_handle).empty());
  EXPECT_EQ(peer.at_end(), 1);
}

// The other direction of the handshake: the peer sends 5, this side answers 6 and closes at once,
// without a further message from the peer.
TEST_F(Caller, PeersClosingIsAnsweredOnce) {
  sker_proc_import* imp = s->go()->import_proc(s, "Ping");
  ASSERT_TRUE(peer.send(wire::be16(4) + wire::opaque(handle_of(imp->import_id)) +
                        wire::opaque({5, 5, 5, 5}) + wire::be16(5)));
  // The first round takes the binding, the second the closing that arrived in the same write.
  s->go()->service_exports(s, 0);
  s->go()->service_exports(s, 0);
  EXPECT_EQ(wire::hex(peer.recv(2)), "00 06");
  // Meeting the end of the stream right after the two bytes of the answer shows that it was sent
  // once only.
  EXPECT_EQ(peer.at_end(), 1);
  EXPECT_EQ(closes.count, 1) << log.text();
  EXPECT_EQ(s->pdata()->open, 0);
  EXPECT_TRUE(handle_of(imp->export_handle).empty());
}

// A line that ends with no closing message is an error, not a normal close: service_exports raises
// 101 on the object itself.
TEST_F(Caller, DroppedLineIsReportedAsCollapsed) {
  peer.close();
  // SEED_TRAPPED answers the object an error was raised on, or null when the block ran through.
  seed* landed = SEED_TRAPPED({ s->go()->service_exports(s, 0); });
  EXPECT_EQ(landed, s);
  EXPECT_EQ(last_number(s), 101);
  EXPECT_NE(last_text(s).find("skerrow collapsed"), std::string::npos);
}

// Serves as a procedure and as a method in the closing test. Its context is a plain int32_t that
// receives the single integer argument.
int count_call(void* ctx, sker* s) {
  int32_t value = 0;
  s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&value), nullptr);
  *static_cast<int32_t*>(ctx) = value;
  return 0;
}

TEST_F(Caller, CallsByNameStillPassWhileClosing) {
  // The peer calls before it has read our closing: the call runs; no binding can go back.
  int32_t got = 0;
  s->go()->export_proc(s, "Late", count_call, &got);
  sker_class_export* ce = s->go()->export_class(s, "C");
  // The context goes with the object, not the method, so count_call reaches got through "o" when
  // "m" is called on it.
  s->go()->export_object(s, ce, "o", &got);
  s->go()->export_method(s, ce, "m", count_call);
  s->go()->close(s);
  EXPECT_EQ(wire::hex(peer.recv(2)), "00 05");
  ASSERT_TRUE(peer.send(call_header({}, {1, 2, 3, 4}, "Late") + wire::integer(31)));
  // A call by name is normally answered with a binding. Here our closing has already gone out, so
  // the call must run without that answer and without raising an error for it.
  EXPECT_EQ(SEED_TRAPPED({ s->go()->service_exports(s, 0); }), nullptr) << log.text();
  EXPECT_EQ(got, 31);
  // A method call is message id 1, the object and method handles, the caller's two import ids,
  // then the class, object and method names. Both handles are empty here, so the names decide.
  ASSERT_TRUE(peer.send(wire::be16(1) + wire::opaque({}) + wire::opaque({}) + wire::opaque({5, 0, 0, 5}) +
                        wire::opaque({6, 0, 0, 6}) + wire::text("C") + wire::text("o") +
                        wire::text("m") + wire::integer(32)));
  EXPECT_EQ(SEED_TRAPPED({ s->go()->service_exports(s, 0); }), nullptr) << log.text();
  EXPECT_EQ(got, 32);
  // The peer's answer ends the handshake only now; both calls before it were served while the
  // closing was pending.
  ASSERT_TRUE(peer.send(wire::be16(6)));
  s->go()->service_exports(s, 0);
  EXPECT_EQ(s->pdata()->open, 0);
  EXPECT_EQ(closes.count, 1);
  EXPECT_EQ(peer.at_end(), 1);  // nothing was sent after the closing
}

// Once close has been called, a peer that leaves without sending 6 is still reported with 101, so
// a half-finished handshake is not taken for a clean end.
TEST_F(Caller, PeerLeavingWithoutAnsweringTheClosingIsCollapsed) {
  s->go()->close(s);
  EXPECT_EQ(wire::hex(peer.recv(2)), "00 05");
  peer.close();
  seed* landed = SEED_TRAPPED({ s->go()->service_exports(s, 0); });
  EXPECT_EQ(landed, s);
  EXPECT_EQ(last_number(s), 101) << last_text(s);
  EXPECT_NE(last_text(s).find("skerrow collapsed"), std::string::npos);
  // The line must have given up reading and writing too, not merely reported the error.
  EXPECT_EQ(s->line()->pdata()->perms, 0);
}

// Method calls follow the same scheme as procedure calls but need two handles, one for the object
// and one for the method, and a single binding message brings both.
TEST_F(Caller, MethodCallsGoByNamesThenByBothHandles) {
  sker_class_import* ci = s->go()->import_class(s, "Cls");
  sker_object_import* oi = s->go()->import_object(s, ci, "obj");
  sker_method_import* mi = s->go()->import_method(s, ci, "m");
  EXPECT_EQ(s->go()->import_method(s, ci, "m"), mi);
  Bytes oid = handle_of(oi->import_id), mid = handle_of(mi->import_id);
  // The object and the method are told apart by import id in the binding, so the two ids must
  // differ.
  EXPECT_NE(oid, mid);
  EXPECT_EQ(s->go()->send_methodcall(s, oi, mi, 0, nullptr, netint_create_by_val(1), nullptr), 1);
  Bytes first = wire::be16(1) + wire::opaque({}) + wire::opaque({}) + wire::opaque(oid) +
                wire::opaque(mid) + wire::text("Cls") + wire::text("obj") + wire::text("m") +
                wire::integer(1);
  EXPECT_EQ(wire::hex(peer.recv(first.size())), wire::hex(first));
  // Message id 3 repeats the caller's object and method import ids, then gives the handles in the
  // same order: object 0A 00 00 01, method 0B 00 00 02.
  ASSERT_TRUE(peer.send(wire::be16(3) + wire::opaque(oid) + wire::opaque(mid) +
                        wire::opaque({0xA, 0, 0, 1}) + wire::opaque({0xB, 0, 0, 2})));
  s->go()->service_exports(s, 0);
  s->go()->send_methodcall(s, oi, mi, 0, nullptr, nullptr);
  // Only the two handle slots have changed from the first call; the import ids and all three names
  // are still sent.
  Bytes later = wire::be16(1) + wire::opaque({0xA, 0, 0, 1}) + wire::opaque({0xB, 0, 0, 2}) +
                wire::opaque(oid) + wire::opaque(mid) + wire::text("Cls") + wire::text("obj") +
                wire::text("m");
  EXPECT_EQ(wire::hex(peer.recv(later.size())), wire::hex(later));

  // The method has the same name but belongs to another class, so pairing it with obj breaks a
  // precondition. It is raised as error 1 with the condition quoted in the text.
  sker_class_import* other = s->go()->import_class(s, "Other");
  sker_method_import* om = s->go()->import_method(s, other, "m");
  SEED_TRAPPED({ s->go()->send_methodcall(s, oi, om, 0, nullptr, nullptr); });
  EXPECT_EQ(last_number(s), 1);
  EXPECT_NE(last_text(s).find("object_import->class_import == method_import->class_import"),
            std::string::npos);
}

// ---- creation and locations -----------------------------------------------------------------
TEST(SkerCreate, LocationsAreCheckedAndReported) {
  LogCapture log;
  // The protocol is matched exactly: lower-case "tcp" is refused like an empty string or "UDP".
  for (const char* bad : {"tcp", "", "UDP:1:127.0.0.1"}) {
    // Cleared on each pass, so the 104 must come from this call and not from the one before.
    errno = 0;
    EXPECT_EQ(sker_create(bad), nullptr) << bad;
    EXPECT_EQ(errno, 104) << bad;
  }
  EXPECT_EQ(sker_create(nullptr), nullptr);
  EXPECT_NE(log.text().find("sker_create: no skerrow implementation exists for transport protocol "
                            "\"tcp\".\n"),
            std::string::npos);

  sker* s = sker_create("TCP::127.0.0.1");
  ASSERT_NE(s, nullptr);
  const char* where = s->go()->location(s);
  const char* port;
  s->line()->go()->terminus_ids(s->line(), nullptr, nullptr, &port);
  // The location names the port really in use, not the empty one given at creation, so a peer can
  // be told to dial it.
  EXPECT_EQ(std::string(where), std::string("TCP:") + port + ":127.0.0.1");
  // Compares the pointers, not the text: asking again answers the same string.
  EXPECT_EQ(s->go()->location(s), where);
  // The location is split at its colons. "TCP:3001" has the first but not the second, while "TCP"
  // has neither, and each case has its own message. The object survives every failed open and is
  // used again for the next.
  SEED_TRAPPED({ s->go()->open(s, "TCP:3001"); });
  EXPECT_EQ(last_number(s), 104);
  EXPECT_NE(last_text(s).find("could not find second \":\" in location string"), std::string::npos);
  SEED_TRAPPED({ s->go()->open(s, "TCP"); });
  EXPECT_NE(last_text(s).find("could not find first \":\" in location string"), std::string::npos);
  EXPECT_EQ(SEED_TRAPPED({ s->go()->open(s, nullptr); }), s);  // no location at all
  EXPECT_EQ(last_number(s), 104);
  EXPECT_NE(last_text(s).find("could not find first \":\" in location string"), std::string::npos);
  // A well-formed location where nobody listens passes the parsing and fails on connecting, so the
  // number is 103 and not 104.
  std::string refused = "TCP:" + std::to_string(wire::closed_port()) + ":127.0.0.1";
  SEED_TRAPPED({ s->go()->open(s, refused.c_str()); });
  EXPECT_EQ(last_number(s), 103);
  EXPECT_NE(last_text(s).find("request refused - check parameters for validity"), std::string::npos);
  s->go_->destroy(s);

  sker* any = sker_create("TCP");  // any free port, the machine's own address
  ASSERT_NE(any, nullptr);
  std::string text = any->go()->location(any);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(text.rfind("TCP:", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '.'), 3) << text;
  any->go_->destroy(any);
}

// The tables are keyed by name. Exporting a known name again updates the record in place instead
// of adding one.
TEST(SkerTables, ExportsAndImportsAreReusedByName) {
  LogCapture log;
  sker* s = sker_create("TCP::127.0.0.1");
  int a = 0, b = 0;
  auto proc = [](void*, sker*) { return 0; };
  sker_proc_export* e = s->go()->export_proc(s, "Run", proc, &a);
  Bytes handle = handle_of(e->export_handle);
  // The second export replaces the procedure, even with null, and the context, but keeps the
  // handle. Peers that were bound earlier can therefore go on using theirs.
  sker_proc_export* again = s->go()->export_proc(s, "Run", nullptr, &b);
  EXPECT_EQ(again, e);
  EXPECT_EQ(handle_of(again->export_handle), handle);
  EXPECT_EQ(again->procedure, nullptr);
  EXPECT_EQ(again->context, &b);
  EXPECT_NE(s->go()->export_proc(s, "run", proc, &a), e);  // names are case-sensitive
  sker_class_export* ce = s->go()->export_class(s, "C");
  sker_object_export* oe = s->go()->export_object(s, ce, "o", &a);
  // An object keeps its record too, and only its context moves from a to b.
  EXPECT_EQ(s->go()->export_object(s, ce, "o", &b), oe);
  EXPECT_EQ(oe->context, &b);
  EXPECT_EQ(s->go()->export_class(s, "C"), ce);
  SEED_TRAPPED({ s->go()->import_proc(s, nullptr); });
  EXPECT_NE(last_text(s).find("procname != NULL"), std::string::npos);
  s->go_->destroy(s);
}

// ---- the callee side ------------------------------------------------------------------------
struct Received {
  int calls = 0;
  int32_t number = 0;
  // Allocated by get_params and owned here: it is freed before the next call and at destruction.
  char* text = nullptr;
  // What the procedure returns: 0 leaves it in charge of leftover arguments, 1 abandons them to be
  // discarded.
  int result = 0;
  std::string landed_text;
  int landed_number = 0;
  ~Received() { std::free(text); }
};

// Reads an integer and a string, trapping any error inside the procedure so that its number and
// text can be checked even though the service round goes on.
int echo(void* ctx, sker* s) {
  auto* r = static_cast<Received*>(ctx);
  ++r->calls;
  // Freed and nulled before reading: if get_params stops at the first parameter, the old pointer
  // would otherwise dangle and be freed again by the destructor.
  std::free(r->text);
  r->text = nullptr;
  seed* landed = SEED_TRAPPED({
    s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&r->number),
                        netstr_create_by_addr(&r->text), nullptr);
  });
  if (landed) {
    r->landed_number = last_number(landed);
    r->landed_text = last_text(landed);
  }
  return r->result;
}

// Reads exactly one integer, so any further argument is left in the stream. It does not trap,
// unlike echo.
int one_int(void* ctx, sker* s) {
  auto* r = static_cast<Received*>(ctx);
  ++r->calls;
  s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&r->number), nullptr);
  return r->result;
}

// The object under test listens and the test plays the dialling peer. The procedures are exported
// before the peer is let in, so no call can arrive ahead of them.
struct Callee : ::testing::Test {
  LogCapture log;
  sker* s = nullptr;
  wire::Peer peer;
  Received echo_calls, int_calls;

  void SetUp() override {
    s = sker_create("TCP::127.0.0.1");
    ASSERT_NE(s, nullptr);
    s->go()->export_proc(s, "Echo", echo, &echo_calls);
    s->go()->export_proc(s, "Int", one_int, &int_calls);
    // dial_into runs one service round, and that round accepts the peer; from here on each round
    // is free to take a message.
    peer = dial_into(s);
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(s->pdata()->open, 1);
  }
  void TearDown() override {
    if (s) s->go_->destroy(s);
    EXPECT_EQ(seed_exc_trap_stack.top, 0);
  }
  // Takes the handle from the export table, so a test can call by handle without first going
  // through a binding. search leaves the tree at the match and ref reads it there; the name must
  // already be exported.
  Bytes export_handle(const char* name) {
    tree* t = s->pdata()->proc_exports;
    t->go()->search(t, 1, name, 1);
    return handle_of(static_cast<sker_proc_export*>(t->go()->ref(t))->export_handle);
  }
  // One service round: null when it went through, otherwise the object the error was raised on.
  seed* serve() {
    return SEED_TRAPPED({ s->go()->service_exports(s, 0); });
  }
};

// The callee answers a call by name with a binding and still runs the call in the same round. A
// call that already carries the handle just runs.
TEST_F(Callee, CallByNameIsBoundThenCallsByHandleAreNot) {
  Bytes ii{1, 2, 3, 4};
  ASSERT_TRUE(peer.send(Caller::call_header({}, ii, "Echo") + wire::integer(42) + wire::text("hi")));
  EXPECT_EQ(serve(), nullptr) << log.text();
  Bytes hh = export_handle("Echo");
  ASSERT_EQ(hh.size(), 4u);
  // The binding returns the caller's own import id, 01 02 03 04, beside the handle from the export
  // table.
  Bytes binding = wire::be16(4) + wire::opaque(ii) + wire::opaque(hh);
  EXPECT_EQ(wire::hex(peer.recv(binding.size())), wire::hex(binding));
  EXPECT_EQ(echo_calls.calls, 1);
  EXPECT_EQ(echo_calls.number, 42);
  int nodelay = 0;
  socklen_t len = sizeof nodelay;
  getsockopt(s->line()->pdata()->connection_socket, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len);
  EXPECT_NE(nodelay, 0);  // the accepted connection too
  ASSERT_NE(echo_calls.text, nullptr);
  EXPECT_STREQ(echo_calls.text, "hi");

  // A null string is distinct from an empty one and must arrive as a null pointer, not as the "hi"
  // of the first call.
  ASSERT_TRUE(peer.send(Caller::call_header(hh, ii, "Echo") + wire::integer(-5) + wire::null_text()));
  EXPECT_EQ(serve(), nullptr);
  EXPECT_EQ(echo_calls.calls, 2);
  EXPECT_EQ(echo_calls.number, -5);
  EXPECT_EQ(echo_calls.text, nullptr);
  EXPECT_TRUE(peer.drain().empty());  // a call with a handle gets no answer
}

// The refusal is raised as soon as the header has been read, so the integer and the string are
// still in the stream. Each later round finds one of them where a message id should be, logs it
// and skips the whole value.
TEST_F(Callee, UnknownNameIsRefusedAndItsArgumentsDiscarded) {
  ASSERT_TRUE(peer.send(Caller::call_header({}, {1, 1, 1, 1}, "Nope") + wire::integer(1) +
                        wire::text("x")));
  EXPECT_EQ(serve(), s);
  EXPECT_EQ(last_number(s), 111);
  EXPECT_NE(last_text(s).find("request to invoke procedure with export name \"Nope\" denied - no "
                              "procedure has been exported with that name"),
            std::string::npos);
  // Two rounds for two arguments: the first flushes the integer, type 500, the second the string,
  // type 501.
  EXPECT_EQ(serve(), nullptr);
  EXPECT_EQ(serve(), nullptr);
  std::string text = log.text();
  EXPECT_NE(text.find("sker_service_exports: unexpected network datum typeid extracted from "
                      "network: extracted typeid = 500, interpretation = <network integer>.  "
                      "Flushing datum.\n"),
            std::string::npos);
  EXPECT_NE(text.find("extracted typeid = 501, interpretation = <network string>."), std::string::npos);
  EXPECT_EQ(echo_calls.calls, 0);
  // The stream is in step again: a good call is served.
  ASSERT_TRUE(peer.send(Caller::call_header(export_handle("Int"), {1, 1, 1, 1}, "Int") + wire::integer(3)));
  // Goes through only if both arguments were skipped to their exact end; one byte more or less
  // would garble this header.
  EXPECT_EQ(serve(), nullptr);
  EXPECT_EQ(int_calls.number, 3);
}

// A handle that is given is decisive: 9 9 9 9 is refused although the name beside it, "Echo", is
// exported.
TEST_F(Callee, UnknownHandleAndNullProcedureAreRefused) {
  ASSERT_TRUE(peer.send(Caller::call_header({9, 9, 9, 9}, {1, 1, 1, 1}, "Echo")));
  EXPECT_EQ(serve(), s);
  EXPECT_EQ(last_number(s), 111);
  // A name exported with no procedure is found but cannot run, and gets 113 so that it can be told
  // from an unknown name, 111.
  s->go()->export_proc(s, "Empty", nullptr, nullptr);
  ASSERT_TRUE(peer.send(Caller::call_header({}, {1, 1, 1, 1}, "Empty")));
  EXPECT_EQ(serve(), s);
  EXPECT_EQ(last_number(s), 113);
  EXPECT_NE(last_text(s).find("a NULL implementation has been exported for the procedure with that "
                              "name"),
            std::string::npos);
}

TEST_F(Callee, ParameterOfAnotherTypeIsRefusedWith107) {
  ASSERT_TRUE(peer.send(Caller::call_header(export_handle("Echo"), {1, 1, 1, 1}, "Echo") +
                        wire::text("not a number")));
  // The answer is not checked, since echo traps the error itself; the number and text come from
  // what it recorded.
  serve();
  EXPECT_EQ(echo_calls.landed_number, 107);
  EXPECT_NE(echo_calls.landed_text.find("expected type of parameter 1 is \"<network integer>\", "
                                        "value received is  of type \"<network string>\""),
            std::string::npos)
      << echo_calls.landed_text;
}

// The argument count is not sent, so leftovers show up only when the next round reads a value type
// where a message id belongs. What happens then depends on the procedure's last return value.
TEST_F(Callee, LeftoverParametersGoToTheProcedureUnlessItAbandoned) {
  Bytes h = export_handle("Int");
  // Returning 0: the procedure is called again for the leftover value, its identifier read.
  ASSERT_TRUE(peer.send(Caller::call_header(h, {1, 1, 1, 1}, "Int") + wire::integer(10) +
                        wire::integer(11)));
  // The first round reads 10. The second meets the leftover 11 and calls the procedure again,
  // which makes two calls for one message.
  serve();
  serve();
  EXPECT_EQ(int_calls.calls, 2);
  EXPECT_EQ(int_calls.number, 11);
  // Returning 1: the leftovers are discarded without a word.
  int_calls.result = 1;
  ASSERT_TRUE(peer.send(Caller::call_header(h, {1, 1, 1, 1}, "Int") + wire::integer(20) +
                        wire::integer(21)));
  // The first round reads 20 and returns 1; the second drops 21 without calling, so the count
  // rises only from 2 to 3.
  serve();
  serve();
  EXPECT_EQ(int_calls.calls, 3);
  EXPECT_EQ(int_calls.number, 20);
  EXPECT_EQ(log.text().find("unexpected network datum"), std::string::npos);
}

TEST_F(Callee, UnknownIdentifierOutsideACallIsLoggedAndSkipped) {
  // 99 is neither a message id nor a known value type, so only its two bytes can be skipped. The
  // call right behind it must stay intact for the next round.
  ASSERT_TRUE(peer.send(wire::be16(99) + Caller::call_header(export_handle("Int"), {1, 1, 1, 1}, "Int") +
                        wire::integer(8)));
  EXPECT_EQ(serve(), nullptr);
  EXPECT_NE(log.text().find("extracted typeid = 99, interpretation = <unknown: id = 99>."),
            std::string::npos);
  EXPECT_EQ(serve(), nullptr);
  EXPECT_EQ(int_calls.number, 8);
}

// After message id 2 the header must go on with an opaque handle. An integer there fails an
// internal condition, error 2, and the text quotes it.
TEST_F(Callee, HeaderOfTheWrongTypeIsRefused) {
  ASSERT_TRUE(peer.send(wire::be16(2) + wire::integer(0)));
  EXPECT_EQ(serve(), s);
  EXPECT_EQ(last_number(s), 2);
  EXPECT_NE(last_text(s).find("detected failure to satisfy the internal condition fetched_typeid == "
                              "SKER_TYPE_OPAQUE"),
            std::string::npos)
      << last_text(s);
}

TEST_F(Callee, ArgumentsAppendedWithSendArgsFollowTheCall) {
  // The callee calls back on its own line: the peer sees one call with both groups of values.
  sker_proc_import* back = s->go()->import_proc(s, "Back");
  Bytes ii = handle_of(back->import_id);
  EXPECT_EQ(s->go()->send_proccall(s, back, 0, nullptr, netint_create_by_val(1), nullptr), 1);
  // send_args writes values with no header of their own, so they extend the call sent just before;
  // its answer, 2, matches the two values given.
  EXPECT_EQ(s->go()->send_args(s, 0, nullptr, netstr_create_by_val("more"),
                               netopaq_create_by_val("\x07", 1), nullptr),
            2);
  Bytes expected = Caller::call_header({}, ii, "Back") + wire::integer(1) + wire::text("more") +
                   wire::opaque({7});
  EXPECT_EQ(wire::hex(peer.recv(expected.size())), wire::hex(expected));
}

// Context of the open handler: how often it was asked, and what it is to answer, 0 to refuse the
// peer or 1 to keep it.
struct Gate {
  int asked = 0;
  int answer = 0;
};
int open_gate(void* ctx, sker*) {
  auto* g = static_cast<Gate*>(ctx);
  ++g->asked;
  return g->answer;
}

TEST(CalleeOpen, OpenHandlerRefusingAPeerClosesItsLine) {
  LogCapture log;
  sker* s = sker_create("TCP::127.0.0.1");
  Gate gate;
  // Must be set before dial_into, whose service round already lets the first peer in and asks the
  // handler.
  s->go()->set_open_handler(s, open_gate, &gate);
  const char* port;
  s->line()->go()->terminus_ids(s->line(), nullptr, nullptr, &port);
  // Read before the first peer is refused and used again for the second, so the test also shows
  // that the object goes on listening on the same port.
  uint16_t p = uint16_t(std::atoi(port));
  wire::Peer refused = dial_into(s);
  EXPECT_EQ(gate.asked, 1);
  EXPECT_EQ(s->pdata()->open, 0);
  // The refused peer sees its connection end instead of being left waiting.
  EXPECT_EQ(refused.at_end(), 1);
  gate.answer = 1;  // the next peer is kept
  // The connection is complete as soon as the system has queued it; the handler is asked only in
  // the service round that follows.
  wire::Peer kept = wire::Peer::connect_to(p);
  ASSERT_TRUE(kept.ok());
  s->go()->service_exports(s, 0);
  EXPECT_EQ(gate.asked, 2);
  EXPECT_EQ(s->pdata()->open, 1);
  EXPECT_EQ(kept.at_end(200), 0);
  s->go_->destroy(s);
}

// ctx is the context given to export_object, so one method can serve several objects and tell them
// apart.
int method_proc(void* ctx, sker* s) {
  auto* r = static_cast<Received*>(ctx);
  ++r->calls;
  s->go()->get_params(s, 0, nullptr, netint_create_by_addr(&r->number), nullptr);
  return 0;
}

// Follows one method from its first call by names to calls by handle, then makes three refused
// requests, each with its own number: 109 for an unknown object handle, 110 for an unknown method
// and 108 for an unknown class.
TEST_F(Callee, MethodCallByNamesIsBoundAndRunsWithTheObjectsContext) {
  Received on_obj;
  sker_class_export* ce = s->go()->export_class(s, "Cls");
  sker_object_export* oe = s->go()->export_object(s, ce, "obj", &on_obj);
  sker_method_export* me = s->go()->export_method(s, ce, "m", method_proc);
  Bytes oid{1, 0, 0, 1}, mid{2, 0, 0, 2};
  Bytes call = wire::be16(1) + wire::opaque({}) + wire::opaque({}) + wire::opaque(oid) +
               wire::opaque(mid) + wire::text("Cls") + wire::text("obj") + wire::text("m");
  ASSERT_TRUE(peer.send(call + wire::integer(77)));
  EXPECT_EQ(serve(), nullptr) << log.text();
  // The binding names the object before the method in both pairs, the same order as in the call.
  Bytes binding = wire::be16(3) + wire::opaque(oid) + wire::opaque(mid) +
                  wire::opaque(handle_of(oe->export_handle)) + wire::opaque(handle_of(me->export_handle));
  EXPECT_EQ(wire::hex(peer.recv(binding.size())), wire::hex(binding));
  EXPECT_EQ(on_obj.number, 77);

  // This request and the two other refused ones carry no arguments, so nothing is left in the
  // stream and the next message can follow without flushing rounds.
  Bytes unknown = wire::be16(1) + wire::opaque({}) + wire::opaque({}) + wire::opaque(oid) +
                  wire::opaque(mid) + wire::text("Nope") + wire::text("obj") + wire::text("m");
  // Later calls carry both handles and get no binding; handles of nothing are refused.
  Bytes by_handles = wire::be16(1) + wire::opaque(handle_of(oe->export_handle)) +
                     wire::opaque(handle_of(me->export_handle)) + wire::opaque(oid) + wire::opaque(mid) +
                     wire::text("Cls") + wire::text("obj") + wire::text("m") + wire::integer(78);
  ASSERT_TRUE(peer.send(by_handles));
  EXPECT_EQ(serve(), nullptr);
  EXPECT_EQ(on_obj.number, 78);
  EXPECT_TRUE(peer.drain().empty());
  // Only the object handle is wrong; the method handle and all the names are good, so the names
  // are not used to make up for a bad handle.
  Bytes bad_object = wire::be16(1) + wire::opaque({7, 7, 7, 7}) +
                     wire::opaque(handle_of(me->export_handle)) + wire::opaque(oid) + wire::opaque(mid) +
                     wire::text("Cls") + wire::text("obj") + wire::text("m");
  ASSERT_TRUE(peer.send(bad_object));
  EXPECT_EQ(serve(), s);
  EXPECT_EQ(last_number(s), 109);
  Bytes bad_method = wire::be16(1) + wire::opaque({}) + wire::opaque({}) + wire::opaque(oid) +
                     wire::opaque(mid) + wire::text("Cls") + wire::text("obj") + wire::text("zz");
  ASSERT_TRUE(peer.send(bad_method));
  EXPECT_EQ(serve(), s);
  EXPECT_EQ(last_number(s), 110);
  EXPECT_NE(last_text(s).find("no method with name \"zz\" has been exported for class \"Cls\""),
            std::string::npos);

  // "obj" and "m" exist, but only under "Cls". The class is missing, so the refusal is 108.
  ASSERT_TRUE(peer.send(unknown));
  EXPECT_EQ(serve(), s);
  EXPECT_EQ(last_number(s), 108);
  EXPECT_NE(last_text(s).find("request to invoke class \"Nope\" method \"m\" against object \"obj\" "
                              "denied - no class with name \"Nope\" has been exported"),
            std::string::npos)
      << last_text(s);
}

}  // namespace
