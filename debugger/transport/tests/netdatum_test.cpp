// Network datums on the wire: byte layouts both ways, ownership of received buffers, and bad
// lengths from the peer.
#include "line_fixture.h"
#include "transport/r7knetin.h"
#include "transport/r7knetst.h"

#include <cstdlib>
#include <cstring>

using wire::Bytes;

namespace {

using NetDatum = ConnectedLine;

TEST_F(NetDatum, WritesTheByteLayout) {
  struct Case {
    const char* what;
    netdatum* datum;
    Bytes bytes;
  } cases[] = {
      {"netint 5", netint_create_by_val(5), {0x01, 0xF4, 0, 0, 0, 5}},
      {"netint -1", netint_create_by_val(-1), {0x01, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"netstr abc", netstr_create_by_val("abc"), {0x01, 0xF5, 0, 0, 0, 4, 0x61, 0x62, 0x63, 0}},
      {"null netstr", netstr_create_by_val(nullptr), {0x01, 0xF5, 0, 0, 0, 0}},
      {"empty opaque", netopaq_create_by_val(nullptr, 0), {0x01, 0xF6, 0, 0, 0, 0}},
      {"opaque", netopaq_create_by_val("\x00\x01\xFF", 3), {0x01, 0xF6, 0, 0, 0, 3, 0, 1, 0xFF}},
      {"other identifier", netint_create_by_val(0x01020304, 7), {0, 7, 1, 2, 3, 4}},
  };
  for (auto& c : cases) {
    ASSERT_NE(c.datum, nullptr) << c.what;
    EXPECT_EQ(c.datum->go()->write(c.datum, 0, line), 0) << c.what;
    line->go()->flush(line);
    EXPECT_EQ(wire::hex(peer.recv(c.bytes.size())), wire::hex(c.bytes)) << c.what;
    netdatum_destroy(c.datum);
  }
}

TEST_F(NetDatum, ReadsIntoTheCallersVariables) {
  int32_t a = 0, b = 0;
  char* s = nullptr;
  int32_t slen = -7;
  char* nul = reinterpret_cast<char*>(1);
  int32_t nlen = -7;
  ASSERT_TRUE(peer.send(wire::integer(-1) + wire::integer(123456789) + wire::text("abc") +
                        wire::null_text()));
  netint* ia = netint_create_by_addr(&a);
  netint* ib = netint_create_by_addr(&b);
  netstr* st = netstr_create_by_addr(&s, &slen);
  netstr* nt = netstr_create_by_addr(&nul, &nlen);
  for (netdatum* d : {static_cast<netdatum*>(ia), static_cast<netdatum*>(ib),
                      static_cast<netdatum*>(st), static_cast<netdatum*>(nt)}) {
    int16_t id = netdatum_read_typeid(line);
    EXPECT_EQ(id, d->go()->get_typeid(d));
    EXPECT_EQ(d->go()->read(d, 0, line), 0);
    netdatum_destroy(d);
  }
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, 123456789);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(slen, 4);
  EXPECT_EQ(std::memcmp(s, "abc", 4), 0);  // the NUL arrives with the text
  EXPECT_EQ(nul, nullptr);
  EXPECT_EQ(nlen, 0);
  std::free(s);
}

TEST_F(NetDatum, TextWithoutItsNulIsStillSafeToRead) {
  char* s = nullptr;
  int32_t len = 0;
  ASSERT_TRUE(peer.send(wire::be16(501) + wire::be32(3) + Bytes{'a', 'b', 'c'}));
  netstr* t = netstr_create_by_addr(&s, &len);
  ASSERT_EQ(netdatum_read_typeid(line), 501);
  ASSERT_EQ(t->go()->read(t, 0, line), 0);
  EXPECT_EQ(len, 3);
  EXPECT_STREQ(s, "abc");  // ends within the buffer however the peer sent it
  std::free(s);
  netdatum_destroy(t);
}

TEST_F(NetDatum, ByAddressReceiverGetsSeparateBuffers) {
  char* data = nullptr;
  int32_t len = 0;
  ASSERT_TRUE(peer.send(wire::opaque({1, 2}) + wire::opaque({3})));
  netopaq* o = netopaq_create_by_addr(&data, &len);
  ASSERT_EQ(netdatum_read_typeid(line), 502);
  ASSERT_EQ(o->go()->read(o, 0, line), 0);
  char* first = data;
  ASSERT_EQ(netdatum_read_typeid(line), 502);
  ASSERT_EQ(o->go()->read(o, 0, line), 0);
  EXPECT_NE(data, first);  // the first buffer is the caller's and stays valid
  EXPECT_EQ(first[1], 2);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(data[0], 3);
  std::free(first);
  std::free(data);
  netdatum_destroy(o);
}

TEST_F(NetDatum, ZeroLengthIntoOwningOpaqueFreesItsBuffer) {
  netopaq* o = netopaq_create_by_val("xyz", 3);
  ASSERT_TRUE(peer.send(wire::opaque({})));
  ASSERT_EQ(netdatum_read_typeid(line), 502);
  EXPECT_EQ(o->go()->read(o, 0, line), 0);
  EXPECT_EQ(o->go()->data(o), nullptr);
  EXPECT_EQ(o->go()->length(o), 0);
  netdatum_destroy(o);  // the sanitizer reports the buffer if it was dropped instead
}

TEST_F(NetDatum, NegativeLengthIsSentThenRefused) {
  netopaq* o = netopaq_create_by_val(nullptr, -3);
  seed* landed = SEED_TRAPPED({ o->go()->write(o, 0, line); });
  EXPECT_EQ(landed, o);
  EXPECT_EQ(last_number(o), 2);
  EXPECT_NE(last_text(o).find("detected failure to satisfy the internal condition "
                              "nbytes_outstanding >= 0"),
            std::string::npos);
  line->go()->flush(line);
  EXPECT_EQ(wire::hex(peer.recv(6)), "01 F6 FF FF FF FD");
  netdatum_destroy(o);
}

// Reads one opaque datum by address from the line; answers where its exception landed.
seed* read_claimed(ctn* line, netopaq** o, char** data) {
  *o = netopaq_create_by_addr(data);
  netopaq* d = *o;
  return SEED_TRAPPED({
    netdatum_read_typeid(line);
    d->go()->read(d, 0, line);
  });
}

TEST_F(NetDatum, LengthBeyondWhatArrivesEndsInLineDropped) {
  // A claimed length far beyond the bytes sent: the reader waits for them, and the peer's close
  // ends the wait with the line's error; nothing is read or kept past what came.
  for (uint32_t claimed : {0x1000u, uint32_t(NETOPAQ_MAX_LENGTH)}) {
    SCOPED_TRACE(claimed);
    if (!line->go()->perms_granted(line)) {
      line->go()->active_open(line, "TCP", "127.0.0.1", listener.port_text().c_str());
      peer = listener.accept();
    }
    ASSERT_TRUE(peer.send(wire::be16(502) + wire::be32(claimed) + Bytes{1, 2, 3}));
    peer.close();
    char* data = nullptr;
    netopaq* o = nullptr;
    seed* landed = read_claimed(line, &o, &data);
    ASSERT_NE(landed, nullptr);
    EXPECT_STREQ(landed->go_->class_name, "ctn");
    EXPECT_EQ(last_number(landed), 101);
    EXPECT_EQ(data, nullptr);
    EXPECT_LE(o->pdata()->iocapacity, 64 * 1024);  // memory for what came, not for the claim
    netdatum_destroy(o);
  }
}

TEST_F(NetDatum, LengthAboveTheCapIsRefusedBeforeAnyOfItIsRead) {
  for (uint32_t claimed : {uint32_t(NETOPAQ_MAX_LENGTH) + 1, 0x7FFFFFFFu}) {
    SCOPED_TRACE(claimed);
    ASSERT_TRUE(peer.send(wire::be16(502) + wire::be32(claimed) + Bytes{1, 2, 3}));
    char* data = nullptr;
    netopaq* o = nullptr;
    seed* landed = read_claimed(line, &o, &data);
    EXPECT_EQ(landed, o);
    EXPECT_EQ(last_number(o), 2);
    EXPECT_NE(last_text(o).find("nbytes_outstanding <= NETOPAQ_MAX_LENGTH"), std::string::npos);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(o->pdata()->iocapacity, 0);
    netdatum_destroy(o);
    char rest[3];
    ASSERT_EQ(line->go()->read(line, 0, rest, 3), 3);  // the payload was left on the line
  }
}

TEST_F(NetDatum, ReadWhileWriteIncompleteIsRefused) {
  // A no-wait write of more than the socket takes stays incomplete while the peer reads nothing.
  const int32_t big = 64 << 20;
  char* bytes = static_cast<char*>(std::calloc(1, big));
  netopaq* o = netopaq_create_by_val(bytes, big);
  std::free(bytes);
  int outstanding = o->go()->write(o, 1, line);
  ASSERT_GT(outstanding, 0);
  seed* landed = SEED_TRAPPED({ o->go()->read(o, 0, line); });
  EXPECT_EQ(landed, o);
  EXPECT_EQ(last_number(o), 1);
  EXPECT_NE(last_text(o).find("self->pdata->nbytes_unwritten == 0"), std::string::npos);
  EXPECT_EQ(o->pdata()->nbytes_unwritten, outstanding);  // the write is as it was
  netdatum_destroy(o);
}

TEST_F(NetDatum, AbstractDatumRefusesTransfers) {
  netdatum* d = netdatum_new();
  EXPECT_EQ(SEED_TRAPPED({ d->go()->read(d, 0, line); }), d);
  EXPECT_EQ(last_number(d), 5);
  EXPECT_NE(last_text(d).find("no implemention provided for read method"), std::string::npos);
  EXPECT_EQ(SEED_TRAPPED({ d->go()->write(d, 0, line); }), d);
  EXPECT_NE(last_text(d).find("no implementation provided for write method"), std::string::npos);
  netdatum_destroy(d);
}

}  // namespace
