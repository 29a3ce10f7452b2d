// Host records against a hand-written loopback peer: a writer's values as the peer receives them
// after a call header, and a reader run inside an exported procedure on values the peer sends.
#pragma once

#include "log_capture.h"
#include "sker_peer.h"
#include "transport/r7ksupp.h"
#include "wire_peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

using wire::Bytes;

namespace recpeer {

inline Bytes field(const std::string& s) { return wire::text(s); }
inline Bytes name(const std::string& s) { return wire::text(s + std::string(10 - s.size(), ' ')); }
inline Bytes call_by_name(const char* name) {
  return wire::be16(2) + wire::opaque({}) + wire::opaque({1, 2, 3, 4}) + wire::text(name);
}

// This side calls "R" on the peer, then the writer appends its values.
struct Writer {
  LogCapture& log;
  explicit Writer(LogCapture& l) : log(l) {}
  wire::Listener listener;
  sker* s = nullptr;
  wire::Peer peer;
  sker_proc_import* call = nullptr;

  void SetUp() {
    s = sker_create("TCP::127.0.0.1");
    ASSERT_NE(s, nullptr);
    std::string where = "TCP:" + listener.port_text() + ":127.0.0.1";
    s->go()->open(s, where.c_str());
    ASSERT_EQ(s->pdata()->open, 1) << log.text();
    peer = listener.accept();
    ASSERT_TRUE(peer.ok());
    call = s->go()->import_proc(s, "R");
  }
  void TearDown() {
    if (s) s->go_->destroy(s);
  }
  // Sends the call, runs the writer and answers the bytes after the call's header.
  Bytes written(const std::function<void(sker*)>& writer, size_t expected) {
    s->go()->send_proccall(s, call, 0, nullptr, nullptr);
    Bytes ii(call->import_id->go()->data(call->import_id),
             call->import_id->go()->data(call->import_id) + 4);
    Bytes header = wire::be16(2) + wire::opaque({}) + wire::opaque(ii) + wire::text("R");
    Bytes head = peer.recv(header.size());
    EXPECT_EQ(wire::hex(head), wire::hex(header));
    writer(s);
    Bytes got = expected ? peer.recv(expected, 1000) : Bytes();  // 0: whatever comes
    Bytes more = peer.drain(50);
    return got + more;
  }
};

// The peer calls "R" here; the reader runs under a trap inside the exported procedure.
struct Reader {
  LogCapture& log;
  explicit Reader(LogCapture& l) : log(l) {}
  sker* s = nullptr;
  wire::Peer peer;
  std::function<void(sker*)> reader;
  seed* landed = nullptr;
  int calls = 0;

  static int run(void* ctx, sker* s) {
    auto* self = static_cast<Reader*>(ctx);
    ++self->calls;
    self->landed = SEED_TRAPPED({ self->reader(s); });
    return self->landed ? 1 : 0;  // a refused record's other values are dropped with the call
  }
  void SetUp() {
    s = sker_create("TCP::127.0.0.1");
    ASSERT_NE(s, nullptr);
    s->go()->export_proc(s, "R", run, this);
    peer = dial_into(s);
    ASSERT_TRUE(peer.ok());
  }
  void TearDown() {
    if (s) s->go_->destroy(s);
  }
  // The peer calls "R" with the values; answers the object whose exception landed, or null.
  seed* read(const Bytes& values, std::function<void(sker*)> r) {
    reader = std::move(r);
    landed = nullptr;
    int before = calls;
    EXPECT_TRUE(peer.send(call_by_name("R") + values));
    // A call dropped before is discarded by the next service; the call then comes in its own.
    for (int i = 0; i < 3 && calls == before; ++i) {
      seed* served = SEED_TRAPPED({ s->go()->service_exports(s, 0); });
      EXPECT_EQ(served, nullptr) << log.text();
    }
    EXPECT_EQ(calls, before + 1);
    return landed;
  }
};

// Both ends: what a writer sends, and what a reader makes of bytes sent by hand.
struct Records : ::testing::Test {
  LogCapture log;
  Writer w{log};
  Reader r{log};
  void SetUp() override {
    w.SetUp();
    r.SetUp();
  }
  void TearDown() override {
    w.TearDown();
    r.TearDown();
    EXPECT_EQ(seed_exc_trap_stack.top, 0);
  }
  Bytes written(const std::function<void(sker*)>& writer, size_t expected) {
    return w.written(writer, expected);
  }
  seed* read(const Bytes& values, std::function<void(sker*)> reader) {
    return r.read(values, std::move(reader));
  }
};

}  // namespace recpeer
